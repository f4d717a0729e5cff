// The database explorer on real databases: opening a registered database into its eight folders, the
// objects of each folder, a table's fields, triggers, indices and foreign keys, lazy loading, a
// connection that fails, Close Database, the status panels and the macro-recording command.
#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

#include "core/Logger.h"
#include "platform/clx/IniFiles.h"
#include "platform/ibx/IBSQL.h"
#include "support/DbFixture.h"
#include "ShellFixture.h"

namespace {

using shelltest::Workbench;

// A database with one or more objects of every kind, a table whose name holds a quote, a trigger of
// two actions, an inactive index and trigger, a foreign key and a check constraint.
void BuildSchema(ksntest::TempDatabase& db)
{
    // The statements run in this order because later ones name earlier objects: both foreign keys
    // need DEPT, the index exists before it is made inactive, and each trigger needs its table.
    // "it's" and "fk'q" are double-quoted names holding a single quote, and the tests below expect
    // them listed under exactly those names.
    db.ExecAll({
        "create domain D_NAME varchar(30)",
        "create table DEPT (ID integer not null primary key, NAME D_NAME, BUDGET numeric(10,2))",
        "create table EMP (EMP_NO integer not null, DEPT_ID integer, NOTE varchar(20), "
        "constraint PK_EMP primary key (EMP_NO), "
        "constraint FK_EMP_DEPT foreign key (DEPT_ID) references DEPT(ID), "
        "constraint CHK_NOTE check (NOTE <> 'x'))",
        "create table \"it's\" (A integer not null primary key, B bigint, "
        "C computed by (cast(A as varchar(10)) || 'x'))",
        "alter table \"it's\" add constraint \"fk'q\" foreign key (A) references DEPT(ID)",
        "create index IDX_EMP_NOTE on EMP(NOTE)",
        "alter index IDX_EMP_NOTE inactive",
        "create view V_EMP as select EMP_NO from EMP",
        "create generator G_EMP",
        "create exception E_BAD 'bad'",
        "create procedure P_ONE returns (X integer) as begin X = 1; suspend; end",
        "create trigger T_EMP_BI for EMP before insert as begin end",
        "create trigger T_EMP_BIU for EMP before insert or update as begin end",
        "create trigger T_EMP_AD for EMP inactive after delete as begin end",
        "create trigger T_QUOTE for \"it's\" after update as begin end",
        "declare external function F_ABS double precision returns double precision by value "
        "entry_point 'IB_UDF_abs' module_name 'ib_udf'",
    });
}

// Each test gets a fresh temporary database with that schema and a workbench with two
// registrations: Work on the database, and Broken on a file below a subfolder named missing. db is
// declared before wb, so C++ builds it first and destroys it only after the workbench.
class ExplorerGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildSchema(db);
        wb.Register("Work", db.Path());
        // AFailedConnectionShowsTheServerMessageAndStaysClosed expects the attachment to this path
        // to fail.
        wb.Register("Broken", db.Folder() + "/missing/none.fdb");
        wb.home.Store().Options().General.ConfirmExit = false;
        wb.Start();
    }

    // Expanding the database node is what connects and loads its folders. EXPECT_NE is used
    // instead of ASSERT_NE because gtest's ASSERT macros return void and cannot appear in a
    // function that returns a pointer. A missing node is therefore reported, and the test goes on.
    QTreeWidgetItem* OpenWork()
    {
        QTreeWidgetItem* node = wb.DatabaseNode("Work");
        EXPECT_NE(node, nullptr);
        wb.Expand(node);
        return node;
    }
    // The database node is looked up afresh on every call. Expanding an already loaded folder
    // reads nothing more, as ALoadedFolderIsNotReadAgain shows, so tests may call this repeatedly.
    QTreeWidgetItem* Folder(const QString& caption)
    {
        return wb.Expand(Workbench::Child(wb.DatabaseNode("Work"), caption));
    }
    // Expands Tables and then the table's subfolder, but not the table node itself: its four
    // subfolders are already present once Tables is loaded, as FoldersListTheObjectsOfTheirKind
    // shows.
    QTreeWidgetItem* TableFolder(const QString& table, const QString& caption)
    {
        QTreeWidgetItem* tables = Folder("Tables");
        return wb.Expand(Workbench::Child(Workbench::Child(tables, table), caption));
    }

    ksntest::TempDatabase db;
    Workbench wb;
};

// Before any connection, each database node holds a single "---" child, which gives it an expand
// indicator until the first expansion loads it.
TEST_F(ExplorerGui, RegisteredDatabasesAreNodesWithAPlaceholder)
{
    QTreeWidgetItem* root = wb.explorer->RootNode();
    EXPECT_EQ(root->text(0), "Databases");
    EXPECT_EQ(TElTree::ImageIndex(root), 65);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(Workbench::Captions(root), QStringList({"Work", "Broken"}));
    QTreeWidgetItem* work = wb.DatabaseNode("Work");
    EXPECT_EQ(TElTree::ImageIndex(work), 66);
    EXPECT_EQ(Workbench::Captions(work), QStringList({"---"}));
    // NodeDatabaseIndex gives 1 for Work, the first registration, and 0 for the root itself.
    EXPECT_EQ(wb.explorer->NodeDatabaseIndex(work), 1);
    EXPECT_EQ(wb.explorer->NodeDatabaseIndex(root), 0);
}

// A successful expansion replaces the placeholder with the eight folders. It also switches the
// node's image from 66 to 67, marks the node nsLoaded and names the alias in the status text.
TEST_F(ExplorerGui, OpeningADatabaseShowsTheEightFolders)
{
    QTreeWidgetItem* work = OpenWork();
    EXPECT_TRUE(work->isExpanded());
    EXPECT_EQ(Workbench::Captions(work), QStringList({"Tables", "Views", "Procedures", "Triggers", "Domains",
                                                      "Generators", "User-defined Functions", "Exceptions"}));
    // Folder images are consecutive in folder order: Tables at k = 0 has 68, and Exceptions at k =
    // 7 has 75.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(TElTree::ImageIndex(work->child(k)), 68 + k);
    EXPECT_EQ(TElTree::ImageIndex(work), 67);
    EXPECT_EQ(TElTree::State(work), nsLoaded);
    EXPECT_EQ(wb.Panel(spStatusText), "Connected to 'Work'");
    EXPECT_EQ(wb.explorer->NodeDatabaseIndex(work->child(3)), 1);
}

// Captions are compared after sorting, so the order in which the server returns objects does not
// matter; every object in a folder carries that folder's image.
TEST_F(ExplorerGui, FoldersListTheObjectsOfTheirKind)
{
    OpenWork();
    struct Case {
        const char* folder;
        QStringList names;
        int image;
    } cases[] = {
        {"Tables", {"DEPT", "EMP", "it's"}, 68},
        {"Views", {"V_EMP"}, 69},
        {"Procedures", {"P_ONE"}, 70},
        {"Triggers", {"T_EMP_AD", "T_EMP_BI", "T_EMP_BIU", "T_QUOTE"}, 71},
        {"Domains", {"D_NAME"}, 72},
        {"Generators", {"G_EMP"}, 73},
        {"User-defined Functions", {"F_ABS"}, 74},
        {"Exceptions", {"E_BAD"}, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        QTreeWidgetItem* folder = Folder(c.folder);
        QStringList names = Workbench::Captions(folder);
        // QStringList::sort is case-sensitive by default, so "it's" sorts after "DEPT" and "EMP",
        // because lowercase letters come after uppercase ones.
        names.sort();
        EXPECT_EQ(names, c.names);
        for (int i = 0; i < folder->childCount(); ++i)
            EXPECT_EQ(TElTree::ImageIndex(folder->child(i)), c.image);
    }
    // A table node comes with four subfolders, spelled as the explorer shows them, "Indicies"
    // included. Each stays unread, holding only the "---" placeholder, until it is expanded.
    QTreeWidgetItem* emp = Workbench::Child(Folder("Tables"), "EMP");
    EXPECT_EQ(Workbench::Captions(emp), QStringList({"Fields", "Triggers", "Indicies", "Foreign Keys"}));
    EXPECT_EQ(TElTree::ImageIndex(emp->child(0)), 13);
    EXPECT_EQ(TElTree::ImageIndex(emp->child(1)), 14);
    EXPECT_EQ(TElTree::ImageIndex(emp->child(2)), 77);
    EXPECT_EQ(TElTree::ImageIndex(emp->child(3)), 76);
    EXPECT_EQ(Workbench::Captions(emp->child(0)), QStringList({"---"}));
}

// text(1) of a field node holds its type; primary key fields carry image 18 and the others 103.
// For the computed C, the expected length 11 is the 10 of the cast plus the 1 of the appended 'x'.
TEST_F(ExplorerGui, TableFieldsShowTypeTextAndThePrimaryKeyMark)
{
    OpenWork();
    struct Case {
        const char* table;
        const char* field;
        const char* type;
        int image;
    } cases[] = {
        {"EMP", "EMP_NO", "INTEGER", 18},
        {"EMP", "DEPT_ID", "INTEGER", 103},
        {"EMP", "NOTE", "VARCHAR(20)", 103},
        {"DEPT", "NAME", "VARCHAR(30)", 103},
        {"DEPT", "BUDGET", "NUMERIC(10,2)", 103},
        {"it's", "A", "INTEGER", 18},
        {"it's", "B", "BIGINT", 103},
        {"it's", "C", "VARCHAR(11)", 103},   // computed: no character length stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.field);
        QTreeWidgetItem* fields = TableFolder(c.table, "Fields");
        QTreeWidgetItem* field = Workbench::Child(fields, c.field);
        // ASSERT stops this case when the field is missing, because the checks after it
        // dereference the node; the message prints the captions that were found.
        ASSERT_NE(field, nullptr) << Workbench::Captions(fields).join(",").toStdString();
        // The spelling of a type word follows the keyword-case list; the word itself is what matters.
        EXPECT_EQ(field->text(1).toUpper(), c.type);
        EXPECT_EQ(TElTree::ImageIndex(field), c.image);
    }
    // Unsorted this time: the fields appear in the table's column order, not alphabetically.
    EXPECT_EQ(Workbench::Captions(TableFolder("EMP", "Fields")), QStringList({"EMP_NO", "DEPT_ID", "NOTE"}));
}

// The Triggers subfolder holds six type groups in a fixed order, empty ones included, each
// expanded. A trigger with several actions appears under each group it fires for, so T_EMP_BIU
// shows under both Before Insert and Before Update.
TEST_F(ExplorerGui, TriggersAreGroupedByTypeAndSeveralActionsShowUnderEach)
{
    OpenWork();
    QTreeWidgetItem* triggers = TableFolder("EMP", "Triggers");
    EXPECT_EQ(Workbench::Captions(triggers), QStringList({"Before Insert", "After Insert", "Before Update",
                                                          "After Update", "Before Delete", "After Delete"}));
    // Group states run 1 to 6 in display order: Before Insert is 1 and After Delete is 6.
    for (int t = 0; t < 6; ++t) {
        EXPECT_EQ(TElTree::State(triggers->child(t)), t + 1);
        EXPECT_EQ(TElTree::ImageIndex(triggers->child(t)), 14);
        EXPECT_TRUE(triggers->child(t)->isExpanded());
    }
    EXPECT_EQ(Workbench::Captions(triggers->child(0)), QStringList({"T_EMP_BI", "T_EMP_BIU"}));
    EXPECT_EQ(Workbench::Captions(triggers->child(1)), QStringList());
    EXPECT_EQ(Workbench::Captions(triggers->child(2)), QStringList({"T_EMP_BIU"}));
    EXPECT_EQ(Workbench::Captions(triggers->child(5)), QStringList({"T_EMP_AD"}));
    // Active triggers carry the Triggers folder image 71, while the inactive T_EMP_AD carries 32.
    EXPECT_EQ(TElTree::ImageIndex(triggers->child(0)->child(0)), 71);
    EXPECT_EQ(TElTree::ImageIndex(triggers->child(5)->child(0)), 32);   // inactive
    // The check constraint's own triggers never show.
    for (int t = 0; t < 6; ++t)
        for (const QString& name : Workbench::Captions(triggers->child(t)))
            EXPECT_FALSE(name.startsWith("CHECK_")) << name.toStdString();

    // On the table whose name holds a quote, child(3) is After Update, the group where T_QUOTE
    // belongs.
    QTreeWidgetItem* quoted = TableFolder("it's", "Triggers");
    EXPECT_EQ(Workbench::Captions(quoted->child(3)), QStringList({"T_QUOTE"}));
}

// The Indicies subfolder also lists the indices the server made for the primary key and foreign
// key constraints. The inactive IDX_EMP_NOTE carries image 31, and an active index carries 77.
TEST_F(ExplorerGui, IndicesAndForeignKeys)
{
    OpenWork();
    QTreeWidgetItem* indices = TableFolder("EMP", "Indicies");
    QStringList names = Workbench::Captions(indices);
    EXPECT_TRUE(names.contains("PK_EMP"));
    EXPECT_TRUE(names.contains("FK_EMP_DEPT"));
    EXPECT_TRUE(names.contains("IDX_EMP_NOTE"));
    EXPECT_EQ(TElTree::ImageIndex(Workbench::Child(indices, "IDX_EMP_NOTE")), 31);
    // A constraint's index has a NULL inactive flag: active.
    EXPECT_EQ(TElTree::ImageIndex(Workbench::Child(indices, "PK_EMP")), 77);

    QTreeWidgetItem* keys = TableFolder("EMP", "Foreign Keys");
    EXPECT_EQ(Workbench::Captions(keys), QStringList({"FK_EMP_DEPT"}));
    EXPECT_EQ(TElTree::ImageIndex(keys->child(0)), 76);
    EXPECT_EQ(Workbench::Captions(TableFolder("it's", "Foreign Keys")), QStringList({"fk'q"}));
    // Only keys the table itself declares are listed: DEPT is referenced by EMP and by "it's" yet
    // shows none.
    EXPECT_EQ(Workbench::Captions(TableFolder("DEPT", "Foreign Keys")), QStringList());
}

// Every TIBSQL execution is counted while loaded nodes are collapsed and expanded again; a count
// of zero means the lists were kept rather than read anew.
TEST_F(ExplorerGui, ALoadedFolderIsNotReadAgain)
{
    OpenWork();
    QTreeWidgetItem* fields = TableFolder("EMP", "Fields");
    int executions = 0;
    // The lambda captures the local counter by reference, so the static hook is cleared below,
    // before the counter goes out of scope.
    TIBSQL::BeforeExecuteHook = [&](TIBSQL&) { ++executions; };
    wb.Tree()->collapseItem(fields);
    wb.Expand(fields);
    QTreeWidgetItem* tables = Folder("Tables");
    wb.Tree()->collapseItem(tables);
    wb.Expand(tables);
    TIBSQL::BeforeExecuteHook = nullptr;
    EXPECT_EQ(executions, 0);
    EXPECT_EQ(Workbench::Captions(fields), QStringList({"EMP_NO", "DEPT_ID", "NOTE"}));
}

// Attaching to Broken fails: exactly one error is shown, made of the fixed prefix followed by the
// server's own text. The node keeps its unloaded state, its image and its placeholder.
TEST_F(ExplorerGui, AFailedConnectionShowsTheServerMessageAndStaysClosed)
{
    QTreeWidgetItem* broken = wb.DatabaseNode("Broken");
    wb.Expand(broken);
    ASSERT_EQ(wb.answers.Messages().size(), 1);
    const TMessageRequest& m = wb.answers.Messages()[0];
    EXPECT_TRUE(m.Text.startsWith("Cannot attach to the requested server:\n")) << m.Text.toStdString();
    EXPECT_GT(m.Text.size(), QString("Cannot attach to the requested server:\n").size());
    EXPECT_EQ(m.Type, TMsgDlgType::Error);
    EXPECT_FALSE(broken->isExpanded());
    EXPECT_EQ(TElTree::State(broken), nsNotLoaded);
    EXPECT_EQ(TElTree::ImageIndex(broken), 66);
    EXPECT_EQ(Workbench::Captions(broken), QStringList({"---"}));
    // The status text stays empty, unlike the "Connected to" text that a successful open sets.
    EXPECT_EQ(wb.Panel(spStatusText), "");
}

// Close Database acts on the current database node and is enabled only while that database is
// open. Closing returns the node to its state before the first expansion, and a second expansion
// connects and reads everything again.
TEST_F(ExplorerGui, CloseDatabaseAndOpenAgain)
{
    QTreeWidgetItem* work = OpenWork();
    // Tables is loaded before closing, so the close has a loaded folder to discard; after
    // reopening, that folder lists the three tables again.
    Folder("Tables");
    wb.Tree()->setCurrentItem(work);
    ASSERT_TRUE(wb.explorer->Action("DatabaseCloseAction")->isEnabled());
    wb.explorer->Action("DatabaseCloseAction")->trigger();
    EXPECT_FALSE(work->isExpanded());
    EXPECT_EQ(TElTree::State(work), nsNotLoaded);
    EXPECT_EQ(TElTree::ImageIndex(work), 66);
    EXPECT_EQ(Workbench::Captions(work), QStringList({"---"}));
    EXPECT_FALSE(wb.explorer->Action("DatabaseCloseAction")->isEnabled());
    EXPECT_EQ(wb.Panel(spStatusText), "Registered Path: " + db.Path());

    wb.Expand(work);
    EXPECT_EQ(work->childCount(), 8);
    EXPECT_EQ(Workbench::Captions(Folder("Tables")).size(), 3);
}

// Selection drives the status panels, the main window's commands and the icon view. An open
// database shows its dialect, its alias and its bare path. An unopened one shows its path after
// "Registered Path: " and a single placeholder item. The root clears the dialect panel.
TEST_F(ExplorerGui, SelectionSetsPanelsCommandsAndTheObjectView)
{
    QTreeWidgetItem* work = OpenWork();
    wb.Tree()->setCurrentItem(work);
    EXPECT_EQ(wb.Panel(spDialect), "SQL Dialect: 3");
    EXPECT_EQ(wb.Panel(spAlias), "Work");
    EXPECT_EQ(wb.Panel(spStatusText), db.Path());
    EXPECT_TRUE(wb.main->Action("ExtractMetaTools")->isEnabled());
    EXPECT_TRUE(wb.main->Action("GrantManagerAction")->isEnabled());
    EXPECT_TRUE(wb.main->Action("ToDoListAction")->isEnabled());

    wb.Tree()->setCurrentItem(Folder("Views"));
    auto* icons = wb.explorer->findChild<QListWidget*>("IconView");
    ASSERT_EQ(icons->count(), 1);
    EXPECT_EQ(icons->item(0)->text(), "V_EMP");

    wb.Tree()->setCurrentItem(wb.DatabaseNode("Broken"));
    EXPECT_EQ(wb.Panel(spStatusText), "Registered Path: " + db.Folder() + "/missing/none.fdb");
    EXPECT_FALSE(wb.main->Action("ExtractMetaTools")->isEnabled());
    EXPECT_FALSE(wb.main->Action("MacroStartAction")->isEnabled());
    ASSERT_EQ(icons->count(), 1);
    EXPECT_EQ(icons->item(0)->text(), "Database not opened...");

    wb.Tree()->setCurrentItem(wb.explorer->RootNode());
    EXPECT_FALSE(wb.main->Action("ToDoListAction")->isEnabled());
    EXPECT_EQ(wb.Panel(spDialect), "");
}

// Macro recording is kept per database index, and 0 is Work. The start action is checkable:
// triggering it once turns recording on, and triggering it again turns it off.
TEST_F(ExplorerGui, StartStopRecordingTwiceReturnsToNotRecording)
{
    QTreeWidgetItem* work = OpenWork();
    wb.Tree()->setCurrentItem(work);
    QAction* start = wb.main->Action("MacroStartAction");
    ASSERT_TRUE(start->isEnabled());
    start->trigger();
    EXPECT_TRUE(ActionLogger()->IsRecording(0));
    EXPECT_TRUE(start->isChecked());
    EXPECT_EQ(wb.Panel(spRecording), RecordingPanelHtml);
    EXPECT_FALSE(wb.main->Action("MacroShowAction")->isEnabled());

    // A recorded statement enables Show and Clear; Clear disables both again.
    ActionLogger()->LogStatement(0, "create table T (A integer)", ";");
    // Events are processed before Show and Clear are checked, so that an enabling delivered
    // through the event loop has arrived.
    QCoreApplication::processEvents();
    EXPECT_TRUE(wb.main->Action("MacroShowAction")->isEnabled());
    EXPECT_TRUE(wb.main->Action("MacroClearAction")->isEnabled());
    wb.main->Action("MacroClearAction")->trigger();
    EXPECT_TRUE(ActionLogger()->GetScript(0).isEmpty());
    EXPECT_FALSE(wb.main->Action("MacroShowAction")->isEnabled());
    EXPECT_FALSE(wb.main->Action("MacroClearAction")->isEnabled());

    start->trigger();
    EXPECT_FALSE(ActionLogger()->IsRecording(0));
    EXPECT_FALSE(start->isChecked());
    EXPECT_EQ(wb.Panel(spRecording), "");
}

// For each node, the popup handler is called at the centre of that node's row. It must make the
// node current and show only the menu for its level; a table's subfolder shows none.
TEST_F(ExplorerGui, ContextMenuFollowsTheLevelOfTheNodeUnderTheMouse)
{
    QTreeWidgetItem* work = OpenWork();
    QTreeWidgetItem* tables = Folder("Tables");
    wb.Expand(Workbench::Child(tables, "EMP"));
    struct Case {
        QTreeWidgetItem* node;
        const char* menu;   // nullptr: none opens
    } cases[] = {
        {wb.explorer->RootNode(), "DBPopup"},
        {work, "DBPopup"},
        {tables, "FolderPopup"},
        {Workbench::Child(tables, "EMP"), "ObjectsPopup"},
        {Workbench::Child(Workbench::Child(tables, "EMP"), "Fields"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node->text(0).toStdString());
        // Scrolling first keeps the row inside the viewport, so the centre of visualItemRect is a
        // point the tree maps back to that item.
        wb.Tree()->scrollToItem(c.node);
        const QPoint pos = wb.Tree()->visualItemRect(c.node).center();
        wb.explorer->DBTreeContextPopup(pos);
        EXPECT_EQ(wb.Tree()->currentItem(), c.node);
        for (const char* name : {"DBPopup", "FolderPopup", "ObjectsPopup"}) {
            auto* menu = wb.explorer->findChild<QMenu*>(name);
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->isVisible(), c.menu && QString(name) == c.menu) << name;
            // Every menu is hidden after its check, so each case starts with all three menus
            // closed.
            menu->hide();
        }
    }
    auto* folderMenu = wb.explorer->findChild<QMenu*>("FolderPopup");
    ASSERT_EQ(folderMenu->actions().size(), 1);
    EXPECT_EQ(folderMenu->actions()[0]->text(), "&New...");
}

} // namespace

namespace {

// The preview height the user dragged the splitter to is what the view settings keep at the program's
// end, when the window is hidden already, and what the next start shows.
TEST(ExplorerViewSettings, ThePreviewHeightDraggedIsKeptAtTheEnd)
{
    Workbench wb;
    wb.home.Store().Options().General.ConfirmExit = false;
    wb.Start();
    // A fixed window size gives the splitter room. QTRY_VERIFY then waits for the layout to settle
    // with the preview over 100 pixels tall and the splitter at least 150 pixels taller, enough
    // room for an 80-pixel drag.
    wb.main->resize(1024, 768);
    auto* split = wb.explorer->findChild<QSplitter*>("MetaPreviewSplit");
    ASSERT_TRUE(split);
    QWidget* pages = wb.explorer->PagesMeta();
    QTRY_VERIFY(pages->height() > 100 && split->height() > pages->height() + 150);
    const int before = pages->height();

    // handle(1) sits between the splitter's first and second widgets. Dragging it 80 pixels up in
    // two moves grows the preview below it, so the new height must exceed the old one by more than
    // 40.
    QSplitterHandle* handle = split->handle(1);
    const QPoint from = handle->rect().center();
    const QPoint to = from - QPoint(0, 80);
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    QTest::mouseMove(handle, from - QPoint(0, 40));
    QTest::mouseMove(handle, to);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
    const int dragged = pages->height();
    ASSERT_GT(dragged, before + 40) << "the drag did not move the splitter";

    // The program's end: the main window closes, then the explorer goes.
    wb.main->close();
    // The settings file is expected to hold the dragged height once the window has closed and the
    // explorer's parent has been deleted.
    delete wb.explorer->parentWidget();
    wb.explorer = nullptr;
    const QString file = wb.home.UserConfig() + ".database_explorer_settings";
    ASSERT_TRUE(QFile::exists(file));
    // ReadInteger falls back to 0 when the key is missing, and dragged is over 40, so a missing
    // key fails the comparison.
    EXPECT_EQ(TMemIniFile(file).ReadInteger("View", "ObjectExtrasPosition", 0), dragged);

    // The next start shows the preview at that height, also after the window changed its size.
    wb.main.reset();
    // Sending the posted DeferredDelete events runs any pending deleteLater calls, so the first
    // run's widgets are gone before the data module is reset and Start runs again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    wb.dm.reset();
    wb.Start();
    wb.main->resize(1024, 768);
    QTRY_COMPARE(wb.explorer->PagesMeta()->height(), dragged);
    // After the window shrinks from 1024 by 768 to 900 by 700, the preview still keeps the dragged
    // height.
    wb.main->resize(900, 700);
    QTRY_COMPARE(wb.explorer->PagesMeta()->height(), dragged);
}

} // namespace
