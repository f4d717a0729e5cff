#pragma once
// TTriggerEditor: creates and alters triggers. In parameter-list mode the name, table, style, position,
// active flag and local variables are edited apart from the body, and the CREATE or ALTER TRIGGER
// statement is built from them; in full-text mode (option ProcedureEditorMode other than 0) one editor
// holds the whole statement, which runs unchanged. A trigger that is none of the six single-event
// styles (several events, database and DDL triggers) always opens in full-text mode with its own text.
#include "editors/BaseEditor.h"

class QCheckBox;
class QLineEdit;
class QComboBox;
class QSpinBox;
class QSplitter;
class QTreeWidget;
class TCaretStatusBar;
class TParamListCommands;
class TSynAutoComplete;
class TSQLTrigger;

class TTriggerEditor : public TBaseObjectEditor {
    Q_OBJECT
public:
    explicit TTriggerEditor(QWidget* parent = nullptr);
    ~TTriggerEditor() override;

    TSQLTrigger* Trigger() const;
    bool FullTextMode() const { return m_fullText; }

    QLineEdit* TriggerName() const { return m_triggerName; }
    QCheckBox* ShowParams() const { return m_showParams; }
    QWidget* PanelTop() const { return m_panelTop; }
    QWidget* NamePanel() const { return m_namePanel; }
    QComboBox* ForTable() const { return m_forTable; }
    QComboBox* TriggerStyle() const { return m_triggerStyle; }
    QSpinBox* Position() const { return m_position; }
    QCheckBox* IsActive() const { return m_isActive; }
    QTreeWidget* LocalPList() const { return m_localPList; }
    TParamListCommands* LocalCommands() const { return m_localCommands; }
    TSynEditKestrin* SQLText() const { return m_sqlText; }
    TSynAutoComplete* AutoComplete() const { return m_autoComplete; }
    TCaretStatusBar* StatusBar() const { return m_statusBar; }
    QAction* FullTextAction() const { return m_fullTextAction; }
    QAction* Action(const char* objectName) const;

    int GetTabImageIndex() const override { return 71; }
    QWidget* NameField() const override;
    void ShowProperties() override;
    void OptionsChanged() override;
    void InitEditor() override;
    void StoreToObject() override;
    void LoadObject() override;
    bool Compile() override;

public slots:
    void ShowParamsClick();
    void ForTableChange();
    void FullTextActionExecute();

protected:
    void FormShow() override;

private:
    void BuildNamePanel();
    void BuildTopPanel(QWidget* parent);
    void ApplyMode();
    void SetTextSilently(const QString& text);
    bool ValidateName();
    bool CompileFullText();
    bool CompileParameters();
    void PlaceCaret(int line, int column);

    bool m_fullText = false;
    QWidget* m_namePanel = nullptr;
    QLineEdit* m_triggerName = nullptr;
    QCheckBox* m_showParams = nullptr;
    QWidget* m_panelTop = nullptr;
    QComboBox* m_forTable = nullptr;
    QComboBox* m_triggerStyle = nullptr;
    QSpinBox* m_position = nullptr;
    QCheckBox* m_isActive = nullptr;
    QTreeWidget* m_localPList = nullptr;
    TParamListCommands* m_localCommands = nullptr;
    QSplitter* m_splitter = nullptr;
    TSynEditKestrin* m_sqlText = nullptr;
    TCaretStatusBar* m_statusBar = nullptr;
    TSynAutoComplete* m_autoComplete = nullptr;
    QAction* m_fullTextAction = nullptr;
    QAction* m_showParamsAction = nullptr;
};
