#pragma once
// TBaseObjectEditor: the child window every object editor derives from. It owns what the editors
// share: the modified flag and the two compile commands (Compile, F9; Compile and Close, F2), the close
// query "Save changes ?", the switch of the current database when the window becomes active, the
// Metadata page (the DDL of the object as edited), the Description page, the "&File" menu and the two
// to-do commands. Each descendant holds one definition (SQLObject), fills its controls from it
// (LoadObject), writes them back (StoreToObject) and applies it to the database (Compile), through
// TStatementSteps.
//
// How the explorer opens an editor: create it; IsNew, ObjectName, DBIndex, SQLDialect, ExplorerNode;
// InitEditor; LoadObject (existing objects only); show it as a child window (SetupFromRequest and
// CreateEditorWindow in ObjectEditors.h do this).
//
// The explorer lives above this folder: the base reaches it through the hooks below, which the shell
// installs at start.
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "editors/StatementSteps.h"
#include "windowbase/BaseMDIForm.h"
#include "core/DBList.h"

class QAction;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TSQLObject;
class TSynEditKestrin;
class TTDList;
struct TObjectEditorRequest;

// What the explorer can find again after a Refresh or a Close Database freed its tree items: the
// database and the captions of the node and its parents, from the top.
struct TExplorerNodeRef {
    TDBRef DBIndex;
    QStringList Path;
    bool IsEmpty() const { return Path.isEmpty(); }
    static TExplorerNodeRef FromItem(const QTreeWidgetItem* item, int dbIndex);
};

// The explorer window, which receives the custom event 1011 after a Compile and Close.
void SetExplorerWindowHook(std::function<QObject*()> hook);
// Reloads the explorer's branch of the node after a new object was created (the editor is the sender).
void SetExplorerRefreshHook(std::function<void(QObject* sender, const TExplorerNodeRef& node)> hook);

class TBaseObjectEditor : public TBaseMDIForm {
    Q_OBJECT
public:
    explicit TBaseObjectEditor(QWidget* parent = nullptr);
    ~TBaseObjectEditor() override;

    bool Modified = false;
    QString ObjectName;
    bool IsNew = true;
    TDBRef DBIndex;
    int SQLDialect = 1;
    TExplorerNodeRef ExplorerNode;
    // The definition being edited; each descendant creates the class of its kind.
    std::unique_ptr<TSQLObject> SQLObject;

    // Copies the explorer's request into the fields (IsNew, ObjectName, DBIndex, SQLDialect, ExplorerNode).
    void SetupFromRequest(const TObjectEditorRequest& request);

    virtual void MarkModified();
    virtual void MarkUnmodified();
    virtual void StoreToObject() {}
    // Descendants load, then call the base last: it shows the description and marks unmodified.
    virtual void LoadObject();
    // Prepares the editor before any load; the base applies the options.
    virtual void InitEditor();
    // Applies the object to the database; true on success.
    virtual bool Compile() { return true; }
    // The field the object's name is typed into; a new object's editor opens with the focus there.
    virtual QWidget* NameField() const { return nullptr; }
    // Compile, with any error it raises shown to the user (then false).
    bool CompileShowingErrors();

    QString GetTabCaption() const override;
    bool WorksOnDatabase(int index) const override { return index == DBIndex; }
    void ShowProperties() override;

    // Widgets and actions.
    QTabWidget* PagesEditor() const { return m_pages; }
    QWidget* TabEdit() const { return m_tabEdit; }
    QWidget* TabMetadata() const { return m_tabMetadata; }
    QWidget* TabDescription() const { return m_tabDescription; }
    TSynEditKestrin* MetadataText() const { return m_metadataText; }
    QPlainTextEdit* Description() const { return m_description; }
    QAction* SaveAction() const { return m_saveAction; }
    QAction* CompileAction() const { return m_compileAction; }
    QAction* ToDoItemAddAction() const { return m_toDoItemAddAction; }
    QAction* ShowToDoListAction() const { return m_showToDoListAction; }
    QMenu* FileMenu() const { return m_fileMenu; }
    // The window's TTDList opened by "View To-Do List on this Object" (null when none is open).
    TTDList* ToDoListWindow() const;

    // The to-do file of the editor's database ("<ToDoListPath>/<alias>.todo").
    QString ToDoFileName() const;
    // Puts a text into the Description memo without marking the editor modified: the description the
    // database holds (as loaded).
    void SetDescriptionText(const QString& text);
    // COMMENT ON <objectType> <quotedName> for the Description memo when its text differs from the one the
    // database holds (as loaded or as the last compile sent it; none for a new object); no statement
    // when it is the same, so a compile never writes a description the user did not change.
    QList<TEditorStatement> DescriptionStatements(const QString& objectType, const QString& quotedName,
                                                  bool newObject = false) const;
    // After a successful compile: the Description memo's text is what the database holds now.
    void DescriptionStored();

    // A name field's text as SQL: for a new object the name as typed (quoted by the typed-name rule),
    // for an existing one its stored name (ObjectName), quoted so that it names exactly that object.
    QString SQLNameOf(const QString& typedName) const;
    // The stored form of a name field's text: what the server keeps for a new object, ObjectName for an
    // existing one.
    QString StoredNameOf(const QString& typedName) const;

    // Shows a generated text modally in a text preview under the caption ("Full Trigger Metadata").
    void ShowFullMetadata(const QString& caption, const QString& text);
    // Stands in for the modal preview (tests): receives the caption and the text.
    static void SetFullMetadataHook(std::function<void(const QString& caption, const QString& text)> hook);

    // The name rule on a name field: false after an error box with the name between double quotes and
    // the suffix (" is not valid exception name"), the focus on the field.
    bool CheckNameField(QLineEdit* field, const QString& invalidSuffix);
    // An object name is accepted when it is a plain identifier or the dialect is 3 (any name can be quoted).
    bool IsValidObjectName(const QString& name) const;

public slots:
    void FormActivate();
    void CompileActionExecute();
    void SaveActionExecute();
    void PagesEditorChange(int index);
    void DescriptionChange();
    void ToDoItemAddActionExecute();
    void ShowToDoListActionExecute();

protected:
    bool FormCloseQuery() override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void FormShow() override;

    // The size the window opens with (within the main window's client area).
    void SetInitialSize(int width, int height);
    // A widget above the page control (the name fields of some editors).
    void InsertAbovePages(QWidget* widget);
    // The shared highlighter's link words: the tables, views and procedures of the current database.
    void UpdateLinkWords();
    // A tool-bar button of the descendant, placed before the base's buttons (in call order).
    void AddEditorToolAction(QAction* action);
    // Removes a page of the page control (the view editor has no Metadata page, ...).
    void HidePage(QWidget* page);
    // The statement steps on the editor's database.
    TStatementSteps Steps() const { return TStatementSteps(DBIndex); }
    // After a new object was compiled: the lists reload, the explorer's branch refreshes, IsNew off.
    void ObjectCreated();
    // The same, for a new object now stored under the name: ObjectName takes it.
    void ObjectCreated(const QString& storedName);
    // An error message box (OK button).
    static void ErrorBox(const QString& text);
    // An action of the editor with its caption (also its hint) and image.
    static QAction* NewEditorAction(QObject* owner, const char* name, const QString& caption, int image);
    // A name field that cannot change (an existing object's name): read-only in the window's colour.
    void ShowReadOnly(QLineEdit* edit) const;

private:
    void BuildActions();
    void BuildPages();
    void BuildFileMenu();
    void FitIntoClientArea();

    QTabWidget* m_pages = nullptr;
    QWidget* m_tabEdit = nullptr;
    QWidget* m_tabMetadata = nullptr;
    QWidget* m_tabDescription = nullptr;
    TSynEditKestrin* m_metadataText = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_compileAction = nullptr;
    QAction* m_toDoItemAddAction = nullptr;
    QAction* m_showToDoListAction = nullptr;
    QAction* m_toolSeparator = nullptr;
    QMenu* m_fileMenu = nullptr;
    QPointer<TTDList> m_toDoList;
    bool m_activationConnected = false;
    QSize m_initialSize;
    QString m_storedDescription;
};
