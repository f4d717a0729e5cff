/*
 * Window over a TGrantManagerEngine with four pages: objects per selected grantee (0), grantees
 * per selected object or table column (1), objects per selected view or procedure as grantee (2)
 * and users against roles (3). After the window shows, a posted event starts the load. Each page
 * is filled from the engine on its first visit. A change of selection redraws the page's grid from
 * the engine's privilege words as cell pictures. A command on a cell goes to the engine, which
 * runs it on the server; when the server accepts it, the grid is redrawn from the engine's model.
 * Action enabling is recomputed after every selection, cell and command change from the selected
 * cell's picture and background colour.
 */
#include "tools/Grant_Manager.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QToolBar>

#include "core/CustomEvents.h"
#include "core/Dialogs.h"
#include "core/SQLUtils.h"
#include "model/SQLTable.h"
#include "platform/eltree/ElTree.h"
#include "platform/eltree/ElTreeStringGrid.h"
#include "windowbase/ImageList.h"
#include "ui_Grant_Manager.h"

namespace {

// Item data of the trees and grids: the name the engine knows (captions of column rows also carry the
// type) and the object kind or grantee tag (-1 for a table column).
constexpr int NameRole = Qt::UserRole + 10;
constexpr int KindRole = Qt::UserRole + 11;
// KindOf also answers this value for a null item, so IsColumnRow tests the item itself before
// trusting the kind.
constexpr int ColumnRowKind = -1;
// TElTree state of a table row whose columns have been listed.
constexpr int ColumnsLoaded = 1;

// Images of the rows and cells.
constexpr int ImgRole = 97, ImgUser = 98, ImgHeld = 99, ImgHeldWithOption = 100, ImgMember = 101,
              ImgAdmin = 102, ImgColumn = 103;
// Grid column indices as laid out by SetupGrid: 0 Name, 1 Select, 2 Insert, 3 Update, 4 Delete, 5
// Reference, 6 Execute.
constexpr int UpdateColumn = 3, ReferenceColumn = 5, ExecuteColumn = 6;

// A null item gives an empty name; TargetOf turns empty names into an invalid target, so callers
// may pass a missing selection straight in.
QString NameOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, NameRole).toString() : QString();
}

int KindOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, KindRole).toInt() : ColumnRowKind;
}

void SetNameAndKind(QTreeWidgetItem* item, const QString& name, int kind)
{
    item->setData(0, NameRole, name);
    item->setData(0, KindRole, kind);
}

// False for null even though KindOf(nullptr) answers ColumnRowKind.
bool IsColumnRow(const QTreeWidgetItem* item)
{
    return item && KindOf(item) == ColumnRowKind;
}

// Runs an engine command; a name the engine does not list is reported, not thrown through Qt.
template <class F>
bool Guarded(F&& command)
{
    // Only EMessageError, the engine's lookup error for unlisted names, is caught and shown,
    // giving false as if the server had refused; any other exception passes on to the caller.
    try {
        return command();
    } catch (const EMessageError& e) {
        ShowMessage(e.Message());
        return false;
    }
}

} // namespace

// SetupGrid gives every grid, RolesGrid too, the seven privilege columns; RolesGrid is then cut
// back to one column, and FillRolesPage widens it to one column per role.
TGrantManager::TGrantManager(QWidget* parent)
    : TBaseMDIForm(parent), ui(new Ui::TGrantManager), m_engine(std::make_unique<TGrantManagerEngine>())
{
    ui->setupUi(ClientArea());
    setWindowTitle(GetTabCaption());
    // The engine's busy hook shares the window's depth counter, so busy periods of the engine
    // nested in the window's own give one override cursor.
    m_engine->SetBusyCursor = [this](bool busy) { SetBusy(busy); };

    for (TElTree* tree : {ui->TreeUsers, ui->TreeObjects2, ui->TreeObjects3})
        SetupTree(tree);
    for (TElTreeStringGrid* grid : {ui->TreeObjects1, ui->TreeUsers2, ui->TreeObjects4, ui->RolesGrid})
        SetupGrid(grid);
    // The names on the left take the smaller part; the grids the rest.
    for (QSplitter* splitter : ClientArea()->findChildren<QSplitter*>()) {
        splitter->setStretchFactor(0, 1);
        splitter->setStretchFactor(1, 3);
    }
    ui->RolesGrid->setColumnCount(1);
    ui->RolesGrid->setHeaderLabels({QStringLiteral("Name")});
    ui->RolesGrid->setRootIsDecorated(false);
    ui->TreeUsers2->setRootIsDecorated(false);

    CreateMenus();

    connect(ui->Pages, &QTabWidget::currentChanged, this, &TGrantManager::PagesChange);
    for (TElTree* tree : {ui->TreeUsers, ui->TreeObjects2, ui->TreeObjects3})
        connect(tree, &QTreeWidget::currentItemChanged, this, [this] {
            ShowCurrent();
            UpdateActions();
        });
    // A double click toggles the cell without grant option; the context menu shows the same shared
    // actions.
    for (TElTreeStringGrid* grid : {ui->TreeObjects1, ui->TreeUsers2, ui->TreeObjects4}) {
        connect(grid, &TElTreeStringGrid::CellDoubleClicked, this,
                [this](QTreeWidgetItem* item, int column) { ToggleCell(item, column, false); });
        connect(grid, &TElTreeStringGrid::CellContextMenu, this,
                [this, grid](QTreeWidgetItem*, int, const QPoint& pos) { GridContextPopup(grid, m_popupGrids, pos); });
    }
    connect(ui->RolesGrid, &TElTreeStringGrid::CellDoubleClicked, this,
            [this](QTreeWidgetItem* item, int column) { ToggleRole(item, column, false); });
    connect(ui->RolesGrid, &TElTreeStringGrid::CellContextMenu, this,
            [this](QTreeWidgetItem*, int, const QPoint& pos) { GridContextPopup(ui->RolesGrid, m_popupRoles, pos); });
    for (TElTreeStringGrid* grid : {ui->TreeObjects1, ui->TreeUsers2, ui->TreeObjects4, ui->RolesGrid})
        connect(grid, &TElTreeStringGrid::SelectedCellChanged, this, &TGrantManager::UpdateActions);

    // TreeObjects3 gets no hook: FillObjectTree lists only views and procedures there, and none of
    // them is made expandable.
    ui->TreeObjects1->OnExpanding = [this](QTreeWidgetItem* item) { return ObjectExpanding(ui->TreeObjects1, item); };
    ui->TreeObjects4->OnExpanding = [this](QTreeWidgetItem* item) { return ObjectExpanding(ui->TreeObjects4, item); };
    ui->TreeObjects2->OnExpanding = [this](QTreeWidgetItem* item) { return ObjectExpanding(ui->TreeObjects2, item); };

    // The data is not loaded yet, so FillPage does nothing here and UpdateActions disables every
    // command.
    ui->Pages->setCurrentIndex(0);
    UpdateActions();
}

TGrantManager::~TGrantManager()
{
    // A window closed while busy still pops each override cursor it pushed.
    while (m_busyDepth > 0)
        SetBusy(false);
    delete ui;
}

void TGrantManager::SetupTree(TElTree* tree)
{
    tree->SetImageProvider(&MainImages::Icon);
    tree->setHeaderHidden(true);
}

void TGrantManager::SetupGrid(TElTreeStringGrid* grid)
{
    grid->SetImageProvider(&MainImages::Icon);
    grid->setColumnCount(7);
    grid->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Select"), QStringLiteral("Insert"),
                           QStringLiteral("Update"), QStringLiteral("Delete"), QStringLiteral("Reference"),
                           QStringLiteral("Execute")});
    grid->header()->setStretchLastSection(false);
    grid->header()->setMinimumSectionSize(40);
    grid->header()->resizeSection(0, 220);
    for (int c = 1; c < 7; ++c)
        grid->header()->resizeSection(c, 68);
}

void TGrantManager::CreateMenus()
{
    // Image numbers index MainImages. RevokeRoleAction shares GrantRoleActionExecute because
    // ToggleRole revokes whenever the selected cell already holds a picture.
    const struct {
        QAction* action;
        int image;
        void (TGrantManager::*handler)();
    } actions[] = {
        {ui->GrantAction, 99, &TGrantManager::GrantActionExecute},
        {ui->GrantWithGOAction, 100, &TGrantManager::GrantWithGOActionExecute},
        {ui->RevokeAction, 104, &TGrantManager::RevokeActionExecute},
        {ui->GrantAllColumnAction, 106, &TGrantManager::GrantAllColumnActionExecute},
        {ui->GrantAllRowAction, 107, &TGrantManager::GrantAllRowActionExecute},
        {ui->RevokeFromAllAction, 108, &TGrantManager::RevokeFromAllActionExecute},
        {ui->RevokeAllAction, 109, &TGrantManager::RevokeAllActionExecute},
        {ui->GrantRoleAction, 101, &TGrantManager::GrantRoleActionExecute},
        {ui->GrantWithAOAction, 102, &TGrantManager::GrantWithAOActionExecute},
        {ui->RevokeRoleAction, 105, &TGrantManager::GrantRoleActionExecute},
    };
    // Each action goes in ahead of the base properties action, so the list order is kept on the
    // toolbar.
    QAction* before = BasePropertiesAction();
    for (const auto& a : actions) {
        a.action->setIcon(MainImages::Icon(a.image));
        connect(a.action, &QAction::triggered, this, a.handler);
        AddAction(a.action);
        ToolBar()->insertAction(before, a.action);
        // A separator follows the last action of each group: cell commands, whole row and column
        // commands, role commands.
        if (a.action == ui->RevokeAction || a.action == ui->RevokeAllAction || a.action == ui->RevokeRoleAction)
            ToolBar()->insertSeparator(before);
    }

    // "Loading:" and the progress bar, shown only while the data loads.
    auto* panel = new QWidget(ToolBar());
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 0, 6, 0);
    m_loadingLabel = new QLabel(QStringLiteral("Loading:"), panel);
    m_progress = new QProgressBar(panel);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    m_progress->setMaximumWidth(200);
    row->addWidget(m_loadingLabel);
    row->addWidget(m_progress);
    // addWidget hands back a QAction; the panel is shown and hidden through that action, not
    // through the widget.
    m_loadingPanel = ToolBar()->addWidget(panel);
    m_loadingPanel->setVisible(false);

    // The same QAction objects fill the window menus and the popups, so the enabling done by
    // UpdateActions applies to all of them at once.
    auto fillGrant = [this](QMenu* m) {
        m->addActions({ui->GrantAction, ui->GrantWithGOAction, ui->RevokeAction});
        m->addSeparator();
        m->addActions({ui->GrantAllColumnAction, ui->GrantAllRowAction, ui->RevokeFromAllAction, ui->RevokeAllAction});
    };
    auto fillRoles = [this](QMenu* m) { m->addActions({ui->GrantRoleAction, ui->GrantWithAOAction, ui->RevokeRoleAction}); };
    m_grantMenu = new QMenu(QStringLiteral("&Grant"), this);
    m_grantMenu->setObjectName(QStringLiteral("GrantMenu"));
    fillGrant(m_grantMenu);
    m_rolesMenu = new QMenu(QStringLiteral("&Roles"), this);
    m_rolesMenu->setObjectName(QStringLiteral("RolesMenu"));
    fillRoles(m_rolesMenu);
    m_popupGrids = new QMenu(this);
    m_popupGrids->setObjectName(QStringLiteral("PopupGrids"));
    fillGrant(m_popupGrids);
    m_popupRoles = new QMenu(this);
    m_popupRoles->setObjectName(QStringLiteral("PopupRoles"));
    fillRoles(m_popupRoles);
    AddMergedMenu(m_grantMenu);
    AddMergedMenu(m_rolesMenu);
}

// Grid column to privilege code; for example column 3 (Update) gives pcUpdate, which is 1, and
// column 2 (Insert) gives 2. Column 0 and anything past 6 give -1.
int TGrantManager::ColumnPrivilegeCode(int column)
{
    static constexpr int Codes[] = {-1, pcSelect, pcInsert, pcUpdate, pcDelete, pcReferences, pcExecute};
    return column >= 1 && column <= 6 ? Codes[column] : -1;
}

// Inverse of ColumnPrivilegeCode, with grant-option codes folded onto the plain ones: code 7
// (UPDATE with grant option) gives 7 % 6 = 1, and Cells[1] is 3, the Update column. Codes outside
// 0..11 give -1.
int TGrantManager::PrivilegeCell(int code)
{
    static constexpr int Cells[] = {1, 3, 2, 4, 5, 6};
    return code >= 0 && code <= pcLastCode ? Cells[code % pcGrantOption] : -1;
}

// IsCellActive detects a greyed cell by comparing with this colour, so every greyed cell must be
// painted with this same value.
const QColor& TGrantManager::GreyedColor()
{
    static const QColor grey(0xF5, 0xF5, 0xF5);
    return grey;
}

// A depth count: only the step from 0 to 1 sets the wait cursor, and only the step back to 0
// restores it; an extra false at depth 0 is ignored.
void TGrantManager::SetBusy(bool busy)
{
    if (busy) {
        if (m_busyDepth++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_busyDepth > 0 && --m_busyDepth == 0) {
        QApplication::restoreOverrideCursor();
    }
}

// ---------------------------------------------------------------------------------------------------
// Loading

void TGrantManager::FormShow()
{
    TBaseMDIForm::FormShow();
    // The load starts once the window is on screen.
    PostCustomEvent(this, DeferredStartEvent);
}

bool TGrantManager::event(QEvent* event)
{
    // The event still reaches the base class after the load.
    if (event->type() == QEvent::Type(DeferredStartEvent))
        LoadData();
    return TBaseMDIForm::event(event);
}

// m_loaded makes the load happen once; m_loading refuses a second start while the processEvents
// calls inside the load deliver queued events.
void TGrantManager::LoadData()
{
    if (m_loaded || m_loading)
        return;
    m_loading = true;
    SetBusy(true);
    m_progress->setValue(0);
    m_loadingPanel->setVisible(true);
    // The panel paints before the first round trip; commands wait until the load is done.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The engine reads the database the window was opened for.
    m_engine->DatabaseIndex = DatabaseIndex;
    // The callback drives the toolbar progress bar and lets queued paint events run, while user
    // input stays queued until the load ends.
    m_engine->Load([this](int position, int maximum) {
        m_progress->setMaximum(maximum);
        m_progress->setValue(position);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    m_loaded = true;
    m_loading = false;
    // Only the visible page is filled now; the others fill on their first visit through
    // PagesChange.
    FillPage(ui->Pages->currentIndex());
    UpdateActions();
    m_loadingPanel->setVisible(false);
    SetBusy(false);
}

void TGrantManager::PagesChange(int index)
{
    FillPage(index);
    UpdateActions();
}

TElTreeStringGrid* TGrantManager::PageGrid(int page) const
{
    switch (page) {
    case 0: return ui->TreeObjects1;
    case 1: return ui->TreeUsers2;
    case 2: return ui->TreeObjects4;
    case 3: return ui->RolesGrid;
    default: return nullptr;
    }
}

// m_filled keeps each page from being built twice; before the load or for an unknown page nothing
// happens.
void TGrantManager::FillPage(int page)
{
    if (!m_loaded || page < 0 || page > 3 || m_filled[page])
        return;
    m_filled[page] = true;
    const TGrantNameList& grantees = m_engine->GetGrantees();
    switch (page) {
    case 0: {
        // TreeUsers gets one root with every grantee beneath it; the grid gets one row per object
        // other than triggers.
        QTreeWidgetItem* root = ui->TreeUsers->AddItem(nullptr, QStringLiteral("Users & Roles"), ImgRole);
        for (int i = 0; i < grantees.Count(); ++i) {
            QTreeWidgetItem* item = ui->TreeUsers->AddItem(root, grantees.Name(i),
                                                           grantees.Tag(i) == gtRole ? ImgRole : ImgUser);
            SetNameAndKind(item, grantees.Name(i), grantees.Tag(i));
        }
        ui->TreeUsers->ExpandQuietly(root, true);
        FillObjectRows(ui->TreeObjects1);
        // Selecting the first grantee fires currentItemChanged, whose handler draws the grid; the
        // Pages index already names this page, so ShowCurrent takes the right branch.
        if (root->childCount() > 0)
            ui->TreeUsers->setCurrentItem(root->child(0));
        break;
    }
    case 1: {
        // Page 1 lists objects with tables expandable into their columns, and the grantees as flat
        // grid rows.
        FillObjectTree(ui->TreeObjects2, false);
        for (int i = 0; i < grantees.Count(); ++i) {
            QTreeWidgetItem* item = ui->TreeUsers2->AddItem(nullptr, grantees.Name(i),
                                                            grantees.Tag(i) == gtRole ? ImgRole : ImgUser);
            SetNameAndKind(item, grantees.Name(i), grantees.Tag(i));
        }
        QTreeWidgetItem* root = ui->TreeObjects2->topLevelItem(0);
        if (root && root->childCount() > 0)
            ui->TreeObjects2->setCurrentItem(root->child(0));
        break;
    }
    case 2: {
        // Page 2 lists only views and procedures, as the grantee objects, against the object rows
        // of TreeObjects4.
        FillObjectTree(ui->TreeObjects3, true);
        FillObjectRows(ui->TreeObjects4);
        QTreeWidgetItem* root = ui->TreeObjects3->topLevelItem(0);
        if (root && root->childCount() > 0)
            ui->TreeObjects3->setCurrentItem(root->child(0));
        break;
    }
    case 3:
        FillRolesPage();
        break;
    }
}

// Tables are forced expandable before their columns exist; the expansion hook lists the columns on
// demand.
QTreeWidgetItem* TGrantManager::AddObjectRow(TElTree* tree, QTreeWidgetItem* parent, int objectIndex)
{
    const TGrantNameList& objects = m_engine->GetObjects();
    const int kind = objects.Tag(objectIndex);
    QTreeWidgetItem* item = tree->AddItem(parent, objects.Name(objectIndex), ImageFromObjectType(kind));
    SetNameAndKind(item, objects.Name(objectIndex), kind);
    if (kind == gokTable)
        TElTree::SetForceExpandable(item, true);
    return item;
}

void TGrantManager::FillObjectRows(TElTreeStringGrid* grid)
{
    grid->BeginUpdate();
    const TGrantNameList& objects = m_engine->GetObjects();
    for (int i = 0; i < objects.Count(); ++i)
        // Triggers hold privileges but receive none; they are not listed in this window.
        if (objects.Tag(i) != gokTrigger)
            ColourObjectRow(AddObjectRow(grid, nullptr, i), objects.Tag(i));
    grid->EndUpdate();
}

// Image 66 is the root's picture. With granteeObjectsOnly, tables are skipped too, and the
// remaining rows are explicitly made not expandable.
void TGrantManager::FillObjectTree(TElTree* tree, bool granteeObjectsOnly)
{
    QTreeWidgetItem* root = tree->AddItem(nullptr, QStringLiteral("Database Objects"), 66);
    const TGrantNameList& objects = m_engine->GetObjects();
    for (int i = 0; i < objects.Count(); ++i) {
        const int kind = objects.Tag(i);
        if (kind == gokTrigger || (granteeObjectsOnly && kind != gokView && kind != gokProcedure))
            continue;
        QTreeWidgetItem* item = AddObjectRow(tree, root, i);
        if (granteeObjectsOnly)
            TElTree::SetForceExpandable(item, false);
    }
    tree->ExpandQuietly(root, true);
}

// Columns 1.. are the roles in grantee order and rows are the users only; each cell's picture
// follows GetRoleMember, where admin wins over member and no membership leaves the cell empty.
void TGrantManager::FillRolesPage()
{
    const TGrantNameList& grantees = m_engine->GetGrantees();
    QStringList roles;
    for (int i = 0; i < grantees.Count(); ++i)
        if (grantees.Tag(i) == gtRole)
            roles << grantees.Name(i);
    ui->RolesGrid->setColumnCount(1 + roles.size());
    QTreeWidgetItem* header = ui->RolesGrid->headerItem();
    for (int c = 0; c < roles.size(); ++c) {
        header->setText(c + 1, roles[c]);
        header->setData(c + 1, NameRole, roles[c]);
        header->setIcon(c + 1, MainImages::Icon(ImgRole));
    }
    ui->RolesGrid->BeginUpdate();
    for (int i = 0; i < grantees.Count(); ++i) {
        if (grantees.Tag(i) != gtUser)
            continue;
        QTreeWidgetItem* item = ui->RolesGrid->AddItem(nullptr, grantees.Name(i), ImgUser);
        SetNameAndKind(item, grantees.Name(i), gtUser);
        for (int c = 0; c < roles.size(); ++c) {
            TElTreeStringGrid::SetCellColor(item, c + 1, Qt::white);
            const int member = m_engine->GetRoleMember(roles[c], grantees.Name(i));
            ui->RolesGrid->SetCellImage(item, c + 1,
                                        member == rmAdmin ? ImgAdmin : member == rmMember ? ImgMember : -1);
        }
    }
    ui->RolesGrid->EndUpdate();
}

// Procedure and trigger rows leave only Execute active; table and view rows grey Execute alone. An
// invalid QColor keeps the grid's default background.
void TGrantManager::ColourObjectRow(QTreeWidgetItem* item, int objectKind)
{
    const bool routine = objectKind == gokProcedure || objectKind == gokTrigger;
    for (int c = 1; c < 7; ++c) {
        const bool greyed = routine ? c != ExecuteColumn : c == ExecuteColumn;
        TElTreeStringGrid::SetCellColor(item, c, greyed ? GreyedColor() : QColor());
    }
}

// A table column row leaves only Update and Reference active, the same two cells ShowWord draws on
// column rows.
void TGrantManager::ColourColumnRow(QTreeWidgetItem* item)
{
    for (int c = 1; c < 7; ++c)
        TElTreeStringGrid::SetCellColor(item, c,
                                        c == UpdateColumn || c == ReferenceColumn ? QColor() : GreyedColor());
}

// UseDatabase comes first so that TSQLTable reads this window's database. Both an error text from
// LoadFromDB and a thrown exception end in one message and false, with the busy count put back on
// both paths.
bool TGrantManager::AddColumnRows(TElTree* tree, QTreeWidgetItem* tableItem)
{
    m_engine->UseDatabase();
    TSQLTable table(NameOf(tableItem));
    QString error;
    try {
        SetBusy(true);
        table.LoadFromDB(error);
        SetBusy(false);
    } catch (const std::exception& e) {
        SetBusy(false);
        error = QString::fromLocal8Bit(e.what());
    }
    if (!error.isEmpty()) {
        MessageDlg(error, TMsgDlgType::Error, mbOK);
        return false;
    }
    auto* grid = qobject_cast<TElTreeStringGrid*>(tree);
    for (const TSQLField* f : table.Fields) {
        // The caption is the field name, two spaces and the type; NameRole keeps the bare field
        // name for the engine's column lookups.
        QTreeWidgetItem* item = tree->AddItem(tableItem, f->FieldName + QStringLiteral("  ") + f->DataType, ImgColumn);
        SetNameAndKind(item, f->FieldName, ColumnRowKind);
        // TreeObjects2 is a plain tree, not a grid, so its column rows get no colours.
        if (grid)
            ColourColumnRow(item);
    }
    return true;
}

// Returning false refuses the expansion. Rows that are not tables, or tables at another depth
// (under the root in TreeObjects2, top level in the grids), expand freely.
bool TGrantManager::ObjectExpanding(TElTree* tree, QTreeWidgetItem* item)
{
    if (KindOf(item) != gokTable || TElTree::Level(item) != (tree == ui->TreeObjects2 ? 1 : 0))
        return true;
    if (tree == ui->TreeObjects2) {
        // The columns are read again on every expansion.
        TElTree::DeleteChildren(item);
        return AddColumnRows(tree, item);
    }
    // The grids list a table's columns once, and only while someone is selected to show them for.
    if ((tree == ui->TreeObjects1 && !SelectedGrantee()) || (tree == ui->TreeObjects4 && !SelectedGranteeObject()))
        return false;
    // The state marks a table whose columns are listed; ShowCurrent then draws the new column rows
    // for the current selection.
    if (TElTree::State(item) != ColumnsLoaded) {
        if (!AddColumnRows(tree, item))
            return false;
        TElTree::SetState(item, ColumnsLoaded);
        ShowCurrent();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Showing privileges

QTreeWidgetItem* TGrantManager::SelectedGrantee() const
{
    // The root row has no parent, so a selected root counts as no selection; SelectedObject and
    // SelectedGranteeObject follow the same rule.
    QTreeWidgetItem* item = ui->TreeUsers->currentItem();
    return item && item->parent() ? item : nullptr;
}

QTreeWidgetItem* TGrantManager::SelectedObject() const
{
    QTreeWidgetItem* item = ui->TreeObjects2->currentItem();
    return item && item->parent() ? item : nullptr;
}

QTreeWidgetItem* TGrantManager::SelectedGranteeObject() const
{
    QTreeWidgetItem* item = ui->TreeObjects3->currentItem();
    return item && item->parent() ? item : nullptr;
}

void TGrantManager::ShowCurrent()
{
    // Nothing is shown before the load. The engine's error for names it does not list is shown as
    // a message, not passed to Qt.
    if (!m_loaded)
        return;
    try {
        switch (ui->Pages->currentIndex()) {
        case 0: ShowGranteePrivileges(); break;
        case 1: ShowObjectGrantees(); break;
        case 2: ShowObjectGranteePrivileges(); break;
        default: break;
        }
    } catch (const EMessageError& e) {
        ShowMessage(e.Message());
    }
}

// Every privilege cell is cleared, then each set bit draws its picture. For a word with bits 1 and
// 7 (UPDATE and UPDATE with grant option) both map to cell 3, and code 7 comes later, so the
// grant-option picture stays. On column rows only Update and Reference are drawn.
void TGrantManager::ShowWord(QTreeWidgetItem* item, quint16 word, bool columnRow)
{
    auto* grid = qobject_cast<TElTreeStringGrid*>(item->treeWidget());
    for (int c = 1; c < 7; ++c)
        grid->SetCellImage(item, c, -1);
    // Codes in rising order: a grant-option picture wins over the plain one.
    for (int code = 0; code <= pcLastCode; ++code) {
        if (!(word & CodeBit(code)))
            continue;
        const int cell = PrivilegeCell(code);
        if (columnRow && cell != UpdateColumn && cell != ReferenceColumn)
            continue;
        grid->SetCellImage(item, cell, code < pcGrantOption ? ImgHeld : ImgHeldWithOption);
    }
}

// Walks the object rows and the column rows already listed under them; a column row asks with its
// table's name and its own field name.
void TGrantManager::ShowRowsOf(TElTreeStringGrid* grid,
                               const std::function<quint16(const QString&, const QString&)>& word)
{
    for (int i = 0; i < grid->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = grid->topLevelItem(i);
        const QString object = NameOf(row);
        ShowWord(row, word(object, QString()), false);
        for (int j = 0; j < row->childCount(); ++j)
            ShowWord(row->child(j), word(object, NameOf(row->child(j))), true);
    }
}

void TGrantManager::ShowGranteePrivileges()
{
    QTreeWidgetItem* grantee = SelectedGrantee();
    if (!grantee)
        return;
    const QString name = NameOf(grantee);
    ShowRowsOf(ui->TreeObjects1, [&](const QString& object, const QString& column) {
        return m_engine->GetUserPrivileges(name, object, column);
    });
}

// Here the rows are grantees, so each row is coloured after the kind of the selected object; a
// selected table column switches to the column view.
void TGrantManager::ShowObjectGrantees()
{
    QTreeWidgetItem* object = SelectedObject();
    if (!object)
        return;
    if (IsColumnRow(object)) {
        ShowColumnGrantees();
        return;
    }
    const QString name = NameOf(object);
    for (int i = 0; i < ui->TreeUsers2->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = ui->TreeUsers2->topLevelItem(i);
        ColourObjectRow(row, KindOf(object));
        ShowWord(row, m_engine->GetUserPrivileges(NameOf(row), name), false);
    }
}

// Reached only with a column row selected, so its parent is the table row.
void TGrantManager::ShowColumnGrantees()
{
    QTreeWidgetItem* column = SelectedObject();
    const QString table = NameOf(column->parent());
    for (int i = 0; i < ui->TreeUsers2->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = ui->TreeUsers2->topLevelItem(i);
        ColourColumnRow(row);
        ShowWord(row, m_engine->GetUserPrivileges(NameOf(row), table, NameOf(column)), true);
    }
}

void TGrantManager::ShowObjectGranteePrivileges()
{
    QTreeWidgetItem* granteeObject = SelectedGranteeObject();
    if (!granteeObject)
        return;
    const QString name = NameOf(granteeObject);
    ShowRowsOf(ui->TreeObjects4, [&](const QString& object, const QString& column) {
        return m_engine->GetObjectPrivileges(name, object, column);
    });
}

// ---------------------------------------------------------------------------------------------------
// Commands

TGrantManager::TCellTarget TGrantManager::TargetOf(int page, QTreeWidgetItem* row) const
{
    TCellTarget t;
    if (!row)
        return t;
    auto objectOfRow = [&](QTreeWidgetItem* item) {
        if (IsColumnRow(item)) {
            t.object = NameOf(item->parent());
            t.field = NameOf(item);
        } else {
            t.object = NameOf(item);
        }
    };
    switch (page) {
    case 0:
        if (!SelectedGrantee())
            return t;
        t.grantee = NameOf(SelectedGrantee());
        objectOfRow(row);
        break;
    case 1:
        if (!SelectedObject())
            return t;
        t.grantee = NameOf(row);
        objectOfRow(SelectedObject());
        break;
    case 2:
        if (!SelectedGranteeObject())
            return t;
        t.grantee = NameOf(SelectedGranteeObject());
        // The object kind of the grantee object is its grantee kind: a view has tag 1, which
        // equals gkView, and a procedure 2, gkProcedure.
        t.granteeKind = KindOf(SelectedGranteeObject());
        objectOfRow(row);
        break;
    default:
        return t;
    }
    // Valid only when both a grantee and an object were found.
    t.valid = !t.grantee.isEmpty() && !t.object.isEmpty();
    return t;
}

bool TGrantManager::IsCellActive(QTreeWidgetItem* item, int column) const
{
    return item && TElTreeStringGrid::CellColor(item, column) != GreyedColor();
}

// A cell with no picture is granted, one with a picture revoked. With grant option the code moves
// up by pcGrantOption: the Select column gives 0, or 6 with option. A revoke always sends the
// plain code. Page 3 and column 0 are not privilege cells.
void TGrantManager::ToggleCell(QTreeWidgetItem* item, int column, bool withGrantOption)
{
    const int page = ui->Pages->currentIndex();
    const int code = ColumnPrivilegeCode(column);
    const TCellTarget t = TargetOf(page, item);
    if (page > 2 || code < 0 || !t.valid) {
        UpdateActions();
        return;
    }
    bool done = false;
    if (TElTreeStringGrid::CellImage(item, column) < 0) {
        const int granted = withGrantOption ? code + pcGrantOption : code;
        done = Guarded([&] { return m_engine->Grant(granted, t.object, t.granteeKind, t.grantee, t.field); });
    } else {
        done = Guarded([&] { return m_engine->Revoke(code, t.object, t.granteeKind, t.grantee, t.field); });
    }
    // The engine read back what the server holds for the grantee, which can be more than this cell
    // (a table's REVOKE takes the column grants of that privilege along): every row shows it again.
    if (done)
        ShowCurrent();
    UpdateActions();
}

// RevokeAction uses this too, because ToggleCell revokes when the selected cell already holds a
// picture.
void TGrantManager::GrantActionExecute()
{
    TElTreeStringGrid* grid = PageGrid(ui->Pages->currentIndex());
    if (grid && grid != ui->RolesGrid)
        ToggleCell(grid->SelectedRow(), grid->SelectedColumn(), false);
}

void TGrantManager::GrantWithGOActionExecute()
{
    TElTreeStringGrid* grid = PageGrid(ui->Pages->currentIndex());
    if (grid && grid != ui->RolesGrid)
        ToggleCell(grid->SelectedRow(), grid->SelectedColumn(), true);
}

void TGrantManager::RevokeActionExecute()
{
    GrantActionExecute();
}

// Uses the selected grid column for the privilege. Page 0 applies it to one grantee on every
// fitting object, page 1 to one object for every grantee, and page 2 to one view or procedure as
// grantee on every object. A table column selected on page 1 gets no command.
void TGrantManager::ChangeColumnForAll(bool grant)
{
    const int page = ui->Pages->currentIndex();
    TElTreeStringGrid* grid = PageGrid(page);
    const int code = grid ? ColumnPrivilegeCode(grid->SelectedColumn()) : -1;
    if (page > 2 || code < 0)
        return;
    auto run = [&](const QString& grantee, bool toUser, const QString& object) {
        return Guarded([&] {
            return grant ? m_engine->GrantToAll(code, grantee, toUser, object)
                         : m_engine->RevokeFromAll(code, grantee, toUser, object);
        });
    };
    bool done = false;
    if (page == 0 && SelectedGrantee())
        done = run(NameOf(SelectedGrantee()), true, QString());
    else if (page == 1 && SelectedObject() && !IsColumnRow(SelectedObject()))
        done = run(QString(), true, NameOf(SelectedObject()));
    else if (page == 2 && SelectedGranteeObject())
        done = run(NameOf(SelectedGranteeObject()), false, QString());
    // The engine recorded every pair the statements covered; the grid shows its model again.
    if (done)
        ShowCurrent();
    UpdateActions();
}

// Applies every privilege of the selected row's pair at once; rows of table columns are excluded.
void TGrantManager::ChangeRowAll(bool grant)
{
    const int page = ui->Pages->currentIndex();
    TElTreeStringGrid* grid = PageGrid(page);
    QTreeWidgetItem* row = grid ? grid->SelectedRow() : nullptr;
    const TCellTarget t = TargetOf(page, row);
    if (page > 2 || !t.valid || !t.field.isEmpty())
        return;
    const bool toUser = t.granteeKind == gkUser;
    const bool done = Guarded([&] {
        return grant ? m_engine->GrantAll(t.grantee, t.object, toUser, false)
                     : m_engine->RevokeAll(t.grantee, t.object, toUser);
    });
    if (done)
        ShowCurrent();
    UpdateActions();
}

void TGrantManager::GrantAllColumnActionExecute() { ChangeColumnForAll(true); }
void TGrantManager::RevokeFromAllActionExecute() { ChangeColumnForAll(false); }
void TGrantManager::GrantAllRowActionExecute() { ChangeRowAll(true); }
void TGrantManager::RevokeAllActionExecute() { ChangeRowAll(false); }

// The role comes from the clicked column's header data. Only that cell's picture is updated
// afterwards, since ShowCurrent does not draw page 3.
void TGrantManager::ToggleRole(QTreeWidgetItem* item, int column, bool adminOption)
{
    if (ui->Pages->currentIndex() != 3 || !item || column < 1) {
        UpdateActions();
        return;
    }
    const QString role = ui->RolesGrid->headerItem()->data(column, NameRole).toString();
    const QString user = NameOf(item);
    if (TElTreeStringGrid::CellImage(item, column) >= 0) {
        if (Guarded([&] { return m_engine->RevokeRole(role, user); }))
            ui->RolesGrid->SetCellImage(item, column, -1);
    } else if (Guarded([&] { return m_engine->GrantRole(role, user, adminOption); })) {
        ui->RolesGrid->SetCellImage(item, column, adminOption ? ImgAdmin : ImgMember);
    }
    UpdateActions();
}

void TGrantManager::GrantRoleActionExecute()
{
    ToggleRole(ui->RolesGrid->SelectedRow(), ui->RolesGrid->SelectedColumn(), false);
}

void TGrantManager::GrantWithAOActionExecute()
{
    ToggleRole(ui->RolesGrid->SelectedRow(), ui->RolesGrid->SelectedColumn(), true);
}

// Grant is offered on active empty cells and revoke on active cells with a picture; grant with
// grant option only on pages 0 and 1.
void TGrantManager::UpdateActions()
{
    const int page = ui->Pages->currentIndex();
    TElTreeStringGrid* grid = PageGrid(page);
    QTreeWidgetItem* item = grid ? grid->SelectedRow() : nullptr;
    const int column = grid ? grid->SelectedColumn() : -1;
    const bool hasPicture = item && column >= 1 && TElTreeStringGrid::CellImage(item, column) >= 0;

    const TCellTarget target = m_loaded ? TargetOf(page, item) : TCellTarget();
    const bool privilegeCell = page <= 2 && target.valid && ColumnPrivilegeCode(column) >= 0 && IsCellActive(item, column);
    const bool grant = privilegeCell && !hasPicture;
    const bool revoke = privilegeCell && hasPicture;
    // The commands for a whole row or column work on objects, not on single table columns.
    const bool wholeRow = target.field.isEmpty();
    // Page 1 with a table column selected has no whole-column form, because the engine's for-all
    // commands take object names only.
    const bool wholeColumn = !(page == 1 && IsColumnRow(SelectedObject()));
    ui->GrantAction->setEnabled(grant);
    ui->GrantWithGOAction->setEnabled(grant && page <= 1);
    ui->RevokeAction->setEnabled(revoke);
    ui->GrantAllColumnAction->setEnabled(grant && wholeColumn);
    ui->GrantAllRowAction->setEnabled(grant && wholeRow);
    ui->RevokeFromAllAction->setEnabled(revoke && wholeColumn);
    ui->RevokeAllAction->setEnabled(revoke && wholeRow);

    // Both role grants need an empty cell and revoke needs a picture; the column must be a role
    // column, not the Name column.
    const bool roleCell = m_loaded && page == 3 && item && column >= 1;
    ui->GrantRoleAction->setEnabled(roleCell && !hasPicture);
    ui->GrantWithAOAction->setEnabled(roleCell && !hasPicture);
    ui->RevokeRoleAction->setEnabled(roleCell && hasPicture);
}

// The shared actions are brought up to date and paint events run before the menu opens; popup
// returns at once, leaving the menu to the event loop.
void TGrantManager::GridContextPopup(TElTreeStringGrid* grid, QMenu* menu, const QPoint& globalPos)
{
    Q_UNUSED(grid);
    UpdateActions();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    menu->popup(globalPos);
}
