// The real program ends within seconds: connects the user cancelled (still waiting for a server that
// never answers) and statements still running in an SQL editor keep nothing waiting at the end. The program is the workbench's own main() with a driver that works it
// from its event loop (Kestrin4Driver.cpp), started in a child process with a temporary HOME that holds
// the registered database.
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

#include "core/DBList.h"
#include "core/FormPositions.h"
#include "support/DbFixture.h"
#include "support/TempHome.h"

namespace {

// Generous: a program that ends as it should takes well under a second.
constexpr int EndWithinMs = 20000;

class ProgramEnd : public ::testing::Test {
protected:
    // Registers one database, as the explorer's registration does, in the temporary HOME.
    void Register(const QString& path)
    {
        TDBList list;
        const int i = list.Add(QStringLiteral("target"));
        list.SetDBPath(i, path);
        list.SetUserName(i, QStringLiteral("SYSDBA"));
        list.SetUserPassword(i, QStringLiteral("masterkey"));
        list.Save();
    }

    // Starts the program with the driver doing `drive` and waits for the line that says it is done.
    QByteArray StartAndWaitFor(const char* drive, const QByteArray& linePrefix)
    {
        const QString program = QStringLiteral(KSN_BINARY_DIR "/tests/Kestrin4Driven");
        if (!QFile::exists(program))
            ADD_FAILURE() << "build the Kestrin4Driven target first";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.Home());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KSN_DRIVE", drive);
        env.insert("KSN_SQL", sql);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, {});
        if (!process.waitForStarted(10000))
            return {};
        QByteArray line;
        const bool said = QTest::qWaitFor(
            [&] {
                while (process.canReadLine()) {
                    line = process.readLine().trimmed();
                    if (line.startsWith(linePrefix))
                        return true;
                }
                return process.state() != QProcess::Running;
            },
            60000);
        return said && line.startsWith(linePrefix) ? line : QByteArray();
    }

    // Sends SIGTERM and says whether the program ended, normally and with status 0, within the bound.
    void TerminateAndExpectTheEnd()
    {
        ::kill(pid_t(process.processId()), SIGTERM);
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, EndWithinMs))
            << "still running " << EndWithinMs / 1000 << " s after SIGTERM";
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
            return;
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        // The ordinary end ran: closing the main window saved the explorer's position.
        EXPECT_TRUE(QFile::exists(home.UserConfig() + FormPositionsFileName));
    }

    ksntest::TempHome home;
    QProcess process;
    // The statement the driver runs, for the drives that run one.
    QString sql;
};

// The server accepts the connections and stays silent until after the program has ended: the abandoned
// connects are still waiting when it ends.
TEST_F(ProgramEnd, CancelledConnectsKeepNothingWaitingAtTheEnd)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    Register(QStringLiteral("127.0.0.1/%1:/nowhere/stalled.fdb").arg(silent.serverPort()));
    const QByteArray line = StartAndWaitFor("cancelled-connect", "abandoned");
    ASSERT_FALSE(line.isEmpty());
    EXPECT_EQ(line, "abandoned 2");
    TerminateAndExpectTheEnd();
}

// SIGTERM while the SQL editor's worker runs a statement that would take minutes: the statement is
// broken off, the database detached and the program ends with status 0 within seconds. Both a SELECT
// that fetches and an execute block that loops on the server.
TEST_F(ProgramEnd, RunningStatementsAreBrokenOffAtTheEnd)
{
    ksntest::TempDatabase db;
    db.Detach();
    Register(db.Path());
    for (const char* statement :
         {"select count(*) from rdb$types a, rdb$types b, rdb$types c, rdb$types d",
          "execute block returns (n bigint) as begin n = 0; while (n < 5000000000) do n = n + 1; suspend; end"}) {
        SCOPED_TRACE(statement);
        sql = QString::fromLatin1(statement);
        ASSERT_FALSE(StartAndWaitFor("long-select", "running").isEmpty());
        TerminateAndExpectTheEnd();
        // What the program left on the database is gone: a new attachment works on it.
        EXPECT_EQ(ksntest::ScalarIn(db.Path(), QStringLiteral("select 1 from rdb$database")), QStringLiteral("1"));
    }
}

} // namespace
