/*
 * Converts parameter rows between a tree list and the model's TSQLParamList. ParamRows and
 * ParamRowsOf read rows out; FillParamList and StoreParamRows write them back. Fields without a
 * visible column are kept in item data roles of column 0. TParamListCommands watches one list, and
 * its actions, Insert and Return keys and double click open TProcParamEditor to add, edit, drop or
 * move rows. Each change then calls the modified callback and ListChange, so the actions follow
 * the new selection. The dialog uses whatever character sets and dialog parent were set before the
 * command ran.
 */
#include "editors/ParamListCommands.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "core/Dialogs.h"
#include "editors/ProcedureParameterEditor.h"
#include "model/SQLObject.h"

namespace {
// The roles under which column 0 stores the fields that have no column of their own. They start
// above Qt::UserRole, so they stay clear of the roles Qt uses for display and tooltip.
enum TRowRole { CharSetRole = Qt::UserRole + 1, DescriptionRole, NotNullRole, DefaultRole, DeclarationRole };
} // namespace

QString TParamRow::FullType() const
{
    // For example, Type "Varchar(20)" with CharSet "UTF8" gives "Varchar(20) CHARACTER SET UTF8".
    // With an empty set, only the type is returned.
    return CharSet.isEmpty() ? Type : Type + QStringLiteral(" CHARACTER SET ") + CharSet;
}

TParamRow ParamRowOf(const QTreeWidgetItem* item)
{
    TParamRow row;
    // A null item gives a default row: empty strings and NotNull false.
    if (!item)
        return row;
    row.Name = item->text(0);
    row.Type = item->text(1);
    // An item never filled by SetParamRow has no data in these roles, so it reads back as empty
    // strings and false.
    row.CharSet = item->data(0, CharSetRole).toString();
    row.Description = item->data(0, DescriptionRole).toString();
    row.NotNull = item->data(0, NotNullRole).toBool();
    row.DefaultSource = item->data(0, DefaultRole).toString();
    row.Declaration = item->data(0, DeclarationRole).toString();
    return row;
}

void SetParamRow(QTreeWidgetItem* item, const TParamRow& row)
{
    item->setText(0, row.Name);
    item->setText(1, row.Type);
    item->setData(0, CharSetRole, row.CharSet);
    item->setData(0, DescriptionRole, row.Description);
    item->setData(0, NotNullRole, row.NotNull);
    item->setData(0, DefaultRole, row.DefaultSource);
    item->setData(0, DeclarationRole, row.Declaration);
    // The hint of the row under the pointer is its description.
    item->setToolTip(0, row.Description);
    item->setToolTip(1, row.Description);
}

QList<TParamRow> ParamRows(const QTreeWidget* list)
{
    QList<TParamRow> rows;
    // Only top-level items count, in display order.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << ParamRowOf(list->topLevelItem(i));
    return rows;
}

void FillParamList(QTreeWidget* list, const QList<TParamRow>& rows)
{
    // clear deletes the old items, so any pointer to them held elsewhere becomes invalid.
    list->clear();
    for (const TParamRow& row : rows)
        SetParamRow(new QTreeWidgetItem(list), row);
}

void StoreParamRows(const QList<TParamRow>& rows, TSQLParamList& params)
{
    // Emptied first, so the rows replace everything the list held rather than adding to it.
    params.Clear();
    for (const TParamRow& row : rows) {
        auto* p = new TSQLParam;
        p->ParameterName = row.Name;
        p->DataType = row.Type;
        p->DataTypeCode = -1;
        p->Charset = row.CharSet;
        // Descriptions are capped at 1024 characters, so a 1500-character description keeps only
        // its first 1024.
        p->Description = row.Description.left(1024);
        p->NotNull = row.NotNull;
        p->DefaultSource = row.DefaultSource;
        p->Declaration = row.Declaration;
        params.Add(p);
    }
}

QList<TParamRow> ParamRowsOf(const TSQLParamList& params)
{
    QList<TParamRow> rows;
    // Reads one list in its order; input and output lists go through separate calls.
    for (const TSQLParam* p : params) {
        TParamRow row;
        row.Name = p->ParameterName;
        row.Type = p->DataType;
        row.CharSet = p->Charset;
        row.Description = p->Description;
        row.NotNull = p->NotNull;
        row.DefaultSource = p->DefaultSource;
        row.Declaration = p->Declaration;
        rows << row;
    }
    return rows;
}

TParamListCommands::TParamListCommands(QTreeWidget* list, const TActions& actions, const QString& newCaption,
                                       std::function<void()> modified, QObject* parent)
    : QObject(parent), m_list(list), m_actions(actions), m_newCaption(newCaption), m_modified(std::move(modified))
{
    // Installed first, so Insert, Return, polish and font events reach eventFilter from the start.
    m_list->installEventFilter(this);
    FitHeaderColumns();
    connect(m_list, &QTreeWidget::currentItemChanged, this, &TParamListCommands::ListChange);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TParamListCommands::EditParameter);
    if (m_actions.New)
        connect(m_actions.New, &QAction::triggered, this, [this] { AddParameter(nullptr); });
    if (m_actions.Edit)
        connect(m_actions.Edit, &QAction::triggered, this, &TParamListCommands::EditParameter);
    if (m_actions.Drop)
        connect(m_actions.Drop, &QAction::triggered, this, &TParamListCommands::DropParameter);
    if (m_actions.MoveUp)
        connect(m_actions.MoveUp, &QAction::triggered, this, &TParamListCommands::MoveUp);
    if (m_actions.MoveDown)
        connect(m_actions.MoveDown, &QAction::triggered, this, &TParamListCommands::MoveDown);
    // Sets the actions for the initial selection. With no current item, Edit, Drop, Move Up and
    // Move Down all start disabled.
    ListChange();
}

void TParamListCommands::Modified()
{
    // The callback is optional; with an empty function, changes are simply not reported.
    if (m_modified)
        m_modified();
}

void TParamListCommands::AddParameter(QTreeWidgetItem* before)
{
    TProcParamEditor dialog(m_charsets, m_dialogParent);
    dialog.setWindowTitle(m_newCaption);
    if (dialog.Execute() == mrOk) {
        // A new row carries only the dialog's fields: NotNull stays false, and the default and
        // declaration stay empty.
        TParamRow row;
        row.Name = dialog.ParamName()->text();
        row.Type = dialog.ParamType()->currentText();
        row.CharSet = dialog.CharSetText();
        row.Description = dialog.Description()->toPlainText();
        auto* item = new QTreeWidgetItem;
        SetParamRow(item, row);
        // The index is -1 when `before` is null or is not a top-level item of this list, and the
        // row is then appended.
        const int at = before ? m_list->indexOfTopLevelItem(before) : -1;
        if (at >= 0)
            m_list->insertTopLevelItem(at, item);
        else
            m_list->addTopLevelItem(item);
        m_list->setCurrentItem(item);
        Modified();
    }
    // Runs on Cancel too, so the actions always match the current selection after the dialog
    // closes.
    ListChange();
    m_list->setFocus();
}

void TParamListCommands::EditParameter()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    // The row is read whole, so NotNull, the default and the declaration, which the dialog does
    // not show, are carried through the edit.
    TParamRow row = ParamRowOf(item);
    TProcParamEditor dialog(m_charsets, m_dialogParent);
    dialog.ParamName()->setText(row.Name);
    dialog.ParamType()->setCurrentText(row.Type);
    dialog.SetCharSetText(row.CharSet);
    dialog.Description()->setPlainText(row.Description);
    if (dialog.Execute() == mrOk) {
        const TParamRow before = row;
        row.Name = dialog.ParamName()->text();
        row.Type = dialog.ParamType()->currentText();
        row.CharSet = dialog.CharSetText();
        row.Description = dialog.Description()->toPlainText();
        // A kept declaration no longer says what the row says.
        if (row.Name != before.Name || row.Type != before.Type || row.CharSet != before.CharSet)
            row.Declaration.clear();
        SetParamRow(item, row);
        Modified();
    }
    QApplication::processEvents();
    m_list->setFocus();
}

void TParamListCommands::DropParameter()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const QString text = QStringLiteral("Are you sure you want to delete parameter \"%1\" ?").arg(item->text(0));
    // Any answer other than Yes leaves the list untouched.
    if (MessageDlg(text, TMsgDlgType::Confirmation, mbYesNo, mbYes) != mrYes)
        return;
    // Deleting the item removes it from the tree, which then picks another current item.
    delete item;
    Modified();
    ListChange();
}

// Moving a row changes the order of the declaration, which only a compile can store: it marks the
// editor modified like any other change of the list.
void TParamListCommands::MoveRow(int delta)
{
    QTreeWidgetItem* item = m_list->currentItem();
    const int at = item ? m_list->indexOfTopLevelItem(item) : -1;
    const int to = at + delta;
    // With 3 rows, MoveDown on row 2 gives to = 3, which is not below the count, so nothing moves.
    // MoveUp on row 0 gives -1 and also returns. With no current item, at is -1 and the call
    // returns.
    if (at < 0 || to < 0 || to >= m_list->topLevelItemCount())
        return;
    m_list->takeTopLevelItem(at);
    // The insert index is taken after removal. Moving row 1 down removes it, leaving two rows,
    // then inserts it at 2, after the row that was below it.
    m_list->insertTopLevelItem(to, item);
    // The taken item stopped being current when it was removed, so it is made current again and
    // the selection follows the row.
    m_list->setCurrentItem(item);
    Modified();
    ListChange();
}

void TParamListCommands::MoveUp()
{
    MoveRow(-1);
}

void TParamListCommands::MoveDown()
{
    MoveRow(1);
}

void TParamListCommands::ListChange()
{
    QTreeWidgetItem* item = m_list->currentItem();
    const int at = item ? m_list->indexOfTopLevelItem(item) : -1;
    const int count = m_list->topLevelItemCount();
    if (m_actions.MoveUp)
        m_actions.MoveUp->setEnabled(at > 0);
    if (m_actions.MoveDown)
        m_actions.MoveDown->setEnabled(at >= 0 && at < count - 1);
    if (m_actions.Edit)
        m_actions.Edit->setEnabled(item && count > 0);
    if (m_actions.Drop)
        m_actions.Drop->setEnabled(item && count > 0);
}

void TParamListCommands::FitHeaderColumns()
{
    // The columns are at least as wide as their captions ("Parameter Name" is wider than its 100 pixels
    // in most fonts); the last one stretches anyway.
    QHeaderView* header = m_list->header();
    // The loop stops before the last column, which stretches. Widths only ever grow, so a column
    // the user widened is kept.
    for (int i = 0; i + 1 < m_list->columnCount(); ++i)
        m_list->setColumnWidth(i, qMax(m_list->columnWidth(i), header->sectionSizeHint(i)));
}

bool TParamListCommands::eventFilter(QObject* watched, QEvent* event)
{
    // The caption's size hint depends on the font, so the widths are refitted once the widget is
    // polished and again whenever its font changes.
    if (watched == m_list && (event->type() == QEvent::Polish || event->type() == QEvent::FontChange))
        FitHeaderColumns();
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Insert) {
            // Inserts before the current row; with no current item, currentItem is null and the
            // new row is appended.
            AddParameter(m_list->currentItem());
            // The key is consumed, so the tree does not also act on it.
            return true;
        }
        // Return and Enter are only taken when a row is current; otherwise they go on to the tree.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_list->currentItem()) {
            EditParameter();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
