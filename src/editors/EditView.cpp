/*
 * Holds a view's whole CREATE VIEW statement in one highlighted text editor, with a caret status
 * bar below it and keyboard templates wired to it. LoadObject fills the text from the DDL the view
 * object produces, and Compile parses the name back out of that text, checks it, and runs the
 * statement together with the description statements as one list of steps. When the parsed name
 * matches the loaded name, CompileStatement turns the leading CREATE VIEW into CREATE OR ALTER
 * VIEW, keeping any comments before it.
 */
#include "editors/EditView.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/Options.h"
#include "core/SQLUtils.h"
#include "editors/CaretStatusBar.h"
#include "model/SQLView.h"
#include "sqltools/CodeTemplatesStorage.h"
#include "sqltools/EditorRelatedFuncs.h"
#include "sqltools/SynEditKestrin.h"
#include "sqltools/SynKestrinSyn.h"

// The metadata page is hidden, and a hyperlink click in the text opens the clicked word as an
// object in this editor's database.
TViewEditor::TViewEditor(QWidget* parent) : TBaseObjectEditor(parent)
{
    setObjectName(QStringLiteral("ViewEditor"));
    setWindowTitle(QStringLiteral("View Editor"));
    SetInitialSize(640, 460);
    SQLObject = std::make_unique<TSQLView>();
    auto* layout = new QVBoxLayout(TabEdit());
    layout->setContentsMargins(0, 0, 0, 0);
    m_sqlText = new TSynEditKestrin(TabEdit());
    m_sqlText->setObjectName(QStringLiteral("SQLText"));
    if (SharedSyntax())
        m_sqlText->SetHighlighter(SharedSyntax());
    layout->addWidget(m_sqlText);
    // The keyboard templates expand in the text.
    m_autoComplete = new TSynAutoComplete(this);
    m_autoComplete->AddEditor(m_sqlText);
    HidePage(TabMetadata());
    m_statusBar = new TCaretStatusBar(m_sqlText, ClientArea());
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    ClientArea()->layout()->addWidget(m_statusBar);
    connect(m_sqlText, &QsciScintilla::textChanged, this, &TViewEditor::SQLTextChange);
    m_sqlText->OnHyperLinkClick = [this](QObject*, const QString& word) { OpenHyperlinkObject(word, DBIndex); };
}

TSQLView* TViewEditor::View() const
{
    return static_cast<TSQLView*>(SQLObject.get());
}

void TViewEditor::SQLTextChange()
{
    MarkModified();
}

void TViewEditor::OptionsChanged()
{
    TBaseObjectEditor::OptionsChanged();
    UpdateLinkWords();
    ApplyEditorOptions(m_sqlText);
    FillAutoComplete(*m_autoComplete);
}

void TViewEditor::LoadObject()
{
    View()->SetName(ObjectName);
    View()->LoadFromDB();
    QString ddl;
    View()->GetDDL(ddl);
    // Signals are blocked while the loaded DDL goes in, so textChanged does not reach
    // SQLTextChange and mark a freshly loaded view as modified; the earlier blocking state is
    // restored rather than forced off.
    const bool blocked = m_sqlText->blockSignals(true);
    m_sqlText->SetText(ddl);
    m_sqlText->blockSignals(blocked);
    TBaseObjectEditor::LoadObject();
}

QString TViewEditor::CompileStatement(const QString& text, const QString& parsedName, const QString& editedName)
{
    if (editedName.isEmpty() || parsedName != editedName)
        return text;
    // Comments may stand before the statement.
    static const QRegularExpression createView(
        QStringLiteral("^((?:\\s|/\\*.*?\\*/|--[^\\n]*\\n)*)CREATE\\s+VIEW\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString result = text;
    const QRegularExpressionMatch m = createView.match(result);
    if (m.hasMatch())
        result.replace(m.capturedStart(), m.capturedLength(), m.captured(1) + QStringLiteral("CREATE OR ALTER VIEW"));
    return result;
}

bool TViewEditor::Compile()
{
    TSQLView* view = View();
    // Parsing sets view->Name from the text, and that name is checked for emptiness and validity
    // before anything runs.
    view->ParseCreateStatement(m_sqlText->Text());
    const QString typedName = view->Name;
    if (typedName.isEmpty()) {
        ErrorBox(QStringLiteral("View name cannot be empty !"));
        return false;
    }
    if (!IsValidObjectName(typedName)) {
        ErrorBox(QLatin1Char('"') + typedName + QStringLiteral("\" is not valid view name !"));
        return false;
    }
    // Comparisons with ObjectName use this stored form of the name, while the description
    // statements get the name as typed.
    const QString name = StoredObjectName(typedName, SQLDialect);
    view->SetName(name);
    TStatementSteps steps = Steps();
    steps.SelectDatabase();
    const QString editedName = IsNew ? QString() : ObjectName;
    const TEditorStatement create{CompileStatement(m_sqlText->Text(), name, editedName)};
    // A view the text gives another name is a new one, without a description yet.
    const bool newView = IsNew || name != ObjectName;
    // The create statement and the description statements run as one list; on failure the error is
    // shown, and ObjectName and the modified state stay as they were.
    if (!steps.Run(QList<TEditorStatement>{create} + DescriptionStatements(QStringLiteral("VIEW"), typedName, newView))) {
        steps.ShowError();
        return false;
    }
    DescriptionStored();
    // This compares against the old ObjectName, so it has to come before ObjectName is overwritten
    // on the next line.
    if (IsNew || name != ObjectName)
        ObjectCreated(name);
    ObjectName = name;
    MarkUnmodified();
    return true;
}

// A new view is named in its CREATE VIEW text.
QWidget* TViewEditor::NameField() const
{
    // The text editor takes focus as the name field because no separate name box exists.
    return m_sqlText;
}
