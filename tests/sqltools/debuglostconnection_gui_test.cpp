// The debugger window when the connection of its session is lost: the session's attachment is
// deleted from a second attachment through the loopback server in the middle of a debug session. The
// box names the lost connection, and the window is idle afterwards: caption, no current line, a Reset
// that asks nothing; stepping again says the same and leaves the window idle again.
#include <gtest/gtest.h>

#include "DebugFixture.h"
#include "SqlToolsFixture.h"
#include "sqltools/Debugs.h"

namespace {

const QStringList kLostDdl = {
    "create table T (ID integer, V integer)",
    "create procedure W as\n"
    "begin\n"
    "  insert into T values (1, 10);\n"
    "  insert into T values (2, 20);\n"
    "  update T set V = V + 1 where ID = 1;\n"
    "  delete from T where ID = 2;\n"
    "  insert into T values (3, 30);\n"
    "  update T set V = 0;\n"
    "end",
};

class DebugLostConnection : public ::testing::TestWithParam<int> {};

TEST_P(DebugLostConnection, TheSessionEndsAndTheWindowIsIdle)
{
    const ksntest::ServerInfo s = ksntest::RequireServer();
    if (!s.valid())
        return;
    sqltoolstest::RegisteredDatabase r(kLostDdl);
    r.list->SetDBPath(r.index, s.ConnectionString(r.db.Path()));
    r.list->SetUserName(r.index, s.user);
    r.list->SetUserPassword(r.index, s.password);
    r.Select();
    debugtest::ServerAttachment other(s, r.db.Path());
    debugtest::Answers answers;

    Ts_debug w;
    TIBDatabase* db = r.list->GetDatabase(r.index);
    w.SetDatabase(r.index, db, 3);
    Ts_debug::InitTraceTarget(r.index, "W", &w);
    w.SetExecMode(GetParam());
    w.show();
    for (int step = 0; step < 5; ++step)
        w.StepOver1Click();   // marks the first statement, then runs four
    ASSERT_TRUE(w.Engine.SessionActive);
    ASSERT_EQ(w.windowTitle(), "SQL Debugger - W(Stopped)");
    ASSERT_TRUE(answers.Messages.isEmpty()) << answers.Messages.first().Text.toStdString();

    const QString id = ksntest::AttachmentId(db);
    other.Exec("delete from mon$attachments where mon$attachment_id = " + id);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        answers.Messages.clear();
        w.StepOver1Click();
        ASSERT_EQ(answers.Messages.size(), 1);
        const QString text = answers.Messages[0].Text;
        EXPECT_TRUE(text.startsWith("The connection to the database was lost")) << text.toStdString();
        EXPECT_TRUE(text.contains("The debug session has ended")) << text.toStdString();
        EXPECT_FALSE(text.contains("refused")) << text.toStdString();
        EXPECT_FALSE(w.Engine.SessionActive);
        EXPECT_EQ(w.Engine.Nodes.CurrentIndex, -1);
        EXPECT_EQ(w.windowTitle(), "SQL Debugger - W");

        // Nothing is left to reset: no question, no error.
        answers.Messages.clear();
        w.Reset1Click();
        EXPECT_TRUE(answers.Messages.isEmpty()) << answers.Messages.first().Text.toStdString();
        EXPECT_EQ(w.windowTitle(), "SQL Debugger - W");
    }
    // The server rolled the session's work back.
    EXPECT_EQ(other.Scalar("select count(*) from T"), "0");
}

INSTANTIATE_TEST_SUITE_P(Modes, DebugLostConnection, ::testing::Values(int(emSlow), int(emFast)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == emSlow ? "Slow" : "Fast");
                         });

} // namespace
