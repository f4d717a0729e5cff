#pragma once
// TDBExplorer ("Servers, Databases and Database Objects"): the workbench's central window, the first
// child window of the main window, created at start and never freed before the end. Its tree DBTree
// holds the registered databases, the eight object folders of each open database, the objects and,
// for tables, their fields, triggers, indices and foreign keys, each level read from the server when
// it is first expanded. The right pane lists the objects of the selected node, with previews below.
// The explorer creates the object lists (DBObjects), which own the metadata cache and the recorder.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "core/gui/FormStore.h"

class QAction;
class QListWidgetItem;
class QMenu;
class QTreeWidgetItem;
class TDBObjects;
class TIBTable;
class TIBTransaction;
class QTabWidget;
class TElTree;
class TFormStore;
struct TExplorerNodeRef;
class TMainForm;

namespace Ui { class TDBExplorer; }

// Tree levels.
enum TExplorerLevel { elRoot = 0, elDatabase = 1, elFolder = 2, elObject = 3, elTableFolder = 4 };
// Load states of the nodes (trigger-type nodes carry their trigger type 1..6 instead).
enum TNodeLoadState { nsNotLoaded = 0, nsLoaded = 8, nsLoading = 10 };

inline constexpr const char* PlaceholderCaption = "---";
inline constexpr const char* TriggerTypeNames[6] = {"Before Insert", "After Insert", "Before Update",
                                                     "After Update", "Before Delete", "After Delete"};
inline constexpr const char* ConnectFailedLead = "Cannot attach to the requested server:";

class TDBExplorer : public QWidget {
    Q_OBJECT
public:
    explicit TDBExplorer(TMainForm* mainForm, QWidget* parent = nullptr);
    ~TDBExplorer() override;

    TElTree* DBTree() const;
    QTreeWidgetItem* RootNode() const { return m_root; }
    QAction* Action(const char* objectName) const;
    QMenu* ViewMenu() const { return m_viewMenu; }
    // Keeps the explorer window's position; created at the first show.
    TFormStore* FormStore() const { return m_formStore; }

    // 1-based registered index of the database the node belongs to, 0 for none.
    int NodeDatabaseIndex(const QTreeWidgetItem* node) const;
    // The registry index of the selected database node (node set to it), or -1 when none is selected.
    int SelectedDatabaseNode(QTreeWidgetItem*& node) const;
    // A database just registered or created: its node, with the root open.
    void ShowNewDatabaseNode(const QString& alias);
    int SelectedDatabaseIndex() const;
    // The database node of a registered index (nullptr when none).
    QTreeWidgetItem* DatabaseNode(int dbIndex) const;

    void LoadDatabaseNodes();
    // Loads the node (when its state is below 8); false refuses the expansion.
    bool DBTreeExpanding(QTreeWidgetItem* node);
    // Reaction to the tree selection: command enabling, status panels, the right pane.
    void DBTreeChange();
    void UpdateDatabaseCommands(QTreeWidgetItem* node);
    void DBTreeContextPopup(const QPoint& pos);
    void UpdateObjectActions();

    void ApplyOptions();
    void LoadViewSettings();
    void SaveViewSettings();
    QString ViewSettingsFileName() const;

    // The item selected in the right pane (caption, image; -1 when none).
    QString SelectedObjectName() const { return m_selectedName; }
    int SelectedObjectImage() const { return m_selectedImage; }
    // The kind of the selected item (8 when none).
    int SelectedObjectKind() const;

    // Object commands. The editors come from the object-editor registry (windowbase).
    void OpenObjectEditor(int kind, const QString& name, int dbIndex);
    void NewObjectEditor(int kind, int dbIndex);
    // An object editor created an object below the node: reload the branch when it is selected.
    void RefreshEditorNode(const TExplorerNodeRef& node);
    void DropObject(int kind, const QString& name, int dbIndex);

    // Previews of the selected object.
    void ShowPreview();
    void RefreshPreview();
    void ClearPreview();
    QTimer* ExtrasTimer() { return &m_extrasTimer; }
    QTabWidget* PagesMeta() const;
    bool PreviewLoaded(int page) const { return page >= 0 && page < 3 && m_loaded[page]; }
    // How many preview pages were read from the server (a seam for tests of the delayed loading).
    int PreviewLoadCount() const { return m_previewLoads; }
    TIBTable* TableDV() const { return m_tableDV.get(); }
    TIBTransaction* TranDV() const { return m_tranDV.get(); }

public slots:
    void DatabaseCloseActionExecute();
    void ViewListActionExecute();
    void ViewDetailsActionExecute();
    void ViewSortActionExecute();
    void ViewMetaActionExecute();
    void ShowSpeedBarActionExecute();
    void ViewRefreshActionExecute();
    void RegDBActionExecute();
    void EditDBRegActionExecute();
    void UnregDBActionExecute();
    void CreateDBActionExecute();
    void DropDBActionExecute();
    void NewObjectActionExecute();
    void EditObjectActionExecute();
    void DropObjectActionExecute();
    void DuplicateObjectActionExecute();
    void ObjectMetadataActionExecute();
    void OpenSQLEditorActionExecute();
    void ExecProcActionExecute();

protected:
    bool event(QEvent* event) override;
    // The tree's viewport: a cut name shows whole in a tool tip; a resize fits the columns again.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void BuildMenus();
    bool OpenDatabaseNode(QTreeWidgetItem* node, int dbIndex);
    void FillFolder(QTreeWidgetItem* node);
    void FillTableFolder(QTreeWidgetItem* node, int dbIndex);
    void LoadFields(QTreeWidgetItem* node, const QString& table);
    void LoadTriggers(QTreeWidgetItem* node, const QString& table);
    void LoadIndices(QTreeWidgetItem* node, const QString& table);
    void LoadForeignKeys(QTreeWidgetItem* node, const QString& table);
    void FillObjectView(QTreeWidgetItem* node, int level, int dbIndex, bool open);
    void AddViewItem(const QString& caption, int image, const QString& additional, const QString& description,
                     bool withColumns);
    void ObjectSelectionChanged();
    // The object a tree node stands for (an object node, a table's trigger): its name and the image of
    // its kind; false for any other node.
    bool TreeObject(const QTreeWidgetItem* node, QString& name, int& image) const;
    void FlushViewItems();
    void SetStatusPanel(int panel, const QString& text);
    void DataViewActionExecute();
    void ConnectCommands();
    void ShowObjectEditor(int kind, const QString& name, int dbIndex, bool isNew);
    void SetupPreviews();
    void ExtrasTimerTimer();
    void LoadPreviewPage(int page);
    void FitTreeColumns();
    // The database node a database command acts on: the level-1 ancestor of the selection.
    QTreeWidgetItem* SelectedDatabaseNode() const;
    QTreeWidgetItem* AddDatabaseNode(const QString& alias);
    // A window still works on the database: says so and gives true (asked before the question).
    bool RefuseWhileInUse(int dbIndex);
    // Closes the child windows that work on the database; false when one of them refused.
    bool CloseDatabaseWindows(int dbIndex);
    void FitObjectNameColumn();
    static constexpr int ObjectNameColumnWidth = 150;
    bool RemoveDatabaseNode(QTreeWidgetItem* node, int dbIndex);
    void RemoveSelectedViewItem();

    Ui::TDBExplorer* ui;
    QPointer<TMainForm> m_mainForm;
    QPointer<TFormStore> m_formStore;
    QTreeWidgetItem* m_root = nullptr;
    std::unique_ptr<TDBObjects> m_dbObjects;
    bool m_treeUpdate = false;
    bool m_shown = false;
    QString m_selectedName;
    int m_selectedImage = -1;
    int m_previewHeight = 160;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_databasesMenu = nullptr;
    QMenu* m_objectsMenu = nullptr;
    QMenu* m_servicesMenu = nullptr;
    QMenu* m_dbPopup = nullptr;
    QMenu* m_folderPopup = nullptr;
    QMenu* m_objectsPopup = nullptr;
    QList<QTreeWidgetItem*> m_pendingItems;
    QTimer m_extrasTimer;
    QTimer m_fitTreeTimer;
    bool m_loaded[3] = {false, false, false};
    bool m_inPreview = false;
    int m_previewLoads = 0;
    std::unique_ptr<TIBTransaction> m_tranDV;
    std::unique_ptr<TIBTable> m_tableDV;
};
