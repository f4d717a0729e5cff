/*
 * Implements the SQL editor window. It runs typed statements, or a stored procedure's call,
 * against one database; shows the rows as a grid, a form or text; and shows the plan and per-table
 * statistics. Run prepares the statement in Query, then SelectPath serves queries through the
 * on-demand data set DS and ExecutePath serves other statements. Both hand the server's part to a
 * TExecThread and finish on the GUI thread through WorkerFinished and the given ...Finished
 * method. Query, DS and the metadata reads share the transaction Tran, and m_thread, m_counting
 * and SetRunning keep a second run, count or commit from starting while work is under way.
 */
#include "SQL_Editor.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "CodeTemplatesStorage.h"
#include "EditorRelatedFuncs.h"
#include "GridDisplayFormats.h"
#include "SQLEditorText.h"
#include "SynEditKestrin.h"
#include "SynKestrinSyn.h"
#include "core/DBList.h"
#include "core/Dialogs.h"
#include "core/Logger.h"
#include "core/Options.h"
#include "core/SQLUtils.h"
#include "model/DBObjects.h"
#include "platform/clx/MessageError.h"
#include "platform/ibx/IBDataSet.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"
#include "platform/memdata/MemData.h"
#include "platform/synedit/SynEdit.h"
#include "windowbase/MDIHost.h"
#include "windowbase/OptionsHook.h"

#include <ibase.h>

namespace {
// Status text of any failed step; ShowError and a close that breaks off a run both set it.
const QString kErrorInQuery = QStringLiteral("Error in query !");
// The plan box shows this heading until a plan has been read.
const QString kPlanHead = QStringLiteral("PLAN:");
// The text view shows at most this many rows.
constexpr int TextViewRows = 1000;
// How often Stop and the end of the program ask again to break off a statement that still runs.
constexpr int CancelRepeatMs = 100;

// Field types of the system tables.
enum : int {
    // Compared with TProcInput::Type to pick each procedure input's editor and its length.
    ftSmallint = 7, ftInteger = 8, ftFloat = 10, ftDFloat = 11, ftDate = 12, ftTime = 13, ftChar = 14,
    ftInt64 = 16, ftBoolean = 23, ftDouble = 27, ftTimestamp = 35, ftVarchar = 37,
};

TSQLEditor* NewEditor(int dbIndex)
{
    auto* w = new TSQLEditor;
    // The database index is set before InitForDatabase, which reads it through Database().
    w->DBIndex = dbIndex;
    return w;
}

void ShowEditor(TSQLEditor* w)
{
    // Without an MDI host the editor is shown as a top-level window.
    if (MDIHost())
        MDIHost()->ShowChildWindow(w);
    else
        w->show();
}

} // namespace

TSQLEditor* OpenSQLEditor(int dbIndex, const QString& text)
{
    TSQLEditor* w = NewEditor(dbIndex);
    w->InitForDatabase();
    // An empty text leaves the editor as it was built.
    if (!text.isEmpty())
        w->SQLText->SetText(text);
    ShowEditor(w);
    return w;
}

TSQLEditor* OpenProcedureExecutor(int dbIndex, const QString& procedureName)
{
    TSQLEditor* w = NewEditor(dbIndex);
    // Procedure mode and the name are set before InitForDatabase, which shows the parameters tab
    // only in that mode. The page itself is filled by FormShow.
    w->ProcedureMode = true;
    w->ProcedureName = procedureName;
    w->InitForDatabase();
    ShowEditor(w);
    return w;
}

void TExecThread::run()
{
    // Cleared first: an empty ErrorText after run is what the finished handlers take as success.
    ErrorText.clear();
    // Nothing may escape a thread: every failure becomes the error text the window shows.
    try {
        // Work, when given, takes the place of Query's plain ExecQuery; the select path uses it to
        // prepare, snapshot and fetch on the worker.
        if (Work)
            Work();
        else
            Query->ExecQuery();
    } catch (const EIBError& e) {
        ErrorText = e.Message();
    } catch (const EMessageError& e) {
        ErrorText = e.Message();
    } catch (const std::exception& e) {
        ErrorText = QString::fromLocal8Bit(e.what());
    } catch (...) {
        ErrorText = QStringLiteral("Unknown error while executing the statement.");
    }
}

// ---- Construction ----

TSQLEditor::TSQLEditor(QWidget* parent) : TBaseMDIForm(parent)
{
    setObjectName(QStringLiteral("SQLEditor"));
    setWindowTitle(QStringLiteral("SQL Editor"));
    // Query and Tran have no Qt parent and are deleted in the destructor; DS, MT, the reader and
    // the timer are children of the window.
    Tran = new TIBTransaction;
    Query = new TIBSQL;
    Query->SetTransaction(Tran);
    DS = new TIBDataSet(this);
    DS->SetTransaction(Tran);
    // Rows are fetched as the grid asks for them, not all at once after the run.
    DS->SetFetchOnDemand(true);
    // A row the grid's scrolling reads and the server cannot give: told once the view is done.
    connect(DS, &TIBDataSet::FetchFailed, this, [this](const QString& message) { ShowError(message); }, Qt::QueuedConnection);
    MT = new TdxMemData(this);
    m_reader = new TResultReader(this);
    m_stopRepeat = new QTimer(this);
    m_stopRepeat->setInterval(CancelRepeatMs);
    // Each tick repeats the cancel Stop started, until CancelRunningStatement finds the worker
    // ended and stops the timer.
    connect(m_stopRepeat, &QTimer::timeout, this, &TSQLEditor::CancelRunningStatement);
    CreateWidgets();
    CreateActions();
    CreateKeyActions();
    CreateMenus();
    AutoComplete = new TSynAutoComplete(this);
    AutoComplete->AddEditor(SQLText);
    AutoComplete->SetEndOfTokenChr(QStringLiteral("()[]. "));
    // DS is the grid's model from the start, so the views always have a source.
    SetGridSource(DS);
}

TSQLEditor::~TSQLEditor()
{
    // The statement and its transaction live here: the worker ends before they go.
    BreakOffWork(QDeadlineTimer::Forever);
    AutoComplete->RemoveEditor(SQLText);
    // The grid lets go of DS before DS is closed.
    MainGrid->setModel(nullptr);
    try {
        DS->Close();
        // Deleted before the rollback and nulled, so the delete after the try is a no-op; if Close
        // threw first, that later delete frees it instead.
        delete Query;
        Query = nullptr;
        // Work still open when the window goes is rolled back, not committed.
        if (Tran->Active())
            Tran->Rollback();
    } catch (const std::exception& e) {
        qWarning("SQL editor: closing its transaction failed: %s", e.what());
    }
    delete Query;
    delete Tran;
}

void TSQLEditor::CreateWidgets()
{
    auto* layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    Pages = new QTabWidget(ClientArea());
    Pages->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(Pages, 1);
    Status = new QStatusBar(ClientArea());
    Status->setObjectName(QStringLiteral("Status"));
    Status->setSizeGripEnabled(false);
    // Minimum widths of the three status panels: 0 sets none, and 1000 marks the message panel,
    // which gets 200 and takes the spare room.
    const int widths[3] = {100, 0, 1000};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(Status);
        if (widths[i] > 0)
            StatusPanels[i]->setMinimumWidth(widths[i] == 1000 ? 200 : widths[i]);
        Status->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }
    layout->addWidget(Status);

    TabPage0 = new QWidget;
    TabPage0->setObjectName(QStringLiteral("TabPage0"));
    auto* l0 = new QVBoxLayout(TabPage0);
    SB1 = new QScrollArea(TabPage0);
    SB1->setObjectName(QStringLiteral("SB1"));
    SB1->setWidgetResizable(true);
    SB1->setWidget(new QWidget);
    l0->addWidget(SB1);

    TabPage1 = new QWidget;
    TabPage1->setObjectName(QStringLiteral("TabPage1"));
    auto* l1 = new QHBoxLayout(TabPage1);
    l1->setContentsMargins(0, 0, 0, 0);
    PanelParamSplitter = new QSplitter(Qt::Horizontal, TabPage1);
    PanelParamSplitter->setObjectName(QStringLiteral("PanelParamSplitter"));
    l1->addWidget(PanelParamSplitter);
    SQLText = new TSynEditKestrin(PanelParamSplitter);
    SQLText->setObjectName(QStringLiteral("SQLText"));
    // The highlighter is shared by all editors and is set only when one exists.
    if (SharedSyntax())
        SQLText->SetHighlighter(SharedSyntax());
    SQLText->OnHyperLinkClick = [this](QObject*, const QString& word) {
        OpenHyperlinkObject(word, DBIndex);
        // Unless the options open an editor for the clicked object, the focus comes back to this
        // window's statement text.
        if (!Options().General.OpenEditorOnHyperclick) {
            activateWindow();
            SQLText->setFocus();
        }
    };
    PanelParameters = new QWidget(PanelParamSplitter);
    PanelParameters->setObjectName(QStringLiteral("PanelParameters"));
    auto* lp = new QVBoxLayout(PanelParameters);
    lp->setContentsMargins(0, 0, 0, 0);
    ParamsSB = new QScrollArea(PanelParameters);
    ParamsSB->setObjectName(QStringLiteral("ParamsSB"));
    ParamsSB->setWidgetResizable(true);
    ParamsSB->setWidget(new QWidget);
    ParamsSB->setMinimumWidth(300);
    lp->addWidget(ParamsSB);
    PanelParamSplitter->setStretchFactor(0, 1);
    // The parameters panel appears only after a Prepare that finds parameters.
    PanelParameters->hide();

    TabPage2 = CreateResultPage();
    TabPage3 = CreateStatisticsPage();
    Pages->addTab(TabPage0, QStringLiteral("Procedure Parameters (Ctrl+0)   "));
    Pages->addTab(TabPage1, QStringLiteral("SQL Editor  (Ctrl+1)     "));
    Pages->addTab(TabPage2, QStringLiteral("Result (Ctrl+2)      "));
    Pages->addTab(TabPage3, QStringLiteral("Statistics (Ctrl+3)    "));
    // Tab 0, the procedure page, stays hidden until procedure mode shows it.
    Pages->setTabVisible(0, false);
    Pages->setCurrentIndex(1);
}

QWidget* TSQLEditor::CreateResultPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabPage2"));
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    ResultsPages = new QStackedWidget(page);
    ResultsPages->setObjectName(QStringLiteral("ResultsPages"));
    l->addWidget(ResultsPages);

    // Builds a four-button record bar; each button passes its index to move: 0 first, 1 prior, 2
    // next, 3 last, the codes MoveFormRecord takes.
    auto navigator = [this](QWidget* parent, std::function<void(int)> move) {
        auto* bar = new QToolBar(parent);
        const char* texts[4] = {"|<", "<", ">", ">|"};
        const char* hints[4] = {"First record", "Prior record", "Next record", "Last record"};
        for (int i = 0; i < 4; ++i) {
            QAction* a = bar->addAction(QString::fromLatin1(texts[i]));
            a->setToolTip(QString::fromLatin1(hints[i]));
            connect(a, &QAction::triggered, this, [move, i] { move(i); });
        }
        return bar;
    };

    auto* gridPage = new QWidget;
    auto* lg = new QVBoxLayout(gridPage);
    lg->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    // Both bars move the grid's current row, so the grid and form views stay on one record.
    top->addWidget(navigator(gridPage, [this](int where) { MoveFormRecord(where); }));
    CalcRecordCount = new QToolButton(gridPage);
    CalcRecordCount->setObjectName(QStringLiteral("CalcRecordCount"));
    CalcRecordCount->setText(QStringLiteral("Calculate Record Count (F4)"));
    connect(CalcRecordCount, &QToolButton::clicked, this, &TSQLEditor::CalcRecordCountClick);
    top->addWidget(CalcRecordCount);
    RecordCount = new QLineEdit(gridPage);
    RecordCount->setObjectName(QStringLiteral("RecordCount"));
    RecordCount->setReadOnly(true);
    RecordCount->setMaximumWidth(120);
    top->addWidget(RecordCount);
    top->addStretch(1);
    lg->addLayout(top);
    MainGrid = new QTableView(gridPage);
    MainGrid->setObjectName(QStringLiteral("MainGrid"));
    MainGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    MainGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are the font's height plus 6 pixels.
    MainGrid->verticalHeader()->setDefaultSectionSize(MainGrid->fontMetrics().height() + 6);
    FormatDelegate = new TGridFormatDelegate(MainGrid);
    MainGrid->setItemDelegate(FormatDelegate);
    lg->addWidget(MainGrid);
    // ResultsPages holds grid, form and text in that order, so its index equals the result mode 0,
    // 1 or 2 that ViewResultAs sets.
    ResultsPages->addWidget(gridPage);

    auto* formPage = new QWidget;
    auto* lf = new QVBoxLayout(formPage);
    lf->setContentsMargins(0, 0, 0, 0);
    lf->addWidget(navigator(formPage, [this](int where) { MoveFormRecord(where); }));
    SB2 = new QScrollArea(formPage);
    SB2->setObjectName(QStringLiteral("SB2"));
    SB2->setWidgetResizable(true);
    m_formPanel = new QWidget;
    SB2->setWidget(m_formPanel);
    lf->addWidget(SB2);
    ResultsPages->addWidget(formPage);

    ResultsText = new TSynEditKestrin;
    ResultsText->setObjectName(QStringLiteral("ResultsText"));
    ResultsText->SetReadOnly(true);
    ResultsPages->addWidget(ResultsText);
    return page;
}

QWidget* TSQLEditor::CreateStatisticsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabPage3"));
    auto* l = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* boxes = new QGridLayout;
    // Each statistics box is read-only and labelled, and the label's buddy is the box.
    auto box = [&](QLineEdit*& edit, const char* name, const char* caption, int row) {
        edit = new QLineEdit(page);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        // Wide enough for a long run's time ("1234567 ms.") in a narrow window.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("1234567 ms.")) + 16);
        auto* label = new QLabel(QString::fromLatin1(caption), page);
        label->setBuddy(edit);
        boxes->addWidget(label, row, 0);
        boxes->addWidget(edit, row, 1);
    };
    box(PageReads, "PageReads", "Page Reads:", 0);
    box(PageWrites, "PageWrites", "Page Writes:", 1);
    box(MemoryReads, "MemoryReads", "Memory Buffer Reads:", 2);
    box(MemoryWrites, "MemoryWrites", "Memory Buffer Writes:", 3);
    box(ExecutionTime, "ExecutionTime", "Execution Time:", 4);
    left->addLayout(boxes);
    // The two legend squares name the red and blue bars that ShowStatistics draws on the select
    // chart.
    auto legend = [&](const QColor& color, const char* text) {
        auto* row = new QHBoxLayout;
        auto* square = new QLabel(page);
        square->setFixedSize(12, 12);
        square->setAutoFillBackground(true);
        square->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;").arg(color.name()));
        row->addWidget(square);
        row->addWidget(new QLabel(QString::fromLatin1(text), page));
        row->addStretch(1);
        left->addLayout(row);
    };
    legend(Qt::red, "Non-Indexed Reads");
    legend(Qt::blue, "Indexed Reads");
    Plan = new QPlainTextEdit(page);
    Plan->setObjectName(QStringLiteral("Plan"));
    Plan->setReadOnly(true);
    // The plan box starts with just its heading.
    Plan->setPlainText(kPlanHead);
    left->addWidget(Plan, 1);
    l->addLayout(left, 1);
    auto* charts = new QGridLayout;
    auto chart = [&](TClxChart*& c, const char* name, const char* caption, int row, int column) {
        c = new TClxChart(page);
        c->setObjectName(QString::fromLatin1(name));
        c->SetCaption(QString::fromLatin1(caption));
        c->SetDepth(5);
        charts->addWidget(c, row, column);
    };
    chart(ChartSelect, "ChartSelect", "Select Statistics", 0, 0);
    chart(ChartInsert, "ChartInsert", "Insert Statistics", 0, 1);
    chart(ChartUpdate, "ChartUpdate", "Update Statisctics", 1, 0);
    chart(ChartDelete, "ChartDelete", "Delete Statisctics", 1, 1);
    // The charts take twice the stretch of the boxes and plan beside them.
    l->addLayout(charts, 2);
    return page;
}

void TSQLEditor::CreateActions()
{
    auto make = [this](QAction*& a, const char* name, const char* caption, const char* hint, const QKeySequence& key,
                       bool enabled, void (TSQLEditor::*slot)()) {
        a = new QAction(QString::fromLatin1(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromLatin1(hint));
        a->setStatusTip(QString::fromLatin1(hint));
        a->setShortcut(key);
        a->setEnabled(enabled);
        if (slot)
            connect(a, &QAction::triggered, this, slot);
        AddAction(a);
    };
    make(ExecQueryAction, "ExecQueryAction", "&Run", "Execute Query", QKeySequence(Qt::CTRL | Qt::Key_R), true,
         &TSQLEditor::ExecQueryActionExecute);
    make(PrepareAction, "PrepareAction", "&Prepare", "Prepare Statement and Show Parameters Form",
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P), true, &TSQLEditor::PrepareActionExecute);
    // Commit and Rollback start disabled; SetTransactionActions keeps them in step with Tran.
    make(CommitAction, "CommitAction", "&Commit", "Commit Query", {}, false, &TSQLEditor::CommitActionExecute);
    make(RollbackAction, "RollbackAction", "&Rollback", "Rollback Query", {}, false, &TSQLEditor::RollbackActionExecute);
    make(GetOnlyPlanAction, "GetOnlyPlanAction", "Get Plan Only", "Get Plan Only", {}, true,
         &TSQLEditor::GetOnlyPlanActionExecute);
    make(StopAction, "StopAction", "&Stop", "Stop Query", {}, false, &TSQLEditor::StopActionExecute);
    // The three view modes have no slot here; they are connected below with their mode index.
    make(ViewResultAsGrid, "ViewResultAsGrid", "Grid", "", {}, true, nullptr);
    make(ViewResultAsForm, "ViewResultAsForm", "Form", "", {}, true, nullptr);
    make(ViewResultAsText, "ViewResultAsText", "Text", "", {}, true, nullptr);
    QAction* modes[3] = {ViewResultAsGrid, ViewResultAsForm, ViewResultAsText};
    for (int i = 0; i < 3; ++i) {
        modes[i]->setCheckable(true);
        // The action's data holds its mode, the same index as the page in ResultsPages.
        modes[i]->setData(i);
        connect(modes[i], &QAction::triggered, this, [this, i] { ViewResultAs(i); });
    }
    // Grid is the view checked first, the page ResultsPages shows first.
    ViewResultAsGrid->setChecked(true);
    // Previous and Next Query start disabled until the history has an entry.
    make(PrevQueryAction, "PrevQueryAction", "Previous Query", "Previous Query",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), false, &TSQLEditor::PrevQueryActionExecute);
    make(NextQueryAction, "NextQueryAction", "Next Query", "Next Query", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
         false, &TSQLEditor::NextQueryActionExecute);
    make(SaveQueryHistoryAction, "SaveQueryHistoryAction", "Save Query History", "Save Query History", {}, true,
         &TSQLEditor::SaveQueryHistoryActionExecute);
    make(LoadQueryHistoryAction, "LoadQueryHistoryAction", "Load Query History", "Load Query History", {}, true,
         &TSQLEditor::LoadQueryHistoryActionExecute);

    QToolBar* bar = ToolBar();
    bar->addAction(ExecQueryAction);
    bar->addAction(PrepareAction);
    ShowResultsAsBtn = new QToolButton(bar);
    ShowResultsAsBtn->setObjectName(QStringLiteral("ShowResultsAsBtn"));
    ShowResultsAsBtn->setText(QStringLiteral("Show Results As..."));
    ShowResultsAsBtn->setToolTip(QStringLiteral("Show Results As..."));
    ShowResultsAsBtn->setPopupMode(QToolButton::InstantPopup);
    auto* resultsMenu = new QMenu(ShowResultsAsBtn);
    resultsMenu->addActions({ViewResultAsGrid, ViewResultAsForm, ViewResultAsText});
    ShowResultsAsBtn->setMenu(resultsMenu);
    bar->addWidget(ShowResultsAsBtn);
    bar->addAction(GetOnlyPlanAction);
    bar->addAction(StopAction);
    bar->addSeparator();
    bar->addAction(CommitAction);
    bar->addAction(RollbackAction);
    // The query history buttons take a second row under the window's tool bar, so that every
    // captioned button stays in sight in a window 1000 pixels wide instead of moving behind the
    // tool bar's extension button.
    HistoryBar = new QToolBar(bar->parentWidget());
    HistoryBar->setObjectName(QStringLiteral("HistoryBar"));
    HistoryBar->setMovable(false);
    HistoryBar->setIconSize(bar->iconSize());
    HistoryBar->setToolButtonStyle(bar->toolButtonStyle());
    HistoryBar->addAction(PrevQueryAction);
    HistoryBar->addAction(NextQueryAction);
    HistoryBar->addAction(LoadQueryHistoryAction);
    HistoryBar->addAction(SaveQueryHistoryAction);
    // The history bar goes directly under the tool bar when the bar's parent lays out its rows in
    // a box layout.
    if (auto* rows = qobject_cast<QBoxLayout*>(bar->parentWidget()->layout()))
        rows->insertWidget(rows->indexOf(bar) + 1, HistoryBar);
}

void TSQLEditor::CreateMenus()
{
    auto* file = new QMenu(QStringLiteral("&File"), this);
    // The window's own close command comes first in the File menu.
    file->addAction(BaseExitAction());
    // Exit is the main window's own command, with its questions before the program ends.
    if (TMDIHost* host = MDIHost())
        if (QAction* exit = host->MainExitAction())
            file->addAction(exit);
    AddMergedMenu(file);

    auto* edit = new QMenu(QStringLiteral("&Edit"), this);
    // Edit commands act on the focused editor when it is a QsciScintilla, otherwise on the
    // statement text. The shortcuts are widget-scoped to the menu, so the keys stay with the
    // focused editor.
    auto editAction = [&](const char* caption, const QKeySequence& key, void (QsciScintilla::*slot)()) {
        QAction* a = edit->addAction(QString::fromLatin1(caption));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, [this, slot] {
            auto* e = qobject_cast<QsciScintilla*>(focusWidget());
            ((e ? e : static_cast<QsciScintilla*>(SQLText))->*slot)();
        });
    };
    editAction("Cu&t", QKeySequence::Cut, &QsciScintilla::cut);
    editAction("&Copy", QKeySequence::Copy, &QsciScintilla::copy);
    editAction("&Paste", QKeySequence::Paste, &QsciScintilla::paste);
    QAction* all = edit->addAction(QStringLiteral("Select &All"));
    connect(all, &QAction::triggered, this, [this] {
        auto* e = qobject_cast<QsciScintilla*>(focusWidget());
        (e ? e : static_cast<QsciScintilla*>(SQLText))->selectAll(true);
    });
    AddMergedMenu(edit);

    auto* sql = new QMenu(QStringLiteral("&SQL"), this);
    sql->addActions({ExecQueryAction, PrepareAction, GetOnlyPlanAction, StopAction, CommitAction, RollbackAction});
    QMenu* view = sql->addMenu(QStringLiteral("View Results As..."));
    view->addActions({ViewResultAsGrid, ViewResultAsForm, ViewResultAsText});
    AddMergedMenu(sql);
}

// ---- Set-up ----

TIBDatabase* TSQLEditor::Database() const
{
    // With no database list there is no database, and callers check for null.
    return DBList() ? DBList()->GetDatabase(DBIndex) : nullptr;
}

int TSQLEditor::Dialect() const
{
    TIBDatabase* db = Database();
    // Dialect 3 is assumed when there is no database.
    return db ? db->SQLDialect() : 3;
}

void TSQLEditor::InitForDatabase()
{
    TIBDatabase* db = Database();
    // Tran, DS and Query all point at the same database, so both statements run in the one
    // transaction.
    Tran->SetDefaultDatabase(db);
    DS->SetDatabase(db);
    DS->SetTransaction(Tran);
    Query->SetDatabase(db);
    Query->SetTransaction(Tran);
    // Options are applied after the statements are attached, since OptionsChanged reads the
    // database's object names for the link words.
    OptionsChanged();
    Pages->setCurrentWidget(TabPage1);
    ResultsPages->setCurrentIndex(0);
    // The procedure tab is shown only in procedure mode.
    Pages->setTabVisible(0, ProcedureMode);
}

void TSQLEditor::ShowProperties()
{
    ShowOptionsDialog(3);
    // After the options dialog the grid formats are read again.
    ApplyDisplayFormats();
}

void TSQLEditor::ApplyDisplayFormats()
{
    // The grid paints through the delegate, so it only needs a repaint; the form and text views
    // hold texts already formatted, so they are filled again.
    FormatDelegate->SetFormats(TGridDisplayFormats::FromOptions());
    MainGrid->viewport()->update();
    if (m_formBuilt)
        FillFormView();
    // The text view is rebuilt only when it is the current view and its source is open.
    if (m_resultMode == 2 && (m_gridSource == DS ? DS->Active() : MT->Active()))
        FillTextView();
}

void TSQLEditor::OptionsChanged()
{
    TBaseMDIForm::OptionsChanged();
    // A commit the user asked for and the server refused stays open, for a correction in the same
    // transaction or Rollback; one made by AutoCommit is rolled back, as no one is deciding it.
    Tran->SetRollbackOnRefusedCommit(Options().AutoCommit);
    if (TSynKestrinSyn* syn = SharedSyntax(); syn && DBObjects()) {
        try {
            // Tables and procedures of the database become clickable words in the editors.
            syn->SetLinkwords(DBObjects()->GetRelationsAndProcedures().Names());
        } catch (const std::exception&) {
            // No object list without a connection: names are simply not links.
        }
    }
    ApplyEditorOptions(SQLText);
    ApplyEditorOptions(ResultsText);
    // The autocomplete list is refilled for the current options and database.
    FillAutoComplete(*AutoComplete);
    ApplyDisplayFormats();
}

void TSQLEditor::FormShow()
{
    TBaseMDIForm::FormShow();
    // The procedure page is built on every showing, reading the inputs from the database each
    // time.
    if (ProcedureMode) {
        Pages->setTabVisible(0, true);
        Pages->setCurrentWidget(TabPage0);
        BuildProcedurePage();
        SB1->setFocus();
    } else {
        Pages->setCurrentWidget(TabPage1);
        SQLText->setFocus();
    }
}

void TSQLEditor::CreateKeyActions()
{
    // Keys of the window without a menu item; the key preview runs them wherever the focus is inside.
    auto key = [this](const QKeySequence& sequence, std::function<void()> run) {
        auto* a = new QAction(this);
        a->setShortcut(sequence);
        connect(a, &QAction::triggered, this, std::move(run));
        AddAction(a);
    };
    // Ctrl+0 does nothing outside procedure mode, where the parameters tab is hidden.
    key(QKeySequence(Qt::CTRL | Qt::Key_0), [this] {
        if (ProcedureMode)
            Pages->setCurrentWidget(TabPage0);
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_1), [this] { Pages->setCurrentWidget(TabPage1); });
    key(QKeySequence(Qt::CTRL | Qt::Key_2), [this] { Pages->setCurrentWidget(TabPage2); });
    key(QKeySequence(Qt::CTRL | Qt::Key_3), [this] { Pages->setCurrentWidget(TabPage3); });
    // Ctrl+E runs only while Run is enabled, so the key cannot start a second run.
    key(QKeySequence(Qt::CTRL | Qt::Key_E), [this] {
        if (ExecQueryAction->isEnabled())
            ExecQueryActionExecute();
    });
    // F4 goes through CalcRecordCountClick, which checks itself whether the grid shows a DS
    // result.
    key(QKeySequence(Qt::Key_F4), [this] { CalcRecordCountClick(); });
}

// ---- Small steps ----

QString TSQLEditor::StatusText() const
{
    // Panel 2 is the message panel that SetStatus writes.
    return StatusPanels[2]->text();
}

void TSQLEditor::SetStatus(const QString& text)
{
    StatusPanels[2]->setText(text);
}

void TSQLEditor::ShowError(const QString& message)
{
    // Sets the error status, ends the busy cursor of RunOnWorker or ReadRestOfResult, then shows
    // the modal message.
    SetStatus(kErrorInQuery);
    QApplication::restoreOverrideCursor();
    MessageDlg(message, TMsgDlgType::Error, mbOK);
}

void TSQLEditor::SetGridSource(QAbstractItemModel* model)
{
    m_gridSource = model;
    // A result dataset knows its column types; the procedure outputs' types are set with them.
    if (model == DS)
        FormatDelegate->SetColumns({});
    // Setting the same model again is skipped, so the grid keeps its position and column widths.
    if (MainGrid->model() != model) {
        MainGrid->setModel(model);
        FitResultColumns(MainGrid);
    }
}

void TSQLEditor::SetTransactionActions(bool enabled)
{
    CommitAction->setEnabled(enabled);
    RollbackAction->setEnabled(enabled);
}

bool TSQLEditor::CommitShowingErrors()
{
    try {
        DS->Close();
        Tran->Commit();
        return true;
    } catch (const EIBError& e) {
        // A refused commit keeps the work: the transaction stays open for another try or a rollback
        // (unless AutoCommit made it, see OptionsChanged).
        SetTransactionActions(Tran->Active());
        ShowError(e.Message());
        return false;
    }
}

void TSQLEditor::StartTran()
{
    // With AutoCommit earlier work is committed before the next statement; without it, the
    // statement joins the open transaction.
    if (Tran->Active() && Options().AutoCommit) {
        DS->Close();
        Tran->Commit();
    }
    if (!Tran->Active())
        Tran->StartTransaction();
}

void TSQLEditor::EnsureTran()
{
    // Run's commit of earlier work also ends the transaction a Prepare started.
    if (!Tran->Active()) {
        Tran->StartTransaction();
        SetTransactionActions(true);
    }
}

void TSQLEditor::SetRunning(bool running)
{
    // Run, Prepare and Get Plan Only are off while work runs and back on after it.
    for (QAction* a : {ExecQueryAction, PrepareAction, GetOnlyPlanAction})
        a->setEnabled(!running);
    // The tool bar rests while the worker runs, all but Stop; afterwards what rested wakes again.
    if (running)
        m_restingActions.Rest(ToolBar()->actions(), {StopAction});
    else
        m_restingActions.Wake();
    // Stop is enabled exactly while work runs.
    StopAction->setEnabled(running);
    // The history bar is off during a run, so the statement text cannot be swapped under it.
    HistoryBar->setEnabled(!running);
    // The worker uses the transaction: commit and rollback wait for it.
    if (running)
        SetTransactionActions(false);
}

// ---- Run ----

void TSQLEditor::ExecQueryActionExecute()
{
    // No run while a worker or a record count is under way.
    if (IsRunning() || m_counting)
        return;
    // A statement text of four characters or fewer is not run, outside procedure mode.
    if (!ProcedureMode && SQLText->Text().size() <= 4)
        return;
    // Nothing of the run before stays on show: neither its outcome ("Prepared") nor its count.
    SetStatus(QString());
    RecordCount->clear();
    Plan->clear();
    // In procedure mode the call text is rebuilt from the markers on every run, replacing what the
    // editor held.
    if (ProcedureMode)
        SQLText->SetText(ProcedureCallText(ProcedureName, m_procMarkers, m_procSelectable, Dialect()));
    // Work of an earlier run is committed before this one; a refused commit stops the run with the
    // transaction left open.
    if (Tran->Active() && !CommitShowingErrors())
        return;
    m_runText = SQLText->Text();
    setWindowTitle(SQLEditorCaption(m_runText));
    try {
        // After a Prepare with parameters the statement is already prepared with those markers, so
        // it is not prepared again; the paths below fill in the panel's values.
        if (!m_preparedWithParams) {
            m_paramNames.clear();
            StartTran();
            Query->SetSQL(m_runText);
            // Procedure mode passes its inputs as parameters; other text reaches the server as typed.
            Query->SetParamCheck(ProcedureMode);
            // Commit and Rollback are enabled before Prepare, as StartTran has opened the
            // transaction.
            SetTransactionActions(true);
            Query->Prepare();
        }
    } catch (const EIBError& e) {
        // Unprepared after a failure, so the next Run starts from a clean statement.
        Query->Unprepare();
        ShowError(e.Message());
        return;
    }
    TIBSQLTypes type = SQLUnknown;
    try {
        // Reading the type can fail too; the run then stops with the error shown.
        type = Query->SQLType();
    } catch (const EIBError& e) {
        ShowError(e.Message());
        return;
    }
    // SELECT and SELECT FOR UPDATE return rows through DS; every other type runs through Query.
    if (type == SQLSelect || type == SQLSelectForUpdate)
        SelectPath();
    else
        ExecutePath();
}

QString TSQLEditor::ParamValue(const QString& name) const
{
    // The first panel row of that name gives the value; an unknown name gives an empty string.
    for (const TParamRow& row : m_paramRows)
        if (row.Name == name)
            return row.Edit->text();
    return QString();
}

void TSQLEditor::AssignParamValues(TIBXSQLDA& params)
{
    for (const QString& name : m_paramNames) {
        TIBXSQLVAR* var = params.FindByName(name);
        if (!var)
            continue;
        const QString value = ParamValue(name);
        // NULL in any letter case clears the parameter; any other text, an empty one included, is
        // set as a string.
        if (value.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
            var->Clear();
        else
            var->SetAsString(value);
    }
    // The panel is hidden once its values have been taken.
    ShowParamPanel(false);
}

void TSQLEditor::SelectPath()
{
    try {
        // The plan is read from Query, which Run prepared; Query is then unprepared, as DS runs
        // the text on its own.
        const QString plan = Query->Plan().trimmed();
        Plan->setPlainText(plan.isEmpty() ? QStringLiteral("Unable to get plan.") : plan);
    } catch (const EIBError&) {
        Plan->setPlainText(QStringLiteral("Unable to get plan."));
    }
    Query->Unprepare();
    try {
        DS->Close();
        // DS becomes the grid's model again, since a procedure run may have left MT there.
        SetGridSource(DS);
        DS->SetSelectSQL(m_runText);
        EnsureTran();
        // Parameters go to DS's own list, as DS runs the text, and are set here on the GUI thread
        // before the worker starts.
        if (ProcedureMode)
            AssignProcedureValues(DS->Params());
        else if (m_preparedWithParams && !m_paramNames.isEmpty())
            AssignParamValues(DS->Params());
    } catch (const std::exception& e) {
        // Other failures show their what() text instead of a server message.
        const auto* ib = dynamic_cast<const EIBError*>(&e);
        ShowError(ib ? ib->Message() : QString::fromLocal8Bit(e.what()));
        return;
    }
    // The server's part runs on the worker, so that a long query leaves the window answering and can
    // be stopped: the grid shows the closed, empty data set meanwhile. The statistics are those of the
    // rows, not of reading the metadata to prepare.
    TIBDataSet* ds = DS;
    // The database is taken on the GUI thread and handed to the worker with the data set.
    TIBDatabase* db = Database();
    RunOnWorker(new TExecThread([this, ds, db] {
                    // Prepare, the first snapshot and the first fetch run on the worker in that
                    // order, so the statistics cover fetching only.
                    ds->Prepare();
                    TakeStatisticsBefore(db);
                    ds->FetchFirst();
                    // The rows are read: statistics that cannot be read cost none of them.
                    try {
                        TakeStatisticsAfter(db);
                    } catch (const EIBError& e) {
                        // The reset snapshot is what ShowStatistics takes as not read, so the
                        // boxes and charts stay empty.
                        m_after = TStatisticsSnapshot();
                        qWarning("SQL editor statistics: %s", qPrintable(e.Message()));
                    }
                }),
                &TSQLEditor::SelectPathFinished);
}

void TSQLEditor::SelectPathFinished(const QString& error)
{
    if (!error.isEmpty()) {
        ShowError(error);
        return;
    }
    DS->ShowFirst();
    QApplication::restoreOverrideCursor();
    // The model is detached and set again so the grid rebuilds its columns and rows for the new
    // result, though it already held DS.
    MainGrid->setModel(nullptr);
    MainGrid->setModel(DS);
    FitResultColumns(MainGrid);
    // The count of an earlier result is cleared, as the new one may have more rows than are read.
    RecordCount->clear();
    AddToHistory();
    Pages->setCurrentWidget(TabPage2);
    // The form no longer fits the new columns: it is built now only when it is the current view,
    // otherwise on the next switch to it.
    m_formBuilt = false;
    if (m_resultMode == 1)
        BuildFormView();
    // Prepared parameters serve one run; the next Run prepares afresh.
    m_preparedWithParams = false;
    m_paramNames.clear();
    if (m_resultMode == 2)
        FillTextView();
    ShowStatistics(Database());
    // A row the server could not give ended the rows: those before it are shown, and so is the error.
    if (!DS->FetchError().isEmpty())
        ShowError(DS->FetchError());
    else
        SetStatus(QStringLiteral("Query executed successfully !"));
}

void TSQLEditor::ExecutePath()
{
    try {
        // Only a plain run's prepare is dropped; a Prepare with parameters and procedure mode keep
        // theirs, since their values are assigned below.
        if (Query->Prepared() && !m_preparedWithParams && !ProcedureMode)
            Query->Unprepare();
        if (ProcedureMode)
            AssignProcedureValues(Query->Params());
        else if (m_preparedWithParams && !m_paramNames.isEmpty())
            AssignParamValues(Query->Params());
        EnsureTran();
        // The first snapshot is taken on the GUI thread just before the worker starts, so the
        // figures cover the execution.
        TakeStatisticsBefore(Database());
    } catch (const EIBError& e) {
        ShowError(e.Message());
        return;
    }
    // A thread built on Query runs its ExecQuery on the worker.
    RunOnWorker(new TExecThread(Query), &TSQLEditor::ExecutePathFinished);
}

void TSQLEditor::RunOnWorker(TExecThread* thread, void (TSQLEditor::*done)(const QString& error))
{
    // The arrow stays beside the hourglass: the windows answer while the worker runs.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The window's commands are put to rest before the thread starts, so nothing new can start
    // alongside it.
    SetRunning(true);
    m_thread = thread;
    // Queued, so the handler runs on the GUI thread; it waits for the thread itself before
    // deleting it.
    connect(m_thread, &QThread::finished, this, [this, done] { WorkerFinished(done); }, Qt::QueuedConnection);
    m_thread->start();
}

void TSQLEditor::WorkerFinished(void (TSQLEditor::*done)(const QString& error))
{
    TExecThread* thread = m_thread;
    // No worker means BreakOffWork has already taken and deleted it; the queued report then does
    // nothing.
    if (!thread)
        return;
    // A Stop's repeated cancel must not reach the next statement.
    m_stopRepeat->stop();
    // Waiting makes sure run has returned before the thread is deleted.
    thread->wait();
    // The error is copied before the thread that holds it is deleted.
    const QString error = thread->ErrorText;
    m_thread = nullptr;
    delete thread;
    SetRunning(false);
    // The actions follow the transaction as the run left it.
    SetTransactionActions(Tran->Active());
    (this->*done)(error);
}

bool TSQLEditor::BreakOffWork(QDeadlineTimer windDown)
{
    m_reader->Stop();   // a read of the rest of the result ends after its current chunk
    if (!m_thread)
        return true;
    // A long statement is broken off rather than waited for. A cancel that comes while the worker is
    // between two calls of the client library finds nothing to break off, so it is repeated until
    // the worker has ended. The worker's end is not shown: the queued report of its end finds no
    // worker and does nothing. The server may not act on a cancel at all (early in some joins):
    // at the program's end the worker is then left where it is, with all it uses.
    TIBDatabase* db = Database();
    // The cancel is sent at least once, then every CancelRepeatMs until the worker ends or
    // windDown expires; with Forever only the worker's end ends the loop.
    do {
        if (db)
            db->CancelOperation();
    } while (!m_thread->wait(CancelRepeatMs) && !windDown.hasExpired());
    // False tells the caller the worker still runs; m_thread keeps it.
    if (!m_thread->isFinished())
        return false;
    delete m_thread;
    m_thread = nullptr;
    // The worker is gone, so no repeated cancel may follow.
    m_stopRepeat->stop();
    return true;
}

void TSQLEditor::StopActionExecute()
{
    m_reader->Stop();   // a read of the rest of the result ends after its current chunk
    // Without a worker, Stop only ends a read of the rest of the result.
    if (!IsRunning())
        return;
    // A cancel finds nothing to break off while the worker is between two calls of the client library
    // (the statement not sent yet, or executed and not yet fetched): it is asked again until the
    // worker has ended.
    CancelRunningStatement();
    // The timer repeats CancelRunningStatement every CancelRepeatMs.
    m_stopRepeat->start();
}

void TSQLEditor::CancelRunningStatement()
{
    // Once the worker has ended, the repeat stops itself.
    if (!m_thread || m_thread->isFinished()) {
        m_stopRepeat->stop();
        return;
    }
    if (TIBDatabase* db = Database())
        db->CancelOperation();
}

void TSQLEditor::ExecutePathFinished(const QString& error)
{
    // Every step that can fail with a server error runs in one block, so each ends in the same
    // error display and leaves ok false.
    const bool ok = [&] {
        try {
            // The worker's error text is thrown again as EIBError to reach the handler below.
            if (!error.isEmpty())
                throw EIBError(error);
            TakeStatisticsAfter(Database());
            // A procedure's outputs are read from Query into MT before any commit.
            const bool isProcedure = Query->SQLType() == SQLExecProcedure;
            if (isProcedure)
                FillProcedureOutputs();
            // With AutoCommit the statement's work is committed at once and the transaction
            // actions go off.
            if (Options().AutoCommit) {
                Tran->Commit();
                SetTransactionActions(false);
            }
            QApplication::restoreOverrideCursor();
            AddToHistory();
            // Logged only for a database index within the logger's range.
            if (TActionLogger* logger = ActionLogger(); logger && DBIndex >= 0 && DBIndex < logger->Count())
                logger->LogStatement(DBIndex, m_runText, QStringLiteral("^"));
            if (isProcedure) {
                // A procedure's outputs go to the grid through MT; any other statement leaves DS
                // as the source.
                SetGridSource(MT);
                Pages->setCurrentWidget(TabPage2);
                if (m_resultMode == 2)
                    FillTextView();
            } else {
                SetGridSource(DS);
            }
            return true;
        } catch (const EIBError& e) {
            SetTransactionActions(Tran->Active());   // a refused AutoCommit was rolled back
            ShowError(e.Message());
            return false;
        }
    }();
    if (ok) {
        SetStatus(QStringLiteral("Query executed successfully !"));
        // The statement text is selected, so typing replaces it.
        SQLText->selectAll(true);
        m_preparedWithParams = false;
        m_paramNames.clear();
        ShowStatistics(Database());
    }
}

void TSQLEditor::FillProcedureOutputs()
{
    // The grid lets go of MT before MT's fields are rebuilt.
    MainGrid->setModel(nullptr);
    MT->Close();
    MT->ClearFields();
    TIBXSQLDA& fields = Query->Fields();
    // A procedure without outputs leaves MT open and empty, so the grid shows nothing.
    if (fields.Count() == 0) {
        MT->Open();
        return;
    }
    QList<TGridColumnType> columns;
    for (int i = 0; i < fields.Count(); ++i) {
        TIBXSQLVAR& f = fields[i];
        // The column types are kept for the delegate, which formats MT's values by them.
        columns << TGridColumnType{f.SQLType(), f.SQLScale()};
        TMemFieldType type = TMemFieldType::String;
        switch (f.SQLType()) {
        case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT: type = TMemFieldType::Float; break;
        // Unscaled SMALLINT and INTEGER values are integers; scaled ones stay text, as the layer
        // formats them.
        case SQL_SHORT: case SQL_LONG: type = f.SQLScale() == 0 ? TMemFieldType::Integer : TMemFieldType::String; break;
        case SQL_TIMESTAMP: type = TMemFieldType::DateTime; break;
        // Other outputs (dates, times, 64-bit and scaled numbers, BOOLEAN, blobs) are shown as the
        // text the layer gives, so no output is left out.
        default: break;
        }
        MT->AddField(f.Name(), type, type == TMemFieldType::String ? 0 : 0);
    }
    MT->Open();
    // One row holds the output values of the single call.
    MT->Append();
    for (int i = 0; i < fields.Count(); ++i) {
        TIBXSQLVAR& f = fields[i];
        // NULL outputs stay null; string fields take the layer's text and typed fields its
        // variant.
        if (f.IsNull())
            MT->SetValue(i, QVariant());
        else if (MT->FieldDef(i).Type == TMemFieldType::String)
            MT->SetValue(i, f.AsString());
        else
            MT->SetValue(i, f.AsVariant());
    }
    MT->Post();
    // The delegate gets the column types once MT holds its row.
    FormatDelegate->SetColumns(columns);
    // Query is closed once its outputs are copied.
    Query->Close();
}

// ---- Prepare and parameters ----

void TSQLEditor::PrepareActionExecute()
{
    // No prepare while a worker or a record count is under way.
    if (IsRunning() || m_counting)
        return;
    Pages->setCurrentWidget(TabPage1);
    try {
        if (Query->Prepared())
            Query->Unprepare();
        Query->SetSQL(SQLText->Text());
        StartTran();
        SetTransactionActions(true);
        // The parameter check is on, so named markers in the text become parameters the panel can
        // fill.
        Query->SetParamCheck(true);
        Query->Prepare();
    } catch (const EIBError& e) {
        Query->Unprepare();
        ShowError(e.Message());
        int line = 0, column = 0;
        // A position in the message moves the caret there; a column below 1 becomes 1, and a line
        // of 0 or less leaves the caret alone.
        if (ErrorPosition(e.Message(), &line, &column) && line > 0)
            SQLText->SetCaretXY({qMax(column, 1), line});
        SQLText->setFocus();
        return;
    }
    SetStatus(QStringLiteral("Prepared"));
    // Names are collected once each, in order of first appearance, as a marker may occur more than
    // once in the text.
    if (Query->Params().Count() > 0) {
        m_paramNames.clear();
        for (const QString& name : Query->Params().Names())
            if (!m_paramNames.contains(name))
                m_paramNames << name;
        RebuildParamPanel();
        ShowParamPanel(true);
    }
    // Set even without parameters, so Run uses this prepared statement instead of preparing again.
    m_preparedWithParams = true;
}

void TSQLEditor::ShowParamPanel(bool visible)
{
    PanelParameters->setVisible(visible);
}

void TSQLEditor::RebuildParamPanel()
{
    // The values of rows marked Save outlive the rebuild as NAME=value entries, each replacing an
    // older entry of the same name.
    for (const TParamRow& row : m_paramRows)
        if (row.Save->isChecked()) {
            const QString key = row.Name + QLatin1Char('=');
            m_savedValues.erase(std::remove_if(m_savedValues.begin(), m_savedValues.end(),
                                               [&](const QString& s) { return s.startsWith(key); }),
                                m_savedValues.end());
            m_savedValues << key + row.Edit->text();
        }
    // The old rows' widgets go with the old panel below.
    m_paramRows.clear();
    auto* panel = new QWidget;
    int bottom = 0;
    for (int n = 0; n < m_paramNames.size(); ++n) {
        const QString& name = m_paramNames.at(n);
        TParamRow row;
        row.Name = name;
        row.Edit = new QLineEdit(panel);
        row.Edit->setObjectName(QStringLiteral("ParamEdit%1").arg(n));
        row.Edit->resize(121, row.Edit->sizeHint().height());
        // Rows are placed by hand: the label at t + 10, the edit and check box at t + 26, with t
        // growing by the edit's height plus 20 per row.
        const int t = n * (row.Edit->height() + 20);
        row.Edit->move(10, t + 26);
        auto* label = new QLabel(name, panel);
        label->move(10, t + 10);
        label->setBuddy(row.Edit);
        row.Save = new QCheckBox(QStringLiteral("Save Parameter Value"), panel);
        row.Save->move(140, t + 26);
        row.Save->resize(row.Save->fontMetrics().horizontalAdvance(row.Save->text()) + 48, row.Save->sizeHint().height());
        const QString key = name + QLatin1Char('=');
        // A saved value comes back with its Save box checked; with several entries for one name
        // the last wins.
        for (const QString& saved : m_savedValues)
            if (saved.startsWith(key)) {
                row.Edit->setText(saved.mid(key.size()));
                row.Save->setChecked(true);
            }
        bottom = t + 26 + row.Edit->height() + 10;
        m_paramRows << row;
    }
    panel->setMinimumSize(140 + 200, bottom);
    // takeWidget hands back the old panel, and deleting it deletes its edits and labels.
    delete ParamsSB->takeWidget();
    ParamsSB->setWidget(panel);
    // Checked rows save their values again at the next rebuild; values whose box was unchecked are
    // dropped.
    m_savedValues.clear();
}

// ---- Procedure mode ----

bool TSQLEditor::ReadProcedureInputs(TIBDatabase* db, QList<TProcInput>& inputs)
{
    try {
        // With AutoCommit this commits earlier work before the metadata is read.
        StartTran();
        TIBSQL q(db);
        q.SetTransaction(Tran);
        // The selected columns are read below by position into TProcInput, so their order and the
        // initialiser must change together.
        q.SetSQL(QStringLiteral(
            "select p.rdb$parameter_name, f.rdb$field_type, f.rdb$field_precision, f.rdb$field_scale, "
            "f.rdb$character_length, f.rdb$field_sub_type, f.rdb$field_length "
            "from rdb$procedure_parameters p join rdb$fields f on f.rdb$field_name = p.rdb$field_source "
            "where p.rdb$procedure_name = :name and p.rdb$parameter_type = 0 and p.rdb$package_name is null "
            "order by p.rdb$parameter_number"));
        q.ParamByName(QStringLiteral("name")).SetAsString(ProcedureName);
        // Names are trimmed of padding blanks, since they are compared and shown as markers.
        for (q.ExecQuery(); !q.Eof(); q.Next())
            inputs << TProcInput{q.Field(0).AsString().trimmed(), q.Field(1).AsInteger(), q.Field(2).AsInteger(),
                                 q.Field(3).AsInteger(), q.Field(4).AsInteger(), q.Field(5).AsInteger(), q.Field(6).AsInteger()};
        q.Close();
        // A procedure that returns rows with SUSPEND is selectable: it is called with SELECT.
        q.SetSQL(QStringLiteral("select rdb$procedure_type from rdb$procedures "
                                "where rdb$procedure_name = :name and rdb$package_name is null"));
        q.ParamByName(QStringLiteral("name")).SetAsString(ProcedureName);
        q.ExecQuery();
        // A missing row leaves the procedure executable.
        m_procSelectable = !q.Eof() && q.Field(0).AsInteger() == 1;
        q.Close();
        // The metadata read ends its own transaction, and the transaction actions go off.
        Tran->Commit();
        SetTransactionActions(false);
    } catch (const EIBError& e) {
        ShowError(e.Message());
        return false;
    }
    return true;
}

// The input for one parameter: date, time and timestamp editors, a check box for a boolean,
// a line edit sized for its characters otherwise.
QWidget* TSQLEditor::NewProcedureInput(const TProcInput& in, QWidget* page)
{
    QWidget* input = nullptr;
    switch (in.Type) {
    case ftTimestamp: {
        // Date and time editors start at the current moment.
        auto* e = new QDateTimeEdit(QDateTime::currentDateTime(), page);
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        input = e;
        break;
    }
    case ftDate: {
        auto* e = new QDateEdit(QDate::currentDate(), page);
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        input = e;
        break;
    }
    case ftTime: {
        auto* e = new QTimeEdit(QTime::currentTime(), page);
        e->setDisplayFormat(QStringLiteral("hh:mm:ss"));
        input = e;
        break;
    }
    case ftBoolean:
        input = new QCheckBox(page);
        break;
    default: {
        auto* e = new QLineEdit(page);
        // Text inputs hold their characters; numbers get room for every digit, sign and point
        // (their byte length would cut an INTEGER to 4 digits).
        int length = 0;
        // Text inputs hold their character length, or the byte length when none is set; numbers
        // get a fixed length by type.
        if (in.Type == ftChar || in.Type == ftVarchar)
            length = in.CharLength > 0 ? in.CharLength : in.Length;
        else if (in.Type == ftSmallint || in.Type == ftInteger || in.Type == ftInt64)
            length = in.Type == ftSmallint ? 8 : in.Type == ftInteger ? 13 : 22;
        else if (in.Type == ftFloat || in.Type == ftDFloat || in.Type == ftDouble)
            length = 30;
        // The width is the width of "A" plus 2 per allowed character, at most 600 pixels; types
        // without a length get a 300-pixel edit with no limit.
        if (length > 0) {
            e->setMaxLength(length);
            e->resize(qMin((e->fontMetrics().horizontalAdvance(QLatin1Char('A')) + 2) * length, 600),
                      e->sizeHint().height());
        } else {
            e->resize(300, e->sizeHint().height());
        }
        input = e;
        break;
    }
    }
    return input;
}

void TSQLEditor::BuildProcedurePage()
{
    // Reset first, so a failed read leaves no inputs of an earlier procedure.
    m_procInputs.clear();
    m_procInputTypes.clear();
    m_procMarkers.clear();
    m_procSelectable = false;
    auto* page = new QWidget;
    // The old page is deleted with its inputs before the new one is installed.
    delete SB1->takeWidget();
    SB1->setWidget(page);
    TIBDatabase* db = Database();
    // Without a connection the page stays empty, and Run calls the procedure without inputs.
    if (!db || !db->Connected())
        return;
    QList<TProcInput> inputs;
    if (!ReadProcedureInputs(db, inputs))
        return;
    const int dialect = Dialect();
    QStringList names;
    for (const TProcInput& in : inputs)
        names << in.Name;
    // Markers are made once for all inputs, so each is distinct.
    m_procMarkers = ProcedureParamMarkers(names);
    int bottom = 0;
    int right = 0;
    for (int i = 0; i < inputs.size(); ++i) {
        const TProcInput& in = inputs.at(i);
        // Rows sit 25 pixels apart, starting 30 pixels down.
        const int y = 30 + 25 * i;
        auto* label = new QLabel(in.Name + QStringLiteral(" (") +
                                     FieldTypeToSQL(dialect, in.Type, in.Precision, in.SubType, in.CharLength, in.Scale) +
                                     QStringLiteral(") :"),
                                 page);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->move(10, y + 2);
        label->adjustSize();
        QWidget* input = NewProcedureInput(in, page);
        // The page is already in the visible scroll area: children made now must be shown.
        label->show();
        input->show();
        input->setObjectName(QStringLiteral("ProcInput%1").arg(i));
        // The field type rides on the widget as a property, beside m_procInputTypes.
        input->setProperty("fieldType", in.Type);
        input->move(250, y);
        // Line edits keep the width NewProcedureInput gave them; other inputs fit their content.
        if (!qobject_cast<QLineEdit*>(input))
            input->adjustSize();
        bottom = y + 30;
        right = qMax(right, input->x() + input->width() + 10);
        m_procInputs << input;
        m_procInputTypes << in.Type;
    }
    // As wide as the widest input: a wider page scrolls sideways for nothing.
    page->setMinimumSize(right, bottom);
}

QVariantList TSQLEditor::ProcedureInputValues() const
{
    QVariantList values;
    for (int i = 0; i < m_procInputs.size(); ++i) {
        QWidget* w = m_procInputs.at(i);
        // QDateEdit and QTimeEdit derive from QDateTimeEdit, so the date and time cases are told
        // apart inside this branch.
        if (auto* e = qobject_cast<QDateTimeEdit*>(w)) {
            if (qobject_cast<QDateEdit*>(w))
                values << QVariant(e->date());
            else if (qobject_cast<QTimeEdit*>(w))
                values << QVariant(e->time());
            else
                values << QVariant(e->dateTime());
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            // A boolean input is never NULL: unchecked gives false.
            values << QVariant(c->isChecked());
        } else if (auto* l = qobject_cast<QLineEdit*>(w)) {
            // An empty text input is an empty string; an empty number (or other input) is NULL,
            // as no empty text converts to a number.
            const int type = m_procInputTypes.value(i);
            if (l->text().isEmpty() && type != ftChar && type != ftVarchar)
                values << QVariant();
            else
                values << QVariant(l->text());
        }
    }
    return values;
}

void TSQLEditor::AssignProcedureValues(TIBXSQLDA& params)
{
    const QVariantList values = ProcedureInputValues();
    // Each value goes to the marker at the same position; a marker the prepared statement does not
    // know is skipped.
    for (int i = 0; i < m_procMarkers.size() && i < values.size(); ++i)
        if (TIBXSQLVAR* var = params.FindByName(m_procMarkers.at(i)))
            var->SetAsVariant(values.at(i));
}

// ---- Get Plan Only, Commit, Rollback ----

void TSQLEditor::GetOnlyPlanActionExecute()
{
    if (IsRunning() || m_counting)
        return;
    // The caption shows the text the plan is read for.
    setWindowTitle(SQLEditorCaption(SQLText->Text()));
    try {
        if (Query->Prepared())
            Query->Unprepare();
        Query->SetSQL(SQLText->Text());
        StartTran();
        SetTransactionActions(true);
        Query->SetParamCheck(true);
        Query->Prepare();
    } catch (const EIBError& e) {
        Query->Unprepare();
        ShowError(e.Message());
        return;
    }
    // Only a plain SELECT gets a plan here; every other type, SELECT FOR UPDATE included, gets the
    // message.
    if (Query->SQLType() == SQLSelect)
        Plan->setPlainText(Query->Plan().trimmed());
    else
        MessageDlg(QStringLiteral("You cannot get PLAN for this statement !"), TMsgDlgType::Error, mbOK);
    Query->Unprepare();
    // The prepared state is dropped, so a later Run prepares anew.
    m_preparedWithParams = false;
    // With AutoCommit the transaction the prepare opened is committed again; a refusal leaves the
    // actions as CommitShowingErrors set them.
    if (Options().AutoCommit && CommitShowingErrors())
        SetTransactionActions(false);
    // The statistics page is where the plan is shown.
    Pages->setCurrentWidget(TabPage3);
}

void TSQLEditor::CommitActionExecute()
{
    if (IsRunning())
        return;
    // A refused commit leaves the actions as CommitShowingErrors set them, with the work still
    // pending.
    if (CommitShowingErrors())
        SetTransactionActions(false);
}

void TSQLEditor::RollbackActionExecute()
{
    if (IsRunning())
        return;
    // A failed rollback is shown, and the actions still go off.
    try {
        DS->Close();
        Tran->Rollback();
    } catch (const EIBError& e) {
        ShowError(e.Message());
    }
    SetTransactionActions(false);
}

// ---- Result views ----

void TSQLEditor::ViewResultAs(int mode)
{
    m_resultMode = mode;
    ViewResultAsGrid->setChecked(mode == 0);
    ViewResultAsForm->setChecked(mode == 1);
    ViewResultAsText->setChecked(mode == 2);
    ResultsPages->setCurrentIndex(mode);
    // The form is built once per result and afterwards only refilled.
    if (mode == 1 && !m_formBuilt)
        BuildFormView();
    else if (mode == 1)
        FillFormView();   // the grid may have moved to another row meanwhile
    if (mode == 2 && (m_gridSource == DS ? DS->Active() : MT->Active()))
        FillTextView();
}

namespace {
// The widest text a column shows among the rows read so far (its display width), at least its name's.
int ShownWidth(const QAbstractItemModel* model, const TGridFormatDelegate* formats, int column)
{
    int width = 0;
    // Only the first TextViewRows rows count, as in the text view.
    for (int r = 0; r < model->rowCount() && r < TextViewRows; ++r)
        width = qMax(width, int(formats->DisplayText(model->index(r, column)).size()));
    return width;
}

// A binary blob whose bytes are a picture; null when they are not.
QImage PictureOf(const QVariant& value)
{
    if (value.typeId() != QMetaType::QByteArray)
        return QImage();
    // fromData guesses the format from the bytes; bytes of no known picture format give a null
    // image.
    return QImage::fromData(value.toByteArray());
}
} // namespace

void TSQLEditor::BuildFormView()
{
    // The panel goes into the scroll area only when its controls are made: controls added to a panel
    // that is already on screen stay hidden.
    auto* panel = new QWidget;
    // The scroll position is kept across the rebuild, so stepping through records does not make
    // the view jump.
    const QPoint scroll(SB2->horizontalScrollBar()->value(), SB2->verticalScrollBar()->value());
    const auto install = [this, panel] {
        delete SB2->takeWidget();
        SB2->setWidget(panel);
        m_formPanel = panel;
    };
    m_formEditors.clear();
    m_formHasPictures = false;
    m_formBuilt = true;
    // The source is DS or MT, whichever the grid shows.
    auto* model = qobject_cast<QAbstractItemModel*>(m_gridSource);
    if (!model) {
        install();
        return;
    }
    const QFontMetrics fm(panel->font());
    int nameWidth = 0;
    for (int c = 0; c < model->columnCount(); ++c)
        nameWidth = qMax(nameWidth, fm.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString() + ':'));
    // Values start 15 pixels right of the widest column name.
    const int left = nameWidth + 15;
    const int row = FormRow();
    // Without a current row, for example in an empty result, the fields are built empty.
    const bool hasRow = row < model->rowCount();
    int top = 5;
    int right = left + 400;
    for (int c = 0; c < model->columnCount(); ++c) {
        auto* label = new QLabel(model->headerData(c, Qt::Horizontal).toString() + QLatin1Char(':'), panel);
        label->move(5, top + 3);
        label->adjustSize();
        const QModelIndex index = hasRow ? model->index(row, c) : QModelIndex();
        const TGridColumnType type = FormatDelegate->ColumnType(model, c);
        const QVariant value = index.isValid() ? index.data(Qt::EditRole) : QVariant();
        const int width = ShownWidth(model, FormatDelegate, c);
        // & ~1 clears the low bit, which the client API uses to mark a nullable column, so
        // nullable blobs match too.
        const QImage picture = (type.SQLType & ~1) == SQL_BLOB ? PictureOf(value) : QImage();
        if (!picture.isNull()) {
            // A binary blob holding a picture is shown as the picture.
            auto* image = new QLabel(panel);
            image->setObjectName(QStringLiteral("FormPicture%1").arg(c));
            image->setPixmap(QPixmap::fromImage(picture));
            image->setGeometry(left, top, picture.width(), picture.height());
            m_formEditors << image;
            m_formHasPictures = true;
            right = qMax(right, left + picture.width());
            top += picture.height() + 10;
        } else if ((type.SQLType & ~1) == SQL_BLOB || width >= 200) {
            auto* memo = new QPlainTextEdit(panel);
            memo->setReadOnly(true);
            memo->setGeometry(left, top, 400, 50);
            memo->setPlainText(index.isValid() ? FormatDelegate->DisplayText(index) : QString());
            m_formEditors << memo;
            top += 55;
        } else {
            auto* edit = new QLineEdit(panel);
            edit->setReadOnly(true);
            // The edit's width is display characters times the width of "A" plus 1: 10 characters
            // with "A" 7 pixels wide give 80, before the frame is added.
            int w = qMax(width, 1) * (fm.horizontalAdvance(QLatin1Char('A')) + 1);
            if (w < 16)
                w = 20;
            // Room for the frame and margins of the edit around its text.
            w += edit->sizeHint().width() - fm.horizontalAdvance(QString(17, QLatin1Char('x')));
            edit->setGeometry(left, top, qMax(w, 20), edit->sizeHint().height());
            // Alignment is read from row 0 as the column's alignment.
            if (FormatDelegate->IsRightAligned(model->index(0, c)))
                edit->setAlignment(Qt::AlignRight);
            edit->setText(index.isValid() ? FormatDelegate->DisplayText(index) : QString());
            m_formEditors << edit;
            right = qMax(right, left + edit->width());
            top += 25;
        }
    }
    panel->setMinimumSize(right + 20, top + 5);
    install();
    // The scroll position comes back once the new panel is in place.
    SB2->horizontalScrollBar()->setValue(scroll.x());
    SB2->verticalScrollBar()->setValue(scroll.y());
}

void TSQLEditor::FillFormView()
{
    auto* model = qobject_cast<QAbstractItemModel*>(m_gridSource);
    if (!model || !m_formBuilt)
        return;
    // Pictures differ in size from record to record: their rows are laid out again.
    if (m_formHasPictures) {
        // A rebuild also fills every field, so nothing is left to do here.
        BuildFormView();
        return;
    }
    const int row = FormRow();
    for (int c = 0; c < m_formEditors.size(); ++c) {
        const QModelIndex index = row < model->rowCount() ? model->index(row, c) : QModelIndex();
        // A picture appearing in a column built as a memo also needs the layout rebuilt.
        if (index.isValid() && (FormatDelegate->ColumnType(model, c).SQLType & ~1) == SQL_BLOB &&
            !PictureOf(index.data(Qt::EditRole)).isNull()) {
            BuildFormView();
            return;
        }
        const QString text = index.isValid() ? FormatDelegate->DisplayText(index) : QString();
        if (auto* e = qobject_cast<QLineEdit*>(m_formEditors.at(c)))
            e->setText(text);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(m_formEditors.at(c)))
            m->setPlainText(text);
    }
}

int TSQLEditor::FormRow() const
{
    const QModelIndex current = MainGrid->currentIndex();
    // With no current grid cell the form shows row 0.
    return current.isValid() ? current.row() : 0;
}

void TSQLEditor::MoveFormRecord(int where)
{
    auto* model = qobject_cast<QAbstractItemModel*>(m_gridSource);
    if (!model)
        return;
    // Last on DS first reads every remaining row, so it reaches the true last row.
    if (where == 3 && model == DS && ReadRestOfResult() != TResultReader::TOutcome::AllRead)
        return;   // stopped, refused or gone: the grid stays where it was
    // last is 0 for an empty result, and the grid is then left alone.
    const int last = qMax(0, model->rowCount() - 1);
    const int current = FormRow();
    // row starts as last, which where == 3 keeps.
    int row = last;
    switch (where) {
    case 0: row = 0; break;
    case 1: row = qMax(0, current - 1); break;
    case 2: row = qMin(last, current + 1); break;
    default: break;
    }
    if (model->rowCount() > 0)
        ShowGridRow(MainGrid, model->index(row, 0));
    FillFormView();
}

void TSQLEditor::FillTextView()
{
    // Cleared first, so a missing source leaves the view empty.
    ResultsText->SetText(QString());
    auto* model = qobject_cast<QAbstractItemModel*>(m_gridSource);
    if (!model)
        return;
    QList<TTextColumn> columns;
    for (int c = 0; c < model->columnCount(); ++c) {
        TTextColumn col;
        col.Name = model->headerData(c, Qt::Horizontal).toString();
        col.RightAligned = TGridDisplayFormats::IsRightAligned(FormatDelegate->ColumnType(model, c));
        columns << col;
    }
    QList<QStringList> rows;
    // Only the first TextViewRows rows are shown.
    for (int r = 0; r < model->rowCount() && r < TextViewRows; ++r) {
        QStringList row;
        for (int c = 0; c < columns.size(); ++c) {
            const QString text = FormatDelegate->DisplayText(model->index(r, c));
            // A column's display width is the longest text it shows among these rows.
            columns[c].DisplayWidth = qMax(columns[c].DisplayWidth, int(text.size()));
            row << text;
        }
        rows << row;
    }
    // Lines are joined with CR LF.
    ResultsText->SetText(ResultTextLines(columns, rows).join(QLatin1String("\r\n")));
}

void TSQLEditor::CalcRecordCountClick()
{
    // Only a DS result is counted; a procedure's outputs in MT need no count.
    if (m_gridSource != DS || !DS->Active())
        return;
    if (ReadRestOfResult() == TResultReader::TOutcome::AllRead)
        RecordCount->setText(QString::number(DS->RecordCount()));
}

TResultReader::TOutcome TSQLEditor::ReadRestOfResult()
{
    using TOutcome = TResultReader::TOutcome;
    // A count already running, or a worker, gives Stopped without a second read.
    if (m_counting || IsRunning())
        return TOutcome::Stopped;
    // A closed or fully read result counts as read at once.
    if (!DS->Active() || DS->AllFetched())
        return TOutcome::AllRead;
    m_counting = true;
    // SetRunning puts the tool bar to rest, all but Stop, which ends the read through m_reader.
    SetRunning(true);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    TOutcome outcome = TOutcome::Stopped;
    QString error;
    try {
        // The count box shows the rows read so far as the read goes on.
        outcome = m_reader->ReadToEnd(*DS, [this](int rows) { RecordCount->setText(QString::number(rows)); });
    } catch (const EIBError& e) {
        error = e.Message();   // the rows read before it stay
    }
    // Gone means the reader or DS went away while events were handled: only the application's
    // cursor is restored, nothing of the window is touched.
    if (outcome == TOutcome::Gone) {
        QApplication::restoreOverrideCursor();
        return outcome;
    }
    m_counting = false;
    SetRunning(false);
    SetTransactionActions(Tran->Active());
    // An unfinished read shows a +: 500 rows read before a Stop show "500+".
    RecordCount->setText(TResultReader::CountText(DS->RecordCount(), outcome == TOutcome::AllRead));
    if (error.isEmpty())
        QApplication::restoreOverrideCursor();
    else
        ShowError(error);   // which restores the cursor
    return outcome;
}

// ---- Statistics ----

void TSQLEditor::TakeStatisticsBefore(TIBDatabase* db)
{
    m_before = TStatisticsSnapshot::Before(db);
}

void TSQLEditor::TakeStatisticsAfter(TIBDatabase* db)
{
    m_after = TStatisticsSnapshot::After(db);
}

void TSQLEditor::ShowStatistics(TIBDatabase* db)
{
    // Indexed by the change's kind: kinds 0 and 1 both go to the select chart, in red and blue as
    // the legend shows, and 2 to 4 go to the insert, update and delete charts in green.
    TClxChart* charts[5] = {ChartSelect, ChartSelect, ChartInsert, ChartUpdate, ChartDelete};
    const QColor colors[5] = {Qt::red, Qt::blue, Qt::green, Qt::green, Qt::green};
    for (TClxChart* c : {ChartSelect, ChartInsert, ChartUpdate, ChartDelete})
        c->Clear();
    // Statistics are shown only when the after-snapshot was read.
    if (!m_after.Time.isValid()) {
        // Not read (see the select path): no figures rather than made-up ones.
        for (QLineEdit* box : {ExecutionTime, PageReads, PageWrites, MemoryReads, MemoryWrites})
            box->clear();
        return;
    }
    // Execution time is the time between the two snapshots, in milliseconds.
    ExecutionTime->setText(QString::number(ElapsedMs(m_before, m_after)) + QStringLiteral(" ms."));
    try {
        // A failure to name a table ends the bars; the counter boxes below are still filled.
        for (const TCounterChange& change : CounterChanges(m_before.Tables, m_after.Tables))
            charts[change.Kind]->AddBar(RelationNameById(db, change.TableId), int(change.Value), colors[change.Kind]);
    } catch (const EIBError& e) {
        qWarning("SQL editor statistics: %s", qPrintable(e.Message()));
    }
    // Each box shows the change of its counter between the two snapshots.
    PageReads->setText(QString::number(m_after.PageReads - m_before.PageReads));
    PageWrites->setText(QString::number(m_after.PageWrites - m_before.PageWrites));
    MemoryReads->setText(QString::number(m_after.Fetches - m_before.Fetches));
    MemoryWrites->setText(QString::number(m_after.Marks - m_before.Marks));
}

// ---- History ----

void TSQLEditor::UpdateHistoryActions(bool prev, bool next)
{
    PrevQueryAction->setEnabled(prev);
    NextQueryAction->setEnabled(next);
}

void TSQLEditor::AddToHistory()
{
    // Previous Query becomes available once anything is in the history.
    m_history.Add(SQLText->Text());
    PrevQueryAction->setEnabled(true);
}

void TSQLEditor::PrevQueryActionExecute()
{
    QString text = SQLText->Text();
    // At the start of the history, Previous disables itself and the editor keeps its text.
    if (!m_history.Previous(text)) {
        PrevQueryAction->setEnabled(false);
        return;
    }
    SQLText->SetText(text);
    UpdateHistoryActions(m_history.CanGoBack(), true);
}

void TSQLEditor::NextQueryActionExecute()
{
    QString text = SQLText->Text();
    // Nothing changed: the editor keeps its text.
    if (!m_history.Next(text))
        return;
    SQLText->SetText(text);
    // A fresh empty query puts the caret at its start.
    if (text.isEmpty())
        SQLText->SetCaretXY({1, 1});
    PrevQueryAction->setEnabled(true);
}

void TSQLEditor::SaveQueryHistoryActionExecute()
{
    // Cleared first, so FormCloseQuery sees true only when this call has saved.
    m_historySaved = false;
    TFileNameRequest request;
    request.Save = true;
    request.Title = QStringLiteral("Save Query History ");
    request.Filter = QStringLiteral("Query History Files (*.hist)|All Files (*)");
    request.DefaultExt = QStringLiteral("hist");
    if (!AskFileName(request))
        return;
    try {
        m_history.SaveToFile(request.FileName);
        m_historySaved = true;
    } catch (const EMessageError& e) {
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
    }
}

void TSQLEditor::LoadQueryHistoryActionExecute()
{
    TFileNameRequest request;
    request.Title = QStringLiteral("Load Query History");
    request.Filter = QStringLiteral("Query History Files (*.hist)|All Files (*)");
    request.DefaultExt = QStringLiteral("hist");
    request.MustExist = true;
    if (!AskFileName(request))
        return;
    try {
        m_history.LoadFromFile(request.FileName);
        // A loaded history ends with an empty new query, so Previous Query is available.
        PrevQueryAction->setEnabled(true);
    } catch (const EMessageError& e) {
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
    }
}

// ---- Closing ----

bool TSQLEditor::ConfirmTransactionClose()
{
    // With no open transaction there is nothing to decide.
    if (!Tran->Active())
        return true;
    // With AutoCommit the work is committed without a question; a refusal keeps the window open.
    if (Options().AutoCommit) {
        try {
            DS->Close();
            Tran->Commit();
        } catch (const EIBError& e) {
            SetTransactionActions(Tran->Active());   // rolled back
            ShowError(e.Message());
            return false;
        }
        return true;
    }
    const int answer = MessageDlg(QStringLiteral("Commit Work ?"), TMsgDlgType::Confirmation, mbYesNoCancel, mbYes);
    // Cancel keeps the window open with the transaction untouched.
    if (answer == mrCancel)
        return false;
    try {
        DS->Close();
        if (answer == mrYes)
            Tran->Commit();
        else
            Tran->Rollback();
    } catch (const EIBError& e) {
        // A refused commit is shown and the window stays, with the work still pending.
        ShowError(e.Message());
        return false;
    }
    // Committed or rolled back, the transaction is closed, so its actions go off.
    SetTransactionActions(false);
    return true;
}

void TSQLEditor::BreakOffRunForClose()
{
    // The user asked to close: a statement that may run for minutes is not waited for. It is broken off
    // as Stop does (the server undoes its work) and the window stands as after a failed run, so that
    // the questions of the close find the transaction as the user left it.
    if (!IsRunning())
        return;
    // The wait has no deadline, so the worker has ended before the questions of the close.
    BreakOffWork(QDeadlineTimer::Forever);
    SetRunning(false);
    SetTransactionActions(Tran->Active());
    QApplication::restoreOverrideCursor();
    // The window stands as after a failed run.
    SetStatus(kErrorInQuery);
}

bool TSQLEditor::FormCloseQuery()
{
    // The run is broken off first, so the questions below find no worker on the transaction.
    BreakOffRunForClose();
    // A read of the rest of the result ends with the window: the questions below close the result,
    // and the read, between two chunks, ends with it.
    if (m_counting)
        m_reader->Stop();
    // A refused or cancelled transaction question keeps the window open.
    if (!ConfirmTransactionClose())
        return false;
    if (Options().AskToSaveHistory && !m_history.IsEmpty()) {
        const int answer = MessageDlg(QStringLiteral("Do you want to save your Query History ?"),
                                      TMsgDlgType::Confirmation, mbYesNoCancel, mbYes);
        if (answer == mrCancel)
            return false;
        if (answer == mrYes) {
            SaveQueryHistoryActionExecute();
            // The window closes only once the history has been saved; a cancelled or failed save
            // keeps it open.
            return m_historySaved;
        }
    }
    return true;
}
