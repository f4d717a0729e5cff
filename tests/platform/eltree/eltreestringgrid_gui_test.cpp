// The tree grid: pictures and colours per cell, the selected cell and the signals a window reacts to.
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/eltree/ElTreeStringGrid.h"

namespace {

// The image provider turns an image index into an icon, and asked records each index the grid
// requests from it.
TEST(ElTreeStringGrid, CellsCarryPicturesColoursAndTheSelection)
{
    TElTreeStringGrid grid;
    QList<int> asked;
    QPixmap red(8, 8);
    red.fill(Qt::red);
    grid.SetImageProvider([&](int index) {
        asked << index;
        return QIcon(red);
    });
    grid.setColumnCount(3);
    QTreeWidgetItem* row = grid.AddItem(nullptr, "T1", 68);
    QTreeWidgetItem* other = grid.AddItem(nullptr, "T2", 68);

    // A cell without an image reads -1. Setting 99 stores the index and fetches its icon from the
    // provider; setting -1 again resets the index and clears the icon.
    EXPECT_EQ(TElTreeStringGrid::CellImage(row, 1), -1);
    grid.SetCellImage(row, 1, 99);
    EXPECT_EQ(TElTreeStringGrid::CellImage(row, 1), 99);
    EXPECT_FALSE(row->icon(1).isNull());
    EXPECT_TRUE(asked.contains(99));
    grid.SetCellImage(row, 1, -1);
    EXPECT_EQ(TElTreeStringGrid::CellImage(row, 1), -1);
    EXPECT_TRUE(row->icon(1).isNull());

    // A cell with no colour gives an invalid QColor, and setting an invalid QColor clears a colour
    // that was set.
    EXPECT_FALSE(TElTreeStringGrid::CellColor(row, 2).isValid());
    TElTreeStringGrid::SetCellColor(row, 2, QColor(0xF5, 0xF5, 0xF5));
    EXPECT_EQ(TElTreeStringGrid::CellColor(row, 2), QColor(0xF5, 0xF5, 0xF5));
    TElTreeStringGrid::SetCellColor(row, 2, QColor());
    EXPECT_FALSE(TElTreeStringGrid::CellColor(row, 2).isValid());

    // The spy records SelectedCellChanged. Argument 1 of each emission is the column, so after
    // moving from column 2 to column 1 in the same row the last emission carries 1.
    QSignalSpy changed(&grid, &TElTreeStringGrid::SelectedCellChanged);
    EXPECT_EQ(grid.SelectedColumn(), -1);
    grid.SetSelectedCell(row, 2);
    EXPECT_EQ(grid.SelectedRow(), row);
    EXPECT_EQ(grid.SelectedColumn(), 2);
    grid.SetSelectedCell(row, 1);   // same row, another cell
    EXPECT_EQ(grid.SelectedColumn(), 1);
    // At least two emissions are expected, because a change of column within the same row also
    // counts as a change.
    ASSERT_GE(changed.size(), 2);
    EXPECT_EQ(changed.last().at(1).toInt(), 1);

    // A context-menu request selects the cell under the mouse first.
    grid.resize(400, 200);
    // The grid must be shown and exposed before visualItemRect and the header's section positions
    // give real coordinates.
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy menu(&grid, &TElTreeStringGrid::CellContextMenu);
    const QRect r = grid.visualItemRect(other);
    // The point is 5 pixels into column 2, on the row of the second item, which is not the
    // selected one.
    const QPoint pos(grid.header()->sectionViewportPosition(2) + 5, r.center().y());
    // The signal is emitted directly, as a right-click would emit it. The grid answers with
    // CellContextMenu(item, column) and moves the selection to that cell first.
    emit grid.customContextMenuRequested(pos);
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(menu[0].at(0).value<QTreeWidgetItem*>(), other);
    EXPECT_EQ(menu[0].at(1).toInt(), 2);
    EXPECT_EQ(grid.SelectedRow(), other);
    EXPECT_EQ(grid.SelectedColumn(), 2);
}

} // namespace
