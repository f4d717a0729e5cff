// The registry of the debugger's helper procedures left in a database: which of the helpers written
// down are dropped when the database is opened, and which are left alone.
#include <gtest/gtest.h>
#include <QSysInfo>
#include <unistd.h>

#include "DebugFixture.h"
#include "platform/clx/IniFiles.h"
#include "platform/ibx/IBSQL.h"
#include "sqltools/DebugHelpers.h"
#include "support/DbFixture.h"
#include "support/TempHome.h"

namespace {

QStringList Helpers(ksntest::TempDatabase& db)
{
    const QString list = db.Scalar("select list(trim(rdb$procedure_name), ' ') from "
                                   "(select rdb$procedure_name from rdb$procedures order by 1)");
    return list.isEmpty() ? QStringList() : list.split(' ');
}

// The entry of a helper as another workbench process wrote it.
void SetOwner(const QString& procedure, const QString& owner)
{
    TMemIniFile ini(TDebugHelperRegistry::DefaultFileName());
    for (const QString& section : ini.ReadSections())
        if (ini.ValueExists(section, procedure))
            ini.WriteString(section, procedure, owner);
    ini.UpdateFile();
}

class DebugHelpersDb : public ::testing::Test {
protected:
    // A helper as a debug session creates it: written down, then created and committed.
    void LeaveHelper(const QString& name, bool sessionEnded = true)
    {
        registry.Remember(key, name);
        db.Exec("create procedure " + name + " as begin end");
        if (sessionEnded)
            TDebugHelperRegistry::SessionEnded(key, name);
    }
    ksntest::TempHome home;
    ksntest::TempDatabase db;
    TDebugHelperRegistry registry;
    QString key = TDebugHelperRegistry::DatabaseKey(db.Db());
    debugtest::Answers answers;
};

TEST_F(DebugHelpersDb, OnlyHelpersNoSessionUsesAreDropped)
{
    const QString host = QSysInfo::machineHostName();
    db.Exec("create procedure MMM$7 as begin end");   // the user's own: never written down
    LeaveHelper("MMM$1");                                     // this process, its session has ended
    LeaveHelper("MMM$2", false);                              // this process, its session still runs
    LeaveHelper("MMM$3");
    SetOwner("MMM$3", QString("%1@%2").arg(getppid()).arg(host));   // another workbench, still running
    LeaveHelper("MMM$4");
    SetOwner("MMM$4", QString("999999999@%1").arg(host));    // another workbench, ended long ago
    LeaveHelper("MMM$5");
    SetOwner("MMM$5", "1@another-machine");                   // only that machine knows
    registry.Remember(key, "MMM$6");                          // written down, never created
    TDebugHelperRegistry::SessionEnded(key, "MMM$6");
    // An entry edited by hand that names no helper is not acted on.
    LeaveHelper("USERPROC");

    EXPECT_EQ(registry.DropLeftHelpers(db.Db()), QStringList());
    EXPECT_EQ(Helpers(db), QStringList({"MMM$2", "MMM$3", "MMM$5", "MMM$7", "USERPROC"}));
    EXPECT_EQ(registry.Remembered(key), QStringList({"MMM$2", "MMM$3", "MMM$5", "USERPROC"}));
    // Another database with the same helper name: its entries are its own.
    ksntest::TempDatabase second;
    second.Exec("create procedure MMM$2 as begin end");
    EXPECT_EQ(registry.DropLeftHelpers(second.Db()), QStringList());
    EXPECT_EQ(Helpers(second), QStringList({"MMM$2"}));
    TDebugHelperRegistry::SessionEnded(key, "MMM$2");
}

TEST_F(DebugHelpersDb, AHelperThatCannotBeDroppedIsReportedAndTriedAgain)
{
    LeaveHelper("MMM$1");
    db.Exec("create procedure USES_IT as begin execute procedure MMM$1; end");
    const QStringList messages = registry.DropLeftHelpers(db.Db());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("MMM$1")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("dependencies")) << messages[0].toStdString();   // the server's reason
    EXPECT_EQ(registry.Remembered(key), QStringList({"MMM$1"}));

    db.Exec("drop procedure USES_IT");
    EXPECT_EQ(registry.DropLeftHelpers(db.Db()), QStringList());
    EXPECT_EQ(Helpers(db), QStringList());
    EXPECT_EQ(registry.Remembered(key), QStringList());
}

// The engine writes its helper down when it creates it and strikes it off when it drops it; a helper
// name that is taken by a procedure of the user's is never written down.
TEST_F(DebugHelpersDb, TheEngineWritesItsHelperDownWhileItExists)
{
    db.Exec("create table LOG (A integer, B varchar(40))");
    const debugtest::Procedure p{"P", "A integer", "R integer", {}, "begin\n  r = a;\n  insert into LOG values (:a, 'x');\nend"};
    {
        TDebugEngine e(&db.Db());
        p.Prepare(e, emSlow, "4");
        e.Step();
        e.Step();   // r = a: the helper is created
        ASSERT_TRUE(e.TempProcCreated);
        EXPECT_EQ(registry.Remembered(key), QStringList({e.TempProcName.toUpper()}));
        // A second opening of the database while the session runs leaves its helper alone.
        EXPECT_EQ(registry.DropLeftHelpers(db.Db()), QStringList());
        EXPECT_EQ(Helpers(db), QStringList({e.TempProcName.toUpper()}));
        e.Run();
        EXPECT_FALSE(e.SessionActive);
        EXPECT_EQ(registry.Remembered(key), QStringList());
        EXPECT_EQ(Helpers(db), QStringList());

        db.Exec("create procedure " + e.TempProcName + " as begin end");
        e.Run();   // the CREATE fails: the name is taken
        EXPECT_EQ(answers.Errors().size(), 1);
        EXPECT_EQ(registry.Remembered(key), QStringList());
    }
    EXPECT_EQ(Helpers(db).size(), 1);
}

} // namespace
