/*
 * Edits one table's columns, primary key and constraints in a window with a name row, a fields
 * page, a Constraints page of four grids, a Dependencies page and a status bar. Each grid shows a
 * row set owned by Changes (a TTableChanges built on the edited TSQLTable). The command handlers
 * open a dialog, then pass its values to Changes, whose Modified signal drives MarkModified, which
 * refits the grids and refreshes the status bar. InitEditor reads the domains and charset,
 * LoadObject reads the table and fills the row sets, StoreToObject hands the name back to Changes,
 * and the dependency trees are read the first time their page is shown.
 */
#include "editors/EditTable.h"

#include <QAction>
#include <QTextEdit>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScopedValueRollback>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>

#include "core/DBList.h"
#include "core/DataM.h"
#include "core/Dialogs.h"
#include "core/SQLUtils.h"
#include "sqltools/GridDisplayFormats.h"
#include "editors/ColumnPicker.h"
#include "editors/EditField.h"
#include "editors/KeyDialogs.h"
#include "editors/MigrationJournal.h"
#include "editors/TableDependencies.h"
#include "model/DBObjects.h"
#include "model/SQLTable.h"
#include "platform/eltree/ElStatusBar.h"
#include "windowbase/ImageList.h"
#include "windowbase/OptionsHook.h"
#include "sqltools/EditorRelatedFuncs.h"
#include "sqltools/InputQuery.h"
#include "sqltools/SynEditKestrin.h"

namespace {

// The state and primary-key cells show images on the base (or, when selected, highlight) colour; the
// constraint grids write the state beside its image; a computed column shows its expression as its type.
class StateImageDelegate : public QStyledItemDelegate {
public:
    // kind: the constraint grid's kind; none for the fields grid.
    StateImageDelegate(TdxMemData* set, std::optional<TConstraintKind> kind, QObject* parent)
        : QStyledItemDelegate(parent), m_set(set), m_kind(kind)
    {
    }

    // Only "State" cells, and "PK" cells of the fields grid, are drawn here; everything else,
    // including a "PK" column in a constraint grid, takes the default painting. The background is
    // filled by hand, so the image sits on the highlight colour of a selected row.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString name = FieldName(index);
        if (name != "State" && !(!m_kind && name == "PK")) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        // The value comes straight from the row set, by row and by the field behind the column,
        // not from the model's display text.
        const QVariant value = m_set->RecordValue(index.row(), m_set->ColumnField(index.column()));
        const int image = ImageOf(name, value);
        QRect rest = option.rect;
        if (image >= 0) {
            const QPixmap pixmap = MainImages::Pixmap(image, 16);
            // The fields grid centres the image in its narrow column; a constraint grid puts it 2
            // pixels in from the left so that the state text can follow it.
            const int x = m_kind ? option.rect.left() + 2 : option.rect.center().x() - pixmap.width() / 2;
            painter->drawPixmap(x, option.rect.center().y() - pixmap.height() / 2, pixmap);
            // The text area starts after the image; with no image (index -1) the text uses the
            // whole cell.
            rest.setLeft(x + pixmap.width());
        }
        // The fields grid draws the image alone and no text.
        if (!m_kind)
            return;
        painter->save();
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // The pen is saved and restored around the text so that later cells painted by the base
        // delegate get the painter's own pen. The text is inset 4 pixels after the image and 2
        // pixels from the right edge.
        painter->drawText(rest.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, StateText(index.row()));
        painter->restore();
    }

    // Only constraint-grid State cells get their own size: the text width plus 26 pixels for the
    // image and the insets, at a height of 20, the row height MakeGrid sets. For example, a state
    // text 80 pixels wide gives a hint of 106 by 20.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (m_kind && FieldName(index) == "State")
            return {option.fontMetrics.horizontalAdvance(StateText(index.row())) + 26, 20};
        return QStyledItemDelegate::sizeHint(option, index);
    }

protected:
    // In the fields grid the DataType column shows the text FieldTypeDisplayText builds for the
    // row, not the stored type value.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!m_kind && FieldName(index) == "DataType")
            option->text = FieldTypeDisplayText(m_set, index.row());
    }

private:
    // A column with no field behind it (negative field index) yields an empty name, so it is never
    // custom painted.
    QString FieldName(const QModelIndex& index) const
    {
        const int field = m_set->ColumnField(index.column());
        return field >= 0 ? m_set->FieldDef(field).Name : QString();
    }

    // Maps a cell value to an image index, -1 meaning no image. For PK, true gives 28. In the
    // fields grid states 0 to 5 go through the table: 0 gives none, 3 gives 10, 5 gives 31, and
    // any other value gives none. In a constraint grid any nonzero state gives state + 7, so 2
    // gives 9, and 0 gives none.
    int ImageOf(const QString& name, const QVariant& value) const
    {
        if (name == "PK")
            return value.toBool() ? 28 : -1;
        const int state = value.toInt();
        if (!m_kind) {
            static const int images[] = {-1, 8, 9, 10, 30, 31};
            return state >= 0 && state <= 5 ? images[state] : -1;
        }
        return state != 0 ? state + 7 : -1;
    }

    // Dereferences m_kind, so it must only run for constraint grids; paint returns before reaching
    // it for the fields grid and sizeHint checks m_kind first. Only the index grid reads its
    // Active field; the other kinds always pass true.
    QString StateText(int row) const
    {
        const int state = m_set->RecordValue(row, m_set->FieldIndex("State")).toInt();
        const bool active = *m_kind != TConstraintKind::Index
                            || m_set->RecordValue(row, m_set->FieldIndex("Active")).toBool();
        return ConstraintStateText(*m_kind, state, active);
    }

    TdxMemData* m_set;
    std::optional<TConstraintKind> m_kind;
};

// The tool bar is parented to the given widget, which owns it; the actions stay owned by the
// editor, so one action could sit on more than one bar.
QToolBar* ToolBarOf(QWidget* parent, const QList<QAction*>& actions)
{
    auto* bar = new QToolBar(parent);
    bar->setIconSize(QSize(16, 16));
    for (QAction* a : actions)
        bar->addAction(a);
    return bar;
}

// The SQL-wait cursor while the editor reads the database; the window keeps painting.
class SQLWait {
public:
    // The cursor is set, then pending paint events are processed while mouse and key input stays
    // queued, so the window repaints with the wait cursor before a blocking read.
    SQLWait()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // The cursor comes back in the destructor, so a read that throws still restores it; the second
    // processEvents lets the window repaint before returning.
    ~SQLWait()
    {
        QApplication::restoreOverrideCursor();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Qt stacks override cursors, so a copy would restore the cursor one extra time; copying is
    // therefore forbidden.
    SQLWait(const SQLWait&) = delete;
    SQLWait& operator=(const SQLWait&) = delete;
};

QString AlreadyExists(const QString& name)
{
    return "Field \"" + name + "\" already exists !";
}

} // namespace

// Members are built in dependency order: the TSQLTable first, because Changes is constructed on
// Table(), then Changes, whose Modified signal marks the whole editor modified.
TTableEditor::TTableEditor(QWidget* parent) : TBaseObjectEditor(parent)
{
    setObjectName("TableEditor");
    setWindowTitle("Table Editor");
    SQLObject = std::make_unique<TSQLTable>(QString());
    Domains = std::make_unique<TSQLDomainList>();
    TableKeys = std::make_unique<TTableUniqueList>();
    Changes = new TTableChanges(Table(), this);
    connect(Changes, &TTableChanges::Modified, this, [this] { MarkModified(); });

    auto* nameRow = new QWidget(this);
    auto* h = new QHBoxLayout(nameRow);
    h->setContentsMargins(4, 4, 4, 0);
    h->addWidget(new QLabel("Table Name:", nameRow));
    TableName = new QLineEdit(nameRow);
    TableName->setObjectName("TableName");
    // Names are limited to 31 characters at input.
    TableName->setMaxLength(31);
    h->addWidget(TableName);
    InsertAbovePages(nameRow);
    // Every text change marks the editor modified; LoadObject blocks this signal while it puts the
    // loaded name in.
    connect(TableName, &QLineEdit::textChanged, this, &TTableEditor::TableDescrChange);

    // The Constraints page must exist before the Dependencies page, which is inserted after it;
    // the status bar comes last because its first update reads Changes and the table.
    BuildFieldsPage();
    BuildConstraintsPage();
    BuildDependenciesPage();
    BuildStatusBar();
    // Switching pages is what triggers the one-time dependency load.
    connect(PagesEditor(), &QTabWidget::currentChanged, this, &TTableEditor::DependenciesPageChange);
    // A change of current field record re-enables Move Up and Move Down.
    connect(Changes->MT, &TdxMemData::CurrentChanged, this, &TTableEditor::MTAfterScroll);
    // The window filters its own events too; eventFilter passes anything it does not handle on to
    // the base editor.
    installEventFilter(this);
    // Room for the grid and the status bar.
    SetInitialSize(960, 600);
}

TTableEditor::~TTableEditor() = default;

// SQLObject is created as a TSQLTable in the constructor and never replaced here, which is what
// makes the static cast hold.
TSQLTable* TTableEditor::Table() const
{
    return static_cast<TSQLTable*>(SQLObject.get());
}

// Builds an action with its icon, tips and category property and connects it to the handler. An
// action with a shortcut is also added to the window with WidgetWithChildrenShortcut context, so
// the key works anywhere inside this editor but not in other windows; an action without a key is
// reachable only through its tool bar.
QAction* TTableEditor::MakeAction(const char* name, const QString& caption, const QString& hint, int image,
                                  const QKeySequence& key, const char* category, void (TTableEditor::*handler)())
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    a->setIcon(MainImages::Icon(image));
    a->setProperty("category", QString::fromLatin1(category));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    connect(a, &QAction::triggered, this, handler);
    return a;
}

// The grid is read-only (no edit triggers): every change goes through a dialog and Changes. One
// row is selected at a time, the delegate draws the state and key images, and the State column is
// 24 pixels wide in the fields grid and 110 in a constraint grid to leave room for its text.
QTableView* TTableEditor::MakeGrid(const char* name, TdxMemData* set, std::optional<TConstraintKind> kind,
                                   QWidget* parent)
{
    const bool fieldsGrid = !kind;
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(set);
    grid->setItemDelegate(new StateImageDelegate(set, kind, grid));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    // A set with no visible State column yields a negative column and keeps the default width.
    const int state = set->FieldColumn(set->FieldIndex("State"));
    if (state >= 0)
        grid->setColumnWidth(state, fieldsGrid ? 24 : 110);
    // The row set's current record follows the grid and the grid follows the row set.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, set,
            [set](const QModelIndex& current) {
                // Record numbers are 1-based and grid rows 0-based, so grid row 4 is record 5. The
                // inequality tests stop the two connections from feeding each other in a loop.
                if (current.isValid() && current.row() + 1 != set->RecNo())
                    set->SetRecNo(current.row() + 1);
            });
    // A record number of 0 or less (no current record) leaves the grid's selection untouched.
    connect(set, &TdxMemData::CurrentChanged, grid, [grid, set](int recNo) {
        if (recNo > 0 && grid->currentIndex().row() != recNo - 1)
            grid->selectRow(recNo - 1);
    });
    // The filter catches Return in the fields grid and remembers the last focused constraint grid.
    grid->installEventFilter(this);
    return grid;
}

void TTableEditor::BuildFieldsPage()
{
    // New Field has no shortcut of its own; the Insert key named in its hint is handled by
    // keyPressEvent, which can also create in the constraint grids.
    NewFieldAction = MakeAction("NewFieldAction", "New Field", "New Field (Insert)", 82, {}, "Fields",
                                &TTableEditor::NewFieldActionExecute);
    EditFieldAction = MakeAction("EditFieldAction", "Edit Field", "Edit Field", 83, {}, "Fields",
                                 &TTableEditor::EditFieldActionExecute);
    DropFieldAction = MakeAction("DropFieldAction", "Drop Field", "Drop Field (Delete)", 84,
                                 QKeySequence(Qt::Key_Delete), "Fields", &TTableEditor::DropFieldActionExecute);
    DuplicateFieldAction = MakeAction("DuplicateFieldAction", "Duplicate Field", "Duplicate Field", 27,
                                      QKeySequence("Ctrl+Shift+F"), "Fields",
                                      &TTableEditor::DuplicateFieldActionExecute);
    MoveFieldUpAction = MakeAction("MoveFieldUpAction", "Move Up", "Move Up", 11, QKeySequence("Ctrl+U"), "Fields",
                                   &TTableEditor::MoveFieldUpActionExecute);
    MoveFieldDownAction = MakeAction("MoveFieldDownAction", "Move Down", "Move Down", 12, QKeySequence("Ctrl+D"),
                                     "Fields", &TTableEditor::MoveFieldDownActionExecute);
    const QString pkText = "Add/Remove fields to the Primary Key";
    AddToPKAction = MakeAction("AddToPKAction", pkText, pkText, 28, {}, "Fields", &TTableEditor::AddToPKActionExecute);
    const QString reorderText = "Reorder Primary Key fields and set Primary Key name";
    ReorderPKFieldsAction = MakeAction("ReorderPKFieldsAction", reorderText, reorderText, 29,
                                       QKeySequence("Ctrl+Shift+P"), "Fields",
                                       &TTableEditor::ReorderPKFieldsActionExecute);

    auto* layout = new QVBoxLayout(TabEdit());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ToolBarOf(TabEdit(), {NewFieldAction, EditFieldAction, DropFieldAction, DuplicateFieldAction,
                                            MoveFieldUpAction, MoveFieldDownAction, AddToPKAction,
                                            ReorderPKFieldsAction}));
    GridFields = MakeGrid("GridFields", Changes->MT, std::nullopt, TabEdit());
    // Column 1 is a narrow image column like State; FitGridColumns later leaves the first two
    // columns of this grid alone, so these widths hold.
    GridFields->setColumnWidth(1, 24);
    GridFields->setColumnWidth(2, 160);
    GridFields->setColumnWidth(3, 160);
    layout->addWidget(GridFields);
    // A double click edits the current field; the clicked index is ignored because the row set's
    // current record already follows the grid.
    connect(GridFields, &QTableView::doubleClicked, this, &TTableEditor::EditFieldActionExecute);
}

// The four blocks share one layout: foreign keys top left, indices top right, unique constraints
// bottom left and checks bottom right. Each block is a caption and tool bar above a grid bound to
// the Changes set of its kind, and a double click there runs that kind's Edit command.
void TTableEditor::BuildConstraintsPage()
{
    CreateFKAction = MakeAction("CreateFKAction", "Create Foreign Key", "Create Foreign Key", 82, {}, "Constraints",
                                &TTableEditor::CreateFKActionExecute);
    EditFKAction = MakeAction("EditFKAction", "Edit Foreign Key", "Edit Foreign Key", 83, {}, "Constraints",
                              &TTableEditor::EditFKActionExecute);
    DropFKAction = MakeAction("DropFKAction", "Drop", "Drop Foreign Key", 84, {}, "Constraints",
                              &TTableEditor::DropFKActionExecute);
    CreateIndexAction = MakeAction("CreateIndexAction", "Create Index", "Create Index", 82, {}, "Constraints",
                                   &TTableEditor::CreateIndexActionExecute);
    EditIndexAction = MakeAction("EditIndexAction", "Edit Index", "Edit Index", 83, {}, "Constraints",
                                 &TTableEditor::EditIndexActionExecute);
    DropIndexAction = MakeAction("DropIndexAction", "Drop", "Drop Index", 84, {}, "Constraints",
                                 &TTableEditor::DropIndexActionExecute);
    CreateUniqueAction = MakeAction("CreateUniqueAction", "Create Unique Constraint", "Create Unique Constraint", 82,
                                    {}, "Constraints", &TTableEditor::CreateUniqueActionExecute);
    EditUniqueAction = MakeAction("EditUniqueAction", "Edit Unique Constraint", "Edit Unique Constraint", 83, {},
                                  "Constraints", &TTableEditor::EditUniqueActionExecute);
    DropUniqueAction = MakeAction("DropUniqueAction", "Drop Unique Constraint", "Drop Unique Constraint", 84, {},
                                  "Constraints", &TTableEditor::DropUniqueActionExecute);
    CreateCheckAction = MakeAction("CreateCheckAction", "Create Check Constraint", "Create Check Constraint", 82, {},
                                   "Constraints", &TTableEditor::CreateCheckActionExecute);
    EditCheckAction = MakeAction("EditCheckAction", "Edit Check Constraint", "Edit Check Constraint", 83, {},
                                 "Constraints", &TTableEditor::EditCheckActionExecute);
    DropCheckAction = MakeAction("DropCheckAction", "Drop Check Constraint", "Drop Check Constraint", 84, {},
                                 "Constraints", &TTableEditor::DropCheckActionExecute);

    // Created without a parent; inserting it as a tab reparents it to the page widget.
    TabConstraints = new QWidget;
    TabConstraints->setObjectName("TabConstraints");
    auto* grid = new QGridLayout(TabConstraints);
    auto block = [&](const char* caption, const char* name, TConstraintKind kind, QList<QAction*> actions,
                     void (TTableEditor::*edit)(), int row, int column) {
        TdxMemData* set = Changes->ConstraintSet(kind);
        auto* box = new QWidget(TabConstraints);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        auto* head = new QHBoxLayout;
        head->addWidget(new QLabel(caption, box));
        head->addStretch();
        head->addWidget(ToolBarOf(box, actions));
        v->addLayout(head);
        QTableView* view = MakeGrid(name, set, kind, box);
        v->addWidget(view);
        connect(view, &QTableView::doubleClicked, this, edit);
        grid->addWidget(box, row, column);
        return view;
    };
    GridFK = block("Foreign Keys:", "GridFK", TConstraintKind::ForeignKey, {CreateFKAction, EditFKAction, DropFKAction},
                   &TTableEditor::EditFKActionExecute, 0, 0);
    GridIndicies = block("Indicies:", "GridIndicies", TConstraintKind::Index,
                         {CreateIndexAction, EditIndexAction, DropIndexAction}, &TTableEditor::EditIndexActionExecute,
                         0, 1);
    GridUnique = block("Unique Constraints:", "GridUnique", TConstraintKind::Unique,
                       {CreateUniqueAction, EditUniqueAction, DropUniqueAction},
                       &TTableEditor::EditUniqueActionExecute, 1, 0);
    GridCheck = block("Check Constraints:", "GridCheck", TConstraintKind::Check,
                      {CreateCheckAction, EditCheckAction, DropCheckAction}, &TTableEditor::EditCheckActionExecute, 1,
                      1);
    // The page is placed directly after the fields page, wherever that page sits.
    PagesEditor()->insertTab(PagesEditor()->indexOf(TabEdit()) + 1, TabConstraints, "Constraints");
}

// The left tree lists the objects that depend on the table and the right one what the table
// depends on; both start with empty groups until LoadDependencies fills them.
void TTableEditor::BuildDependenciesPage()
{
    TabDependencies = new QWidget;
    TabDependencies->setObjectName("TabDependencies");
    auto* grid = new QGridLayout(TabDependencies);
    DepLabel1 = new QLabel(TabDependencies);
    DepLabel1->setObjectName("DepLabel1");
    DepLabel2 = new QLabel(TabDependencies);
    DepLabel2->setObjectName("DepLabel2");
    DepTree1 = new QTreeWidget(TabDependencies);
    DepTree1->setObjectName("DepTree1");
    DepTree2 = new QTreeWidget(TabDependencies);
    DepTree2->setObjectName("DepTree2");
    for (QTreeWidget* tree : {DepTree1, DepTree2})
        tree->setHeaderHidden(true);
    grid->addWidget(DepLabel1, 0, 0);
    grid->addWidget(DepLabel2, 0, 1);
    grid->addWidget(DepTree1, 1, 0);
    grid->addWidget(DepTree2, 1, 1);
    PagesEditor()->insertTab(PagesEditor()->indexOf(TabConstraints) + 1, TabDependencies, "Dependencies");
    ClearDependencyTrees();
}

// The four panels hold, in order, the field count, the primary key, the pending changes and the
// Modified flag, in that order of index. The bar goes at the bottom of the client area's layout,
// so that layout must already exist.
void TTableEditor::BuildStatusBar()
{
    StatusBar = new TElStatusBar(ClientArea());
    StatusBar->setObjectName("StatusBar");
    StatusBar->AddPanel(80, false);
    StatusBar->AddPanel(260, false);
    StatusBar->AddPanel(0, false, true);
    StatusBar->AddPanel(70, false);
    ClientArea()->layout()->addWidget(StatusBar);
    UpdateStatusBar();
}

// For example, 1 field shows "1 field"; a key on A and B named PK_T shows "Primary Key PK_T: A,
// B", or "Primary Key: A, B" when unnamed; 2 new and 1 dropped with none changed shows "To
// compile: 2 new, 1 dropped".
void TTableEditor::UpdateStatusBar()
{
    const TChangeCounts counts = Changes->CountChanges();
    StatusBar->SetPanelText(0, QString::number(counts.Fields) + (counts.Fields == 1 ? " field" : " fields"));
    const TSQLTable* table = Table();
    QString key = "No Primary Key";
    if (!table->PrimaryKeyFields.isEmpty()) {
        key = table->PrimaryKeyName.isEmpty() ? QString("Primary Key") : "Primary Key " + table->PrimaryKeyName;
        key += ": " + table->PrimaryKeyFields.join(", ");
    }
    StatusBar->SetPanelText(1, key);
    QStringList parts;
    for (const auto& [count, word] : {std::pair{counts.New, "new"}, {counts.Changed, "changed"},
                                      {counts.Dropped, "dropped"}})
        if (count > 0)
            parts << QString::number(count) + ' ' + word;
    StatusBar->SetPanelText(2, parts.isEmpty() ? QString("No changes to compile") : "To compile: " + parts.join(", "));
    StatusBar->SetPanelText(3, Modified ? "Modified" : QString());
}

// MarkModified passes true after each edit, and LoadObject passes false once the table has been
// read.
void TTableEditor::FitGridColumns(bool growOnly)
{
    // A long computed expression or default does not push the other columns out of sight. The fields
    // grid's state and key images keep their narrow columns.
    for (QTableView* grid : {GridFields, GridFK, GridIndicies, GridUnique, GridCheck})
        ::FitGridColumns(grid, 420, grid == GridFields ? 2 : 0, growOnly);
}

// Reached from the Changes signal and from name edits; the base sets Modified, which the status
// bar's last panel reads, so the update must follow it.
void TTableEditor::MarkModified()
{
    TBaseObjectEditor::MarkModified();
    FitGridColumns(true);
    UpdateStatusBar();
}

// Refreshes the status bar so its last panel drops "Modified".
void TTableEditor::MarkUnmodified()
{
    TBaseObjectEditor::MarkUnmodified();
    UpdateStatusBar();
}

// Base operations ---------------------------------------------------------------------------------------

void TTableEditor::ShowProperties()
{
    ShowOptionsDialog(2);
}

// After the base editor takes the new options, the metadata text editor is given them too.
void TTableEditor::OptionsChanged()
{
    TBaseObjectEditor::OptionsChanged();
    ApplyEditorOptions(MetadataText());
}

// With a database, its domains and actual charset are read once here; DatabaseCharset is the
// default FillCharsets offers. The table keeps a pointer to the domain list, which lives as long
// as the editor, and the editor starts unmodified with Save and Compile disabled.
void TTableEditor::InitEditor()
{
    TBaseObjectEditor::InitEditor();
    if (DBIndex >= 0) {
        DM()->SelectDatabase(DBIndex);
        Domains->LoadFromDB();
        DatabaseCharset = DBList()->GetActualCharset(DBIndex);
    }
    Table()->DomainList = &Domains->Fields;
    OptionsChanged();
    Modified = false;
    SaveAction()->setEnabled(false);
    CompileAction()->setEnabled(false);
}

void TTableEditor::LoadObject()
{
    // Only an existing table is read; a new one keeps the empty TSQLTable made in the constructor.
    if (!IsNew) {
        // Cleared before the read and set again from Changes once its rows are loaded.
        HadNoPrimaryKey = false;
        // A "Keep data" change of this table broken off before its end is put back (or finished) before
        // the editor shows what is left of the table.
        if (DBIndex >= 0)
            OfferUnfinishedChange(DBIndex, ObjectName);
        if (DBIndex >= 0) {
            // The rollback restores m_loading at the block's end even after an exception. Declared
            // before the wait object, it is destroyed after it, so the events ~SQLWait processes
            // still see m_loading true and a close is refused.
            const QScopedValueRollback<bool> loading(m_loading, true);
            SQLWait wait;
            Table()->SetName(ObjectName);
            Table()->ShowDomainTypes = true;
            try {
                QString error;
                // A read error comes either as returned text or as an exception; both are shown
                // and loading carries on with whatever the table holds.
                Table()->LoadFromDB(error);
                if (!error.isEmpty())
                    ShowMessage(error);
            } catch (const std::exception& e) {
                ShowMessage(QString::fromUtf8(e.what()));
            }
        }
        {
            // Signals are blocked so putting the loaded name in does not mark the editor modified.
            const QSignalBlocker block(TableName);
            TableName->setText(Table()->Name);
        }
        SetDescriptionText(Table()->Description);
        // The row sets are filled from the loaded table, which is why Changes->HadNoPrimaryKey can
        // only be copied afterwards.
        Changes->Load();
        HadNoPrimaryKey = Changes->HadNoPrimaryKey;
    }
    if (!IsNew && DBIndex >= 0) {
        // An existing table's name cannot be edited; the field gets the button colour as its
        // background to show this.
        TableName->setReadOnly(true);
        QPalette p = TableName->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        TableName->setPalette(p);
    }
    // Without a charset from the database, "NONE" is the default offered for new columns.
    if (DatabaseCharset.isEmpty())
        DatabaseCharset = "NONE";
    TBaseObjectEditor::LoadObject();
    // Columns are fitted from scratch once the rows are in, then Move Up and Move Down are set for
    // the current record.
    FitGridColumns(false);
    MTAfterScroll();
}

void TTableEditor::StoreToObject()
{
    // Changes writes the rows back into the table under the name StoredNameOf makes from the typed
    // name.
    Changes->StoreToObject(StoredNameOf(TableName->text()));
}

// The window always opens on the first page; a new table starts in the name field, an existing one
// in the fields grid.
void TTableEditor::FormShow()
{
    TBaseObjectEditor::FormShow();
    PagesEditor()->setCurrentIndex(0);
    if (IsNew)
        TableName->setFocus();
    else
        GridFields->setFocus();
}

void TTableEditor::ListFieldNames(QStringList& strings) const
{
    strings = Changes->ListFieldNames();
}

// For example, with 5 records Move Up is off on record 1 and Move Down is off on record 5.
void TTableEditor::MTAfterScroll()
{
    const int recNo = Changes->MT->RecNo();
    MoveFieldUpAction->setEnabled(recNo > 1);
    MoveFieldDownAction->setEnabled(recNo < Changes->MT->RecordCount());
}

void TTableEditor::TableDescrChange()
{
    MarkModified();
}

// Called after each modal dialog: the editor window is raised again and its last focused control
// gets the focus back.
void TTableEditor::FocusBack()
{
    activateWindow();
    if (QWidget* w = focusWidget())
        w->setFocus();
}

// Keys: Return in the fields grid edits; the constraint grid last focused is where Insert creates on the
// Constraints page when no grid has the focus.
bool TTableEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Return or Enter in the fields grid opens the field dialog and is consumed, so the grid does
    // not act on the key itself.
    if (watched == GridFields && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            EditFieldActionExecute();
            return true;
        }
    }
    // Keeping the last focused constraint grid lets Insert on the Constraints page reach it even
    // after the focus moved to another control of the page.
    if (event->type() == QEvent::FocusIn
        && (watched == GridFK || watched == GridIndicies || watched == GridUnique || watched == GridCheck))
        m_lastConstraintGrid = static_cast<QTableView*>(watched);
    return TBaseObjectEditor::eventFilter(watched, event);
}

namespace {

// Controls that keep the Insert key for themselves (typing over text), with what they contain.
bool InTextControl(QWidget* w, const QWidget* window)
{
    // Walks up from the focused widget to the editor window; a text control anywhere on that path
    // keeps the key. The Scintilla editor is matched by class name, so no header of it is needed
    // here. A non-editable combo box does not keep the key.
    for (; w && w != window; w = w->parentWidget()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPlainTextEdit*>(w)
            || qobject_cast<QTextEdit*>(w) || w->inherits("QsciScintillaBase"))
            return true;
        if (auto* box = qobject_cast<QComboBox*>(w); box && box->isEditable())
            return true;
    }
    return false;
}

} // namespace

// Returns the grid an Insert key press creates in, or null when a text control has the focus. For
// example, focus on the Edit Index tool button lies inside the index block, so the index grid is
// chosen; with the focus on the Dependencies page the fields grid is chosen.
QTableView* TTableEditor::InsertTarget(QWidget* focus) const
{
    if (InTextControl(focus, this))
        return nullptr;
    if (focus) {
        // A grid, or a control of its block (the tool bar above it); the fields grid's block is its page.
        for (QTableView* grid : {GridFK, GridIndicies, GridUnique, GridCheck, GridFields})
            if (focus == grid || grid->parentWidget()->isAncestorOf(focus))
                return grid;
    }
    if (PagesEditor()->currentWidget() == TabConstraints)
        return m_lastConstraintGrid ? m_lastConstraintGrid.data() : GridFK;
    return GridFields;
}

void TTableEditor::RunCreateCommand(QTableView* grid)
{
    // The grid's page is shown and the grid focused before the dialog opens, so the dialog comes
    // up over the right page and FocusBack returns to that grid.
    QWidget* page = grid == GridFields ? TabEdit() : TabConstraints;
    if (PagesEditor()->currentWidget() != page)
        PagesEditor()->setCurrentWidget(page);
    if (!grid->hasFocus())
        grid->setFocus();
    if (grid == GridFields)
        NewFieldActionExecute();
    else if (grid == GridFK)
        CreateFKActionExecute();
    else if (grid == GridIndicies)
        CreateIndexActionExecute();
    else if (grid == GridUnique)
        CreateUniqueActionExecute();
    else if (grid == GridCheck)
        CreateCheckActionExecute();
}

// Insert anywhere in the window (outside text controls) creates in the grid it concerns. The key comes
// here after the focused control passed it on.
void TTableEditor::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is masked off so the keypad's Insert also counts, while Shift+Insert,
    // Ctrl+Insert and the like go to the base editor. When InsertTarget gives no grid, the key is
    // passed on as well.
    if (event->key() == Qt::Key_Insert && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (QTableView* grid = InsertTarget(focusWidget())) {
            event->accept();
            RunCreateCommand(grid);
            return;
        }
    }
    TBaseObjectEditor::keyPressEvent(event);
}

bool TTableEditor::FormCloseQuery()
{
    // Loading processes pending events; a close request then waits until the load is done.
    if (m_loading)
        return false;
    return TBaseObjectEditor::FormCloseQuery();
}

// Columns -------------------------------------------------------------------------------------------------

void TTableEditor::FillCharsets(TFieldEditor& dialog, const QString& charsetName) const
{
    QStringList charsets;
    if (DBIndex < 0)
        charsets = DM()->CharsetList;
    else if (DBObjects())
        charsets = DBObjects()->GetCharsets().Names();
    dialog.Charset->clear();
    dialog.Charset->addItems(charsets);
    QString collationsOf = DatabaseCharset;
    int selected = 0;
    if (!charsetName.isEmpty() && charsetName != DatabaseCharset) {
        const int i = dialog.Charset->findText(charsetName);
        if (i >= 0) {
            selected = i;
            collationsOf = charsetName;
        }
    }
    // An empty list gets index -1, so no charset is selected.
    dialog.Charset->setCurrentIndex(charsets.isEmpty() ? -1 : selected);
    QString text;
    if (DBIndex >= 0 && DBObjects())
        DBObjects()->GetCharsetCollations(collationsOf, text);
    // Collations come one per line, with either line ending; blank lines are dropped, and with
    // none at all the single entry "Database Default" is offered.
    QStringList collations = text.split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    if (collations.isEmpty())
        collations << "Database Default";
    dialog.Collation->clear();
    dialog.Collation->addItems(collations);
    dialog.Collation->setCurrentIndex(0);
}

// The type lists are set up before the domains are added; each domain goes in with its
// nullability.
void TTableEditor::PrepareFieldDialog(TFieldEditor& dialog, bool isNew) const
{
    dialog.SQLDialect = SQLDialect;
    dialog.IsNewField = isNew;
    dialog.InitTypeLists();
    for (const TSQLField* d : Domains->Fields)
        dialog.AddDomain(d->FieldName, d->IsNull);
}

void TTableEditor::NewFieldActionExecute()
{
    TFieldEditor dialog(this);
    PrepareFieldDialog(dialog, true);
    FillCharsets(dialog, QString());
    if (dialog.exec() == QDialog::Accepted) {
        const TFieldValues values = dialog.Values();
        // The name is checked only after the dialog closes; on a clash the entered values are
        // discarded and the message is shown instead.
        if (Changes->NewFieldNameTaken(values.FieldName))
            MessageDlg(AlreadyExists(values.FieldName), TMsgDlgType::Error, mbOK);
        else
            Changes->NewField(values);
    }
    FocusBack();
}

void TTableEditor::EditFieldActionExecute()
{
    // Without a current field there is nothing to edit.
    if (Changes->MT->IsEmpty())
        return;
    TFieldEditor dialog(this);
    PrepareFieldDialog(dialog, false);
    const TFieldValues row = Changes->FieldValues();
    // Charsets are filled before SetValues. The collation is then picked by hand, because
    // FillCharsets reset it to index 0; a name not found in the list leaves index 0.
    FillCharsets(dialog, row.CharsetName);
    dialog.SetValues(row);
    if (!row.CollationName.isEmpty()) {
        const int i = dialog.Collation->findText(row.CollationName);
        if (i >= 0)
            dialog.Collation->setCurrentIndex(i);
    }
    if (dialog.exec() == QDialog::Accepted)
        Changes->EditField(dialog.Values(), dialog.DefinitionChanged, dialog.DescriptionChanged);
    FocusBack();
}

void TTableEditor::DropFieldActionExecute()
{
    if (Changes->MT->IsEmpty())
        return;
    // When Changes reports an undone drop, no question is asked and only the status bar is
    // refreshed.
    if (Changes->UndoDropField()) {
        UpdateStatusBar();
        return;
    }
    const QString name = Changes->MT->AsString("FieldName");
    if (MessageBox("Are sure you want to delete field " + name + " ?", "Warning", TMsgDlgType::Warning, mbYesNo,
                   mbYes)
        == mrYes)
        Changes->DropField();
}

void TTableEditor::DuplicateFieldActionExecute()
{
    if (Changes->MT->IsEmpty())
        return;
    QString name;
    // The prompt repeats with the rejected name still filled in until a free name is given or the
    // prompt is cancelled.
    while (InputQuery("New field name", "Field Name:", name)) {
        if (!Changes->DuplicateNameTaken(name)) {
            Changes->DuplicateField(name);
            return;
        }
        MessageDlg(AlreadyExists(name), TMsgDlgType::Error, mbOK);
    }
}

void TTableEditor::MoveFieldUpActionExecute()
{
    // Repainting is suspended while the row moves, so the grid does not show it half moved.
    GridFields->setUpdatesEnabled(false);
    Changes->MoveFieldUp();
    GridFields->setUpdatesEnabled(true);
}

void TTableEditor::MoveFieldDownActionExecute()
{
    GridFields->setUpdatesEnabled(false);
    Changes->MoveFieldDown();
    GridFields->setUpdatesEnabled(true);
}

void TTableEditor::AddToPKActionExecute()
{
    Changes->TogglePrimaryKey();
}

void TTableEditor::ReorderPKFieldsActionExecute()
{
    // The dialog starts from the table's current key fields and name; on OK both are replaced
    // together.
    TPKReorder dialog(this);
    dialog.SetFields(Table()->PrimaryKeyFields);
    dialog.PKName->setText(Table()->PrimaryKeyName);
    if (dialog.exec() == QDialog::Accepted)
        Changes->SetPrimaryKey(dialog.FieldList(), dialog.PKName->text());
    FocusBack();
}

// Constraints ---------------------------------------------------------------------------------------------

void TTableEditor::DropConstraintCommand(TConstraintKind kind, const QString& leadText)
{
    TdxMemData* set = Changes->ConstraintSet(kind);
    if (set->IsEmpty())
        return;
    if (Changes->UndoDropConstraint(kind)) {
        UpdateStatusBar();
        return;
    }
    const QString question = leadText + '"' + set->AsString("Name") + "\" ?";
    if (MessageDlg(question, TMsgDlgType::Warning, mbYesNo, mbYes) == mrYes)
        Changes->DropConstraint(kind);
}

// The database's unique keys are read at most once per editor and never without a database; read
// errors propagate to the caller.
void TTableEditor::LoadTableKeys()
{
    if (TableKeys->Loaded || DBIndex < 0)
        return;
    SQLWait wait;
    DM()->SelectDatabase(DBIndex);
    TableKeys->LoadFromDB();
}

void TTableEditor::PrepareFKDialog(TFKEditor& dialog, bool isNew)
{
    dialog.IsNewKey = isNew;
    // A failed key read is shown and the dialog still opens with whatever TableKeys holds.
    try {
        LoadTableKeys();
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
    }
    dialog.Keys.Assign(*TableKeys);
    // Field names come from Changes, so columns added but not yet compiled can take part in a key.
    dialog.SetTableFields(Changes->ListFieldNames());
    dialog.FillReferencedTables();
    dialog.SQLDialect = SQLDialect;
}

void TTableEditor::CreateFKActionExecute()
{
    TFKEditor dialog(this);
    PrepareFKDialog(dialog, true);
    if (dialog.exec() == QDialog::Accepted) {
        TForeignKeyValues v = dialog.Values();
        // The row of a new key records the referenced columns, not the constraint that offered them.
        v.RefConstraint.clear();
        // The typed table name is passed, not the stored one.
        Changes->CreateForeignKey(v, TableName->text());
    }
    FocusBack();
}

void TTableEditor::EditFKActionExecute()
{
    if (Changes->FKTable->IsEmpty())
        return;
    TFKEditor dialog(this);
    PrepareFKDialog(dialog, false);
    const TForeignKeyValues row = Changes->ForeignKeyValues();
    // The dialog is filled in dependency order: name, chosen fields, referenced table and both
    // actions first, then the constraint list built for that table, then a constraint and its
    // fields.
    dialog.FKName->setText(row.Name);
    dialog.SetChosenFields(row.Fields);
    // A referenced table missing from the list gives index -1, leaving no table selected.
    dialog.RefTables->setCurrentIndex(dialog.RefTables->findText(row.RefTable));
    for (auto [box, action] : {std::pair{dialog.OnUpdateAction, row.UpdateAction},
                               std::pair{dialog.OnDelAction, row.DeleteAction}})
        box->setCurrentIndex(qMax(0, box->findText(action)));
    dialog.FillConstraintList();
    if (dialog.UCList->isEnabled()) {
        dialog.UCList->setCurrentIndex(dialog.UCList->findText(row.RefConstraint));
        dialog.FillReferencedFields();
    }
    // An accepted dialog that reports no change alters nothing.
    if (dialog.exec() == QDialog::Accepted && dialog.Changed)
        Changes->EditForeignKey(dialog.Values(), TableName->text());
    FocusBack();
}

void TTableEditor::DropFKActionExecute()
{
    DropConstraintCommand(TConstraintKind::ForeignKey, "Are sure you want to delete Foreign Key ");
}

void TTableEditor::CreateIndexActionExecute()
{
    TIndexEditor dialog(this);
    dialog.IsNewIndex = true;
    dialog.Picker->SetColumns(Changes->ListFieldNames());
    dialog.SQLDialect = SQLDialect;
    if (dialog.exec() == QDialog::Accepted)
        Changes->CreateIndex({dialog.IName->text(), dialog.Picker->Chosen(), dialog.IUnique->isChecked(),
                              dialog.DescIDX->isChecked(), dialog.ActiveIDX->isChecked()});
    FocusBack();
}

// Applies an activation change to the database at once, for the current index row. Only activating
// asks for confirmation; deactivating runs without asking. Any failure is shown and yields false,
// as does answering No.
bool TTableEditor::ExecuteIndexActivation(const TIndexValues& values)
{
    if (values.Active
        && MessageDlg("Index will be activated immediately. Do you want ot continue ?", TMsgDlgType::Warning,
                      mbYesNo, mbYes)
               != mrYes)
        return false;
    try {
        DM()->SelectDatabase(DBIndex);
        SetIndexActive(Changes->ITable->AsString("Name"), values.Active);
        return true;
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
}

void TTableEditor::EditIndexActionExecute()
{
    if (Changes->ITable->IsEmpty())
        return;
    // Indices that Changes reports as not editable are refused before any dialog opens.
    if (!Changes->IndexEditable()) {
        MessageDlg("An index on an expression can be dropped, not edited here.", TMsgDlgType::Information, mbOK);
        return;
    }
    TIndexEditor dialog(this);
    dialog.IsNewIndex = false;
    dialog.Picker->SetColumns(Changes->ListFieldNames());
    const TIndexValues row = Changes->IndexValues();
    dialog.IName->setText(row.Name);
    dialog.Picker->SetChosen(row.Fields);
    dialog.IUnique->setChecked(row.Unique);
    dialog.DescIDX->setChecked(row.Desc);
    dialog.ActiveIDX->setChecked(row.Active);
    dialog.SQLDialect = SQLDialect;
    if (dialog.exec() == QDialog::Accepted) {
        const TIndexValues v{dialog.IName->text(), dialog.Picker->Chosen(), dialog.IUnique->isChecked(),
                             dialog.DescIDX->isChecked(), dialog.ActiveIDX->isChecked()};
        // Only an Active-only change to a table in a database goes straight to the server; any
        // other change, or a table with no database, passes true as EditIndex's second argument.
        if (Changes->OnlyActiveChanged(v) && DBIndex >= 0) {
            // Executed at once; a refusal (or No) leaves the row and the definition as they were.
            if (ExecuteIndexActivation(v))
                Changes->EditIndex(v, false);
        } else {
            Changes->EditIndex(v, true);
        }
    }
    FocusBack();
}

void TTableEditor::DropIndexActionExecute()
{
    DropConstraintCommand(TConstraintKind::Index, "Are sure you want to delete Index ");
}

void TTableEditor::CreateUniqueActionExecute()
{
    TUniqueEditor dialog(this);
    dialog.IsNewConstraint = true;
    // Columns are listed in the picker before a dialog's chosen fields are set, so those fields
    // are chosen among them.
    dialog.Picker->SetColumns(Changes->ListFieldNames());
    dialog.SQLDialect = SQLDialect;
    if (dialog.exec() == QDialog::Accepted)
        Changes->CreateUnique({dialog.CName->text(), dialog.Picker->Chosen()});
    FocusBack();
}

void TTableEditor::EditUniqueActionExecute()
{
    if (Changes->UTable->IsEmpty())
        return;
    TUniqueEditor dialog(this);
    dialog.IsNewConstraint = false;
    dialog.Picker->SetColumns(Changes->ListFieldNames());
    const TUniqueValues row = Changes->UniqueValues();
    dialog.Picker->SetChosen(row.Fields);
    dialog.CName->setText(row.Name);
    dialog.SQLDialect = SQLDialect;
    if (dialog.exec() == QDialog::Accepted)
        Changes->EditUnique({dialog.CName->text(), dialog.Picker->Chosen()});
    FocusBack();
}

void TTableEditor::DropUniqueActionExecute()
{
    DropConstraintCommand(TConstraintKind::Unique, "Are sure you want to delete Unique Constraint ");
}

void TTableEditor::CreateCheckActionExecute()
{
    TCheckEditor dialog(this);
    dialog.IsNewConstraint = true;
    dialog.SQLDialect = CurrentSQLDialect;
    if (dialog.exec() == QDialog::Accepted)
        Changes->CreateCheck({dialog.CheckName->text(), dialog.CheckExpr->toPlainText()});
    FocusBack();
}

void TTableEditor::EditCheckActionExecute()
{
    if (Changes->CTable->IsEmpty())
        return;
    TCheckEditor dialog(this);
    dialog.IsNewConstraint = false;
    dialog.SQLDialect = CurrentSQLDialect;
    const TCheckValues row = Changes->CheckValues();
    dialog.CheckExpr->setPlainText(row.Text);
    dialog.CheckName->setText(row.Name);
    if (dialog.exec() == QDialog::Accepted)
        Changes->EditCheck({dialog.CheckName->text(), dialog.CheckExpr->toPlainText()});
    FocusBack();
}

void TTableEditor::DropCheckActionExecute()
{
    DropConstraintCommand(TConstraintKind::Check, "Are sure you want to delete Check Constraint ");
}

// Dependencies ----------------------------------------------------------------------------------------------

void TTableEditor::DependenciesPageChange(int index)
{
    // Loads only once, and only for an existing table with a database; a new table's page keeps
    // its empty groups.
    if (PagesEditor()->widget(index) == TabDependencies && !DependenciesLoaded && DBIndex != -1 && !IsNew)
        LoadDependencies();
}

void TTableEditor::ClearDependencyTrees()
{
    for (QTreeWidget* tree : {DepTree1, DepTree2}) {
        tree->clear();
        // Each tree gets the same five empty groups, each with its own image.
        for (const auto& [caption, image] : {std::pair{"Tables", 68}, {"Views", 69}, {"Procedures", 70},
                                             {"Triggers", 71}, {"Exceptions", 75}}) {
            auto* group = new QTreeWidgetItem(tree, {QString::fromLatin1(caption)});
            group->setIcon(0, MainImages::Icon(image));
        }
    }
}

void TTableEditor::LoadDependencies()
{
    const QString t = TableName->text();
    DepLabel1->setText("Objects, that depend on " + t + ":");
    DepLabel2->setText("Objects, that " + t + " depends on:");
    TTableDependencies found;
    try {
        const QScopedValueRollback<bool> loading(m_loading, true);
        SQLWait wait;
        DM()->SelectDatabase(DBIndex);
        // The callback lets the window repaint during a long read while user input stays queued.
        found = LoadTableDependencies(IsNew ? t : ObjectName, [] {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const std::exception& e) {
        // Nothing half-filled stays: the trees show their empty groups and a later visit tries again.
        ClearDependencyTrees();
        ShowMessage(QString::fromUtf8(e.what()));
        return;
    }
    // The first tree gets the dependents and the second what the table depends on. Each tree is
    // rebuilt with updates off so it is drawn once, complete.
    for (auto [tree, groups] : {std::pair{DepTree1, &found.Dependents}, std::pair{DepTree2, &found.DependsOn}}) {
        tree->setUpdatesEnabled(false);
        tree->clear();
        for (const TDependencyGroup& g : *groups) {
            // The five groups of the older servers are always there; the others only when they hold something.
            static const QStringList always = {"Tables", "Views", "Procedures", "Triggers", "Exceptions"};
            if (g.Objects.isEmpty() && !always.contains(g.Caption))
                continue;
            auto* group = new QTreeWidgetItem(tree, {g.Caption});
            group->setIcon(0, MainImages::Icon(g.ImageIndex));
            // Each object node carries its columns as children; the group's image is used for the
            // object itself.
            for (const TDependencyObject& o : g.Objects) {
                auto* node = new QTreeWidgetItem(group, {o.Name});
                node->setIcon(0, MainImages::Icon(g.ImageIndex));
                for (const QString& c : o.Columns)
                    new QTreeWidgetItem(node, {c});
                // Runs only over the column items just added, giving each image 103.
                for (int i = 0; i < node->childCount(); ++i)
                    node->child(i)->setIcon(0, MainImages::Icon(103));
            }
            group->setExpanded(true);
        }
        tree->setUpdatesEnabled(true);
    }
    // Set only after a complete load, so a failed one is retried on the next visit.
    DependenciesLoaded = true;
}

QWidget* TTableEditor::NameField() const
{
    return TableName;
}
