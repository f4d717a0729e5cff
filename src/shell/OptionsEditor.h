#pragma once
// TOptionsEditor: the options page of the code editor, with the tabs General, Color and Code
// Completion & Keyboard Templates. The Color tab edits the eleven elements of the colour table and
// shows them at once in a preview editor that has its own highlighter, so that nothing reaches the
// editors of the program before the dialog's OK.
#include <memory>

#include "shell/OptView.h"

namespace Ui { class TOptionsEditor; }
class TSynKestrinSyn;
class TSynEdit;
class QListWidget;

class TOptionsEditor : public TOptionsFrame {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOptionsEditor(QWidget* parent = nullptr);
    ~TOptionsEditor() override;
    void ReadOptions(const TOptions& options) override;
    void WriteOptions(TOptions& options) override;

    TSynEdit* Preview() const;
    TSynKestrinSyn* PreviewSyntax() const { return m_syntax; }
    QListWidget* Elements() const;

public slots:
    void ElementsClick();
    void TextFGColorClick();
    void TextBGColorClick();
    void StyleClick();
    void EditorFontClick();

private:
    void ShowColors();
    void UpdatePreview();
    int Element() const;

    Ui::TOptionsEditor* ui;
    TSynKestrinSyn* m_syntax = nullptr;
    // What the page edits until it is closed.
    TColorTable m_colors{};
    TFontData m_editorFont;
    int m_marginWidth = 0;
    int m_gutterWidth = 0;
    bool m_showingElement = false;
};
