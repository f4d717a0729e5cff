// The close button of a child window's title bar after a message box: the user clicks it, a question
// comes (or, answered Yes, an error), the user ends the box with the keyboard or with the box's own close
// button and leaves the mouse where it was. The next click on the close button must ask again at once.
// Real boxes on a shown, active main window; real key presses and clicks through the window system.
#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <ostream>
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "core/gui/MessageBox.h"
#include "core/gui/WidgetDialogs.h"
#include "editors/EditProcedure.h"
#include "sqltools/SQL_Editor.h"
#include "sqltools/SynEditKestrin.h"
#include "support/CaseName.h"
#include "support/DbFixture.h"

using namespace shelltest;

namespace closeclick_tests {

// How the user ends a box.
enum class Ending { Escape, BoxCloseButton, Enter };

void EndBox(QDialog* box, Ending how)
{
    QWindow* window = box->windowHandle();
    switch (how) {
    case Ending::Escape: QTest::keyClick(window, Qt::Key_Escape); break;
    case Ending::Enter: QTest::keyClick(window, Qt::Key_Return); break;
    // What the window manager does when the box's title-bar close button is clicked.
    case Ending::BoxCloseButton: window->close(); break;
    }
}

// Ends every message box, once it is shown and the active window, with the next ending queued (Escape
// when none is left), and keeps the texts the boxes showed.
class BoxUser {
public:
    BoxUser()
    {
        m_watch.setInterval(5);
        QObject::connect(&m_watch, &QTimer::timeout, [this] { Look(); });
        m_watch.start();
    }
    void Queue(const QList<Ending>& endings) { m_endings.append(endings); }
    const QStringList& Seen() const { return m_seen; }

private:
    void Look()
    {
        auto* box = qobject_cast<TMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || m_busy)
            return;
        m_busy = true;
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        m_seen << box->Request().Text;
        EndBox(box, m_endings.isEmpty() ? Ending::Escape : m_endings.takeFirst());
        if (box->isVisible()) {
            ADD_FAILURE() << "the box stayed: " << box->Request().Text.toStdString();
            box->reject();
        }
        m_busy = false;
    }

    QTimer m_watch;
    QList<Ending> m_endings;
    QStringList m_seen;
    bool m_busy = false;
};

// The centre of the close button in the title bar of a sub-window, as the style lays the bar out.
QPoint CloseButtonCentre(QMdiSubWindow* sub)
{
    QStyleOptionTitleBar bar;
    bar.initFrom(sub);
    bar.subControls = QStyle::SC_All;
    bar.titleBarFlags = sub->windowFlags();
    bar.titleBarState = sub->windowState();
    bar.rect = QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, sub));
    return sub->style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarCloseButton, sub).center();
}

enum class Window { SQLEditor, ProcedureEditor };

struct Case {
    const char* name;
    Window window;
    // How the boxes of the first click end: the question, and an error box after it where there is one.
    QList<Ending> first;
    const char* question;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const Case Cases[] = {
    {"SQL editor, Commit Work ended with Escape", Window::SQLEditor, {Ending::Escape}, "Commit Work ?"},
    {"SQL editor, Commit Work ended with its close button", Window::SQLEditor, {Ending::BoxCloseButton},
     "Commit Work ?"},
    {"procedure editor, Save changes ended with Escape", Window::ProcedureEditor, {Ending::Escape}, "Save changes ?"},
    {"procedure editor, Save changes ended with its close button", Window::ProcedureEditor,
     {Ending::BoxCloseButton}, "Save changes ?"},
    {"procedure editor, Save changes answered Yes with Enter, its error box ended with Enter",
     Window::ProcedureEditor, {Ending::Enter, Ending::Enter}, "Save changes ?"},
};

class CloseClick : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        db.ExecAll({"create table T (ID integer, A integer)", "insert into T values (2, 1)",
                    "create procedure P returns (R integer) as begin r = 1; suspend; end"});
        db.Detach();
        wb.Register(QStringLiteral("Work"), db.Path());
        wb.Start();
        wb.main->resize(1024, 720);
        QApplication::setActiveWindow(wb.main.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(wb.main.get()));
        QTreeWidgetItem* node = wb.DatabaseNode(QStringLiteral("Work"));
        wb.Expand(node);
        wb.Tree()->setCurrentItem(node);
    }

    // Opens the window of the case with work the close asks about.
    TBaseMDIForm* OpenWindowWithWork(Window window)
    {
        if (window == Window::SQLEditor) {
            wb.explorer->Action("OpenSQLEditorAction")->trigger();
            auto* editor = qobject_cast<TSQLEditor*>(wb.main->ChildWindows().value(0));
            if (!editor)
                return nullptr;
            editor->SQLText->SetText(QStringLiteral("update T set A = 901 where ID = 2"));
            editor->ExecQueryActionExecute();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->IsRunning(); }));
            EXPECT_TRUE(editor->Tran->Active());
            return editor;
        }
        wb.explorer->OpenObjectEditor(2, QStringLiteral("P"), 0);
        auto* editor = qobject_cast<TProcedureEditor*>(wb.main->ChildWindows().value(0));
        if (!editor)
            return nullptr;
        // A body the server refuses: saving it shows an error and keeps the window open.
        editor->SQLText->SetText(QStringLiteral("  r = no_such_variable;\r\n  suspend;\r\n"));
        EXPECT_TRUE(editor->Modified);
        return editor;
    }

    const ObjectEditorsRegistered editors;
    ksntest::TempDatabase db;
    Workbench wb;
};

TEST_P(CloseClick, TheFirstClickOnTheCloseButtonAfterABoxCounts)
{
    const Case& c = GetParam();
    TWidgetDialogs dialogs;
    QPointer<TBaseMDIForm> form = OpenWindowWithWork(c.window);
    ASSERT_TRUE(form);
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    ASSERT_TRUE(sub);
    ASSERT_FALSE(sub->isMaximized());
    QWindow* window = wb.main->windowHandle();
    ASSERT_TRUE(QTest::qWaitForWindowActive(wb.main.get()));
    const QPoint onSub = CloseButtonCentre(sub);
    const QPoint at = window->mapFromGlobal(sub->mapToGlobal(onSub));
    // The user brings the mouse onto the button from inside the window and leaves it there.
    QTest::mouseMove(sub, sub->rect().center());
    QTest::mouseMove(sub, onSub);

    BoxUser user;
    user.Queue(c.first);
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    ASSERT_FALSE(user.Seen().isEmpty()) << "the close button was not hit";
    EXPECT_EQ(user.Seen().first(), c.question);
    EXPECT_EQ(user.Seen().size(), int(c.first.size()));
    ASSERT_TRUE(form && !form->IsClosed());

    // One click more, the mouse where it was: the question comes again (and ends with Escape).
    const qsizetype before = user.Seen().size();
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    ASSERT_EQ(user.Seen().size(), before + 1) << "the first click after the box did nothing";
    EXPECT_EQ(user.Seen().last(), c.question);
    EXPECT_TRUE(form && !form->IsClosed());
}

INSTANTIATE_TEST_SUITE_P(Boxes, CloseClick, ::testing::ValuesIn(Cases), ksntest::CaseName());

} // namespace closeclick_tests
