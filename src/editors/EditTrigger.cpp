/*
 * Edits a trigger in one of two modes: parameter mode, where the name, table, style, position,
 * active flag and local variables sit in their own controls and the CREATE or ALTER statement is
 * built from them, and full-text mode, where the editor's text is run as the statement. InitEditor
 * fills the relation and charset lists and takes the mode from the options. LoadObject reads the
 * trigger, forces full text for triggers that are not single-event table triggers, and fills
 * either the text alone or all controls. Compile hands over to CompileFullText or
 * CompileParameters; each runs the statement and the description statements through one set of
 * steps and moves the caret to where the server reported an error. ApplyMode is re-run after init,
 * load and show, so the panels' visibility follows the current mode.
 */
#include "editors/EditTrigger.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/Options.h"
#include "core/SQLUtils.h"
#include "editors/CaretStatusBar.h"
#include "editors/ParamListCommands.h"
#include "sqltools/ServerErrorCaret.h"
#include "model/DBObjects.h"
#include "model/SQLTrigger.h"
#include "windowbase/OptionsHook.h"
#include "sqltools/CodeTemplatesStorage.h"
#include "sqltools/EditorRelatedFuncs.h"
#include "sqltools/SynEditKestrin.h"
#include "sqltools/SynKestrinSyn.h"

namespace {

// The name of the trigger a statement creates or alters ("CREATE TRIGGER name", also RECREATE and
// CREATE OR ALTER), as written; empty when the text does not start so.
QString TriggerNameInText(const QString& text)
{
    static const QRegularExpression head(
        QStringLiteral("^(?:\\s|/\\*.*?\\*/|--[^\\n]*\\n)*(?:CREATE\\s+OR\\s+ALTER|RECREATE|CREATE|ALTER)\\s+TRIGGER\\s+"
                       "(\"(?:[^\"]|\"\")+\"|[^\\s(]+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = head.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Only these triggers fit the six-entry style list of parameter mode; LoadObject opens every other
// trigger in full-text mode.
bool IsSingleEventTableTrigger(const TSQLTrigger& t)
{
    return t.DBTriggerType == 0 && t.UTStyles.isEmpty();
}

} // namespace

TTriggerEditor::TTriggerEditor(QWidget* parent) : TBaseObjectEditor(parent)
{
    setObjectName(QStringLiteral("TriggerEditor"));
    setWindowTitle(QStringLiteral("Trigger Editor"));
    SetInitialSize(720, 540);
    // The base editor owns the trigger through SQLObject, and Trigger() casts it back.
    SQLObject = std::make_unique<TSQLTrigger>();

    m_fullTextAction = NewEditorAction(this, "FullTextAction", QStringLiteral("Full Object Metadata"), 32);
    m_fullTextAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    AddEditorToolAction(m_fullTextAction);
    ToolBar()->insertSeparator(SaveAction());
    connect(m_fullTextAction, &QAction::triggered, this, &TTriggerEditor::FullTextActionExecute);
    m_showParamsAction = new QAction(this);
    m_showParamsAction->setObjectName(QStringLiteral("ShowParamsAction"));
    m_showParamsAction->setShortcut(Qt::Key_F12);
    AddAction(m_showParamsAction);
    // F12 flips the checkbox, and its toggled signal runs ShowParamsClick, so the key and a click
    // take the same path.
    connect(m_showParamsAction, &QAction::triggered, this, [this] { m_showParams->toggle(); });

    BuildNamePanel();
    auto* layout = new QVBoxLayout(TabEdit());
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Vertical, TabEdit());
    m_splitter->setObjectName(QStringLiteral("SplitterMain"));
    layout->addWidget(m_splitter);
    BuildTopPanel(m_splitter);
    m_sqlText = new TSynEditKestrin(m_splitter);
    m_sqlText->setObjectName(QStringLiteral("SQLText"));
    if (SharedSyntax())
        m_sqlText->SetHighlighter(SharedSyntax());
    // The keyboard templates expand in the text.
    m_autoComplete = new TSynAutoComplete(this);
    m_autoComplete->AddEditor(m_sqlText);
    m_splitter->setStretchFactor(1, 1);

    m_statusBar = new TCaretStatusBar(m_sqlText, ClientArea());
    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    ClientArea()->layout()->addWidget(m_statusBar);

    // Every edit marks the editor modified; loads go through SetTextSilently so that filling the
    // text does not.
    connect(m_sqlText, &QsciScintilla::textChanged, this, &TTriggerEditor::MarkModified);
    // Opens the clicked word as an object of this editor's database. Unless the option to open the
    // editor is set, focus comes back here.
    m_sqlText->OnHyperLinkClick = [this](QObject*, const QString& word) {
        OpenHyperlinkObject(word, DBIndex);
        if (!Options().General.OpenEditorOnHyperclick)
            setFocus();
    };
}

TTriggerEditor::~TTriggerEditor() = default;

void TTriggerEditor::BuildNamePanel()
{
    m_namePanel = new QWidget(ClientArea());
    m_namePanel->setObjectName(QStringLiteral("NamePanel"));
    auto* row = new QHBoxLayout(m_namePanel);
    row->addWidget(new QLabel(QStringLiteral("Trigger Name:"), m_namePanel));
    m_triggerName = new QLineEdit(m_namePanel);
    m_triggerName->setObjectName(QStringLiteral("TriggerName"));
    row->addWidget(m_triggerName, 1);
    m_showParams = new QCheckBox(QStringLiteral("Show Parameters (F12)"), m_namePanel);
    m_showParams->setObjectName(QStringLiteral("ShowParams"));
    m_showParams->setChecked(true);
    row->addWidget(m_showParams);
    InsertAbovePages(m_namePanel);
    connect(m_showParams, &QCheckBox::toggled, this, &TTriggerEditor::ShowParamsClick);
}

void TTriggerEditor::BuildTopPanel(QWidget* parent)
{
    m_panelTop = new QWidget(parent);
    m_panelTop->setObjectName(QStringLiteral("PanelTop"));
    m_panelTop->setMinimumHeight(125);
    auto* row = new QHBoxLayout(m_panelTop);

    auto* form = new QFormLayout;
    m_forTable = new QComboBox(m_panelTop);
    m_forTable->setObjectName(QStringLiteral("ForTable"));
    form->addRow(QStringLiteral("For Table:"), m_forTable);
    m_triggerStyle = new QComboBox(m_panelTop);
    m_triggerStyle->setObjectName(QStringLiteral("TriggerStyle"));
    // The index is the stored style: StoreToObject saves currentIndex as TriggerStyle and
    // LoadObject selects by it, so this order must not change.
    m_triggerStyle->addItems({QStringLiteral("Before Insert"), QStringLiteral("After Insert"),
                              QStringLiteral("Before Update"), QStringLiteral("After Update"),
                              QStringLiteral("Before Delete"), QStringLiteral("After Delete")});
    form->addRow(QStringLiteral("Trigger Style:"), m_triggerStyle);
    m_position = new QSpinBox(m_panelTop);
    m_position->setObjectName(QStringLiteral("Position"));
    m_position->setRange(0, 32767);
    form->addRow(QStringLiteral("Position:"), m_position);
    m_isActive = new QCheckBox(QStringLiteral("Active"), m_panelTop);
    m_isActive->setObjectName(QStringLiteral("IsActive"));
    m_isActive->setChecked(true);
    form->addRow(QString(), m_isActive);
    row->addLayout(form);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Local Parameters:"), m_panelTop));
    auto* bar = new QToolBar(m_panelTop);
    TParamListCommands::TActions actions;
    actions.New = NewEditorAction(this, "NewParamAction", QStringLiteral("New Parameter"), 82);
    actions.Edit = NewEditorAction(this, "EditParamAction", QStringLiteral("Edit Parameter"), 83);
    actions.Drop = NewEditorAction(this, "DropParamAction", QStringLiteral("Drop Parameter"), 84);
    actions.MoveUp = NewEditorAction(this, "MoveParamUpAction", QStringLiteral("Move Up"), 11);
    actions.MoveDown = NewEditorAction(this, "MoveParamDownAction", QStringLiteral("Move Down"), 12);
    bar->addAction(actions.New);
    bar->addAction(actions.Edit);
    bar->addAction(actions.Drop);
    bar->addSeparator();
    bar->addAction(actions.MoveUp);
    bar->addAction(actions.MoveDown);
    right->addWidget(bar);
    m_localPList = new QTreeWidget(m_panelTop);
    m_localPList->setObjectName(QStringLiteral("LocalPList"));
    m_localPList->setHeaderLabels({QStringLiteral("Parameter Name"), QStringLiteral("Type")});
    m_localPList->setColumnWidth(0, 100);
    m_localPList->setColumnWidth(1, 80);
    m_localPList->setRootIsDecorated(false);
    m_localPList->setSelectionBehavior(QAbstractItemView::SelectRows);
    right->addWidget(m_localPList);
    row->addLayout(right, 1);
    m_localCommands = new TParamListCommands(m_localPList, actions, QStringLiteral("Create Local Parameter"),
                                             [this] { MarkModified(); }, this);
    m_localCommands->SetDialogParent(this);

    // All four controls only mark the editor modified; LoadObject blocks their signals while it
    // fills them.
    connect(m_forTable, &QComboBox::currentIndexChanged, this, &TTriggerEditor::ForTableChange);
    connect(m_triggerStyle, &QComboBox::currentIndexChanged, this, &TTriggerEditor::ForTableChange);
    connect(m_isActive, &QCheckBox::clicked, this, &TTriggerEditor::ForTableChange);
    connect(m_position, &QSpinBox::valueChanged, this, &TTriggerEditor::ForTableChange);
}

TSQLTrigger* TTriggerEditor::Trigger() const
{
    return static_cast<TSQLTrigger*>(SQLObject.get());
}

QAction* TTriggerEditor::Action(const char* objectName) const
{
    return findChild<QAction*>(QLatin1String(objectName));
}

void TTriggerEditor::ShowProperties()
{
    ShowOptionsDialog(2);
}

void TTriggerEditor::OptionsChanged()
{
    TBaseObjectEditor::OptionsChanged();
    UpdateLinkWords();
    ApplyEditorOptions(m_sqlText);
    ApplyEditorOptions(MetadataText());
    FillAutoComplete(*m_autoComplete);
}

void TTriggerEditor::InitEditor()
{
    TBaseObjectEditor::InitEditor();
    // This is only the starting mode; LoadObject may still switch to full text for the loaded
    // trigger.
    m_fullText = Options().ProcedureEditorMode != 0;
    if (DBObjects()) {
        // Without the blocker, refilling the list would fire currentIndexChanged and mark the
        // editor modified.
        const QSignalBlocker block(m_forTable);
        m_forTable->clear();
        // A trigger may belong to a view as well as to a table.
        QStringList relations = DBObjects()->GetTables().Names() + DBObjects()->GetViews().Names();
        relations.sort();
        m_forTable->addItems(relations);
        QStringList charsets = DBObjects()->GetCharsets().Names();
        if (!charsets.isEmpty())
            charsets.removeFirst();   // "Database Default"
        m_localCommands->SetCharsets(charsets);
    }
    ApplyMode();
}

void TTriggerEditor::ApplyMode()
{
    // Mode 1 and the triggers only the full text can say hide the parameter controls; other full-text
    // modes keep them visible.
    const bool hide = m_fullText && (Options().ProcedureEditorMode == 1 || !IsSingleEventTableTrigger(*Trigger()));
    m_namePanel->setVisible(!hide);
    m_panelTop->setVisible(!hide && m_showParams->isChecked());
    // In full-text mode the editor already holds the whole statement, so the metadata action is
    // disabled.
    m_fullTextAction->setEnabled(!m_fullText);
}

void TTriggerEditor::FormShow()
{
    TBaseObjectEditor::FormShow();
    if (IsNew && !m_fullText)
        m_triggerName->setFocus();
    ApplyMode();
}

void TTriggerEditor::ShowParamsClick()
{
    // isVisibleTo(this) gives the answer before the window is shown as well. The parameters panel
    // is never shown while the name panel is hidden.
    m_panelTop->setVisible(m_showParams->isChecked() && m_namePanel->isVisibleTo(this));
}

void TTriggerEditor::ForTableChange()
{
    MarkModified();
}

void TTriggerEditor::SetTextSilently(const QString& text)
{
    // Blocks textChanged, so a load leaves the editor unmodified.
    const QSignalBlocker block(m_sqlText);
    m_sqlText->SetText(text);
}

void TTriggerEditor::LoadObject()
{
    TSQLTrigger* t = Trigger();
    t->SetName(ObjectName);
    t->LoadFromDB();
    if (!IsSingleEventTableTrigger(*t))
        m_fullText = true;
    if (m_fullText) {
        QString ddl;
        // The statement text is rebuilt from the trigger just read from the database.
        TSQLTrigger::BuildTriggerDDL(t, IsNew, ddl);
        SetTextSilently(ddl);
    } else {
        SetTextSilently(t->Source);
        // The blockers keep these loads from reaching ForTableChange and marking the editor
        // modified.
        const QSignalBlocker b1(m_triggerName), b2(m_forTable), b3(m_triggerStyle), b4(m_position), b5(m_isActive);
        m_triggerName->setText(t->Name);
        // An existing trigger is changed with ALTER, so its name stays fixed.
        m_triggerName->setEnabled(false);
        // The trigger's own table or view, also when the object lists do not know it (made elsewhere
        // after they were read): a blank would be stored back as no table at all.
        if (m_forTable->findText(t->TableName, Qt::MatchExactly) < 0 && !t->TableName.isEmpty())
            m_forTable->addItem(t->TableName);
        // An empty table name finds nothing (-1), which leaves no relation selected.
        m_forTable->setCurrentIndex(m_forTable->findText(t->TableName, Qt::MatchExactly));
        // ALTER TRIGGER cannot move a trigger to another table.
        m_forTable->setEnabled(false);
        m_triggerStyle->setCurrentIndex(t->TriggerStyle);
        m_position->setValue(t->TriggerSequence);
        m_isActive->setChecked(t->IsActive);
        FillParamList(m_localPList, ParamRowsOf(t->LocalParameters));
        m_localCommands->ListChange();
    }
    ApplyMode();
    // The base class's LoadObject runs last, after every control holds the loaded values.
    TBaseObjectEditor::LoadObject();
}

void TTriggerEditor::StoreToObject()
{
    // In full-text mode the statement is the text; the definition keeps what was loaded.
    if (m_fullText)
        return;
    TSQLTrigger* t = Trigger();
    StoreParamRows(ParamRows(m_localPList), t->LocalParameters);
    t->Source = m_sqlText->Text();
    t->SetName(StoredNameOf(m_triggerName->text()));
    // With no style selected, currentIndex is -1; qMax stores 0, the first entry.
    t->TriggerStyle = quint8(qMax(0, m_triggerStyle->currentIndex()));
    t->TableName = m_forTable->currentText();
    t->IsActive = m_isActive->isChecked();
    t->TriggerSequence = m_position->value();
}

bool TTriggerEditor::Compile()
{
    return m_fullText ? CompileFullText() : CompileParameters();
}

void TTriggerEditor::PlaceCaret(int line, int column)
{
    // The coordinate takes the column first. Both values are clamped to at least 1.
    m_sqlText->SetCaretXY(TBufferCoord{qMax(1, column), qMax(1, line)});
    m_sqlText->setFocus();
}

bool TTriggerEditor::CompileFullText()
{
    const QString text = m_sqlText->Text();
    TEditorStatement statement{text};
    statement.ParamCheck = false;
    statement.Terminator = QStringLiteral("^");
    QList<TEditorStatement> statements{statement};
    // A new trigger is named by its own text; an existing one by its quoted stored name. When no
    // name is found, no description statements are added and none is stored.
    const QString name = IsNew ? TriggerNameInText(text) : QuoteIdentifier(ObjectName, TNameKind::Stored, SQLDialect);
    if (!name.isEmpty())
        statements << DescriptionStatements(QStringLiteral("TRIGGER"), name, IsNew);
    TStatementSteps steps = Steps();
    if (!steps.Run(statements)) {
        // The failed statement's position is mapped back into the editor text, taking the failing
        // charset into account.
        const TErrorCaret caret = steps.ShowErrorInEditorTerms(text, [&](const TErrorCaret& at) {
            return StatementCaretOf(at, text, steps.FailedCharset());
        });
        if (caret.Found)
            PlaceCaret(caret.Line, caret.Column);
        return false;
    }
    if (!name.isEmpty())
        DescriptionStored();
    if (IsNew)
        ObjectCreated(StoredObjectName(name, SQLDialect));
    MarkUnmodified();
    return true;
}

bool TTriggerEditor::ValidateName()
{
    const QString name = m_triggerName->text();
    // Only names of 1 to 31 characters reach the validity check; 32 characters gives "too long".
    if (!name.isEmpty() && name.size() < 32)
        return CheckNameField(m_triggerName, QStringLiteral(" is not valid Trigger name"));
    ErrorBox(name.isEmpty() ? QStringLiteral("Trigger name cannot be empty !") : QStringLiteral("Trigger Name too long !"));
    m_triggerName->setFocus();
    return false;
}

bool TTriggerEditor::CompileParameters()
{
    if (!ValidateName())
        return false;
    // An unchanged trigger is not compiled, and the caller gets false just as for a failure.
    if (!Modified)
        return false;
    StoreToObject();
    TStatementSteps steps = Steps();
    steps.SelectDatabase();
    QString ddl;
    // The description goes as COMMENT ON, not as a comment in the text.
    Trigger()->WithoutDescriptionComments([&] { TSQLTrigger::BuildTriggerDDL(Trigger(), IsNew, ddl); });
    TEditorStatement statement{ddl};
    statement.ParamCheck = false;
    statement.Terminator = QStringLiteral("^");
    const QString quoted = QuoteIdentifier(Trigger()->Name, TNameKind::Stored, SQLDialect);
    // The trigger statement runs first, then the description statements, all in one run; a failure
    // anywhere stops the save.
    if (!steps.Run(QList<TEditorStatement>{statement} + DescriptionStatements(QStringLiteral("TRIGGER"), quoted, IsNew))) {
        // The server counts over the generated CREATE or ALTER TRIGGER; the editor holds the body.
        const TErrorCaret caret = steps.ShowErrorInEditorTerms(ddl, [&](const TErrorCaret& at) {
            return BodyCaretOf(at, ddl, Trigger()->Source, steps.FailedCharset());
        });
        if (caret.Found)
            PlaceCaret(caret.Line, caret.Column);
        return false;
    }
    DescriptionStored();
    if (IsNew) {
        // After creation the name and table are locked, as for a loaded trigger.
        m_triggerName->setEnabled(false);
        m_forTable->setEnabled(false);
        ObjectCreated(Trigger()->Name);
    }
    MarkUnmodified();
    return true;
}

void TTriggerEditor::FullTextActionExecute()
{
    // Only the body is taken from the editor here, so the shown metadata has unsaved body edits
    // while the other fields keep their last stored values.
    Trigger()->Source = m_sqlText->Text();
    QString ddl;
    Trigger()->GetDDL(ddl);
    ShowFullMetadata(QStringLiteral("Full Trigger Metadata"), ddl);
}

QWidget* TTriggerEditor::NameField() const
{
    return m_triggerName;
}
