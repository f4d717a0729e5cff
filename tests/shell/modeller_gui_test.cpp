// The data modeller's command: hidden and disabled in the menu, its handler opens the modeller window
// as a child window of the main window.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "tools/Model.h"
#include "tools/ModelEngine.h"
#include "tools/ModelKestrin.h"

namespace {

TEST(Modeller, TheHiddenCommandsHandlerOpensTheModelWindow)
{
    shelltest::Workbench w;
    w.Start();
    InitModelKestrin();
    QAction* action = w.main->findChild<QAction*>("ToolDesignerAction");
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->isVisible());
    EXPECT_FALSE(action->isEnabled());
    EXPECT_EQ(action->text(), "Database &Designer");

    w.main->ToolDesignerActionExecute();
    auto* area = w.main->findChild<QMdiArea*>("MDIArea");
    ASSERT_NE(area, nullptr);
    TModelForm* form = nullptr;
    for (QMdiSubWindow* sub : area->subWindowList())
        if (auto* f = qobject_cast<TModelForm*>(sub->widget()))
            form = f;
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->isVisible() && form->DemoBox(); }));
    EXPECT_EQ(form->DemoBox()->GetLeft(0), 10);
    EXPECT_TRUE(IsModelClassRegistered("TModelTable"));
    DoneModelKestrin();
}

} // namespace
