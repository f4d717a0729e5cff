// The data-access layer through the loopback server started by scripts/fbserver.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "platform/ibx/IBDatabaseInfo.h"
#include "platform/ibx/IBError.h"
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

// An attachment deleted from a second one, as a lost connection: every later call on it fails with an
// error that says the connection is lost, a transaction whose end failed so is no longer taken for an
// active one, and an error of the statement itself is no loss.
TEST(Server, ALostConnectionIsToldFromOtherErrors)
{
    const ksntest::ServerInfo s = ksntest::RequireServer();
    if (!s.valid())
        return;
    ksntest::TempDatabase file;
    file.Detach();
    const QStringList login{"user_name=" + s.user, "password=" + s.password, "lc_ctype=UTF8"};
    TIBDatabase db;
    db.SetDatabaseName(s.ConnectionString(file.Path()));
    db.SetParams(login);
    db.Open();
    TIBTransaction tr(&db);
    tr.StartTransaction();
    try {
        TIBSQL::ExecuteImmediate(&db, &tr, "select nothing from nowhere");
        ADD_FAILURE() << "no error";
    } catch (const EIBError& e) {
        EXPECT_FALSE(e.ConnectionLost()) << e.Message().toStdString();
    }
    const QString id = ksntest::AttachmentId(&db);

    TIBDatabase other;
    other.SetDatabaseName(s.ConnectionString(file.Path()));
    other.SetParams(login);
    other.Open();
    TIBTransaction otherTr(&other);
    otherTr.StartTransaction();
    TIBSQL::ExecuteImmediate(&other, &otherTr, ("delete from mon$attachments where mon$attachment_id = " + id).toUtf8());
    otherTr.Commit();

    // The first call meets "connection shutdown", the next ones a closed socket: each is a loss.
    const std::function<void()> calls[] = {
        [&] { TIBSQL::ExecuteImmediate(&db, &tr, "update rdb$database set rdb$description = null where 1 = 0"); },
        [&] { TIBDatabaseInfo(&db).PageSize(); },
        [&] { TIBSQL::ExecuteImmediate(&db, &tr, "update rdb$database set rdb$description = null where 1 = 0"); },
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            calls[attempt]();
            ADD_FAILURE() << attempt << ": the call went through on a deleted attachment";
        } catch (const EIBError& e) {
            EXPECT_TRUE(e.ConnectionLost()) << attempt << ": " << e.Message().toStdString();
        }
    }
    // A commit that cannot reach the server ends the transaction all the same, also where a refused
    // commit would leave it open for the user to correct.
    tr.SetRollbackOnRefusedCommit(false);
    try {
        tr.Commit();
        ADD_FAILURE() << "committed over a deleted attachment";
    } catch (const EIBError& e) {
        EXPECT_TRUE(e.ConnectionLost()) << e.Message().toStdString();
    }
    EXPECT_FALSE(tr.Active());
    EXPECT_THROW(tr.Rollback(), EIBError);   // "not active", no call to the server
    db.ForceClose();
    EXPECT_FALSE(db.Connected());
    other.ForceClose();
}

} // namespace
