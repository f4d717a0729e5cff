// The debugger's session through the loopback server, watched by a second attachment: what a stepped
// procedure writes stays in the debug session until it ends, whatever the mode.
#include <gtest/gtest.h>

#include "DebugFixture.h"
#include "platform/ibx/IBSQL.h"
#include "support/DbFixture.h"

namespace {

using debugtest::Answers;
using debugtest::Procedure;
using debugtest::ServerAttachment;

const Procedure kInsertProc{"P", "A integer", "R integer", {},
                            "begin\n  r = a;\n  insert into LOG values (:a, 'x');\n  r = r + 1;\n  r = r * 2;\nend"};

TEST(DebugServer, SteppedInsertIsNotSeenByAnotherAttachmentUntilTheEnd)
{
    const ksntest::ServerInfo s = ksntest::RequireServer();
    if (!s.valid())
        return;
    ksntest::TempDatabase file;
    file.Exec("create table LOG (A integer, B varchar(40))");
    file.Detach();   // the server opens the file from now on
    ServerAttachment debugged(s, file.Path());
    ServerAttachment other(s, file.Path());
    Answers answers;
    const QString procedures = "select count(*) from rdb$procedures where rdb$procedure_name starting with 'MMM$'";

    for (int mode : {emSlow, emAutomatic}) {
        SCOPED_TRACE(mode);
        TDebugEngine e(&debugged.db);
        kInsertProc.Prepare(e, mode, "4");
        e.Step();
        e.Step();   // r = a
        e.Step();   // the INSERT
        e.Step();   // r = r + 1
        EXPECT_EQ(e.Vars.Lookup("R")->Value, "5");
        EXPECT_EQ(other.Scalar("select count(*) from LOG"), "0");
        EXPECT_TRUE(e.SessionActive);
        e.Run();   // to the end: the session commits
        EXPECT_FALSE(e.SessionActive);
        EXPECT_EQ(e.Vars.Lookup("R")->Value, "10");
        EXPECT_EQ(other.Scalar("select count(*) from LOG"), "1");
        EXPECT_EQ(other.Scalar(procedures), "0");
        debugged.Scalar("delete from LOG");
    }

    TDebugEngine e(&debugged.db);
    kInsertProc.Prepare(e, emSlow, "4");
    e.Step();
    e.Step();
    e.Step();   // the INSERT
    EXPECT_EQ(other.Scalar("select count(*) from LOG"), "0");
    e.ResetSession();
    EXPECT_EQ(other.Scalar("select count(*) from LOG"), "0");
    EXPECT_EQ(debugged.Scalar("select count(*) from LOG"), "0");
    EXPECT_EQ(other.Scalar(procedures), "0");
    EXPECT_TRUE(answers.Errors().isEmpty()) << answers.Errors().join("\n").toStdString();
}

} // namespace
