/*
 * Dialog that collects one parameter's name, type, character set and description. The type is an
 * editable combo with a fixed list and inline completion. The character set combo holds "Default"
 * at index 0 followed by the given sets, and is enabled only while the type text contains "char".
 * OK validates before accepting; Cancel and Escape reject. Execute goes through a process-wide
 * hook when one is set, which lets a caller answer the dialog without showing it.
 */
#include "editors/ProcedureParameterEditor.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Dialogs.h"

namespace {
TProcParamEditor::TExecuteHook& ExecuteHook()
{
    // Created on first use and shared by every dialog in the process.
    static TProcParamEditor::TExecuteHook hook;
    return hook;
}
} // namespace

QStringList TProcParamEditor::TypeItems()
{
    return {QStringLiteral("Integer"), QStringLiteral("Smallint"), QStringLiteral("Char"), QStringLiteral("Varchar"),
            QStringLiteral("Decimal"), QStringLiteral("Numeric"), QStringLiteral("Float"),
            QStringLiteral("Double Precision"), QStringLiteral("Date"), QStringLiteral("Blob")};
}

TProcParamEditor::TProcParamEditor(const QStringList& charsets, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProcParamEditor"));
    setWindowTitle(QStringLiteral("Parameter:"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_paramName = new QLineEdit(this);
    m_paramName->setObjectName(QStringLiteral("ParamName"));
    // The edit accepts at most 31 characters, so longer names cannot be typed.
    m_paramName->setMaxLength(31);
    form->addRow(QStringLiteral("Parameter Name:"), m_paramName);
    m_paramType = new QComboBox(this);
    m_paramType->setObjectName(QStringLiteral("ParamType"));
    m_paramType->setEditable(true);
    m_paramType->setMaxVisibleItems(12);
    m_paramType->addItems(TypeItems());
    // Starts with no type chosen, so OK demands one before it accepts.
    m_paramType->setCurrentIndex(-1);
    // Inline completion fills in the rest of a matching item, so typing "Dou" shows "Double
    // Precision".
    m_paramType->completer()->setCompletionMode(QCompleter::InlineCompletion);
    form->addRow(QStringLiteral("Type:"), m_paramType);
    layout->addLayout(form);

    auto* group = new QGroupBox(QStringLiteral("Advanced (Not Required):"), this);
    auto* groupForm = new QFormLayout(group);
    m_charSet = new QComboBox(group);
    m_charSet->setObjectName(QStringLiteral("CharSet"));
    // "Default" comes first so that index 0 means no character set; CharSetText maps it to an
    // empty string.
    m_charSet->addItem(QStringLiteral("Default"));
    m_charSet->addItems(charsets);
    m_charSetLabel = new QLabel(QStringLiteral("Charater Set:"), group);
    groupForm->addRow(m_charSetLabel, m_charSet);
    m_description = new QPlainTextEdit(group);
    m_description->setObjectName(QStringLiteral("Description"));
    groupForm->addRow(QStringLiteral("Parameter Description:"), m_description);
    layout->addWidget(group);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("Button1"));
    m_ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Button2"));
    buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole)->setObjectName(QStringLiteral("Button3"));
    layout->addWidget(buttons);
    // The buttons' own roles are not connected: OK validates first.
    connect(m_ok, &QPushButton::clicked, this, &TProcParamEditor::Button1Click);
    connect(cancel, &QPushButton::clicked, this, &TProcParamEditor::Button2Click);

    m_exitAction = new QAction(this);
    m_exitAction->setObjectName(QStringLiteral("ExitAction"));
    m_exitAction->setShortcut(Qt::Key_Escape);
    addAction(m_exitAction);
    connect(m_exitAction, &QAction::triggered, this, &TProcParamEditor::ExitActionExecute);
    connect(m_paramType, &QComboBox::currentTextChanged, this, &TProcParamEditor::ParamTypeChange);
    setSizeGripEnabled(false);
    // Run once so the enabling matches the empty starting type, which contains no "char", leaving
    // the set disabled.
    ParamTypeChange();
}

QString TProcParamEditor::CharSetText() const
{
    // Index 0 ("Default") and -1 (nothing chosen) both give an empty string; any other index gives
    // that set's name.
    return m_charSet->currentIndex() <= 0 ? QString() : m_charSet->currentText();
}

void TProcParamEditor::SetCharSetText(const QString& name)
{
    // MatchFixedString compares without case, so "utf8" finds "UTF8". An unknown or empty name
    // falls back to index 0, "Default".
    const int i = name.isEmpty() ? 0 : m_charSet->findText(name, Qt::MatchFixedString);
    m_charSet->setCurrentIndex(i < 0 ? 0 : i);
}

int TProcParamEditor::Execute()
{
    // With a hook set, exec never runs and the hook's return value becomes the result.
    if (ExecuteHook())
        return ExecuteHook()(*this);
    return exec() == QDialog::Accepted ? mrOk : mrCancel;
}

TProcParamEditor::TExecuteHook TProcParamEditor::SetExecuteHook(TExecuteHook hook)
{
    // The old hook is moved out before the new one is assigned and then returned, so the caller
    // can restore it later.
    TExecuteHook previous = std::move(ExecuteHook());
    ExecuteHook() = std::move(hook);
    return previous;
}

void TProcParamEditor::ParamTypeChange()
{
    // The check is case-insensitive: "Varchar", "CHAR(10)" and "Char" enable the set, while
    // "Integer" or "Blob" disable it.
    const bool isChar = m_paramType->currentText().toLower().contains(QLatin1String("char"));
    m_charSet->setEnabled(isChar);
    m_charSetLabel->setEnabled(isChar);
}

void TProcParamEditor::Button1Click()
{
    // On a failed check the dialog stays open and focus goes to the field to fix.
    if (m_paramName->text().isEmpty()) {
        MessageDlg(QStringLiteral("Parameter name cannot be empty !"), TMsgDlgType::Error, mbOK);
        m_paramName->setFocus();
        return;
    }
    if (m_paramType->currentText().isEmpty()) {
        MessageDlg(QStringLiteral("Parameter must have datatype !"), TMsgDlgType::Error, mbOK);
        m_paramType->setFocus();
        return;
    }
    // Reached only when both the name and the type are non-empty.
    accept();
}

void TProcParamEditor::Button2Click()
{
    reject();
}

void TProcParamEditor::ExitActionExecute()
{
    reject();
}
