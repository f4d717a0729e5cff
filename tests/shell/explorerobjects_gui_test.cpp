// The explorer on the employee example with the real object editors: objects selected in the tree
// act as objects selected in the right pane (commands and preview), one double click opens one
// editor, and the preview of an exception shows its message.
#include <QAction>
#include <QListWidget>
#include <QMdiArea>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "editors/BaseEditor.h"
#include "editors/ObjectEditors.h"
#include "sqltools/SynEditKestrin.h"
#include "support/DbFixture.h"
#include "ShellFixture.h"

namespace {

using shelltest::Workbench;

// Runs GUI tests against one employee example database that is restored once per suite into a
// temporary folder; each test then starts a fresh workbench that registers and expands it. The
// suite setup records whether the restore worked in a static flag, and every test's SetUp asserts
// that flag before touching any window. Each SetUp registers the object editors, and TearDown
// clears editor kinds 0 to 7 again so the registrations do not reach other suites. The helpers
// find the explorer's actions, views and preview editor by object name, and read editor names from
// the main window's child windows.
class ExplorerObjects : public ::testing::Test {
protected:
    // One restore of the example for the whole suite; the tests only read it.
    static void SetUpTestSuite()
    {
        // The directory lives on the heap so the restored file outlasts every test and goes only
        // in TearDownTestSuite.
        dir = new QTemporaryDir;
        const QString error = ksntest::RestoreEmployee(Path());
        // A failed restore is stored rather than asserted here, so each test fails in its own
        // SetUp, with the restore's error already printed as a warning.
        restored = error.isEmpty();
        if (!restored)
            qWarning("%s", qPrintable(error));
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir removes the folder together with the restored database.
        delete dir;
        dir = nullptr;
    }
    static QString Path() { return dir->filePath("employee.fdb"); }

    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before the workbench starts when the suite's restore
        // failed.
        ASSERT_TRUE(restored);
        RegisterObjectEditors();
        wb.Register("Employee", Path());
        wb.Start();
        wb.main->resize(1024, 768);
        wb.Expand(wb.DatabaseNode("Employee"));
    }
    void TearDown() override
    {
        // The loop clears kinds 0 to 7; kind 8 is what the explorer reports below for a node that
        // is no object.
        for (int kind = 0; kind < 8; ++kind)
            RegisterObjectEditor(kind, {});
    }

    QTreeWidgetItem* Folder(const QString& caption)
    {
        // Expanding fills in the folder's children, so Workbench::Child can then find objects
        // inside it.
        return wb.Expand(Workbench::Child(wb.DatabaseNode("Employee"), caption));
    }
    QAction* Action(const char* name) const { return wb.explorer->Action(name); }
    QListWidget* Icons() const { return wb.Icons(); }
    // The details view is looked up by object name and is a QTreeWidget separate from the
    // navigation tree.
    QTreeWidget* Details() const { return wb.explorer->findChild<QTreeWidget*>("ObjectsView"); }
    QString PreviewText() const { return wb.explorer->findChild<TSynEditKestrin*>("SQLText")->Text(); }
    QStringList EditorNames() const
    {
        QStringList names;
        // Only child windows that are object editors are counted; other child windows are skipped.
        for (QWidget* w : wb.main->ChildWindows())
            if (auto* editor = qobject_cast<TBaseObjectEditor*>(w))
                names << editor->ObjectName;
        return names;
    }

    static QTemporaryDir* dir;
    static bool restored;
    Workbench wb;
};

QTemporaryDir* ExplorerObjects::dir = nullptr;
bool ExplorerObjects::restored = false;

// One row per folder: the object to select, whether the data view and execute-procedure commands
// must be enabled for it, and a text its preview must contain.
struct TreeObjectCase {
    const char* folder;
    const char* name;
    bool dataView;
    bool execProc;
    const char* previewHas;
};

TEST_F(ExplorerObjects, AnObjectSelectedInTheTreeEnablesTheObjectCommandsAndIsPreviewed)
{
    const TreeObjectCase cases[] = {
        {"Tables", "COUNTRY", true, false, "CREATE TABLE COUNTRY"},
        {"Views", "PHONE_LIST", true, false, "PHONE_LIST"},
        {"Procedures", "GET_EMP_PROJ", false, true, "GET_EMP_PROJ"},
        {"Triggers", "SET_EMP_NO", false, false, "SET_EMP_NO"},
        {"Domains", "EMPNO", false, false, "EMPNO"},
        {"Generators", "EMP_NO_GEN", false, false, "EMP_NO_GEN"},
        {"Exceptions", "UNKNOWN_EMP_ID", false, false, "UNKNOWN_EMP_ID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTreeWidgetItem* folder = Folder(c.folder);
        wb.Tree()->setCurrentItem(folder);
        // With only the folder current, no object is selected, so editing must be off before each
        // object is picked.
        EXPECT_FALSE(Action("EditObjectAction")->isEnabled());
        QTreeWidgetItem* node = Workbench::Child(folder, c.name);
        ASSERT_NE(node, nullptr);
        wb.Tree()->setCurrentItem(node);
        EXPECT_EQ(wb.explorer->SelectedObjectName(), c.name);
        // These four commands are expected for every kind in the table, unlike data view and
        // execute procedure, which depend on the row.
        for (const char* name : {"EditObjectAction", "DropObjectAction", "DuplicateObjectAction", "ObjectMetadataAction"})
            EXPECT_TRUE(Action(name)->isEnabled()) << name;
        EXPECT_EQ(Action("DataViewAction")->isEnabled(), c.dataView);
        EXPECT_EQ(Action("ExecProcAction")->isEnabled(), c.execProc);
        // The preview may finish loading later, so QTRY_VERIFY polls until slot 0 reports it
        // loaded before the text is read.
        QTRY_VERIFY(wb.explorer->PreviewLoaded(0));
        EXPECT_TRUE(PreviewText().contains(c.previewHas)) << qPrintable(PreviewText());
    }

    // A table's trigger below its "Triggers" sub-folder is a trigger too.
    QTreeWidgetItem* employee = wb.Expand(Workbench::Child(Folder("Tables"), "EMPLOYEE"));
    QTreeWidgetItem* triggers = wb.Expand(Workbench::Child(employee, "Triggers"));
    // A table's triggers are grouped under a node for each firing time, here Before Insert.
    QTreeWidgetItem* trigger = Workbench::Child(Workbench::Child(triggers, "Before Insert"), "SET_EMP_NO");
    ASSERT_NE(trigger, nullptr);
    wb.Tree()->setCurrentItem(trigger);
    // The nested node must report kind 3, the same kind as the other trigger checks.
    EXPECT_EQ(wb.explorer->SelectedObjectKind(), 3);
    QTRY_VERIFY(wb.explorer->PreviewLoaded(0));
    EXPECT_TRUE(PreviewText().contains("SET_EMP_NO"));

    // Other nodes below a table are no objects.
    wb.Tree()->setCurrentItem(Workbench::Child(employee, "Fields"));
    // Kind 8 marks a node that is no object, and editing stays off for it.
    EXPECT_EQ(wb.explorer->SelectedObjectKind(), 8);
    EXPECT_FALSE(Action("EditObjectAction")->isEnabled());

    // Edit on a tree node opens that object's editor.
    wb.Tree()->setCurrentItem(Workbench::Child(Folder("Views"), "PHONE_LIST"));
    // Any error dialog would be recorded in wb.answers, so an empty list shows the editor opened
    // without an error.
    Action("EditObjectAction")->trigger();
    EXPECT_TRUE(wb.answers.Messages().isEmpty()) << qPrintable(wb.answers.Messages().value(0).Text);
    EXPECT_EQ(EditorNames(), QStringList({"PHONE_LIST"}));
}

TEST_F(ExplorerObjects, OneDoubleClickOpensOneEditor)
{
    wb.Tree()->setCurrentItem(Folder("Views"));
    // Both view modes are tried; the details tree is visible only in details mode, otherwise the
    // icon list holds the items.
    for (const char* mode : {"ViewListAction", "ViewDetailsAction"}) {
        SCOPED_TRACE(mode);
        Action(mode)->trigger();
        QAbstractItemView* view = Icons();
        QModelIndex index;
        if (Details()->isVisible()) {
            view = Details();
            index = Details()->model()->index(0, 0);
        } else {
            index = Icons()->model()->index(0, 0);
        }
        ASSERT_EQ(index.data().toString(), "PHONE_LIST");
        // Through the window, as the window system delivers it: press, release, press, release, the
        // second press making the double click.
        QWidget* top = view->window();
        // The click goes to the window handle, so the item's centre is mapped from viewport to
        // window coordinates.
        const QPoint at = view->viewport()->mapTo(top, view->visualRect(index).center());
        const int before = EditorNames().size();
        QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        EXPECT_TRUE(wb.answers.Messages().isEmpty()) << qPrintable(wb.answers.Messages().value(0).Text);
        EXPECT_EQ(EditorNames().size(), before + 1);
        // Counting PHONE_LIST as well as the total shows the one new editor is for the clicked
        // view: in list mode 0 becomes 1, in details mode 1 becomes 2.
        EXPECT_EQ(EditorNames().count("PHONE_LIST"), before + 1);
        // Going back to the explorer makes its views visible again for the next mode.
        wb.main->findChild<QToolButton*>("GoToExplorerBtn")->click();
    }
}

TEST_F(ExplorerObjects, ThePreviewOfAnExceptionShowsItsMessage)
{
    // Through the object view and through the tree, with and without a connection character set
    // (the example stores its messages without one).
    for (const char* charset : {"NONE", "UTF8", "WIN1252"}) {
        SCOPED_TRACE(charset);
        // For any character set other than NONE, the database is closed first, so the new
        // character set applies when it is expanded again.
        if (QString(charset) != "NONE") {
            wb.Tree()->setCurrentItem(wb.DatabaseNode("Employee"));
            Action("DatabaseCloseAction")->trigger();
            // Index 0 is the Employee registration, the only one this fixture registers.
            wb.dbList->SetCharset(0, charset);
            wb.Expand(wb.DatabaseNode("Employee"));
        }
        QTreeWidgetItem* folder = Folder("Exceptions");
        wb.Tree()->setCurrentItem(folder);
        // The ASSERT keeps first() below from being called on an empty result.
        ASSERT_FALSE(Icons()->findItems("CUSTOMER_CHECK", Qt::MatchExactly).isEmpty());
        Icons()->setCurrentItem(Icons()->findItems("CUSTOMER_CHECK", Qt::MatchExactly).first());
        QTRY_VERIFY(wb.explorer->PreviewLoaded(0));
        EXPECT_TRUE(PreviewText().contains("CREATE EXCEPTION CUSTOMER_CHECK 'Overdue balance -- can not ship.'"))
            << qPrintable(PreviewText());
        // Selecting the node in the tree covers the second path to the preview; the expected text
        // also checks that double quotes inside a message survive.
        wb.Tree()->setCurrentItem(Workbench::Child(folder, "ORDER_ALREADY_SHIPPED"));
        QTRY_VERIFY(wb.explorer->PreviewLoaded(0));
        EXPECT_TRUE(PreviewText().contains("'Order status is \"shipped.\"'")) << qPrintable(PreviewText());
        // A node that is no object shows no definition of the one selected before.
        wb.Tree()->setCurrentItem(folder);
        // Without QTRY, the preview must already be empty as soon as the folder becomes current.
        EXPECT_TRUE(PreviewText().isEmpty()) << qPrintable(PreviewText());
    }
}

} // namespace
