#include "sqltools/TDEditor.h"

#include <QCompleter>
#include <QTextCursor>
#include <QTextDocument>

#include "model/DBObjects.h"
#include "ui_TDEditor.h"

namespace {

// Captions in the order of the item's object-type numbers; the combo index is used as the stored
// ObjectType, so this order must not change.
constexpr const char* ObjectTypeCaptions[] = {"Table",     "View",      "Procedure",             "Trigger",  "Domain",
                                              "Generator", "User-Defined Function", "Exception", "NONE"};

// An editable list that completes typed text from its entries.
void SetEntries(QComboBox* box, const QStringList& entries)
{
    box->clear();
    box->addItems(entries);
    box->completer()->setCompletionMode(QCompleter::InlineCompletion);
    box->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    // No entry is preselected, so a new item starts with empty owner and category until Prepare
    // writes an existing item's values.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

} // namespace

TTDEditor::TTDEditor(QWidget* parent) : QDialog(parent), ui(new Ui::TTDEditor)
{
    ui->setupUi(this);
    for (const char* caption : ObjectTypeCaptions)
        ui->ObjectTypeList->addItem(QString::fromLatin1(caption));
    connect(ui->ObjectTypeList, &QComboBox::currentIndexChanged, this, &TTDEditor::ObjectTypeListChange);
    // contentsChange is emitted before textChanged, so KeepTextInRecord reads the position and
    // count of the edit that set it off; the count of removed characters is not needed.
    connect(ui->Memo1->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { m_lastChange = {position, added}; });
    connect(ui->Memo1, &QPlainTextEdit::textChanged, this, &TTDEditor::KeepTextInRecord);
    connect(ui->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TTDEditor::~TTDEditor()
{
    delete ui;
}

QComboBox* TTDEditor::ObjectTypeList() const { return ui->ObjectTypeList; }
QComboBox* TTDEditor::ObjectNames() const { return ui->ObjectNames; }
QPlainTextEdit* TTDEditor::Memo1() const { return ui->Memo1; }
QSpinBox* TTDEditor::PREdit() const { return ui->PREdit; }
QComboBox* TTDEditor::OwnerEdit() const { return ui->OwnerEdit; }
QComboBox* TTDEditor::CatEdit() const { return ui->CatEdit; }

void TTDEditor::Prepare(const TTDObject& list, const ToDoItem& item, bool isNew)
{
    m_dbIndex = list.DBIndex();
    SetEntries(ui->OwnerEdit, list.Owners());
    SetEntries(ui->CatEdit, list.Categories());
    if (!isNew) {
        ui->OwnerEdit->setEditText(item.Owner);
        ui->CatEdit->setEditText(item.Category);
        ui->Memo1->setPlainText(item.Text);
        ui->PREdit->setValue(item.Priority);
    }
    const int kind = item.ObjectType <= ToDoNoObject ? item.ObjectType : ToDoNoObject;
    {
        // The name list is filled once below, also when the kind does not change.
        const QSignalBlocker block(ui->ObjectTypeList);
        ui->ObjectTypeList->setCurrentIndex(kind);
    }
    ObjectTypeListChange();
    // Written after ObjectTypeListChange, which clears the name box, so the item's name is kept
    // even when it is not among the listed names.
    ui->ObjectNames->setEditText(item.ObjectName);
}

void TTDEditor::ObjectTypeListChange()
{
    const int kind = ui->ObjectTypeList->currentIndex();
    // The name box is usable only for a real object kind and a valid database index; for "NONE" or
    // no selection it is cleared and disabled.
    const bool enabled = kind >= 0 && kind < ToDoNoObject && m_dbIndex >= 0;
    ui->Label2->setEnabled(enabled);
    ui->ObjectNames->setEnabled(enabled);
    ui->ObjectNames->clear();
    TDBObjects* objects = DBObjects();
    if (!enabled || !objects || !objects->IsDatabaseOpen(m_dbIndex))
        return;
    // The list's database is made current before GetKindList is asked for the names.
    objects->SetCurrentDatabase(m_dbIndex);
    ui->ObjectNames->addItems(objects->GetKindList(kind).Names());
}

void TTDEditor::KeepTextInRecord()
{
    // The record keeps at most 255 bytes of UTF-8: what is typed or pasted past that is refused here,
    // whole characters, so that the text shown is the text kept.
    const QString text = ui->Memo1->toPlainText();
    if (text.toUtf8().size() <= ToDoRecord::MaxStringBytes)
        return;
    auto [position, added] = m_lastChange;
    // Clamped so that a stored change that no longer fits the text cannot take the cut outside it.
    position = qBound(0, position, int(text.size()));
    added = qBound(0, added, int(text.size()) - position);
    const QString rest = text.left(position) + text.mid(position + added);
    const int room = ToDoRecord::MaxStringBytes - int(rest.toUtf8().size());
    QTextCursor cursor(ui->Memo1->document());
    if (room < 0) {
        // Longer already without the insertion: the end goes.
        cursor.setPosition(int(ToDoRecord::KeptString(text).size()));
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    } else {
        // The part of the insertion that fits in room stays. For example, with 250 ASCII bytes and
        // 10 ASCII characters pasted at position 5, room is 5; if KeptString keeps 5 characters,
        // characters 10 to 15 are selected and removed.
        const int kept = int(ToDoRecord::KeptString(text.mid(position, added), room).size());
        cursor.setPosition(position + kept);
        cursor.setPosition(position + added, QTextCursor::KeepAnchor);
    }
    // The removal fires textChanged again; the shortened text then fits and the slot returns at
    // once.
    cursor.removeSelectedText();
}

ToDoItem TTDEditor::Item() const
{
    ToDoItem item;
    item.Priority = quint8(ui->PREdit->value());
    item.Owner = ToDoRecord::KeptString(ui->OwnerEdit->currentText());
    item.Category = ToDoRecord::KeptString(ui->CatEdit->currentText());
    item.Text = ToDoRecord::KeptString(ui->Memo1->toPlainText());
    item.ObjectName = ToDoRecord::KeptString(ui->ObjectNames->currentText());
    const int kind = ui->ObjectTypeList->currentIndex();
    item.ObjectType = quint8(kind >= 0 && kind < ToDoNoObject ? kind : ToDoNoObject);
    return item;
}
