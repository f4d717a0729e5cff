// The grant manager window on the offscreen platform over a database of the loopback server: the
// deferred load, the pages, toggling cells, the greyed cells, the lazy column rows, the "All" commands,
// the Roles page and a failed load.
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "GrantFixture.h"
#include "support/CaseName.h"
#include "platform/eltree/ElTreeStringGrid.h"
#include "tools/Grant_Manager.h"

namespace {

using granttest::GrantWorld;
using granttest::ServerUsers;

[[maybe_unused]] auto* const usersEnvironment = ::testing::AddGlobalTestEnvironment(new ServerUsers);

class GrantWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fatal here: a skip after the world's failure would not count, and the body would run on an
        // empty world.
        if (!world.Valid())
            GTEST_FAIL() << "no loopback server";
    }
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens the window and waits for its load.
    void Open()
    {
        window = std::make_unique<TGrantManager>();
        window->DatabaseIndex = world.dbIndex;
        window->resize(900, 600);
        window->show();
        EXPECT_FALSE(window->DataLoaded()) << "the load waits until the window is on screen";
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->DataLoaded(); }, 30000));
    }
    template <class T>
    T* Find(const char* name) { return window->findChild<T*>(name); }
    TElTreeStringGrid* Grid(const char* name) { return Find<TElTreeStringGrid>(name); }
    QAction* Action(const char* name) { return Find<QAction>(name); }
    void Page(int index) { Find<QTabWidget>("Pages")->setCurrentIndex(index); }

    static QTreeWidgetItem* Row(QTreeWidget* tree, const QString& name, QTreeWidgetItem* parent = nullptr)
    {
        const int n = parent ? parent->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < n; ++i) {
            QTreeWidgetItem* item = parent ? parent->child(i) : tree->topLevelItem(i);
            if (item->text(0) == name || item->text(0).startsWith(name + "  "))
                return item;
        }
        return nullptr;
    }
    static QStringList Captions(QTreeWidget* tree, QTreeWidgetItem* parent = nullptr)
    {
        QStringList result;
        const int n = parent ? parent->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < n; ++i)
            result << (parent ? parent->child(i) : tree->topLevelItem(i))->text(0);
        return result;
    }
    // Selects the grantee on page 0.
    void SelectGrantee(const QString& name)
    {
        auto* users = Find<QTreeWidget>("TreeUsers");
        QTreeWidgetItem* item = Row(users, name, users->topLevelItem(0));
        ASSERT_TRUE(item) << name.toStdString();
        users->setCurrentItem(item);
    }
    void DoubleClick(TElTreeStringGrid* grid, QTreeWidgetItem* item, int column)
    {
        grid->SetSelectedCell(item, column);
        emit grid->itemDoubleClicked(item, column);
    }

    GrantWorld world;
    std::unique_ptr<TGrantManager> window;
};

TEST_F(GrantWindow, LoadsAfterShowingAndListsNoTriggers)
{
    Open();
    EXPECT_TRUE(world.answers.Messages().isEmpty());
    EXPECT_EQ(window->GetTabCaption(), "Grant Manager");
    EXPECT_EQ(window->GetTabImageIndex(), 97);
    auto* users = Find<QTreeWidget>("TreeUsers");
    ASSERT_EQ(users->topLevelItemCount(), 1);
    EXPECT_EQ(users->topLevelItem(0)->text(0), "Users & Roles");
    EXPECT_EQ(users->topLevelItem(0)->child(0)->text(0), "R1");
    EXPECT_EQ(TElTree::ImageIndex(users->topLevelItem(0)->child(0)), 97);
    EXPECT_EQ(TElTree::ImageIndex(Row(users, "PUBLIC", users->topLevelItem(0))), 98);
    EXPECT_EQ(users->currentItem(), users->topLevelItem(0)->child(0));

    TElTreeStringGrid* objects = Grid("TreeObjects1");
    EXPECT_EQ(Captions(objects), QStringList({"Mixed", "T1", "T9", "V1", "P1", "Proc Mixed"}));
    EXPECT_EQ(TElTree::ImageIndex(Row(objects, "V1")), 69);
    Page(1);
    EXPECT_FALSE(Captions(Find<QTreeWidget>("TreeObjects2"), Find<QTreeWidget>("TreeObjects2")->topLevelItem(0)).contains("TR1"));
    Page(2);
    auto* granteeObjects = Find<QTreeWidget>("TreeObjects3");
    EXPECT_EQ(Captions(granteeObjects, granteeObjects->topLevelItem(0)), QStringList({"V1", "P1", "Proc Mixed"}));
}

TEST_F(GrantWindow, DoubleClickTogglesACellAndGrantWithGrantOptionShowsItsPicture)
{
    Open();
    SelectGrantee(ServerUsers::U1());
    TElTreeStringGrid* grid = Grid("TreeObjects1");
    QTreeWidgetItem* t1 = Row(grid, "T1");
    ASSERT_TRUE(t1);

    DoubleClick(grid, t1, 1);
    EXPECT_EQ(TElTreeStringGrid::CellImage(t1, 1), 99);
    EXPECT_EQ(world.Rows(ServerUsers::U1(), "T1"), QSet<QString>({"S 0 - 8"}));
    EXPECT_TRUE(Action("RevokeAction")->isEnabled());
    EXPECT_FALSE(Action("GrantAction")->isEnabled());
    DoubleClick(grid, t1, 1);
    EXPECT_EQ(TElTreeStringGrid::CellImage(t1, 1), -1);
    EXPECT_TRUE(world.Rows(ServerUsers::U1(), "T1").isEmpty());

    grid->SetSelectedCell(t1, 3);
    ASSERT_TRUE(Action("GrantWithGOAction")->isEnabled());
    Action("GrantWithGOAction")->trigger();
    EXPECT_EQ(TElTreeStringGrid::CellImage(t1, 3), 100);
    EXPECT_EQ(world.Rows(ServerUsers::U1(), "T1"), QSet<QString>({"U 1 - 8"}));

    // Another grantee and back: the pictures come from the engine's model.
    SelectGrantee(ServerUsers::U2());
    EXPECT_EQ(TElTreeStringGrid::CellImage(t1, 3), -1);
    SelectGrantee(ServerUsers::U1());
    EXPECT_EQ(TElTreeStringGrid::CellImage(t1, 3), 100);
}

// A double-click with the mouse on a privilege cell of a table row acts on that cell only: the row does
// not expand, so the rows below stay where the user sees them. On the name it expands as before.
TEST_F(GrantWindow, MouseDoubleClickOnACellLeavesTheRowsWhereTheyAre)
{
    Open();
    SelectGrantee(ServerUsers::U1());
    TElTreeStringGrid* grid = Grid("TreeObjects1");
    QTreeWidgetItem* t1 = Row(grid, "T1");
    QTreeWidgetItem* below = Row(grid, "T9");
    ASSERT_TRUE(t1 && below);
    ASSERT_FALSE(t1->isExpanded());
    const QRect belowBefore = grid->visualItemRect(below);
    auto doubleClick = [&](QTreeWidgetItem* item, int column) {
        const QHeaderView* header = grid->header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        grid->visualItemRect(item).center().y());
        // As the mouse sends it: a click, then the second press that the system reports as a double-click.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    };

    doubleClick(t1, 1);
    EXPECT_EQ(TElTreeStringGrid::CellImage(t1, 1), 99);
    EXPECT_EQ(world.Rows(ServerUsers::U1(), "T1"), QSet<QString>({"S 0 - 8"}));
    EXPECT_FALSE(t1->isExpanded());
    // The next click where the row below was lands on that row again.
    EXPECT_EQ(grid->itemAt(belowBefore.center()), below);
    // The second double-click on the same place revokes what the first granted, nothing else.
    doubleClick(t1, 1);
    EXPECT_EQ(TElTreeStringGrid::CellImage(t1, 1), -1);
    EXPECT_TRUE(world.Rows(ServerUsers::U1(), "T1").isEmpty());
    EXPECT_TRUE(world.Rows(ServerUsers::U1(), "T9").isEmpty());

    doubleClick(t1, 0);
    EXPECT_TRUE(t1->isExpanded());
}

TEST_F(GrantWindow, GreyedCellsDisableGrantAndTableColumnsOfferOnlyUpdateAndReference)
{
    Open();
    SelectGrantee(ServerUsers::U2());
    TElTreeStringGrid* grid = Grid("TreeObjects1");
    QTreeWidgetItem* t1 = Row(grid, "T1");
    EXPECT_EQ(TElTreeStringGrid::CellColor(t1, 6), QColor(0xF5, 0xF5, 0xF5));
    grid->SetSelectedCell(t1, 6);
    EXPECT_FALSE(Action("GrantAction")->isEnabled());
    grid->SetSelectedCell(t1, 1);
    EXPECT_TRUE(Action("GrantAction")->isEnabled());
    QTreeWidgetItem* p1 = Row(grid, "P1");
    EXPECT_EQ(TElTreeStringGrid::CellColor(p1, 1), QColor(0xF5, 0xF5, 0xF5));
    EXPECT_FALSE(TElTreeStringGrid::CellColor(p1, 6).isValid());

    t1->setExpanded(true);
    ASSERT_EQ(t1->childCount(), 2);
    QTreeWidgetItem* b = Row(grid, "B", t1);
    ASSERT_TRUE(b);
    EXPECT_EQ(TElTree::ImageIndex(b), 103);
    for (int c = 1; c <= 6; ++c)
        EXPECT_EQ(TElTreeStringGrid::CellColor(b, c).isValid(), c != 3 && c != 5) << c;
    DoubleClick(grid, b, 3);
    EXPECT_EQ(TElTreeStringGrid::CellImage(b, 3), 99);
    EXPECT_EQ(world.Rows(ServerUsers::U2(), "T1"), QSet<QString>({"U 0 B 8"}));
    EXPECT_EQ(TElTreeStringGrid::CellImage(t1, 3), -1);
    // A column row offers no command for the whole row.
    grid->SetSelectedCell(Row(grid, "A", t1), 5);
    EXPECT_TRUE(Action("GrantAction")->isEnabled());
    EXPECT_FALSE(Action("GrantAllRowAction")->isEnabled());

    // The context menu selects the cell under the mouse, updates the commands and opens.
    QTreeWidgetItem* p1row = Row(grid, "P1");
    const QPoint pos(grid->header()->sectionViewportPosition(6) + 5, grid->visualItemRect(p1row).center().y());
    emit grid->customContextMenuRequested(pos);
    EXPECT_EQ(grid->SelectedRow(), p1row);
    EXPECT_EQ(grid->SelectedColumn(), 6);
    EXPECT_TRUE(Action("GrantAction")->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->PopupGrids()->isVisible(); }));
    window->PopupGrids()->hide();
}

TEST_F(GrantWindow, GrantToAllOnTheObjectPageMarksEveryActiveCellOfTheColumn)
{
    Open();
    Page(1);
    auto* objects = Find<QTreeWidget>("TreeObjects2");
    objects->setCurrentItem(Row(objects, "T9", objects->topLevelItem(0)));
    TElTreeStringGrid* grid = Grid("TreeUsers2");
    ASSERT_GT(grid->topLevelItemCount(), 3);
    grid->SetSelectedCell(grid->topLevelItem(0), 2);
    ASSERT_TRUE(Action("GrantAllColumnAction")->isEnabled());
    Action("GrantAllColumnAction")->trigger();
    // The owner held it with grant option before, and still does.
    for (int i = 0; i < grid->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = grid->topLevelItem(i);
        EXPECT_EQ(TElTreeStringGrid::CellImage(row, 2), row->text(0) == world.server.user ? 100 : 99)
            << row->text(0).toStdString();
    }
    EXPECT_EQ(world.Rows("R1", "T9"), QSet<QString>({"I 0 - 13"}));
    EXPECT_EQ(world.Rows(ServerUsers::U2(), "T9"), QSet<QString>({"I 0 - 8"}));

    // Revoke All on one row clears that row only.
    QTreeWidgetItem* u2 = Row(grid, ServerUsers::U2());
    grid->SetSelectedCell(u2, 2);
    ASSERT_TRUE(Action("RevokeAllAction")->isEnabled());
    Action("RevokeAllAction")->trigger();
    EXPECT_EQ(TElTreeStringGrid::CellImage(u2, 2), -1);
    EXPECT_TRUE(world.Rows(ServerUsers::U2(), "T9").isEmpty());
    EXPECT_EQ(TElTreeStringGrid::CellImage(Row(grid, "R1"), 2), 99);
}

// Revoking a table's UPDATE or REFERENCES with a double-click on its cell also takes the grantee's
// column grants of that kind on the server: the column rows shown under the table lose their pictures
// too, and every cell of the table and its columns shows what the server holds for the grantee.
struct TableRevokeCase {
    const char* name;
    bool user;        // the first test user, else the role R1
    const char* privilege;
    int cell;
    bool withGrantOption;
};

const TableRevokeCase TableRevokeCases[] = {
    {"UPDATE of a role", false, "update", 3, false},
    {"UPDATE of a user", true, "update", 3, false},
    {"REFERENCES with grant option of a user", true, "references", 5, true},
};

class GrantWindowTableRevoke : public GrantWindow, public ::testing::WithParamInterface<TableRevokeCase> {};

TEST_P(GrantWindowTableRevoke, ColumnRowsShowWhatTheServerHolds)
{
    const TableRevokeCase& c = GetParam();
    const QString grantee = c.user ? ServerUsers::U1() : QStringLiteral("R1");
    const QString option = c.withGrantOption ? " with grant option" : "";
    world.Exec(QString("grant %1 (B) on T1 to %2%3").arg(c.privilege, grantee, option));
    world.Exec(QString("grant %1 on T1 to %2%3").arg(c.privilege, grantee, option));
    world.Exec("grant select on T1 to " + grantee);
    Open();
    SelectGrantee(grantee);
    TElTreeStringGrid* grid = Grid("TreeObjects1");
    QTreeWidgetItem* t1 = Row(grid, "T1");
    ASSERT_TRUE(t1);
    t1->setExpanded(true);
    QTreeWidgetItem* b = Row(grid, "B", t1);
    ASSERT_TRUE(b);
    const int held = c.withGrantOption ? 100 : 99;
    ASSERT_EQ(TElTreeStringGrid::CellImage(t1, c.cell), held);
    ASSERT_EQ(TElTreeStringGrid::CellImage(b, c.cell), held);

    DoubleClick(grid, t1, c.cell);
    EXPECT_TRUE(world.answers.Messages().isEmpty());
    EXPECT_EQ(world.Rows(grantee, "T1"), QSet<QString>({"S 0 - " + QString::number(c.user ? 8 : 13)}));
    // The server holds SELECT on the table and nothing on its columns now: so does the grid.
    for (QTreeWidgetItem* row : {t1, t1->child(0), t1->child(1)})
        for (int cell = 1; cell <= 6; ++cell)
            EXPECT_EQ(TElTreeStringGrid::CellImage(row, cell), row == t1 && cell == 1 ? 99 : -1)
                << row->text(0).toStdString() << " cell " << cell;
    EXPECT_TRUE(Action("GrantAction")->isEnabled()) << "the cell is empty: it can be granted again";
}

INSTANTIATE_TEST_SUITE_P(Cases, GrantWindowTableRevoke, ::testing::ValuesIn(TableRevokeCases), ksntest::CaseName());

TEST_F(GrantWindow, RolesPageShowsAdminMembershipAndARevokeClearsIt)
{
    world.Exec("grant R1 to " + ServerUsers::U1() + " with admin option");
    Open();
    Page(3);
    TElTreeStringGrid* roles = Grid("RolesGrid");
    ASSERT_EQ(roles->columnCount(), 3);
    EXPECT_EQ(roles->headerItem()->text(1), "R1");
    EXPECT_EQ(roles->headerItem()->text(2), "Sales Team");
    EXPECT_FALSE(Row(roles, "R1")) << "roles are columns, not rows";
    QTreeWidgetItem* u1 = Row(roles, ServerUsers::U1());
    ASSERT_TRUE(u1);
    EXPECT_EQ(TElTreeStringGrid::CellImage(u1, 1), 102);
    EXPECT_EQ(TElTreeStringGrid::CellImage(u1, 2), -1);

    roles->SetSelectedCell(u1, 1);
    EXPECT_TRUE(Action("RevokeRoleAction")->isEnabled());
    EXPECT_FALSE(Action("GrantRoleAction")->isEnabled());
    Action("RevokeRoleAction")->trigger();
    EXPECT_EQ(TElTreeStringGrid::CellImage(u1, 1), -1);
    EXPECT_TRUE(world.Rows(ServerUsers::U1(), "R1").isEmpty());
    roles->SetSelectedCell(u1, 2);
    Action("GrantWithAOAction")->trigger();
    EXPECT_EQ(TElTreeStringGrid::CellImage(u1, 2), 102);
    EXPECT_EQ(world.Rows(ServerUsers::U1(), "Sales Team"), QSet<QString>({"M 2 - 8"}));
}

TEST_F(GrantWindow, AWrongRegisteredPasswordLeavesThePagesEmpty)
{
    world.dbList->SetUserPassword(world.dbIndex, world.server.password + "x");
    Open();
    ASSERT_EQ(world.answers.Messages().size(), 1);
    EXPECT_TRUE(world.answers.Messages()[0].Text.startsWith("Unable to connect to registered server.\r\n"));
    EXPECT_EQ(Grid("TreeObjects1")->topLevelItemCount(), 0);
    EXPECT_EQ(Find<QTreeWidget>("TreeUsers")->topLevelItem(0)->childCount(), 0);
    EXPECT_FALSE(Action("GrantAction")->isEnabled());
}

} // namespace
