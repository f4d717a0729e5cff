// Two signals of different kinds that come within a few milliseconds end the real program as one
// does, every time: status 0, never a crash in the client library's own end, whether the program is
// idle with a database connected or an SQL editor runs a statement. The program is the workbench's own main() with its test
// driver (Kestrin4Driver.cpp), started again and again in a child process.
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

#include "core/DBList.h"
#include "support/DbFixture.h"
#include "support/TempHome.h"

namespace {

// Generous: a program that ends as it should takes well under a second.
constexpr int EndWithinMs = 20000;
// The crash came in about one end out of four: twenty ends show it.
constexpr int Repeats = 20;

class EndOnSignals : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.Detach();
        TDBList list;
        const int i = list.Add(QStringLiteral("target"));
        list.SetDBPath(i, db.Path());
        list.SetUserName(i, QStringLiteral("SYSDBA"));
        list.SetUserPassword(i, QStringLiteral("masterkey"));
        list.Save();
    }

    // Starts the program with the driver doing `drive`; true once it said the line that begins with
    // `linePrefix`.
    bool StartAndWaitFor(const char* drive, const QByteArray& linePrefix)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.Home());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KSN_DRIVE", drive);
        if (signalAtExit)
            env.insert("KSN_SIGNAL_AT_EXIT", QString::number(signalAtExit));
        else
            env.remove("KSN_SIGNAL_AT_EXIT");
        env.insert("KSN_SQL", "select count(*) from rdb$types a, rdb$types b, rdb$types c, rdb$types d");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(KSN_BINARY_DIR "/tests/Kestrin4Driven"), {});
        return process.waitForStarted(10000) && WaitForLine(linePrefix) && process.state() == QProcess::Running;
    }

    // True once the program said a line that begins with `prefix`, or ended.
    bool WaitForLine(const QByteArray& prefix)
    {
        return QTest::qWaitFor(
            [&] {
                while (process.canReadLine())
                    if (process.readLine().startsWith(prefix))
                        return true;
                return process.state() != QProcess::Running;
            },
            60000);
    }

    void Signal(int signal)
    {
        if (process.state() == QProcess::Running)
            ::kill(pid_t(process.processId()), signal);
    }

    // Sends the signals back to back (`second` 0: the program sends it itself as it exits); true when
    // the program ended normally with status 0.
    ::testing::AssertionResult EndsCleanlyOn(int first, int second)
    {
        Signal(first);
        if (second)
            Signal(second);
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, EndWithinMs)) {
            process.kill();
            process.waitForFinished(10000);
            return ::testing::AssertionFailure() << "still running " << EndWithinMs / 1000 << " s after the signals";
        }
        if (process.exitStatus() != QProcess::NormalExit)
            return ::testing::AssertionFailure() << "ended by signal " << process.exitCode();
        if (process.exitCode() != 0)
            return ::testing::AssertionFailure() << "status " << process.exitCode();
        return ::testing::AssertionSuccess();
    }

    // Repeats times, the program started afresh each time: pairs of two kinds, so that both reach the
    // program; the second is sent right after the first or comes from the program's exit handlers (the
    // client library then answers it while the process exits), in turn.
    void RepeatPairs(const char* drive, const QByteArray& linePrefix)
    {
        const int pairs[][2] = {{SIGTERM, SIGINT}, {SIGINT, SIGTERM}, {SIGTERM, SIGHUP}, {SIGHUP, SIGINT}};
        for (int run = 0; run < Repeats; ++run) {
            const int* pair = pairs[run % std::size(pairs)];
            const bool secondAtExit = run % 2 == 0;
            SCOPED_TRACE(QStringLiteral("run %1: signal %2 then %3%4")
                             .arg(run).arg(pair[0]).arg(pair[1]).arg(secondAtExit ? " as the process exits" : "")
                             .toStdString());
            signalAtExit = secondAtExit ? pair[1] : 0;
            ASSERT_TRUE(StartAndWaitFor(drive, linePrefix));
            ASSERT_TRUE(EndsCleanlyOn(pair[0], secondAtExit ? 0 : pair[1]));
        }
    }

    ksntest::TempHome home;
    ksntest::TempDatabase db;
    QProcess process;
    // The signal the program sends itself from its exit handlers, 0 for none.
    int signalAtExit = 0;
};

// Connected and idle: the client library catches the signals from the first attach on.
TEST_F(EndOnSignals, TwoSignalsWhileIdleEndCleanlyEveryTime)
{
    RepeatPairs("connected", "connected");
}

TEST_F(EndOnSignals, TwoSignalsDuringAQueryEndCleanlyEveryTime)
{
    RepeatPairs("long-select", "running");
}

} // namespace
