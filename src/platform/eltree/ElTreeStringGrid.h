#pragma once
// TElTreeStringGrid: a tree whose further columns are grid cells. Each cell holds at most one picture
// (an image index of the program's image table, resolved through the tree's image provider) and may
// have a colour of its own; one cell is the selected one (the current item and column). A double-click
// on a cell and a context-menu request over a cell are reported with the cell; the context-menu request
// first makes the cell under the mouse the selected one. A double-click on a grid cell acts on that cell
// only: it does not expand or collapse the row, which would move the rows below under the mouse.
#include <QColor>

#include "platform/eltree/ElTree.h"

class TElTreeStringGrid : public TElTree {
    Q_OBJECT
public:
    explicit TElTreeStringGrid(QWidget* parent = nullptr);

    // The picture of a cell; -1 for none.
    static int CellImage(const QTreeWidgetItem* item, int column);
    void SetCellImage(QTreeWidgetItem* item, int column, int imageIndex);
    // The cell's own colour; an invalid colour when it has the normal one.
    static QColor CellColor(const QTreeWidgetItem* item, int column);
    static void SetCellColor(QTreeWidgetItem* item, int column, const QColor& color);

    // The selected cell: its row (nullptr for none) and column (-1 for none).
    QTreeWidgetItem* SelectedRow() const { return currentItem(); }
    int SelectedColumn() const;
    void SetSelectedCell(QTreeWidgetItem* item, int column);

signals:
    void CellDoubleClicked(QTreeWidgetItem* item, int column);
    void CellContextMenu(QTreeWidgetItem* item, int column, const QPoint& globalPos);
    void SelectedCellChanged(QTreeWidgetItem* item, int column);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ContextMenuRequested(const QPoint& pos);
};
