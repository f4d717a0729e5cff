/*
 * Column 0 stays the tree; every further column acts as a cell with an optional picture and
 * background colour. The current item and current column together form the selected cell.
 * currentChanged reports each move of that cell. mouseDoubleClickEvent keeps a grid cell's
 * double-click from toggling its row. The context-menu slot selects the cell under the mouse
 * before reporting it. Cell pictures are kept in their own role and resolved through TElTree's
 * ImageIcon.
 */
#include "platform/eltree/ElTreeStringGrid.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

// Next after TElTree's two roles, so the three never collide.
constexpr int CellImageRole = Qt::UserRole + 3;

// Pictures of the grid cells sit in the middle of their cell.
class TCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only a grid cell without text centres its picture; a cell with text keeps the standard
        // icon-then-text layout.
        if (index.column() > 0 && option->text.isEmpty()) {
            option->decorationAlignment = Qt::AlignCenter;
            option->decorationPosition = QStyleOptionViewItem::Top;
            option->displayAlignment = Qt::AlignCenter;
        }
    }
};

} // namespace

TElTreeStringGrid::TElTreeStringGrid(QWidget* parent) : TElTree(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setAllColumnsShowFocus(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setItemDelegate(new TCellDelegate(this));
    connect(this, &QTreeWidget::itemDoubleClicked, this, &TElTreeStringGrid::CellDoubleClicked);
    connect(this, &QWidget::customContextMenuRequested, this, &TElTreeStringGrid::ContextMenuRequested);
}

void TElTreeStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    TElTree::currentChanged(current, previous);
    // Also a move to another cell of the same row: the row alone would not say it.
    emit SelectedCellChanged(currentItem(), SelectedColumn());
}

void TElTreeStringGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A double-click on column 0, or outside any cell, keeps the normal behaviour, including
    // expanding the row.
    if (!index.isValid() || index.column() == 0) {
        TElTree::mouseDoubleClickEvent(event);
        return;
    }
    // The base class still emits itemDoubleClicked, which reaches CellDoubleClicked, but with
    // expanding switched off the row does not toggle; the previous setting is put back afterwards.
    const bool expands = expandsOnDoubleClick();
    setExpandsOnDoubleClick(false);
    TElTree::mouseDoubleClickEvent(event);
    setExpandsOnDoubleClick(expands);
}

int TElTreeStringGrid::CellImage(const QTreeWidgetItem* item, int column)
{
    if (!item)
        return -1;
    const QVariant v = item->data(column, CellImageRole);
    return v.isValid() ? v.toInt() : -1;
}

void TElTreeStringGrid::SetCellImage(QTreeWidgetItem* item, int column, int imageIndex)
{
    if (!item)
        return;
    // A negative index clears both the role and the icon, so CellImage gives -1 again.
    if (imageIndex < 0) {
        item->setData(column, CellImageRole, QVariant());
        item->setIcon(column, QIcon());
        return;
    }
    item->setData(column, CellImageRole, imageIndex);
    // The index is kept even when no provider exists yet and the icon is null.
    item->setIcon(column, ImageIcon(imageIndex));
}

QColor TElTreeStringGrid::CellColor(const QTreeWidgetItem* item, int column)
{
    if (!item)
        return QColor();
    const QBrush b = item->background(column);
    // A NoBrush background is the normal colour, reported as an invalid QColor; an invalid colour
    // given to SetCellColor resets the cell to it.
    return b.style() == Qt::NoBrush ? QColor() : b.color();
}

void TElTreeStringGrid::SetCellColor(QTreeWidgetItem* item, int column, const QColor& color)
{
    if (item)
        item->setBackground(column, color.isValid() ? QBrush(color) : QBrush());
}

int TElTreeStringGrid::SelectedColumn() const
{
    // -1 without a current item, whatever currentColumn holds.
    return currentItem() ? currentColumn() : -1;
}

void TElTreeStringGrid::SetSelectedCell(QTreeWidgetItem* item, int column)
{
    if (!item) {
        setCurrentItem(nullptr);
        return;
    }
    // A negative column is clamped to 0, the tree column.
    setCurrentItem(item, qMax(0, column));
}

void TElTreeStringGrid::ContextMenuRequested(const QPoint& pos)
{
    QTreeWidgetItem* item = itemAt(pos);
    // -1 to the right of the last column. Over empty space the item is null and the column is
    // reported as -1; in either case the selection stays as it was.
    const int column = header()->logicalIndexAt(pos.x());
    if (item && column >= 0)
        SetSelectedCell(item, column);
    emit CellContextMenu(item, item ? column : -1, viewport()->mapToGlobal(pos));
}
