// The registry and the configuration service against the loopback server.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "CoreDbFixture.h"
#include "core/DBList.h"
#include "core/ServerList.h"
#include "platform/ibx/IBServices.h"
#include "support/DbFixture.h"

namespace {

using coredbtest::TempHome;

// A fresh database on the server, registered under `alias` with the given password.
int RegisterNew(TDBList& list, const ksntest::ServerInfo& s, QTemporaryDir& dir, const QString& alias,
                const QString& password)
{
    // The connection string for a file named after the alias in the temporary folder becomes the
    // entry's DBPath as well, so Connect later reaches the database created here.
    const QString name = s.ConnectionString(dir.filePath(alias + ".fdb"));
    {
        // The database object lives only in this block, so it is closed and destroyed before the
        // entry is registered. Creation uses the server's own user and password, not the
        // `password` argument.
        TIBDatabase db;
        db.SetDatabaseName(name);
        db.SetParams({"user_name=" + s.user, "password=" + s.password});
        db.CreateDatabase();
        db.Close();
    }
    const int i = list.Add(alias);
    list.SetDBPath(i, name);
    list.SetUserName(i, s.user);
    // The stored password may differ from the server's, which lets the tests register an empty
    // password or a wrong one.
    list.SetUserPassword(i, password);
    return i;
}

TEST(DBListServer, WrongPasswordIsReportedAndNotRemembered)
{
    const ksntest::ServerInfo s = ksntest::RequireServer();
    if (!s.valid())
        return;
    TempHome home;
    QTemporaryDir dir;
    TDBList list;
    // With no stored password, Connect has to ask through the prompt answers set up next.
    const int i = RegisterNew(list, s, dir, "wrong", QString());
    coredbtest::Answers answers;
    answers.confirm = true;
    answers.remember = true;
    // The prompt answers with the right password plus one extra character, and it asks for the
    // password to be remembered.
    answers.password = s.password + "x";
    try {
        list.Connect(i);
        FAIL() << "connected with a wrong password";
    } catch (const EIBError& e) {
        // The error carries the server's rejection text but must not echo the typed password back.
        EXPECT_TRUE(e.Message().contains("Your user name and password are not defined")) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(answers.password));
    }
    EXPECT_FALSE(list.GetInfo(i)->Opened);
    // Remember was asked for, yet a failed login stores nothing.
    EXPECT_EQ(list.GetUserPassword(i), QString());

    answers.password = s.password;
    ASSERT_TRUE(list.Connect(i));
    EXPECT_EQ(list.GetUserPassword(i), s.password);
    // A database created without a character set reports NONE once it is connected.
    EXPECT_EQ(list.GetActualCharset(i), "NONE");
    list.Disconnect(i);
}

TEST(DBListServer, ConfigServiceFromTheRegistry)
{
    const ksntest::ServerInfo s = ksntest::RequireServer();
    if (!s.valid())
        return;
    TempHome home;
    QTemporaryDir dir;
    TDBList list;
    const int i = RegisterNew(list, s, dir, "props", s.password);

    TIBConfigService service;
    // The settings come from entry i, whose stored password is the server's, so the attach below
    // succeeds.
    SetupConfigService(i, service);
    EXPECT_EQ(service.Protocol(), 0);
    service.SetDatabaseName(dir.filePath("props.fdb"));
    service.Attach();
    // Both values are written through the service while it is attached. A fresh connection then
    // reads them back from the monitoring table, where async mode shows as forced writes 0.
    service.SetSweepInterval(4321);
    service.SetAsyncMode(true);
    service.Detach();

    ASSERT_TRUE(list.Connect(i));
    TIBTransaction tr(list.GetDatabase(i));
    TIBSQL q(list.GetDatabase(i));
    q.SetTransaction(&tr);
    tr.StartTransaction();
    q.SetSQL("select mon$sweep_interval, mon$forced_writes from mon$database");
    q.ExecQuery();
    EXPECT_EQ(q.Field(0).AsInteger(), 4321);
    EXPECT_EQ(q.Field(1).AsInteger(), 0);
    q.Close();
    tr.Commit();
    list.Disconnect(i);

    // With a wrong stored password, setting the service up again must make Attach throw and leave
    // the service inactive.
    list.SetUserPassword(i, s.password + "x");
    SetupConfigService(i, service);
    EXPECT_THROW(service.Attach(), EIBError);
    EXPECT_FALSE(service.Active());
}

} // namespace
