#pragma once
// TProcedureEditor: the "Stored Procedure Editor" window. In parameter-list mode (option
// ProcedureEditorMode 0) the name, the input and output parameters, the local variables and the body
// are edited apart and Compile builds the CREATE or ALTER PROCEDURE text from them, with the
// descriptions as COMMENT ON statements in the same transaction; in full-text mode one editor holds
// the whole statement, which Compile runs as it stands. The editor also starts the SQL editor on the
// procedure (Execute Procedure) and the debugger (Debug Procedure).
#include <functional>
#include <memory>

#include "editors/BaseEditor.h"
#include "editors/ProcedureCompile.h"
#include "sqltools/ServerErrorCaret.h"

class QCheckBox;
class QLabel;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TParamListCommands;
class TStatementSteps;
class TSQLProcedure;
class TElStatusBar;
class TSynAutoComplete;
class TSynEditKestrin;
class Ts_debug;

class TProcedureEditor : public TBaseObjectEditor {
    Q_OBJECT
public:
    explicit TProcedureEditor(QWidget* parent = nullptr);
    ~TProcedureEditor() override;

    int GetTabImageIndex() const override { return 70; }
    QWidget* NameField() const override;
    void ShowProperties() override;
    void InitEditor() override;
    void OptionsChanged() override;
    void LoadObject() override;
    void StoreToObject() override;
    bool Compile() override;
    void MarkModified() override;
    void MarkUnmodified() override;

    TSQLProcedure* Procedure() const;
    // Full-text mode: SQLText holds the whole statement.
    bool FullTextMode() const { return m_fullText; }

    // The commands of a list by its tag (1 input, 2 output, 3 local).
    TParamListCommands* ListCommands(int tag) const;
    // New parameter of the list with the tag, before `before` (appended when null).
    void AddParameter(int tag, QTreeWidgetItem* before);

    void ShowParamsClick();
    void ProcExecActionExecute();
    void SQLDebuggerExecute();
    void FullTextActionExecute();

    // Widgets and actions (named as the form's components).
    QLineEdit* ProcName = nullptr;
    QCheckBox* ShowParams = nullptr;
    QWidget* NamePanel = nullptr;
    QWidget* PanelTop = nullptr;
    QSplitter* SplitterMain = nullptr;
    QTreeWidget* InputPList = nullptr;
    QTreeWidget* OutputPList = nullptr;
    QTreeWidget* LocalPList = nullptr;
    TSynEditKestrin* SQLText = nullptr;
    QAction* ProcExecAction = nullptr;
    QAction* SQLDebugger = nullptr;
    QAction* FullTextAction = nullptr;
    QAction* ShowParamsAction = nullptr;
    // Panels: 0 "Modified", 1 the caret, 2 "Insert" or "Overwrite", 3 the editing mode.
    TElStatusBar* StatusBar = nullptr;
    // The keyboard templates, expanded in SQLText.
    TSynAutoComplete* AutoComplete = nullptr;

    // Stands in for the SQL editor window that Execute Procedure opens (tests): receives the database
    // and the procedure's stored name.
    static void SetExecuteHook(std::function<void(int dbIndex, const QString& procedureName)> hook);
    // The debugger window of the last Debug Procedure (owned by this editor).
    Ts_debug* DebuggerWindow() const;

protected:
    void FormShow() override;

private:
    void BuildNamePanel();
    void BuildEditPage();
    QWidget* BuildListPart(int tag, const QString& caption, QTreeWidget*& list);
    void MarkIfLoaded();
    bool ValidateName();
    bool CompileFullText();
    void TakeCreatedName(const QString& statement);
    bool CompileLists();
    void PutCaret(int line, int column);
    void ShowCompileError(const TStatementSteps& steps, const QString& ddl,
                          const std::function<TErrorCaret(const TErrorCaret&)>& inEditor);
    void BuildStatusBar(QWidget* parent);
    void ShowModifiedState();
    void GuardDeclarations(QTreeWidget* list, QAction* edit);
    bool RefuseDeclarationEdit(QTreeWidget* list);
    std::unique_ptr<TSQLProcedure> EditedProcedure();

    // What the database holds, so that a compile sends only the descriptions that changed.
    TProcedureDescriptions m_storedDescriptions;
    bool m_fullText = false;
    bool m_loading = false;
    TParamListCommands* m_lists[3] = {};
    QPointer<Ts_debug> m_debugger;
};
