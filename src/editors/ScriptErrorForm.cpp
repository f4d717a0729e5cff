/*
 * Builds the modal question shown when a script statement fails and wraps it in one static call,
 * Ask. Ask either hands the question to an installed answer hook or runs the dialog. In the
 * dialog, Continue accepts and Stop rejects, so true means go on. The check box's state is copied
 * into the caller's flag after the dialog closes.
 */
#include "editors/ScriptErrorForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
std::function<bool(const QString&, bool&)>& AnswerHook()
{
    // A function-local static, so the hook exists from its first use; an empty std::function tests
    // false, which means no hook is installed.
    static std::function<bool(const QString&, bool&)> hook;
    return hook;
}
} // namespace

TScriptError::TScriptError(QWidget* parent) : QDialog(parent)
{
    setObjectName("ScriptError");
    setWindowTitle("Script Execution Error");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("The error occured during the script execution:", this));
    ErrText = new QPlainTextEdit(this);
    ErrText->setObjectName("ErrText");
    ErrText->setReadOnly(true);
    layout->addWidget(ErrText);
    layout->addWidget(new QLabel("You may continue script execution or stop it to prevent possible data loss.", this));
    IgnoreAll = new QCheckBox("Do &not stop on the next error", this);
    IgnoreAll->setObjectName("IgnoreAll");
    layout->addWidget(IgnoreAll);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ContinueBtn = new QPushButton("&Continue", this);
    ContinueBtn->setObjectName("ContinueBtn");
    StopBtn = new QPushButton("&Stop", this);
    StopBtn->setObjectName("StopBtn");
    // Stopping keeps the data safe: it is what Enter does.
    StopBtn->setDefault(true);
    StopBtn->setAutoDefault(true);
    ContinueBtn->setAutoDefault(false);
    buttons->addWidget(ContinueBtn);
    buttons->addWidget(StopBtn);
    layout->addLayout(buttons);
    // Accept makes exec() return QDialog::Accepted, which Ask turns into true; reject, which
    // QDialog also uses for Escape and for closing the window, gives false.
    connect(ContinueBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(StopBtn, &QPushButton::clicked, this, &QDialog::reject);
    resize(480, 300);
}

bool TScriptError::Ask(QWidget* parent, const QString& errorText, bool& IgnoreAllErrors)
{
    // With a hook installed no window is built; the hook returns the answer and writes the
    // ignore-all flag through its reference.
    if (AnswerHook())
        return AnswerHook()(errorText, IgnoreAllErrors);
    TScriptError dialog(parent);
    dialog.ErrText->setPlainText(errorText);
    dialog.StopBtn->setFocus();
    const bool goOn = dialog.exec() == QDialog::Accepted;
    // The flag is read whatever button ended the dialog, so checking the box and then pressing
    // Stop still reports it as checked.
    IgnoreAllErrors = dialog.IgnoreAll->isChecked();
    return goOn;
}

// Passing an empty function removes the hook, and Ask shows the window again.
void TScriptError::SetAnswerHook(std::function<bool(const QString&, bool&)> hook) { AnswerHook() = std::move(hook); }
