/*
 * Keeps a status bar in step with a TSynEdit. The constructor lays out four panels, follows the
 * editor's caret signal to refresh the position and mode panels, and watches the editor's keys so
 * that a bare Insert toggles the insert mode.
 */
#include "editors/CaretStatusBar.h"

#include <QKeyEvent>

#include "platform/synedit/SynEdit.h"

TCaretStatusBar::TCaretStatusBar(TSynEdit* editor, QWidget* parent) : TElStatusBar(parent), m_editor(editor)
{
    AddPanel(100, false);
    // Wide enough for "99999:9999".
    AddPanel(qMax(80, fontMetrics().horizontalAdvance(QStringLiteral("99999:9999")) + 12), false);
    AddPanel(100, false);
    AddPanel(0, false, true);
    editor->installEventFilter(this);
    connect(editor, &QsciScintilla::cursorPositionChanged, this, &TCaretStatusBar::UpdatePanels);
    UpdatePanels();
}

void TCaretStatusBar::UpdatePanels()
{
    const TBufferCoord caret = m_editor->CaretXY();
    const QString position = QStringLiteral("%1:%2").arg(caret.Line).arg(caret.Char);
    // Each panel is set again only when its text differs, so a signal that leaves line, column and
    // mode as they were causes no SetPanelText call.
    if (PanelText(CaretPanel) != position)
        SetPanelText(CaretPanel, position);
    const QString mode = m_editor->InsertMode() ? QStringLiteral("Insert") : QStringLiteral("Overwrite");
    if (PanelText(InsertModePanel) != mode)
        SetPanelText(InsertModePanel, mode);
}

bool TCaretStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only a plain Insert is handled: with Shift or Ctrl held, the key goes on to the editor.
        // Returning true keeps this key from the editor.
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            m_editor->SetInsertMode(!m_editor->InsertMode());
            UpdatePanels();
            return true;
        }
    }
    return TElStatusBar::eventFilter(watched, event);
}
