// The main window and the child-window base: captions, menus and actions, Exit with and without the
// confirmation, window-bar buttons, key preview, event 2100 and closing with a window that refuses.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

#include "core/CustomEvents.h"
#include "core/Logger.h"
#include "sqltools/ShowProcText.h"
#include "sqltools/SynEditKestrin.h"
#include "shell/ShellCommands.h"
#include "windowbase/BaseMDIForm.h"
#include "windowbase/MDIHost.h"
#include "support/DbFixture.h"
#include "ShellFixture.h"

namespace {

using shelltest::Workbench;

// A child window that counts how often the base form calls its option, properties and close hooks,
// so each test can read which hook ran and how many times; setting refuseClose makes it turn down
// a close.
class TestChild : public TBaseMDIForm {
public:
    // The caption and image index default to empty and -1; the test that opens one without a
    // caption expects the tab to read "<Unknown>", the base class's caption, and to have no icon.
    explicit TestChild(QString caption = QString(), int image = -1) : m_caption(std::move(caption)), m_image(image)
    {
        // The line edit gives the key tests a focused control inside the child; it is parented to
        // the client area, so it goes when the window goes.
        edit = new QLineEdit(ClientArea());
    }
    QString GetTabCaption() const override { return m_caption.isEmpty() ? TBaseMDIForm::GetTabCaption() : m_caption; }
    int GetTabImageIndex() const override { return m_image; }
    void OptionsChanged() override { ++optionsChanged; }
    void ShowProperties() override { ++properties; }
    // Every query is counted, even a refused one, so a test can tell a child that was asked and
    // said no from one that was never asked.
    bool FormCloseQuery() override
    {
        ++closeQueries;
        return !refuseClose;
    }

    QLineEdit* edit;
    int optionsChanged = 0;
    int properties = 0;
    int closeQueries = 0;
    bool refuseClose = false;

private:
    QString m_caption;
    int m_image;
};

// Only visible entries count: the merged-menu tests expect a child's menus and the explorer's
// menus to stay in the bar but be hidden. Titles keep their ampersands as the actions hold them.
QStringList MenuTitles(QMenuBar* bar)
{
    QStringList titles;
    for (QAction* a : bar->actions())
        if (a->isVisible())
            titles << a->text();
    return titles;
}

// The explorer button and Qt's own "qt_" buttons are left out, so one caption per child window
// remains, in the order findChildren returns them.
QStringList TabCaptions(TMainForm* main)
{
    QStringList captions;
    for (QToolButton* b : main->WindowsTabs()->findChildren<QToolButton*>())
        if (b->objectName() != QLatin1String("GoToExplorerBtn") && !b->objectName().startsWith("qt_"))
            captions << b->text();
    return captions;
}

TEST(MainFormGui, CaptionMenusActionsAndPanels)
{
    Workbench wb;
    wb.Start();
    TMainForm* main = wb.main.get();
    EXPECT_EQ(main->windowTitle(), "Kestrin 4");
    EXPECT_EQ(MenuTitles(main->menuBar()),
              QStringList({"&File", "&View", "&Databases", "&Objects", "&Services", "&Macros", "&Tools", "&Window",
                           "&Help"}));

    // Each row names an action by its object name, with the text and enabled state expected right
    // after start, when no database is selected.
    struct Case {
        const char* action;
        const char* caption;
        bool enabled;
    } cases[] = {
        {"ExitAction", "E&xit", true},
        {"MacroStartAction", "Start/Stop Recording", false},
        {"MacroShowAction", "Show Recorded Script", false},
        {"MacroClearAction", "Clear Recorded Script", false},
        {"ExtractMetaTools", "Extract Metadata", false},
        {"ExecScriptAction", "Execute SQL Script", true},
        {"ToolDesignerAction", "Database &Designer", false},
        {"ToolDBComparer", "Database &Comparer", true},
        {"GrantManagerAction", "Grant Manager", false},
        {"ToDoListAction", "To-Do List", false},
        {"KeyboardTemplates", "Keyboard Templates", true},
        {"ToolOptions", "&Options", true},
        {"WindowCascade1", "&Cascade", true},
        {"WindowTile1", "&Tile", true},
        {"WindowMinimizeAll1", "&Minimize All", true},
        {"HelpContentsAction", "&Contents...", true},
        {"AboutAction", "&About...", true},
    };
    // SCOPED_TRACE puts the action's name on any failure in the loop, since the rows share one set
    // of checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        QAction* a = main->Action(c.action);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), c.caption);
        EXPECT_EQ(a->isEnabled(), c.enabled);
    }
    // The designer command exists but is hidden from the menu.
    EXPECT_FALSE(main->Action("ToolDesignerAction")->isVisible());
    EXPECT_FALSE(main->Action("ExitAction")->icon().isNull());
    EXPECT_FALSE(main->Action("MacroStartAction")->icon().isNull());

    // After the action checks, the status bar's panel count and the window bar's explorer button
    // are checked.
    EXPECT_EQ(main->StatusBar()->PanelCount(), 4);
    auto* explorerBtn = main->WindowsTabs()->findChild<QToolButton*>("GoToExplorerBtn");
    ASSERT_NE(explorerBtn, nullptr);
    EXPECT_EQ(explorerBtn->text(), "DB Explorer");
}

TEST(MainFormGui, ExitAsksWhenConfirmExitIsOnAndClosesOnlyOnYes)
{
    Workbench wb;
    // The option is set before Start, so the main window starts with the question turned on.
    wb.home.Store().Options().General.ConfirmExit = true;
    wb.Start();
    // Only the answer No is queued: the question must come once and leave the window open.
    wb.answers.AnswerMessages({mrNo});
    wb.main->Action("ExitAction")->trigger();
    ASSERT_EQ(wb.answers.Messages().size(), 1);
    const TMessageRequest& m = wb.answers.Messages()[0];
    EXPECT_EQ(m.Text, "Do you want to quit Kestrin ?");
    EXPECT_EQ(m.Caption, "Confirmation");
    EXPECT_EQ(m.Type, TMsgDlgType::Information);
    EXPECT_EQ(m.Buttons, mbYesNo);
    EXPECT_EQ(m.DefaultButton, mbYes);
    EXPECT_TRUE(wb.main->isVisible());

    // A second trigger answered Yes closes the main window.
    wb.answers.AnswerMessages({mrYes});
    wb.main->Action("ExitAction")->trigger();
    EXPECT_FALSE(wb.main->isVisible());
}

TEST(MainFormGui, ExitWithoutConfirmExitClosesWithoutAQuestion)
{
    Workbench wb;
    wb.home.Store().Options().General.ConfirmExit = false;
    wb.Start();
    wb.main->Action("ExitAction")->trigger();
    EXPECT_TRUE(wb.answers.Messages().isEmpty());
    EXPECT_FALSE(wb.main->isVisible());
}

TEST(MainFormGui, ClosingAsksEachChildOnceAndStaysOpenWhenOneRefuses)
{
    Workbench wb;
    // With ConfirmExit off, the only questions asked during closing are the children's close
    // queries.
    wb.home.Store().Options().General.ConfirmExit = false;
    wb.Start();
    QPointer<TestChild> first = new TestChild("First");
    QPointer<TestChild> refusing = new TestChild("Refusing");
    QPointer<TestChild> last = new TestChild("Last");
    refusing->refuseClose = true;
    // The children are opened in the order First, Refusing, Last; the checks below rely on this
    // order.
    for (TestChild* c : {first.data(), refusing.data(), last.data()})
        c->ShowAsChild();

    wb.main->close();
    // Closed windows are removed through posted deferred deletes; flushing them turns the
    // QPointers of the destroyed children null before they are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The closing asks Last first, which closes, then Refusing, which says no and stops it, so the
    // main window stays visible.
    EXPECT_TRUE(wb.main->isVisible());
    ASSERT_TRUE(refusing);
    EXPECT_EQ(refusing->closeQueries, 1);
    EXPECT_TRUE(first);          // never asked: the refusal stopped the closing
    EXPECT_EQ(first->closeQueries, 0);
    EXPECT_FALSE(last);          // the last opened is closed first
    EXPECT_EQ(TabCaptions(wb.main.get()), QStringList({"First", "Refusing"}));

    // Once Refusing agrees, a second close goes through all the children and the main window
    // hides.
    refusing->refuseClose = false;
    wb.main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(wb.main->isVisible());
    EXPECT_FALSE(first);
    EXPECT_FALSE(refusing);
    ASSERT_NE(wb.explorer, nullptr);   // the explorer lives on
}

TEST(MainFormGui, TabButtonAppearsWithTheWindowAndGoesWithIt)
{
    Workbench wb;
    wb.Start();
    QPointer<TestChild> unnamed = new TestChild();
    unnamed->ShowAsChild();
    QPointer<TestChild> named = new TestChild("SQL Editor", 54);
    named->ShowAsChild();

    // The unnamed child gets the base caption; the named one keeps its own, in opening order.
    EXPECT_EQ(TabCaptions(wb.main.get()), QStringList({"<Unknown>", "SQL Editor"}));
    // Image -1 gives a button without an icon, and image 54 gives one with an icon.
    EXPECT_TRUE(wb.main->WindowTab(unnamed)->icon().isNull());
    EXPECT_FALSE(wb.main->WindowTab(named)->icon().isNull());

    // The button gives its window the focus.
    wb.main->WindowTab(unnamed)->click();
    // The MDI area's active sub-window is the frame around the child, that is, its parent widget.
    EXPECT_EQ(wb.main->MDIArea()->activeSubWindow(), unnamed->parentWidget());

    // The tab button leaves only when the window is destroyed, so the deferred deletes are flushed
    // first.
    named->CloseWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(named);
    EXPECT_EQ(TabCaptions(wb.main.get()), QStringList({"<Unknown>"}));
}

TEST(MainFormGui, EscapeInAChildWindowClosesItAndTheKeyGoesNoFurther)
{
    Workbench wb;
    wb.Start();
    QPointer<TestChild> child = new TestChild("Child");
    child->ShowAsChild();
    child->edit->setFocus();
    // The main window must be active for the keys to pass through its handling; the assert makes
    // sure they start in the child's edit.
    QApplication::setActiveWindow(wb.main.get());
    ASSERT_EQ(wb.main->focusWidget(), child->edit);

    // Ctrl+P runs the base form's properties action once, and the edit staying empty shows the key
    // was not also typed into it.
    QTest::keyClick(child->edit, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->properties, 1);
    EXPECT_EQ(child->edit->text(), "");

    QTest::keyClick(child->edit, Qt::Key_Escape);
    // IsClosed holds at once, but the object is gone only after the deferred deletes are flushed.
    EXPECT_TRUE(child->IsClosed());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(child);
    EXPECT_TRUE(TabCaptions(wb.main.get()).isEmpty());
}

// A child window opens over most of the client area (at its layout's size a grid shows a few lines),
// inside the area also when others are open already.
TEST(MainFormGui, ChildWindowsOpenAtAUsableSizeInsideTheClientArea)
{
    Workbench wb;
    wb.Start();
    wb.main->resize(1000, 700);
    QMdiArea* area = wb.main->MDIArea();
    // The resize takes effect only through the event loop, so the test waits until the viewport is
    // wider than 600 before reading its size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->viewport()->width() > 600; }));
    const QSize room = area->viewport()->size();
    for (const char* caption : {"First", "Second", "Third"}) {
        QPointer<TestChild> child = new TestChild(caption);
        child->ShowAsChild();
        const QWidget* sub = child->parentWidget();
        // Integer math gives 80 per cent of the viewport; for a 900 by 600 viewport each
        // sub-window must be at least 720 by 480.
        EXPECT_GE(sub->width(), room.width() * 8 / 10) << caption;
        EXPECT_GE(sub->height(), room.height() * 8 / 10) << caption;
        // The sub-window's geometry is in the area's coordinates, so it must lie inside a
        // rectangle that starts at the origin and has the viewport's size.
        EXPECT_TRUE(QRect(QPoint(0, 0), room).contains(sub->geometry())) << caption;
    }
}

TEST(MainFormGui, KeyPreviewRunsTheFirstActionInListOrder)
{
    Workbench wb;
    wb.Start();
    QPointer<TestChild> child = new TestChild("Child");
    int ownCtrlP = 0, ownF5 = 0;
    // This action takes Ctrl+P, the key the base form's properties action already uses; it is
    // added after the base actions, so the base one comes first in the list.
    auto* sameAsBase = new QAction(child);
    sameAsBase->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    QObject::connect(sameAsBase, &QAction::triggered, [&] { ++ownCtrlP; });
    auto* own = new QAction(child);
    own->setShortcut(QKeySequence(Qt::Key_F5));
    QObject::connect(own, &QAction::triggered, [&] { ++ownF5; });
    // Both actions are added before ShowAsChild, so they are in the list when the keys arrive.
    child->AddAction(sameAsBase);
    child->AddAction(own);
    child->ShowAsChild();
    child->edit->setFocus();
    QApplication::setActiveWindow(wb.main.get());

    QTest::keyClick(child->edit, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(child->properties, 1);   // the base action stands first
    EXPECT_EQ(ownCtrlP, 0);
    QTest::keyClick(child->edit, Qt::Key_F5);
    // F5 has no base action, so the child's own action runs.
    EXPECT_EQ(ownF5, 1);
    // Keys without an action reach the control.
    QTest::keyClicks(child->edit, "ab");
    EXPECT_EQ(child->edit->text(), "ab");
}

TEST(MainFormGui, OptionsChangedEventReachesEveryChildOnce)
{
    Workbench wb;
    wb.Start();
    QPointer<TestChild> a = new TestChild("A");
    QPointer<TestChild> b = new TestChild("B");
    a->ShowAsChild();
    b->ShowAsChild();
    // The event is posted rather than sent, so processEvents delivers it; the second processEvents
    // shows it is not delivered again.
    wb.main->PostToChildWindows(OptionsChangedEvent);
    QCoreApplication::processEvents();
    EXPECT_EQ(a->optionsChanged, 1);
    EXPECT_EQ(b->optionsChanged, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(a->optionsChanged, 1);
}

TEST(MainFormGui, ExplorerMenusShowOnlyWhileTheExplorerIsActive)
{
    Workbench wb;
    wb.Start();
    QPointer<TestChild> child = new TestChild("Child");
    child->ShowAsChild();
    // With a child window active, the explorer's menus (&View, &Databases, &Objects, &Services)
    // are hidden.
    EXPECT_EQ(MenuTitles(wb.main->menuBar()),
              QStringList({"&File", "&Macros", "&Tools", "&Window", "&Help"}));
    // The explorer button activates the explorer window, and &Databases shows again.
    wb.main->findChild<QToolButton*>("GoToExplorerBtn")->click();
    EXPECT_EQ(wb.main->MDIArea()->activeSubWindow(), wb.main->ExplorerWindow());
    EXPECT_TRUE(MenuTitles(wb.main->menuBar()).contains("&Databases"));
}

// A child window with menus of its own, as the object editors have: a "&File" that takes the main
// window's place and one more.
class MenuChild : public TestChild {
public:
    // The child's &File menu holds both the base form's exit action and the main window's exit
    // action; AddMergedMenu brings it and &Grant into the main bar while the child is active.
    MenuChild() : TestChild("Editor")
    {
        file = new QMenu("&File", this);
        file->addAction(BaseExitAction());
        file->addSeparator();
        file->addAction(MDIHost()->MainExitAction());
        AddMergedMenu(file);
        AddMergedMenu(new QMenu("&Grant", this));
    }
    QMenu* file;
};

// The menu bar's visible "&File" menu.
QMenu* VisibleFileMenu(QMenuBar* bar)
{
    // The first visible "&File" wins, because hidden File menus stay in the bar; it returns
    // nullptr when none is visible.
    for (QAction* a : bar->actions())
        if (a->isVisible() && a->text() == "&File")
            return a->menu();
    return nullptr;
}

TEST(MainFormGui, AChildsFileMenuStandsInForTheMainOneWhileItIsActive)
{
    Workbench wb;
    wb.Start();
    QMenuBar* bar = wb.main->menuBar();
    // The main window's own File menu is taken before any child opens, so later checks can tell it
    // apart from the editor's.
    QMenu* mainFile = VisibleFileMenu(bar);
    ASSERT_NE(mainFile, nullptr);
    const QStringList plain = {"&File", "&Macros", "&Tools", "&Window", "&Help"};
    const QStringList merged = {"&File", "&Macros", "&Grant", "&Tools", "&Window", "&Help"};

    QPointer<MenuChild> editor = new MenuChild;
    editor->ShowAsChild();
    // The merged bar puts the child's &Grant after &Macros, and its &File stands where the main
    // one was.
    EXPECT_EQ(MenuTitles(bar), merged);
    EXPECT_EQ(VisibleFileMenu(bar), editor->file);
    // MainExitAction is the same QAction as the main window's ExitAction.
    EXPECT_TRUE(editor->file->actions().contains(wb.main->Action("ExitAction")));

    // Another window active, then the editor again, then the explorer.
    QPointer<TestChild> other = new TestChild("Other");
    other->ShowAsChild();
    // A plain child becoming active takes the editor's menus away again.
    EXPECT_EQ(MenuTitles(bar), plain);
    EXPECT_EQ(VisibleFileMenu(bar), mainFile);
    wb.main->WindowTab(editor)->click();
    EXPECT_EQ(MenuTitles(bar), merged);
    EXPECT_EQ(VisibleFileMenu(bar), editor->file);
    wb.main->findChild<QToolButton*>("GoToExplorerBtn")->click();
    EXPECT_EQ(VisibleFileMenu(bar), mainFile);
    EXPECT_FALSE(MenuTitles(bar).contains("&Grant"));
    // With the explorer active there is exactly one visible &File, the main window's own.
    EXPECT_EQ(MenuTitles(bar).count("&File"), 1);

    // Closing the active editor gives the main window its menu back, also when no window is left to
    // become active (the explorer closed).
    other->CloseWindow();
    // With the explorer closed as well, no window is left to become active once the editor closes.
    wb.main->ExplorerWindow()->close();
    wb.main->WindowTab(editor)->click();
    ASSERT_EQ(VisibleFileMenu(bar), editor->file);
    editor->CloseWindow();
    // QTRY_VERIFY and QTRY_COMPARE run the event loop until the editor is deleted and the main
    // window's menu is back.
    QTRY_VERIFY(!editor);
    QTRY_COMPARE(VisibleFileMenu(bar), mainFile);
    EXPECT_EQ(MenuTitles(bar).count("&File"), 1);
    EXPECT_FALSE(MenuTitles(bar).contains("&Grant"));
}

TEST(MainFormGui, ClosingTheExplorerHidesItAndTheButtonBringsItBack)
{
    Workbench wb;
    wb.Start();
    QPointer<TDBExplorer> explorer = wb.explorer;
    // Closing the explorer must hide it and not delete it: after the deferred deletes are flushed,
    // the QPointer still holds it.
    wb.main->ExplorerWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(explorer);
    EXPECT_FALSE(wb.main->ExplorerWindow()->isVisible());
    wb.main->findChild<QToolButton*>("GoToExplorerBtn")->click();
    EXPECT_TRUE(wb.main->ExplorerWindow()->isVisible());
}

TEST(MainFormGui, FirstShowAfterASystemWideStartSwitchesToTheUsersFolder)
{
    Workbench wb(false);
    // The options file is written to the system folder before the store starts, so the store reads
    // it there and ConfirmExit comes out false.
    ASSERT_TRUE(QDir().mkpath(wb.home.SystemDir()));
    QFile options(wb.home.SystemDir() + "/.kestrin_options");
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    options.write("[General]\r\nConfirmExit=0\r\n");
    options.close();
    wb.StartStore();
    ASSERT_TRUE(UsingSystemConfig());
    EXPECT_FALSE(Options().General.ConfirmExit);

    // The first Start after this moves the configuration to the user's folder and creates that
    // folder.
    wb.Start();
    EXPECT_FALSE(UsingSystemConfig());
    EXPECT_EQ(QDir(ConfigDir()).absolutePath(), QDir(wb.home.UserConfig()).absolutePath());
    EXPECT_TRUE(QDir(wb.home.UserConfig()).exists());
}

TEST(MainFormGui, ShowRecordedScriptShowsTheScriptInThePreview)
{
    ksntest::TempDatabase db;
    Workbench wb;
    wb.Register("Work", db.Path());
    wb.Start();
    wb.Expand(wb.DatabaseNode("Work"));
    wb.Tree()->setCurrentItem(wb.DatabaseNode("Work"));
    // Recording is started, then a statement is logged; processEvents lets the logger's output
    // reach the recorder.
    wb.main->Action("MacroStartAction")->trigger();
    ActionLogger()->LogStatement(0, "create table T (A integer)", ";");
    QCoreApplication::processEvents();

    QString shown;
    bool openAsScriptVisible = false;
    // The zero-delay timer runs inside the modal loop that MacroShowAction opens; it copies the
    // preview's text, then rejects the preview so the trigger call returns.
    QTimer::singleShot(0, [&] {
        if (auto* preview = qobject_cast<TSQLTextPreview*>(QApplication::activeModalWidget())) {
            shown = preview->SQLText()->Text();
            openAsScriptVisible = preview->OpenAsScript()->isVisible();
            preview->reject();
        }
    });
    wb.main->Action("MacroShowAction")->trigger();
    // The recorded statement appears followed by its terminator.
    EXPECT_TRUE(shown.contains("create table T (A integer);")) << shown.toStdString();
    EXPECT_TRUE(openAsScriptVisible);
}

} // namespace
