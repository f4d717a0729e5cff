#pragma once
// TTableEditor: the object editor for tables. The user edits the columns (Edit page), the foreign keys,
// indices, unique and check constraints (Constraints page) and sees what depends on the table
// (Dependencies page); nothing reaches the database while editing, except switching an existing index
// active or inactive. The change tracking lives in TTableChanges (the row sets and their states); this
// window wires the grids, the dialogs and the questions to it. Compile turns the row states into DDL.
#include <QPointer>
#include <memory>
#include <optional>

#include "editors/BaseEditor.h"
#include "editors/TableChanges.h"
#include "model/SQLDomainList.h"

class QAction;
class QLabel;
class QLineEdit;
class QTableView;
class QTreeWidget;
class TElStatusBar;
class TSQLTable;

class TTableEditor : public TBaseObjectEditor {
    Q_OBJECT
public:
    explicit TTableEditor(QWidget* parent = nullptr);
    ~TTableEditor() override;

    bool HadNoPrimaryKey = false;
    std::unique_ptr<TSQLDomainList> Domains;
    bool DependenciesLoaded = false;
    QString DatabaseCharset;
    std::unique_ptr<TTableUniqueList> TableKeys;
    // The row sets (MT, FKTable, ITable, UTable, CTable, CopyMT) and their states.
    TTableChanges* Changes;

    TSQLTable* Table() const;
    QLineEdit* TableName;
    QTableView* GridFields;
    QTableView* GridFK;
    QTableView* GridIndicies;
    QTableView* GridUnique;
    QTableView* GridCheck;
    QTreeWidget* DepTree1;
    QTreeWidget* DepTree2;
    QLabel* DepLabel1;
    QLabel* DepLabel2;
    QWidget* TabConstraints;
    QWidget* TabDependencies;
    // Panels: the number of columns, the primary key, the changes waiting for a compile, "Modified".
    TElStatusBar* StatusBar;

    QAction* NewFieldAction;
    QAction* EditFieldAction;
    QAction* DropFieldAction;
    QAction* DuplicateFieldAction;
    QAction* MoveFieldUpAction;
    QAction* MoveFieldDownAction;
    QAction* AddToPKAction;
    QAction* ReorderPKFieldsAction;
    QAction* CreateFKAction;
    QAction* EditFKAction;
    QAction* DropFKAction;
    QAction* CreateIndexAction;
    QAction* EditIndexAction;
    QAction* DropIndexAction;
    QAction* CreateUniqueAction;
    QAction* EditUniqueAction;
    QAction* DropUniqueAction;
    QAction* CreateCheckAction;
    QAction* EditCheckAction;
    QAction* DropCheckAction;

    int GetTabImageIndex() const override { return 68; }
    QWidget* NameField() const override;
    void ShowProperties() override;
    void OptionsChanged() override;
    void StoreToObject() override;
    void LoadObject() override;
    void InitEditor() override;
    bool Compile() override;

    void MarkModified() override;
    void MarkUnmodified() override;

    void ListFieldNames(QStringList& strings) const;
    // The definition of the current column (MT's current row), as the compile writes it: with its name
    // also default, NOT NULL, check and collation.
    QString BuildFieldDefinition(bool WithName) const;
    // The base level the client library reports for the editor's database (6 on Firebird 3).
    int GetServerBaseLevel() const;
    // Brings the status bar's panels up to date.
    void UpdateStatusBar();
    // Sizes the grids' columns to what they show (growOnly: never narrower than now).
    void FitGridColumns(bool growOnly);
    void LoadDependencies();

public slots:
    void NewFieldActionExecute();
    void EditFieldActionExecute();
    void DropFieldActionExecute();
    void DuplicateFieldActionExecute();
    void MoveFieldUpActionExecute();
    void MoveFieldDownActionExecute();
    void AddToPKActionExecute();
    void ReorderPKFieldsActionExecute();
    void CreateFKActionExecute();
    void EditFKActionExecute();
    void DropFKActionExecute();
    void CreateIndexActionExecute();
    void EditIndexActionExecute();
    void DropIndexActionExecute();
    void CreateUniqueActionExecute();
    void EditUniqueActionExecute();
    void DropUniqueActionExecute();
    void CreateCheckActionExecute();
    void EditCheckActionExecute();
    void DropCheckActionExecute();
    void MTAfterScroll();
    void TableDescrChange();
    void DependenciesPageChange(int index);

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildFieldsPage();
    void BuildConstraintsPage();
    void BuildDependenciesPage();
    void BuildStatusBar();
    QAction* MakeAction(const char* name, const QString& caption, const QString& hint, int image,
                        const QKeySequence& key, const char* category, void (TTableEditor::*handler)());
    // kind: the constraint grid's kind; none for the fields grid.
    QTableView* MakeGrid(const char* name, TdxMemData* set, std::optional<TConstraintKind> kind, QWidget* parent);
    void PrepareFieldDialog(class TFieldEditor& dialog, bool isNew) const;
    void FillCharsets(class TFieldEditor& dialog, const QString& charsetName) const;
    void PrepareFKDialog(class TFKEditor& dialog, bool isNew);
    void DropConstraintCommand(TConstraintKind kind, const QString& leadText);
    void LoadTableKeys();
    bool ExecuteIndexActivation(const TIndexValues& values);
    void ClearDependencyTrees();
    void FocusBack();

    // The grid whose create command the Insert key runs with the focus on that control; none for a
    // text control, which keeps the key.
    QTableView* InsertTarget(QWidget* focus) const;
    // Shows the grid's page, focuses the grid and runs its create command.
    void RunCreateCommand(QTableView* grid);

    bool m_loading = false;
    QPointer<QTableView> m_lastConstraintGrid;
};
