// The tools' commands in the workbench: Extract Metadata from the explorer's selection (through the
// main window's Tools menu) and the Database Comparer from the main window.
#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "support/DbFixture.h"
#include "tools/DBComparer.h"
#include "tools/ExtractMetadata.h"
#include "tools/ModalHelper.h"

namespace {

using shelltest::Workbench;

// Selects P_ONE in the icon view of the Procedures folder, then opens Extract Metadata from the
// main window. The dialog is expected to have only P_ONE checked and its group expanded.
// OnNextModal looks at the dialog once it is shown and rejects it, so trigger returns.
TEST(ToolCommandsGui, ExtractMetadataOpensWithTheSelectedObjectChecked)
{
    ksntest::TempDatabase db;
    db.ExecAll({"create table T1 (A integer)",
                "create procedure P_ONE returns (X integer) as begin X = 1; suspend; end",
                "create procedure P_TWO as begin end"});
    Workbench wb;
    wb.Register("Work", db.Path());
    // No confirmation is asked when the workbench closes at the end of the test.
    wb.home.Store().Options().General.ConfirmExit = false;
    wb.Start();
    wb.Expand(wb.DatabaseNode("Work"));
    QTreeWidgetItem* node = Workbench::Child(wb.DatabaseNode("Work"), "Procedures");
    ASSERT_TRUE(node);
    QTreeWidgetItem* folder = wb.Expand(node);
    // The folder has to be current so that the icon view lists its procedures.
    wb.Tree()->setCurrentItem(folder);
    auto* icons = wb.explorer->findChild<QListWidget*>("IconView");
    const auto found = icons->findItems("P_ONE", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    icons->setCurrentItem(found.first());

    QStringList checked;
    bool groupExpanded = false;
    auto watch = toolstest::OnNextModal<TMetadataExtractor>([&](TMetadataExtractor* dlg) {
        for (QTreeWidgetItemIterator it(dlg->Tree()); *it; ++it)
            if ((*it)->checkState(0) == Qt::Checked)
                checked << (*it)->text(0);
        // The third child of the first top-level item is expected to be the group holding P_ONE.
        groupExpanded = dlg->Tree()->topLevelItem(0)->child(2)->isExpanded();
        dlg->reject();
    });
    wb.main->Action("ExtractMetaTools")->trigger();
    EXPECT_EQ(checked, QStringList({"P_ONE"}));
    EXPECT_TRUE(groupExpanded);
    EXPECT_TRUE(wb.answers.Messages().isEmpty());
}

// Both registered databases are offered as sources, although neither file exists.
TEST(ToolCommandsGui, DatabaseComparerOpensOnTheRegisteredDatabases)
{
    Workbench wb;
    wb.Register("First", "/nonexistent/first.fdb");
    wb.Register("Second", "/nonexistent/second.fdb");
    wb.home.Store().Options().General.ConfirmExit = false;
    wb.Start();
    QString title;
    int sources = 0;
    auto watch = toolstest::OnNextModal<TDBComparer>([&](TDBComparer* dlg) {
        title = dlg->windowTitle();
        sources = dlg->findChild<QComboBox*>("SourceDB")->count();
        dlg->reject();
    });
    wb.main->Action("ToolDBComparer")->trigger();
    EXPECT_EQ(title, "Database Comparer");
    EXPECT_EQ(sources, 2);
    EXPECT_TRUE(wb.answers.Messages().isEmpty());
}

} // namespace
