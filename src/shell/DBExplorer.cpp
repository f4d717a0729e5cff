/*
 * Runs the database explorer pane. A tree of registered databases on the left holds object-kind
 * folders, their objects and, for tables, their sub-folders; the right side shows the selected
 * branch as icons or details; a preview pane shows the selected object's DDL, data and
 * description. Nodes load lazily: a placeholder child makes a node expandable, and DBTreeExpanding
 * fills it by its level and marks it loaded. Selection changes go through DBTreeChange, which sets
 * commands and status panels, refills the right pane and starts a 400 ms timer for the preview.
 * Commands that change a database ask TDBObjects and the metadata cache to read again, then rerun
 * DBTreeChange.
 */
#include "shell/DBExplorer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QHelpEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>

#include "core/CustomEvents.h"
#include "core/DBList.h"
#include "core/DataM.h"
#include "core/Dialogs.h"
#include "core/FormPositions.h"
#include "core/gui/FormStore.h"
#include "core/Logger.h"
#include "core/Options.h"
#include "core/SQLUtils.h"
#include "editors/BaseEditor.h"
#include "editors/MigrationJournal.h"
#include "model/DBObjects.h"
#include "model/ModelData.h"
#include "model/ModelSupport.h"
#include "model/MetadataCache.h"
#include "model/SQLDomainList.h"
#include "model/TableParts.h"
#include "platform/clx/IniFiles.h"
#include "platform/eltree/ElStatusBar.h"
#include "platform/eltree/ElTree.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"
#include "shell/ExplorerServices.h"
#include "shell/ToolCommands.h"
#include "platform/ibx/IBTable.h"
#include "shell/CreateDB.h"
#include "shell/DatabaseDialogs.h"
#include "shell/ExplorerCommands.h"
#include "shell/MainForm.h"
#include "shell/RegisterDatabase.h"
#include "windowbase/ObjectEditorRegistry.h"
#include "sqltools/EditorRelatedFuncs.h"
#include "sqltools/InputQuery.h"
#include "sqltools/ShowProcText.h"
#include "sqltools/SynEditKestrin.h"
#include "sqltools/SynKestrinSyn.h"
#include "sqltools/SQL_Editor.h"
#include "windowbase/ImageList.h"
#include "windowbase/OptionsHook.h"
#include "windowbase/StartLog.h"
#include "sqltools/Data_View.h"
#include "sqltools/GridDisplayFormats.h"
#include "ui_DBExplorer.h"

namespace {

// Action object names paired with image indices; the constructor looks each action up by name and
// skips any name it does not find.
constexpr struct {
    const char* action;
    int image;
} ActionImages[] = {
    {"RegDBAction", 47},         {"EditDBRegAction", 49},     {"UnregDBAction", 48},
    {"CreateDBAction", 50},      {"DropDBAction", 51},        {"DatabaseCloseAction", 52},
    {"NewObjectAction", 8},      {"EditObjectAction", 9},     {"DropObjectAction", 10},
    {"ObjectMetadataAction", 61}, {"ExecProcAction", 55},     {"DataViewAction", 56},
    {"OpenSQLEditorAction", 54}, {"MetaExtractAction", 57},   {"ViewRefreshAction", 53},
    {"TreeProperties", 0},       {"BackupAction", 58},        {"RestoreAction", 59},
    {"DBStatAction", 60},        {"ServerLogAction", 80},     {"UserManagerAction", 81},
};

// Table sub-folders: caption and image.
constexpr struct {
    // The captions are compared as text by FillTableFolder and TreeObject, so a caption changed
    // here must change there too.
    const char* caption;
    int image;
} TableFolders[] = {{"Fields", 13}, {"Triggers", 14}, {"Indicies", 77}, {"Foreign Keys", 76}};

// Object kind k (0 to 7) uses image ObjectImageBase + k, for folders and object items alike.
// UpdateObjectActions and SelectedObjectKind tell objects from hint items by this range; for
// example kind 2 gives 70, the image ExecProc checks for.
constexpr int ObjectImageBase = 68;

int FolderKind(const QString& caption)
{
    // Returns the caption's index among the eight folder captions, so a table sub-folder caption
    // such as "Fields" gives -1.
    for (int k = 0; k < 8; ++k)
        if (caption == QLatin1String(ObjectFolderCaptions[k]))
            return k;
    return -1;
}

// Runs a command's work; an error is shown as the server (or the registry) gave it. False on an error.
template <class Work>
bool ShowingErrors(Work work)
{
    // EIBError is caught first so its own message text is shown; exception types outside both
    // handlers are not caught here.
    try {
        work();
        return true;
    } catch (const EIBError& e) {
        MessageBox(e.Message(), QStringLiteral("Error"), TMsgDlgType::Error, mbOK);
    } catch (const std::exception& e) {
        MessageBox(QString::fromUtf8(e.what()), QStringLiteral("Error"), TMsgDlgType::Error, mbOK);
    }
    return false;
}

// Restores the cursor on every way out of a scope, exceptions included; nested instances stack
// because Qt keeps override cursors on a stack.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TDBExplorer::TDBExplorer(TMainForm* mainForm, QWidget* parent) : QWidget(parent), m_mainForm(mainForm)
{
    StartLog(QStringLiteral("Before inherited create"));
    ui = new Ui::TDBExplorer;
    ui->setupUi(this);
    StartLog(QStringLiteral("After inherited create"));

    setWindowIcon(MainImages::Icon(65));
    TElTree* tree = ui->DBTree;
    tree->SetImageProvider([](int i) { return MainImages::Icon(i); });
    tree->setColumnCount(2);
    tree->setHeaderHidden(true);
    tree->header()->setSectionsClickable(false);
    tree->header()->setStretchLastSection(true);
    // Starting widths only; FitTreeColumns sets both columns from their contents afterwards.
    tree->setColumnWidth(0, 200);
    tree->setColumnWidth(1, 500);
    // The name column follows its contents; the tree scrolls sideways only as far as the text goes.
    tree->header()->setStretchLastSection(false);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(tree, &QTreeWidget::itemExpanded, this, [this] { FitTreeColumns(); });
    connect(tree, &QTreeWidget::itemCollapsed, this, [this] { FitTreeColumns(); });
    // Nodes added or renamed (a registration, a changed alias) fit too, once their changes are done.
    m_fitTreeTimer.setSingleShot(true);
    // A zero-interval single-shot timer merges the many model signals of one batch into one fit,
    // run once control is back in the event loop.
    m_fitTreeTimer.setInterval(0);
    connect(&m_fitTreeTimer, &QTimer::timeout, this, [this] { FitTreeColumns(); });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(tree->model(), signal, &m_fitTreeTimer, qOverload<>(&QTimer::start));
    connect(tree->model(), &QAbstractItemModel::dataChanged, &m_fitTreeTimer, qOverload<>(&QTimer::start));
    // The viewport's resize and tooltip events reach eventFilter.
    tree->viewport()->installEventFilter(this);
    // Returning false from this callback keeps the node from expanding.
    tree->OnExpanding = [this](QTreeWidgetItem* node) { return DBTreeExpanding(node); };
    connect(tree, &QTreeWidget::currentItemChanged, this, [this] { DBTreeChange(); });
    connect(tree, &QWidget::customContextMenuRequested, this, &TDBExplorer::DBTreeContextPopup);

    ui->ObjectsView->setHeaderLabels({QStringLiteral("Object Name"), QStringLiteral("Additional"),
                                      QStringLiteral("Description")});
    ui->ObjectsView->setColumnWidth(0, ObjectNameColumnWidth);
    ui->ObjectsView->setColumnWidth(1, 200);
    ui->ObjectsView->setColumnWidth(2, 300);
    ui->ObjectsView->header()->setSectionsClickable(false);
    ui->ObjectsView->header()->setSectionsMovable(false);
    connect(ui->ObjectsView, &QTreeWidget::itemSelectionChanged, this, &TDBExplorer::ObjectSelectionChanged);
    connect(ui->IconView, &QListWidget::itemSelectionChanged, this, &TDBExplorer::ObjectSelectionChanged);
    ui->TreeSplit->setStretchFactor(0, 0);
    ui->TreeSplit->setStretchFactor(1, 1);
    ui->TreeSplit->setSizes({330, 600});
    // The preview keeps its height when the window changes size; the user sets it with the splitter,
    // and that height is what the view settings keep.
    ui->MetaPreviewSplit->setStretchFactor(0, 1);
    ui->MetaPreviewSplit->setStretchFactor(1, 0);
    connect(ui->MetaPreviewSplit, &QSplitter::splitterMoved, this, [this] {
        // Only a positive height is kept: a preview collapsed to 0 by the splitter leaves the last
        // height to be saved.
        if (const int height = ui->MetaPreviewSplit->sizes().value(1); height > 0)
            m_previewHeight = height;
    });

    for (const auto& ai : ActionImages)
        if (QAction* a = Action(ai.action))
            a->setIcon(MainImages::Icon(ai.image));
    // The explorer's shortcuts work while the focus is in the explorer, not in other child windows.
    for (QAction* a : findChildren<QAction*>()) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The action must belong to this widget for its WidgetWithChildrenShortcut context to take
        // effect here.
        addAction(a);
    }
    ConnectServiceCommands(this);
    ConnectToolCommands(this);
    connect(ui->DataViewAction, &QAction::triggered, this, &TDBExplorer::DataViewActionExecute);
    connect(ui->TreeProperties, &QAction::triggered, this, [] { ShowOptionsDialog(1); });
    connect(ui->DatabaseCloseAction, &QAction::triggered, this, &TDBExplorer::DatabaseCloseActionExecute);
    connect(ui->ViewListAction, &QAction::triggered, this, &TDBExplorer::ViewListActionExecute);
    connect(ui->ViewDetailsAction, &QAction::triggered, this, &TDBExplorer::ViewDetailsActionExecute);
    connect(ui->ViewSortByObjectType, &QAction::triggered, this, &TDBExplorer::ViewSortActionExecute);
    connect(ui->ViewSortByName, &QAction::triggered, this, &TDBExplorer::ViewSortActionExecute);
    connect(ui->ViewMetaAction, &QAction::triggered, this, &TDBExplorer::ViewMetaActionExecute);
    connect(ui->ShowSpeedBarAction, &QAction::triggered, this, &TDBExplorer::ShowSpeedBarActionExecute);
    connect(ui->ViewRefreshAction, &QAction::triggered, this, &TDBExplorer::ViewRefreshActionExecute);
    // ConnectCommands and SetupPreviews come before FormCreate, which makes m_dbObjects and the
    // root node the handlers work on.
    ConnectCommands();
    SetupPreviews();
    // "List" shows the icon page and "Details" the list page, as ApplyOptions and the two view
    // commands map them.
    ui->ViewListAction->setChecked(true);
    ui->ViewSortByObjectType->setChecked(true);
    ui->ViewMetaAction->setChecked(true);
    ui->ShowSpeedBarAction->setChecked(true);
    // Needs the actions made by setupUi; the merged menus are handed to the main window here.
    BuildMenus();

    FormCreate();
}

TDBExplorer::~TDBExplorer()
{
    // The hooks are cleared first, so other windows no longer reach this object while it is torn
    // down.
    SetExplorerWindowHook({});
    SetExplorerRefreshHook({});
    try {
        // Nothing may leave a destructor: a failure to save is only logged.
        SaveViewSettings();
    } catch (const std::exception& e) {
        qWarning("Explorer view settings not saved: %s", e.what());
    }
    if (TActionLogger* logger = ActionLogger())
        logger->SetNotifyTarget(nullptr);
    try {
        ClearPreview();
    } catch (const std::exception&) {
        // The connection is going away; closing it rolls back the preview's read-only transaction.
    }
    // The table goes before the transaction it was given, and the explorer's objects before the
    // form they report into.
    m_tableDV.reset();
    m_tranDV.reset();
    m_dbObjects.reset();
    delete ui;
}

void TDBExplorer::FormCreate()
{
    StartLog(QStringLiteral("DBExplorer create"));
    ui->DBTree->clear();
    ui->PagesMeta->setCurrentWidget(ui->MetadataPage);
    ui->PagesMeta->setVisible(true);
    // m_root is the only top-level node; NodeDatabaseIndex and DatabaseNode work down from it.
    m_root = ui->DBTree->AddItem(nullptr, QStringLiteral("Databases"), 65);
    m_dbObjects = std::make_unique<TDBObjects>();
    // These callbacks let TDBObjects report status and busy state without knowing the window.
    m_dbObjects->GetStatusText = [this] { return m_mainForm ? m_mainForm->StatusText() : QString(); };
    m_dbObjects->SetStatusText = [this](const QString& html) { SetStatusPanel(spStatusText, html); };
    // Calls must come in pairs (true, then false), since every true pushes one override cursor.
    m_dbObjects->SetBusyCursor = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    if (TActionLogger* logger = ActionLogger())
        logger->SetNotifyTarget(this);
    // From here on DBTreeChange reacts to selection changes.
    m_treeUpdate = false;
}

void TDBExplorer::BuildMenus()
{
    auto fill = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            // An empty name stands for a separator.
            if (!*n)
                menu->addSeparator();
            else
                menu->addAction(Action(n));
        }
    };
    m_viewMenu = new QMenu(QStringLiteral("&View"), this);
    m_viewMenu->setObjectName(QStringLiteral("ViewMenu"));
    fill(m_viewMenu, {"ViewListAction", "ViewDetailsAction", "", "ViewSortByObjectType", "ViewSortByName", "",
                      "ViewMetaAction", "ShowSpeedBarAction", "", "ViewRefreshAction", "", "TreeProperties"});
    m_databasesMenu = new QMenu(QStringLiteral("&Databases"), this);
    m_databasesMenu->setObjectName(QStringLiteral("DatabasesMenu"));
    fill(m_databasesMenu, {"RegDBAction", "EditDBRegAction", "UnregDBAction", "", "CreateDBAction",
                           "DropDBAction", "", "DatabaseCloseAction", "DatabasePropertiesAction", "",
                           "OpenSQLEditorAction", "MetaExtractAction"});
    m_objectsMenu = new QMenu(QStringLiteral("&Objects"), this);
    m_objectsMenu->setObjectName(QStringLiteral("ObjectsMenu"));
    fill(m_objectsMenu, {"NewObjectAction", "EditObjectAction", "DropObjectAction", "DuplicateObjectAction", "",
                         "ObjectMetadataAction", "", "ExecProcAction", "DataViewAction"});
    m_servicesMenu = new QMenu(QStringLiteral("&Services"), this);
    m_servicesMenu->setObjectName(QStringLiteral("ServicesMenu"));
    fill(m_servicesMenu, {"BackupAction", "RestoreAction", "DBStatAction", "", "DBShutdownAction",
                          "DBRestartAction", "", "SrvPropertiesAction", "ServerLogAction", "UserManagerAction"});

    m_dbPopup = new QMenu(this);
    m_dbPopup->setObjectName(QStringLiteral("DBPopup"));
    fill(m_dbPopup, {"DatabaseCloseAction", "", "BackupAction", "RestoreAction", "", "CreateDBAction",
                     "DropDBAction", "", "RegDBAction", "EditDBRegAction", "UnregDBAction", "",
                     "DatabasePropertiesAction"});
    m_folderPopup = new QMenu(this);
    m_folderPopup->setObjectName(QStringLiteral("FolderPopup"));
    fill(m_folderPopup, {"NewObjectAction"});
    m_objectsPopup = new QMenu(this);
    m_objectsPopup->setObjectName(QStringLiteral("ObjectsPopup"));
    fill(m_objectsPopup, {"NewObjectAction", "EditObjectAction", "DropObjectAction", "ObjectMetadataAction", "",
                          "ExecProcAction", "", "DuplicateObjectAction"});
    // The views report the request in viewport coordinates, so the position is mapped from the
    // viewport.
    auto popupAt = [this](QWidget* view, const QPoint& pos) { m_objectsPopup->popup(view->mapToGlobal(pos)); };
    connect(ui->ObjectsView, &QWidget::customContextMenuRequested, this,
            [=, this](const QPoint& p) { popupAt(ui->ObjectsView->viewport(), p); });
    connect(ui->IconView, &QWidget::customContextMenuRequested, this,
            [=, this](const QPoint& p) { popupAt(ui->IconView->viewport(), p); });

    if (m_mainForm) {
        // Each menu joins the main window's menu bar at the given position.
        m_mainForm->AddMergedMenu(m_viewMenu, 4);
        m_mainForm->AddMergedMenu(m_databasesMenu, 6);
        m_mainForm->AddMergedMenu(m_objectsMenu, 7);
        m_mainForm->AddMergedMenu(m_servicesMenu, 8);
        // "View" stays hidden until the options are first applied.
        m_mainForm->SetMergedMenuAllowed(m_viewMenu, false);
    }
}

TElTree* TDBExplorer::DBTree() const
{
    return ui->DBTree;
}

QAction* TDBExplorer::Action(const char* objectName) const
{
    // Finds a child action by object name; nullptr when there is none.
    return findChild<QAction*>(QLatin1String(objectName));
}

void TDBExplorer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // FormShow runs on the first showing only; later showings do nothing more.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TDBExplorer::FormShow()
{
    StartLog(QStringLiteral("DBExplorer show"));
    // The position is that of the explorer's window inside the main window.
    QWidget* window = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    m_formStore = new TFormStore(window);
    m_formStore->setObjectName(QStringLiteral("FormStore"));
    m_formStore->SetSectionName(QLatin1String(FormPositionsSection));
    m_formStore->SetFormClassName(QStringLiteral("TDBExplorer"));
    m_formStore->SetIniFileName(ConfigDir() + QLatin1String(FormPositionsFileName));
    m_formStore->LoadPosition();
    StartLog(QStringLiteral("DBExplorer form positions loaded"));
    // Options first, then the database nodes, then the view settings, whose List or Details choice
    // overrides the page ApplyOptions picked.
    ApplyOptions();
    StartLog(QStringLiteral("Options applied"));
    LoadDatabaseNodes();
    StartLog(QStringLiteral("Databases are loaded to the tree"));
    ui->DBTree->setFocus();
    ui->SQLText->SetReadOnly(true);
    LoadViewSettings();
    StartLog(QStringLiteral("DBExolorer settings are loaded"));
}

void TDBExplorer::closeEvent(QCloseEvent* event)
{
    // The explorer lives until the program ends: closing only hides its window.
    event->ignore();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->hide();
}

bool TDBExplorer::event(QEvent* event)
{
    switch (int(event->type())) {
    case OptionsChangedEvent:
        ApplyOptions();
        break;
    case ObjectCompiledEvent:
        // The cache is marked stale and the current page read again only while the preview is
        // shown.
        if (ui->ViewMetaAction->isChecked()) {
            if (MetadataCache())
                MetadataCache()->SetStale(true);
            RefreshPreview();
        }
        break;
    case MacroRecordedEvent:
        if (m_mainForm) {
            m_mainForm->Action("MacroShowAction")->setEnabled(true);
            m_mainForm->Action("MacroClearAction")->setEnabled(true);
        }
        break;
    default:
        break;
    }
    // The base handler still runs for every event, handled here or not.
    return QWidget::event(event);
}

int TDBExplorer::NodeDatabaseIndex(const QTreeWidgetItem* node) const
{
    if (!node || !DBList())
        return 0;
    const QTreeWidgetItem* n = node;
    // Climbs until the parent is the root, so n ends at the database node: a field under "Fields",
    // under a table, under a folder, climbs up to it.
    while (n->parent() && n->parent()->parent())
        n = n->parent();
    // Plus one so that 0 means no database; callers subtract 1 and test for a negative index.
    return DBList()->IndexOf(n->text(0)) + 1;
}

int TDBExplorer::SelectedDatabaseIndex() const
{
    return NodeDatabaseIndex(ui->DBTree->currentItem());
}

QTreeWidgetItem* TDBExplorer::DatabaseNode(int dbIndex) const
{
    if (!m_root || !DBList() || dbIndex < 0 || dbIndex >= DBList()->Count())
        return nullptr;
    // Found by alias caption under the root; an index outside the registered list gives nullptr.
    return FindChildNode(m_root, DBList()->GetAlias(dbIndex));
}

void TDBExplorer::LoadDatabaseNodes()
{
    TDBList* list = DBList();
    if (!list)
        return;
    for (int i = 0; i < list->Count(); ++i) {
        QTreeWidgetItem* node = ui->DBTree->AddItem(m_root, list->GetAlias(i), 66);
        // The placeholder child gives the node an expander before anything is read.
        ui->DBTree->AddItem(node, QLatin1String(PlaceholderCaption), -1);
    }
    ui->DBTree->ExpandQuietly(m_root, true);
    // Marked loaded so DBTreeExpanding returns at once for the root.
    TElTree::SetState(m_root, nsLoaded);
}

void TDBExplorer::SetStatusPanel(int panel, const QString& text)
{
    if (m_mainForm)
        m_mainForm->StatusBar()->SetPanelText(panel, text);
}

bool TDBExplorer::DBTreeExpanding(QTreeWidgetItem* node)
{
    // Loaded nodes expand without reading anything; null is let through too.
    if (!node || TElTree::State(node) >= nsLoaded)
        return true;
    const int level = TElTree::Level(node);
    const int dbIndex = NodeDatabaseIndex(node) - 1;
    switch (level) {
    case elDatabase:
        // A failed open leaves the node not loaded, so the next expansion tries to connect again.
        if (!OpenDatabaseNode(node, dbIndex))
            return false;
        // Opening does not change the selection, so DBTreeChange will not run to update these
        // commands.
        if (node == ui->DBTree->currentItem())
            UpdateDatabaseCommands(node);
        break;
    case elFolder:
        if (dbIndex < 0)
            return false;
        // Set before FillFolder so GetKindList reads the lists of this node's database.
        m_dbObjects->SetCurrentDatabase(dbIndex);
        // A list that cannot be read leaves the folder closed and not loaded: the next expansion reads again.
        if (!ShowingErrors([&] { FillFolder(node); }))
            return false;
        break;
    case elTableFolder:
        if (dbIndex < 0)
            return false;
        m_dbObjects->SetCurrentDatabase(dbIndex);
        FillTableFolder(node, dbIndex);
        break;
    case elTableFolder + 1:
        // The trigger-type nodes keep their type as their state; there is nothing to load.
        return true;
    default:
        break;
    }
    // Reached only when the level's work did not fail.
    TElTree::SetState(node, nsLoaded);
    return true;
}

bool TDBExplorer::OpenDatabaseNode(QTreeWidgetItem* node, int dbIndex)
{
    if (dbIndex < 0)
        return false;
    SetStatusPanel(spStatusText, QStringLiteral("Connecting to the database..."));
    // Lets the status text paint before the blocking connect; user input waits so no command runs
    // meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    bool opened = false;
    QString error;
    try {
        opened = m_dbObjects->OpenDatabase(dbIndex);
    } catch (const EIBError& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // A false result without an exception closes quietly: the status is cleared and no message
    // shown.
    if (!opened) {
        SetStatusPanel(spStatusText, QString());
        if (!error.isEmpty())
            MessageBox(QLatin1String(ConnectFailedLead) + QLatin1Char('\n') + error, QStringLiteral("Error"),
                       TMsgDlgType::Error, mbOK);
        return false;
    }
    TElTree* tree = ui->DBTree;
    tree->BeginUpdate();
    // The placeholder goes and the eight kind folders come in its place.
    TElTree::DeleteChildren(node);
    for (int k = 0; k < 8; ++k) {
        QTreeWidgetItem* folder = tree->AddItem(node, QLatin1String(ObjectFolderCaptions[k]), ObjectImageBase + k);
        // Each folder shows an expander though it has no children until it is filled.
        TElTree::SetForceExpandable(folder, true);
    }
    tree->EndUpdate();
    // The node's image now shows an open database; DatabaseCloseActionExecute sets it back.
    tree->SetImageIndex(node, 67);
    SetStatusPanel(spStatusText, QStringLiteral("Connected to '%1'").arg(DBList()->GetAlias(dbIndex)));
    // A "Keep data" change broken off before its end left its way back: offered before any work.
    OfferUnfinishedChange(dbIndex);
    ui->ObjectsView->clear();
    ui->IconView->clear();
    // A hint item with image -1, which UpdateObjectActions never treats as an object.
    AddViewItem(QStringLiteral("Please select database object type"), -1, QString(), QString(), false);
    FlushViewItems();
    return true;
}

void TDBExplorer::FillFolder(QTreeWidgetItem* node)
{
    TElTree* tree = ui->DBTree;
    tree->BeginUpdate();
    // The tree paints again also when the list cannot be read.
    struct EndUpdate {
        TElTree* tree;
        ~EndUpdate() { tree->EndUpdate(); }
    } endUpdate{tree};
    // The node reads as loading while the list is read.
    TElTree::SetState(node, nsLoading);
    TElTree::DeleteChildren(node);
    const int kind = FolderKind(node->text(0));
    if (kind >= 0) {
        const TObjectNameList& names = m_dbObjects->GetKindList(kind);
        for (int i = 0; i < names.Count(); ++i) {
            QTreeWidgetItem* item = tree->AddItem(node, names[i], ObjectImageBase + kind);
            // Only kind 0 (tables) gets sub-folders; other objects are leaves.
            if (kind != 0)
                continue;
            for (const auto& f : TableFolders) {
                QTreeWidgetItem* sub = tree->AddItem(item, QLatin1String(f.caption), f.image);
                // Each sub-folder gets a placeholder, so it loads only when expanded.
                tree->AddItem(sub, QLatin1String(PlaceholderCaption), -1);
            }
        }
    }
}

void TDBExplorer::FillTableFolder(QTreeWidgetItem* node, int dbIndex)
{
    Q_UNUSED(dbIndex);
    // Called on each expansion while not loaded, so old children go before new ones are read.
    TElTree::DeleteChildren(node);
    const QString table = ExtractObjectName(node->parent()->text(0));
    const QString caption = node->text(0);
    try {
        // Errors are handled inside this function, so DBTreeExpanding marks the sub-folder loaded
        // even when it stays empty.
        BusyCursor busy;
        if (caption == QLatin1String("Fields"))
            LoadFields(node, table);
        else if (caption == QLatin1String("Triggers"))
            LoadTriggers(node, table);
        else if (caption == QLatin1String("Indicies"))
            LoadIndices(node, table);
        else if (caption == QLatin1String("Foreign Keys"))
            LoadForeignKeys(node, table);
    } catch (const EIBError& e) {
        // The sub-folder stays empty; the server's message is shown as it came.
        MessageBox(e.Message(), QStringLiteral("Error"), TMsgDlgType::Error, mbOK);
    } catch (const std::exception& e) {
        MessageBox(QString::fromLocal8Bit(e.what()), QStringLiteral("Error"), TMsgDlgType::Error, mbOK);
    }
}

void TDBExplorer::LoadFields(QTreeWidgetItem* node, const QString& table)
{
    TElTree* tree = ui->DBTree;
    for (const model::TTableFieldPart& f : model::LoadTableFields(table)) {
        // Primary-key fields take a different image; column 1 shows the field's type text.
        QTreeWidgetItem* item = tree->AddItem(node, f.Name, f.PrimaryKey ? 18 : 103);
        item->setText(1, f.TypeText);
    }
}

void TDBExplorer::LoadTriggers(QTreeWidgetItem* node, const QString& table)
{
    TElTree* tree = ui->DBTree;
    const QList<model::TTableTriggerPart> triggers = model::LoadTableTriggers(table);
    tree->BeginUpdate();
    QTreeWidgetItem* typeNodes[6];
    for (int t = 0; t < 6; ++t) {
        typeNodes[t] = tree->AddItem(node, QLatin1String(TriggerTypeNames[t]), 14);
        // States 1 to 6 mark the six type nodes; DBTreeExpanding leaves them as they are.
        TElTree::SetState(typeNodes[t], t + 1);
    }
    // A trigger of several actions is shown under every action it covers.
    for (const model::TTableTriggerPart& t : triggers)
        for (int slot : t.ActionSlots())
            tree->AddItem(typeNodes[slot], t.Name, t.Inactive ? 32 : 71);
    for (auto* t : typeNodes)
        tree->ExpandQuietly(t, true);
    tree->EndUpdate();
}

void TDBExplorer::LoadIndices(QTreeWidgetItem* node, const QString& table)
{
    for (const model::TTableIndexPart& i : model::LoadTableIndices(table))
        ui->DBTree->AddItem(node, i.Name, i.Inactive ? 31 : 77);
}

void TDBExplorer::LoadForeignKeys(QTreeWidgetItem* node, const QString& table)
{
    for (const QString& name : model::LoadTableForeignKeys(table))
        ui->DBTree->AddItem(node, name, 76);
}

void TDBExplorer::DBTreeContextPopup(const QPoint& pos)
{
    QTreeWidgetItem* node = ui->DBTree->itemAt(pos);
    if (!node)
        return;
    // The node is made current first, so the commands on the menu act on the node under the mouse.
    ui->DBTree->setCurrentItem(node);
    QMenu* menu = nullptr;
    switch (TElTree::Level(node)) {
    // The root and the database nodes share one menu.
    case elRoot:
    case elDatabase:
        menu = m_dbPopup;
        break;
    case elFolder:
        menu = m_folderPopup;
        break;
    case elObject:
        menu = m_objectsPopup;
        break;
    default:
        break;
    }
    if (menu)
        menu->popup(ui->DBTree->viewport()->mapToGlobal(pos));
}

// The commands that depend on the selected node's database being open; also run when a database
// opens under the selected node, which does not change the selection.
void TDBExplorer::UpdateDatabaseCommands(QTreeWidgetItem* node)
{
    const int level = TElTree::Level(node);
    // Minus one turns NodeDatabaseIndex's result into a list index, -1 when the node has no
    // database.
    const int dbIndex = NodeDatabaseIndex(node) - 1;
    const bool open = dbIndex >= 0 && m_dbObjects->IsDatabaseOpen(dbIndex);
    TActionLogger* logger = ActionLogger();
    // The logger's count is checked before IsRecording, so an index beyond its list reads as not
    // recording.
    const bool recording = dbIndex >= 0 && logger && dbIndex < logger->Count() && logger->IsRecording(dbIndex);
    ui->EditDBRegAction->setEnabled(level == elDatabase);
    ui->DropDBAction->setEnabled(level == elDatabase);
    ui->UnregDBAction->setEnabled(level == elDatabase);
    ui->DatabaseCloseAction->setEnabled(level == elDatabase && open);
    const bool inOpenDatabase = level >= elDatabase && open;
    if (m_mainForm) {
        m_mainForm->Action("ToDoListAction")->setEnabled(level > elRoot);
        m_mainForm->Action("GrantManagerAction")->setEnabled(inOpenDatabase);
        QAction* macroStart = m_mainForm->Action("MacroStartAction");
        macroStart->setEnabled(inOpenDatabase);
        // Macro Show and Clear need a recorded, non-empty script for an open database.
        const bool hasScript = macroStart->isEnabled() && recording && !logger->GetScript(dbIndex).isEmpty();
        m_mainForm->Action("MacroShowAction")->setEnabled(hasScript);
        m_mainForm->Action("MacroClearAction")->setEnabled(hasScript);
        const bool showRecording = macroStart->isEnabled() && recording;
        macroStart->setChecked(showRecording);
        SetStatusPanel(spRecording, showRecording ? QLatin1String(RecordingPanelHtml) : QString());
    }
    for (const char* name : {"OpenSQLEditorAction", "MetaExtractAction", "DatabasePropertiesAction"})
        Action(name)->setEnabled(inOpenDatabase);
    if (m_mainForm)
        m_mainForm->Action("ExtractMetaTools")->setEnabled(inOpenDatabase);
}

void TDBExplorer::DBTreeChange()
{
    // Set while the tree is rebuilt in bulk, so the half-done tree is not read.
    if (m_treeUpdate)
        return;
    QTreeWidgetItem* node = ui->DBTree->currentItem();
    if (!node)
        return;
    const int level = TElTree::Level(node);
    const int dbIndex = NodeDatabaseIndex(node) - 1;
    const bool open = dbIndex >= 0 && m_dbObjects->IsDatabaseOpen(dbIndex);
    const bool inOpenDatabase = level >= elDatabase && open;

    // 1. Database commands and the main window's tools.
    UpdateDatabaseCommands(node);
    // 2. The right pane's object commands.
    UpdateObjectActions();
    // 3.
    ui->ViewRefreshAction->setEnabled(level > elDatabase);
    // 4. Status panels and the commands of an open database.
    if (inOpenDatabase) {
        TIBDatabase* db = DBList()->GetDatabase(dbIndex);
        // The open connection's dialect when there is one, otherwise the registered dialect.
        SetStatusPanel(spDialect, QStringLiteral("SQL Dialect: %1").arg(db ? db->SQLDialect() : DBList()->GetSQLDialect(dbIndex)));
        SetStatusPanel(spAlias, DBList()->GetAlias(dbIndex));
        SetStatusPanel(spStatusText, DBList()->GetDBPath(dbIndex).toHtmlEscaped());
        // Later folder reads and previews use this database.
        m_dbObjects->SetCurrentDatabase(dbIndex);
    } else if (level == elDatabase && dbIndex >= 0) {
        // Every panel follows the selection: a closed database has no dialect to show, and the alias
        // of a database selected before must not stay beside this one's path.
        SetStatusPanel(spDialect, QString());
        SetStatusPanel(spAlias, QString());
        SetStatusPanel(spStatusText, QStringLiteral("Registered Path: ") + DBList()->GetDBPath(dbIndex).toHtmlEscaped());
    } else {
        SetStatusPanel(spDialect, QString());
        SetStatusPanel(spAlias, QString());
        SetStatusPanel(spStatusText, QString());
    }
    // 5 to 9. The right pane.
    m_extrasTimer.stop();
    ClearPreview();
    FillObjectView(node, level, dbIndex, open);
    // Data View goes off with the refilled view; an object node of the tree keeps what it allows and
    // is previewed as an item of the right pane is.
    ui->DataViewAction->setEnabled(false);
    // Run again because the refill changed the right pane's items.
    UpdateObjectActions();
    if (m_selectedImage >= 0)
        m_extrasTimer.start();
}

bool TDBExplorer::TreeObject(const QTreeWidgetItem* node, QString& name, int& image) const
{
    if (!node)
        return false;
    int kind = -1;
    const int level = TElTree::Level(node);
    if (level == elObject)
        kind = FolderKind(node->parent()->text(0));
    else if (level == elTableFolder + 2 && node->parent()->parent()->text(0) == QLatin1String("Triggers"))
        kind = 3;   // a trigger under a table's "Triggers"
    // On false, name and image are left as the caller had them.
    if (kind < 0)
        return false;
    name = node->text(0);
    image = ObjectImageBase + kind;
    return true;
}

void TDBExplorer::AddViewItem(const QString& caption, int image, const QString& additional,
                              const QString& description, bool withColumns)
{
    const QIcon icon = image >= 0 ? MainImages::Icon(image) : QIcon();
    if (ui->RightPages->currentWidget() == ui->ListPage) {
        // Items join the view together (FlushViewItems): one insertion of 5,000 rows instead of 5,000.
        auto* item = new QTreeWidgetItem;
        // Only the details list is batched; icon items go straight into their view.
        m_pendingItems << item;
        item->setText(0, caption);
        item->setIcon(0, icon);
        // The image is the item's kind marker: UpdateObjectActions reads it back from this role.
        item->setData(0, Qt::UserRole, image);
        if (withColumns) {
            item->setText(1, additional);
            item->setText(2, description);
        }
    } else {
        auto* item = new QListWidgetItem(icon, caption, ui->IconView);
        item->setData(Qt::UserRole, image);
    }
}

void TDBExplorer::FlushViewItems()
{
    // Adds the batch at once and empties it, so each batch is added only once.
    ui->ObjectsView->addTopLevelItems(m_pendingItems);
    m_pendingItems.clear();
}

void TDBExplorer::FillObjectView(QTreeWidgetItem* node, int level, int dbIndex, bool open)
{
    ui->ObjectsView->clear();
    ui->IconView->clear();
    const bool details = ui->RightPages->currentWidget() == ui->ListPage;
    // Painting is off during the fill and turned on at the end.
    ui->ObjectsView->setUpdatesEnabled(false);
    ui->IconView->setUpdatesEnabled(false);
    auto addKind = [&](int kind, bool summaries) {
        const TObjectNameList& names = m_dbObjects->GetKindList(kind);
        for (int i = 0; i < names.Count(); ++i) {
            QString info;
            if (details && summaries)
                m_dbObjects->GetObjectInfo(kind, names[i], info);
            AddViewItem(names[i], ObjectImageBase + kind, DescriptionFirstPart(info), DescriptionThirdPart(info),
                        details && summaries);
        }
    };
    try {
        if (level == elDatabase) {
            // A database shows all eight kinds only when open and expanded once; kinds 6 and 7
            // come without summaries (kind <= 5).
            if (open && TElTree::State(node) >= nsLoaded) {
                BusyCursor busy;
                for (int kind = 0; kind < 8; ++kind)
                    addKind(kind, kind <= 5);
            } else {
                AddViewItem(QStringLiteral("Database not opened..."), -1, QString(), QString(), false);
            }
        } else if (level == elFolder && open) {
            const int kind = FolderKind(node->text(0));
            if (kind >= 0) {
                BusyCursor busy;
                addKind(kind, true);
            }
        }
    } catch (const EIBError& e) {
        // What was read before the error is not the folder's content: the view says that the list was
        // not read rather than show part of it, or nothing, as if that were all there is.
        qDeleteAll(m_pendingItems);
        m_pendingItems.clear();
        ui->IconView->clear();
        AddViewItem(QStringLiteral("The list was not read (see the error)"), -1, QString(), QString(), false);
        MessageBox(e.Message(), QStringLiteral("Error"), TMsgDlgType::Error, mbOK);
    }
    // Also after an error, which adds the hint item.
    FlushViewItems();
    if (ui->ViewSortByName->isChecked()) {
        // Without Sort by Name the items stay in the order the kinds and lists gave them.
        ui->ObjectsView->sortItems(0, Qt::AscendingOrder);
        ui->IconView->sortItems();
    }
    FitObjectNameColumn();
    ui->ObjectsView->setUpdatesEnabled(true);
    ui->IconView->setUpdatesEnabled(true);
}

void TDBExplorer::FitObjectNameColumn()
{
    // The names are what the list is for: the column is at least as wide as the longest one.
    QTreeWidget* view = ui->ObjectsView;
    if (view->topLevelItemCount() == 0)
        return;
    const QFontMetrics fm(view->font());
    int widest = 0;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        widest = qMax(widest, fm.horizontalAdvance(view->topLevelItem(i)->text(0)));
    // Room beside the text for the icon, the item's margins and the root decoration.
    const int iconWidth = view->iconSize().isValid() ? view->iconSize().width() : 16;
    // For example, widest 150, icon 16 and an indentation of 20 give 150 + 16 + 20 + 16 = 202; the
    // width is then the larger of 202 and ObjectNameColumnWidth.
    const int needed = widest + iconWidth + view->indentation() + 16;
    view->setColumnWidth(0, qMax(ObjectNameColumnWidth, needed));
}

void TDBExplorer::ObjectSelectionChanged()
{
    // The same order as in DBTreeChange: the old timer stops, the old preview goes, then the new
    // selection is read.
    m_extrasTimer.stop();
    ClearPreview();
    UpdateObjectActions();
    if (m_selectedImage >= 0)
        m_extrasTimer.start();
}

void TDBExplorer::UpdateObjectActions()
{
    m_selectedName.clear();
    m_selectedImage = -1;
    if (ui->RightPages->currentWidget() == ui->ListPage) {
        // An item counts only while it is both current and selected.
        if (QTreeWidgetItem* item = ui->ObjectsView->currentItem(); item && item->isSelected()) {
            m_selectedName = item->text(0);
            m_selectedImage = item->data(0, Qt::UserRole).toInt();
        }
    } else if (QListWidgetItem* item = ui->IconView->currentItem(); item && item->isSelected()) {
        m_selectedName = item->text();
        m_selectedImage = item->data(Qt::UserRole).toInt();
    }
    // An object node selected in the tree is the selected object too (the right pane is empty then).
    if (m_selectedImage < 0)
        TreeObject(ui->DBTree->currentItem(), m_selectedName, m_selectedImage);
    // Hint items (-1) and table parts outside the kind images are not objects.
    const bool isObject = m_selectedImage >= ObjectImageBase && m_selectedImage < ObjectImageBase + 8;
    QTreeWidgetItem* node = ui->DBTree->currentItem();
    // New Object needs a folder or a node below one.
    ui->NewObjectAction->setEnabled(node && TElTree::Level(node) > elDatabase);
    for (const char* name : {"EditObjectAction", "DropObjectAction", "DuplicateObjectAction", "ObjectMetadataAction"})
        Action(name)->setEnabled(isObject);
    // Execute is for kind 2 only, Data View for kinds 0 and 1.
    ui->ExecProcAction->setEnabled(m_selectedImage == ObjectImageBase + 2);
    ui->DataViewAction->setEnabled(m_selectedImage == ObjectImageBase || m_selectedImage == ObjectImageBase + 1);
}

void TDBExplorer::ApplyOptions()
{
    // The View menu, hidden in BuildMenus, shows from the first application on.
    if (m_mainForm)
        m_mainForm->SetMergedMenuAllowed(m_viewMenu, true);
    ui->RightPages->setCurrentWidget(ui->ViewListAction->isChecked() ? ui->IconPage : ui->ListPage);
    ApplyEditorOptions(ui->SQLText);
    // The preview has no gutter whatever the editor options say.
    ui->SQLText->SetGutterVisible(false);
}

QString TDBExplorer::ViewSettingsFileName() const
{
    return ConfigDir() + QStringLiteral(".database_explorer_settings");
}

void TDBExplorer::LoadViewSettings()
{
    const QString file = ViewSettingsFileName();
    TMemIniFile ini(file);
    // Missing keys read as true, true and 160.
    const bool showList = ini.ReadBool(QStringLiteral("View"), QStringLiteral("ShowList"), true);
    if (showList)
        ViewListActionExecute();
    else
        ViewDetailsActionExecute();
    ui->ViewMetaAction->setChecked(ini.ReadBool(QStringLiteral("View"), QStringLiteral("ShowObjectExtras"), true));
    ui->PagesMeta->setVisible(ui->ViewMetaAction->isChecked());
    m_previewHeight = ini.ReadInteger(QStringLiteral("View"), QStringLiteral("ObjectExtrasPosition"), 160);
    // For example, a splitter 500 high with 160 saved gives sizes 340 and 160; a splitter not laid
    // out yet (height 0) gives 260, split 100 and 160.
    const int total = qMax(ui->MetaPreviewSplit->height(), m_previewHeight + 100);
    ui->MetaPreviewSplit->setSizes({total - m_previewHeight, m_previewHeight});
}

void TDBExplorer::SaveViewSettings()
{
    // Without an options store nothing is written.
    if (!TOptionsStore::Instance())
        return;
    const QString file = UserConfigDir() + QStringLiteral(".database_explorer_settings");
    TMemIniFile ini(file);
    ini.WriteBool(QStringLiteral("View"), QStringLiteral("ShowList"), ui->ViewListAction->isChecked());
    ini.WriteBool(QStringLiteral("View"), QStringLiteral("ShowObjectExtras"), ui->ViewMetaAction->isChecked());
    // Not the pages' height of the moment: at the program's end the window is hidden already.
    ini.WriteInteger(QStringLiteral("View"), QStringLiteral("ObjectExtrasPosition"), m_previewHeight);
    // Nothing is written to disk before this call.
    ini.UpdateFile();
}

int TDBExplorer::SelectedDatabaseNode(QTreeWidgetItem*& node) const
{
    // The node is handed back also when the result is -1, so the caller must check the index
    // first.
    node = ui->DBTree->currentItem();
    if (!node || TElTree::Level(node) != elDatabase)
        return -1;
    return NodeDatabaseIndex(node) - 1;
}

void TDBExplorer::ShowNewDatabaseNode(const QString& alias)
{
    AddDatabaseNode(alias);
    // The root is expanded only when closed, so the new node can be seen.
    if (!m_root->isExpanded())
        ui->DBTree->ExpandQuietly(m_root, true);
}

void TDBExplorer::DatabaseCloseActionExecute()
{
    QTreeWidgetItem* node = nullptr;
    const int dbIndex = SelectedDatabaseNode(node);
    // A window that stays open keeps the database open; nothing below runs then.
    if (dbIndex < 0 || !CloseDatabaseWindows(dbIndex))
        return;
    // Blocks DBTreeChange while the node is rebuilt; it runs once at the end.
    m_treeUpdate = true;
    ClearPreview();
    // The result says whether the connection was lost; the message comes only after the tree has
    // been reset.
    const bool lost = m_dbObjects->CloseDatabase(dbIndex);
    TElTree* tree = ui->DBTree;
    tree->BeginUpdate();
    tree->SetImageIndex(node, 66);
    TElTree::DeleteChildren(node);
    tree->AddItem(node, QLatin1String(PlaceholderCaption), -1);
    tree->CollapseAll(node);
    // With the placeholder back and the state not loaded, the next expansion connects again.
    TElTree::SetState(node, nsNotLoaded);
    tree->EndUpdate();
    ui->ObjectsView->clear();
    ui->IconView->clear();
    m_treeUpdate = false;
    DBTreeChange();
    if (lost)
        MessageBox(QStringLiteral("The connection to the database was lost. The database is closed."),
                   QStringLiteral("Warning"), TMsgDlgType::Warning, mbOK);
}

void TDBExplorer::ViewListActionExecute()
{
    ui->ViewListAction->setChecked(true);
    ui->ViewDetailsAction->setChecked(false);
    ui->RightPages->setCurrentWidget(ui->IconPage);
    // The items of one view are not kept in the other, so the pane is filled again.
    DBTreeChange();
}

void TDBExplorer::ViewDetailsActionExecute()
{
    ui->ViewDetailsAction->setChecked(true);
    ui->ViewListAction->setChecked(false);
    ui->RightPages->setCurrentWidget(ui->ListPage);
    DBTreeChange();
}

void TDBExplorer::ViewSortActionExecute()
{
    // Both sort actions share this slot; the sender tells which one was chosen.
    const bool byName = sender() == ui->ViewSortByName;
    ui->ViewSortByName->setChecked(byName);
    ui->ViewSortByObjectType->setChecked(!byName);
    DBTreeChange();
}

void TDBExplorer::ViewMetaActionExecute()
{
    ui->PagesMeta->setVisible(ui->ViewMetaAction->isChecked());
}

void TDBExplorer::ShowSpeedBarActionExecute()
{
    if (m_mainForm)
        m_mainForm->WindowsTabs()->setVisible(ui->ShowSpeedBarAction->isChecked());
}

void TDBExplorer::ViewRefreshActionExecute()
{
    QTreeWidgetItem* node = ui->DBTree->currentItem();
    // Only below the database level: a folder or a node inside one.
    if (!node || TElTree::Level(node) <= elDatabase)
        return;
    const QString selected = m_selectedName;
    // TDBObjects reads its lists again on their next use instead of giving cached ones.
    m_dbObjects->SetReloadRequested(true);
    // Refresh shows the objects as the database holds them now, whoever changed them (an editor's
    // compile, another attachment): the definitions cached for the preview are read again.
    if (MetadataCache())
        MetadataCache()->MarkStale(NodeDatabaseIndex(node) - 1);
    DBTreeChange();
    if (selected.isEmpty())
        return;
    if (ui->RightPages->currentWidget() == ui->ListPage) {
        // The refill cleared the selection; the item with the same name is selected again.
        const auto found = ui->ObjectsView->findItems(selected, Qt::MatchExactly, 0);
        if (!found.isEmpty())
            ui->ObjectsView->setCurrentItem(found.first());
    } else {
        const auto found = ui->IconView->findItems(selected, Qt::MatchExactly);
        if (!found.isEmpty())
            ui->IconView->setCurrentItem(found.first());
    }
    if (ui->ViewMetaAction->isChecked()) {
        m_extrasTimer.stop();
        ClearPreview();
        // The preview loads now rather than after the timer's delay.
        ShowPreview();
    }
}

void TDBExplorer::DataViewActionExecute()
{
    const int db = SelectedDatabaseIndex() - 1;
    // Needs a database and a selected object; the command is enabled only for kinds 0 and 1.
    if (db < 0 || SelectedObjectName().isEmpty())
        return;
    auto* view = new TDataView;
    view->DBIndex = db;
    view->TableName = SelectedObjectName();
    try {
        view->OpenTable();
    } catch (const EIBError& e) {
        // The view is deleted on a failed open, so no empty window is left.
        delete view;
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
        return;
    }
    view->ShowAsChild();
}

// ---- Tree columns ----

void TDBExplorer::FitTreeColumns()
{
    TElTree* tree = ui->DBTree;
    tree->resizeColumnToContents(0);
    tree->resizeColumnToContents(1);
    // A name column narrower than the pane leaves no empty columns to scroll into.
    const int room = tree->viewport()->width() - tree->columnWidth(1);
    // For example, a viewport 400 wide with column 1 at 150 gives room 250; a name column of 120
    // then becomes the larger of 120 and the smaller of 250 and 200, so 200.
    if (tree->columnWidth(0) < room && tree->columnWidth(1) > 0)
        tree->setColumnWidth(0, qMax(tree->columnWidth(0), qMin(room, 200)));
}

bool TDBExplorer::eventFilter(QObject* watched, QEvent* event)
{
    TElTree* tree = ui->DBTree;
    if (watched == tree->viewport()) {
        if (event->type() == QEvent::Resize) {
            FitTreeColumns();
        } else if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex index = tree->indexAt(help->pos());
            QTreeWidgetItem* item = tree->itemAt(help->pos());
            if (item && index.isValid()) {
                const QRect cell = tree->visualRect(index);
                const int needed = tree->sizeHintForIndex(index).width();
                // A tooltip shows the full text only when the cell cuts it off or runs past the
                // viewport's right edge.
                if (needed > cell.width() || cell.right() > tree->viewport()->width())
                    QToolTip::showText(help->globalPos(), item->text(index.column()), tree->viewport(), cell);
                else
                    QToolTip::hideText();
                // Tooltip events over an item stop here; every other event goes on to the base
                // filter.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Commands ----

void TDBExplorer::ConnectCommands()
{
    connect(ui->RegDBAction, &QAction::triggered, this, &TDBExplorer::RegDBActionExecute);
    connect(ui->EditDBRegAction, &QAction::triggered, this, &TDBExplorer::EditDBRegActionExecute);
    connect(ui->UnregDBAction, &QAction::triggered, this, &TDBExplorer::UnregDBActionExecute);
    connect(ui->CreateDBAction, &QAction::triggered, this, &TDBExplorer::CreateDBActionExecute);
    connect(ui->DropDBAction, &QAction::triggered, this, &TDBExplorer::DropDBActionExecute);
    connect(ui->NewObjectAction, &QAction::triggered, this, &TDBExplorer::NewObjectActionExecute);
    connect(ui->EditObjectAction, &QAction::triggered, this, &TDBExplorer::EditObjectActionExecute);
    connect(ui->DropObjectAction, &QAction::triggered, this, &TDBExplorer::DropObjectActionExecute);
    connect(ui->DuplicateObjectAction, &QAction::triggered, this, &TDBExplorer::DuplicateObjectActionExecute);
    connect(ui->ObjectMetadataAction, &QAction::triggered, this, &TDBExplorer::ObjectMetadataActionExecute);
    connect(ui->OpenSQLEditorAction, &QAction::triggered, this, &TDBExplorer::OpenSQLEditorActionExecute);
    connect(ui->ExecProcAction, &QAction::triggered, this, &TDBExplorer::ExecProcActionExecute);
    // A double click on an item in either view runs Edit.
    connect(ui->ObjectsView, &QTreeWidget::itemDoubleClicked, this, [this] { EditObjectActionExecute(); });
    connect(ui->IconView, &QListWidget::itemDoubleClicked, this, [this] { EditObjectActionExecute(); });
    // Other windows (the hyperlinks of the SQL windows) open editors the way the explorer does.
    SetOpenObjectEditorHook([this](int kind, const QString& name, int dbIndex) { OpenObjectEditor(kind, name, dbIndex); });
    // The object editors post "compiled" here and have the branch of a new object reloaded.
    SetExplorerWindowHook([this]() -> QObject* { return this; });
    // The three hooks are cleared again in the destructor.
    SetExplorerRefreshHook([this](QObject*, const TExplorerNodeRef& node) { RefreshEditorNode(node); });
}

void TDBExplorer::RefreshEditorNode(const TExplorerNodeRef& node)
{
    // The node is found again by its captions: a Refresh or Close Database since the editor opened
    // freed the item it was. The lists reload at their next use (the editor asked for it); the
    // selected branch reloads now.
    QTreeWidgetItem* current = ui->DBTree->currentItem();
    if (!current || node.IsEmpty())
        return;
    // The branch reloads only when the current item's caption path is the editor's node path.
    if (TExplorerNodeRef::FromItem(current, NodeDatabaseIndex(current) - 1).Path == node.Path)
        DBTreeChange();
}

int TDBExplorer::SelectedObjectKind() const
{
    // 8 stands for no object selected; the commands stop on any kind of 8 or more.
    return m_selectedImage < 0 ? 8 : ObjectTypeFromImage(m_selectedImage);
}

void TDBExplorer::OpenObjectEditor(int kind, const QString& name, int dbIndex)
{
    // Kind 0 with a system table name is refused before any editor opens.
    if (kind == 0 && IsSystemTable(name)) {
        MessageBox(QStringLiteral("You can not edit system table structure."), QStringLiteral("Error"),
                   TMsgDlgType::Error, mbOK);
        return;
    }
    ShowObjectEditor(kind, name, dbIndex, false);
}

void TDBExplorer::NewObjectEditor(int kind, int dbIndex)
{
    ShowObjectEditor(kind, QString(), dbIndex, true);
}

void TDBExplorer::ShowObjectEditor(int kind, const QString& name, int dbIndex, bool isNew)
{
    if (!HasObjectEditor(kind)) {
        // The program registers an editor for every kind at start; a kind outside them (a to-do item's
        // stored object type) has none.
        MessageDlg(QStringLiteral("There is no editor for objects of type %1.").arg(kind),
                   TMsgDlgType::Information, mbOK);
        return;
    }
    TObjectEditorRequest request;
    request.Kind = kind;
    request.IsNew = isNew;
    request.ObjectName = name;
    request.DBIndex = dbIndex;
    // The editor keeps the tree node current when it opened.
    request.ExplorerNode = ui->DBTree->currentItem();
    TIBDatabase* db = DBList() ? DBList()->GetDatabase(dbIndex) : nullptr;
    // Dialect 3 when the database has no connection object.
    request.SQLDialect = db ? db->SQLDialect() : 3;
    // Every opening makes a window of its own, also for an object that has one open.
    ShowingErrors([&] {
        if (QWidget* editor = CreateObjectEditor(request)) {
            if (MDIHost())
                MDIHost()->ShowChildWindow(editor);
            else
                editor->show();
        }
    });
}

void TDBExplorer::NewObjectActionExecute()
{
    QTreeWidgetItem* node = ui->DBTree->currentItem();
    if (!node || TElTree::Level(node) < elFolder)
        return;
    // Below the folder level the parent must be the folder: for a node deeper still, such as a
    // table's sub-folder, the parent is a table, FolderKind gives -1 and nothing opens.
    QTreeWidgetItem* folder = TElTree::Level(node) == elFolder ? node : node->parent();
    const int kind = FolderKind(folder->text(0));
    if (kind >= 0)
        NewObjectEditor(kind, NodeDatabaseIndex(node) - 1);
}

namespace {
// Edit and Drop act only below the root and, for a database node, in an open database.
bool ObjectCommandAllowed(QTreeWidgetItem* node, int dbIndex, TDBObjects& objects)
{
    // A null node gives false before its level is read.
    if (!node || TElTree::Level(node) == elRoot || dbIndex < 0)
        return false;
    return TElTree::Level(node) != elDatabase || objects.IsDatabaseOpen(dbIndex);
}
} // namespace

void TDBExplorer::EditObjectActionExecute()
{
    // The selection is read again first, since a double click or shortcut can come without a
    // selection change.
    UpdateObjectActions();
    QTreeWidgetItem* node = ui->DBTree->currentItem();
    const int dbIndex = NodeDatabaseIndex(node) - 1;
    const int kind = SelectedObjectKind();
    if (kind >= 8 || !ObjectCommandAllowed(node, dbIndex, *m_dbObjects))
        return;
    OpenObjectEditor(kind, m_selectedName, dbIndex);
}

void TDBExplorer::DropObjectActionExecute()
{
    UpdateObjectActions();
    QTreeWidgetItem* node = ui->DBTree->currentItem();
    const int dbIndex = NodeDatabaseIndex(node) - 1;
    const int kind = SelectedObjectKind();
    if (kind >= 8 || !ObjectCommandAllowed(node, dbIndex, *m_dbObjects))
        return;
    DropObject(kind, m_selectedName, dbIndex);
}

void TDBExplorer::DropObject(int kind, const QString& name, int dbIndex)
{
    const QString question = explorer::DropObjectQuestion(kind, name);
    // An empty question means this kind has nothing to drop, and nothing happens.
    if (question.isEmpty())
        return;
    if (MessageBox(question, QStringLiteral("Warning"), TMsgDlgType::Warning, mbYesNo, mbNo) != mrYes)
        return;
    m_extrasTimer.stop();
    // Nothing of the object stays open in the preview while it is dropped.
    ClearPreview();
    if (!ShowingErrors([&] { explorer::ExecuteObjectStatement(dbIndex, explorer::DropObjectStatement(kind, name)); }))
        return;
    // Only after a successful drop: the lists and the cached definitions are read again.
    m_dbObjects->SetReloadRequested(true);
    if (MetadataCache())
        MetadataCache()->MarkStale(dbIndex);
    // Runs before DBTreeChange, which reads the new current item.
    RemoveSelectedViewItem();
    DBTreeChange();
}

void TDBExplorer::RemoveSelectedViewItem()
{
    // An object dropped through its tree node leaves the tree; the selection moves to a neighbour.
    QString treeName;
    int treeImage = -1;
    QTreeWidgetItem* node = ui->DBTree->currentItem();
    // The tree node goes only when it is the very object dropped, by name and image.
    if (TreeObject(node, treeName, treeImage) && treeName == m_selectedName && treeImage == m_selectedImage) {
        delete node;
        return;
    }
    if (ui->RightPages->currentWidget() == ui->ListPage)
        delete ui->ObjectsView->currentItem();
    else
        delete ui->IconView->currentItem();
}

void TDBExplorer::DuplicateObjectActionExecute()
{
    UpdateObjectActions();
    QTreeWidgetItem* node = ui->DBTree->currentItem();
    const int dbIndex = NodeDatabaseIndex(node) - 1;
    const int kind = SelectedObjectKind();
    if (kind >= 8 || !ObjectCommandAllowed(node, dbIndex, *m_dbObjects))
        return;
    QString newName;
    // A cancelled name prompt ends the command before anything changes.
    if (!InputQuery(QStringLiteral("Enter new object name"), QStringLiteral("Object Name:"), newName))
        return;
    const QString source = m_selectedName;
    m_extrasTimer.stop();
    ClearPreview();
    ShowingErrors([&] {
        BusyCursor busy;
        explorer::DuplicateObject(dbIndex, kind, source, newName);
    });
    // Also after an error: a table copy that could not be dropped again is in the database, and the
    // message that says so points at it.
    m_dbObjects->SetReloadRequested(true);
    DBTreeChange();
}

void TDBExplorer::OpenSQLEditorActionExecute()
{
    const int dbIndex = SelectedDatabaseIndex() - 1;
    if (dbIndex >= 0)
        ShowingErrors([&] { OpenSQLEditor(dbIndex); });
}

void TDBExplorer::ExecProcActionExecute()
{
    UpdateObjectActions();
    const int dbIndex = SelectedDatabaseIndex() - 1;
    if (dbIndex >= 0 && m_selectedImage == ObjectImageBase + 2)
        ShowingErrors([&] { OpenProcedureExecutor(dbIndex, m_selectedName); });
}

void TDBExplorer::ObjectMetadataActionExecute()
{
    UpdateObjectActions();
    const int kind = SelectedObjectKind();
    const int dbIndex = SelectedDatabaseIndex() - 1;
    if (kind >= 8 || dbIndex < 0)
        return;
    QString text;
    const bool made = ShowingErrors([&] {
        model::KeywordsHold keywords;
        // The shared module is pointed at this database before the DDL is built.
        DM()->SelectDatabase(dbIndex);
        text = GenerateObjectDDL(m_selectedImage, kind, m_selectedName);
    });
    if (!made)
        return;
    TSQLTextPreview preview(window());
    preview.setWindowTitle(QStringLiteral("Object Metadata"));
    preview.SQLText()->SetText(text);
    // Modal; focus returns to the tree when it closes.
    preview.exec();
    ui->DBTree->setFocus();
}

// ---- Database commands ----

QTreeWidgetItem* TDBExplorer::SelectedDatabaseNode() const
{
    // Null above the database level.
    QTreeWidgetItem* node = ui->DBTree->currentItem();
    if (!node || TElTree::Level(node) < elDatabase)
        return nullptr;
    // Climbs from any node inside a database to that database's node.
    while (TElTree::Level(node) > elDatabase)
        node = node->parent();
    return node;
}

QTreeWidgetItem* TDBExplorer::AddDatabaseNode(const QString& alias)
{
    QTreeWidgetItem* node = ui->DBTree->AddItem(m_root, alias, 66);
    // Not loaded with a placeholder child, like the nodes LoadDatabaseNodes makes.
    TElTree::SetState(node, nsNotLoaded);
    ui->DBTree->AddItem(node, QLatin1String(PlaceholderCaption), -1);
    return node;
}

void TDBExplorer::RegDBActionExecute()
{
    TRegisterDatabase dialog(window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // NewIndex is the registered index the accepted dialog gives back.
    ShowNewDatabaseNode(DBList()->GetAlias(dialog.NewIndex()));
}

void TDBExplorer::EditDBRegActionExecute()
{
    QTreeWidgetItem* node = nullptr;
    const int dbIndex = SelectedDatabaseNode(node);
    if (dbIndex < 0)
        return;
    TRegisterDatabase dialog(window());
    dialog.SetEditMode(dbIndex);
    if (dialog.exec() != QDialog::Accepted)
        return;
    TDBList* list = DBList();
    QString alias = dialog.DBName()->text();
    if (alias.isEmpty())
        alias = dbdialogs::StripPathQuotes(dialog.DBPath()->text());
    const QString oldAlias = list->GetAlias(dbIndex);
    // A failed rename stops the command before the node's caption changes.
    if (alias != oldAlias && !ShowingErrors([&] { list->Rename(oldAlias, alias); }))
        return;
    node->setText(0, alias);
    if (TIBDatabase* db = list->GetDatabase(dbIndex))
        db->SetSQLDialect(dialog.SQLDialect()->value());
    list->Save();
    DBTreeChange();
}

bool TDBExplorer::CloseDatabaseWindows(int dbIndex)
{
    // Closing the connection would roll back, unasked, what these windows have not committed yet: each
    // closes first through its own close, which asks as it always does, and a window that stays open
    // (Cancel) keeps the database open too. Statements still running on the connection are broken off
    // before the first question: an answer's commit or rollback would wait behind them.
    if (!m_mainForm)
        return true;
    // Runs before any window is asked to close.
    m_mainForm->BreakOffRunsForClose(dbIndex);
    for (QWidget* w : m_mainForm->ChildWindows()) {
        auto* window = qobject_cast<TBaseMDIForm*>(w);
        if (!window || window->IsClosed() || !window->WorksOnDatabase(dbIndex))
            continue;
        window->CloseWindow();
        // The first window that stays open stops the loop; windows closed before it stay closed.
        if (!window->IsClosed())
            return false;
    }
    return true;
}

bool TDBExplorer::RefuseWhileInUse(int dbIndex)
{
    // Windows hold their database by its identity, so other databases' windows are not in the way;
    // a window that works on this one would lose its connection and its pending work.
    if (!DBList() || DBList()->UserCount(dbIndex) == 0)
        return false;
    MessageBox(QStringLiteral("Close the windows that work on this database first."), QStringLiteral("Warning"),
               TMsgDlgType::Warning, mbOK);
    return true;
}

bool TDBExplorer::RemoveDatabaseNode(QTreeWidgetItem* node, int dbIndex)
{
    m_extrasTimer.stop();
    ClearPreview();
    // Deleting the node changes the current item; the guard keeps DBTreeChange from running in the
    // middle.
    m_treeUpdate = true;
    if (!ShowingErrors([&] { explorer::RemoveRegistration(dbIndex); })) {
        // The guard is lifted on failure too, and the node stays.
        m_treeUpdate = false;
        return false;
    }
    delete node;
    ui->ObjectsView->clear();
    ui->IconView->clear();
    m_treeUpdate = false;
    DBTreeChange();
    return true;
}

void TDBExplorer::UnregDBActionExecute()
{
    QTreeWidgetItem* node = SelectedDatabaseNode();
    const int dbIndex = NodeDatabaseIndex(node) - 1;
    // Also refused while windows use the database, before the question.
    if (!node || dbIndex < 0 || RefuseWhileInUse(dbIndex))
        return;
    if (MessageBox(QStringLiteral("Are you sure you want to unregister database ?"), QStringLiteral("Warning"),
                   TMsgDlgType::Warning, mbYesNo, mbNo) != mrYes)
        return;
    RemoveDatabaseNode(node, dbIndex);
}

void TDBExplorer::CreateDBActionExecute()
{
    TCreateDB dialog(window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    ShowNewDatabaseNode(dialog.NewAlias());
}

void TDBExplorer::DropDBActionExecute()
{
    QTreeWidgetItem* node = nullptr;
    const int dbIndex = SelectedDatabaseNode(node);
    if (dbIndex < 0 || RefuseWhileInUse(dbIndex))
        return;
    if (MessageBox(QStringLiteral("Dropping a database will permanently delete database file and this file "
                                  "cannot be restored. Continue ?"),
                   QStringLiteral("Warning"), TMsgDlgType::Warning, mbYesNo, mbNo) != mrYes)
        return;
    // A database never opened is connected first, as its expansion does.
    if (TElTree::State(node) < nsLoaded) {
        // Connects as an expansion would; a failed connect ends the command.
        if (!DBTreeExpanding(node))
            return;
        TElTree::SetState(node, nsLoaded);
    }
    m_extrasTimer.stop();
    ClearPreview();
    const bool dropped = ShowingErrors([&] {
        TIBDatabase* db = DBList()->GetDatabase(dbIndex);
        if (!db || !db->Connected())
            throw EIBError(QStringLiteral("Database not connected"));
        // The shared objects let go of the connection before its file goes.
        DM()->SelectDatabase(-1);
        db->DropDatabase();
    });
    if (!dropped)
        return;
    // The registration and node go only after a successful drop.
    if (RemoveDatabaseNode(node, dbIndex))
        MessageBox(QStringLiteral("Database dropped !"), QStringLiteral("Information"), TMsgDlgType::Information, mbOK);
}

// ---- Previews ----

void TDBExplorer::SetupPreviews()
{
    m_extrasTimer.setObjectName(QStringLiteral("ExtrasTimer"));
    m_extrasTimer.setSingleShot(true);
    // A 400 ms single shot: quick moves through the list start no preview until the selection
    // rests.
    m_extrasTimer.setInterval(400);
    connect(&m_extrasTimer, &QTimer::timeout, this, &TDBExplorer::ExtrasTimerTimer);
    // A new tab loads its page if it is not loaded for this selection.
    connect(ui->PagesMeta, &QTabWidget::currentChanged, this, [this] { ShowPreview(); });
    if (TSynKestrinSyn* syntax = SharedSyntax())
        ui->SQLText->SetHighlighter(syntax);
    ui->SQLText->SetReadOnly(true);
    ui->SQLText->SetGutterVisible(false);
    m_tranDV = std::make_unique<TIBTransaction>();
    // Read-only read committed: rows shown for a long time hold back no garbage collection.
    m_tranDV->SetParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                         QStringLiteral("nowait")});
    m_tableDV = std::make_unique<TIBTable>();
    m_tableDV->SetTransaction(m_tranDV.get());
    // A row the grid's scrolling reads and the server cannot give: told once the view is done.
    connect(m_tableDV.get(), &TIBDataSet::FetchFailed, this,
            [](const QString& message) { MessageDlg(message, TMsgDlgType::Error, mbOK); }, Qt::QueuedConnection);
    // The grid shows the table's rows through the table used as its model.
    ui->DataGrid->setModel(m_tableDV.get());
    // One line per row, as the other result grids show it: values with blanks (phone numbers,
    // timestamps) are not broken over lines.
    ui->DataGrid->setWordWrap(false);
    ui->DataGrid->verticalHeader()->setDefaultSectionSize(ui->DataGrid->fontMetrics().height() + 6);
}

QTabWidget* TDBExplorer::PagesMeta() const
{
    return ui->PagesMeta;
}

void TDBExplorer::ExtrasTimerTimer()
{
    // A timeout that comes after the preview was hidden loads nothing.
    m_extrasTimer.stop();
    if (ui->ViewMetaAction->isChecked())
        ShowPreview();
}

void TDBExplorer::ShowPreview()
{
    // Guards against re-entry: changing the tab below emits currentChanged, which calls
    // ShowPreview again.
    if (m_inPreview || !ui->ViewMetaAction->isChecked() || SelectedObjectKind() >= 8)
        return;
    m_inPreview = true;
    const int kind = SelectedObjectKind();
    const bool relation = kind == 0 || kind == 1;
    const int dataIndex = ui->PagesMeta->indexOf(ui->DataPage);
    if (!relation && ui->PagesMeta->currentWidget() == ui->DataPage)
        ui->PagesMeta->setCurrentWidget(ui->MetadataPage);
    // The Data tab is shown for kinds 0 and 1 only; any other kind leaves Data for Metadata first.
    ui->PagesMeta->setTabVisible(dataIndex, relation);
    m_inPreview = false;
    const int page = ui->PagesMeta->currentIndex();
    // Each page loads once per selection; ClearPreview resets the flags.
    if (page < 0 || page > 2 || m_loaded[page])
        return;
    LoadPreviewPage(page);
}

void TDBExplorer::RefreshPreview()
{
    // Loads the current page again whether it was loaded or not.
    if (SelectedObjectKind() >= 8)
        return;
    LoadPreviewPage(ui->PagesMeta->currentIndex());
}

void TDBExplorer::LoadPreviewPage(int page)
{
    // The database set by DBTreeChange, not read from the tree again.
    const int dbIndex = m_dbObjects->CurrentDB();
    const QString name = m_selectedName;
    const int kind = SelectedObjectKind();
    ++m_previewLoads;
    // A failed page stays unloaded, so the next selection or page change tries again.
    ShowingErrors([&] {
        BusyCursor busy;
        QWidget* widget = ui->PagesMeta->widget(page);
        if (widget == ui->MetadataPage) {
            QString ddl;
            model::KeywordsHold keywords;
            MetadataCache()->GetObjectDDL(dbIndex, name, ddl, kind);
            ui->SQLText->SetText(ddl);
        } else if (widget == ui->DataPage) {
            m_tableDV->Close();
            // The transaction still open from the last table ends before it is pointed at a
            // database again.
            if (m_tranDV->Active())
                m_tranDV->Commit();
            TIBDatabase* db = DM() ? DM()->Query->Database() : nullptr;
            if (!db)
                throw EIBError(QStringLiteral("Database not connected"));
            m_tranDV->SetDefaultDatabase(db);
            m_tableDV->SetDatabase(db);
            // A new transaction for each table opened in the preview.
            m_tranDV->StartTransaction();
            m_tableDV->SetTableName(name);
            m_tableDV->Open();
            FitResultColumns(ui->DataGrid);
            // A row the server could not give ended the first rows: those before it are on show,
            // and the server's message follows (queued, as for a row reached by scrolling).
            if (!m_tableDV->FetchError().isEmpty())
                emit m_tableDV->FetchFailed(m_tableDV->FetchError());
        } else if (widget == ui->DescriptionPage) {
            QString text;
            GetObjectDescription(name, kind, text);
            ui->DescriptionText->setPlainText(text);
        }
        // Reached only when the page's work did not throw.
        m_loaded[page] = true;
    });
}

void TDBExplorer::ClearPreview()
{
    // The table closes before its transaction ends.
    if (m_tranDV && m_tranDV->Active()) {
        m_tableDV->Close();
        CommitOrRollback(m_tranDV.get());
    }
    // Nothing of the object selected before stays on show under another selection.
    ui->SQLText->SetText(QString());
    ui->DescriptionText->clear();
    // The three page flags go back to not loaded, so the next ShowPreview loads its page again.
    m_loaded[0] = m_loaded[1] = m_loaded[2] = false;
}
