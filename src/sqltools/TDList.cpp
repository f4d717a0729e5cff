/*
 * Shows one database's to-do list in a child window and runs its commands. Each toolbar action
 * wraps a TTDObject call in Guarded: add and edit open the TTDEditor dialog, delete asks first,
 * and "go to object" opens the object's editor. After a change the list is loaded again and
 * FillItems rebuilds the tree. Rows find their item through the ID text in the tcId column.
 * UpdateActions sets which commands are enabled on a selection change, on a refill and when the
 * window is activated.
 */
#include "sqltools/TDList.h"

#include <QApplication>
#include <QHeaderView>
#include <QToolBar>
#include <QTreeWidget>

#include "core/Dialogs.h"
#include "core/SQLUtils.h"
#include "model/DBObjects.h"
#include "windowbase/ImageList.h"
#include "sqltools/EditorRelatedFuncs.h"
#include "sqltools/TDEditor.h"
#include "ui_TDList.h"

namespace {

// Icons are found by the action's object name; a name with no matching action is skipped.
constexpr struct {
    const char* action;
    int image;
} ActionImages[] = {{"AddAction", 8}, {"EditAction", 9}, {"DelAction", 10}, {"GoObjectAction", 61}, {"Refresh", 53}};

// Widths of the first five columns; the last column, tcId, takes the remaining space.
constexpr int ColumnWidths[] = {130, 30, 300, 100, 120};

bool DatabaseOpen(int dbIndex)
{
    const TDBObjects* objects = DBObjects();
    // False when there is no DBObjects or the index is negative.
    return objects && dbIndex >= 0 && objects->IsDatabaseOpen(dbIndex);
}

} // namespace

// The list's commands that need the item dialog or an editor.

qint32 TTDObject::AddItem(const ToDoItem& templ)
{
    TTDEditor dialog(QApplication::activeWindow());
    dialog.Prepare(*this, templ, true);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    // -1 when the dialog is cancelled, otherwise the ID AppendItem gives.
    return AppendItem(dialog.Item());
}

bool TTDObject::EditItem(qint32 id)
{
    if (!Contains(id))
        return false;
    TTDEditor dialog(QApplication::activeWindow());
    dialog.Prepare(*this, GetItem(id), false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    UpdateItem(id, dialog.Item());
    return true;
}

void TTDObject::OpenItemObject(qint32 id)
{
    const ToDoItem item = GetItem(id);
    // Items with no object, or whose database is closed, open in the item dialog instead.
    if (item.ObjectType < ToDoNoObject && DatabaseOpen(m_dbIndex))
        OpenObjectEditor(item.ObjectType, item.ObjectName, m_dbIndex);
    else
        EditItem(id);
}

// The window.

TTDList::TTDList(std::unique_ptr<TTDObject> list, const QString& alias, QWidget* parent)
    : TBaseMDIForm(parent), ui(new Ui::TTDList), m_list(std::move(list))
{
    ui->setupUi(ClientArea());
    setWindowTitle(QStringLiteral("To-Do List  (") + alias + QLatin1Char(')'));
    for (const auto& ai : ActionImages)
        if (QAction* a = Action(ai.action))
            a->setIcon(MainImages::Icon(ai.image));
    for (QAction* a : {ui->AddAction, ui->EditAction, ui->DelAction, ui->GoObjectAction, ui->Refresh}) {
        ToolBar()->addAction(a);
        AddAction(a);
    }
    for (int c = 0; c < int(std::size(ColumnWidths)); ++c)
        ui->TODOItems->setColumnWidth(c, ColumnWidths[c]);
    ui->TODOItems->header()->setStretchLastSection(true);
    connect(ui->AddAction, &QAction::triggered, this, &TTDList::AddActionExecute);
    connect(ui->EditAction, &QAction::triggered, this, &TTDList::EditActionExecute);
    connect(ui->DelAction, &QAction::triggered, this, &TTDList::DelActionExecute);
    connect(ui->GoObjectAction, &QAction::triggered, this, &TTDList::GoObjectActionExecute);
    connect(ui->Refresh, &QAction::triggered, this, &TTDList::RefreshExecute);
    connect(ui->TODOItems, &QTreeWidget::itemSelectionChanged, this, &TTDList::UpdateActions);
    connect(ui->TODOItems, &QTreeWidget::itemDoubleClicked, this, [this] { ui->GoObjectAction->trigger(); });
    FillItems();
}

TTDList::~TTDList()
{
    delete ui;
}

QTreeWidget* TTDList::TODOItems() const
{
    return ui->TODOItems;
}

QAction* TTDList::Action(const char* objectName) const
{
    return findChild<QAction*>(QLatin1String(objectName));
}

void TTDList::FillItems()
{
    qint32 selected = 0;
    // The selected ID is read before clear, which drops the rows along with the selection.
    const bool hadSelection = SelectedId(selected);
    ui->TODOItems->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(m_list->Count());
    QTreeWidgetItem* current = nullptr;
    for (int i = 0; i < m_list->Count(); ++i) {
        const ToDoItem& item = m_list->ItemAt(i);
        const qint32 id = m_list->IdAt(i);
        auto* row = new QTreeWidgetItem;
        row->setText(tcObjectName, item.ObjectName);
        const int image = ImageFromObjectType(item.ObjectType);
        if (image >= 0)
            row->setIcon(tcObjectName, MainImages::Icon(image));
        row->setText(tcPriority, QString::number(item.Priority));
        row->setText(tcText, item.Text);
        row->setText(tcOwner, item.Owner);
        row->setText(tcCategory, item.Category);
        row->setText(tcId, QString::number(id));
        rows << row;
        if (hadSelection && id == selected)
            current = row;
    }
    // All rows are added at once, after the loop has found the row to select again.
    ui->TODOItems->addTopLevelItems(rows);
    if (current)
        ui->TODOItems->setCurrentItem(current);
    // Clearing can leave no selection, and the commands depend on the selection.
    UpdateActions();
}

bool TTDList::SelectedId(qint32& id) const
{
    const QList<QTreeWidgetItem*> selected = ui->TODOItems->selectedItems();
    if (selected.isEmpty())
        return false;
    bool ok = false;
    // Only the first selected row counts; a tcId text that is not a number gives false.
    id = selected.first()->text(tcId).toInt(&ok);
    return ok;
}

void TTDList::UpdateActions()
{
    qint32 id = 0;
    const bool hasRow = SelectedId(id);
    ui->EditAction->setEnabled(hasRow);
    ui->DelAction->setEnabled(hasRow);
    ui->GoObjectAction->setEnabled(hasRow && DatabaseOpen(m_list->DBIndex()));
}

bool TTDList::event(QEvent* event)
{
    // The database can be opened or closed while the window is inactive, and that changes whether
    // "go to object" is enabled.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::FocusIn)
        UpdateActions();
    return TBaseMDIForm::event(event);
}

template <class F> void TTDList::Guarded(F&& command)
{
    try {
        command();
    } catch (const EMessageError& e) {
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
        // Refilled so the tree shows what the list holds after the failed command.
        FillItems();
    }
}

void TTDList::AddActionExecute()
{
    Guarded([this] {
        // A default item is passed as the template; for a new item Prepare uses only its kind and
        // object name.
        ToDoItem templ;
        if (m_list->AddItem(templ) >= 0)
            RefreshExecute();
    });
    setFocus();
}

void TTDList::EditActionExecute()
{
    qint32 id = 0;
    if (!SelectedId(id))
        return;
    Guarded([this, id] {
        m_list->EditItem(id);
        // Refreshes even when the dialog was cancelled.
        RefreshExecute();
    });
    setFocus();
}

void TTDList::DelActionExecute()
{
    qint32 id = 0;
    if (!SelectedId(id))
        return;
    // Yes is the default button; any answer but Yes leaves the item in place.
    if (MessageDlg(QStringLiteral("Are you sure you want to delete selected To-Do Item ?"), TMsgDlgType::Confirmation,
                   mbYesNo, mbYes)
        != mrYes)
        return;
    Guarded([this, id] {
        m_list->DeleteItem(id);
        RefreshExecute();
    });
    setFocus();
}

void TTDList::GoObjectActionExecute()
{
    qint32 id = 0;
    if (!SelectedId(id))
        return;
    Guarded([this, id] { m_list->OpenItemObject(id); });
}

void TTDList::RefreshExecute()
{
    Guarded([this] {
        // Load reads the list again, so FillItems shows its current items.
        m_list->Load();
        FillItems();
    });
}
