// A ksnscript run with AUTODDL OFF that a signal meets while the server carries out one of its
// commits: the run's final commit, a COMMIT of the script, the commit before a DDL statement. The
// commit is held inside the server (an ON TRANSACTION COMMIT trigger waits for a row this test keeps
// locked) until the stop request has reached the engine; then the lock goes. The commit is not broken
// off, and the log says what was done: compared with the rows another attachment reads.
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <gtest/gtest.h>

#include "KsnscriptRunner.h"
#include "ServerDatabase.h"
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

} // namespace
