/*
 * The main window. It hosts the child windows, the status bar, and a window bar with one button
 * per child, and it merges menus. The constructor records this window as the global main form and
 * MDI host and installs hooks; the destructor clears them only if this window still holds them.
 * Menus are arranged in three layers. The window's own menus sit in fixed groups. The explorer's
 * merged menus are slotted between them by group and shown only while the explorer is active. The
 * active child's menus are inserted and removed as activation changes. On close, the user is
 * asked, running work is broken off, and the children are closed newest first. A child that has to
 * wait for a run resumes the close once it is destroyed.
 */
#include "shell/MainForm.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include "core/CustomEvents.h"
#include "core/DBList.h"
#include "core/Dialogs.h"
#include "core/FormPositions.h"
#include "core/gui/FormStore.h"
#include "core/Logger.h"
#include "core/Options.h"
#include "platform/eltree/ElStatusBar.h"
#include "shell/AboutDlg.h"
#include "shell/ShellCommands.h"
#include "shell/DBExplorer.h"
#include "windowbase/BaseMDIForm.h"
#include "shell/OptionsDialog.h"
#include "windowbase/ImageList.h"
#include "windowbase/OptionsHook.h"
#include "windowbase/StartLog.h"
#include "tools/Model.h"
#include "shell/ToolCommands.h"
#include "tools/Grant_Manager.h"
#include "sqltools/Code_Templates.h"
#include "sqltools/ExecuteScript.h"
#include "sqltools/ShowProcText.h"
#include "sqltools/TDList.h"
#include "ui_MainForm.h"

namespace {

// Set by the constructor; the destructor clears it only while it still points at that window.
TMainForm* mainForm = nullptr;

// Images of the main window's actions.
constexpr struct {
    // Entries whose action is not found among the window's children are skipped.
    const char* action;
    int image;
} ActionImages[] = {
    {"ExitAction", 1},          {"MacroStartAction", 110}, {"MacroShowAction", 111},
    {"MacroClearAction", 112},  {"ExtractMetaTools", 57},  {"ExecScriptAction", 39},
    {"ToolDesignerAction", 5},  {"ToolDBComparer", 6},     {"GrantManagerAction", 97},
    {"ToDoListAction", 113},    {"KeyboardTemplates", 62}, {"WindowCascade1", 7},
};

// Menu groups of the main window's own menus; the explorer's merge between them.
constexpr int FileGroup = 1, MacrosGroup = 99, ToolsGroup = 100, WindowGroup = 101, HelpGroup = 102;

// The button property that holds the button's child window; WindowTabClick reads it back.
const char* const ChildWindowProperty = "KestrinChildWindow";

} // namespace

TMainForm* MainForm()
{
    return mainForm;
}

// setupUi runs first so the ui pointers exist before the hooks and connections use them.
// FormCreate runs last.
TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), ui(new Ui::TMainForm)
{
    ui->setupUi(this);
    mainForm = this;
    SetMDIHost(this);
    SetShowOptionsDialogHook(&TOptionsDialog::Execute);
    // The hook captures this window; the destructor removes it while this window is the host.
    TSQLTextPreview::SetOpenAsScriptHook([this](const QString& text) { OpenScriptExecutor()->OpenScriptText(text); });
    setWindowIcon(MainImages::Logo());

    m_ownMenus = {{ui->FileMenu, FileGroup}, {ui->MacrosMenu, MacrosGroup}, {ui->ToolsMenu, ToolsGroup},
                  {ui->WindowMenu, WindowGroup}, {ui->HelpMenu, HelpGroup}};

    m_statusBar = new TElStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    m_statusBar->AddPanel(110, false);
    m_statusBar->AddPanel(160, false);
    // Panels are added left to right. Only the third one takes up the width the other three leave.
    m_statusBar->AddPanel(350, true, true);   // takes the width the others leave
    m_statusBar->AddPanel(130, true);
    // Only the name RECORDING resolves to an image. m_recordingBitmap stays empty until FormShow
    // loads it.
    m_statusBar->SetImageResolver([this](const QString& name) {
        return name == QLatin1String("RECORDING") ? m_recordingBitmap : QPixmap();
    });
    setStatusBar(m_statusBar);

    m_goToExplorer = new QToolButton(ui->WindowsTabs);
    m_goToExplorer->setObjectName(QStringLiteral("GoToExplorerBtn"));
    m_goToExplorer->setText(QStringLiteral("DB Explorer"));
    m_goToExplorer->setIcon(MainImages::Icon(65));
    m_goToExplorer->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_goToExplorer->setAutoRaise(true);
    // Added before any child tab, and followed by a separator, so the tabs from AddWindowTab
    // always come after the explorer's button.
    ui->WindowsTabs->addWidget(m_goToExplorer);
    ui->WindowsTabs->addSeparator();
    connect(m_goToExplorer, &QToolButton::clicked, this, &TMainForm::GoToExplorerBtnClick);

    for (const auto& ai : ActionImages)
        if (QAction* a = Action(ai.action))
            a->setIcon(MainImages::Icon(ai.image));
    // The Database Designer's menu item stays hidden and its command disabled.
    ui->ToolDesignerAction->setVisible(false);
    ui->ToolDesignerAction->setEnabled(false);

    connect(ui->ExitAction, &QAction::triggered, this, &TMainForm::ExitActionExecute);
    connect(ui->MacroStartAction, &QAction::triggered, this, &TMainForm::MacroStartActionExecute);
    connect(ui->MacroShowAction, &QAction::triggered, this, &TMainForm::MacroShowActionExecute);
    connect(ui->MacroClearAction, &QAction::triggered, this, &TMainForm::MacroClearActionExecute);
    connect(ui->ExtractMetaTools, &QAction::triggered, this, &TMainForm::ExtractMetaToolsExecute);
    connect(ui->AboutAction, &QAction::triggered, this, &TMainForm::AboutActionExecute);
    connect(ui->ToolDesignerAction, &QAction::triggered, this, &TMainForm::ToolDesignerActionExecute);
    connect(ui->GrantManagerAction, &QAction::triggered, this, &TMainForm::GrantManagerActionExecute);
    connect(ui->ToDoListAction, &QAction::triggered, this, &TMainForm::ToDoListActionExecute);
    connect(ui->ToolOptions, &QAction::triggered, this, [] { ShowOptionsDialog(0); });
    connect(ui->KeyboardTemplates, &QAction::triggered, this, &TMainForm::KeyboardTemplatesExecute);
    connect(ui->ExecScriptAction, &QAction::triggered, this, [this] { OpenScriptExecutor(); });
    connect(ui->ToolDBComparer, &QAction::triggered, this, [this] { ShowDBComparer(this); });
    connect(ui->WindowCascade1, &QAction::triggered, ui->MDIArea, &QMdiArea::cascadeSubWindows);
    connect(ui->WindowTile1, &QAction::triggered, ui->MDIArea, &QMdiArea::tileSubWindows);
    connect(ui->WindowMinimizeAll1, &QAction::triggered, this, [this] {
        for (QMdiSubWindow* w : ui->MDIArea->subWindowList())
            w->showMinimized();
    });
    connect(ui->MDIArea, &QMdiArea::subWindowActivated, this, &TMainForm::SubWindowActivated);

    FormCreate();
}

TMainForm::~TMainForm()
{
    // Skipping this when another window became host keeps that window's hooks in place.
    if (MDIHost() == this) {
        SetMDIHost(nullptr);
        SetShowOptionsDialogHook({});
        TSQLTextPreview::SetOpenAsScriptHook({});
    }
    if (mainForm == this)
        mainForm = nullptr;
    // Child windows still open go first, while the host they talk to is complete.
    for (QMdiSubWindow* w : ui->MDIArea->subWindowList())
        if (w != m_explorerWindow)
            delete w;
    delete ui;
}

void TMainForm::FormCreate()
{
    StartLog(QStringLiteral("MainForm Create"));
    // Centred on the screen unless a position was saved.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centred first; LoadPosition below overrides the centring when a position was saved.
        QRect r(QPoint(), size());
        r.moveCenter(screen->availableGeometry().center());
        setGeometry(r);
    }
    auto* formStore = new TFormStore(this);
    formStore->setObjectName(QStringLiteral("FormStore"));
    formStore->SetSectionName(QLatin1String(FormPositionsSection));
    formStore->SetFormClassName(QStringLiteral("TMainForm"));
    formStore->SetIniFileName(ConfigDir() + QLatin1String(FormPositionsFileName));
    formStore->LoadPosition();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // m_shown limits FormShow to the first show; later shows after hiding or restoring skip it.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMainForm::FormShow()
{
    StartLog(QStringLiteral("MainForm Show"));
    // Everything written from now on goes to the user's own folder, also after a start that read the
    // system-wide configuration.
    if (TOptionsStore* store = TOptionsStore::Instance(); store && store->UsingSystemConfig()) {
        // The folder is created as soon as the store switches, so a later save has somewhere to
        // write.
        store->SwitchToUserConfig();
        QDir().mkpath(store->ConfigDir());
    }
    m_recordingBitmap = MainImages::Pixmap(110);
}

QMdiArea* TMainForm::MDIArea() const
{
    return ui->MDIArea;
}

QToolBar* TMainForm::WindowsTabs() const
{
    return ui->WindowsTabs;
}

QAction* TMainForm::Action(const char* objectName) const
{
    return findChild<QAction*>(QLatin1String(objectName));
}

void TMainForm::SetExplorer(TDBExplorer* explorer)
{
    m_explorer = explorer;
    m_explorerWindow = ui->MDIArea->addSubWindow(explorer);
    // Closing the explorer hides it (it lives until the end); the window bar's button brings it back.
    m_explorerWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    m_explorerWindow->setWindowIcon(MainImages::Icon(65));
    // The explorer takes the area less 40 pixels each way, at least 600 by 400. For example, a
    // 1000 by 700 area gives 960 by 660, and a 500 by 300 area gives 600 by 400.
    m_explorerWindow->resize(qMax(600, ui->MDIArea->width() - 40), qMax(400, ui->MDIArea->height() - 40));
}

void TMainForm::AddMergedMenu(QMenu* menu, int group)
{
    // The entry is appended first, so the search below must skip it by comparing menus.
    m_mergedMenus.append({menu, group, true});
    // Insert before the first menu of a higher group, own or merged.
    QAction* before = nullptr;
    // before stays null when no own or merged menu has a higher group, and then the menu goes at
    // the end. For example, group 50 lands before Macros (99), and group 100 lands before Window
    // (101), since equal groups do not count.
    int beforeGroup = INT_MAX;
    for (const auto& own : std::as_const(m_ownMenus))
        if (own.second > group && own.second < beforeGroup) {
            beforeGroup = own.second;
            before = own.first->menuAction();
        }
    for (const auto& m : std::as_const(m_mergedMenus))
        if (m.menu && m.menu != menu && m.group > group && m.group < beforeGroup) {
            beforeGroup = m.group;
            before = m.menu->menuAction();
        }
    ui->MainMenu->insertMenu(before, menu);
    UpdateMergedMenus();
}

void TMainForm::SetMergedMenuAllowed(QMenu* menu, bool allowed)
{
    // Every entry for the menu is updated, then visibility is recomputed from the active window.
    for (auto& m : m_mergedMenus)
        if (m.menu == menu)
            m.allowed = allowed;
    UpdateMergedMenus();
}

void TMainForm::UpdateMergedMenus()
{
    QMdiSubWindow* active = ui->MDIArea->activeSubWindow();
    // Before the first activation (and while no child is active) the explorer's menus stay, so that the
    // menu bar does not jump while windows are being arranged.
    const bool explorerActive = m_explorerWindow && (active == m_explorerWindow || !active);
    for (const auto& m : std::as_const(m_mergedMenus))
        if (m.menu)
            m.menu->menuAction()->setVisible(explorerActive && m.allowed);
    // While no child is active (the main window lost the focus to a dialog) the menus stay as they are,
    // unless the window they came from is gone.
    const bool childMenusGone = std::any_of(m_childMenus.cbegin(), m_childMenus.cend(),
                                            [](const QPointer<QMenu>& m) { return m.isNull(); });
    if (!active && !childMenusGone)
        return;
    RemoveChildMenus();
    // The explorer brings no child menus; its menus are the merged ones handled above.
    if (!active || active == m_explorerWindow)
        return;
    // Only TBaseMDIForm children contribute menus; other widgets leave the bar with the main
    // window's own menus.
    if (auto* form = qobject_cast<TBaseMDIForm*>(active->widget()))
        for (QMenu* m : form->MergedMenus())
            InsertChildMenu(m);
}

void TMainForm::RemoveChildMenus()
{
    for (const QPointer<QMenu>& m : std::as_const(m_childMenus))
        if (m)
            ui->MainMenu->removeAction(m->menuAction());
    m_childMenus.clear();
    // InsertChildMenu may have hidden one of the own menus, so all of them are shown again.
    for (const auto& own : std::as_const(m_ownMenus))
        own.first->menuAction()->setVisible(true);
}

void TMainForm::InsertChildMenu(QMenu* menu)
{
    // A child's menu captioned as one of the main window's (its "&File") stands in that menu's place
    // and group, the main window's own hidden meanwhile; any other goes before Tools.
    QAction* before = ui->ToolsMenu->menuAction();
    for (const auto& own : std::as_const(m_ownMenus))
        if (own.first->title() == menu->title() && own.first->menuAction()->isVisible()) {
            before = own.first->menuAction();
            before->setVisible(false);
            break;
        }
    ui->MainMenu->insertMenu(before, menu);
    m_childMenus << menu;
    // Closing the window frees its menus after the sub-window went: the main window's come back then.
    connect(menu, &QObject::destroyed, this, &TMainForm::UpdateMergedMenus,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

void TMainForm::SubWindowActivated(QMdiSubWindow* window)
{
    UpdateMergedMenus();
    const QWidget* form = window ? window->widget() : nullptr;
    for (const auto& tab : std::as_const(m_tabs))
        tab.second->setChecked(tab.first && tab.first == form);
    m_goToExplorer->setChecked(window && window == m_explorerWindow);
}

QList<QWidget*> TMainForm::ChildWindows() const
{
    QList<QWidget*> result;
    for (QMdiSubWindow* w : ui->MDIArea->subWindowList(QMdiArea::CreationOrder))
        if (w != m_explorerWindow && w->widget())
            result << w->widget();
    return result;
}

void TMainForm::PostToChildWindows(int eventType)
{
    // The explorer gets the event before the children.
    if (m_explorer)
        PostCustomEvent(m_explorer, eventType);
    for (QWidget* w : ChildWindows())
        PostCustomEvent(w, eventType);
}

QString TMainForm::StatusText() const
{
    return m_statusBar->PanelText(spStatusText);
}

void TMainForm::SetStatusText(const QString& html)
{
    m_statusBar->SetPanelText(spStatusText, html);
}

void TMainForm::ShowChildWindow(QWidget* window)
{
    QMdiSubWindow* sub = ui->MDIArea->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    if (auto* form = qobject_cast<TBaseMDIForm*>(window)) {
        const int image = form->GetTabImageIndex();
        if (image >= 0)
            sub->setWindowIcon(MainImages::Icon(image));
    }
    // A child window opens over most of the client area: at its layout's size a grid or an editor
    // shows a few lines only. (The object editors then fit themselves to their own sizes.)
    const QSize room = ui->MDIArea->viewport()->size();
    // The window opens at 17/20 of the viewport, no smaller than its minimum hint and no larger
    // than the viewport. For example, a 1000 by 800 viewport gives 850 by 680.
    if (!room.isEmpty())
        sub->resize(QSize(room.width() * 17 / 20, room.height() * 17 / 20).expandedTo(sub->minimumSizeHint()).boundedTo(room));
    sub->show();
    // Moved after show, because show chooses the position. The clamp keeps the whole frame inside
    // the viewport, or at 0 when the frame is larger.
    if (!room.isEmpty())
        sub->move(qBound(0, sub->x(), qMax(0, room.width() - sub->width())),
                  qBound(0, sub->y(), qMax(0, room.height() - sub->height())));
    ui->MDIArea->setActiveSubWindow(sub);
}

void TMainForm::AddWindowTab(TBaseMDIForm* window, const QString& caption, int imageIndex)
{
    auto* button = new QToolButton(ui->WindowsTabs);
    button->setText(caption);
    if (imageIndex >= 0)
        button->setIcon(MainImages::Icon(imageIndex));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setCheckable(true);
    button->setProperty(ChildWindowProperty, QVariant::fromValue(static_cast<QObject*>(window)));
    connect(button, &QToolButton::clicked, this, &TMainForm::WindowTabClick);
    ui->WindowsTabs->addWidget(button);
    m_tabs.append({window, button});
    const QMdiSubWindow* active = ui->MDIArea->activeSubWindow();
    // Covers a tab added after its window was already activated, when SubWindowActivated could not
    // yet check it.
    button->setChecked(active && active->widget() == window);
}

void TMainForm::RemoveWindowTab(TBaseMDIForm* window)
{
    for (int i = 0; i < m_tabs.size(); ++i) {
        // Tabs whose window was destroyed are dropped as well. The i-- keeps the loop on the entry
        // that slid into place i.
        if (m_tabs[i].first == window || m_tabs[i].first.isNull()) {
            QToolButton* button = m_tabs[i].second;
            m_tabs.removeAt(i--);
            delete button;   // its tool bar action goes with it
        }
    }
}

void TMainForm::UpdateWindowTab(TBaseMDIForm* window, const QString& caption)
{
    if (QToolButton* button = WindowTab(window))
        button->setText(caption);
}

QToolButton* TMainForm::WindowTab(TBaseMDIForm* window) const
{
    for (const auto& tab : m_tabs)
        if (tab.first == window)
            return tab.second;
    return nullptr;
}

void TMainForm::WindowTabClick()
{
    auto* button = qobject_cast<QToolButton*>(sender());
    // sender() is set only when called through a signal; a direct call returns here.
    if (!button)
        return;
    auto* window = qobject_cast<QWidget*>(button->property(ChildWindowProperty).value<QObject*>());
    // A child's parent widget is its QMdiSubWindow; a window not hosted in the area does nothing.
    auto* sub = window ? qobject_cast<QMdiSubWindow*>(window->parentWidget()) : nullptr;
    if (!sub)
        return;
    if (sub->isMinimized())
        sub->showNormal();
    ui->MDIArea->setActiveSubWindow(sub);
    window->setFocus();
}

void TMainForm::GoToExplorerBtnClick()
{
    if (!m_explorerWindow)
        return;
    // The explorer's sub-window is hidden rather than deleted when closed, so showNormal brings
    // back the same one.
    if (m_explorerWindow->isHidden() || m_explorerWindow->isMinimized())
        m_explorerWindow->showNormal();
    ui->MDIArea->setActiveSubWindow(m_explorerWindow);
    if (m_explorer)
        m_explorer->setFocus();
}

int TMainForm::SelectedDatabase() const
{
    // The explorer's index is one-based with 0 for none; for example 3 becomes 2, and 0 becomes
    // -1.
    return m_explorer ? m_explorer->SelectedDatabaseIndex() - 1 : -1;
}

void TMainForm::ExitActionExecute()
{
    close();
}

bool TMainForm::FormCloseQuery()
{
    if (!Options().General.ConfirmExit)
        return true;
    return MessageBox(QStringLiteral("Do you want to quit Kestrin ?"), QStringLiteral("Confirmation"),
                      TMsgDlgType::Information, mbYesNo, mbYes)
        == mrYes;
}

void TMainForm::CloseWithoutQuestions()
{
    // The flag is never reset. From here on, closeEvent neither asks the user nor closes the
    // children one by one.
    m_closingWithoutQuestions = true;
    close();
}

bool TMainForm::FormClose()
{
    // The explorer's position is saved even for a close without questions; a failure is only
    // logged.
    if (m_explorer && m_explorer->FormStore())
        try {
            m_explorer->FormStore()->SavePosition();
        } catch (const std::exception& e) {
            qWarning("Explorer position not saved: %s", e.what());
        }
    // The child windows go with the main window, unasked.
    if (m_closingWithoutQuestions)
        return true;
    // An index of -1 breaks off the runs of every child window, whatever database it works on.
    BreakOffRunsForClose(-1);
    // Each child window is asked once, the last opened first; one that refuses (an editor whose user
    // chose Cancel) keeps the main window open.
    QList<QPointer<QMdiSubWindow>> windows;
    // Prepending reverses creation order, so the newest window is asked first. QPointer guards
    // against one close deleting another window.
    for (QMdiSubWindow* w : ui->MDIArea->subWindowList(QMdiArea::CreationOrder))
        if (w != m_explorerWindow)
            windows.prepend(w);
    for (const auto& w : windows) {
        if (!w)
            continue;
        if (!w->close()) {
            // A window that refused only because it closes after its run gets the exit resumed
            // when it is destroyed. Any other refusal just ends this close.
            if (auto* form = qobject_cast<TBaseMDIForm*>(w->widget()); form && form->ClosesAfterRun())
                ResumeCloseAfter(form);
            return false;
        }
    }
    return true;
}

void TMainForm::BreakOffRunsForClose(int dbIndex)
{
    for (QWidget* w : ChildWindows())
        if (auto* window = qobject_cast<TBaseMDIForm*>(w); window && (dbIndex < 0 || window->WorksOnDatabase(dbIndex)))
            window->BreakOffRunForClose();
}

void TMainForm::ResumeCloseAfter(TBaseMDIForm* window)
{
    // The run the window waits for goes on below this close (Exit came from its pending events), so
    // the close can only go on after it, from the event loop.
    m_exitConfirmed = true;
    connect(window, &QObject::destroyed, this, &TMainForm::ResumeClose,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

void TMainForm::ResumeClose()
{
    // closeEvent clears the flag at its start, so if another close attempt has run in between,
    // this does nothing.
    if (m_exitConfirmed)
        close();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A close that goes on after a window's run was confirmed before it; it is confirmed again only
    // when it has to wait for a run once more.
    const bool ask = !m_closingWithoutQuestions && !m_exitConfirmed;
    m_exitConfirmed = false;
    if ((ask && !FormCloseQuery()) || !FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TMainForm::MacroStartActionExecute()
{
    const int db = SelectedDatabase();
    TActionLogger* logger = ActionLogger();
    // Does nothing without a selected database or a logger, or when the index is beyond the
    // logger's databases.
    if (db < 0 || !logger || db >= logger->Count())
        return;
    // The same action toggles recording. The recording panel and the action's check mark follow
    // the new state.
    if (logger->IsRecording(db)) {
        logger->StopRecording(db);
        m_statusBar->SetPanelText(spRecording, QString());
        ui->MacroStartAction->setChecked(false);
    } else {
        logger->StartRecording(db);
        m_statusBar->SetPanelText(spRecording, QLatin1String(RecordingPanelHtml));
        ui->MacroStartAction->setChecked(true);
    }
}

void TMainForm::MacroShowActionExecute()
{
    const int db = SelectedDatabase();
    TActionLogger* logger = ActionLogger();
    if (db < 0 || !logger || db >= logger->Count())
        return;
    // The script's lines are joined with newlines into one text.
    ShowRecordedScript(this, logger->GetScript(db).join(QLatin1Char('\n')));
}

void TMainForm::MacroClearActionExecute()
{
    const int db = SelectedDatabase();
    TActionLogger* logger = ActionLogger();
    if (db < 0 || !logger || db >= logger->Count())
        return;
    logger->GetScript(db).clear();
    // Both script actions are disabled once the script is cleared.
    ui->MacroShowAction->setEnabled(false);
    ui->MacroClearAction->setEnabled(false);
}

void TMainForm::ExtractMetaToolsExecute()
{
    if (m_explorer)
        if (QAction* a = m_explorer->Action("MetaExtractAction"))
            a->trigger();
}

void TMainForm::GrantManagerActionExecute()
{
    const int db = SelectedDatabase();
    if (db < 0)
        return;
    auto* window = new TGrantManager();
    // The index is set before ShowAsChild, so the window opens on the selected database.
    window->DatabaseIndex = db;
    window->ShowAsChild();
}

void TMainForm::ToDoListActionExecute()
{
    const int db = SelectedDatabase();
    const TDBList* list = DBList();
    if (db < 0 || !list || db >= list->Count())
        return;
    const QString alias = list->GetAlias(db);
    try {
        // The to-do file name comes from the option path and the alias. An EMessageError from
        // building the object or the window is shown instead of propagating.
        auto todo = std::make_unique<TTDObject>(TTDObject::FileNameFor(Options().ToDoListPath, alias), db);
        auto* window = new TTDList(std::move(todo), alias);
        window->ShowAsChild();
    } catch (const EMessageError& e) {
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
    }
}

void TMainForm::AboutActionExecute()
{
    TAboutDlg dlg(this);
    dlg.exec();
}

void TMainForm::ToolDesignerActionExecute()
{
    (new TModelForm())->ShowAsChild();
}

TScriptExecutor* TMainForm::OpenScriptExecutor()
{
    // With nothing selected, the executor receives -1.
    auto* window = new TScriptExecutor(SelectedDatabase());
    window->ShowAsChild();
    return window;
}

void TMainForm::KeyboardTemplatesExecute()
{
    // Open editors fill their templates again on the options-changed event.
    if (TCodeTemplates::Execute(this))
        PostToChildWindows(OptionsChangedEvent);
}

