// A ksnscript run on the server broken off by a signal while a statement is in the commit that
// AUTODDL gives it (ksnscriptDriven holds it there and sends itself SIGTERM). The log is the record
// of what was done: a statement whose row another attachment reads is not reported as failed, one
// reported as failed left no row, and no later statement ran. Repeated: where the server takes the
// cancel (the commit, the next transaction's start, the rollback) varies from run to run.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "KsnscriptRunner.h"
#include "support/CaseName.h"
#include "support/DbFixture.h"

using namespace ksntest;

namespace {

constexpr int Repeats = 8;
constexpr int Held = 5;   // the statement held in its commit
constexpr int Total = 10;

struct HoldCase {
    const char* name;
    const char* hold;   // KSN_STOP_IN_COMMIT
};

class StopInCommitRunTest : public ::testing::TestWithParam<HoldCase> {};

// Runs a query on the server database through an attachment of its own.
QString ServerScalar(const ServerInfo& server, const QString& name, const QString& sql)
{
    TIBDatabase db;
    db.SetDatabaseName(name);
    db.SetParams({"user_name=" + server.user, "password=" + server.password});
    db.Open();
    TIBTransaction tr(&db);
    tr.StartTransaction();
    TIBSQL q(&db);
    q.SetTransaction(&tr);
    q.SetSQL(sql);
    q.ExecQuery();
    const QString value = q.Field(0).AsString();
    q.Close();
    tr.Commit();
    db.Close();
    return value;
}

TEST_P(StopInCommitRunTest, LogMatchesWhatWasCommitted)
{
    const ServerInfo server = RequireServer();
    if (!server.valid())
        return;
    QTemporaryDir dir;
    const QString name = server.ConnectionString(dir.filePath("stop.fdb"));
    {
        TIBDatabase db;
        db.SetDatabaseName(name);
        db.SetParams({"user_name=" + server.user, "password=" + server.password, "page_size=4096"});
        db.CreateDatabase();
        TIBTransaction tr(&db);
        tr.StartTransaction();
        TIBSQL::ExecuteImmediate(&db, &tr, "create table t (a integer)");
        tr.Commit();
        db.Close();
    }
    QByteArray script;
    for (int i = 1; i <= Total; ++i)
        script += "insert into t values (" + QByteArray::number(i) + ");\n";
    const QString scriptFile = WriteFile(dir.filePath("s.sql"), script);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KSN_STOP_IN_COMMIT", GetParam().hold);
    for (int run = 0; run < Repeats; ++run) {
        SCOPED_TRACE(QStringLiteral("run %1").arg(run).toStdString());
        const QString log = dir.filePath(QStringLiteral("run%1.log").arg(run));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KSN_BINARY_DIR "/tests/ksnscriptDriven"),
                {"-d", name, "-u", server.user, "-p", server.password, "-l", log, scriptFile});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        const QByteArray text = ReadFile(log);
        const QString rows = ServerScalar(server, name, "select list(a) from (select a from t order by a)");
        const bool heldStayed = rows == "1,2,3,4,5";
        EXPECT_TRUE(heldStayed || rows == "1,2,3,4") << qPrintable(rows);
        // The only failure the log may report is the held statement's, and then it left nothing.
        const bool reportedFailed = text.contains("FAILED");
        EXPECT_NE(reportedFailed, heldStayed) << qPrintable(rows) << "\n" << text.constData();
        if (reportedFailed)
            EXPECT_TRUE(text.contains("The statement starts at line " + QByteArray::number(Held) + "."))
                << text.constData();
        EXPECT_FALSE(text.contains("values (" + QByteArray::number(Held + 1) + ")")) << text.constData();
        EXPECT_TRUE(text.trimmed().endsWith("the current transaction was rolled back.")) << text.constData();
        {
            TIBDatabase db;
            db.SetDatabaseName(name);
            db.SetParams({"user_name=" + server.user, "password=" + server.password});
            db.Open();
            TIBTransaction tr(&db);
            tr.StartTransaction();
            TIBSQL::ExecuteImmediate(&db, &tr, "delete from t");
            tr.Commit();
            if (run == Repeats - 1)
                db.DropDatabase();
            else
                db.Close();
        }
    }
}

const HoldCase kHolds[] = {
    {"signal_as_the_commit_is_sent", "5"},
    {"signal_as_the_commit_returns", "5,after"},
};

INSTANTIATE_TEST_SUITE_P(Console, StopInCommitRunTest, ::testing::ValuesIn(kHolds), ksntest::CaseName());

} // namespace
