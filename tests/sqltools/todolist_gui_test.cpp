// The to-do list window and its item dialog on a temporary HOME and a fresh embedded database: adding
// with Insert, deleting after the question, editing, Go to object, and the enabling of the commands.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "GuiHelpers.h"
#include "SqlToolsFixture.h"
#include "model/DBObjects.h"
#include "sqltools/EditorRelatedFuncs.h"
#include "sqltools/TDEditor.h"
#include "sqltools/TDList.h"

namespace {

// Opens the fixture database, then builds a list on a temporary file tied to that database index
// and hands it to the window. The window is shown and made active so that key clicks reach it.
// Focus goes to the tree, where the keyboard shortcuts are tested.
class ToDoListWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        objects = std::make_unique<TDBObjects>();
        ASSERT_TRUE(objects->OpenDatabase(fixture.index));
        auto todo = std::make_unique<TTDObject>(folder.path() + "/test.todo", fixture.index);
        window = new TTDList(std::move(todo), "test");
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        window->TODOItems()->setFocus();
    }
    // Tears down in the reverse order of SetUp: the window first, then any open-object hook a test
    // set, then the database objects.
    void TearDown() override
    {
        delete window;
        SetOpenObjectEditorHook({});
        objects.reset();
    }

    void SelectRow(int row) { window->TODOItems()->setCurrentItem(window->TODOItems()->topLevelItem(row)); }
    QAction* Action(const char* name) { return window->Action(name); }

    // A database with two tables, CHILD and OTHER. The answers member queues the replies to
    // message boxes and records each message shown.
    sqltoolstest::RegisteredDatabase fixture{{"CREATE TABLE CHILD (ID INTEGER)", "CREATE TABLE OTHER (ID INTEGER)"}};
    sqltoolstest::MessageAnswers answers;
    std::unique_ptr<TDBObjects> objects;
    QTemporaryDir folder;
    TTDList* window = nullptr;
};

// Two header columns are blank. Insert is the add shortcut, and with no row selected the edit,
// delete and go-to commands are all disabled.
TEST_F(ToDoListWindowTest, CaptionColumnsAndEnabling)
{
    EXPECT_EQ(window->windowTitle(), "To-Do List  (test)");
    EXPECT_EQ(window->GetTabCaption(), "To-Do List");
    EXPECT_EQ(window->GetTabImageIndex(), 115);
    QStringList headers;
    for (int c = 0; c < window->TODOItems()->columnCount(); ++c)
        headers << window->TODOItems()->headerItem()->text(c);
    EXPECT_EQ(headers, (QStringList{"Object Name", "", "Action items", "Owner", "Category", ""}));
    EXPECT_EQ(Action("AddAction")->shortcut(), QKeySequence(Qt::Key_Insert));
    EXPECT_FALSE(Action("EditAction")->isEnabled());
    EXPECT_FALSE(Action("DelAction")->isEnabled());
    EXPECT_FALSE(Action("GoObjectAction")->isEnabled());
}

// Prepare with true starts a new item with no object, so the name box is disabled. Choosing type
// index 0 enables it and fills it from the open database's tables.
TEST_F(ToDoListWindowTest, ItemDialogFillsANewItemAndDeleteAsks)
{
    TTDEditor d;
    ToDoItem templ;
    d.Prepare(*window->ToDoObject(), templ, true);
    EXPECT_EQ(d.windowTitle(), "To-Do List Item");
    EXPECT_EQ(d.ObjectTypeList()->currentText(), "NONE");
    EXPECT_FALSE(d.ObjectNames()->isEnabled());
    d.ObjectTypeList()->setCurrentIndex(0);
    EXPECT_TRUE(d.ObjectNames()->isEnabled());
    EXPECT_GE(d.ObjectNames()->findText("CHILD"), 0) << "the table names of the open database";
    d.ObjectNames()->setCurrentIndex(d.ObjectNames()->findText("CHILD"));
    d.Memo1()->setPlainText(QString(300, QLatin1Char('t')));
    d.PREdit()->setValue(7);
    d.OwnerEdit()->lineEdit()->setText("me");
    const ToDoItem item = d.Item();
    EXPECT_EQ(item.ObjectType, 0);
    EXPECT_EQ(item.ObjectName, "CHILD");
    EXPECT_EQ(item.Priority, 7);
    EXPECT_EQ(item.Owner, "me");
    // The 300 typed characters come back as 255, the limit of the record's text field.
    EXPECT_EQ(item.Text, QString(255, QLatin1Char('t')));
    window->ToDoObject()->AppendItem(item);
    window->RefreshExecute();

    ASSERT_EQ(window->TODOItems()->topLevelItemCount(), 1);
    QTreeWidgetItem* row = window->TODOItems()->topLevelItem(0);
    EXPECT_EQ(row->text(tcObjectName), "CHILD");
    EXPECT_FALSE(row->icon(tcObjectName).isNull());
    EXPECT_EQ(row->text(tcPriority), "7");
    EXPECT_EQ(row->text(tcOwner), "me");
    // The hidden ID column holds the stored ID, which is how a row finds its item again.
    EXPECT_EQ(row->text(tcId).toInt(), window->ToDoObject()->IdAt(0));

    SelectRow(0);
    EXPECT_TRUE(Action("EditAction")->isEnabled());
    EXPECT_TRUE(Action("DelAction")->isEnabled());
    EXPECT_TRUE(Action("GoObjectAction")->isEnabled());
    // Answering No to the question keeps the row. Answering Yes removes it, and the file shrinks
    // back to zero bytes.
    answers.answers = {mrNo};
    QTest::keyClick(window->TODOItems(), Qt::Key_Delete);
    EXPECT_EQ(answers.messages, QStringList{"Are you sure you want to delete selected To-Do Item ?"});
    EXPECT_EQ(window->TODOItems()->topLevelItemCount(), 1) << "No keeps it";
    answers.answers = {mrYes};
    QTest::keyClick(window->TODOItems(), Qt::Key_Delete);
    EXPECT_EQ(window->TODOItems()->topLevelItemCount(), 0);
    EXPECT_EQ(QFileInfo(window->ToDoObject()->FileName()).size(), 0);
}

// The owner box offers each distinct owner from the file. The owners are sorted because the box's
// order is not under test.
TEST_F(ToDoListWindowTest, ItemDialogKeepsThePriorityAndOffersTheFilesOwners)
{
    ToDoItem item;
    item.Text = "first";
    item.Priority = 9;
    item.Owner = "ann";
    item.Category = "bugs";
    const qint32 id = window->ToDoObject()->AppendItem(item);
    item.Owner = "bob";
    window->ToDoObject()->AppendItem(item);
    TTDEditor d;
    // Editing with false keeps the item's own owner, category and priority, so only the edited
    // text changes.
    d.Prepare(*window->ToDoObject(), window->ToDoObject()->GetItem(id), false);
    QStringList owners;
    for (int i = 0; i < d.OwnerEdit()->count(); ++i)
        owners << d.OwnerEdit()->itemText(i);
    owners.sort();
    EXPECT_EQ(owners, (QStringList{"ann", "bob"}));
    EXPECT_EQ(d.OwnerEdit()->currentText(), "ann");
    EXPECT_EQ(d.CatEdit()->currentText(), "bugs");
    d.Memo1()->setPlainText("first, edited");
    const ToDoItem edited = d.Item();
    EXPECT_EQ(edited.Priority, 9);
    EXPECT_EQ(edited.Text, "first, edited");
    EXPECT_EQ(edited.ObjectType, ToDoNoObject);
}

// The hook stands in for opening an object editor. Ctrl+G must pass the item's kind, its name and
// the list's database index.
TEST_F(ToDoListWindowTest, GoToObjectOpensTheEditorOfTheItemsObject)
{
    QList<std::tuple<int, QString, int>> opened;
    SetOpenObjectEditorHook([&](int kind, const QString& name, int db) { opened.append({kind, name, db}); });
    ToDoItem child;
    child.ObjectType = 0;
    child.ObjectName = "CHILD";
    window->ToDoObject()->AppendItem(child);
    window->RefreshExecute();
    SelectRow(0);
    QTest::keyClick(window->TODOItems(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], std::make_tuple(0, QString("CHILD"), fixture.index));

    // A closed database: the command is off.
    objects->CloseDatabase(fixture.index);
    window->UpdateActions();
    EXPECT_FALSE(Action("GoObjectAction")->isEnabled());
}

// A second list writes to the same file, and the window shows nothing new until F5 reloads it from
// the file.
TEST_F(ToDoListWindowTest, RefreshShowsItemsOthersAdded)
{
    TTDObject other(window->ToDoObject()->FileName(), fixture.index);
    ToDoItem item;
    item.Text = "from elsewhere";
    other.AppendItem(item);
    EXPECT_EQ(window->TODOItems()->topLevelItemCount(), 0);
    QTest::keyClick(window->TODOItems(), Qt::Key_F5);
    ASSERT_EQ(window->TODOItems()->topLevelItemCount(), 1);
    EXPECT_EQ(window->TODOItems()->topLevelItem(0)->text(tcText), "from elsewhere");
}

// Types one character as one key event, whatever number of UTF-16 units it takes.
void TypeCharacter(QWidget* w, const QString& character)
{
    // One key event carries the whole character, so a surrogate pair arrives as a single insertion
    // rather than two halves.
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, character, Qt::NoModifier);
}

// The record keeps 255 bytes of UTF-8. The item dialog refuses what is typed or pasted past that, whole
// characters, so that what it shows is what the list keeps: a character across byte 255 was cut in
// two, or stored while the dialog still showed it.
TEST_F(ToDoListWindowTest, ItemTextStopsAtWhatTheRecordKeeps)
{
    const QString a253(253, QLatin1Char('a')), a254(254, QLatin1Char('a'));
    const QString e = QString::fromUtf8("\xC3\xA9"), euro = QString::fromUtf8("\xE2\x82\xAC"),
                  smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        const char* name;
        QString start;       // typed key by key
        QStringList then;    // characters typed one by one after it
        QString pasted;      // then pasted
        QString kept;
    } cases[] = {
        {"a two-byte character across byte 255, then one that fits", a254, {e, "b"}, {}, a254 + "b"},
        {"a two-byte character ending on byte 255", a253, {e, "c"}, {}, a253 + e},
        {"a four-byte character across byte 255", a254, {smile}, {}, a254},
        {"a paste across byte 255 keeps its whole characters that fit", "x", {}, QString(84, euro[0]) + euro + euro,
         "x" + QString(84, euro[0])},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = window->ToDoObject()->Count();
        QString shown;
        // Insert opens the dialog modally and keyClick blocks until it closes. The zero-delay
        // timer therefore runs inside the dialog's event loop, where it types, pastes, records the
        // shown text and presses OK.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TTDEditor*>(QApplication::activeModalWidget());
            if (!d) {
                ADD_FAILURE() << "no item dialog";
                return;
            }
            QPlainTextEdit* memo = d->Memo1();
            memo->setFocus();
            QTest::keyClicks(memo, c.start);
            for (const QString& ch : c.then)
                TypeCharacter(memo, ch);
            if (!c.pasted.isEmpty()) {
                QApplication::clipboard()->setText(c.pasted);
                QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
            }
            shown = memo->toPlainText();
            QTest::mouseClick(d->findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
        });
        QTest::keyClick(window->TODOItems(), Qt::Key_Insert);
        EXPECT_EQ(shown.toStdString(), c.kept.toStdString());
        ASSERT_EQ(window->ToDoObject()->Count(), before + 1);
        // A fresh list rereads the file, which confirms that the saved text equals what the dialog
        // showed and not only the in-memory copy.
        TTDObject reread(window->ToDoObject()->FileName(), fixture.index);
        bool found = false;
        for (int i = 0; i < reread.Count(); ++i)
            found = found || reread.ItemAt(i).Text == c.kept;
        EXPECT_TRUE(found) << "the list keeps what the dialog showed";
        EXPECT_LE(c.kept.toUtf8().size(), 255);
    }
}

} // namespace
