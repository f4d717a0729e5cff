/*
 * Edits a stored procedure in one of two modes, fixed at construction from the ProcedureEditorMode
 * option. In list mode, three parameter lists (input, output, local) and a body text are combined
 * into the statement. In full-text mode the editor's text is the whole statement. LoadObject fills
 * the controls from the database with m_loading set, so the change signals do not mark the editor
 * modified. Compile hands over to CompileFullText or CompileLists; both run their statements
 * through TStatementSteps and, on failure, put the caret at the server's error position. The
 * Execute and Debug actions open an executor or a debugger window for the procedure.
 */
#include "editors/EditProcedure.h"

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/DBList.h"
#include "editors/BusyCursor.h"
#include "core/Dialogs.h"
#include "core/Options.h"
#include "core/SQLUtils.h"
#include "editors/ParamListCommands.h"
#include "editors/ProcedureCompile.h"
#include "editors/CaretStatusBar.h"
#include "sqltools/ServerErrorCaret.h"
#include "model/DBObjects.h"
#include "model/SQLProcedure.h"
#include "platform/eltree/ElStatusBar.h"
#include "platform/ibx/IBError.h"
#include "windowbase/OptionsHook.h"
#include "sqltools/CodeTemplatesStorage.h"
#include "sqltools/DebugProcedure.h"
#include "sqltools/Debugs.h"
#include "sqltools/EditorRelatedFuncs.h"
#include "sqltools/SQL_Editor.h"
#include "sqltools/SynEditKestrin.h"
#include "sqltools/SynKestrinSyn.h"

namespace {

// A function-local static shared by every editor; when it is set, ProcExecActionExecute hands it
// the database index and the procedure name instead of opening the executor.
std::function<void(int, const QString&)>& ExecuteHook()
{
    static std::function<void(int, const QString&)> hook;
    return hook;
}

struct TListText {
    const char* kind;       // Input, Output, Local
    const char* listName;
};
// Indexed by list tag minus one (1 input, 2 output, 3 local); kind forms the action names and
// listName is the tree's object name.
const TListText kLists[3] = {{"Input", "InputPList"}, {"Output", "OutputPList"}, {"Local", "LocalPList"}};

} // namespace

void TProcedureEditor::SetExecuteHook(std::function<void(int, const QString&)> hook) { ExecuteHook() = std::move(hook); }

TProcedureEditor::TProcedureEditor(QWidget* parent) : TBaseObjectEditor(parent)
{
    setObjectName(QStringLiteral("ProcedureEditor"));
    setWindowTitle(QStringLiteral("Stored Procedure Editor"));
    SQLObject = std::make_unique<TSQLProcedure>();
    // Any non-zero mode means full text for this window's whole life; mode 1 also hides the name
    // panel and the lists in FormShow.
    m_fullText = Options().ProcedureEditorMode != 0;

    ProcExecAction = NewEditorAction(this, "ProcExecAction", QStringLiteral("Execute Procedure"), 4);
    // Execution stays off until LoadObject or a successful compile has given the window a
    // procedure.
    ProcExecAction->setEnabled(false);
    SQLDebugger = NewEditorAction(this, "SQLDebugger", QStringLiteral("Debug Procedure"), 63);
    FullTextAction = NewEditorAction(this, "FullTextAction", QStringLiteral("Full Object Metadata"), 32);
    FullTextAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    AddEditorToolAction(ProcExecAction);
    AddEditorToolAction(SQLDebugger);
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    ToolBar()->insertAction(SaveAction(), separator);
    AddEditorToolAction(FullTextAction);
    connect(ProcExecAction, &QAction::triggered, this, &TProcedureEditor::ProcExecActionExecute);
    connect(SQLDebugger, &QAction::triggered, this, &TProcedureEditor::SQLDebuggerExecute);
    connect(FullTextAction, &QAction::triggered, this, &TProcedureEditor::FullTextActionExecute);

    BuildNamePanel();
    BuildEditPage();
}

TProcedureEditor::~TProcedureEditor()
{
    // Unregisters the text widget that BuildEditPage handed to the autocomplete object.
    AutoComplete->RemoveEditor(SQLText);
}

TSQLProcedure* TProcedureEditor::Procedure() const { return static_cast<TSQLProcedure*>(SQLObject.get()); }

TParamListCommands* TProcedureEditor::ListCommands(int tag) const
{
    // Tags outside 1 to 3 give null, which AddParameter uses to ignore them.
    return tag >= 1 && tag <= 3 ? m_lists[tag - 1] : nullptr;
}

Ts_debug* TProcedureEditor::DebuggerWindow() const { return m_debugger.data(); }

void TProcedureEditor::BuildNamePanel()
{
    NamePanel = new QWidget(this);
    NamePanel->setObjectName(QStringLiteral("NamePanel"));
    auto* layout = new QHBoxLayout(NamePanel);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel(QStringLiteral("Procedure &Name:"), NamePanel);
    ProcName = new QLineEdit(NamePanel);
    ProcName->setObjectName(QStringLiteral("ProcName"));
    label->setBuddy(ProcName);
    ShowParams = new QCheckBox(QStringLiteral("Show Parameters (F12)"), NamePanel);
    ShowParams->setObjectName(QStringLiteral("ShowParams"));
    ShowParams->setChecked(true);
    layout->addWidget(label);
    layout->addWidget(ProcName, 1);
    layout->addWidget(ShowParams);
    InsertAbovePages(NamePanel);

    // textChanged also fires for setText from code, so MarkIfLoaded skips it while m_loading is
    // set.
    connect(ProcName, &QLineEdit::textChanged, this, &TProcedureEditor::MarkIfLoaded);
    connect(ShowParams, &QCheckBox::toggled, this, &TProcedureEditor::ShowParamsClick);
    ShowParamsAction = new QAction(this);
    ShowParamsAction->setObjectName(QStringLiteral("ShowParamsAction"));
    ShowParamsAction->setShortcut(QKeySequence(Qt::Key_F12));
    // F12 toggles the check box, and its toggled signal then shows or hides the lists through
    // ShowParamsClick.
    connect(ShowParamsAction, &QAction::triggered, this, [this] { ShowParams->toggle(); });
    AddAction(ShowParamsAction);
    // With the option NoQuotes the name is typed in upper case (the server would upper-case it anyway).
    connect(ProcName, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (Options().General.NoQuotes && text != text.toUpper()) {
            // Replacing the text would move the cursor to the end, so its position is kept and put
            // back; textEdited does not fire for this setText, so it does not recurse.
            const int at = ProcName->cursorPosition();
            ProcName->setText(text.toUpper());
            ProcName->setCursorPosition(at);
        }
    });
}

QWidget* TProcedureEditor::BuildListPart(int tag, const QString& caption, QTreeWidget*& list)
{
    // The tag must be 1 to 3, as the three BuildEditPage calls pass.
    const TListText& t = kLists[tag - 1];
    auto* part = new QWidget(PanelTop);
    auto* layout = new QVBoxLayout(part);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(new QLabel(caption, part));
    auto* bar = new QToolBar(part);
    bar->setIconSize(QSize(16, 16));
    layout->addWidget(bar);
    list = new QTreeWidget(part);
    list->setObjectName(QLatin1String(t.listName));
    list->setProperty("Tag", tag);
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("Parameter Name"), QStringLiteral("Type")});
    list->setColumnWidth(0, 100);
    list->setColumnWidth(1, 80);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(list);

    const QString kind = QLatin1String(t.kind);
    const QString lower = kind.toLower() == QLatin1String("local") ? QStringLiteral("Local") : kind;
    TParamListCommands::TActions a;
    a.New = NewEditorAction(this, qPrintable(QStringLiteral("New%1Parameter").arg(kind)), QStringLiteral("New"), 82);
    a.New->setToolTip(QStringLiteral("Create %1 Parameter").arg(lower));
    a.Edit = NewEditorAction(this, qPrintable(QStringLiteral("Edit%1Parameter").arg(kind)), QStringLiteral("Edit"), 83);
    a.Edit->setToolTip(QStringLiteral("Change %1 Parameter").arg(lower));
    a.Drop = NewEditorAction(this, qPrintable(QStringLiteral("Drop%1Parameter").arg(kind)), QStringLiteral("Drop"), 84);
    a.Drop->setToolTip(QStringLiteral("Delete %1 Parameter").arg(lower));
    // The move actions are named by the numeric tag and the others by the kind: tag 2 gives
    // "MoveParameterUp2" but "NewOutputParameter".
    a.MoveUp = NewEditorAction(this, qPrintable(QStringLiteral("MoveParameterUp%1").arg(tag)), QStringLiteral("Move Up"), 11);
    a.MoveDown =
        NewEditorAction(this, qPrintable(QStringLiteral("MoveParameterDown%1").arg(tag)), QStringLiteral("Move Down"), 12);
    bar->addAction(a.New);
    bar->addAction(a.Edit);
    bar->addAction(a.Drop);
    bar->addSeparator();
    bar->addAction(a.MoveUp);
    bar->addAction(a.MoveDown);
    // Before the commands connect theirs: a declaration the dialog cannot show is not opened in it.
    GuardDeclarations(list, a.Edit);
    auto* commands = new TParamListCommands(list, a, QStringLiteral("Create %1 Parameter").arg(lower),
                                            [this] { MarkModified(); }, this);
    commands->SetDialogParent(this);
    m_lists[tag - 1] = commands;
    return part;
}

void TProcedureEditor::BuildEditPage()
{
    auto* layout = new QVBoxLayout(TabEdit());
    layout->setContentsMargins(0, 0, 0, 0);
    SplitterMain = new QSplitter(Qt::Vertical, TabEdit());
    SplitterMain->setObjectName(QStringLiteral("SplitterMain"));
    PanelTop = new QWidget(SplitterMain);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    auto* top = new QHBoxLayout(PanelTop);
    top->setContentsMargins(2, 2, 2, 2);
    top->addWidget(BuildListPart(1, QStringLiteral("Input Parameters:"), InputPList), 1);
    top->addWidget(BuildListPart(2, QStringLiteral("Output Parameters:"), OutputPList), 1);
    top->addWidget(BuildListPart(3, QStringLiteral("Local Parameters:"), LocalPList), 1);
    SQLText = new TSynEditKestrin(SplitterMain);
    SQLText->setObjectName(QStringLiteral("SQLText"));
    if (SharedSyntax())
        SQLText->SetHighlighter(SharedSyntax());
    SplitterMain->addWidget(PanelTop);
    SplitterMain->addWidget(SQLText);
    // The text takes the extra height when the splitter grows; the lists keep theirs.
    SplitterMain->setStretchFactor(1, 1);
    layout->addWidget(SplitterMain);
    // The keyboard templates expand in the text.
    AutoComplete = new TSynAutoComplete(this);
    AutoComplete->AddEditor(SQLText);
    BuildStatusBar(ClientArea());
    connect(SQLText, &QsciScintilla::textChanged, this, &TProcedureEditor::MarkIfLoaded);
    SQLText->OnHyperLinkClick = [this](QObject*, const QString& word) {
        // A clicked word opens that object in the same database; unless the option says otherwise,
        // focus comes back to this editor.
        OpenHyperlinkObject(word, DBIndex);
        if (!Options().General.OpenEditorOnHyperclick)
            setFocus();
    };
}

void TProcedureEditor::BuildStatusBar(QWidget* parent)
{
    // Caret position and insert mode come from the shared caret bar; panel 0 shows the modified state
    // and the last one the editing mode.
    StatusBar = new TCaretStatusBar(SQLText, parent);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    // The mode panel is written once, since the mode cannot change after construction.
    StatusBar->SetPanelText(3, m_fullText ? QStringLiteral("Full text: the statement is compiled as written")
                                          : QStringLiteral("Parameter lists: the statement is built from the lists"));
    parent->layout()->addWidget(StatusBar);
}

void TProcedureEditor::ShowModifiedState()
{
    StatusBar->SetPanelText(0, Modified ? QStringLiteral("Modified") : QString());
}

void TProcedureEditor::MarkModified()
{
    // Overridden so that every change of the modified state also updates status panel 0.
    TBaseObjectEditor::MarkModified();
    ShowModifiedState();
}

void TProcedureEditor::MarkUnmodified()
{
    TBaseObjectEditor::MarkUnmodified();
    ShowModifiedState();
}

void TProcedureEditor::GuardDeclarations(QTreeWidget* list, QAction* edit)
{
    // Both the Edit action and a double-click are checked, since either opens the parameter
    // dialog.
    connect(edit, &QAction::triggered, this, [this, list] { RefuseDeclarationEdit(list); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this, list] { RefuseDeclarationEdit(list); });
}

// A local declared with an initial value, as a cursor or a sub-routine keeps its text as declared; the
// parameter dialog could only replace it by a plain variable, so it is changed in full-text mode.
bool TProcedureEditor::RefuseDeclarationEdit(QTreeWidget* list)
{
    QTreeWidgetItem* item = list->currentItem();
    // A row without a declaration text is left to the normal edit, which proceeds.
    if (!item || ParamRowOf(item).Declaration.isEmpty())
        return false;
    MessageDlg(QStringLiteral("\"%1\" is declared as\r\n%2\r\nChange it in the full-text mode of the editor.")
                   .arg(item->text(0), ParamRowOf(item).Declaration.trimmed()),
               TMsgDlgType::Information, mbOK);
    // The list's own command finds no row and does nothing; the row is selected again afterwards.
    const QSignalBlocker block(list);
    // With the list's signals blocked, clearing the current item goes unnoticed, and the commands'
    // Edit handler that follows finds no row.
    list->setCurrentItem(nullptr);
    // The zero-delay timer selects the row again only after the current trigger has been fully
    // handled.
    QTimer::singleShot(0, list, [list, item] { list->setCurrentItem(item); });
    return true;
}

void TProcedureEditor::MarkIfLoaded()
{
    if (!m_loading)
        MarkModified();
}

void TProcedureEditor::FormShow()
{
    TBaseObjectEditor::FormShow();
    if (IsNew)
        ProcName->setFocus();
    // Mode 1 is full text only: there are no name field or lists to show, and no switch to the
    // metadata view.
    if (Options().ProcedureEditorMode == 1) {
        NamePanel->hide();
        PanelTop->hide();
        FullTextAction->setEnabled(false);
    }
}

void TProcedureEditor::ShowProperties()
{
    TBaseMDIForm::ShowProperties();
    ShowOptionsDialog(2);
}

void TProcedureEditor::InitEditor()
{
    TBaseObjectEditor::InitEditor();
    // The parameter dialog offers the database's character sets after "Default".
    QStringList charsets;
    // Without a valid database index or object list, the parameter dialogs get an empty character
    // set list.
    if (DBIndex >= 0 && DBObjects()) {
        charsets = DBObjects()->GetCharsets().Names();
        if (!charsets.isEmpty())
            charsets.removeFirst();   // "Database Default"
    }
    for (TParamListCommands* c : m_lists)
        c->SetCharsets(charsets);
}

void TProcedureEditor::OptionsChanged()
{
    TBaseObjectEditor::OptionsChanged();
    UpdateLinkWords();
    ApplyEditorOptions(SQLText);
    ApplyEditorOptions(MetadataText());
    FillAutoComplete(*AutoComplete);
}

void TProcedureEditor::ShowParamsClick() { PanelTop->setVisible(ShowParams->isChecked()); }

void TProcedureEditor::LoadObject()
{
    TBusyCursor busy;
    m_loading = true;
    TSQLProcedure* p = Procedure();
    p->SetName(ObjectName);
    try {
        p->LoadFromDB();
    } catch (...) {
        m_loading = false;
        throw;
    }
    // In full-text mode the whole create or alter statement goes into the text and the name field
    // is left alone; in list mode the text holds only the body and the lists are filled.
    if (m_fullText) {
        QString text;
        TSQLProcedure::BuildProcedureDDL(p, IsNew, text);
        SQLText->SetText(text);
    } else {
        SQLText->SetText(p->Source);
        ProcName->setText(ObjectName);
        ProcName->setEnabled(false);
        FillParamList(InputPList, ParamRowsOf(p->InputParameters));
        FillParamList(OutputPList, ParamRowsOf(p->OutputParameters));
        FillParamList(LocalPList, ParamRowsOf(p->LocalParameters));
        for (TParamListCommands* c : m_lists)
            c->ListChange();
    }
    // The descriptions as loaded; CompileLists passes them to ProcedureCompileStatements to
    // compare against the edited ones.
    m_storedDescriptions = TProcedureDescriptions::Of(*p);
    m_loading = false;
    ProcExecAction->setEnabled(true);
    TBaseObjectEditor::LoadObject();
}

void TProcedureEditor::StoreToObject()
{
    TSQLProcedure* p = Procedure();
    // In full-text mode the statement is the definition: the loaded object stays as it was.
    if (m_fullText)
        return;
    // The list rows replace the object's three parameter lists, and the body always ends with a
    // line break.
    StoreParamRows(ParamRows(InputPList), p->InputParameters);
    StoreParamRows(ParamRows(OutputPList), p->OutputParameters);
    StoreParamRows(ParamRows(LocalPList), p->LocalParameters);
    p->Source = BodyWithFinalLineBreak(SQLText->Text());
    p->SetName(ProcName->text());
}

void TProcedureEditor::AddParameter(int tag, QTreeWidgetItem* before)
{
    if (TParamListCommands* c = ListCommands(tag))
        c->AddParameter(before);
}

bool TProcedureEditor::ValidateName()
{
    const QString name = ProcName->text();
    QString error;
    if (name.isEmpty())
        error = QStringLiteral("Procedure name cannot be empty !");
    else if (name.size() >= 32)
        error = QStringLiteral("Procedure Name too long !");
    else if (!IsValidObjectName(name))
        error = QLatin1Char('"') + name + QStringLiteral("\" is not valid procedure name");
    if (error.isEmpty())
        return true;
    ErrorBox(error);
    ProcName->setFocus();
    return false;
}

void TProcedureEditor::PutCaret(int line, int column)
{
    // TBufferCoord takes the column first, then the line.
    SQLText->SetCaretXY(TBufferCoord{column, line});
    SQLText->setFocus();
}

// A failed compile: the server counts its positions over the statement it was sent, which the editor
// holds only in part (the body) or with other column units (bytes); the message shows them as the
// editor's line and column, and the caret goes to the first.
void TProcedureEditor::ShowCompileError(const TStatementSteps& steps, const QString& ddl,
                                        const std::function<TErrorCaret(const TErrorCaret&)>& inEditor)
{
    const TErrorCaret at = steps.ShowErrorInEditorTerms(ddl, inEditor);
    // When the error position cannot be mapped into the editor's text, the message is still shown
    // but the caret stays put.
    if (at.Found)
        PutCaret(at.Line, at.Column);
}

bool TProcedureEditor::Compile()
{
    if (m_fullText)
        return CompileFullText();
    return CompileLists();
}

bool TProcedureEditor::CompileFullText()
{
    TBusyCursor busy;
    TStatementSteps steps = Steps();
    steps.SelectDatabase();
    QList<TEditorStatement> statements;
    TEditorStatement ddl;
    // The text is sent as written, with "^" as its terminator and no parameter check.
    ddl.Text = SQLText->Text();
    ddl.ParamCheck = false;
    ddl.Terminator = QStringLiteral("^");
    statements << ddl;
    // The name of a new procedure is inside the text; an existing one's description goes when it changed.
    if (!IsNew)
        for (TEditorStatement comment : DescriptionStatements(QStringLiteral("PROCEDURE"), SQLNameOf(ObjectName))) {
            comment.ParamCheck = false;
            statements << comment;
        }
    if (!steps.Run(statements)) {
        ShowCompileError(steps, ddl.Text, [&](const TErrorCaret& at) {
            // Positions are mapped over the statement as sent, using the character set of the
            // failed step for the byte-to-column conversion.
            return StatementCaretOf(at, ddl.Text, steps.FailedCharset());
        });
        return false;
    }
    if (!IsNew) {
        DescriptionStored();
        // The stored procedure description is noted so the next compile does not send it again.
        m_storedDescriptions.Procedure = Procedure()->Description;
    }
    if (IsNew)
        TakeCreatedName(ddl.Text);
    // Execution stays off while the window has no object name, for instance when no name could be
    // read from the created text.
    ProcExecAction->setEnabled(!ObjectName.isEmpty());
    MarkUnmodified();
    return true;
}

// A procedure created from the full text is named by the text: the window takes that name, so that
// the next compile's description, Execute Procedure and Debug find the procedure.
void TProcedureEditor::TakeCreatedName(const QString& statement)
{
    const QString name = ProcedureNameInText(statement, SQLDialect);
    if (name.isEmpty()) {
        ObjectCreated();
        return;
    }
    // The earlier m_loading value is kept and restored, so the setText that follows does not mark
    // the editor modified, whatever state the caller was in.
    const bool loading = m_loading;
    m_loading = true;
    ProcName->setText(name);
    m_loading = loading;
    ProcName->setEnabled(false);
    ObjectCreated(name);
}

bool TProcedureEditor::CompileLists()
{
    // An unchanged procedure is not compiled, and the call returns false.
    if (!ValidateName() || !Modified)
        return false;
    TBusyCursor busy;
    StoreToObject();
    TSQLProcedure* p = Procedure();
    // The text names the procedure as the server will store it (existing: as stored).
    const QString stored = StoredNameOf(ProcName->text());
    p->SetName(stored);
    TStatementSteps steps = Steps();
    steps.SelectDatabase();
    QList<TEditorStatement> statements;
    for (const QString& text : ProcedureCompileStatements(*p, IsNew, m_storedDescriptions)) {
        TEditorStatement s;
        s.Text = text;
        s.ParamCheck = false;
        // Only the first statement, the create or alter, gets the "^" terminator; the description
        // statements after it keep the default.
        if (statements.isEmpty())
            s.Terminator = QStringLiteral("^");
        statements << s;
    }
    // The first statement is the procedure DDL; its error positions are mapped back into the body
    // text the editor holds.
    const QString ddl = statements.first().Text;
    if (!steps.Run(statements)) {
        ShowCompileError(steps, ddl, [&](const TErrorCaret& at) {
            return BodyCaretOf(at, ddl, p->Source, steps.FailedCharset());
        });
        return false;
    }
    m_storedDescriptions = TProcedureDescriptions::Of(*p);
    DescriptionStored();
    if (IsNew) {
        ObjectCreated(stored);
        ProcName->setEnabled(false);
    }
    ProcExecAction->setEnabled(true);
    MarkUnmodified();
    return true;
}

void TProcedureEditor::ProcExecActionExecute()
{
    // The stored object name is preferred; before creation, the typed name in its stored form is
    // used.
    const QString name = ObjectName.isEmpty() ? StoredNameOf(ProcName->text()) : ObjectName;
    if (ExecuteHook()) {
        ExecuteHook()(DBIndex, name);
        return;
    }
    OpenProcedureExecutor(DBIndex, name);
}

std::unique_ptr<TSQLProcedure> TProcedureEditor::EditedProcedure()
{
    // A new object is built from the controls, so the loaded Procedure() is left unchanged by a
    // debug session.
    auto p = std::make_unique<TSQLProcedure>();
    StoreParamRows(ParamRows(InputPList), p->InputParameters);
    StoreParamRows(ParamRows(OutputPList), p->OutputParameters);
    StoreParamRows(ParamRows(LocalPList), p->LocalParameters);
    p->Source = BodyWithFinalLineBreak(SQLText->Text());
    p->SetName(ProcName->text());
    return p;
}

void TProcedureEditor::SQLDebuggerExecute()
{
    TDBList* list = DBList();
    TIBDatabase* database = list ? list->GetDatabase(DBIndex) : nullptr;
    // Without a connected database the action does nothing and shows no message.
    if (!database || !database->Connected())
        return;
    auto* w = new Ts_debug(this);
    m_debugger = w;
    w->DBIndex = DBIndex;
    try {
        w->SetDatabase(DBIndex, database, SQLDialect);
        if (m_fullText) {
            // The statement is not taken apart here: the debugger works on the procedure as stored.
            Ts_debug::InitTraceTarget(DBIndex, QuoteIdentifier(ObjectName, TNameKind::Stored, SQLDialect), w);
        } else {
            const std::unique_ptr<TSQLProcedure> p = EditedProcedure();
            AddProcedureVariables(w->Engine.Vars, *p);
            w->RefreshVariables();
            w->Engine.LoadExceptionList();
            w->ProcedureName = ProcName->text();
            w->SetBodyLines(ProcedureBodyLines(*p));
            w->BuildInitialValuesPage();
            w->ParseProcedureBody();
        }
    } catch (const EIBError& e) {
        // On a server error the half-initialised window is deleted before the message is shown.
        delete w;
        ShowMessage(e.Message());
        return;
    }
    w->ShowAsChild();
}

void TProcedureEditor::FullTextActionExecute()
{
    // Only the body is taken from the editor; the parameters are those last stored into the object
    // by loading or compiling.
    Procedure()->Source = BodyWithFinalLineBreak(SQLText->Text());
    QString text;
    Procedure()->GetDDL(text);
    ShowFullMetadata(QStringLiteral("Full Procedure Metadata"), text);
    setFocus();
}

QWidget* TProcedureEditor::NameField() const
{
    return ProcName;
}
