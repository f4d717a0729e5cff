// Connecting registered databases and switching the data module between them (embedded engine).
#include <gtest/gtest.h>

#include "CoreDbFixture.h"
#include "core/DBList.h"
#include "core/DataM.h"
#include "core/SQLUtils.h"
#include "platform/clx/IniFiles.h"
#include "support/DbFixture.h"

namespace {

using coredbtest::TempHome;
using ksntest::DbOptions;
using ksntest::TempDatabase;

// Detaches the fixture's own connection so it holds no attachment while the list connects. Then
// adds an entry and returns its index. The dialect registered may differ from the database's real
// one.
int Register(TDBList& list, const QString& alias, TempDatabase& db, int dialect = 3)
{
    db.Detach();
    const int i = list.Add(alias);
    list.SetDBPath(i, db.Path());
    list.SetUserName(i, "SYSDBA");
    list.SetUserPassword(i, "any");  // the embedded engine checks none
    list.SetSQLDialect(i, dialect);
    return i;
}

TEST(DBListConnect, DialectOneDatabaseRegisteredAsThree)
{
    TempHome home;
    DbOptions o;
    o.dialect = 1;
    TempDatabase db(o);
    {
        TDBList list;
        const int i = Register(list, "d1", db, 3);
        ASSERT_TRUE(list.Connect(i));
        EXPECT_TRUE(list.GetInfo(i)->Opened);
        // Connect replaces the registered dialect 3 with the database's real dialect 1.
        EXPECT_EQ(list.GetSQLDialect(i), 1);
        EXPECT_EQ(list.GetDatabase(i)->SQLDialect(), 1);
        EXPECT_TRUE(list.Connect(i));  // already connected
    }
    // Read after the list is destroyed, the file holds the corrected dialect.
    TMemIniFile ini(home.File(".kestrin_dblist"));
    EXPECT_EQ(ini.ReadInteger("d1", "SQLDialect", 0), 1);
}

TEST(DBListConnect, CancelledPromptLeavesDatabaseClosedAndFileUnchanged)
{
    TempHome home;
    TempDatabase db;
    const QString file = home.File(".kestrin_dblist");
    {
        TDBList list;
        // Saves an entry with an empty password; the second list loads it from the file at index
        // 0.
        const int i = Register(list, "nopass", db);
        list.SetUserPassword(i, QString());
    }
    // Snapshot of the file, so the final comparison shows that a cancelled prompt writes nothing
    // back.
    const QByteArray before = TempHome::Read(file);
    {
        TDBList list;
        coredbtest::Answers answers;
        answers.confirm = false;
        EXPECT_FALSE(list.Connect(0));
        EXPECT_EQ(answers.prompts, 1);
        EXPECT_FALSE(list.GetInfo(0)->Opened);
        // The connection object exists even though connecting failed.
        ASSERT_NE(list.GetDatabase(0), nullptr);
        EXPECT_FALSE(list.GetDatabase(0)->Connected());
        EXPECT_EQ(list.GetUserPassword(0), QString());
    }
    EXPECT_EQ(TempHome::Read(file), before);
}

TEST(DBListConnect, ConfirmedPromptRemembersThePasswordOnlyWhenAsked)
{
    TempHome home;
    TempDatabase db;
    TDBList list;
    const int i = Register(list, "ask", db);
    list.SetUserPassword(i, QString());
    coredbtest::Answers answers;
    answers.confirm = true;
    answers.password = "typed";
    // An empty stored password makes Connect prompt; the typed password is used but, with remember
    // off, is not stored.
    ASSERT_TRUE(list.Connect(i));
    EXPECT_EQ(answers.promptedUser, "SYSDBA");
    EXPECT_EQ(list.GetUserPassword(i), QString());
    list.Disconnect(i);
    // Nothing was stored, so the second Connect prompts again, and this time the password is kept.
    answers.remember = true;
    ASSERT_TRUE(list.Connect(i));
    EXPECT_EQ(list.GetUserPassword(i), "typed");
    EXPECT_EQ(answers.prompts, 2);
}

TEST(DBListConnect, ActualCharset)
{
    TempHome home;
    TempDatabase utf8;
    DbOptions none;
    none.charset = QString();
    TempDatabase plain(none);
    TDBList list;
    const int a = Register(list, "utf8", utf8);
    const int b = Register(list, "plain", plain);
    EXPECT_EQ(list.GetActualCharset(a), QString());  // not connected: empty, not cached
    EXPECT_EQ(list.GetInfo(a)->ActualCharset, QString());
    ASSERT_TRUE(list.Connect(a));
    ASSERT_TRUE(list.Connect(b));
    EXPECT_EQ(list.GetActualCharset(a), "UTF8");
    // A database created without a charset reports NONE, and once connected the value is cached in
    // the info record.
    EXPECT_EQ(list.GetActualCharset(b), "NONE");
    EXPECT_EQ(list.GetInfo(b)->ActualCharset, "NONE");
    // The short-lived query left no default transaction behind on the connection.
    EXPECT_EQ(list.GetDatabase(a)->DefaultTransaction(), nullptr);
}

TEST(DBListConnect, ConnectionParameters)
{
    TempHome home;
    TempDatabase db;
    TDBList list;
    const int i = Register(list, "p", db);
    list.SetCharset(i, "WIN1252");
    list.SetRole(i, "RDB$ADMIN");
    ASSERT_TRUE(list.Connect(i));
    TIBDatabase* c = list.GetDatabase(i);
    EXPECT_EQ(c->ParamValue("user_name"), "SYSDBA");
    EXPECT_EQ(c->ParamValue("lc_ctype"), "WIN1252");
    EXPECT_EQ(c->ParamValue("sql_role_name"), "RDB$ADMIN");
    list.Disconnect(i);
    list.SetCharset(i, "NONE");
    ASSERT_TRUE(list.Connect(i));
    // A charset of NONE is left out of the connection parameters entirely instead of being passed
    // as lc_ctype.
    EXPECT_EQ(c->ParamValue("lc_ctype"), QString());
    EXPECT_EQ(list.GetDatabase(i), c);  // the closed connection object is reused
}

TEST(DataModuleSwitch, SelectCommitsPreviousDatabasesWork)
{
    TempHome home;
    TempDatabase db1, db2;
    db1.Exec("create table t (x integer)");
    TDBList list;
    const int a = Register(list, "one", db1);
    const int b = Register(list, "two", db2);
    ASSERT_TRUE(list.Connect(a));
    ASSERT_TRUE(list.Connect(b));
    TDM dm;
    QString keywords;
    dm.SetSyntaxKeywordsHook([&](const QString& k) { keywords = k; });

    // A wrong value is set first, so the check after SelectDatabase proves that selection copies
    // the dialect and charset from the chosen connection.
    CurrentSQLDialect = 1;
    dm.SelectDatabase(a);
    EXPECT_EQ(dm.CurrentIndex(), a);
    EXPECT_EQ(CurrentSQLDialect, 3);
    EXPECT_EQ(CurrentDBCharset, "UTF8");
    EXPECT_EQ(dm.DetectServerKind(), skFirebird15);
    EXPECT_EQ(keywords, GetServerKeywords(7).chopped(2));

    // An uncommitted insert on database a. Switching to b must commit it, which the count read
    // through a fresh attachment confirms.
    dm.IBTran->StartTransaction();
    dm.Query->SetSQL("insert into t values (42)");
    dm.Query->ExecQuery();
    dm.SelectDatabase(a);  // the same database: nothing happens
    EXPECT_TRUE(dm.IBTran->Active());
    dm.SelectDatabase(b);
    EXPECT_FALSE(dm.IBTran->Active());
    EXPECT_EQ(dm.Query->Database(), list.GetDatabase(b));
    EXPECT_EQ(dm.IBDs->Database(), list.GetDatabase(b));
    EXPECT_EQ(dm.Query2->Database(), list.GetDatabase(b));
    db1.Attach();
    EXPECT_EQ(db1.Scalar("select count(*) from t where x = 42"), "1");

    // Selecting -1 unbinds the data module's components from every database.
    dm.SelectDatabase(-1);
    EXPECT_EQ(dm.CurrentIndex(), -1);
    EXPECT_EQ(dm.Query->Database(), nullptr);
}

TEST(DataModuleSwitch, DisconnectAndDeleteReleaseTheCurrentEntry)
{
    TempHome home;
    TempDatabase db1, db2, db3;
    TDBList list;
    Register(list, "one", db1);
    Register(list, "two", db2);
    Register(list, "three", db3);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(list.Connect(i));
    TDM dm;

    dm.SelectDatabase(2);
    list.Delete(0);  // "three" moves to index 1; the data module follows it
    EXPECT_EQ(dm.CurrentIndex(), 1);
    EXPECT_EQ(dm.Query->Database(), list.GetDatabase(1));

    dm.IBTran->StartTransaction();
    // Disconnecting the selected entry while a transaction is open leaves the transaction inactive
    // and clears the selection.
    list.Disconnect(1);
    EXPECT_EQ(dm.CurrentIndex(), -1);
    EXPECT_FALSE(dm.IBTran->Active());
    EXPECT_FALSE(list.GetInfo(1)->Opened);
    EXPECT_FALSE(list.GetDatabase(1)->Connected());

    dm.SelectDatabase(0);
    // Deleting the selected entry also clears the selection and unbinds the query.
    list.Delete(0);
    EXPECT_EQ(dm.CurrentIndex(), -1);
    EXPECT_EQ(dm.Query->Database(), nullptr);
}

} // namespace
