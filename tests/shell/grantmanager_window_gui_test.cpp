// The main window and the grant manager: the command opens the window for the selected database, and
// the window's menus stand in the menu bar exactly while it is the active child window.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "support/DbFixture.h"
#include "tools/Grant_Manager.h"

namespace {

using shelltest::Workbench;

QStringList VisibleMenus(QMenuBar* bar)
{
    QStringList titles;
    for (QAction* a : bar->actions())
        if (a->isVisible() && a->menu())
            titles << a->text();
    return titles;
}

TEST(GrantManagerWindow, MergedMenusComeAndGoWithTheWindow)
{
    Workbench wb;
    wb.home.Store().Options().General.ConfirmExit = false;
    wb.Start();
    QMenuBar* bar = wb.main->menuBar();
    EXPECT_FALSE(VisibleMenus(bar).contains("&Grant"));

    // Not registered: the load reports it and the window stays, empty.
    auto* window = new TGrantManager();
    window->ShowAsChild();
    QPointer<TGrantManager> guard(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->DataLoaded(); }));
    EXPECT_EQ(wb.answers.Messages().size(), 1);
    QStringList menus = VisibleMenus(bar);
    ASSERT_TRUE(menus.contains("&Grant")) << menus.join(",").toStdString();
    EXPECT_TRUE(menus.contains("&Roles"));
    EXPECT_LT(menus.indexOf("&Roles"), menus.indexOf("&Tools"));
    EXPECT_EQ(menus.indexOf("&Roles"), menus.indexOf("&Grant") + 1);

    wb.main->GoToExplorerBtnClick();
    EXPECT_FALSE(VisibleMenus(bar).contains("&Grant"));
    EXPECT_FALSE(VisibleMenus(bar).contains("&Roles"));
    wb.main->MDIArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
    EXPECT_TRUE(VisibleMenus(bar).contains("&Grant"));

    window->CloseWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(VisibleMenus(bar).contains("&Grant"));
    EXPECT_FALSE(VisibleMenus(bar).contains("&Roles"));
}

TEST(GrantManagerWindow, TheCommandOpensAWindowForTheSelectedDatabase)
{
    ksntest::TempDatabase db;
    Workbench wb;
    wb.Register("Other", db.Folder() + "/missing/none.fdb");
    const int work = wb.Register("Work", db.Path());
    db.Detach();
    wb.home.Store().Options().General.ConfirmExit = false;
    wb.Start();
    QTreeWidgetItem* node = wb.Expand(wb.DatabaseNode("Work"));
    wb.Tree()->setCurrentItem(node);
    ASSERT_TRUE(wb.main->Action("GrantManagerAction")->isEnabled());
    wb.main->Action("GrantManagerAction")->trigger();

    QList<QWidget*> children = wb.main->ChildWindows();
    ASSERT_EQ(children.size(), 1);
    auto* window = qobject_cast<TGrantManager*>(children[0]);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->DatabaseIndex, work);
    EXPECT_EQ(window->windowTitle(), "Grant Manager");
    // The load waits for the event loop; the window goes before it starts.
    EXPECT_FALSE(window->DataLoaded());
    delete window->parentWidget();
}

} // namespace
