/*
 * Implements the SQL debugger window for one stored procedure, with a tab of initial-value
 * editors, a read-only source editor with margin markers, a grid of watched variables, a
 * statistics grid and a result grid. The window builds its widgets, then its actions, then
 * installs callbacks on its TDebugEngine. Each stepping command runs through RunEngineCommand, and
 * AfterCommand then refreshes the caption, statistics, variables and markers from the engine's
 * state. Trace Into opens a second window for the called procedure, and the two windows are linked
 * through ParentDebugger and ChildDebugger. m_refreshing is set while the code fills widgets, so
 * that edit handlers ignore those fills.
 */
#include "Debugs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSet>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

#include "DebugBreakpoints.h"
#include "DebugProcedure.h"
#include "EditorRelatedFuncs.h"
#include "InputQuery.h"
#include "SynEditKestrin.h"
#include "SynKestrinSyn.h"
#include "core/DBList.h"
#include "core/DataM.h"
#include "core/Dialogs.h"
#include "core/Options.h"
#include "model/DBObjects.h"
#include "model/SQLProcedure.h"
#include "platform/ibx/IBDatabaseInfo.h"
#include "platform/ibx/IBError.h"

namespace {

// SetCaption joins this prefix with ProcedureName and a state text such as "(Stopped)".
const QString kTitle = QStringLiteral("SQL Debugger - ");
const QString kTraceModeMessage = QStringLiteral("Operation canceled! (debugger in trace mode) ");
const QString kTerminate = QStringLiteral("Debug Session in progress. Terminate?");

// Markers: glyphs in margin 1, line colours as background markers.
enum { mkStatement = 0, mkCurrent = 1, mkCurrentBreak = 2, mkBreak = 3, mkBreakLine = 4, mkCurrentLine = 5 };

// TCEdit's key rule: the text a key would produce must read as a number (or the start of one).
class TNumberValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Qt calls this on each edit, so a keystroke that makes the text unreadable as a number is
    // refused with a beep; Intermediate is never returned.
    State validate(QString& text, int&) const override
    {
        if (NumberEditAccepts(text))
            return Acceptable;
        QApplication::beep();
        return Invalid;
    }
};

// Shows multi-line values on one grid line, e.g. "a\r\nb" becomes "a||b"; ApplyNewValue turns "||"
// back into "\r\n", and a lone "\n" is left as it is.
QString WithBars(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("||")); }

} // namespace

// The order matters: CreateActions adds ModifyAction to VarGrid and sets the menu checks, so the
// widgets must exist first.
Ts_debug::Ts_debug(QWidget* parent)
    : TBaseMDIForm(parent)
{
    setObjectName(QStringLiteral("s_debug"));
    setWindowTitle(QStringLiteral("SQL Debugger"));
    CreateWidgets();
    CreateActions();
    WireEngine();
}

// Clears the back-pointer in whichever linked window remains, so that it does not keep a pointer
// to this destroyed window; the parent is only unlinked if it still points here.
Ts_debug::~Ts_debug()
{
    if (ChildDebugger)
        ChildDebugger->ParentDebugger = nullptr;
    if (ParentDebugger && ParentDebugger->ChildDebugger == this)
        ParentDebugger->ChildDebugger = nullptr;
}

void Ts_debug::CreateWidgets()
{
    auto* layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(ClientArea());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    // The initial-values page; BuildInitialValuesPage refills m_initGrid each time a procedure is
    // loaded.
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    auto* l3 = new QVBoxLayout(TabSheet3);
    ScrollBox1 = new QScrollArea(TabSheet3);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(true);
    l3->addWidget(ScrollBox1);
    m_initPage = new QWidget;
    m_initGrid = new QGridLayout(m_initPage);
    ScrollBox1->setWidget(m_initPage);

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto* l1 = new QVBoxLayout(TabSheet1);
    auto* split = new QSplitter(Qt::Vertical, TabSheet1);
    l1->addWidget(split);
    SIB = new TSynEditKestrin(split);
    SIB->setObjectName(QStringLiteral("SIB"));
    SIB->SetReadOnly(true);
    SynKSN = new TSynKestrinSyn(this);
    SynKSN->setObjectName(QStringLiteral("SynKSN"));
    SIB->SetHighlighter(SynKSN);
    // Margin 1 shows glyphs; mask 0x0F limits it to markers 0–3, while markers 4 and 5 act only as
    // line backgrounds.
    SIB->setMarginType(1, QsciScintilla::SymbolMargin);
    SIB->setMarginWidth(1, 16);
    SIB->setMarginSensitivity(1, true);
    SIB->setMarginSensitivity(0, true);
    SIB->setMarginMarkerMask(1, 0x0F);
    SIB->markerDefine(QsciScintilla::SmallRectangle, mkStatement);
    SIB->setMarkerBackgroundColor(QColor(0x80, 0x80, 0x80), mkStatement);
    SIB->markerDefine(QsciScintilla::RightArrow, mkCurrent);
    SIB->setMarkerBackgroundColor(Qt::blue, mkCurrent);
    SIB->markerDefine(QsciScintilla::RightArrow, mkCurrentBreak);
    SIB->setMarkerBackgroundColor(Qt::red, mkCurrentBreak);
    SIB->markerDefine(QsciScintilla::Circle, mkBreak);
    SIB->setMarkerBackgroundColor(Qt::red, mkBreak);
    SIB->DefineLineMark(mkBreakLine, Qt::red);
    SIB->DefineLineMark(mkCurrentLine, Qt::blue);
    // A click in either margin toggles a breakpoint on that zero-based line.
    connect(SIB, &QsciScintilla::marginClicked, this, [this](int, int line, Qt::KeyboardModifiers) { ToggleBreakpoint(line); });
    // Processing events lets the object editor open before the check below; unless the options
    // keep the opened editor in front, the debugger takes focus back.
    SIB->OnHyperLinkClick = [this](QObject*, const QString& word) {
        OpenHyperlinkObject(word, DBIndex);
        QCoreApplication::processEvents();
        if (!Options().General.OpenEditorOnHyperclick)
            activateWindow();
    };
    SIB->OnShowHint = [this](QObject*, int x, int y, QString& hint) { ShowEditorHint(x, y, hint); };

    // Column 0 holds names (made read-only in RefreshVariables), and column 1 holds values that
    // the user can edit in place, handled by VarGridChanged.
    VarGrid = new QTableWidget(0, 2, split);
    VarGrid->setObjectName(QStringLiteral("VarGrid"));
    VarGrid->setHorizontalHeaderLabels({QStringLiteral("Variable name"), QStringLiteral("Variable value")});
    VarGrid->horizontalHeader()->setStretchLastSection(true);
    VarGrid->verticalHeader()->hide();
    VarGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With this policy, the actions added to the grid, namely ModifyAction, form its context menu.
    VarGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(VarGrid, &QTableWidget::itemChanged, this, &Ts_debug::VarGridChanged);

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto* l2 = new QVBoxLayout(TabSheet2);
    // RefreshStatistics fills these seven columns in this order from each non-empty statement
    // node.
    StGrid = new QTableWidget(0, 7, TabSheet2);
    StGrid->setObjectName(QStringLiteral("StGrid"));
    StGrid->setHorizontalHeaderLabels({"Operator", "Count", "Time", "Insert", "Delete", "Update", "Select"});
    StGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StGrid->verticalHeader()->hide();
    l2->addWidget(StGrid);

    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    auto* l4 = new QVBoxLayout(TabSheet4);
    // Starts with one empty row, which AddResultRow fills before it appends new rows.
    RView = new QTableWidget(1, 1, TabSheet4);
    RView->setObjectName(QStringLiteral("RView"));
    RView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RView->verticalHeader()->hide();
    l4->addWidget(RView);

    // BuildInitialValuesPage later picks which of these tabs is shown first.
    PageControl1->addTab(TabSheet3, QStringLiteral("Initial value"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Debugger"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Statistic"));
    PageControl1->addTab(TabSheet4, QStringLiteral("Result"));
}

void Ts_debug::CreateActions()
{
    // Builds one action wired to a no-argument member handler, registers it on the form and, by
    // default, on the toolbar; every call below keeps that default.
    auto make = [this](QAction*& a, const char* name, const QString& caption, const QString& hint, void (Ts_debug::*handler)(),
                       bool onToolBar = true) {
        a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        AddAction(a);
        if (onToolBar)
            ToolBar()->addAction(a);
    };
    make(RunAction, "Run", "Run", "Run", &Ts_debug::Run2Click);
    RunAction->setShortcut(Qt::Key_F9);
    make(StepOverAction, "StepOver", "Step Over", "Step over", &Ts_debug::StepOver1Click);
    StepOverAction->setShortcut(Qt::Key_F8);
    make(TraceIntoAction, "TraceInto", "Trace Into", "Trace Into", &Ts_debug::TraceIntoExecute);
    TraceIntoAction->setShortcut(Qt::Key_F7);
    make(Run2CursorAction, "Run2Cursor", "Run To Cursor", "Run to cursor", &Ts_debug::Runtocursor1Click);
    Run2CursorAction->setShortcut(Qt::Key_F4);
    make(ResetAction, "Reset", "Reset", "Reset", &Ts_debug::Reset1Click);
    ResetAction->setShortcut(Qt::CTRL | Qt::Key_F2);
    ToolBar()->addSeparator();
    make(ToggleBPAction, "ToggleBP", "Toggle breakpoint", "Toggle breakpoint", &Ts_debug::Togglebreakpoint1Click);
    ToggleBPAction->setShortcut(Qt::Key_F5);
    make(BPListAction, "BPList", "Breakpoint list", "Breakpoint list", &Ts_debug::BPListClick);
    make(BPPropertyAction, "BPProperty", "Breakpoint property", "Breakpoint property", &Ts_debug::BPPropertyClick);
    make(ModifyAction, "Modify", "Modify value", "Modify value", &Ts_debug::ModifyvalueClick);
    // Also puts Modify in VarGrid's context menu.
    VarGrid->addAction(ModifyAction);
    make(VarListAction, "VarList", "Variable list", "Variable list", &Ts_debug::VarListClick);
    ToolBar()->addSeparator();
    make(SaveInitAction, "SaveInit", "Save initial value", "Save initial value", &Ts_debug::SaveinitialValue1Click);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Builds checkable items for the execution modes; SetExecMode keeps the checks in step, with
    // no action group.
    auto item = [this](QAction*& a, const QString& caption, int mode) {
        a = PopupMenu1->addAction(caption);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, mode] { SetExecMode(mode); });
    };
    item(FastItem, QStringLiteral("Fast"), emFast);
    item(AutomaticItem, QStringLiteral("Automatic"), emAutomatic);
    item(SlowItem, QStringLiteral("Slow, high quality"), emSlow);
    // Checks the item that matches the engine's current mode each time the menu opens.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { SetExecMode(Engine.ExecMode); });
    auto* button = new QToolButton(this);
    button->setToolTip(QStringLiteral("Execution type"));
    button->setText(QStringLiteral("Execution type"));
    button->setMenu(PopupMenu1);
    button->setPopupMode(QToolButton::InstantPopup);
    ToolBar()->addWidget(button);
    // New windows start in slow mode.
    SetExecMode(emSlow);
}

// Stores the mode in the engine and checks only the matching item; a value outside the three modes
// leaves all three unchecked.
void Ts_debug::SetExecMode(int mode)
{
    Engine.ExecMode = mode;
    FastItem->setChecked(mode == emFast);
    AutomaticItem->setChecked(mode == emAutomatic);
    SlowItem->setChecked(mode == emSlow);
}

// Connects the engine to this window: result rows go to the Result grid, the wait cursor follows
// busy state, and trace requests open or close child windows.
void Ts_debug::WireEngine()
{
    Engine.OnResultRow = [this](const TResultRow& row) { AddResultRow(row); };
    Engine.ProcessEvents = [] { QCoreApplication::processEvents(); };
    Engine.OnBusy = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    // The editors are read back first, so the values the engine takes include the user's latest,
    // unsaved edits.
    Engine.OnTakeInitialValues = [this](TDebugEngine& e) {
        ReadInitialValueEditors();
        return InitValues.Take(e.Vars);
    };
    Engine.OnTraceInto = [this](TDebugEngine& caller, const TTraceRequest& r) { return TraceInto(caller, r); };
    Engine.OnTraceFinished = [this](TDebugEngine&) { TraceFinished(); };
}

// Also reloads the highlighter's keywords for this database's server.
void Ts_debug::SetDatabase(int dbIndex, TIBDatabase* database, int dialect)
{
    DBIndex = dbIndex;
    Engine.SetDatabase(database);
    Engine.SetSQLDialect(dialect);
    UseServerKeywords(database);
}

// The window's own highlighter takes the keyword list of the debugged database's server, as the
// shared one does whenever the data module switches databases.
void Ts_debug::UseServerKeywords(TIBDatabase* database)
{
    // Without a connection, or when reading the version fails, the InterBase 6 list is used.
    int kind = skInterBase6;
    if (database && database->Connected()) {
        try {
            kind = ServerKindFromVersion(TIBDatabaseInfo(database).Version());
        } catch (const EIBError&) {
            // The version cannot be read: the oldest list, as the data module falls back to.
        }
    }
    // The dialect is fixed before the keyword text is set, and ReloadKeywords applies both.
    SynKSN->SetSQLDialect(sqlInterbase6);
    SynKSN->SetInternalKeywordsText(GetServerKeywords(kind));
    SynKSN->ReloadKeywords();
}

void Ts_debug::SetBodyLines(const QStringList& lines)
{
    // ParseProcedureBody reads these lines back one by one, with editor lines counted from 1.
    SIB->SetText(lines.join(QLatin1Char('\n')));
}

// Parses the text shown in the editor into the engine's statement nodes, then redraws the markers,
// since the nodes give the statement lines.
TParseResult Ts_debug::ParseProcedureBody()
{
    QStringList lines;
    for (int l = 1; l <= SIB->LineCount(); ++l)
        lines << SIB->LineText(l);
    // The engine reports its helpers' errors under the procedure's name and the lines shown here.
    Engine.ProcedureName = ProcedureName;
    const TParseResult r = Engine.ParseProcedureBody(lines);
    RefreshMarks();
    return r;
}

// Loads a procedure into the given window: its variables, exception list, body text, initial-value
// page and parsed nodes. It does nothing when the database at dbIndex is missing or not connected.
void Ts_debug::InitTraceTarget(int dbIndex, const QString& procedureName, Ts_debug* window)
{
    TDBList* list = DBList();
    if (!list || !list->GetDatabase(dbIndex) || !list->GetDatabase(dbIndex)->Connected())
        return;
    // The data module is switched to this database before the procedure is loaded.
    DM()->SelectDatabase(dbIndex);
    TSQLProcedure procedure;
    // A quoted name keeps its case without the quotes ("Foo" becomes Foo), and an unquoted one is
    // uppercased (foo becomes FOO); ProcedureName keeps the text as given.
    QString name = procedureName.trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    else
        name = name.toUpper();
    procedure.SetName(name);
    procedure.LoadFromDB();
    // The variables must exist before RefreshVariables and BuildInitialValuesPage read them, and
    // the body must be set before ParseProcedureBody reads the editor.
    AddProcedureVariables(window->Engine.Vars, procedure);
    window->RefreshVariables();
    window->Engine.LoadExceptionList();
    window->ProcedureName = procedureName;
    window->SetBodyLines(ProcedureBodyLines(procedure));
    window->BuildInitialValuesPage();
    window->ParseProcedureBody();
    window->SetCaption(QString());
}

// ---------------------------------------------------------------------------------------------------------
// The initial-values page

void Ts_debug::BuildInitialValuesPage()
{
    // Deletes the widgets of the previous procedure's rows along with their layout items.
    while (QLayoutItem* item = m_initGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    InitRowWidgets.clear();
    // The alias and procedure name select which saved initial values InitValues.Build loads;
    // without a database list or index the alias is empty.
    const QString alias = DBList() && DBIndex >= 0 ? DBList()->GetAlias(DBIndex) : QString();
    InitValues.Build(Engine.Vars, Engine.SQLDialect(), alias, ProcedureName);
    // Each load error gets its own dialog.
    for (const QString& e : InitValues.LoadErrors)
        MessageDlg(e, TMsgDlgType::Error, mbOK);

    const QStringList headers{QStringLiteral("Variable"), QStringLiteral("Type"), QStringLiteral("Null"), QStringLiteral("Value")};
    for (int c = 0; c < headers.size(); ++c) {
        auto* h = new QLabel(headers[c], m_initPage);
        QFont f = h->font();
        f.setBold(true);
        h->setFont(f);
        m_initGrid->addWidget(h, 0, c);
    }
    // Row 0 holds the headers, so variable r sits in grid row r + 1.
    for (int r = 0; r < InitValues.Rows.size(); ++r) {
        const TInitRow& row = InitValues.Rows[r];
        const int y = r + 1;
        m_initGrid->addWidget(new QLabel(row.Name, m_initPage), y, 0);
        m_initGrid->addWidget(new QLabel(row.VarType, m_initPage), y, 1);
        TInitRowWidgets w;
        w.NullBox = new QCheckBox(m_initPage);
        w.NullBox->setChecked(row.IsNull);
        m_initGrid->addWidget(w.NullBox, y, 2);
        auto* editors = new QWidget(m_initPage);
        auto* el = new QHBoxLayout(editors);
        el->setContentsMargins(0, 0, 0, 0);
        // Typing in any line edit clears that row's Null box through varChange.
        auto lineEdit = [&](const QString& text, const char* name) {
            auto* e = new QLineEdit(text, editors);
            e->setObjectName(QLatin1String(name));
            connect(e, &QLineEdit::textEdited, this, [this, r] { varChange(r); });
            el->addWidget(e);
            return e;
        };
        // Text rows get a three-line memo, Number rows get a right-aligned validated edit, and
        // date/time rows get one or two line edits.
        switch (row.Editor) {
        case TInitEditor::Text: {
            auto* memo = new QPlainTextEdit(row.Text, editors);
            memo->setObjectName(QStringLiteral("Memo"));
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            memo->setFixedHeight(memo->fontMetrics().height() * 3);
            connect(memo, &QPlainTextEdit::textChanged, this, [this, r] { varChange(r); });
            el->addWidget(memo);
            w.Editor = memo;
            break;
        }
        case TInitEditor::Number: {
            auto* e = lineEdit(row.Text, "TCEdit");
            e->setAlignment(Qt::AlignRight);
            e->setValidator(new TNumberValidator(e));
            w.Editor = e;
            break;
        }
        case TInitEditor::DateTime:
        case TInitEditor::Date:
        case TInitEditor::Time:
            // A DateTime row gets a date edit in Editor and a time edit in Editor2; a Date row
            // gets only Editor, and a Time row puts its time edit in Editor.
            if (row.Editor != TInitEditor::Time) {
                auto* d = lineEdit(row.DateText, "DateEdit");
                // The date is checked when editing ends, not on every key.
                connect(d, &QLineEdit::editingFinished, this, [this, r] { DateChange(r); });
                w.Editor = d;
            }
            // The time text is checked by MaskChange, which uses Editor2 when it is set and Editor
            // otherwise.
            if (row.Editor != TInitEditor::Date) {
                auto* t = lineEdit(row.TimeText, "TimeEdit");
                connect(t, &QLineEdit::editingFinished, this, [this, r] { MaskChange(r); });
                (w.Editor ? w.Editor2 : w.Editor) = t;
            }
            break;
        }
        el->addStretch();
        m_initGrid->addWidget(editors, y, 3);
        // Clicking Null enables or disables the row's Editor.
        connect(w.NullBox, &QCheckBox::clicked, this, [this, r] { CheckBoxClick(r); });
        InitRowWidgets << w;
    }
    // An empty stretching row after the last variable keeps the rows packed at the top.
    m_initGrid->setRowStretch(InitValues.Rows.size() + 1, 1);
    m_initGrid->setColumnStretch(3, 1);
    // With no variables to fill in, the Debugger tab opens directly.
    if (InitValues.Rows.isEmpty())
        PageControl1->setCurrentWidget(TabSheet1);
    else
        PageControl1->setCurrentWidget(TabSheet3);
}

// Enables the row's Editor only while Null is unchecked.
void Ts_debug::CheckBoxClick(int row)
{
    const TInitRowWidgets& w = InitRowWidgets[row];
    w.Editor->setEnabled(!w.NullBox->isChecked());
}

// A user edit means the value is no longer null; fills made by ShowRowValuesFromVariables are
// skipped through m_refreshing, since the memo signals on programmatic text too.
void Ts_debug::varChange(int row)
{
    if (m_refreshing)
        return;
    const TInitRowWidgets& w = InitRowWidgets[row];
    w.NullBox->setChecked(false);
    CheckBoxClick(row);
}

// CheckDateText returns an empty string for valid text; otherwise the error is shown and focus
// returns to the date edit.
bool Ts_debug::DateChange(int row)
{
    auto* e = qobject_cast<QLineEdit*>(InitRowWidgets[row].Editor);
    const QString error = CheckDateText(e->text());
    if (error.isEmpty())
        return true;
    MessageDlg(error, TMsgDlgType::Error, mbOK);
    e->setFocus();
    return false;
}

// Validates the time edit the same way as DateChange, finding it in Editor2 on DateTime rows and
// in Editor on Time rows.
bool Ts_debug::MaskChange(int row)
{
    const TInitRowWidgets& w = InitRowWidgets[row];
    auto* e = qobject_cast<QLineEdit*>(w.Editor2 ? w.Editor2 : w.Editor);
    const QString error = CheckTimeText(e->text());
    if (error.isEmpty())
        return true;
    MessageDlg(error, TMsgDlgType::Error, mbOK);
    e->setFocus();
    return false;
}

// Copies the editors back into InitValues.Rows, stopping at whichever list is shorter.
void Ts_debug::ReadInitialValueEditors()
{
    for (int r = 0; r < InitRowWidgets.size() && r < InitValues.Rows.size(); ++r) {
        TInitRow& row = InitValues.Rows[r];
        const TInitRowWidgets& w = InitRowWidgets[r];
        row.IsNull = w.NullBox->isChecked();
        // Memo text is stored with "\r\n" line breaks; every other editor built here is a
        // QLineEdit.
        auto text = [](QWidget* e) {
            if (auto* m = qobject_cast<QPlainTextEdit*>(e))
                return m->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            return qobject_cast<QLineEdit*>(e)->text();
        };
        // Each editor kind writes the field that BuildInitialValuesPage filled it from.
        switch (row.Editor) {
        case TInitEditor::Text:
        case TInitEditor::Number: row.Text = text(w.Editor); break;
        case TInitEditor::Date: row.DateText = text(w.Editor); break;
        case TInitEditor::Time: row.TimeText = text(w.Editor); break;
        case TInitEditor::DateTime:
            row.DateText = text(w.Editor);
            row.TimeText = text(w.Editor2);
            break;
        }
    }
}

// A traced window's rows show the arguments it was called with.
void Ts_debug::ShowRowValuesFromVariables()
{
    // Programmatic fills must not clear Null boxes through varChange.
    m_refreshing = true;
    for (int r = 0; r < InitRowWidgets.size() && r < InitValues.Rows.size(); ++r) {
        // Rows whose variable is missing are left as they are; only memo rows and Number rows get
        // the value text, and date and time edits are not touched.
        const TSQLVar* v = Engine.Vars.Lookup(InitValues.Rows[r].Name);
        if (!v)
            continue;
        const TInitRowWidgets& w = InitRowWidgets[r];
        w.NullBox->setChecked(v->IsNull);
        if (auto* m = qobject_cast<QPlainTextEdit*>(w.Editor))
            m->setPlainText(v->Value);
        else if (auto* e = qobject_cast<QLineEdit*>(w.Editor); e && InitValues.Rows[r].Editor == TInitEditor::Number)
            e->setText(v->Value);
    }
    m_refreshing = false;
}

// Reads the editors first, so the values saved under the alias and procedure name are the ones
// shown.
void Ts_debug::SaveinitialValue1Click()
{
    ReadInitialValueEditors();
    try {
        InitValues.Save(DBList() && DBIndex >= 0 ? DBList()->GetAlias(DBIndex) : QString(), ProcedureName);
    } catch (const EMessageError& e) {
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Captions, marks and grids

void Ts_debug::SetCaption(const QString& state)
{
    setWindowTitle(kTitle + ProcedureName + state);
}

// Marks database relation and procedure names as links; if the object list throws, the names are
// simply not linked.
void Ts_debug::FormShow()
{
    TBaseMDIForm::FormShow();
    SetCaption(QString());
    if (TDBObjects* objects = DBObjects()) {
        try {
            SynKSN->SetLinkwords(objects->GetRelationsAndProcedures().Names());
        } catch (const std::exception&) {
            // No object list without a connection: names are simply not links.
        }
    }
    ApplyEditorOptions(SIB);
}

// Clearing ResultTag makes the next RefreshVariables rebuild the variable and result grids.
void Ts_debug::hideEvent(QHideEvent* event)
{
    TBaseMDIForm::hideEvent(event);
    Engine.ResultTag.clear();   // the next refresh rebuilds the grids
}

// Takes a 1-based line; ensureLineVisible counts lines from 0.
void Ts_debug::GoToLine(int line1)
{
    SIB->SetCaretXY(TBufferCoord{1, line1});
    SIB->ensureLineVisible(line1 - 1);
}

// Redraws all markers from the engine. Statement nodes up to LastIndex with text get a grey box. A
// breakpoint line swaps that box for a red circle and gets a red background. When stopped, the
// current node's line gets an arrow, red if a breakpoint is also on that line and blue otherwise,
// and a blue background in place of the red one.
void Ts_debug::RefreshMarks()
{
    SIB->DeleteAllMarks();
    for (int i = 0; i <= Engine.Nodes.LastIndex && i < Engine.Nodes.Count(); ++i)
        if (!Engine.Nodes[i].Text.isEmpty())
            SIB->markerAdd(Engine.Nodes[i].Line, mkStatement);
    QSet<int> breakLines;
    for (const TBPoint& bp : Engine.Breakpoints) {
        breakLines << bp.Line;
        SIB->markerDelete(bp.Line, mkStatement);
        SIB->markerAdd(bp.Line, mkBreak);
        SIB->AddLineMark(bp.Line, mkBreakLine);
    }
    const int c = Engine.Nodes.CurrentIndex;
    if (Engine.SessionActive && !Engine.Running && c >= 0 && c <= Engine.Nodes.LastIndex) {
        const int line = Engine.Nodes[c].Line;
        SIB->markerDelete(line, mkStatement);
        SIB->markerDelete(line, mkBreak);
        SIB->markerAdd(line, breakLines.contains(line) ? mkCurrentBreak : mkCurrent);
        SIB->markerDelete(line, mkBreakLine);
        SIB->AddLineMark(line, mkCurrentLine);
    }
}

QString Ts_debug::VariableText(const TSQLVar& var) const { return Engine.Vars.DisplayText(var); }

// Column 0, 40 pixels wide, holds the row number; there is one more column for each output
// variable, in the order of Engine.Vars, and a single empty row to start.
void Ts_debug::RebuildResultGrid()
{
    QStringList headers{QString(QChar(0x00B9))};
    for (const TSQLVar& v : Engine.Vars)
        if (v.Kind == vkOutput)
            headers << v.Name;
    RView->clear();
    RView->setColumnCount(headers.size());
    RView->setHorizontalHeaderLabels(headers);
    RView->setColumnWidth(0, 40);
    RView->setRowCount(1);
}

// Rebuilds the grids only when ResultTag is empty, then updates every value cell, with "\r\n"
// shown as "||". Names no longer found show an empty value.
void Ts_debug::RefreshVariables()
{
    m_refreshing = true;
    if (Engine.ResultTag.isEmpty()) {
        // The tag is four letters from 'a' to 'y' (bounded(25) gives 0–24), and it is drawn again
        // while it matches a variable name.
        do {
            Engine.ResultTag.clear();
            for (int k = 0; k < 4; ++k)
                Engine.ResultTag += QChar('a' + QRandomGenerator::global()->bounded(25));
        } while (Engine.Vars.VariableExists(Engine.ResultTag));
        RebuildResultGrid();
        // Only watched variables are listed, sorted by name.
        QStringList names;
        for (const TSQLVar& v : Engine.Vars)
            if (v.Watched)
                names << v.Name;
        names.sort();
        VarGrid->setRowCount(0);
        VarGrid->setRowCount(names.size());
        for (int r = 0; r < names.size(); ++r) {
            auto* item = new QTableWidgetItem(names[r]);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            VarGrid->setItem(r, 0, item);
        }
    }
    for (int r = 0; r < VarGrid->rowCount(); ++r) {
        const TSQLVar* v = Engine.Vars.Lookup(VarGrid->item(r, 0)->text());
        const QString text = v ? WithBars(VariableText(*v)) : QString();
        if (!VarGrid->item(r, 1))
            VarGrid->setItem(r, 1, new QTableWidgetItem(text));
        else
            VarGrid->item(r, 1)->setText(text);
    }
    m_refreshing = false;
}

// Handles in-place edits of the value column; fills made during RefreshVariables are ignored.
void Ts_debug::VarGridChanged(QTableWidgetItem* item)
{
    if (m_refreshing || item->column() != 1)
        return;
    TSQLVar* v = Engine.Vars.Lookup(VarGrid->item(item->row(), 0)->text());
    if (!v)
        return;
    QString text = item->text();
    // For character types, the first and last characters are dropped unless the text is "null";
    // e.g. a five-character entry keeps its middle three.
    if (IsCharType(v->VarType) && text.compare(QLatin1String("null"), Qt::CaseInsensitive) != 0 && text.size() >= 2)
        text = text.mid(1, text.size() - 2);
    ApplyNewValue(*v, text);
}

// "null" in any case sets IsNull and keeps the old Value. Date-like text is parsed as a local
// date-time and stored as day text, and "||" becomes "\r\n". If parsing throws, the message is
// shown and the variable stays unchanged.
void Ts_debug::ApplyNewValue(TSQLVar& var, QString text)
{
    const bool isNull = text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0;
    try {
        if (!isNull && IsDateLike(var.VarType, Engine.SQLDialect()))
            text = DaysText(ReadLocalDateTime(text));
        var.IsNull = isNull;
        if (!isNull)
            var.Value = text.replace(QStringLiteral("||"), QStringLiteral("\r\n"));
    } catch (const EMessageError& e) {
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
    }
    // Queued so the grid is not rewritten inside its own itemChanged handler.
    QMetaObject::invokeMethod(this, [this] { RefreshVariables(); }, Qt::QueuedConnection);
}

// Prefills the dialog with "Null", the local date-time text, or the value with "||" for line
// breaks; Cancel changes nothing.
void Ts_debug::ModifyvalueClick()
{
    const int r = VarGrid->currentRow();
    if (r < 0)
        return;
    TSQLVar* v = Engine.Vars.Lookup(VarGrid->item(r, 0)->text());
    if (!v)
        return;
    QString text;
    if (v->IsNull)
        text = QStringLiteral("Null");
    else if (IsDateLike(v->VarType, Engine.SQLDialect()))
        text = LocalDateTimeText(ValueToDays(v->Value));
    else
        text = WithBars(v->Value);
    if (!InputQuery(QStringLiteral("Modify value"), QStringLiteral("Enter new value for  ") + v->Name, text))
        return;
    ApplyNewValue(*v, text);
    RefreshVariables();
}

// The first result reuses the single empty row left by RebuildResultGrid or
// ClearResultForNewSession; later results append rows.
void Ts_debug::AddResultRow(const TResultRow& row)
{
    int r = RView->rowCount() - 1;
    const bool reuse = RView->rowCount() == 1 && (!RView->item(0, 0) || RView->item(0, 0)->text().isEmpty());
    if (!reuse) {
        RView->insertRow(RView->rowCount());
        r = RView->rowCount() - 1;
    }
    // The final row is marked "*"; other rows show their number.
    RView->setItem(r, 0, new QTableWidgetItem(row.Final ? QStringLiteral("*") : QString::number(row.Number)));
    // Values are matched to columns by header name; outputs with no column of their name are not
    // shown.
    for (int c = 1; c < RView->columnCount(); ++c) {
        const QString header = RView->horizontalHeaderItem(c)->text();
        for (const TSQLVar& v : row.Outputs)
            if (v.Name == header)
                RView->setItem(r, c, new QTableWidgetItem(VariableText(v)));
    }
}

// Counts the non-empty nodes first to size the grid, then fills one row per node, with line breaks
// flattened to spaces.
void Ts_debug::RefreshStatistics()
{
    int rows = 0;
    for (int i = 0; i < Engine.Nodes.Count(); ++i)
        rows += Engine.Nodes[i].Text.isEmpty() ? 0 : 1;
    StGrid->setRowCount(rows);
    int r = 0;
    for (int i = 0; i < Engine.Nodes.Count(); ++i) {
        const TSQLString& n = Engine.Nodes[i];
        if (n.Text.isEmpty())
            continue;
        QString text = n.Text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QStringList cells{text, QString::number(n.ExecCount), QString::number(n.TotalTime), QString::number(n.InsertCount),
                                QString::number(n.DeleteCount), QString::number(n.UpdateCount), QString::number(n.SelectCount)};
        for (int c = 0; c < cells.size(); ++c)
            StGrid->setItem(r, c, new QTableWidgetItem(cells[c]));
        ++r;
    }
}

// Looks the word up by its normalized name and then as a quoted name; if neither is found, the
// hint is left unchanged.
void Ts_debug::ShowEditorHint(int caretX, int caretY, QString& hint)
{
    const QString word = SIB->GetWordAtRowCol(TBufferCoord{caretX, caretY});
    if (word.isEmpty())
        return;
    const TSQLVar* v = Engine.Vars.Lookup(NormalizeVariableName(word));
    if (!v)
        v = Engine.Vars.Lookup(QLatin1Char('"') + word + QLatin1Char('"'));
    if (v)
        hint = v->Name + QStringLiteral(" = ") + VariableText(*v);
}

// ---------------------------------------------------------------------------------------------------------
// Stepping

bool Ts_debug::CheckNotTraceMode()
{
    // While the engine has a child debugger, stepping here is refused with the trace-mode message.
    if (!Engine.ChildDebugger)
        return true;
    MessageDlg(kTraceModeMessage, TMsgDlgType::Error, mbOK);
    return false;
}

// Brings the window up to date after a command: caption state, caret on the current statement,
// statistics, variables and markers.
void Ts_debug::AfterCommand()
{
    if (Engine.ChildDebugger)
        SetCaption(QStringLiteral("(Trace mode)"));
    else if (Engine.SessionActive) {
        SetCaption(QStringLiteral("(Stopped)"));
        const int c = Engine.Nodes.CurrentIndex;
        if (c >= 0 && c <= Engine.Nodes.LastIndex)
            GoToLine(Engine.Nodes[c].Line + 1);
    } else
        SetCaption(QString());
    RefreshStatistics();
    RefreshVariables();
    RefreshMarks();
    // A traced window also mirrors its variables into the initial-value editors.
    if (Engine.ParentDebugger)
        ShowRowValuesFromVariables();
}

// A session about to start: the Result grid back to one empty row.
void Ts_debug::ClearResultForNewSession()
{
    // Only a command that starts a new session clears earlier results.
    if (Engine.SessionActive)
        return;
    RView->setRowCount(0);
    RView->setRowCount(1);
}

// One stepping command: "(Running)" while the engine works, the window brought up to date after it;
// a close asked for during a run closes the window once the run is over.
void Ts_debug::RunEngineCommand(const std::function<void()>& command)
{
    // The caption and markers change before the command, since the command may run for some time.
    SetCaption(QStringLiteral("(Running)"));
    RefreshMarks();
    ClearResultForNewSession();
    command();
    AfterCommand();
    // Queued so the close happens after this command has fully returned.
    if (m_closeAfterRun)
        QMetaObject::invokeMethod(this, [this] { CloseWindow(); }, Qt::QueuedConnection);
}

void Ts_debug::StepOver1Click()
{
    // Step Over and Run switch to the Debugger tab; Trace Into leaves the current tab as it is.
    PageControl1->setCurrentWidget(TabSheet1);
    if (CheckNotTraceMode())
        RunEngineCommand([this] { Engine.Step(false); });
}

void Ts_debug::TraceIntoExecute()
{
    if (CheckNotTraceMode())
        RunEngineCommand([this] { Engine.Step(true); });
}

void Ts_debug::Run2Click()
{
    PageControl1->setCurrentWidget(TabSheet1);
    if (CheckNotTraceMode())
        RunEngineCommand([this] { Engine.Run(); });
}

void Ts_debug::Runtocursor1Click()
{
    if (!CheckNotTraceMode())
        return;
    // The caret line is 1-based and node lines are 0-based; a line with no statement node does
    // nothing.
    const int target = Engine.NodeAtLine(SIB->CaretY() - 1);
    if (target >= 0)
        RunEngineCommand([this, target] { Engine.Run(target); });
}

void Ts_debug::Reset1Click()
{
    if (!CheckNotTraceMode())
        return;
    // Confirmation is asked only for an active session, and answering No keeps it.
    if (Engine.SessionActive && MessageDlg(kTerminate, TMsgDlgType::Confirmation, mbYesNo) == mrNo)
        return;
    if (!Engine.SessionActive)
        return;
    ResetWithCaller();
    AfterCommand();
}

// Resets the session; a traced window's caller is reset with it and shown as it now stands.
void Ts_debug::ResetWithCaller()
{
    // QPointer reads as null if the parent window has been destroyed in the meantime.
    QPointer<Ts_debug> parent = ParentDebugger;
    Engine.ResetSession();
    ParentDebugger = nullptr;
    if (parent) {
        // Both sides are unlinked before the parent is refreshed.
        parent->ChildDebugger = nullptr;
        parent->AfterCommand();
    }
}

// Takes a 0-based line, the same numbering the margin clicks pass in.
void Ts_debug::ToggleBreakpoint(int line0)
{
    Engine.ToggleBreakpoint(line0);
    RefreshMarks();
}

void Ts_debug::Togglebreakpoint1Click() { ToggleBreakpoint(SIB->CaretY() - 1); }

// ---------------------------------------------------------------------------------------------------------
// Trace Into

bool Ts_debug::TraceInto(TDebugEngine& caller, const TTraceRequest& request)
{
    // The child window has no parent widget and deletes itself when closed; it shares this
    // window's database and is attached to the calling engine with the call's argument and return
    // lists.
    auto* child = new Ts_debug(nullptr);
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->DBIndex = DBIndex;
    child->Engine.SetDatabase(caller.Database());
    child->UseServerKeywords(caller.Database());
    child->Engine.AttachToCaller(&caller, request.ArgumentList, request.ReturnList);
    child->ParentDebugger = this;
    ChildDebugger = child;
    InitTraceTarget(DBIndex, request.ProcedureName, child);
    child->show();
    SetCaption(QStringLiteral("(Trace mode)"));
    // The child's first step starts its session on the called procedure; this always reports the
    // trace as accepted.
    child->StepOver1Click();
    return true;
}

// The traced call ended in the child (this window): the caller moved on; this window closes itself.
void Ts_debug::TraceFinished()
{
    if (Ts_debug* parent = ParentDebugger) {
        parent->ChildDebugger = nullptr;
        parent->AfterCommand();
        parent->activateWindow();
    }
    ParentDebugger = nullptr;
    // Posting the event defers the close until control leaves the engine callback that reported
    // the finish.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(DebuggerReturnEvent)));
}

bool Ts_debug::event(QEvent* e)
{
    // The posted return event closes the window.
    if (e->type() == QEvent::Type(DebuggerReturnEvent)) {
        CloseWindow();
        return true;
    }
    return TBaseMDIForm::event(e);
}

// During a run the close is refused but remembered, and RunEngineCommand closes the window when
// the run ends. Otherwise an active session is reset after confirmation, or refused while a child
// exists; the window closes only when no session remains.
bool Ts_debug::FormCloseQuery()
{
    if (Engine.Running) {
        // Inside a run: the loop ends after its pending events; the window closes after it.
        m_closeAfterRun = true;
        ResetWithCaller();
        return false;
    }
    if (Engine.SessionActive && !Engine.ChildDebugger)
        Reset1Click();
    else if (Engine.SessionActive)
        MessageDlg(kTraceModeMessage, TMsgDlgType::Error, mbOK);
    if (Engine.ParentDebugger)
        ResetWithCaller();
    return !Engine.SessionActive;
}

// The deadline is not used; this always returns true, and a failed reset is only logged.
bool Ts_debug::BreakOffWork(QDeadlineTimer)
{
    // The session's statements run on this thread: nothing is left to wait for.
    if (!Engine.SessionActive)
        return true;
    // A run in progress stops after its pending events, as for a close during a run. A traced call's
    // window goes with its caller's session.
    try {
        ResetWithCaller();
    } catch (const EIBError& e) {
        // The connection failed: the server rolls the session back; a helper it committed stays.
        qWarning("Debug session not reset at the end: %s", qPrintable(e.Message()));
    }
    return true;
}

// Breakpoint dialogs: built in DebugBreakpoints.
void Ts_debug::BPListClick() { ShowBreakpointList(*this); }
// Built in DebugBreakpoints, like the breakpoint list above.
void Ts_debug::BPPropertyClick() { ShowBreakpointProperty(*this); }
// The variable list dialog, also built in DebugBreakpoints.
void Ts_debug::VarListClick() { ShowVariableList(*this); }
