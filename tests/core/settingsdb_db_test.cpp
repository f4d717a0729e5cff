// The settings database and object groups kept in it (embedded engine).
#include <gtest/gtest.h>

#include <QFileInfo>

#include "CoreDbFixture.h"
#include "core/DBList.h"
#include "core/DataM.h"
#include "core/ObjectGroups.h"
#include "support/DbFixture.h"

namespace {

using coredbtest::TempHome;

class SettingsDb : public ::testing::Test {
protected:
    // Runs after the members are built, and turns on the settings database before each test uses
    // dm. The password holds spaces and quotes, so quoting is exercised on creation and
    // connection.
    void SetUp() override
    {
        TStorageOptions& st = home.Opts().Storage;
        st.UseSettingsDB = true;
        st.SettingsDBPath = home.Home() + "/settings.fdb";
        st.SDBUserName = "SYSDBA";
        st.SDBPassword = "secret \"quoted\"";
    }
    QString Scalar(const QString& sql)
    {
        // Each query runs in its own committed transaction on the admin connection.
        TIBSQL q(dm.AdminDB);
        q.SetTransaction(dm.AdminTran);
        dm.AdminTran->StartTransaction();
        q.SetSQL(sql);
        q.ExecQuery();
        // An empty result gives an empty string. Trimming removes the padding of CHAR system
        // columns such as rdb$relation_name.
        const QString v = q.Eof() ? QString() : q.Field(0).AsString().trimmed();
        q.Close();
        dm.AdminTran->Commit();
        return v;
    }
    void Exec(const QString& sql)
    {
        TIBSQL q(dm.AdminDB);
        q.SetTransaction(dm.AdminTran);
        dm.AdminTran->StartTransaction();
        q.SetSQL(sql);
        q.ExecQuery();
        q.Close();
        dm.AdminTran->Commit();
    }

    TempHome home;
    coredbtest::Answers answers;
    TDM dm;
};

TEST_F(SettingsDb, CreatedAtANewPathWithItsObjects)
{
    // No file exists yet, so connecting must create the database.
    ASSERT_FALSE(QFileInfo::exists(home.Opts().Storage.SettingsDBPath));
    ASSERT_TRUE(dm.ConnectAdminDatabase()) << answers.messages.join("\n").toStdString();
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(home.Opts().Storage.SettingsDBPath));
    EXPECT_EQ(dm.AdminDB->DBSQLDialect(), 3);
    EXPECT_EQ(Scalar("select count(*) from rdb$relations where rdb$relation_name in ('KSN$OBJECTGROUPS', 'KSN$TDTABLE')"), "2");
    EXPECT_EQ(Scalar("select count(*) from rdb$generators where rdb$generator_name = 'KSN$OBJECTGROUPS_GEN'"), "1");
    EXPECT_EQ(Scalar("select count(*) from rdb$procedures where rdb$procedure_name = 'KSN$DELETE_OG_ITEM'"), "1");
    EXPECT_EQ(Scalar("select rdb$relation_name from rdb$indices where rdb$index_name = 'KSN$TD_INDEX'"), "KSN$TDTABLE");
    // Calling it again while connected still reports success.
    EXPECT_TRUE(dm.ConnectAdminDatabase());  // already connected

    // Deleting an item deletes its whole subtree and nothing else.
    Exec("insert into KSN$ObjectGroups (DatabaseName, ID, OwnerID, ObjectName, ObjectType, IsFolder, LastModified) "
         "select 'x', 1, 0, 'root', 0, 1, 0 from rdb$database union all "
         "select 'x', 2, 1, 'child', 0, 1, 0 from rdb$database union all "
         "select 'x', 3, 2, 'grandchild', 0, 0, 0 from rdb$database union all "
         "select 'x', 4, 0, 'other', 0, 0, 0 from rdb$database");
    // The tree is 1, then 2 under 1, then 3 under 2, with 4 on its own. Deleting 1 leaves only ID
    // 4.
    Exec("execute procedure KSN$DELETE_OG_ITEM(1)");
    EXPECT_EQ(Scalar("select list(ID) from KSN$ObjectGroups"), "4");
}

TEST_F(SettingsDb, ExistingDatabaseGetsMissingObjects)
{
    {
        ksntest::TempDatabase plain;
        // A database with none of the KSN objects is used as the settings database.
        plain.Detach();
        home.Opts().Storage.SettingsDBPath = plain.Path();
        ASSERT_TRUE(dm.ConnectAdminDatabase());
        EXPECT_EQ(Scalar("select count(*) from rdb$relations where rdb$relation_name = 'KSN$OBJECTGROUPS'"), "1");
        dm.AdminDB->Close();
        // Connected again: the objects are there and are not created twice.
        ASSERT_TRUE(dm.ConnectAdminDatabase()) << answers.messages.join("\n").toStdString();
        dm.AdminDB->Close();
    }
}

TEST_F(SettingsDb, FailuresAreShownAndReportedAsFalse)
{
    home.Opts().Storage.UseSettingsDB = false;
    // With the settings database turned off, connecting fails and shows exactly one message.
    EXPECT_FALSE(dm.ConnectAdminDatabase());
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0], "Kestrin is not set up to use centralized database for extra database information.");

    home.Opts().Storage.UseSettingsDB = true;
    home.Opts().Storage.SettingsDBPath = home.Home() + "/no/such/folder/settings.fdb";
    EXPECT_FALSE(dm.ConnectAdminDatabase());
    ASSERT_EQ(answers.messages.size(), 2);
    EXPECT_TRUE(answers.messages[1].startsWith(
        "Unable to connect to Kestrin administrative database. Check error message below:\r\n"));
    // The error message must not show the password.
    EXPECT_FALSE(answers.messages[1].contains("secret"));
    EXPECT_FALSE(dm.AdminDB->Connected());
}

TEST_F(SettingsDb, ObjectGroupsKeptInTheSettingsDatabase)
{
    TObjectGroupsStorage s;
    s.Load("emp db");
    ASSERT_TRUE(s.InSettingsDB);
    EXPECT_EQ(s.StorageName, "emp db");
    const int f = s.AddItem(0, true, "Folder", 0);
    const qint32 folderId = s.GetItem(f)->ID;
    const QString longName = QString(70, 'L');
    s.AddItem(folderId, false, longName, 2);
    s.AddItem(0, false, "TOP", 1);
    EXPECT_EQ(Scalar("select count(*) from KSN$ObjectGroups where DatabaseName = 'emp db'"), "3");
    EXPECT_EQ(Scalar("select max(char_length(ObjectName)) from KSN$ObjectGroups"), "64");
    // Kept in the database, so no groups file is written.
    s.Save("emp db");  // writes no file
    EXPECT_FALSE(QFileInfo::exists(TObjectGroupsStorage::GroupsFileName(home.Opts().Storage.DataFolder, "emp db")));

    TObjectGroupsStorage t;
    t.Load("emp db");
    ASSERT_EQ(t.Count(), 3);
    // Rows come ordered by owner, then name.
    EXPECT_EQ(t.GetItem(0)->ObjectName, "Folder");
    EXPECT_EQ(t.GetItem(1)->ObjectName, "TOP");
    EXPECT_EQ(t.GetItem(2)->ObjectName, QString(64, 'L'));
    EXPECT_EQ(t.GetItem(2)->Level, 1);
    EXPECT_EQ(t.GetItem(2)->OwnerID, folderId);
    EXPECT_EQ(t.GetItem(2)->ObjectType, 2);
    EXPECT_EQ(t.GetItem(0)->ID, folderId);
    EXPECT_GT(t.GetItem(0)->LastModified, 40000.0);

    // A failed insert appends nothing.
    Exec("alter table KSN$ObjectGroups add constraint og_name check (ObjectName <> 'BAD')");
    EXPECT_THROW(t.AddItem(0, false, "BAD", 0), EIBError);
    EXPECT_EQ(t.Count(), 3);
    // The failed insert leaves no item and no open transaction.
    EXPECT_FALSE(dm.AdminTran->Active());
}

TEST_F(SettingsDb, RegistryLoadsAndSavesGroupsAroundTheConnection)
{
    // With the settings database off, groups go to a file in DataFolder.
    home.Opts().Storage.UseSettingsDB = false;
    ksntest::TempDatabase db;
    db.Detach();
    TDBList list;
    const int i = list.Add("groups:db");
    list.SetDBPath(i, db.Path());
    list.SetUserName(i, "SYSDBA");
    list.SetUserPassword(i, "x");
    ASSERT_TRUE(list.Connect(i));
    TObjectGroupsStorage* g = list.GetInfo(i)->ObjectGroups;
    ASSERT_NE(g, nullptr);
    // The storage name drops the ':' from the database alias.
    EXPECT_EQ(g->StorageName, "groupsdb");
    g->AddItem(0, true, "Mine", 0);
    // Disconnecting saves the groups to the file.
    list.Disconnect(i);
    const QString file = TObjectGroupsStorage::GroupsFileName(home.Opts().Storage.DataFolder, "groupsdb");
    EXPECT_EQ(TempHome::Read(file).size(), 8 + 128);
    ASSERT_TRUE(list.Connect(i));
    // Reconnecting reloads the saved item into the same storage object.
    EXPECT_EQ(g->Count(), 1);
}

} // namespace
