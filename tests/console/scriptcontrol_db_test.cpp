// Script control that must lose nothing: savepoints go to the server, a directive that closes no block
// is an error that skips nothing, a byte-order mark is no token, a description finds its object by its
// whole quoted name and goes with the statement after it only, and the log of a killed run holds what
// ran. Rows are read from a second attachment after the program has ended.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

#include "KsnscriptRunner.h"
#include "support/CaseName.h"
#include "support/DbFixture.h"

using namespace ksntest;

namespace {

struct ControlCase {
    const char* name;
    QByteArray script;
    bool ignoreErrors;
    int exitCode;
    const char* logHolds;   // a text the log must hold, or empty
    const char* query;      // checked from a second attachment
    const char* expected;
};

const char* const kRows = "select list(a) from (select a from t order by a)";
const char* const kDescriptions =
    "select list(trim(rdb$relation_name) || '=' || coalesce(rdb$description, '-'), ' ') from "
    "(select rdb$relation_name, rdb$description from rdb$relations where rdb$system_flag = 0 "
    "order by rdb$relation_name)";

const ControlCase kCases[] = {
    // Savepoints and ROLLBACK forms.
    {"rollback_to_savepoint_keeps_the_rows_before_it",
     "set autoddl off;\ninsert into t values (1);\nsavepoint s1;\ninsert into t values (2);\n"
     "rollback to savepoint s1;\ninsert into t values (3);\ncommit;\n",
     false, 0, "", kRows, "1,3"},
    {"rollback_to_a_savepoint_that_autoddl_committed_away_fails",
     "insert into t values (1);\nsavepoint s1;\ninsert into t values (2);\nrollback to s1;\n"
     "insert into t values (3);\n",
     false, 1, "//FAILED - ", kRows, "1,2"},
    {"release_savepoint_goes_to_the_server",
     "set autoddl off;\ninsert into t values (1);\nsavepoint s1;\ninsert into t values (2);\n"
     "release savepoint s1;\nrollback to savepoint s1;\n",
     false, 1, "//FAILED - ", kRows, "1,2"},
    {"rollback_retain_goes_to_the_server",
     "set autoddl off;\ninsert into t values (1);\ncommit;\ninsert into t values (2);\nrollback retain;\n"
     "insert into t values (3);\ncommit;\n",
     false, 0, "", kRows, "1,3"},
    {"rollback_work_is_still_the_clients",
     "set autoddl off;\ninsert into t values (1);\ncommit;\ninsert into t values (2);\nrollback work;\n"
     "insert into t values (3);\nrollback;\ninsert into t values (4);\n",
     false, 0, "", kRows, "1,4"},
    // Directives that close no block.
    {"stray_else_is_an_error_and_stops_without_ignore",
     "insert into t values (1);\n/*$else*/\ninsert into t values (2);\n",
     false, 1, "//FAILED - $else without an open $if at line 2", kRows, "1"},
    {"stray_else_skips_nothing_with_ignore",
     "insert into t values (1);\n/*$else*/\ninsert into t values (2);\n", true, 0, "$else without an open $if",
     kRows, "1,2"},
    {"stray_endif_skips_nothing_with_ignore",
     "insert into t values (1);\n/*$endif*/\ninsert into t values (2);\n", true, 0, "$endif without an open $if",
     kRows, "1,2"},
    {"endif_after_a_closed_block_is_stray",
     "/*$if 1*/\ninsert into t values (1);\n/*$else*/\ninsert into t values (2);\n/*$endif*/\n"
     "/*$endif*/\ninsert into t values (3);\n",
     true, 0, "$endif without an open $if at line 6", kRows, "1,3"},
    {"blocks_that_match_are_no_error",
     "/*$if 0*/\ninsert into t values (1);\n/*$else*/\ninsert into t values (2);\n/*$endif*/\n"
     "/*$ifexists table T*/\ninsert into t values (3);\n/*$endif*/\n"
     "/*$ifnexists table T*/\ninsert into t values (4);\n/*$else*/\ninsert into t values (5);\n/*$endif*/\n"
     "insert into t values (6);\n",
     false, 0, "", kRows, "2,3,5,6"},
    {"else_of_a_failed_condition_still_belongs_to_it",
     "/*$if nosuch(1)*/\ninsert into t values (1);\n/*$else*/\ninsert into t values (2);\n/*$endif*/\n"
     "insert into t values (3);\n",
     true, 0, "", kRows, "1,3"},
    // A byte-order mark.
    {"byte_order_mark_before_the_first_statement", "\xef\xbb\xbfinsert into t values (1);\n", false, 0, "", kRows,
     "1"},
    // Descriptions of objects with a doubled quote in their name.
    {"description_of_a_name_with_a_doubled_quote",
     "/* the quoted one */\ncreate table \"a\"\"b\" (x integer);\n", false, 0, "", kDescriptions,
     "T=- a=- a\"b=the quoted one"},
    {"field_description_of_a_name_with_a_doubled_quote",
     "create table \"c\"\"d\" (\"e\"\"f\" integer /* the field */, g integer);\n", false, 0, "",
     "select list(trim(rdb$field_name) || '=' || coalesce(rdb$description, '-'), ' ') from "
     "(select rdb$field_name, rdb$description from rdb$relation_fields where rdb$relation_name = 'c\"d' "
     "order by rdb$field_position)",
     "e\"f= the field  G=-"},   // the comment as written, blanks inside its markers too
    // A description belongs to the statement after it: when that one fails, no later object gets it.
    {"description_of_a_failed_create_is_dropped",
     "/* meant for T */\ncreate table t (a integer);\ncreate table newt (n integer);\n", true, 0,
     "//FAILED - ", kDescriptions, "NEWT=- T=- a=-"},
    {"description_of_a_failed_create_is_dropped_before_a_client_command",
     "/* meant for T */\ncreate table t (a integer);\ncommit;\ncreate table newt (n integer);\n", true, 0,
     "//FAILED - ", kDescriptions, "NEWT=- T=- a=-"},
    {"description_directive_for_a_name_with_a_doubled_quote",
     "create table \"a\"\"b\" (x integer);\n/* set later */\n/*$set description table \"a\"\"b\"*/\n", false, 0, "",
     kDescriptions, "T=- a=- a\"b=set later"},
};

class ScriptControl : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ScriptControl, LosesNothing)
{
    const ControlCase& c = GetParam();
    TempDatabase db;
    db.ExecAll({"create table t (a integer)", "create table \"a\" (y integer)"});
    db.Detach();
    QTemporaryDir dir;
    const QString script = WriteFile(dir.filePath("s.sql"), c.script);
    const QString log = dir.filePath("run.log");
    QStringList args{"-d", db.Path(), "-l", log, script};
    if (c.ignoreErrors)
        args.prepend("-i");
    const Result r = Ksnscript(args);
    const QByteArray text = ReadFile(log);
    EXPECT_EQ(r.exitCode, c.exitCode) << text.constData();
    if (*c.logHolds)
        EXPECT_TRUE(text.contains(c.logHolds)) << text.constData();
    EXPECT_EQ(db.Scalar(QString::fromUtf8(c.query)), QString::fromUtf8(c.expected)) << text.constData();
    db.Detach();
}

INSTANTIATE_TEST_SUITE_P(Console, ScriptControl, ::testing::ValuesIn(kCases), CaseName());

struct KillCase {
    const char* name;
    QList<int> sent;   // signals sent one right after the other
};

const KillCase kKills[] = {
    {"second_end_signal", {SIGINT, SIGINT}},
    {"kill", {SIGKILL}},
};

class KilledRun : public ::testing::TestWithParam<KillCase> {};

// A run that ends at once, with no chance to write anything more, leaves the log of every statement
// that started: consecutive from the first, and at least every row the database kept.
TEST_P(KilledRun, LeavesTheLogOfWhatRan)
{
    TempDatabase db;
    db.Exec("create table t (a integer)");
    db.Detach();
    QTemporaryDir dir;
    const int total = 200000;
    const QString log = dir.filePath("run.log");
    QProcess p;
    ASSERT_TRUE(StartLongInsertRun(p, db.Path(), dir.path(), log, "t", total));
    for (const int s : GetParam().sent)
        ::kill(pid_t(p.processId()), s);
    ASSERT_TRUE(p.waitForFinished(60000));

    QList<QByteArray> lines = ReadFile(log).split('\n');
    while (!lines.isEmpty() && !lines.last().startsWith("insert"))
        lines.removeLast();
    ASSERT_GE(lines.size(), 99);
    for (int i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], "insert into t values (" + QByteArray::number(i + 1) + ");");
    const int rows = db.Scalar("select count(*) from t").toInt();
    EXPECT_GE(int(lines.size()), rows);
    EXPECT_LE(int(lines.size()), rows + 1);
    EXPECT_LT(rows, total);
    db.Detach();
}

INSTANTIATE_TEST_SUITE_P(Console, KilledRun, ::testing::ValuesIn(kKills), CaseName());

} // namespace
