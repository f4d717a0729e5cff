#pragma once
// TCaretStatusBar: the status bar of the editors that hold an SQL text (view, trigger, procedure). Four
// panels: an empty one, the caret position "line:column", the insert mode ("Insert" or "Overwrite",
// toggled by the Insert key) and one that takes the rest of the width.
#include "platform/eltree/ElStatusBar.h"

class TSynEdit;

class TCaretStatusBar : public TElStatusBar {
    Q_OBJECT
public:
    enum { CaretPanel = 1, InsertModePanel = 2 };

    TCaretStatusBar(TSynEdit* editor, QWidget* parent);

    // Shows the caret position and the insert mode of the editor now.
    void UpdatePanels();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TSynEdit* m_editor;
};
