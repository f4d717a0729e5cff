// A signal ends the workbench as Exit does, without questions and without committing anything.
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "platform/ibx/IBSQL.h"
#include "shell/SignalExit.h"
#include "support/DbFixture.h"

using namespace shelltest;

// An uncommitted change made through the data module is rolled back, the database detached and the
// main window closed; a fresh attachment then sees the database as it was.
TEST(SignalExit, SigtermRollsBackDetachesAndCloses)
{
    ksntest::TempDatabase db;
    db.Exec("create table t (a integer)");
    db.Exec("insert into t values (1)");
    db.Detach();

    Workbench w;
    const int index = w.Register(QStringLiteral("target"), db.Path());
    w.Start();
    ASSERT_TRUE(w.dbList->Connect(index));
    w.dm->SelectDatabase(index);
    TIBDatabase* conn = w.dbList->GetDatabase(index);
    ASSERT_TRUE(conn && conn->Connected());
    if (!w.dm->IBTran->Active())
        w.dm->IBTran->StartTransaction();
    w.dm->Query->SetSQL(QStringLiteral("insert into t values (2)"));
    w.dm->Query->ExecQuery();
    ASSERT_TRUE(w.dm->IBTran->Active());

    InstallSignalExit(*w.main);
    ::raise(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.main->isVisible(); }, 5000));
    EXPECT_FALSE(conn->Connected());
    EXPECT_FALSE(w.dm->IBTran->Active());
    EXPECT_EQ(db.Scalar(QStringLiteral("select list(a) from t")), QStringLiteral("1"));
}

// The real program on SIGTERM ends by itself, with status 0, whatever stage its start has reached.
TEST(SignalExit, ProgramEndsWithStatusZero)
{
    const QString program = QStringLiteral(KSN_BINARY_DIR "/src/Kestrin4");
    ASSERT_TRUE(QFile::exists(program)) << "build the Kestrin4 target first";
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        QTemporaryDir home;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(program, {});
        ASSERT_TRUE(p.waitForStarted(10000));
        // The options file is written after the handlers are in place.
        const QString options = home.path() + "/.Kestrin/.kestrin_options";
        QDeadlineTimer started(30000);
        while (!QFile::exists(options) && !started.hasExpired() && p.state() == QProcess::Running)
            QThread::msleep(20);
        ASSERT_TRUE(QFile::exists(options));
        ::kill(pid_t(p.processId()), signal);
        EXPECT_TRUE(p.waitForFinished(5000)) << signal;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(p.exitCode(), 0) << signal;
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
}
