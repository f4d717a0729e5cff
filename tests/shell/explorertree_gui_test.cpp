// The explorer's tree on the employee example at 1024x768: the name column follows its contents, so
// no name of a filled level is cut, and the type column follows the name column.
#include <QFontMetrics>
#include <QHeaderView>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "support/DbFixture.h"
#include "ShellFixture.h"

namespace {

using shelltest::Workbench;

TEST(ExplorerTree, NameColumnFollowsItsContents)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("employee.fdb");
    QProcess gbak;
    gbak.setProcessChannelMode(QProcess::MergedChannels);
    gbak.start("gbak", {"-c", ksntest::TestDataFile("employee30.fbk"), path, "-user", "SYSDBA"});
    ASSERT_TRUE(gbak.waitForFinished(120000));
    ASSERT_EQ(gbak.exitCode(), 0) << gbak.readAll().constData();

    Workbench wb;
    wb.Register("Employee", path);
    wb.Start();
    wb.main->resize(1024, 768);
    QCoreApplication::processEvents();
    TElTree* tree = wb.Tree();
    QTreeWidgetItem* db = wb.Expand(wb.DatabaseNode("Employee"));
    QTreeWidgetItem* tables = wb.Expand(Workbench::Child(db, "Tables"));
    QTreeWidgetItem* budget = Workbench::Child(tables, "PROJ_DEPT_BUDGET");
    ASSERT_NE(budget, nullptr);
    QCoreApplication::processEvents();
    const QFontMetrics fm(tree->font());
    const int needed = fm.horizontalAdvance("PROJ_DEPT_BUDGET") + 2 * tree->indentation();
    EXPECT_GE(tree->columnWidth(0), needed);
    EXPECT_EQ(tree->header()->sectionPosition(1), tree->columnWidth(0));

    // A table's fields: the type texts follow the names.
    QTreeWidgetItem* employee = Workbench::Child(tables, "EMPLOYEE");
    wb.Expand(employee);
    QTreeWidgetItem* fields = wb.Expand(Workbench::Child(employee, "Fields"));
    wb.Expand(Workbench::Child(employee, "Triggers"));
    QCoreApplication::processEvents();
    ASSERT_GT(fields->childCount(), 0);
    EXPECT_GE(tree->columnWidth(0), fm.horizontalAdvance("PHONE_EXT") + 4 * tree->indentation());
}

// A registered alias shows whole at once, not only after some database was expanded; so does one that
// a changed registration renamed.
TEST(ExplorerTree, AliasesFitAsSoonAsTheyAreRegisteredOrRenamed)
{
    Workbench wb;
    wb.Register("E", "/nowhere/e.fdb");
    wb.Start();
    TElTree* tree = wb.Tree();
    const QFontMetrics fm(tree->font());
    const QString alias = "Employee on the loopback server, registered second";
    wb.dbList->SetDBPath(wb.dbList->Add(alias), "/nowhere/employee.fdb");
    wb.explorer->ShowNewDatabaseNode(alias);
    const int needed = fm.horizontalAdvance(alias) + 2 * tree->indentation();
    QTRY_VERIFY(tree->columnWidth(0) >= needed);

    const QString renamed = alias + ", and renamed to something longer still";
    wb.DatabaseNode("E")->setText(0, renamed);
    QTRY_VERIFY(tree->columnWidth(0) >= fm.horizontalAdvance(renamed) + 2 * tree->indentation());
}

} // namespace
