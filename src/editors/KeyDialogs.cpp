/*
 * Builds the modal dialogs for defining table keys and constraints: foreign key, index, unique and
 * check, plus a dialog that reorders primary key fields. The first four derive from
 * TKeyDialogBase, which supplies the OK, Cancel and Help buttons, Escape to reject, and Passed,
 * which turns a non-empty check message into an error box. Column choice goes through
 * TColumnPicker, which pairs a table column list with a chosen list and two move buttons. Each OK
 * handler runs its checks in order and accepts only when every message comes back empty; callers
 * read the result from the public widgets or from Values.
 */
#include "editors/KeyDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Dialogs.h"
#include "editors/ColumnPicker.h"
#include "editors/TableDialogChecks.h"

namespace {

// QLineEdit stops typing at 31 characters and cuts longer pasted or assigned text to that length.
QLineEdit* NameEdit(const char* objectName, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(objectName);
    e->setMaxLength(31);
    return e;
}

// Returns the same pointer after naming it, so creating, naming and assigning a widget fit in one
// expression.
template <class W>
W* Named(W* w, const char* objectName)
{
    w->setObjectName(objectName);
    return w;
}

// The column picking block: the check list, the chosen list and the two move buttons.
QWidget* PickerBlock(const char* chosenCaption, QListWidget* table, QListWidget* chosen, QPushButton* up,
                     QPushButton* down)
{
    // The box is made without a parent and is reparented when the caller adds it to a layout; the
    // passed lists and buttons move into it through the grid.
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel("Table fields:"), 0, 0);
    grid->addWidget(new QLabel(chosenCaption), 0, 1);
    grid->addWidget(table, 1, 0);
    grid->addWidget(chosen, 1, 1);
    auto* moves = new QHBoxLayout;
    moves->addWidget(up);
    moves->addWidget(down);
    grid->addLayout(moves, 2, 1);
    return box;
}

// Index 0, NO ACTION, is the default selected in the foreign key dialog; Values reads currentText,
// so these strings themselves reach the result.
const QStringList kActions = {"NO ACTION", "CASCADE", "SET DEFAULT", "SET NULL"};

} // namespace

// Common part -----------------------------------------------------------------------------------------

TKeyDialogBase::TKeyDialogBase(QWidget* parent) : QDialog(parent)
{
    // OK is the default button, so Enter presses it, but it is not connected here: each derived
    // dialog connects its own handler. Help gets no connection in this class.
    OkBtn = Named(new QPushButton("&OK", this), "OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = Named(new QPushButton("&Cancel", this), "CancelBtn");
    HelpBtn = Named(new QPushButton("&Help", this), "HelpBtn");
    ExitAction = Named(new QAction(this), "ExitAction");
    ExitAction->setShortcut(Qt::Key_Escape);
    addAction(ExitAction);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ExitAction, &QAction::triggered, this, &QDialog::reject);
}

QWidget* TKeyDialogBase::ButtonRow()
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch();
    h->addWidget(OkBtn);
    h->addWidget(CancelBtn);
    h->addWidget(HelpBtn);
    return row;
}

// An empty message means the check passed. Otherwise the message is shown as an error and false is
// returned, so the caller can move focus and stay open.
bool TKeyDialogBase::Passed(const QString& message)
{
    if (message.isEmpty())
        return true;
    MessageDlg(message, TMsgDlgType::Error, mbOK);
    return false;
}

// Foreign key -----------------------------------------------------------------------------------------

TFKEditor::TFKEditor(QWidget* parent) : TKeyDialogBase(parent)
{
    setObjectName("FKEditor");
    setWindowTitle("Create Foreign Key");
    FKName = NameEdit("FKName", this);
    TableFields = Named(new QListWidget(this), "TableFields");
    FKFields = Named(new QListWidget(this), "FKFields");
    UpBtn = Named(new QPushButton("Move Up", this), "UpBtn");
    DownBtn = Named(new QPushButton("Move Down", this), "DownBtn");
    RefTables = Named(new QComboBox(this), "RefTables");
    UCList = Named(new QComboBox(this), "UCList");
    RefPKFields = Named(new QListWidget(this), "RefPKFields");
    // The referenced columns are shown only. FillReferencedFields fills them from the chosen
    // constraint.
    RefPKFields->setEnabled(false);
    OnDelAction = Named(new QComboBox(this), "OnDelAction");
    OnUpdateAction = Named(new QComboBox(this), "OnUpdateAction");
    for (QComboBox* box : {OnDelAction, OnUpdateAction}) {
        box->addItems(kActions);
        box->setCurrentIndex(0);
    }
    Picker = new TColumnPicker(TableFields, FKFields, UpBtn, DownBtn, this);

    auto* layout = new QVBoxLayout(this);
    auto* name = new QFormLayout;
    name->addRow("Foreign Key Name:", FKName);
    layout->addLayout(name);
    layout->addWidget(PickerBlock("Foreign Key Fields:", TableFields, FKFields, UpBtn, DownBtn));
    auto* refs = new QFormLayout;
    refs->addRow("Referenced table:", RefTables);
    refs->addRow("Table's Primary key and Unique constraints:", UCList);
    refs->addRow("Constraint Fields:", RefPKFields);
    refs->addRow("On delete:", OnDelAction);
    refs->addRow("On Update:", OnUpdateAction);
    layout->addLayout(refs);
    layout->addWidget(ButtonRow());
    // OK stays off until UpdateOkButton finds the name, fields, table and constraint complete, or
    // until showEvent enables it for an existing key.
    OkBtn->setEnabled(false);

    // Used for every input that can affect completeness. The two action boxes below only set
    // Changed, because their values do not enter ForeignKeyComplete.
    const auto changed = [this] {
        Changed = true;
        UpdateOkButton();
    };
    connect(Picker, &TColumnPicker::Changed, this, changed);
    connect(FKName, &QLineEdit::textChanged, this, changed);
    // activated fires only on user choice, so the programmatic index resets in the Fill methods do
    // not loop back here. The list is refilled before changed() runs, so UpdateOkButton sees the
    // new constraint.
    connect(RefTables, &QComboBox::activated, this, [this, changed] {
        FillConstraintList();
        changed();
    });
    connect(UCList, &QComboBox::activated, this, [this, changed] {
        FillReferencedFields();
        changed();
    });
    connect(OnDelAction, &QComboBox::activated, this, [this] { Changed = true; });
    connect(OnUpdateAction, &QComboBox::activated, this, [this] { Changed = true; });
    connect(OkBtn, &QPushButton::clicked, this, &TFKEditor::OkBtnClick);
}

TFKEditor::~TFKEditor() = default;

void TFKEditor::SetTableFields(const QStringList& names)
{
    Picker->SetColumns(names);
}

void TFKEditor::SetChosenFields(const QStringList& names)
{
    Picker->SetChosen(names);
}

QStringList TFKEditor::ChosenFields() const
{
    return Picker->Chosen();
}

QStringList TFKEditor::ReferencedFields() const
{
    QStringList result;
    for (int i = 0; i < RefPKFields->count(); ++i)
        result << RefPKFields->item(i)->text();
    return result;
}

// With no table or constraint selected, currentText is empty, so RefTable or RefConstraint comes
// back empty.
TForeignKeyValues TFKEditor::Values() const
{
    TForeignKeyValues v;
    v.Name = FKName->text();
    v.Fields = ChosenFields();
    v.RefTable = RefTables->currentText();
    v.RefConstraint = UCList->currentText();
    v.RefFields = ReferencedFields();
    v.UpdateAction = OnUpdateAction->currentText();
    v.DeleteAction = OnDelAction->currentText();
    return v;
}

void TFKEditor::FillReferencedTables()
{
    RefTables->clear();
    RefTables->addItems(KeyTables(Keys));
    // Index -1 leaves no table selected, so the user has to pick one before constraints appear.
    RefTables->setCurrentIndex(-1);
}

// Example: a table with exactly one constraint gets it selected, its columns filled and the box
// disabled because there is nothing to choose. With none or several, nothing is selected and the
// old columns are cleared, so columns from the previous table's constraint never stay on screen.
void TFKEditor::FillConstraintList()
{
    const QStringList constraints = KeyConstraints(Keys, RefTables->currentText());
    UCList->clear();
    UCList->addItems(constraints);
    if (constraints.size() == 1) {
        UCList->setCurrentIndex(0);
        FillReferencedFields();
        UCList->setEnabled(false);
    } else {
        UCList->setCurrentIndex(-1);
        UCList->setEnabled(true);
        RefPKFields->clear();
    }
}

void TFKEditor::FillReferencedFields()
{
    RefPKFields->clear();
    RefPKFields->addItems(KeyColumns(Keys, RefTables->currentText(), UCList->currentText()));
}

void TFKEditor::UpdateOkButton()
{
    OkBtn->setEnabled(ForeignKeyComplete(FKName->text(), ChosenFields(), RefTables->currentText(),
                                         UCList->currentText()));
}

// The name is checked first, and focus returns to the name field when it fails. A failing
// selection check keeps the dialog open without moving focus.
void TFKEditor::OkBtnClick()
{
    if (!Passed(CheckConstraintName(TNamedDialog::ForeignKey, FKName->text(), SQLDialect))) {
        FKName->setFocus();
        return;
    }
    if (!Passed(CheckForeignKeySelection(RefTables->currentText(), ChosenFields())))
        return;
    accept();
}

// textChanged also fires when the caller fills FKName by code, so Changed is cleared once the
// dialog appears, and OK starts enabled only for an existing key.
void TFKEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Changed = false;
    OkBtn->setEnabled(!IsNewKey);
}

// Index -----------------------------------------------------------------------------------------------

TIndexEditor::TIndexEditor(QWidget* parent) : TKeyDialogBase(parent)
{
    setObjectName("IndexEditor");
    setWindowTitle("Create Index");
    IName = NameEdit("IName", this);
    IUnique = Named(new QCheckBox("Unique", this), "IUnique");
    DescIDX = Named(new QCheckBox("Descending", this), "DescIDX");
    ActiveIDX = Named(new QCheckBox("Active", this), "ActiveIDX");
    ActiveIDX->setChecked(true);
    TableList = Named(new QListWidget(this), "TableList");
    IfList = Named(new QListWidget(this), "IfList");
    // The move buttons are local; after construction only the picker and the layout hold them.
    auto* up = Named(new QPushButton("Move Up", this), "UpBtn");
    auto* down = Named(new QPushButton("Move Down", this), "DownBtn");
    Picker = new TColumnPicker(TableList, IfList, up, down, this);

    auto* layout = new QVBoxLayout(this);
    auto* name = new QFormLayout;
    name->addRow("Index Name:", IName);
    layout->addLayout(name);
    auto* params = new QGroupBox("Index parameters", this);
    auto* p = new QHBoxLayout(params);
    p->addWidget(IUnique);
    p->addWidget(DescIDX);
    p->addWidget(ActiveIDX);
    layout->addWidget(params);
    layout->addWidget(PickerBlock("Index Fields:", TableList, IfList, up, down));
    layout->addWidget(ButtonRow());
    connect(OkBtn, &QPushButton::clicked, this, &TIndexEditor::OkBtnClick);
}

// Runs at every show, so IsNewIndex must be set before showing. A new index can set Unique and
// Descending while Active stays fixed; an existing index can change only Active.
void TIndexEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    IUnique->setEnabled(IsNewIndex);
    DescIDX->setEnabled(IsNewIndex);
    ActiveIDX->setEnabled(!IsNewIndex);
}

void TIndexEditor::OkBtnClick()
{
    // Only the name is checked; an index with no chosen fields still passes to accept.
    if (!Passed(CheckConstraintName(TNamedDialog::Index, IName->text(), SQLDialect))) {
        IName->setFocus();
        return;
    }
    accept();
}

// Unique constraint -----------------------------------------------------------------------------------

TUniqueEditor::TUniqueEditor(QWidget* parent) : TKeyDialogBase(parent)
{
    setObjectName("UniqueEditor");
    setWindowTitle("Create Unique Constraint");
    CName = NameEdit("CName", this);
    TableList = Named(new QListWidget(this), "TableList");
    UCList = Named(new QListWidget(this), "UCList");
    auto* up = Named(new QPushButton("Move Up", this), "UpBtn");
    auto* down = Named(new QPushButton("Move Down", this), "DownBtn");
    Picker = new TColumnPicker(TableList, UCList, up, down, this);
    auto* layout = new QVBoxLayout(this);
    auto* name = new QFormLayout;
    name->addRow("Constraint Name:", CName);
    layout->addLayout(name);
    layout->addWidget(PickerBlock("Constraint Fields:", TableList, UCList, up, down));
    layout->addWidget(ButtonRow());
    connect(OkBtn, &QPushButton::clicked, this, &TUniqueEditor::OkBtnClick);
}

void TUniqueEditor::OkBtnClick()
{
    // As with indexes, only the name is checked before accepting.
    if (!Passed(CheckConstraintName(TNamedDialog::Unique, CName->text(), SQLDialect))) {
        CName->setFocus();
        return;
    }
    accept();
}

// Check constraint ------------------------------------------------------------------------------------

TCheckEditor::TCheckEditor(QWidget* parent) : TKeyDialogBase(parent)
{
    setObjectName("CheckEditor");
    setWindowTitle("New Check Constraints");
    CheckName = NameEdit("CheckName", this);
    CheckExpr = Named(new QPlainTextEdit(this), "CheckExpr");
    auto* layout = new QVBoxLayout(this);
    auto* name = new QFormLayout;
    name->addRow("Check constraint Name:", CheckName);
    layout->addLayout(name);
    auto* caption = new QHBoxLayout;
    caption->addWidget(new QLabel("Check expression:"));
    caption->addWidget(new QLabel("(Without 'CHECK' keyword)"));
    caption->addStretch();
    layout->addLayout(caption);
    layout->addWidget(CheckExpr);
    layout->addWidget(ButtonRow());
    // Room for a condition as the server keeps it, one line a line.
    CheckExpr->setLineWrapMode(QPlainTextEdit::NoWrap);
    resize(620, 380);
    connect(OkBtn, &QPushButton::clicked, this, &TCheckEditor::OkBtnClick);
}

void TCheckEditor::OkBtnClick()
{
    // Only the name is checked; the expression text goes back to the caller unverified.
    if (!Passed(CheckConstraintName(TNamedDialog::Check, CheckName->text(), SQLDialect))) {
        CheckName->setFocus();
        return;
    }
    accept();
}

// Primary key order -----------------------------------------------------------------------------------

TPKReorder::TPKReorder(QWidget* parent) : QDialog(parent)
{
    // This dialog does not derive from TKeyDialogBase. It has no Help button, and OK accepts
    // without any check.
    setObjectName("PKReorder");
    setWindowTitle("Reorder Primary Key fields");
    PKName = Named(new QLineEdit(this), "PKName");
    Fields = Named(new QListWidget(this), "Fields");
    UpBtn = Named(new QPushButton("Up", this), "UpBtn");
    UpBtn->setToolTip("Move Up (Ctrl+Up)");
    DownBtn = Named(new QPushButton("Down", this), "DownBtn");
    DownBtn->setToolTip("Move Down (Ctrl+Down)");
    OkBtn = Named(new QPushButton("&OK", this), "OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = Named(new QPushButton("&Cancel", this), "CancelBtn");
    CancelAction = Named(new QAction(this), "CancelAction");
    CancelAction->setShortcut(Qt::Key_Escape);
    addAction(CancelAction);

    auto* layout = new QVBoxLayout(this);
    auto* name = new QFormLayout;
    name->addRow("Primary Key Name:", PKName);
    layout->addLayout(name);
    layout->addWidget(new QLabel("PK Fields:"));
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(Fields);
    auto* moves = new QVBoxLayout;
    moves->addWidget(UpBtn);
    moves->addWidget(DownBtn);
    moves->addStretch();
    listRow->addLayout(moves);
    layout->addLayout(listRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    connect(UpBtn, &QPushButton::clicked, this, &TPKReorder::UpBtnClick);
    connect(DownBtn, &QPushButton::clicked, this, &TPKReorder::DownBtnClick);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(CancelAction, &QAction::triggered, this, &QDialog::reject);
    // The window sees Ctrl+Up and Ctrl+Down before the list does.
    for (auto [key, slot] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_Up), &TPKReorder::UpBtnClick},
                             std::pair{QKeySequence(Qt::CTRL | Qt::Key_Down), &TPKReorder::DownBtnClick}}) {
        auto* move = new QAction(this);
        move->setShortcut(key);
        // The shortcut context covers the dialog's children, so the moves work while the list has
        // focus.
        move->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(move);
        connect(move, &QAction::triggered, this, slot);
    }
}

// Replacing the items leaves no meaningful selection; the move handlers ignore row -1, so they do
// nothing until a row is picked.
void TPKReorder::SetFields(const QStringList& names)
{
    Fields->clear();
    Fields->addItems(names);
}

QStringList TPKReorder::FieldList() const
{
    QStringList result;
    for (int i = 0; i < Fields->count(); ++i)
        result << Fields->item(i)->text();
    return result;
}

// Row 0 or no selection does nothing. Example: [A,B,C] with row 2 current becomes [A,C,B] with row
// 1 current, so the selection follows the moved field through repeated presses.
void TPKReorder::UpBtnClick()
{
    const int row = Fields->currentRow();
    if (row <= 0)
        return;
    Fields->insertItem(row - 1, Fields->takeItem(row));
    Fields->setCurrentRow(row - 1);
}

// The last row or no selection does nothing. Example: [A,B,C] with row 0 current becomes [B,A,C]
// with row 1 current.
void TPKReorder::DownBtnClick()
{
    const int row = Fields->currentRow();
    if (row < 0 || row >= Fields->count() - 1)
        return;
    Fields->insertItem(row + 1, Fields->takeItem(row));
    Fields->setCurrentRow(row + 1);
}
