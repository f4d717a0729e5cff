/*
 * Lets the user choose which table columns sort the data view, in what order and in which
 * direction, and converts between that choice and the sort text. ParseSortText turns the text into
 * (stored name, descending) pairs and SortText turns pairs back into text. TFormSort is built from
 * the column names and such pairs, and Sort() returns the edited pairs. Entries move between
 * FromList and SortList through the buttons, Ctrl/Alt+Right on FromList and drag and drop. Each
 * move goes through AddSelected or ReturnItem, which keep the per-item roles in step, and then
 * UpdateButtons.
 */
#include "sqltools/SortForm.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QListWidget>

#include "core/Dialogs.h"
#include "core/SQLUtils.h"
#include "platform/strutils/StrUtils.h"
#include "windowbase/ImageList.h"
#include "ui_SortForm.h"

namespace {

// Every item in either list carries its column index, so ReturnItem can put an entry back in the
// table's order whatever its name.
constexpr int FieldRole = Qt::UserRole;       // the field's number in the table
// Only set while the item is in the sort list; Sort() reads it, and ReturnItem clears it.
constexpr int DescendingRole = Qt::UserRole + 1;
constexpr int AscendingImage = 34;
constexpr int DescendingImage = 35;

// The stored name of a written one: a quoted name as it stands inside its quotes, a plain one in
// upper case as the server reads it.
QString StoredName(const QString& written)
{
    // For example, "\"My Col\"" gives "My Col" and "price" gives "PRICE".
    return written.startsWith(u'"') ? UnquoteIdentifier(written) : written.toUpper();
}

void SetSortImage(QListWidgetItem* item, bool descending)
{
    // The item keeps the direction and the image index in roles as well as the icon, so the
    // direction can be read back without looking at the icon.
    const int image = descending ? DescendingImage : AscendingImage;
    item->setIcon(MainImages::Icon(image));
    item->setData(TFormSort::ImageRole, image);
    item->setData(DescendingRole, descending);
}

} // namespace

TSortFields ParseSortText(const QString& text)
{
    TSortFields fields;
    // Commas and semicolons both separate fields, but not inside double quotes, so a quoted name
    // may hold either.
    for (QString part : SplitOutsideQuotes(text, QStringLiteral(",;"), QStringLiteral("\""))) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        bool descending = false;
        // A part ending in a quote is a whole quoted name, so a DESCENDING inside it is never
        // taken as the direction.
        if (!part.endsWith(u'"')) {
            const int blank = int(part.lastIndexOf(u' '));
            // The blank must follow at least one character: "name descending" gives ("NAME",
            // true), but a lone "DESCENDING" has no blank and is read as a column called
            // DESCENDING.
            if (blank > 0 && part.mid(blank + 1).compare(QStringLiteral("DESCENDING"), Qt::CaseInsensitive) == 0) {
                descending = true;
                part = part.left(blank).trimmed();
            }
        }
        // "\"a b\" DESCENDING" reaches here as "\"a b\"" and is stored as "a b".
        fields.append({StoredName(part), descending});
    }
    return fields;
}

QString SortText(const TSortFields& fields)
{
    QStringList parts;
    for (const auto& f : fields)
        parts << u' ' + QuoteIdentifier(f.first, TNameKind::Stored) + (f.second ? QStringLiteral(" DESCENDING") : QString());
    return parts.join(u';');
}

TFormSort::TFormSort(const QStringList& fieldNames, const TSortFields& sort, QWidget* parent)
    : QDialog(parent), ui(new Ui::TFormSort), m_fields(fieldNames)
{
    ui->setupUi(this);
    // Sorted fields in the order of the sort, the others in the table's order.
    for (const auto& f : sort) {
        // The match is exact and case-sensitive, so a sort entry naming no current column is
        // dropped silently.
        const int n = int(fieldNames.indexOf(f.first));
        if (n < 0)
            continue;
        auto* item = new QListWidgetItem(f.first);
        item->setData(FieldRole, n);
        SetSortImage(item, f.second);
        ui->SortList->addItem(item);
    }
    // A column already in the sort list is left out of the available list, so no name appears in
    // both lists.
    for (int n = 0; n < fieldNames.size(); ++n) {
        bool sorted = false;
        for (const auto& f : sort)
            sorted = sorted || f.first == fieldNames[n];
        if (sorted)
            continue;
        auto* item = new QListWidgetItem(fieldNames[n]);
        item->setData(FieldRole, n);
        ui->FromList->addItem(item);
    }
    if (ui->FromList->count() > 0)
        ui->FromList->setCurrentRow(0);
    ui->FromList->setFocus();
    // The filter on the list itself handles key presses; drag events go to the viewport, which
    // gets its own filter below.
    ui->FromList->installEventFilter(this);
    ui->AddAsc->setIcon(MainImages::Icon(AscendingImage));
    ui->AddDesc->setIcon(MainImages::Icon(DescendingImage));
    // An entry dragged from one list onto the other moves as the buttons move it; the lists take the
    // drop themselves (a copy action, so the list the drag started from does not remove anything).
    for (QListWidget* list : {ui->FromList, ui->SortList})
        list->viewport()->installEventFilter(this);
    connect(ui->AddAsc, &QToolButton::clicked, this, &TFormSort::AddAscClick);
    connect(ui->AddDesc, &QToolButton::clicked, this, &TFormSort::AddDescClick);
    connect(ui->Remove, &QToolButton::clicked, this, &TFormSort::RemoveClick);
    connect(ui->RemoveAll, &QToolButton::clicked, this, &TFormSort::RemoveAllClick);
    connect(ui->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    UpdateButtons();
}

TFormSort::~TFormSort() { delete ui; }

QListWidget* TFormSort::FromList() const { return ui->FromList; }
QListWidget* TFormSort::SortList() const { return ui->SortList; }

TSortFields TFormSort::Sort() const
{
    TSortFields fields;
    for (int i = 0; i < ui->SortList->count(); ++i) {
        const QListWidgetItem* item = ui->SortList->item(i);
        // The item text is the column name exactly as passed to the constructor, so the result
        // uses the same names as fieldNames.
        fields.append({item->text(), item->data(DescendingRole).toBool()});
    }
    return fields;
}

bool TFormSort::AcceptsDrop(const QListWidget* target, const QObject* source) const
{
    // A list never accepts a drop from itself or from outside the dialog, so reordering by drag is
    // not possible.
    return (target == ui->SortList && source == ui->FromList) || (target == ui->FromList && source == ui->SortList);
}

void TFormSort::DropOn(QListWidget* target, const QObject* source)
{
    if (!AcceptsDrop(target, source))
        return;
    // The drop moves the source list's current entry, not the item found under the drop point.
    if (target == ui->SortList)
        AddAscClick();
    else
        RemoveClick();
}

bool TFormSort::eventFilter(QObject* watched, QEvent* event)
{
    // Only the two viewports count as drop targets; other watched objects leave target null and
    // skip the drag handling.
    QListWidget* target = watched == ui->FromList->viewport() ? ui->FromList
                          : watched == ui->SortList->viewport() ? ui->SortList
                                                                : nullptr;
    if (target && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove
                   || event->type() == QEvent::Drop)) {
        // DragEnter, DragMove and Drop events all derive from QDropEvent in Qt, so this cast holds
        // for the three types tested.
        auto* drop = static_cast<QDropEvent*>(event);
        if (!AcceptsDrop(target, drop->source())) {
            drop->ignore();
            // Returning true even on refusal keeps the list's own drop handling from running.
            return true;
        }
        // Forcing a copy action keeps the source list from removing its item once the drag ends;
        // DropOn does the move instead.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (event->type() == QEvent::Drop)
            DropOn(target, drop->source());
        return true;
    }
    if (watched == ui->FromList && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must equal Ctrl alone; Ctrl+Shift+Right falls through to the default
        // handling.
        if (key->key() == Qt::Key_Right && key->modifiers() == Qt::ControlModifier) {
            AddAscClick();
            return true;
        }
        if (key->key() == Qt::Key_Right && key->modifiers() == Qt::AltModifier) {
            AddDescClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormSort::AddSelected(bool descending)
{
    const int row = ui->FromList->currentRow();
    if (row < 0)
        return;
    // takeItem hands ownership of the item to this code, and addItem passes it on to the sort
    // list, so the item is moved, not copied.
    QListWidgetItem* item = ui->FromList->takeItem(row);
    SetSortImage(item, descending);
    ui->SortList->addItem(item);
    if (ui->FromList->count() > 0)
        ui->FromList->setCurrentRow(qMin(row, ui->FromList->count() - 1));
    UpdateButtons();
}

void TFormSort::ReturnItem(QListWidgetItem* item)
{
    // Clears everything SetSortImage added, so an entry returned to the available list shows no
    // direction.
    item->setIcon(QIcon());
    item->setData(DescendingRole, QVariant());
    item->setData(TFormSort::ImageRole, QVariant());
    const int n = item->data(FieldRole).toInt();
    int at = 0;
    // Finds the first entry with a higher column index: with FromList holding 0, 2 and 5,
    // returning column 3 inserts it at row 2.
    while (at < ui->FromList->count() && ui->FromList->item(at)->data(FieldRole).toInt() < n)
        ++at;
    ui->FromList->insertItem(at, item);
}

void TFormSort::RemoveClick()
{
    const int row = ui->SortList->currentRow();
    if (row < 0)
        return;
    ReturnItem(ui->SortList->takeItem(row));
    UpdateButtons();
}

void TFormSort::RemoveAllClick()
{
    if (ui->SortList->count() == 0)
        return;
    // Clears the whole list only after the user confirms with Yes; any other answer leaves both
    // lists unchanged.
    if (MessageDlg(QStringLiteral("Remove ALL Fields from sort list ?"), TMsgDlgType::Warning, mbYesNo) != mrYes)
        return;
    // Taking row 0 repeatedly empties the list in order; each ReturnItem puts the entry back by
    // column index.
    while (ui->SortList->count() > 0)
        ReturnItem(ui->SortList->takeItem(0));
    UpdateButtons();
}

void TFormSort::UpdateButtons()
{
    // Called after every move, so the add buttons are disabled once every column is sorted, and
    // the remove buttons once none is.
    const bool sorted = ui->SortList->count() > 0;
    const bool available = ui->FromList->count() > 0;
    ui->Remove->setEnabled(sorted);
    ui->RemoveAll->setEnabled(sorted);
    ui->AddAsc->setEnabled(available);
    ui->AddDesc->setEnabled(available);
}
