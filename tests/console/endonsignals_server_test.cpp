// Two end signals that come close together end a ksnscript run on the server as one does, every
// time: the current transaction rolled back, the log complete, status 1, never a crash in the client
// library's own end on the second signal. The program is ksnscript's own main() with its test driver
// (KsnscriptDriver.cpp), started again and again in a child process.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

#include "KsnscriptRunner.h"
#include "ServerDatabase.h"
#include "support/DbFixture.h"

using namespace ksntest;

namespace {

// The crash came in a few ends out of a hundred with signals sent by hand, and in about one end out
// of three with the second signal sent from the client library's exit handler.
constexpr int Repeats = 30;
// The run stops some fifty statements after the signal. The script is read whole before it runs, so
// a longer one only makes each start slower: 200,000 statements took more than half the test's time.
constexpr int Rows = 20000;

// Pairs of two kinds, so that both reach the program, and a repeated one; the second comes from the
// client library's exit handler (the library then answers it while the process exits) in two runs of
// three, and is sent right after the first in the third.
TEST(ConsoleEndOnSignals, TwoSignalsEndTheRunCleanlyEveryTime)
{
    ServerDatabase target;
    if (!target.Create("signals.fdb"))
        return;
    const ServerInfo& server = target.server;
    const int pairs[][2] = {{SIGTERM, SIGINT}, {SIGHUP, SIGINT}, {SIGINT, SIGTERM}, {SIGTERM, SIGTERM}};
    for (int run = 0; run < Repeats; ++run) {
        const int* pair = pairs[run % std::size(pairs)];
        const bool secondAtExit = run % 3 != 2;
        SCOPED_TRACE(QStringLiteral("run %1: signal %2 then %3%4")
                         .arg(run).arg(pair[0]).arg(pair[1]).arg(secondAtExit ? " as the process exits" : "")
                         .toStdString());
        const QString log = target.dir.filePath(QStringLiteral("run%1.log").arg(run));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (secondAtExit)
            env.insert("KSN_SIGNAL_AT_EXIT", QString::number(pair[1]));
        else
            env.remove("KSN_SIGNAL_AT_EXIT");
        env.insert("ISC_USER", server.user);
        env.insert("ISC_PASSWORD", server.password);
        p.setProcessEnvironment(env);
        ASSERT_TRUE(StartLongInsertRun(p, target.name, target.dir.path(), log, "t", Rows, "tests/ksnscriptDriven"));
        ::kill(pid_t(p.processId()), pair[0]);
        if (!secondAtExit)
            ::kill(pid_t(p.processId()), pair[1]);
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by signal " << p.exitCode();
        EXPECT_EQ(p.exitCode(), 1);
        QList<QByteArray> lines = ReadFile(log).split('\n');
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.last().startsWith("// Script execution broken off by ")) << lines.last().constData();
        // The rows committed before the break stay, in order and without gaps; the rest went.
        const int rows = target.Scalar("select count(*) from t").toInt();
        EXPECT_GE(rows, 100);
        EXPECT_LT(rows, Rows);
        EXPECT_EQ(target.Scalar("select max(a) from t").toInt(), rows);
        target.Exec("delete from t");
    }
}

} // namespace
