// The debugger's helper procedure after a lost connection: the attachment of a debug session is
// deleted from a second attachment through the loopback server; the helper the session committed is
// dropped the next time the database is opened through the registry, and nothing else is.
#include <gtest/gtest.h>

#include "DebugFixture.h"
#include "core/DBList.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"
#include "sqltools/DebugHelpers.h"
#include "support/DbFixture.h"
#include "support/TempHome.h"

namespace {

using debugtest::Answers;
using debugtest::Procedure;
using debugtest::ServerAttachment;

QString Scalar(TIBDatabase& db, const QString& sql)
{
    TIBTransaction tr(&db);
    tr.StartTransaction();
    TIBSQL q(&db);
    q.SetTransaction(&tr);
    q.SetSQL(sql);
    q.ExecQuery();
    const QString v = q.Field(0).AsString();
    q.Close();
    tr.Commit();
    return v;
}

struct CleanupInstalled {
    CleanupInstalled() { InstallDebugHelperCleanup(); }
    ~CleanupInstalled() { RemoveDebugHelperCleanup(); }
};

const Procedure kHelperInsertProc{"P", "A integer", "R integer", {},
                            "begin\n  r = a;\n  insert into LOG values (:a, 'x');\n  r = r + 1;\nend"};

const QString kHelpers = "select coalesce(list(trim(rdb$procedure_name), ' '), '') from "
                         "(select rdb$procedure_name from rdb$procedures "
                         "where rdb$procedure_name starting with 'MMM$' order by 1)";

TEST(DebugHelpersServer, AHelperLeftByALostConnectionIsDroppedWhenTheDatabaseIsOpenedAgain)
{
    const ksntest::ServerInfo s = ksntest::RequireServer();
    if (!s.valid())
        return;
    ksntest::TempHome home;
    ksntest::TempDatabase file;
    // A procedure of the user's that only looks like a helper.
    file.ExecAll({"create table LOG (A integer, B varchar(40))", "create procedure MMM$424242 as begin end"});
    file.Detach();   // the server opens the file from now on
    CleanupInstalled cleanup;
    TDBList list;
    const int index = list.Add("lost");
    list.SetDBPath(index, s.ConnectionString(file.Path()));
    list.SetUserName(index, s.user);
    list.SetUserPassword(index, s.password);
    ASSERT_TRUE(list.Connect(index));
    TIBDatabase& db = *list.GetDatabase(index);
    ServerAttachment other(s, file.Path());
    Answers answers;

    {
        TDebugEngine e(&db);
        kHelperInsertProc.Prepare(e, emSlow, "4");
        e.Step();
        e.Step();   // r = a: the helper is created, committed on its own
        e.Step();   // the INSERT
        ASSERT_TRUE(e.TempProcCreated);
        ASSERT_EQ(other.Scalar(kHelpers).split(' ').size(), 2);
        ASSERT_TRUE(other.Scalar(kHelpers).contains(e.TempProcName.toUpper()));
        other.Exec("delete from mon$attachments where mon$attachment_id = " + Scalar(db, "select current_connection from rdb$database"));
        e.Step();
        e.Run();
        try {
            e.ResetSession();
        } catch (const EIBError&) {
            // The connection is gone: the server has rolled the session back itself.
        }
        EXPECT_EQ(other.Scalar("select count(*) from LOG"), "0");
    }   // the window closes
    // Nothing could drop it over the lost connection.
    EXPECT_EQ(other.Scalar(kHelpers).count("MMM$"), 2);

    answers.Messages.clear();
    list.Disconnect(index);
    ASSERT_TRUE(list.Connect(index));
    EXPECT_EQ(other.Scalar(kHelpers), "MMM$424242");
    EXPECT_EQ(TDebugHelperRegistry().Remembered(TDebugHelperRegistry::DatabaseKey(db)), QStringList());
    EXPECT_TRUE(answers.Messages.isEmpty()) << answers.Messages.first().Text.toStdString();

    // A session that ends as it should leaves nothing to drop and nothing written down.
    {
        TDebugEngine e(&db);
        kHelperInsertProc.Prepare(e, emSlow, "4");
        e.Run();
        EXPECT_FALSE(e.SessionActive);
    }
    EXPECT_EQ(other.Scalar(kHelpers), "MMM$424242");
    EXPECT_EQ(TDebugHelperRegistry().Remembered(TDebugHelperRegistry::DatabaseKey(db)), QStringList());
}

} // namespace
