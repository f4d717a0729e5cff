// The script engine against fresh embedded databases: transactions, errors, statistics, variables.
#include <gtest/gtest.h>

#include "ScriptHarness.h"
#include "platform/ibx/IBError.h"

using namespace ksntest;

namespace {

// Runs one statement through the data-access layer and gives the server's message.
QString ServerMessage(TempDatabase& db, const QString& sql)
{
    try {
        db.Exec(sql);
    } catch (const EIBError& e) {
        return e.Message();
    }
    return QString();
}

} // namespace

TEST(ScriptEngine, AutoDDLCommitsEveryStatement)
{
    TempDatabase db;
    ScriptHarness h;
    QStringList seen;
    // When a statement is reported, everything before it must already be visible to another transaction.
    h.engine.OnProcessStatement = [&](const QByteArray& s, int) {
        if (s.startsWith("select"))
            seen << db.Scalar("select count(*) from t");
    };
    h.RunOn(db, "create table t (a integer);\ninsert into t values (1);\nselect * from t;\n"
                "insert into t values (2);\nselect * from t;\n");
    EXPECT_EQ(seen, (QStringList{"1", "2"}));
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    EXPECT_FALSE(h.engine.HasErrors);
}

// With autoddl switched off, the CREATE and the INSERTs that follow are expected to run in one
// transaction until the script ends, except for a commit at the change from DDL to other
// statements.
TEST(ScriptEngine, WithoutAutoDDLTheDdlSwitchAndTheFinalCommit)
{
    TempDatabase db;
    db.Exec("create table log (a integer)");
    ScriptHarness h;
    h.engine.SetAutoDDL(false);
    QStringList seen;
    h.engine.OnProcessStatement = [&](const QByteArray& s, int) {
        if (s.startsWith("select"))
            seen << db.Scalar("select count(*) from t");
    };
    // The INSERT finds the table: the change from DDL to other statements commits.
    h.RunOn(db, "create table t (a integer);\ninsert into t values (1);\ninsert into t values (2);\n"
                "select * from t;\n");
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    // The count on t succeeds only because the CREATE was already committed. The value 0 shows
    // that neither INSERT was visible to another transaction while the run was still going.
    EXPECT_EQ(seen, QStringList{"0"});   // not committed yet while the run goes on
    EXPECT_EQ(db.Scalar("select count(*) from t"), "2");   // the final commit
    EXPECT_FALSE(h.engine.AutoDDL());    // stays for the next run of the same engine
}

TEST(ScriptEngine, FailedStatementReportsTheServersMessageAndGoesOn)
{
    TempDatabase db;
    db.Exec("create table t (a integer not null primary key)");
    // The expected text comes from running the same failing statement directly, so the test does
    // not depend on the server's exact wording; the ASSERT below makes sure that statement really
    // fails.
    const QString expected = ServerMessage(db, "insert into nosuch values (1)");
    ASSERT_FALSE(expected.isEmpty());
    ScriptHarness h;
    // The middle statement fails and the two around it succeed, so the count of 2 below shows that
    // the run continued past the error.
    h.RunOn(db, "insert into t values (1);\ninsert into nosuch values (1);\ninsert into t values (2);\n");
    ASSERT_EQ(h.errors.size(), 1);
    // A collected error is the "FAILED - " prefix followed by the server's message, unchanged.
    EXPECT_EQ(h.errors[0], QStringLiteral("FAILED - ") + expected);
    EXPECT_TRUE(h.engine.HasErrors);
    EXPECT_EQ(db.Scalar("select count(*) from t"), "2");
}

TEST(ScriptEngine, RaiseErrorsEndsTheRunWithoutFinalCommit)
{
    TempDatabase db;
    db.Exec("create table t (a integer not null primary key)");
    ScriptHarness h;
    h.engine.RaiseErrors = true;
    h.engine.SetAutoDDL(false);
    // The second INSERT repeats the primary key 1. With RaiseErrors set, the exception leaves
    // RunOn instead of being collected, so errors stays empty and only two statements were
    // reported; the third never ran.
    EXPECT_THROW(h.RunOn(db, "insert into t values (1);\ninsert into t values (1);\ninsert into t values (2);\n"),
                 EIBError);
    EXPECT_TRUE(h.engine.HasErrors);
    EXPECT_TRUE(h.errors.isEmpty());
    EXPECT_EQ(h.statements.size(), 2);
    // The caller rolls back: nothing was committed.
    db.Tr().Rollback();
    EXPECT_EQ(db.Scalar("select count(*) from t"), "0");
}

TEST(ScriptEngine, EmptyAndBlankStatementsAreSkipped)
{
    TempDatabase db;
    db.Exec("create table t (a integer)");
    ScriptHarness h;
    // The script holds ";;", a lone ";" and "  ;". Only the two INSERTs should be reported, each
    // keeping its terminator.
    h.RunOn(db, "insert into t values (1);;\n;\ninsert into t values (2);  ;\n");
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    EXPECT_EQ(h.statements, (QList<QByteArray>{"insert into t values (1);", "insert into t values (2);"}));
    EXPECT_EQ(db.Scalar("select count(*) from t"), "2");
}

TEST(ScriptEngine, StatisticsOfAOneRowInsert)
{
    TempDatabase db;
    db.Exec("create table t (a integer)");
    db.Exec("insert into t values (7)");
    ScriptHarness h;
    // The SET line adds no statistics entry, so the three entries belong to the INSERT, UPDATE and
    // SELECT. The table holds 7 and then 1, so the UPDATE changes 2 rows and reads at least 2.
    h.RunOn(db, "set statistic on;\ninsert into t values (1);\nupdate t set a = a + 1;\nselect * from t;\n");
    ASSERT_EQ(h.statistics.size(), 3);
    EXPECT_EQ(h.statistics[0].inserts, 1);
    EXPECT_EQ(h.statistics[0].updates, 0);
    EXPECT_EQ(h.statistics[0].deletes, 0);
    EXPECT_EQ(h.statistics[1].updates, 2);
    EXPECT_EQ(h.statistics[1].inserts, 0);
    EXPECT_GE(h.statistics[1].reads, 2);
    // Time is only checked to be non-negative, since its value depends on the machine.
    EXPECT_GE(h.statistics[0].time, 0);
}

TEST(ScriptEngine, VariablesBindByNameWithoutRegardToCase)
{
    TempDatabase db;
    db.Exec("create table t (a integer, b varchar(10))");
    ScriptHarness h;
    // Names are set as "A" and "Bee" but referenced as ":a" and ":BEE". The apostrophe in "x'y"
    // must arrive as data, giving "5" || "x'y" = "5x'y".
    h.engine.SetVariable("A", "5");
    h.engine.SetVariable("Bee", "x'y");
    h.RunOn(db, "insert into t values (:a, :BEE);\n");
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    EXPECT_EQ(db.Scalar("select a || b from t"), "5x'y");
}

TEST(ScriptEngine, MissingVariableIsAnErrorAndBindsNull)
{
    TempDatabase db;
    db.Exec("create table t (a integer, b integer)");
    ScriptHarness h;
    h.engine.SetVariable("a", "1");
    // ZZ is missing from both statements, so each reports its own error with the name in upper
    // case.
    h.RunOn(db, "insert into t values (:a, :zz);\ninsert into t values (2, :zz);\n");
    EXPECT_EQ(h.errors, (QStringList{"FAILED - Variable ZZ not found", "FAILED - Variable ZZ not found"}));
    EXPECT_TRUE(h.engine.HasErrors);
    // The statement still ran, with NULL and never the value of the earlier statement.
    EXPECT_EQ(db.Scalar("select count(*) from t where b is null"), "2");
}

TEST(ScriptEngine, ColonInProcedureBodyIsNoParameter)
{
    TempDatabase db;
    ScriptHarness h;
    // SET TERM makes the whole procedure one statement. ":x" inside the body must reach the server
    // as the procedure's own parameter; otherwise a "Variable X not found" error would be
    // collected, and p(41) would not return 42.
    h.RunOn(db, "set term ^ ;\ncreate procedure p (x integer) returns (y integer) as\nbegin\n"
                "  y = :x + 1;\n  suspend;\nend^\nset term ; ^\nselect * from p(1);\n");
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    EXPECT_EQ(db.Scalar("select y from p(41)"), "42");
}

// Each test in this fixture installs a hook that runs before every TIBSQL execution. The hook
// throws an "object in use" error (-901) for a matching INSERT while failures stays positive.
class InUseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TIBSQL::BeforeExecuteHook = [this](TIBSQL& q) {
            // The counter is decremented after the comparison, so failures = 1 throws for the
            // first matching execution only and lets the repetition through.
            if (q.SQLBytes().startsWith("insert into t values (2)") && failures-- > 0)
                throw EIBError(QStringLiteral("unsuccessful metadata update\nobject TABLE \"T\" is in use"), -901,
                               335544453);
        };
    }
    // The hook is shared by every TIBSQL, so it is cleared here to keep it out of later tests.
    void TearDown() override { TIBSQL::BeforeExecuteHook = nullptr; }
    int failures = 1;
};

TEST_F(InUseTest, RepeatedOnceAfterReconnect)
{
    TempDatabase db;
    db.Exec("create table t (a integer)");
    ScriptHarness h;
    // Statement 2 fails once and is repeated after a reconnect. Only three statements are
    // reported, and the values end up in order 1,2,3.
    h.RunOn(db, "insert into t values (1);\ninsert into t values (2);\ninsert into t values (3);\n");
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    EXPECT_EQ(h.statements.size(), 3);   // reported once
    EXPECT_EQ(db.Scalar("select list(a) from (select a from t order by a)"), "1,2,3");
}

TEST_F(InUseTest, SecondFailureIsReported)
{
    // With 2 failures, both the first attempt and the repetition throw, so one error is collected
    // and only the INSERT of 3 remains.
    failures = 2;
    TempDatabase db;
    db.Exec("create table t (a integer)");
    ScriptHarness h;
    h.RunOn(db, "insert into t values (2);\ninsert into t values (3);\n");
    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_EQ(h.errors[0], "FAILED - unsuccessful metadata update\nobject TABLE \"T\" is in use");
    EXPECT_EQ(db.Scalar("select count(*) from t"), "1");
}

TEST_F(InUseTest, TheRepetitionBindsTheVariablesAgain)
{
    // This replaces the fixture's hook so that it matches the statement text still holding the
    // parameter.
    TIBSQL::BeforeExecuteHook = [this](TIBSQL& q) {
        if (q.SQLBytes().startsWith("insert into t values (:v") && failures-- > 0)
            throw EIBError(QStringLiteral("unsuccessful metadata update\nobject TABLE \"T\" is in use"), -901,
                           335544453);
    };
    TempDatabase db;
    db.Exec("create table t (a integer, b varchar(10))");
    ScriptHarness h;
    h.engine.SetVariable("v", "2");
    h.RunOn(db, "insert into t values (:v, :missing);\n");
    // The missing variable is reported once, by the first run; the repetition writes the value, not NULL.
    EXPECT_EQ(h.errors, QStringList{"FAILED - Variable MISSING not found"});
    EXPECT_EQ(db.Scalar("select coalesce(a, -1) || ':' || coalesce(b, 'null') from t"), "2:null");
}

// With autoddl off, the INSERT of 1 is still uncommitted when statement 2 fails. Reconnecting
// would discard it, so statement 2 is reported with an added note and is not repeated; 1 and 3
// survive.
TEST_F(InUseTest, NotRepeatedWhenUncommittedWorkWouldBeLost)
{
    TempDatabase db;
    db.Exec("create table t (a integer)");
    ScriptHarness h;
    h.engine.SetAutoDDL(false);
    h.RunOn(db, "insert into t values (1);\ninsert into t values (2);\ninsert into t values (3);\n");
    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_TRUE(h.errors[0].startsWith("FAILED - unsuccessful metadata update\nobject TABLE \"T\" is in use\n"));
    EXPECT_TRUE(h.errors[0].endsWith("not repeated because uncommitted work would have been lost."));
    EXPECT_TRUE(h.engine.HasErrors);
    EXPECT_EQ(db.Scalar("select list(a) from (select a from t order by a)"), "1,3");
}

namespace {

// A COMMIT refused because another attachment uses a table the work drops (autoddl off): the work is
// rolled back with the refused commit, as every refused commit is, and the script goes on in a fresh
// transaction instead of failing every statement after it.
TEST(ScriptEngine, CommitRefusedForAnObjectInUseStartsAFreshTransaction)
{
    TempDatabase db;
    db.ExecAll({"create table T (A integer)", "create table LOG (A integer)", "insert into T values (1)"});
    TIBDatabase other;
    other.SetDatabaseName(db.Path());
    other.SetParams(ksntest::EmbeddedParams());
    other.Open();
    // This second attachment keeps a query on T open in its own transaction, which holds T in use
    // for the script's DROP.
    TIBTransaction holding(&other);
    holding.StartTransaction();
    TIBSQL reader(&other);
    reader.SetTransaction(&holding);
    reader.SetSQL("select A from T");
    reader.ExecQuery();   // T stays in use while this statement and its transaction are open

    ScriptHarness h;
    h.engine.SetAutoDDL(false);
    // With nowait, the refused commit fails at once instead of waiting for the other attachment to
    // finish.
    db.Tr().SetParams({"read_committed", "rec_version", "nowait"});   // refused at once, not waited for
    h.RunOn(db, "insert into LOG values (1);\ndrop table T;\ncommit;\ninsert into LOG values (2);\ncommit;\n");
    // The other attachment is released before the checks below read the database.
    reader.Close();
    holding.Rollback();
    other.Close();

    ASSERT_EQ(h.errors.size(), 1) << h.errors.join('\n').toStdString();
    EXPECT_TRUE(h.errors[0].contains("is in use")) << h.errors[0].toStdString();
    // The error must not carry the note from the retry path, because this is a refused commit and
    // not a statement that was repeated.
    EXPECT_FALSE(h.errors[0].contains("would have been lost")) << h.errors[0].toStdString();
    // LOG holds only 2: the row 1 was rolled back together with the refused commit, and the later
    // INSERT committed in a fresh transaction. T still exists.
    EXPECT_EQ(db.Scalar("select list(A) from LOG"), "2");
    EXPECT_EQ(db.Scalar("select count(*) from rdb$relations where rdb$relation_name = 'T'"), "1");
}

} // namespace
