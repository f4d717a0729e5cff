// "--" comments in scripts run through the engine: they hide terminators and quotes, never become
// descriptions, and leave client commands and directives after them recognised.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ScriptHarness.h"
#include "support/CaseName.h"

using namespace ksntest;

namespace {

// Each case has a name for its test instance, a script to run on a fresh database, and a query
// whose single value is compared as text.
struct CommentCase {
    const char* name;
    QByteArray script;
    const char* query;      // run afterwards
    const char* expected;   // its value
};

class LineCommentTest : public ::testing::TestWithParam<CommentCase> {};

TEST_P(LineCommentTest, RunsAsWritten)
{
    // Each case must run without any collected error before its query is checked.
    const CommentCase& c = GetParam();
    TempDatabase db;
    ScriptHarness h;
    h.RunOn(db, c.script);
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    EXPECT_EQ(db.Scalar(c.query), QString::fromUtf8(c.expected));
}

const CommentCase kComments[] = {
    {"apostrophe_in_the_first_line",
     "-- it's got line comments\ncreate table a (x int);\ninsert into a values (1);\ninsert into a values (2);\n",
     "select count(*) from a", "2"},
    {"double_quote_in_a_comment", "create table a (x int); -- \"quoted\ninsert into a values (2);\n",
     "select sum(x) from a", "2"},
    {"terminator_inside_a_comment", "create table a (x int);\ninsert into a -- ; not here\nvalues (3);\n",
     "select sum(x) from a", "3"},
    {"dashes_and_terminator_inside_a_string", "create table a (s varchar(10));\ninsert into a values ('--;');\n",
     "select s from a", "--;"},
    {"dashes_inside_a_block_comment", "create table a (x int);\ninsert into a /* -- it's */ values (5);\n",
     "select sum(x) from a", "5"},
    {"comment_line_before_set_term",
     "-- the procedure\nset term ^ ;\ncreate procedure p returns (x int) as\nbegin\n  x = 6; -- it's six;\n  suspend;\nend^\n"
     "-- back\nset term ; ^\n",
     "select x from p", "6"},
    {"comment_line_before_a_directive",
     "create table a (x int);\n-- a variable\n/*$set v = 7*/\ninsert into a values (:v);\n", "select sum(x) from a",
     "7"},
    {"trailing_comments_after_terminators",
     "create table a (x int); -- it's the table\ninsert into a values (9); -- done;\n-- the end\n",
     "select sum(x) from a", "9"},
    {"comment_with_apostrophe_inside_a_view",
     "create table a (x int);\ncreate view v as select x from a -- see it's call\n;\ninsert into a values (1);\n",
     "select count(*) from v", "1"},
    {"comments_are_no_descriptions",
     "-- not a description\ncreate table a (x int -- nor this\n);\n",
     "select coalesce(rdb$description, 'none') from rdb$relations where rdb$relation_name = 'A'", "none"},
    {"block_comment_description_survives_a_comment_line",
     "/* the table */\n-- aside\ncreate table a (x int /* the column */ -- not this\n);\n",
     "select trim(r.rdb$description) || '|' || trim(f.rdb$description) from rdb$relations r join rdb$relation_fields f "
     "on f.rdb$relation_name = r.rdb$relation_name where r.rdb$relation_name = 'A'",
     "the table|the column"},
};

// CaseName builds each instance's test name from the case's name field.
INSTANTIATE_TEST_SUITE_P(LineComments, LineCommentTest, ::testing::ValuesIn(kComments), ksntest::CaseName());

// EXPECT, not ASSERT, is used here because the function returns a value: a failed open is recorded
// as a test failure, and the caller still goes on.
QByteArray Load(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

} // namespace

TEST(LineComments, CommentLineBeforeConnect)
{
    TempDatabase db;
    ScriptHarness h;
    // Run, not RunOn, is used here, so the connection comes from the script's own CONNECT. The
    // "--" line before it must not hide that command.
    h.Run("-- it's the connection\nCONNECT '" + db.Path().toUtf8()
          + "' USER 'SYSDBA' PASSWORD 'x';\n-- now a table\ncreate table c (x int);\n");
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    EXPECT_EQ(db.Scalar("select count(*) from rdb$relations where rdb$relation_name = 'C'"), "1");
}

// The employee example as shipped, its first "--" line included; only the database path is ours.
TEST(LineComments, EmployeeExampleRuns)
{
    // The example is decompressed with zcat, and the test allows it up to 30 seconds.
    QProcess unzip;
    unzip.start("zcat", {"/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz"});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    QByteArray script = unzip.readAllStandardOutput();
    // This check makes sure the script still starts with a "--" line, which is the case this test
    // exists to cover.
    ASSERT_TRUE(script.startsWith("--"));
    QTemporaryDir dir;
    const QByteArray path = (dir.path() + "/employee.fdb").toUtf8();
    // Only the CREATE DATABASE line is rewritten, to a temporary path with credentials.
    script.replace("create database 'employee.fdb'", "create database '" + path + "' user 'SYSDBA' password 'x'");
    ScriptHarness h;
    h.Run(script);
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    // The example fills the employee table with 42 rows.
    EXPECT_EQ(ScalarIn(QString::fromUtf8(path), "select count(*) from employee"), "42");
}

// The shared OLTP script as shipped: its "--" comments hold quotes and terminators ("see it's call").
// Only isql's own SET commands fail; every object it declares is created.
TEST(LineComments, OltpScriptRuns)
{
    DbOptions options;
    options.charset = "NONE";
    TempDatabase db(options);
    ScriptHarness h;
    h.RunOn(db, Load(TestDataFile("oltp-emul-01_initial_DDL.sql")));
    // Each collected error must be an unknown-token error naming bail, list or echo. Any other
    // error fails the test.
    for (const QString& e : h.errors)
        EXPECT_TRUE(e.contains("Token unknown") && (e.contains("bail") || e.contains("list") || e.contains("echo")))
            << e.toStdString();
    EXPECT_EQ(db.Scalar("select count(*) from rdb$relations where rdb$relation_name = 'V_RANDOM_FIND_AVL_RES'"), "1");
    // Besides the named view, there must be more than 20 user relations (system_flag 0).
    EXPECT_GT(db.Scalar("select count(*) from rdb$relations where rdb$system_flag = 0").toInt(), 20);
}
