// A ksnscript run with AUTODDL OFF that a signal meets while the server carries out one of its
// commits: the run's final commit, a COMMIT of the script, the commit before a DDL statement. The
// commit is held inside the server (an ON TRANSACTION COMMIT trigger waits for a row this test keeps
// locked) until the stop request has reached the engine; then the lock goes. The commit is not broken
// off, and the log says what was done: compared with the rows another attachment reads.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

#include "KsnscriptRunner.h"
#include "ServerDatabase.h"
#include "platform/clx/SignalPipe.h"
#include "support/CaseName.h"

using namespace ksntest;

namespace {

struct CommitCase {
    const char* name;
    const char* script;     // what follows "SET AUTODDL OFF;" and the call that arms the hold
    const char* rows;       // the rows of t afterwards
    const char* lastLine;   // the log's last line
};

class SignalInCommitTest : public ::testing::TestWithParam<CommitCase> {};

// The next commit of the attachment that called HOLD_NEXT_COMMIT waits for the row of GATE.
void AddCommitHold(const ServerDatabase& target)
{
    target.Exec("create sequence in_commit");
    target.Exec("create table gate (id integer)");
    target.Exec("insert into gate values (1)");
    target.Exec("create procedure hold_next_commit as declare x integer; "
                "begin x = rdb$set_context('USER_SESSION', 'HOLD_COMMIT', '1'); end");
    target.Exec("create trigger hold_commit on transaction commit as declare x integer; begin "
                "if (rdb$get_context('USER_SESSION', 'HOLD_COMMIT') = '1') then begin "
                "x = rdb$set_context('USER_SESSION', 'HOLD_COMMIT', null); "
                "x = gen_id(in_commit, 1); update gate set id = id; end end");
}

TEST_P(SignalInCommitTest, CommitGoesThroughAndTheLogSaysSo)
{
    const CommitCase& c = GetParam();
    ServerDatabase target;
    if (!target.Create("commit.fdb"))
        return;
    AddCommitHold(target);
    const ServerInfo& server = target.server;

    TIBDatabase holder;
    holder.SetDatabaseName(target.name);
    holder.SetParams({"user_name=" + server.user, "password=" + server.password});
    holder.Open();
    TIBTransaction lock(&holder);
    lock.StartTransaction();
    TIBSQL::ExecuteImmediate(&holder, &lock, "update gate set id = id");

    const QString script = WriteFile(target.dir.filePath("s.sql"), QByteArray("SET AUTODDL OFF;\n"
                                                                              "execute procedure hold_next_commit;\n")
                                                                       + c.script);
    const QString log = target.dir.filePath("run.log");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KSN_TELL_STOP", "1");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KSN_BINARY_DIR "/tests/ksnscriptDriven"),
            {"-d", target.name, "-u", server.user, "-p", server.password, "-l", log, script});
    ASSERT_TRUE(p.waitForStarted());

    // The commit has begun inside the server once the trigger has counted it; it then waits for GATE.
    TIBSQL probe(&holder);
    probe.SetTransaction(&lock);
    probe.SetSQL("select gen_id(in_commit, 0) from rdb$database");
    auto inCommit = [&] {
        probe.ExecQuery();
        const bool in = probe.Field(0).AsInt64() > 0;
        probe.Close();
        return in;
    };
    const QDeadlineTimer deadline(60000);
    while (!inCommit() && p.state() == QProcess::Running && !deadline.hasExpired())
        p.waitForFinished(20);
    ASSERT_TRUE(inCommit()) << p.readAllStandardError().constData();

    ::kill(pid_t(p.processId()), SIGTERM);
    p.setReadChannel(QProcess::StandardError);
    QByteArray err;
    while (!err.contains("stop request passed on") && p.waitForReadyRead(60000))
        err += p.readAllStandardError();
    lock.Rollback();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);

    const QByteArray text = ReadFile(log);
    EXPECT_EQ(target.Rows().toStdString(), c.rows) << text.constData();
    EXPECT_FALSE(text.contains("FAILED")) << text.constData();
    // No statement after the commit ran.
    EXPECT_FALSE(text.contains("values (9)")) << text.constData();
    EXPECT_EQ(target.Scalar("select count(*) from rdb$relations where rdb$relation_name = 'U'").toStdString(), "0");
    QList<QByteArray> lines = text.trimmed().split('\n');
    EXPECT_EQ(lines.value(lines.size() - 1).toStdString(), c.lastLine) << text.constData();
    holder.Close();
}

const CommitCase kCases[] = {
    {"final_commit", "insert into t values (1);\ninsert into t values (2);\n", "1,2",
     "// Script execution broken off by SIGTERM during its final commit, which was let finish: the work of "
     "the script is committed."},
    {"script_commit", "insert into t values (1);\ninsert into t values (2);\nCOMMIT;\ninsert into t values (9);\n",
     "1,2", "// Script execution broken off by SIGTERM; the current transaction was rolled back."},
    // The commit before the DDL statement goes through; the DDL statement then runs in the transaction
    // the stop rolls back, and the line names where that work began.
    {"commit_before_ddl",
     "insert into t values (1);\ninsert into t values (2);\ncreate table u (b integer);\ninsert into t values (9);\n",
     "1,2",
     "// Script execution broken off by SIGTERM; the current transaction was rolled back, with the work of the "
     "statements from line 5 on."},
};

INSTANTIATE_TEST_SUITE_P(Console, SignalInCommitTest, ::testing::ValuesIn(kCases), ksntest::CaseName());


// The final commit of a run with AUTODDL OFF held in the server: an ON TRANSACTION COMMIT trigger
// updates LOCKT's row once the script's rows went into T, and another attachment holds that row. The
// test sends the first signal once the commit waits there and the stop request has reached the engine.
class HeldFinalCommit {
public:
    ServerDatabase target;
    TIBDatabase holder;
    TIBTransaction lock{&holder};
    QProcess process;
    QString log;

    // False (with the failure) when the run could not be brought there.
    bool StartAndSignal(int signal)
    {
        if (!target.Create("held.fdb"))
            return false;
        target.Exec("create table lockt (id integer primary key, v integer)");
        target.Exec("insert into lockt values (1, 0)");
        target.Exec("create sequence in_commit");
        target.Exec("create trigger t_touched for t after insert as begin "
                    "rdb$set_context('USER_TRANSACTION', 'TOUCHED', '1'); end");
        target.Exec("create trigger tc on transaction commit as declare x bigint; begin "
                    "if (rdb$get_context('USER_TRANSACTION', 'TOUCHED') = '1') then begin "
                    "x = gen_id(in_commit, 1); update lockt set v = v + 1 where id = 1; end end");
        const ServerInfo& server = target.server;
        holder.SetDatabaseName(target.name);
        holder.SetParams({"user_name=" + server.user, "password=" + server.password});
        holder.Open();
        lock.StartTransaction();
        TIBSQL::ExecuteImmediate(&holder, &lock, "update lockt set v = 100 where id = 1");

        const QString script = WriteFile(target.dir.filePath("s.sql"), "SET AUTODDL OFF;\n"
                                                                        "insert into t values (1);\n"
                                                                        "insert into t values (2);\n");
        log = target.dir.filePath("run.log");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KSN_TELL_STOP", "1");
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(KSN_BINARY_DIR "/tests/ksnscriptDriven"),
                      {"-d", target.name, "-u", server.user, "-p", server.password, "-l", log, script});
        if (!process.waitForStarted()) {
            ADD_FAILURE() << "ksnscriptDriven did not start";
            return false;
        }
        // The trigger counts the commit before it waits for LOCKT's row.
        TIBSQL probe(&holder);
        probe.SetTransaction(&lock);
        probe.SetSQL("select gen_id(in_commit, 0) from rdb$database");
        auto inCommit = [&] {
            probe.ExecQuery();
            const bool in = probe.Field(0).AsInt64() > 0;
            probe.Close();
            return in;
        };
        const QDeadlineTimer deadline(60000);
        while (!inCommit() && process.state() == QProcess::Running && !deadline.hasExpired())
            process.waitForFinished(20);
        if (!inCommit()) {
            ADD_FAILURE() << "the final commit did not begin: " << process.readAllStandardError().constData();
            return false;
        }
        ::kill(pid_t(process.processId()), signal);
        process.setReadChannel(QProcess::StandardError);
        QByteArray err;
        while (!err.contains("stop request passed on") && process.waitForReadyRead(60000))
            err += process.readAllStandardError();
        if (!err.contains("stop request passed on")) {
            ADD_FAILURE() << "the stop request did not reach the engine: " << err.constData();
            return false;
        }
        return true;
    }

    // The log's last line once the program has ended with status 1 (not by a signal).
    std::string LastLineOfAFailedRun()
    {
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "ended by signal " << process.exitCode();
        EXPECT_EQ(process.exitCode(), 1);
        const QList<QByteArray> lines = ReadFile(log).trimmed().split('\n');
        return lines.last().toStdString();
    }

    ~HeldFinalCommit()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        if (lock.Active())
            lock.Rollback();
        if (holder.Connected())
            holder.Close();
    }
};

struct SignalCase {
    const char* name;
    int first;
    int second;   // the late one (0: none)
};

class FailedFinalCommitTest : public ::testing::TestWithParam<SignalCase> {};

// The other attachment commits its change of the row while the script's commit waits for it: the
// commit fails (update conflict) and the log says so to its last line, with status 1.
TEST_P(FailedFinalCommitTest, TheLastLineSaysTheCommitFailed)
{
    HeldFinalCommit run;
    if (!run.StartAndSignal(GetParam().first))
        return;
    run.lock.Commit();
    const std::string last = run.LastLineOfAFailedRun();
    const QByteArray text = ReadFile(run.log);
    EXPECT_TRUE(text.contains("update conflicts with concurrent update")) << text.constData();
    EXPECT_EQ(last, std::string("// Script execution broken off by ") + SignalPipe::SignalName(GetParam().first)
                        + " during its final commit, which failed: nothing of the work of the statements from "
                          "line 2 on is kept.")
        << text.constData();
    EXPECT_EQ(run.target.Scalar("select count(*) from t").toStdString(), "0");
    EXPECT_EQ(run.target.Scalar("select v from lockt").toStdString(), "100");
}

const SignalCase kFirstSignals[] = {
    {"sigint", SIGINT, 0},
    {"sigterm", SIGTERM, 0},
    {"sighup", SIGHUP, 0},
};

INSTANTIATE_TEST_SUITE_P(Console, FailedFinalCommitTest, ::testing::ValuesIn(kFirstSignals), ksntest::CaseName());

class LateSignalInCommitTest : public ::testing::TestWithParam<SignalCase> {};

// A second signal that comes once the first has waited its grace ends the run at once, while the
// commit still waits: status 1, and the log's last line says what becomes of the commit. The server
// rolls it back as the run's connection goes: once the attachment is gone, the row's release lets no
// commit through.
TEST_P(LateSignalInCommitTest, TheLastLineSaysWhatBecomesOfTheCommit)
{
    HeldFinalCommit run;
    if (!run.StartAndSignal(GetParam().first))
        return;
    const qint64 pid = run.process.processId();
    // The program tells a late signal from one that comes with the first by the time between them
    // alone; it took the first one's time before it passed the stop request on.
    QElapsedTimer sinceStop;
    sinceStop.start();
    while (sinceStop.elapsed() <= SignalPipe::RepeatGraceMs + 100 && run.process.state() == QProcess::Running)
        run.process.waitForFinished(int(SignalPipe::RepeatGraceMs + 101 - sinceStop.elapsed()));
    ASSERT_EQ(run.process.state(), QProcess::Running) << "the run did not wait in its commit";
    ::kill(pid_t(pid), GetParam().second);
    const std::string last = run.LastLineOfAFailedRun();
    EXPECT_EQ(last, std::string("// Script execution ended by ") + SignalPipe::SignalName(GetParam().second)
                        + " while a commit waited (" + SignalPipe::SignalName(GetParam().first)
                        + " had broken it off): that commit is rolled back as the run's connection goes; nothing "
                          "of the work of the statements from line 2 on is kept.")
        << ReadFile(run.log).constData();

    const QString attached = QStringLiteral("select count(*) from mon$attachments where mon$remote_pid = %1").arg(pid);
    const QDeadlineTimer deadline(60000);
    while (run.target.Scalar(attached) != "0" && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_EQ(run.target.Scalar(attached).toStdString(), "0");
    run.lock.Rollback();
    EXPECT_EQ(run.target.Scalar("select count(*) from t").toStdString(), "0");
    EXPECT_EQ(run.target.Scalar("select v from lockt").toStdString(), "0");
}

const SignalCase kLateSignals[] = {
    {"sigterm_then_sigint", SIGTERM, SIGINT},
    {"sigint_twice", SIGINT, SIGINT},
    {"sighup_then_sigterm", SIGHUP, SIGTERM},
};

INSTANTIATE_TEST_SUITE_P(Console, LateSignalInCommitTest, ::testing::ValuesIn(kLateSignals), ksntest::CaseName());

class RepeatedSignalInCommitTest : public ::testing::TestWithParam<SignalCase> {};

// A second signal that comes with the first (within its grace, as a closing terminal sends SIGHUP and
// then SIGTERM) is the same request: the commit is let finish, and the log names the signal that broke
// the run off, the first one.
TEST_P(RepeatedSignalInCommitTest, TheLastLineNamesTheFirstSignal)
{
    HeldFinalCommit run;
    if (!run.StartAndSignal(GetParam().first))
        return;
    ::kill(pid_t(run.process.processId()), GetParam().second);
    // The second request has reached the program too before the commit may go on.
    QByteArray err;
    while (!err.contains("stop request passed on") && run.process.waitForReadyRead(60000))
        err += run.process.readAllStandardError();
    ASSERT_TRUE(err.contains("stop request passed on")) << err.constData();
    run.lock.Rollback();
    const std::string last = run.LastLineOfAFailedRun();
    EXPECT_EQ(last, std::string("// Script execution broken off by ") + SignalPipe::SignalName(GetParam().first)
                        + " during its final commit, which was let finish: the work of the script is committed.")
        << ReadFile(run.log).constData();
    EXPECT_EQ(run.target.Scalar("select count(*) from t").toStdString(), "2");
}

const SignalCase kRepeatedSignals[] = {
    {"sigterm_then_sigint", SIGTERM, SIGINT},
    {"sighup_then_sigterm", SIGHUP, SIGTERM},
    {"sigint_then_sighup", SIGINT, SIGHUP},
};

INSTANTIATE_TEST_SUITE_P(Console, RepeatedSignalInCommitTest, ::testing::ValuesIn(kRepeatedSignals),
                         ksntest::CaseName());

} // namespace
