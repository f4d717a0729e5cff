/*
 * Edits a generator through a two-row form of name and value, with the description page hidden.
 * LoadObject reads the generator from the database into the fields, and any later edit of either
 * field marks the editor modified. Compile checks the value, stores the fields into the generator
 * object and runs its statements in one TStatementSteps run: for a new generator the create
 * statement, plus a set-value statement when the value is not zero; for an existing one only the
 * set-value statement.
 */
#include "editors/EditGenerator.h"

#include <QFormLayout>
#include <QLineEdit>

#include "core/Dialogs.h"
#include "model/SQLGenerator.h"
#include "windowbase/OptionsHook.h"

TGeneratorEditor::TGeneratorEditor(QWidget* parent) : TBaseObjectEditor(parent)
{
    setObjectName(QStringLiteral("GeneratorEditor"));
    setWindowTitle(QStringLiteral("Edit Generator"));
    SetInitialSize(332, 190);
    SQLObject = std::make_unique<TSQLGenerator>();
    auto* form = new QFormLayout(TabEdit());
    m_genName = new QLineEdit(TabEdit());
    m_genName->setObjectName(QStringLiteral("GenName"));
    form->addRow(QStringLiteral("Generator &Name:"), m_genName);
    // The value starts at "0", so a new generator whose value is left alone gets only the create
    // statement.
    m_genValue = new QLineEdit(QStringLiteral("0"), TabEdit());
    m_genValue->setObjectName(QStringLiteral("GenValue"));
    form->addRow(QStringLiteral("&Value:"), m_genValue);
    HidePage(TabDescription());
    connect(m_genName, &QLineEdit::textChanged, this, &TGeneratorEditor::GenNameChange);
    connect(m_genValue, &QLineEdit::textChanged, this, &TGeneratorEditor::GenNameChange);
}

TSQLGenerator* TGeneratorEditor::Generator() const
{
    return static_cast<TSQLGenerator*>(SQLObject.get());
}

void TGeneratorEditor::ShowProperties()
{
    ShowOptionsDialog(0);
}

void TGeneratorEditor::FormShow()
{
    TBaseObjectEditor::FormShow();
    if (IsNew)
        m_genName->setFocus();
    else {
        m_genValue->setFocus();
        m_genValue->selectAll();
    }
}

void TGeneratorEditor::GenNameChange()
{
    MarkModified();
}

bool TGeneratorEditor::ParseValue(const QString& text, qint64& value)
{
    bool ok = false;
    // Surrounding spaces are trimmed first; empty text, a fraction such as "1.5" or a number
    // beyond 64 bits makes toLongLong report failure.
    value = text.trimmed().toLongLong(&ok);
    return ok;
}

void TGeneratorEditor::StoreToObject()
{
    qint64 value = 0;
    // An unparsable value leaves the object's Value as it was; Compile rejects such a value before
    // it gets here.
    if (ParseValue(m_genValue->text(), value))
        Generator()->Value = value;
    Generator()->SetName(StoredNameOf(m_genName->text()));
}

void TGeneratorEditor::LoadObject()
{
    Generator()->SetName(ObjectName);
    Generator()->LoadFromDB();
    // With both fields' signals blocked, these setText calls do not reach GenNameChange, so
    // loading does not mark the editor modified.
    const QSignalBlocker nameBlock(m_genName), valueBlock(m_genValue);
    m_genName->setText(ObjectName);
    m_genValue->setText(QString::number(Generator()->Value));
    // Only a new generator's name can be typed; an existing one is renamed nowhere in this editor.
    m_genName->setEnabled(IsNew);
    TBaseObjectEditor::LoadObject();
}

bool TGeneratorEditor::Compile()
{
    // Nothing to write for an unchanged generator; a new one is still to be created.
    if (!Modified && !IsNew)
        return true;
    qint64 value = 0;
    if (!ParseValue(m_genValue->text(), value)) {
        ShowMessage(QStringLiteral("Generator Value is not valid."));
        return false;
    }
    StoreToObject();
    QList<TEditorStatement> statements;
    QString text;
    if (IsNew) {
        Generator()->GetDDL(text);
        statements << TEditorStatement{text};
        // A typed value of 0 gives one statement and a value of 5 gives two: create, then set to
        // 5.
        if (value != 0) {
            TSQLGenerator::GeneratorSetValueDDL(Generator(), text);
            statements << TEditorStatement{text};
        }
    } else {
        TSQLGenerator::GeneratorSetValueDDL(Generator(), text);
        statements << TEditorStatement{text};
    }
    TStatementSteps steps = Steps();
    if (!steps.Run(statements)) {
        steps.ShowError();
        return false;
    }
    if (IsNew) {
        // Once created, the generator's name is fixed like that of any loaded generator.
        m_genName->setEnabled(false);
        ObjectCreated(Generator()->Name);
    }
    MarkUnmodified();
    return true;
}

QWidget* TGeneratorEditor::NameField() const
{
    return m_genName;
}
