#pragma once
// TShortcutEdit: an edit that takes one key combination. Pressing a key shows the shortcut made of it
// and the modifiers held; the key goes nowhere else (not to the dialog's buttons, not to shortcuts,
// not to focus changes). The value is the options file's 16-bit code (TemplateShortcut.h).
#include <QLineEdit>

class TShortcutEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TShortcutEdit(QWidget* parent = nullptr);

    quint16 ShortCut() const { return m_code; }
    void SetShortCut(quint16 code);

protected:
    bool event(QEvent* event) override;

private:
    quint16 m_code = 0;
};
