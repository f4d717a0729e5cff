// Server list, backup/restore aliases and the configuration service set-up (no server needed).
#include <gtest/gtest.h>

#include "CoreDbFixture.h"
#include "core/DBList.h"
#include "core/ServerList.h"
#include "core/StoredPassword.h"
#include "platform/clx/IniFiles.h"
#include "platform/ibx/IBServices.h"

namespace {

using coredbtest::TempHome;

TEST(ServerListFile, PasswordsOnlyWhenRemembered)
{
    TempHome home;
    const QString file = home.File(".kestrin_serverlist");
    {
        TServerList list;
        EXPECT_EQ(ServerList(), &list);
        TServerInfo* a = list.Get(list.Add("db\\host"));
        a->UserName = "SYSDBA";
        a->UserPassword = "masterkey";
        a->RememberPassword = true;
        a->Protocol = 0;
        TServerInfo* b = list.Get(list.Add("Local Server"));
        b->UserName = "ME";
        b->UserPassword = "typed this session";  // not to be remembered
        b->Protocol = 3;
        // Server names are unique regardless of case.
        EXPECT_THROW(list.Add("LOCAL SERVER"), std::invalid_argument);
    }
    EXPECT_EQ(ServerList(), nullptr);
    TMemIniFile ini(file);
    // The backslash in the server name is stored as "$$$" in the section name; a remembered
    // password is stored enciphered.
    EXPECT_EQ(ini.ReadString("db$$$host", "UserPassword", ""), "=====AC31E1B4FFC27B1033");
    // A password not to be remembered is written as the bare prefix. It reads back as an empty
    // password with RememberPassword false.
    EXPECT_EQ(ini.ReadString("Local Server", "UserPassword", ""), "=====");
    EXPECT_EQ(ini.ReadInteger("Local Server", "Protocol", -1), 3);

    TServerList list;
    ASSERT_EQ(list.Count(), 2);
    const TServerInfo* a = list.Get(list.IndexOf("db\\host"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->UserPassword, "masterkey");
    EXPECT_TRUE(a->RememberPassword);
    const TServerInfo* b = list.Get(list.IndexOf("Local Server"));
    EXPECT_EQ(b->UserName, "ME");
    EXPECT_EQ(b->UserPassword, QString());
    EXPECT_FALSE(b->RememberPassword);
    EXPECT_EQ(b->Protocol, 3);
}

TEST(ServerListFile, RemovedServerLeavesTheFile)
{
    TempHome home;
    const QString file = home.File(".kestrin_serverlist");
    // A plain password has no prefix, and "x" is not a number.
    TempHome::Write(file, "[one]\nUserName=A\nUserPassword=plain\n[two]\nUserName=B\nProtocol=x\n");
    {
        TServerList list;
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.Get(0)->UserPassword, "plain");
        // A plain password counts as remembered; Protocol falls back to 0.
        EXPECT_TRUE(list.Get(0)->RememberPassword);
        EXPECT_EQ(list.Get(1)->Protocol, 0);
        // Deleting the server drops its whole section when the list saves.
        list.Delete(list.IndexOf("two"));
    }
    TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadSections(), QStringList{"one"});
    EXPECT_EQ(DecipherPassword(ini.ReadString("one", "UserPassword", "")), "plain");
    // The plain password read earlier is written back enciphered.
    EXPECT_TRUE(ini.ReadString("one", "UserPassword", "").startsWith("====="));
}

TEST(AliasFiles, WrittenAndReadBackWithMultiLineFiles)
{
    TempHome home;
    {
        // Backup and restore aliases are kept in separate files and lists.
        TBRAliasList list;
        EXPECT_EQ(BRAliasList(), &list);
        TBackupAlias* b = list.GetBackupAlias(list.AddBackupAlias("nightly"));
        b->DatabaseName = "employee";
        // Files holds several lines joined by CRLF.
        b->Files = "/backup/a.fbk=100000\r\n/backup/b.fbk";
        b->Options = 5;
        b->Verbose = true;
        TRestoreAlias* r = list.GetRestoreAlias(list.AddRestoreAlias("restore one"));
        r->DatabaseName = "/data/new.fdb";
        r->Files = "/backup/a.fbk";
        r->PageSize = 8192;
        r->Options = 3;
        list.AddRestoreAlias("defaults");
        EXPECT_THROW(list.AddBackupAlias("NIGHTLY"), std::invalid_argument);
        // A ']' would end an ini section header, so such names are refused.
        EXPECT_THROW(list.AddRestoreAlias("a]b"), std::invalid_argument);
        // The backup list holds only "nightly", so "restore one" is free there and goes to index
        // 1.
        EXPECT_EQ(list.AddBackupAlias("restore one"), 1);  // the two lists are apart
    }
    {
        TMemIniFile restore(home.File(".kestrin_restorealiases"));
        EXPECT_EQ(restore.ReadString("restore one", "AliasName", ""), "restore one");
        // ServerName is written even though it was never set.
        EXPECT_TRUE(restore.ValueExists("restore one", "ServerName"));
        // A restore alias saved without a page size reads back as 1024.
        restore.DeleteKey("defaults", "PageSize");
        restore.UpdateFile();
        TMemIniFile backup(home.File(".kestrin_backupaliases"));
        EXPECT_FALSE(backup.ReadString("nightly", "Files", "").contains('\n'));
    }
    TBRAliasList list;
    ASSERT_EQ(list.BackupAliasCount(), 2);
    ASSERT_EQ(list.RestoreAliasCount(), 2);
    const TBackupAlias* b = list.GetBackupAlias(0);
    EXPECT_EQ(b->Name, "nightly");
    EXPECT_EQ(b->DatabaseName, "employee");
    EXPECT_EQ(b->Files.split("\r\n"), (QStringList{"/backup/a.fbk=100000", "/backup/b.fbk"}));
    EXPECT_EQ(b->Options, 5);
    EXPECT_TRUE(b->Verbose);
    const TRestoreAlias* r = list.GetRestoreAlias(list.IndexOfRestoreAlias("restore one"));
    EXPECT_EQ(r->PageSize, 8192);
    EXPECT_EQ(r->Options, 3);
    EXPECT_FALSE(r->Verbose);
    EXPECT_EQ(list.GetRestoreAlias(list.IndexOfRestoreAlias("defaults"))->PageSize, 1024);
    // Lookup is case-sensitive, although duplicate checks on Add ignore case.
    EXPECT_EQ(list.IndexOfRestoreAlias("DEFAULTS"), -1);
}

TEST(AliasFiles, OldOneLineValuesAndBadNumbers)
{
    TempHome home;
    TempHome::Write(home.File(".kestrin_backupaliases"),
                    "[old]\nDatabaseName=emp\nFiles=/b/one.fbk\nOptions=zz\nVerboseOutput=yes\n");
    TBRAliasList list;
    ASSERT_EQ(list.BackupAliasCount(), 1);
    EXPECT_EQ(list.GetBackupAlias(0)->Files, "/b/one.fbk");
    EXPECT_EQ(list.GetBackupAlias(0)->Options, 0);
    EXPECT_FALSE(list.GetBackupAlias(0)->Verbose);
}

TEST(ConfigService, SetUpFromTheRegistry)
{
    TempHome home;
    TDBList db;
    const int remote = db.Add("remote");
    db.SetDBPath(remote, "dbhost/3051:/data/x.fdb");
    db.SetUserName(remote, "ALICE");
    db.SetUserPassword(remote, "pw");
    db.SetRole(remote, "BACKUPS");
    const int local = db.Add("local");
    db.SetDBPath(local, "/data/y.fdb");
    db.SetUserName(local, "SYSDBA");

    // One service object is set up twice in a row, so the second call must also clear values left
    // from the first.
    TIBConfigService s;
    SetupConfigService(remote, s);
    EXPECT_EQ(s.Protocol(), 0);
    // The server part before the colon is upper-cased. A host in the path gives protocol 0.
    EXPECT_EQ(s.ServerName(), "DBHOST/3051");
    EXPECT_EQ(s.ServiceManagerName(), "DBHOST/3051:service_mgr");
    EXPECT_EQ(s.ParamValue("user_name"), "ALICE");
    EXPECT_EQ(s.ParamValue("password"), "pw");
    EXPECT_EQ(s.ParamValue("sql_role_name"), "BACKUPS");
    // A password was supplied, so no login prompt is used.
    EXPECT_FALSE(s.LoginPrompt());

    SetupConfigService(local, s);
    // A path without a host gives protocol 3, no server name and a bare "service_mgr".
    EXPECT_EQ(s.Protocol(), 3);
    EXPECT_EQ(s.ServerName(), QString());
    EXPECT_EQ(s.ServiceManagerName(), "service_mgr");
    EXPECT_EQ(s.ParamValue("sql_role_name"), QString());
    // No password was set for this database, so the service asks for a login.
    EXPECT_TRUE(s.LoginPrompt());
}

} // namespace
