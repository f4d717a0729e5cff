// The comparer's worker against the loopback server: a wrong password ends the comparison with the
// lead line and the server's message; a cancelled prompt ends it without a result or a message.
#include <gtest/gtest.h>

#include "ComparerRun.h"
#include "ToolsWorld.h"

namespace {

using toolstest::CompareRun;

// Each test gets a new empty database on the loopback server and a one-table script file. SetUp
// creates both, and TearDown disconnects the registrations before dropping the database.
class ComparerServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = ksntest::RequireServer();
        // Fatal here: a skip after the failure above would not count, and the body would run on an empty
        // fixture.
        if (!server.valid())
            GTEST_FAIL() << "no loopback server";
        // The database file lives in the fixture's QTemporaryDir, so each test has a path of its
        // own on the server.
        path = server.ConnectionString(dir.filePath("cmp.fdb"));
        TIBDatabase db;
        db.SetDatabaseName(path);
        db.SetParams({"user_name=" + server.user, "password=" + server.password});
        // The database is created empty and closed again; the comparer reaches it only through the
        // registration made by Register.
        db.CreateDatabase();
        db.Close();
        file = world.Folder() + "/b.sql";
        // This is the script side of every comparison. Against the empty database, its one table
        // is the only difference, which the last test expects in the result.
        toolstest::WriteFile(file, "CREATE TABLE T (X INTEGER);\r\n");
    }
    void TearDown() override
    {
        // SetUp failed before any database was created, so there is nothing to drop.
        if (!server.valid())
            return;
        // Every registration is disconnected first, so no attachment left open by the comparer
        // remains when the drop runs.
        for (int i = 0; i < world.dbList->Count(); ++i)
            world.dbList->Disconnect(i);
        TIBDatabase db;
        db.SetDatabaseName(path);
        db.SetParams({"user_name=" + server.user, "password=" + server.password});
        db.Open();
        db.DropDatabase();
    }
    // Registers the database under the name "served" with the server's user and the given
    // password, and returns its index in dbList. An empty password makes the comparer prompt for
    // one, as the later tests show.
    int Register(const QString& password)
    {
        const int index = world.dbList->Add("served");
        world.dbList->SetDBPath(index, path);
        world.dbList->SetUserName(index, server.user);
        world.dbList->SetUserPassword(index, password);
        return index;
    }

    ksntest::ServerInfo server;
    QTemporaryDir dir;
    QString path, file;
    toolstest::World world;
};

TEST_F(ComparerServer, AWrongPasswordGivesTheLeadLineAndTheServersMessage)
{
    // The wrong password contains the right one, so the check that the error does not contain
    // server.password also fails if the wrong password is echoed.
    const int index = Register("not-" + server.password);
    struct Case {
        const char* name;
        bool source;
        const char* lead;
        const char* status;
    } cases[] = {
        {"source", true, "Cannot open Source Database. See error message below.\r\n", "Error Opening Source Database"},
        {"target", false, "Cannot open Target Database. See error message below.\r\n", "Error Opening Targer Database"},
    };
    // Each case puts the database on one side and the script on the other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompareRun run;
        // A Side with an index names a registration; index -1 with a file names a script.
        const toolstest::Side db{index}, script{-1, file};
        const auto result = c.source ? run.Run(db, script) : run.Run(script, db);
        EXPECT_TRUE(result.error.startsWith(c.lead)) << result.error.toStdString();
        EXPECT_TRUE(result.error.contains("password")) << result.error.toStdString();
        EXPECT_FALSE(result.error.contains(server.password)) << "the password must not be shown";
        EXPECT_TRUE(run.statuses.contains(c.status));
        // Without this status, the comparison was never reached: the open failure ends the run
        // before comparing.
        EXPECT_FALSE(run.statuses.contains("Comparing databases..."));
        EXPECT_TRUE(result.script.isEmpty());
    }
}

TEST_F(ComparerServer, ACancelledPromptEndsWithoutAResult)
{
    const int index = Register(QString());
    world.answers.CancelPassword();
    CompareRun run;
    const auto result = run.Run({index}, {-1, file});
    // The prompt was shown exactly once, carrying the registered user name.
    EXPECT_EQ(world.answers.PasswordPrompts(), QStringList({server.user}));
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_TRUE(result.script.isEmpty());
}

TEST_F(ComparerServer, APasswordGivenAtThePromptConnects)
{
    const int index = Register(QString());
    world.answers.AnswerPassword(server.password);
    const auto result = CompareRun().Run({index}, {-1, file});
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_FALSE(result.cancelled);
    // The text is upper-cased because the test does not fix the case of the generated statement.
    EXPECT_TRUE(result.script.toUpper().contains("CREATE TABLE T")) << result.script.constData();
}

} // namespace
