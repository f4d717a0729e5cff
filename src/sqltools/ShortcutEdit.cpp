/*
 * A read-only line edit that turns each key press into a template shortcut code and shows it as a
 * native key sequence. It claims shortcut overrides, presses and releases, so no other handler
 * sees the keys.
 */
#include "sqltools/ShortcutEdit.h"

#include <QKeyEvent>

#include "sqltools/TemplateShortcut.h"

TShortcutEdit::TShortcutEdit(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
}

void TShortcutEdit::SetShortCut(quint16 code)
{
    m_code = code;
    setText(TemplateShortcutToKeySequence(code).toString(QKeySequence::NativeText));
}

bool TShortcutEdit::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claimed, so that no shortcut of the window or the application takes the key.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key that TemplateShortcutOfKey maps to 0 keeps the current shortcut, but the press is
        // still swallowed.
        const quint16 code = TemplateShortcutOfKey(key->key(), key->modifiers());
        if (code)
            SetShortCut(code);
        event->accept();
        return true;
    }
    case QEvent::KeyRelease:
        event->accept();
        return true;
    default:
        return QLineEdit::event(event);
    }
}
