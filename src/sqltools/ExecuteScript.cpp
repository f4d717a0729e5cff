/*
 * A window that edits an SQL script, runs it through a TKSNScript engine and echoes each statement
 * and error into a read-only result pane. PrepareEngine builds a fresh engine and transaction for
 * every run, on the registered database's open connection when that option is checked and usable,
 * otherwise on a private database object. A whole run executes inside RunScriptExecute while the
 * statement callback processes events now and then, so StopRun, FormCloseQuery and BreakOffWork
 * arrive re-entrantly and only set flags. A step-by-step run stays open across Next and Run clicks
 * until FinishStepRun commits or rolls it back. Output is buffered and flushed in chunks.
 */
#include "sqltools/ExecuteScript.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSaveFile>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "core/DBList.h"
#include "core/Dialogs.h"
#include "core/SQLUtils.h"
#include "model/ScriptModel.h"
#include "platform/ibx/IBError.h"
#include "platform/synedit/SynGeneralSyn.h"
#include "script/KSNScript.h"
#include "windowbase/ImageList.h"
#include "windowbase/OptionsHook.h"
#include "sqltools/EditorRelatedFuncs.h"
#include "sqltools/SearchProcs.h"
#include "sqltools/SynKestrinSyn.h"
#include "ui_ExecuteScript.h"

namespace {

// Captions of the navigator's eight groups, indexed by object kind; group g gets image
// FirstGroupImage + g, so Tables shows 68 and Exceptions 75.
const char* const GroupCaptions[] = {"Tables", "Views", "Procedures", "Triggers", "Domains", "Generators", "UDF's",
                                     "Exceptions"};
constexpr int FirstGroupImage = 68;
// Navigator nodes store their script line under this role; the root and group nodes have none,
// which TreeNavigatorClick uses to ignore them.
constexpr int LineRole = Qt::UserRole;

// Busy cursor for the span of a run or step, restored on scope exit even when the engine throws.
class SqlWaitCursor {
public:
    SqlWaitCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~SqlWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Takes the message from the library's own exception types, and from what(), read as UTF-8, for
// any other std::exception.
QString ExceptionMessage(const std::exception& e)
{
    if (const auto* ib = dynamic_cast<const EIBError*>(&e))
        return ib->Message();
    if (const auto* ip = dynamic_cast<const EInvalidParameters*>(&e))
        return ip->Message();
    return QString::fromUtf8(e.what());
}

} // namespace

// The recent-files list is the program-wide one; it is loaded only in FormShow.
TScriptExecutor::TScriptExecutor(int dbIndex, QWidget* parent)
    : TBaseMDIForm(parent), ui(new Ui::TScriptExecutor), m_recent(TRecentScripts::ForProgram()), m_dbIndex(dbIndex)
{
    ui->setupUi(ClientArea());
    setWindowTitle(QStringLiteral("Execute SQL Script"));
    BuildToolBar();
    BuildSearchMenu();
    if (TSynKestrinSyn* syn = SharedSyntax())
        ui->SQLText->SetHighlighter(syn);
    // Error blocks in the pane are "//" comment lines: a highlighter of comments sets them off.
    ui->ResText->SetHighlighter(new TSynGeneralSyn(this));
    ui->ResText->SetReadOnly(true);
    // The echo follows its end while a run appends: a horizontal scroll bar that appeared later would
    // cover the last line just scrolled to.
    ui->ResText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui->NextPanel->hide();
    ui->Splitter->setStretchFactor(1, 4);

    auto* root = new QTreeWidgetItem(ui->TreeNavigator, {QStringLiteral("Script Contents")});
    root->setIcon(0, MainImages::Icon(39));

    // Any edit enables Refresh Script Navigator; RefreshNavActionExecute disables it again.
    connect(ui->SQLText, &TSynEdit::textChanged, this, [this] { Action("RefreshNavAction")->setEnabled(true); });
    connect(ui->TreeNavigator, &QTreeWidget::itemClicked, this, &TScriptExecutor::TreeNavigatorClick);
    connect(ui->NextBtn, &QPushButton::clicked, this, &TScriptExecutor::NextBtnClick);
    connect(ui->RunBtn, &QPushButton::clicked, this, &TScriptExecutor::RunBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &TScriptExecutor::CancelBtnClick);
}

TScriptExecutor::~TScriptExecutor()
{
    // Engine and transaction are destroyed before the private database they may refer to is
    // closed.
    m_engine.reset();
    m_tran.reset();
    if (m_ownDb)
        m_ownDb->ForceClose();
    delete ui;
}

QAction* TScriptExecutor::NewAction(const QString& name, const QString& caption, const QString& hint, int image)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    if (image >= 0)
        a->setIcon(MainImages::Icon(image));
    AddAction(a);
    return a;
}

void TScriptExecutor::BuildToolBar()
{
    QToolBar* bar = ToolBar();
    // NewAction registers each action with AddAction, which is how Action(name) finds them later
    // by object name.
    QAction* clear = NewAction("ClearScriptAction", "ClearText", "Clear", -1);
    QAction* open = NewAction("OpenScriptAction", "OpenScript", "Open Script File", -1);
    open->setShortcut(Qt::Key_F3);
    QAction* save = NewAction("SaveScriptAction", "Save", "Save Script", -1);
    QAction* saveAs = NewAction("SaveAsAction", "Save Script As", "Save Script As ...", -1);
    QAction* run = NewAction("RunScript", "Run Script", "Run Script", -1);
    run->setShortcut(Qt::Key_F9);
    QAction* background = NewAction("RunBackground", "RunBackground", "Run Script in the Background", -1);
    // The background run action is created but kept disabled and hidden.
    background->setEnabled(false);
    background->setVisible(false);
    QAction* stop = NewAction("StopExecution", "Stop Execution", "Stop Execution", -1);
    stop->setEnabled(false);
    QAction* refresh = NewAction("RefreshNavAction", "Refresh Script Navigator", "Refresh Script Navigator", -1);
    refresh->setEnabled(false);
    // These two checkable actions are not registered with AddAction; Action() matches them by name
    // first.
    m_useExCon = new QAction(QStringLiteral("Use Existing Database Connection"), this);
    m_useExCon->setObjectName(QStringLiteral("UseExConBtn"));
    m_useExCon->setCheckable(true);
    m_stepByStep = new QAction(QStringLiteral("Step By Step Execution"), this);
    m_stepByStep->setObjectName(QStringLiteral("StepByStepBtn"));
    m_stepByStep->setCheckable(true);

    m_mruMenu = new QMenu(this);
    m_mruMenu->setObjectName(QStringLiteral("MRUMenu"));
    open->setMenu(m_mruMenu);
    for (QAction* a : {clear, open, save, saveAs, run, background, stop, m_useExCon, m_stepByStep, refresh})
        bar->addAction(a);
    if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(open)))
        b->setPopupMode(QToolButton::MenuButtonPopup);

    connect(clear, &QAction::triggered, this, &TScriptExecutor::ClearScriptActionExecute);
    connect(open, &QAction::triggered, this, &TScriptExecutor::OpenScriptActionExecute);
    connect(save, &QAction::triggered, this, &TScriptExecutor::SaveScriptActionExecute);
    connect(saveAs, &QAction::triggered, this, &TScriptExecutor::SaveAsActionExecute);
    connect(run, &QAction::triggered, this, &TScriptExecutor::RunScriptExecute);
    connect(stop, &QAction::triggered, this, &TScriptExecutor::StopExecutionExecute);
    connect(refresh, &QAction::triggered, this, &TScriptExecutor::RefreshNavActionExecute);
}

void TScriptExecutor::BuildSearchMenu()
{
    m_searchMenu = new QMenu(this);
    m_searchMenu->setObjectName(QStringLiteral("SearchMenu"));
    QAction* find = m_searchMenu->addAction(QStringLiteral("&Find..."), this, [this] { FindInEditor(ShownEditor()); });
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // Replace acts only on the script page; the currentChanged handler below keeps the item's
    // enabled state in step with the page.
    m_replaceItem = m_searchMenu->addAction(QStringLiteral("&Replace..."), this, [this] {
        if (ui->Pages->currentIndex() == 0)
            ReplaceInEditor(ui->SQLText);
    });
    m_replaceItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_searchMenu->addAction(QStringLiteral("&Search Again"), this, [this] { SearchAgain(ShownEditor()); });
    m_searchMenu->addSeparator();
    m_searchMenu->addAction(QStringLiteral("&Go to Line Number..."), this, [this] { GotoLineNumber(ShownEditor()); });
    // Registering the menu's actions on the window lets their shortcuts work without the menu
    // open.
    for (QAction* a : m_searchMenu->actions())
        if (!a->isSeparator())
            AddAction(a);
    for (TSynEdit* e : {static_cast<TSynEdit*>(ui->SQLText), static_cast<TSynEdit*>(ui->ResText)}) {
        e->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(e, &QWidget::customContextMenuRequested, this,
                [this, e](const QPoint& p) { m_searchMenu->popup(e->mapToGlobal(p)); });
    }
    connect(ui->Pages, &QTabWidget::currentChanged, this, [this](int page) { m_replaceItem->setEnabled(page == 0); });
}

QAction* TScriptExecutor::Action(const QString& name) const
{
    if (name == m_useExCon->objectName())
        return m_useExCon;
    if (name == m_stepByStep->objectName())
        return m_stepByStep;
    for (QAction* a : ActionList())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

TSynEdit* TScriptExecutor::SQLText() const { return ui->SQLText; }
TSynEdit* TScriptExecutor::ResText() const { return ui->ResText; }
TSynEdit* TScriptExecutor::ShownEditor() const
{
    return ui->Pages->currentIndex() == 0 ? static_cast<TSynEdit*>(ui->SQLText) : static_cast<TSynEdit*>(ui->ResText);
}

void TScriptExecutor::ShowProperties() { ShowOptionsDialog(4); }

void TScriptExecutor::OptionsChanged()
{
    TBaseMDIForm::OptionsChanged();
    ApplyEditorOptions(ui->SQLText);
    ApplyEditorOptions(ui->ResText);
    ui->ResText->SetReadOnly(true);
}

void TScriptExecutor::FormShow()
{
    TBaseMDIForm::FormShow();
    OptionsChanged();
    ui->Pages->setCurrentIndex(0);
    UpdateExistingConnection();
    ui->SQLText->setFocus();
    m_recent.Load();
    FillRecentMenu();
}

void TScriptExecutor::UpdateExistingConnection()
{
    TDBList* list = DBList();
    // The registered index is bounds-checked first; a negative or out-of-range index counts as no
    // connection.
    TIBDatabase* db = list && m_dbIndex >= 0 && m_dbIndex < list->Count() ? list->GetDatabase(m_dbIndex) : nullptr;
    const bool usable = db && db->Connected();
    m_useExCon->setEnabled(usable);
    if (usable) {
        m_useExCon->setToolTip(QStringLiteral("Use Existing Database connection (%1)").arg(list->GetAlias(m_dbIndex)));
    } else {
        // An unusable connection also unchecks the option, so the next run falls back to the
        // private database.
        m_useExCon->setChecked(false);
        m_useExCon->setToolTip(QStringLiteral("Use Existing Database Connection"));
    }
}

// Recent files.

void TScriptExecutor::FillRecentMenu()
{
    m_mruMenu->clear();
    for (const QString& file : m_recent.Files()) {
        QString caption = file;
        // Ampersands are doubled so a path with & shows literally instead of marking a shortcut
        // letter; the unaltered path goes to the item's data and its handler.
        QAction* item = m_mruMenu->addAction(caption.replace(u'&', QStringLiteral("&&")));
        item->setData(file);
        connect(item, &QAction::triggered, this, [this, file] { OpenScriptFile(file); });
    }
}

void TScriptExecutor::AddToRecent(const QString& fileName)
{
    m_recent.Add(fileName);
    // Save returns an error text, empty on success; a failure is only reported in the status bar.
    const QString error = m_recent.Save();
    if (!error.isEmpty())
        ui->StatusBar->showMessage(QStringLiteral("Recent files not saved: ") + error);
    FillRecentMenu();
}

// Files.

void TScriptExecutor::OpenScriptActionExecute()
{
    TFileNameRequest r;
    r.Title = QStringLiteral("Open Script File");
    r.DefaultExt = QStringLiteral("sql");
    r.FileName = QStringLiteral("*.sql");
    r.Filter = QStringLiteral("Script files (*.sql)|*.sql|All files (*.*)|*.*");
    r.MustExist = true;
    if (AskFileName(r))
        OpenScriptFile(r.FileName);
}

void TScriptExecutor::OpenScriptFile(const QString& fileName)
{
    ui->StatusBar->showMessage(QStringLiteral("Script File: ") + fileName);
    m_fileName = fileName;
    // Run is enabled and Stop disabled before the read, even if opening the file then fails.
    Action("RunScript")->setEnabled(true);
    Action("StopExecution")->setEnabled(false);
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        const TScriptText script = TScriptText::FromBytes(file.readAll());
        // Remembers whether the file was read as Latin-1, so saving and running turn the text back
        // into the same bytes.
        m_latin1 = script.Latin1;
        ui->SQLText->setText(script.Text);
    } else {
        MessageDlg(file.errorString(), TMsgDlgType::Error, mbOK);
    }
    ui->SQLText->setFocus();
    // A file that failed to open still goes into the recent list and the title.
    AddToRecent(fileName);
    setWindowTitle(QStringLiteral("Execute SQL Script (%1)").arg(QFileInfo(fileName).fileName()));
    RefreshNavActionExecute();
}

void TScriptExecutor::OpenScriptText(const QString& text)
{
    m_fileName.clear();
    m_latin1 = false;
    ui->SQLText->setText(text);
    RefreshNavActionExecute();
}

bool TScriptExecutor::WriteScript(const QString& fileName)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(TScriptText::ToBytes(ui->SQLText->text(), m_latin1));
        if (file.commit())
            return true;
    }
    MessageDlg(file.errorString(), TMsgDlgType::Error, mbOK);
    return false;
}

void TScriptExecutor::SaveScriptActionExecute()
{
    // A script with no file name, new or opened from text, goes through Save As.
    if (m_fileName.isEmpty()) {
        SaveAsActionExecute();
        return;
    }
    WriteScript(m_fileName);
}

void TScriptExecutor::SaveAsActionExecute()
{
    TFileNameRequest r;
    r.Save = true;
    r.Title = QStringLiteral("Save Script As...");
    r.DefaultExt = QStringLiteral("sql");
    r.Filter = QStringLiteral("Script files|*.sql|All files|*.*");
    r.FileName = m_fileName;
    if (!AskFileName(r) || !WriteScript(r.FileName))
        return;
    m_fileName = r.FileName;
    setWindowTitle(QStringLiteral("Execute SQL Script (%1)").arg(QFileInfo(m_fileName).fileName()));
    ui->StatusBar->showMessage(QStringLiteral("Script File: ") + m_fileName);
}

void TScriptExecutor::ClearScriptActionExecute() { ShownEditor()->clear(); }

// Navigator.

void TScriptExecutor::RefreshNavActionExecute()
{
    QTreeWidgetItem* root = ui->TreeNavigator->topLevelItem(0);
    // Old entries are deleted before rebuilding; the root itself stays.
    qDeleteAll(root->takeChildren());
    // Lines are split on LF and a trailing CR is dropped, so CRLF text is indexed the same as LF
    // text.
    QStringList lines = ui->SQLText->text().split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    const TScriptObjectList index = BuildScriptObjectIndex(lines);
    if (!index.empty()) {
        // The eight groups are created only when the index has entries; objects of kind 8 or more,
        // or with no line, are skipped.
        QTreeWidgetItem* groups[8];
        for (int g = 0; g < 8; ++g) {
            groups[g] = new QTreeWidgetItem(root, {QString::fromLatin1(GroupCaptions[g])});
            groups[g]->setIcon(0, MainImages::Icon(FirstGroupImage + g));
        }
        for (const TScriptObject& o : index) {
            if (o.Kind >= 8 || o.Lines.empty())
                continue;
            auto* node = new QTreeWidgetItem(groups[o.Kind], {o.Name});
            node->setIcon(0, MainImages::Icon(ImageFromObjectType(o.Kind)));
            node->setData(0, LineRole, o.Lines.front());
            if (o.Lines.size() > 1)
                for (int line : o.Lines) {
                    auto* child = new QTreeWidgetItem(node, {QStringLiteral("Line %1").arg(line)});
                    child->setData(0, LineRole, line);
                }
        }
    }
    root->setExpanded(true);
    Action("RefreshNavAction")->setEnabled(false);
}

void TScriptExecutor::TreeNavigatorClick(QTreeWidgetItem* item)
{
    const QVariant line = item ? item->data(0, LineRole) : QVariant();
    if (!line.isValid())
        return;
    // Caret to column 1 of the stored line, then the view scrolled so it is the first visible
    // line, setFirstVisibleLine taking one less than the line number.
    ui->SQLText->SetCaretXY({1, line.toInt()});
    ui->SQLText->setFirstVisibleLine(line.toInt() - 1);
}

// Running.

void TScriptExecutor::PrepareEngine(bool stepByStep)
{
    // Tears down the previous run's engine and transaction and closes the private connection
    // before building new ones.
    m_engine.reset();
    m_tran.reset();
    if (m_ownDb)
        m_ownDb->ForceClose();
    m_engine = std::make_unique<TKSNScript>();
    m_engine->SetShowParams(false);
    m_engine->OnProcessStatement = [this](const QByteArray& text, int) { StatementEvent(text); };
    m_engine->OnError = [this](const QString& text) { ErrorEvent(text); };
    const QString text = ui->SQLText->text();
    // The script goes to the engine as bytes, encoded as Latin-1 or UTF-8 to match how the file
    // was read.
    m_engine->SetScriptText(TScriptText::ToBytes(text, m_latin1));
    // The editor's text goes to the server in the character set of the connection in force for each
    // statement, so that what is stored is what the user reads; a file that is no UTF-8 is shown one
    // character a byte, and its bytes go as they are, as the console runner sends them.
    m_engine->ScriptIsText = !TScriptText::KeepsBytes(text, m_latin1);
    // Include files resolve against the script file's folder, with a trailing slash; an unsaved
    // script has an empty include path.
    m_engine->IncludePath = m_fileName.isEmpty() ? QString() : QFileInfo(m_fileName).absolutePath() + u'/';

    TDBList* list = DBList();
    TIBDatabase* existing = list && m_dbIndex >= 0 && m_dbIndex < list->Count() ? list->GetDatabase(m_dbIndex) : nullptr;
    if (m_useExCon->isChecked() && existing && existing->Connected()) {
        // On the existing connection only a new transaction is created; the database stays with
        // the database list.
        m_tran = std::make_unique<TIBTransaction>(existing);
        m_engine->SetUseExistingDBConnection(true);
        m_engine->SetDatabase(existing);
    } else {
        if (!m_ownDb)
            m_ownDb = std::make_unique<TIBDatabase>();
        // The private database starts in dialect 1 for every run.
        m_ownDb->SetSQLDialect(1);
        m_tran = std::make_unique<TIBTransaction>(m_ownDb.get());
        m_ownDb->SetDefaultTransaction(m_tran.get());
        m_engine->SetDatabase(m_ownDb.get());
    }
    m_engine->SetTransaction(m_tran.get());
    m_engine->InitExecution(stepByStep);
}

void TScriptExecutor::SetFileActionsEnabled(bool on)
{
    for (const char* name : {"OpenScriptAction", "SaveScriptAction", "SaveAsAction", "RunScript"})
        Action(name)->setEnabled(on);
}

void TScriptExecutor::RunScriptExecute()
{
    // No run may start while one is open, including an F9 pressed during the event pauses of a
    // whole run.
    if (m_running || m_stepRun)
        return;
    // A text of nine characters or fewer counts as empty.
    if (ui->SQLText->text().size() <= 9) {
        MessageDlg(QStringLiteral("Script file not opened or empty script !"), TMsgDlgType::Error, mbOK);
        return;
    }
    ui->Pages->setCurrentIndex(1);
    // Lets the result page appear before the run takes over the thread.
    QCoreApplication::processEvents();
    ui->ResText->clear();
    m_pendingResult.clear();
    // The event interval of StatementEvent counts from here.
    m_sinceEvents.start();

    // Step mode: after ExecuteScript returns, the run waits for Next, Run or Cancel; only an
    // exception while preparing or starting ends it at once, with a rollback.
    if (m_stepByStep->isChecked()) {
        ui->NextPanel->show();
        SetFileActionsEnabled(false);
        m_stepRun = true;
        try {
            PrepareEngine(true);
            m_engine->ExecuteScript();
        } catch (const std::exception& e) {
            ErrorEvent(ExceptionMessage(e));
            FinishStepRun(true);
        }
        ShowResultEnd();
        return;
    }

    Action("StopExecution")->setEnabled(true);
    m_running = true;
    bool errors = false;
    bool stopped = false;
    {
        SqlWaitCursor wait;
        try {
            PrepareEngine(false);
            m_engine->ExecuteScript();
            errors = m_engine->HasErrors;
        } catch (const std::exception& e) {
            ErrorEvent(ExceptionMessage(e));
            errors = true;
        }
        // Read after the engine returns, since StopRun sets it from a nested event while
        // ExecuteScript runs.
        stopped = m_engine && m_engine->StopRequested;
    }
    m_running = false;
    ShowResultEnd();
    Action("StopExecution")->setEnabled(false);
    // A close or program end asked for during the run closes the window now, without the result
    // message.
    if (m_closeAfterRun) {
        CloseWindow();
        return;
    }
    // A stop outranks errors in the final message.
    if (stopped)
        MessageDlg(QStringLiteral("Script Execution Stopped - the open transaction was rolled back"),
                   TMsgDlgType::Information, mbOK);
    else if (errors)
        MessageDlg(QStringLiteral("Errors detected - see Result Window for details"), TMsgDlgType::Error, mbOK);
    else
        MessageDlg(QStringLiteral("Script Executed Successfully !"), TMsgDlgType::Information, mbOK);
}

void TScriptExecutor::StopExecutionExecute()
{
    StopRun();
}

void TScriptExecutor::StopRun()
{
    // Only a whole run is stopped here; a step run ends through CancelBtnClick.
    if (!m_running || !m_engine)
        return;
    // A stop comes while the engine shows a statement (the window's events are processed then): that
    // statement does not start, and what the run's transaction holds is rolled back, not committed as
    // at the end of a run; the user did not ask for the rest of the script.
    m_engine->Terminated = true;
    m_engine->StopRequested = true;
}

bool TScriptExecutor::BreakOffWork(QDeadlineTimer)
{
    // The program ends on a signal while a whole run is paused for events below this call, on this
    // thread: nothing is waited for here; the run goes no further and the window closes after it,
    // without a word. An open step-by-step run's transaction is rolled back when the window goes.
    if (!m_running)
        return true;
    StopRun();
    m_closeAfterRun = true;
    return true;
}

void TScriptExecutor::NextBtnClick()
{
    if (!m_stepRun || !m_engine)
        return;
    // Both buttons are disabled so a click during the statement cannot start another step.
    ui->NextBtn->setEnabled(false);
    ui->RunBtn->setEnabled(false);
    bool more = false;
    {
        SqlWaitCursor wait;
        try {
            more = m_engine->ExecuteNextStatement();
        } catch (const std::exception& e) {
            ErrorEvent(ExceptionMessage(e));
        }
    }
    ShowResultEnd();
    // When ExecuteNextStatement reports nothing more, the run ends: rolled back if Terminated is
    // set, committed otherwise.
    if (!more)
        FinishStepRun(m_engine->Terminated);
    ui->NextBtn->setEnabled(true);
    ui->RunBtn->setEnabled(true);
}

void TScriptExecutor::RunBtnClick()
{
    if (!m_stepRun || !m_engine)
        return;
    // Step mode off, so the loop below runs each remaining statement until the engine reports no
    // more.
    m_engine->SetStepByStep(false);
    ui->NextBtn->setEnabled(false);
    ui->RunBtn->setEnabled(false);
    {
        SqlWaitCursor wait;
        try {
            while (m_engine->ExecuteNextStatement()) {
            }
        } catch (const std::exception& e) {
            ErrorEvent(ExceptionMessage(e));
        }
    }
    ShowResultEnd();
    // Nothing is left to step through: the run ends here rather than holding its transaction open
    // until the next click.
    FinishStepRun(m_engine->Terminated);
    ui->NextBtn->setEnabled(true);
    ui->RunBtn->setEnabled(true);
}

void TScriptExecutor::CancelBtnClick()
{
    if (!m_engine)
        return;
    // Cancel marks the engine terminated and goes through NextBtnClick, whose FinishStepRun then
    // rolls back instead of committing once the engine reports no more statements.
    m_engine->Terminated = true;
    NextBtnClick();
}

void TScriptExecutor::FinishStepRun(bool cancelled)
{
    // A cancelled run keeps nothing of its open transaction; a finished one commits it, as a whole
    // run does at its end.
    try {
        // Only an active transaction is ended; a commit or rollback failure goes to the pane and
        // the close below still follows.
        if (TIBTransaction* tr = m_engine ? m_engine->Transaction() : nullptr; tr && tr->Active())
            cancelled ? tr->Rollback() : tr->Commit();
    } catch (const std::exception& e) {
        ErrorEvent(ExceptionMessage(e));
    }
    // Only the private connection is closed; an existing connection from the database list stays
    // open.
    if (m_ownDb && m_ownDb->Connected())
        m_ownDb->ForceClose();
    ShowResultEnd();
    m_stepRun = false;
    SetFileActionsEnabled(true);
    ui->NextPanel->hide();
}

bool TScriptExecutor::FormCloseQuery()
{
    if (m_running) {
        // The run goes on below this call: it stops there and the window closes after it. A close of
        // the program waits for that (ClosesAfterRun) and then goes on.
        StopRun();
        m_closeAfterRun = true;
        return false;
    }
    // An open step run is cancelled, and so rolled back, before the window closes.
    if (m_stepRun)
        CancelBtnClick();
    return true;
}

void TScriptExecutor::StatementEvent(const QByteArray& text)
{
    // The interval counts from the end of the last pause, so that statements always get most of the
    // time however long the repaint takes.
    if (m_sinceEvents.elapsed() >= EventIntervalMs) {
        // Pending output is written before the pause, so the pane is current when it repaints.
        FlushResult();
        QCoreApplication::processEvents();
        m_sinceEvents.start();
    }
    // The pane shows what ran: a statement that a stop in this pause keeps from starting is not shown.
    if (m_engine && m_engine->Terminated)
        return;
    // Statement text is decoded the same way the script was encoded for the engine.
    AppendResult(m_latin1 ? QString::fromLatin1(text) : QString::fromUtf8(text));
}

void TScriptExecutor::ErrorEvent(const QString& text)
{
    // A banner line, then each message line prefixed with //, then a bare //; the comment
    // highlighter set in the constructor colours the whole block. Example: "Table unknown\nFOO"
    // becomes the banner, //Table unknown, //FOO and //.
    QString block = QStringLiteral("// $$ ********  ERROR  *************  $$\n");
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& line : lines.split(u'\n'))
        block += QStringLiteral("//") + line + u'\n';
    block += QStringLiteral("//");
    AppendResult(block);
    // Errors are written out at once rather than at the next interval.
    FlushResult();
}

void TScriptExecutor::AppendResult(const QString& text)
{
    // Collected and written to the pane in one piece now and then: the editor control takes
    // thousands of small appends very slowly.
    if (!m_pendingResult.isEmpty() || ui->ResText->length() > 0)
        m_pendingResult += u'\n';
    m_pendingResult += text;
}

void TScriptExecutor::FlushResult()
{
    if (m_pendingResult.isEmpty())
        return;
    // CRLF becomes LF before the append.
    m_pendingResult.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    TSynEdit* r = ui->ResText;
    r->AppendText(m_pendingResult);
    m_pendingResult.clear();
    // Only the view follows the end while statements run: placing the caret costs the whole text.
    r->ScrollToEnd();
}

void TScriptExecutor::ShowResultEnd()
{
    FlushResult();
    // At the end of a run or step the caret also moves to the last line, which the flush skips
    // while statements run.
    ui->ResText->SetCaretY(ui->ResText->LineCount());
}
