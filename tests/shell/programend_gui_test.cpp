// The real program ends within seconds: connects the user cancelled (still waiting for a server that
// never answers), statements still running in an SQL editor, the metadata extractor's and the
// comparer's work and debug sessions keep nothing waiting at the end and leave nothing behind; signals
// that come together end it as one does. The program is the workbench's own main() with a driver that
// works it from its event loop (Kestrin4Driver.cpp), started in a child process with a temporary HOME
// that holds the registered database.
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

#include "core/DBList.h"
#include "core/FormPositions.h"
#include "platform/clx/SignalPipe.h"
#include "support/DbFixture.h"
#include "support/TempHome.h"

namespace {

// Generous: a program that ends as it should takes well under a second.
constexpr int ProgramEndWithinMs = 20000;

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
        for (auto it = driveEnv.cbegin(); it != driveEnv.cend(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        // What the end saves is looked for afterwards: nothing of an earlier run may stand for it.
        for (const QString& file : SettingsFiles())
            QFile::remove(file);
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

    // The files the ordinary end writes: closing the main window saves the explorer's position, the
    // explorer's destruction (the last of the end) its view settings.
    QStringList SettingsFiles() const
    {
        return {home.UserConfig() + FormPositionsFileName, home.UserConfig() + ".database_explorer_settings"};
    }

    // Sends SIGTERM and says whether the program ended, normally and with status 0, within the bound.
    void TerminateAndExpectTheEnd() { SignalAndExpectTheEnd({SIGTERM}); }

    // Sends the signals back to back and says whether the program ended as after one: normally, with
    // status 0 and its settings saved, within the bound.
    void SignalAndExpectTheEnd(const QList<int>& endSignals)
    {
        for (int signal : endSignals)
            ::kill(pid_t(process.processId()), signal);
        ExpectTheEnd();
    }

    // Says whether the program, signalled, ended normally with status 0 and its settings saved within
    // the bound.
    void ExpectTheEnd()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, ProgramEndWithinMs))
            << "still running " << ProgramEndWithinMs / 1000 << " s after the signal";
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
            return;
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        for (const QString& file : SettingsFiles())
            EXPECT_TRUE(QFile::exists(file)) << file.toStdString() << " not saved";
        // The end asks nothing and has nothing to report.
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            EXPECT_FALSE(line.startsWith("message")) << line.toStdString();
        }
    }

    ksntest::TempHome home;
    QProcess process;
    // The statement the driver runs, for the drives that run one.
    QString sql;
    // More of the driver's environment (KSN_SOURCE ...).
    QMap<QString, QString> driveEnv;
};

// Writes a script of `tables` tables whose columns differ by `variant`: two such scripts make the
// comparer work for a long while.
void WriteTablesScript(const QString& path, int tables, int variant)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QTextStream out(&file);
    for (int t = 0; t < tables; ++t)
        out << "CREATE TABLE T" << t << " (ID INTEGER NOT NULL, C" << variant << " VARCHAR(" << 10 + variant
            << "), N NUMERIC(9," << variant << "));\r\n";
}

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

// SIGTERM while an SQL editor's worker is held where no cancel reaches it, as a statement the server does
// not cancel holds it (a SELECT that fetches, and an UPDATE): the end does not wait for it beyond a
// bound; the settings are saved and the program ends with status 0. What another editor left open on
// the same attachment is not committed.
TEST_F(ProgramEnd, AStatementTheCancelDoesNotReachIsGivenUpAtTheEnd)
{
    ksntest::TempDatabase db;
    db.Exec("create table T (A integer)");
    db.Detach();
    Register(db.Path());
    driveEnv["KSN_PENDING"] = "insert into T values (1)";
    for (const char* statement : {"select count(*), sum(a.A + b.A) from T a join T b on a.A = b.A", "update T set A = 2"}) {
        SCOPED_TRACE(statement);
        sql = QString::fromLatin1(statement);
        ASSERT_FALSE(StartAndWaitFor("held-statement", "running").isEmpty());
        TerminateAndExpectTheEnd();
        EXPECT_EQ(ksntest::ScalarIn(db.Path(), QStringLiteral("select count(*) from T")), QStringLiteral("0"));
    }
}

// A second signal long after the first, whose end is stuck behind a graphical thread that answers
// nothing (held for good, as in a call that never returns), ends the program at once, with status 0
// and the settings saved.
TEST_F(ProgramEnd, ALateSecondSignalSavesTheSettings)
{
    ksntest::TempDatabase db;
    db.Detach();
    Register(db.Path());
    ASSERT_FALSE(StartAndWaitFor("gui-stuck", "stuck").isEmpty());
    ::kill(pid_t(process.processId()), SIGTERM);
    // The program tells a late signal from one that comes with the first by the time between them
    // alone: there is no other point to wait for. The margin covers the first one's delivery.
    QTest::qWait(SignalPipe::RepeatGraceMs + 1000);
    ASSERT_EQ(process.state(), QProcess::Running);
    ::kill(pid_t(process.processId()), SIGINT);
    ExpectTheEnd();
}

// Two signals that come together are one request: the first one's clean end is not cut short. Two of
// a kind sent at once may reach the program as one, so the pairs also mix kinds, which always arrive
// as two.
TEST_F(ProgramEnd, SignalsThatComeTogetherEndAsOneDoes)
{
    ksntest::TempDatabase db;
    db.Detach();
    Register(db.Path());
    const QList<QList<int>> pairs = {{SIGTERM, SIGHUP}, {SIGHUP, SIGINT}, {SIGTERM, SIGTERM}, {SIGHUP, SIGHUP}};
    for (const QList<int>& pair : pairs) {
        SCOPED_TRACE(QStringLiteral("%1 then %2").arg(pair[0]).arg(pair[1]).toStdString());
        ASSERT_FALSE(StartAndWaitFor("idle", "ready").isEmpty());
        SignalAndExpectTheEnd(pair);
    }
}

// SIGTERM while the metadata extractor's worker writes the rows of a large table (held there by the
// driver until the signal has come): the work is broken off as Stop does, in the middle of the table,
// though the worker waits for the window at every row it reports. A worker that never comes back (as
// one stuck in the client library) keeps the program from ending only for a bounded time.
TEST_F(ProgramEnd, TheExtractorsWorkIsBrokenOffAtTheEnd)
{
    ksntest::TempDatabase db;
    db.Exec("create table BIG (ID integer, NAME varchar(40))");
    db.Exec("execute block as declare i integer = 0; begin while (i < 200000) do begin "
            "insert into BIG values (:i, 'row ' || :i); i = i + 1; end end");
    db.Detach();
    Register(db.Path());
    for (const char* drive : {"extract", "extract-stuck"}) {
        SCOPED_TRACE(drive);
        ASSERT_FALSE(StartAndWaitFor(drive, "extracting").isEmpty());
        TerminateAndExpectTheEnd();
        EXPECT_EQ(ksntest::ScalarIn(db.Path(), QStringLiteral("select count(*) from BIG")), QStringLiteral("200000"));
    }
}

// SIGTERM while the comparer's worker compares two large scripts, reporting its progress to the window.
TEST_F(ProgramEnd, TheComparersWorkIsBrokenOffAtTheEnd)
{
    QTemporaryDir dir;
    driveEnv["KSN_SOURCE"] = dir.path() + "/source.sql";
    driveEnv["KSN_TARGET"] = dir.path() + "/target.sql";
    WriteTablesScript(driveEnv["KSN_SOURCE"], 20000, 1);
    WriteTablesScript(driveEnv["KSN_TARGET"], 20000, 2);
    ASSERT_FALSE(StartAndWaitFor("compare", "comparing").isEmpty());
    TerminateAndExpectTheEnd();
}

// SIGTERM during a debug session ends it as Exit does: its work rolled back and its helper procedure
// dropped, as a fresh attachment sees once the program has ended.
TEST_F(ProgramEnd, ADebugSessionEndsAsExitEndsIt)
{
    ksntest::TempDatabase db;
    db.Exec("create table LOG (N integer)");
    db.Exec("create procedure P returns (R integer) as\n"
            "begin\n"
            "  insert into LOG values (1);\n"
            "  r = 1;\n"
            "  insert into LOG values (2);\n"
            "end");
    db.Detach();
    Register(db.Path());
    driveEnv["KSN_PROC"] = "P";
    // The session has committed its helper procedure by then, as every step does.
    ASSERT_EQ(StartAndWaitFor("debug", "debugging"), "debugging 1");
    TerminateAndExpectTheEnd();
    const QString helpers = QStringLiteral("select count(*) from rdb$procedures where rdb$procedure_name starting with 'MMM$'");
    EXPECT_EQ(ksntest::ScalarIn(db.Path(), helpers), QStringLiteral("0"));
    EXPECT_EQ(ksntest::ScalarIn(db.Path(), QStringLiteral("select count(*) from LOG")), QStringLiteral("0"));
}

} // namespace
