#pragma once
// TViewEditor: creates and changes views. The whole CREATE VIEW statement is edited as text; the name
// is taken from it at every compile. A text that names the edited view replaces it in place (CREATE OR
// ALTER VIEW), which keeps its grants and the views that use it; a new view, or another name, runs as
// written. Nothing is dropped.
#include "editors/BaseEditor.h"

class TCaretStatusBar;
class TSynAutoComplete;
class TSQLView;

class TViewEditor : public TBaseObjectEditor {
    Q_OBJECT
public:
    explicit TViewEditor(QWidget* parent = nullptr);

    TSynEditKestrin* SQLText() const { return m_sqlText; }
    TSynAutoComplete* AutoComplete() const { return m_autoComplete; }
    TCaretStatusBar* StatusBar() const { return m_statusBar; }
    TSQLView* View() const;

    int GetTabImageIndex() const override { return 69; }
    QWidget* NameField() const override;
    void OptionsChanged() override;
    void LoadObject() override;
    bool Compile() override;

    // The statement that compiles the text: CREATE VIEW of the edited view becomes CREATE OR ALTER VIEW.
    static QString CompileStatement(const QString& text, const QString& parsedName, const QString& editedName);

public slots:
    void SQLTextChange();

private:
    TSynEditKestrin* m_sqlText;
    TCaretStatusBar* m_statusBar;
    TSynAutoComplete* m_autoComplete;
};
