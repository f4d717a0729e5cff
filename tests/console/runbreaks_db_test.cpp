// Runs that cannot reach the end of the script, bad input and signals: exit status, log and the
// database afterwards.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

#include "KsnscriptRunner.h"
#include "support/DbFixture.h"
#include "support/CaseName.h"

using namespace ksntest;

namespace {

struct BreakCase {
    const char* name;
    bool connect;       // CONNECT to a missing file, else CREATE DATABASE in a missing folder
    bool ignoreErrors;
};

class StoppedRunTest : public ::testing::TestWithParam<BreakCase> {};

// A failed CONNECT or CREATE DATABASE leaves the statements after it nothing to run on: the run stops
// there and exits 1, with -i too.
TEST_P(StoppedRunTest, ExitsOne)
{
    const BreakCase& c = GetParam();
    QTemporaryDir dir;
    const QString target = dir.filePath(c.connect ? "missing.fdb" : "nofolder/new.fdb");
    const QByteArray first = c.connect ? "CONNECT " + Quoted(target) + " USER 'SYSDBA' PASSWORD 'x';\n"
                                       : "CREATE DATABASE " + Quoted(target) + " USER 'SYSDBA' PASSWORD 'x';\n";
    const QString script = WriteFile(dir.filePath("s.sql"), first + "create table after_it (a integer);\n");
    const QString log = dir.filePath("run.log");
    QStringList args{"-l", log, script};
    if (c.ignoreErrors)
        args.prepend("-i");
    const Result r = Ksnscript(args);
    EXPECT_EQ(r.exitCode, 1) << r.out.constData();
    const QByteArray text = ReadFile(log);
    EXPECT_TRUE(text.contains(kErrorHead)) << text.constData();
    EXPECT_FALSE(text.contains("after_it")) << text.constData();
    EXPECT_FALSE(QFile::exists(target));
}

const BreakCase kBreaks[] = {
    {"connect", true, false},
    {"connect_ignoring_errors", true, true},
    {"create_database", false, false},
    {"create_database_ignoring_errors", false, true},
};

INSTANTIATE_TEST_SUITE_P(Console, StoppedRunTest, ::testing::ValuesIn(kBreaks), ksntest::CaseName());

// A database with a table for each kind of value, detached so that the program can open it.
struct BadInputTarget {
    TempDatabase db;
    BadInputTarget()
    {
        db.ExecAll({"create table r (a integer)", "create table v (s varchar(100))",
                    "create table b (s blob sub_type text)", "create table n (x double precision)"});
        db.Detach();
    }
    QString Scalar(const QString& sql)
    {
        const QString value = db.Scalar(sql);
        db.Detach();
        return value;
    }
};

struct BadInputCase {
    const char* name;
    QByteArray script;
    int exitCode;
    const char* logHolds;   // a text the log must hold, or empty
    const char* query;
    const char* expected;
};

QByteArray NestedSkippedBlocks(int depth)
{
    QByteArray s = "/*$if 0*/\n";
    for (int i = 0; i < depth; ++i)
        s += "/*$if 1*/\ninsert into r values (2);\n";
    for (int i = 0; i < depth; ++i)
        s += "/*$endif*/\n";
    return s + "/*$endif*/\ninsert into r values (1);\n";
}

const QByteArray kLongText(70000, 'x');

const BadInputCase kBadInput[] = {
    {"deeply_nested_skipped_blocks", NestedSkippedBlocks(50000), 0, "", "select list(a) from r", "1"},
    {"long_string_into_varchar", "/*$set v = '" + kLongText + "'*/\ninsert into v values (:v);\n", 1,
     // A string variable keeps its quotes; VARCHAR(100) in UTF8 holds 400 bytes.
     "Parameter V: a value of 70002 bytes is longer than the 400 bytes it can hold", "select count(*) from v", "0"},
    {"long_string_into_blob", "/*$set v = '" + kLongText + "'*/\ninsert into b values (:v);\n", 0, "",
     "select char_length(s) from b", "70002"},
    {"hex_constant_beyond_the_double_range", "/*$set h = $" + QByteArray(300, 'f') + "*/\ninsert into n values (:h);\n",
     1, "Floating point overflow in $fff", "select count(*) from n", "0"},
};

class BadInputTest : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInputTest, FailsCleanlyOrRuns)
{
    const BadInputCase& c = GetParam();
    BadInputTarget target;
    QTemporaryDir dir;
    const QString script = WriteFile(dir.filePath("s.sql"), c.script);
    const QString log = dir.filePath("run.log");
    const Result r = Ksnscript({"-d", target.db.Path(), "-l", log, script});
    const QByteArray text = ReadFile(log);
    EXPECT_EQ(r.exitCode, c.exitCode) << text.right(2000).constData();
    if (*c.logHolds)
        EXPECT_TRUE(text.contains(c.logHolds)) << text.right(2000).constData();
    EXPECT_EQ(target.Scalar(c.query), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Console, BadInputTest, ::testing::ValuesIn(kBadInput), ksntest::CaseName());

} // namespace

// A quote in a database path is written doubled inside the quoted word and reaches the client library
// single, in CREATE DATABASE and in CONNECT.
TEST(Console, QuoteInADatabasePath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("it's.fdb");
    const QString create = WriteFile(dir.filePath("create.sql"), "CREATE DATABASE " + Quoted(path)
                                                                     + " USER 'SYSDBA' PASSWORD 'x';\n"
                                                                       "create table r (a integer);\n");
    Result r = Ksnscript({create});
    EXPECT_EQ(r.exitCode, 0) << r.out.constData();
    ASSERT_TRUE(QFile::exists(path));
    const QString connect = WriteFile(dir.filePath("connect.sql"), "CONNECT " + Quoted(path)
                                                                       + " USER 'SYSDBA' PASSWORD 'x';\n"
                                                                         "insert into r values (4);\n");
    r = Ksnscript({connect});
    EXPECT_EQ(r.exitCode, 0) << r.out.constData();
    EXPECT_EQ(ScalarIn(path, "select list(a) from r"), "4");
}

// SIGINT in the middle of a long run of INSERTs: the rows committed so far stay, the current
// transaction is rolled back, the log ends with the line that says the run was broken off, exit 1.
TEST(Console, SignalBreaksTheRunOff)
{
    TempDatabase db;
    db.Exec("create table r (a integer)");
    db.Detach();
    QTemporaryDir dir;
    const int total = 200000;
    const QString log = dir.filePath("run.log");
    QProcess p;
    ASSERT_TRUE(StartLongInsertRun(p, db.Path(), dir.path(), log, "r", total));
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    QList<QByteArray> lines = ReadFile(log).split('\n');
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().startsWith("// Script execution broken off by SIGINT")) << lines.last().constData();
    // Every row the log shows as run before the break is there, in order and without gaps.
    const int rows = db.Scalar("select count(*) from r").toInt();
    EXPECT_GE(rows, 100);
    EXPECT_LT(rows, total);
    EXPECT_EQ(db.Scalar("select max(a) from r").toInt(), rows);
}
