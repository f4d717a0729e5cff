/*
 * Edits a database exception: a name line and a message text. LoadObject reads the stored
 * exception and shows its message with doubled quotes undone. Compile runs create exception or
 * alter exception, together with the description statements, in one set of steps. Any edit to
 * either control marks the editor modified.
 */
#include "editors/EditException.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "core/Options.h"
#include "core/gui/FontData.h"
#include "model/SQLException.h"

namespace {
// The definition keeps the message with its quotes doubled, the form of a string literal's content.
QString DoubledQuotes(QString text)
{
    // e.g. it's becomes it''s; UndoubledQuotes turns it''s back into it's.
    return text.replace(QLatin1Char('\''), QLatin1String("''"));
}
QString UndoubledQuotes(QString text)
{
    return text.replace(QLatin1String("''"), QLatin1String("'"));
}
} // namespace

TExceptionEditor::TExceptionEditor(QWidget* parent) : TBaseObjectEditor(parent)
{
    setObjectName(QStringLiteral("ExceptionEditor"));
    setWindowTitle(QStringLiteral("Exception Editor"));
    SetInitialSize(413, 240);
    SQLObject = std::make_unique<TSQLException>();
    auto* form = new QFormLayout(TabEdit());
    m_eName = new QLineEdit(TabEdit());
    m_eName->setObjectName(QStringLiteral("EName"));
    m_eName->setMaxLength(31);
    form->addRow(QStringLiteral("Exception &Name:"), m_eName);
    m_exText = new QPlainTextEdit(TabEdit());
    m_exText->setObjectName(QStringLiteral("ExText"));
    form->addRow(QStringLiteral("&Message:"), m_exText);
    connect(m_eName, &QLineEdit::textChanged, this, &TExceptionEditor::ENameChange);
    connect(m_exText, &QPlainTextEdit::textChanged, this, &TExceptionEditor::ENameChange);
}

TSQLException* TExceptionEditor::Exception() const
{
    return static_cast<TSQLException*>(SQLObject.get());
}

void TExceptionEditor::InitEditor()
{
    TBaseObjectEditor::InitEditor();
    m_exText->setFont(ToQFont(Options().MemoFont));
}

void TExceptionEditor::FormShow()
{
    TBaseObjectEditor::FormShow();
    // Also a new exception starts unmodified: the first change enables the compile commands.
    MarkUnmodified();
}

void TExceptionEditor::ENameChange()
{
    MarkModified();
}

void TExceptionEditor::StoreToObject()
{
    // Source keeps the doubled form, and the name is kept in its stored form.
    Exception()->Source = DoubledQuotes(m_exText->toPlainText());
    Exception()->SetName(StoredNameOf(m_eName->text()));
}

void TExceptionEditor::LoadObject()
{
    Exception()->SetName(ObjectName);
    Exception()->LoadFromDB();
    // Blocking both controls keeps loading from marking the editor modified.
    const QSignalBlocker nameBlock(m_eName), textBlock(m_exText);
    m_eName->setText(ObjectName);
    m_exText->setPlainText(UndoubledQuotes(Exception()->Source));
    if (!IsNew)
        ShowReadOnly(m_eName);
    TBaseObjectEditor::LoadObject();
}

bool TExceptionEditor::Compile()
{
    if (!CheckNameField(m_eName, QStringLiteral(" is not valid exception name")))
        return false;
    const QString typedName = m_eName->text();
    StoreToObject();
    TStatementSteps steps = Steps();
    steps.SelectDatabase();
    const QString name = SQLNameOf(typedName);
    // The statement quotes the control's own text with SQLStringLiteral, not the doubled Source.
    TEditorStatement statement{(IsNew ? QStringLiteral("create exception ") : QStringLiteral("alter exception ")) + name
                               + QStringLiteral("  ") + SQLStringLiteral(m_exText->toPlainText())};
    statement.ParamCheck = false;
    // The description statements run after the create or alter in the same steps; a failure shows
    // the steps' error and leaves the editor modified.
    if (!steps.Run(QList<TEditorStatement>{statement} + DescriptionStatements(QStringLiteral("EXCEPTION"), name, IsNew))) {
        steps.ShowError();
        return false;
    }
    DescriptionStored();
    if (IsNew) {
        ShowReadOnly(m_eName);
        ObjectCreated(Exception()->Name);
    }
    MarkUnmodified();
    // Cleared so that a later compile issues alter exception.
    IsNew = false;
    return true;
}

QWidget* TExceptionEditor::NameField() const
{
    return m_eName;
}
