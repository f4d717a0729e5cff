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
#include "ServerDatabase.h"
#include "support/CaseName.h"
#include "support/DbFixture.h"

using namespace ksntest;

namespace {

constexpr int StopRepeats = 8;
constexpr int Held = 5;   // the statement held in its commit
constexpr int Total = 10;

struct HoldCase {
    const char* name;
    const char* hold;   // KSN_STOP_IN_COMMIT
};

class StopInCommitRunTest : public ::testing::TestWithParam<HoldCase> {};

TEST_P(StopInCommitRunTest, LogMatchesWhatWasCommitted)
{
    ServerDatabase target;
    if (!target.Create("stop.fdb"))
        return;
    const ServerInfo& server = target.server;
    QByteArray script;
    for (int i = 1; i <= Total; ++i)
        script += "insert into t values (" + QByteArray::number(i) + ");\n";
    const QString scriptFile = WriteFile(target.dir.filePath("s.sql"), script);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KSN_STOP_IN_COMMIT", GetParam().hold);
    for (int run = 0; run < StopRepeats; ++run) {
        SCOPED_TRACE(QStringLiteral("run %1").arg(run).toStdString());
        const QString log = target.dir.filePath(QStringLiteral("run%1.log").arg(run));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KSN_BINARY_DIR "/tests/ksnscriptDriven"),
                {"-d", target.name, "-u", server.user, "-p", server.password, "-l", log, scriptFile});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        const QByteArray text = ReadFile(log);
        const QString rows = target.Rows();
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
        target.Exec("delete from t");
    }
}

const HoldCase kHolds[] = {
    {"signal_as_the_commit_is_sent", "5"},
    {"signal_as_the_commit_returns", "5,after"},
};

INSTANTIATE_TEST_SUITE_P(Console, StopInCommitRunTest, ::testing::ValuesIn(kHolds), ksntest::CaseName());

} // namespace
