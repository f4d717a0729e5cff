/*
 * Wraps every event delivery so that an escaping exception becomes a logged error box, and the
 * event counts as unhandled.
 */
#include "shell/GuardedApplication.h"

#include <QLoggingCategory>

#include "core/Dialogs.h"

Q_LOGGING_CATEGORY(lcGuard, "ksn.shell.guard")

TGuardedApplication::TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event)
{
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}

bool DeliverGuarded(const std::function<bool()>& deliver)
{
    QString text;
    try {
        return deliver();
    } catch (...) {
        // Only the text is kept inside the catch, so the box's own event loop runs after the
        // exception has been handled.
        text = CurrentExceptionText();
    }
    // Shown outside the handler: the box runs an event loop of its own.
    qCCritical(lcGuard, "%s", qPrintable(text));
    MessageDlg(text, TMsgDlgType::Error, mbOK);
    return false;
}
