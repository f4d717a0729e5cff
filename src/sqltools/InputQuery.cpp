/*
 * Routes each one-line prompt either to an installed handler or to a modal Qt text dialog over the
 * active window. The handler lives in a function-local static, so it exists from first use and all
 * callers share it.
 */
#include "sqltools/InputQuery.h"

#include <QApplication>
#include <QInputDialog>

namespace {
TInputQueryHandler& Handler()
{
    static TInputQueryHandler handler;
    return handler;
}
} // namespace

bool InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    if (Handler())
        return Handler()(caption, prompt, value);
    bool ok = false;
    const QString entry = QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
    // A cancelled dialog leaves value as it was, so the caller's default survives the cancel.
    if (ok)
        value = entry;
    return ok;
}

TInputQueryHandler SetInputQueryHandler(TInputQueryHandler handler)
{
    // The old handler is moved out before the new one is moved in, so the caller gets back exactly
    // what was installed and can restore it later.
    TInputQueryHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}
