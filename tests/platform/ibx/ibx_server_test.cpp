// The data-access layer through the loopback server started by scripts/fbserver.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/ibx/IBDatabaseInfo.h"
#include "platform/ibx/IBSQL.h"
#include "support/DbFixture.h"

namespace {

TEST(Server, CreateAndAttachWithTheGeneratedPassword)
{
    const ksntest::ServerInfo s = ksntest::RequireServer();
    if (!s.valid())
        return;
    QTemporaryDir dir;
    const QString name = s.ConnectionString(dir.filePath("remote.fdb"));
    {
        TIBDatabase db;
        db.SetDatabaseName(name);
        db.SetParams({"user_name=" + s.user, "password=" + s.password, "lc_ctype=UTF8", "page_size=4096"});
        db.CreateDatabase();
        db.Close();
    }
    TIBDatabase db;
    db.SetDatabaseName(name);
    db.SetParams({"isc_dpb_user_name=" + s.user, "isc_dpb_password=" + s.password, "isc_dpb_lc_ctype=UTF8"});
    db.Open();
    TIBTransaction tr(&db);
    tr.StartTransaction();
    TIBSQL q(&db);
    q.SetSQL("select mon$remote_protocol, current_user from mon$attachments where mon$attachment_id = current_connection");
    q.ExecQuery();
    EXPECT_TRUE(q.Field(0).AsString().startsWith("TCP")) << q.Field(0).AsString().toStdString();
    EXPECT_EQ(q.Field(1).AsString().trimmed(), "SYSDBA");
    q.Close();
    tr.Commit();
    EXPECT_EQ(TIBDatabaseInfo(&db).PageSize(), 4096);
    db.DropDatabase();
}

TEST(Server, WrongPasswordFailsWithTheServersMessage)
{
    const ksntest::ServerInfo s = ksntest::RequireServer();
    if (!s.valid())
        return;
    QTemporaryDir dir;
    TIBDatabase db;
    db.SetDatabaseName(s.ConnectionString(dir.filePath("none.fdb")));
    db.SetParams({"user_name=" + s.user, "password=" + s.password + "x"});
    try {
        db.Open();
        FAIL() << "attached with a wrong password";
    } catch (const EIBError& e) {
        EXPECT_TRUE(e.Message().contains("Your user name and password are not defined")) << e.Message().toStdString();
        // The password itself never appears in an error text.
        EXPECT_FALSE(e.Message().contains(s.password));
    }
    EXPECT_FALSE(db.Connected());
}

} // namespace
