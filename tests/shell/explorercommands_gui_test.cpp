// The explorer's commands on real databases: dropping, editing and duplicating objects, the editor
// registry, dropping and unregistering databases, and the delayed previews below the object view.
#include <QAction>
#include <QFile>
#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/Logger.h"
#include "editors/BaseEditor.h"
#include "editors/EditException.h"
#include "editors/ObjectEditors.h"
#include "core/Options.h"
#include "core/CustomEvents.h"
#include "model/DBObjects.h"
#include "platform/ibx/IBTable.h"
#include "windowbase/ObjectEditorRegistry.h"
#include "sqltools/InputQuery.h"
#include "sqltools/SQL_Editor.h"
#include "sqltools/SynEditKestrin.h"
#include "support/CaseName.h"
#include "support/DbFixture.h"
#include "ShellFixture.h"

namespace {

using shelltest::ClickToolButton;
using shelltest::Workbench;

// CHILD with a foreign key and triggers, a procedure, a generator whose name holds a quote, the
// tables Foo and FOO, a keyword as a table name, and BIG of 100,000 rows.
void BuildCommandsSchema(ksntest::TempDatabase& db, bool big = false)
{
    // Foo and FOO are distinct tables: the quoted name keeps its case, while the unquoted one is
    // stored in upper case. ORDER is a keyword, so it can only be created quoted. With big, BIG is
    // filled from five copies of DIGITS 0 to 9, giving 10^5 = 100,000 combinations: digits
    // 0,0,0,0,0 give ID 1, and 9,9,9,9,9 give 99999 + 1 = 100000.
    db.ExecAll({
        "create table PARENT (ID integer not null primary key)",
        "create table CHILD (ID integer not null primary key, PARENT_ID integer references PARENT(ID), "
        "NAME varchar(30) default 'x', AMOUNT numeric(10,2))",
        "create trigger CHILD_BI for CHILD before insert as begin end",
        "create trigger CHILD_AU for CHILD after update as begin end",
        "create procedure P_ONE returns (X integer) as begin X = 1; suspend; end",
        "create generator \"gen'q\"",
        "create table \"Foo\" (A integer)",
        "create table FOO (B integer)",
        "create table \"ORDER\" (C integer)",
    });
    if (big) {
        db.ExecAll({"create table DIGITS (D integer)", "create table BIG (ID integer)"});
        for (int d = 0; d < 10; ++d)
            db.Exec(QStringLiteral("insert into DIGITS values (%1)").arg(d));
        db.Exec("insert into BIG select a.D*10000+b.D*1000+c.D*100+d.D*10+e.D+1 from DIGITS a, DIGITS b, "
                "DIGITS c, DIGITS d, DIGITS e");
    }
}

// The schema is built in Start rather than in SetUp, so a test can ask for the large table or
// create objects of its own first. Work is the only registration, so its index is 0, the DBIndex
// the editor tests expect.
class ExplorerCommands : public ::testing::Test {
protected:
    void Start(bool big = false)
    {
        BuildCommandsSchema(db, big);
        wb.Register("Work", db.Path());
        wb.home.Store().Options().General.ConfirmExit = false;
        wb.Start();
        wb.Expand(wb.DatabaseNode("Work"));
    }
    // Besides expanding the folder, this makes it current, which fills the icon view and makes the
    // commands act on that folder's objects.
    QTreeWidgetItem* Folder(const QString& caption)
    {
        QTreeWidgetItem* folder = wb.Expand(Workbench::Child(wb.DatabaseNode("Work"), caption));
        wb.Tree()->setCurrentItem(folder);
        return folder;
    }
    QListWidget* Icons() const { return wb.Icons(); }
    QStringList ViewCaptions() const { return wb.ViewCaptions(); }
    // Matching is exact and case-sensitive, so Foo and FOO are different items; the result is
    // false when the caption is not listed.
    bool SelectItem(const QString& caption)
    {
        const auto found = Icons()->findItems(caption, Qt::MatchExactly);
        if (found.isEmpty())
            return false;
        Icons()->setCurrentItem(found.first());
        return true;
    }
    QAction* Action(const char* name) const { return wb.explorer->Action(name); }
    // Count runs on the fixture's own attachment rather than the workbench's, so it sees the
    // workbench's work only once that work is committed.
    int Count(const QString& sql) { return db.Scalar(sql).toInt(); }

    ksntest::TempDatabase db;
    Workbench wb;
};

// Each case sets NoQuotes, selects the object in the icon view and scripts one answer. The
// question shows the name double-quoted, defaults to No and is the only message. With Yes the
// object leaves the view; with No it stays.
TEST_F(ExplorerCommands, DropsAskFirstAndDropExactlyTheNamedObject)
{
    Start();
    struct Case {
        const char* name;
        const char* folder;
        const char* object;
        bool noQuotes;
        int answer;
        const char* question;
        const char* gone;   // count query that must give 0 afterwards (1 when the answer was No)
        const char* kept;   // count query that must still give 1
    } cases[] = {
        {"generator with a quote", "Generators", "gen'q", true, mrYes,
         "Are you sure you want to drop generator \"gen'q\" ?",
         "select count(*) from rdb$generators where rdb$generator_name='gen''q'", nullptr},
        {"mixed case with NoQuotes on", "Tables", "Foo", true, mrYes,
         "Are you sure you want to drop table \"Foo\" ?",
         "select count(*) from rdb$relations where rdb$relation_name='Foo'",
         "select count(*) from rdb$relations where rdb$relation_name='FOO'"},
        {"keyword as a name", "Tables", "ORDER", false, mrYes, "Are you sure you want to drop table \"ORDER\" ?",
         "select count(*) from rdb$relations where rdb$relation_name='ORDER'", nullptr},
        {"answer No", "Procedures", "P_ONE", false, mrNo, "Are you sure you want to drop procedure \"P_ONE\" ?",
         nullptr, "select count(*) from rdb$procedures where rdb$procedure_name='P_ONE'"},
    };
    // The gone and kept queries write gen'q as 'gen''q', because SQL doubles a quote inside a
    // string literal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the mixed-case case FOO must survive, so the drop statement has to name Foo in quotes
        // even with NoQuotes on.
        MutableOptions().General.NoQuotes = c.noQuotes;
        Folder(c.folder);
        ASSERT_TRUE(SelectItem(c.object));
        // Earlier cases' messages are cleared first, so index 0 is this case's question.
        wb.answers.Clear();
        wb.answers.AnswerMessages({c.answer});
        Action("DropObjectAction")->trigger();
        ASSERT_GE(wb.answers.Messages().size(), 1);
        const TMessageRequest& ask = wb.answers.Messages()[0];
        EXPECT_EQ(ask.Text, c.question);
        EXPECT_EQ(ask.Caption, "Warning");
        EXPECT_EQ(ask.DefaultButton, mbNo);
        // Once the question has been checked, any further message, such as an error, fails here
        // and prints its text.
        EXPECT_EQ(wb.answers.Messages().size(), 1) << qPrintable(wb.answers.Messages().last().Text);
        if (c.gone)
            EXPECT_EQ(Count(c.gone), 0);
        if (c.kept)
            EXPECT_EQ(Count(c.kept), 1);
        EXPECT_EQ(ViewCaptions().contains(c.object), c.answer != mrYes);
    }
}

// Dropping through a tree node asks the same question, then removes only that node. FOO's node and
// table stay, and Foo is no longer the selected object.
TEST_F(ExplorerCommands, DropThroughATreeNodeDropsThatObjectAndRemovesItsNode)
{
    Start();
    QTreeWidgetItem* tables = Folder("Tables");
    QTreeWidgetItem* node = Workbench::Child(tables, "Foo");
    ASSERT_NE(node, nullptr);
    wb.Tree()->setCurrentItem(node);
    wb.answers.AnswerMessages({mrYes});
    Action("DropObjectAction")->trigger();
    ASSERT_EQ(wb.answers.Messages().size(), 1) << qPrintable(wb.answers.Messages().last().Text);
    EXPECT_EQ(wb.answers.Messages()[0].Text, "Are you sure you want to drop table \"Foo\" ?");
    EXPECT_EQ(Count("select count(*) from rdb$relations where rdb$relation_name='Foo'"), 0);
    EXPECT_EQ(Count("select count(*) from rdb$relations where rdb$relation_name='FOO'"), 1);
    EXPECT_EQ(Workbench::Child(tables, "Foo"), nullptr);
    EXPECT_NE(Workbench::Child(tables, "FOO"), nullptr);
    EXPECT_NE(wb.explorer->SelectedObjectName(), "Foo");
}

TEST_F(ExplorerCommands, EditOfASystemTableOpensNoWindow)
{
    Start();
    // A system table's name is refused with an error before any window opens.
    wb.explorer->OpenObjectEditor(0, "RDB$RELATIONS", 0);
    ASSERT_EQ(wb.answers.Messages().size(), 1);
    EXPECT_EQ(wb.answers.Messages()[0].Text, "You can not edit system table structure.");
    EXPECT_EQ(wb.answers.Messages()[0].Type, TMsgDlgType::Error);
    EXPECT_TRUE(wb.main->ChildWindows().isEmpty());
}

TEST_F(ExplorerCommands, SQLEditorAndExecuteProcedureOpenSQLEditors)
{
    Start();
    Folder("Procedures");
    ASSERT_TRUE(SelectItem("P_ONE"));
    // Execute Procedure is triggered first, so ChildWindows lists its editor first, in procedure
    // mode on P_ONE; the plain SQL editor comes second. Both work on index 0.
    Action("ExecProcAction")->trigger();
    Action("OpenSQLEditorAction")->trigger();
    EXPECT_TRUE(wb.answers.Messages().isEmpty());
    QList<TSQLEditor*> editors;
    for (QWidget* w : wb.main->ChildWindows())
        if (auto* e = qobject_cast<TSQLEditor*>(w))
            editors << e;
    ASSERT_EQ(editors.size(), 2);
    EXPECT_TRUE(editors[0]->ProcedureMode);
    EXPECT_EQ(editors[0]->ProcedureName, "P_ONE");
    EXPECT_EQ(editors[0]->DBIndex, 0);
    EXPECT_FALSE(editors[1]->ProcedureMode);
    EXPECT_EQ(editors[1]->DBIndex, 0);
}

// Editors come from a creator registered per object type; the procedure here is type 2.
TEST_F(ExplorerCommands, EditorsComeFromTheRegistry)
{
    Start();
    Folder("Procedures");
    ASSERT_TRUE(SelectItem("P_ONE"));
    // No creator registered: the command says so.
    Action("EditObjectAction")->trigger();
    ASSERT_EQ(wb.answers.Messages().size(), 1);
    EXPECT_EQ(wb.answers.Messages()[0].Text, "There is no editor for objects of type 2.");

    QList<TObjectEditorRequest> requests;
    // The creator records each request and returns a bare widget, which the workbench shows as a
    // child window.
    RegisterObjectEditor(2, [&](const TObjectEditorRequest& r) {
        requests << r;
        return new QWidget;
    });
    // Every Edit (a double click too) opens a window of its own.
    Action("EditObjectAction")->trigger();
    // Emitting the double-click signal directly opens a second window for the same object, without
    // a mouse event.
    emit Icons()->itemDoubleClicked(Icons()->currentItem());
    Action("NewObjectAction")->trigger();
    // The creator is replaced by an empty one before the checks, because the registry outlives
    // this test while the lambda refers to the local requests list.
    RegisterObjectEditor(2, {});
    ASSERT_EQ(requests.size(), 3);
    EXPECT_FALSE(requests[0].IsNew);
    EXPECT_EQ(requests[0].ObjectName, "P_ONE");
    EXPECT_EQ(requests[0].DBIndex, 0);
    EXPECT_EQ(requests[0].SQLDialect, 3);
    // The request carries the tree node that was current, here the Procedures folder that Folder
    // made current.
    EXPECT_EQ(requests[0].ExplorerNode, wb.Tree()->currentItem());
    EXPECT_TRUE(requests[2].IsNew);
    EXPECT_TRUE(requests[2].ObjectName.isEmpty());
    EXPECT_EQ(wb.main->ChildWindows().size(), 3);
}

TEST_F(ExplorerCommands, DuplicateCreatesTheCopyAndRecordsIt)
{
    Start();
    // Recording starts on index 0 before the duplicate, so the statement that creates the copy
    // ends up in the script.
    ActionLogger()->StartRecording(0);
    Folder("Tables");
    ASSERT_TRUE(SelectItem("CHILD"));
    QString answer = "CHILD2";
    // The handler takes the place of the input dialog. It checks the caption, the prompt and the
    // empty default, writes answer into value and returns true as an OK. The previous handler is
    // kept so it can be put back at the end.
    auto previous = SetInputQueryHandler([&](const QString& caption, const QString& prompt, QString& value) {
        EXPECT_EQ(caption, "Enter new object name");
        EXPECT_EQ(prompt, "Object Name:");
        EXPECT_TRUE(value.isEmpty());
        value = answer;
        return true;
    });
    Action("DuplicateObjectAction")->trigger();
    EXPECT_TRUE(wb.answers.Messages().isEmpty()) << qPrintable(wb.answers.Messages().value(0).Text);
    // The inner query orders the fields by position, and LIST joins their trimmed names with
    // commas. Equal strings mean CHILD2 has CHILD's fields in the same order.
    const QString columns = "select list(trim(rdb$field_name), ',') from (select rdb$field_name from "
                            "rdb$relation_fields where rdb$relation_name='%1' order by rdb$field_position)";
    EXPECT_EQ(db.Scalar(columns.arg("CHILD2")), db.Scalar(columns.arg("CHILD")));
    EXPECT_TRUE(ViewCaptions().contains("CHILD2"));
    EXPECT_TRUE(ActionLogger()->GetScript(0).join("\n").contains("CHILD2"));

    // An empty name goes to the server, whose error is shown.
    ASSERT_TRUE(SelectItem("CHILD"));
    // The workbench does not catch an empty name: the statement goes to the server, and the
    // server's error is the single message.
    answer.clear();
    Action("DuplicateObjectAction")->trigger();
    ASSERT_EQ(wb.answers.Messages().size(), 1);
    EXPECT_EQ(wb.answers.Messages()[0].Type, TMsgDlgType::Error);
    EXPECT_FALSE(wb.answers.Messages()[0].Text.isEmpty());
    SetInputQueryHandler(previous);
}

// Selecting starts the delay timer instead of loading at once. PreviewLoaded(n) tells when page n
// has been filled: 0 is Metadata, 1 is Data and 2 is Description.
TEST_F(ExplorerCommands, PreviewShowsTheDDLAfterTheDelayAndTheDataTabOnlyForRelations)
{
    Start();
    QTabWidget* pages = wb.explorer->PagesMeta();
    auto* sqlText = wb.explorer->findChild<TSynEditKestrin*>("SQLText");
    Folder("Tables");
    ASSERT_TRUE(SelectItem("CHILD"));
    EXPECT_TRUE(wb.explorer->ExtrasTimer()->isActive());
    QTRY_VERIFY(wb.explorer->PreviewLoaded(0));
    EXPECT_TRUE(sqlText->Text().contains("CREATE TABLE CHILD")) << qPrintable(sqlText->Text());
    EXPECT_TRUE(sqlText->ReadOnly());
    EXPECT_FALSE(sqlText->GutterVisible());
    // Tab 1, Data, is visible for a table.
    EXPECT_TRUE(pages->isTabVisible(1));

    // The Data page of a table, then a procedure: back to Metadata, the Data tab hidden.
    pages->setCurrentIndex(1);
    QTRY_VERIFY(wb.explorer->PreviewLoaded(1));
    // Loading the data page makes the TranDV transaction active, and moving to another folder ends
    // it.
    EXPECT_TRUE(wb.explorer->TranDV()->Active());
    Folder("Procedures");
    EXPECT_FALSE(wb.explorer->TranDV()->Active());
    ASSERT_TRUE(SelectItem("P_ONE"));
    QTRY_VERIFY(wb.explorer->PreviewLoaded(0));
    // A procedure has no data page, so the current page returns to 0 and tab 1 is hidden.
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_FALSE(pages->isTabVisible(1));
    EXPECT_TRUE(sqlText->Text().contains("P_ONE"));

    // Description page.
    pages->setCurrentIndex(2);
    QTRY_VERIFY(wb.explorer->PreviewLoaded(2));
}

// The data preview shows each row on one line, its values whole: phone numbers and timestamps hold
// blanks, and a wrapped value showed only its first part.
TEST_F(ExplorerCommands, DataPreviewShowsValuesWholeOnOneLine)
{
    // The table is created before Start so it is among the listed tables. The Data page is chosen
    // before the selection so that the first load is the data preview.
    db.ExecAll({"create table PHONES (PHONE varchar(20), SEEN timestamp)",
                "insert into PHONES values ('(408) 555-1234 x 22', timestamp '2024-12-31 10:11:12')"});
    Start();
    Folder("Tables");
    wb.explorer->PagesMeta()->setCurrentIndex(1);
    ASSERT_TRUE(SelectItem("PHONES"));
    QTRY_VERIFY(wb.explorer->PreviewLoaded(1));
    auto* grid = wb.explorer->findChild<QTableView*>("DataGrid");
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->model()->rowCount(), 1);
    const QFontMetrics fm(grid->font());
    for (int c = 0; c < 2; ++c) {
        const QString text = grid->model()->index(0, c).data().toString();
        // Each column must be at least as wide as its value's text in the grid's font, and the row
        // must be shorter than two text lines, so no value is wrapped or cut.
        EXPECT_GE(grid->columnWidth(c), fm.horizontalAdvance(text)) << text.toStdString();
    }
    EXPECT_LT(grid->rowHeight(0), 2 * fm.height());
}

// A UTF8 database registered WIN1252 with a row past the first chunk that holds a character WIN1252
// lacks: scrolling the data preview to it shows the rows before it, and the server's error is told.
TEST_F(ExplorerCommands, DataPreviewScrolledToARowTheServerCannotGiveTellsIt)
{
    // The unreadable row lies 200 rows into the second chunk, and the table holds 10 more rows
    // after it.
    constexpr int bad = TIBDataSet::FetchChunk + 200;
    db.ExecAll(ksntest::UngivenRowTable(bad + 10, bad));
    BuildSchema(db);
    // Register returns the new registration's index, which SetCharset uses to give it WIN1252.
    wb.dbList->SetCharset(wb.Register("Work", db.Path()), QStringLiteral("WIN1252"));
    wb.home.Store().Options().General.ConfirmExit = false;
    wb.Start();
    wb.Expand(wb.DatabaseNode("Work"));
    Folder("Tables");
    wb.explorer->PagesMeta()->setCurrentIndex(1);
    ASSERT_TRUE(SelectItem("T"));
    QTRY_VERIFY(wb.explorer->PreviewLoaded(1));
    auto* grid = wb.explorer->findChild<QTableView*>("DataGrid");
    ASSERT_TRUE(grid);
    // The first load fetches exactly one chunk and shows no error, because the bad row is not in
    // it.
    EXPECT_EQ(grid->model()->rowCount(), TIBDataSet::FetchChunk);
    EXPECT_TRUE(wb.answers.Messages().isEmpty());
    grid->scrollToBottom();
    // Scrolling to the bottom fetches further rows. Fetching stops at the row before the bad one,
    // bad - 1 rows, and a single message carries the server's transliteration error.
    QTRY_COMPARE(grid->model()->rowCount(), bad - 1);
    QTRY_COMPARE(wb.answers.Messages().size(), 1);
    EXPECT_TRUE(wb.answers.Messages()[0].Text.contains(QStringLiteral("transliterate"))) << wb.answers.Messages()[0].Text.toStdString();
}

// A row of the first chunk that the server cannot give: the data page shows the rows before it, then
// the server's message; selecting the table again reads the same.
struct DataPreviewUngivenCase {
    // overServer runs the case over a server connection instead of a direct file path. rowsBefore
    // is the number of rows that precede the one the server cannot give.
    const char* name;
    bool overServer;
    QStringList ddl;
    const char* charset;
    const char* message;
    int rowsBefore;
};

// In the division case, Q is 100 / (ID - 2), which divides by zero at ID 2, so only ID 1 is shown
// before the error.
const DataPreviewUngivenCase kDataPreviewUngivenCases[] = {
    {"a character the registration lacks", false, ksntest::UngivenRowsBig(3000, {3, 1500}), "WIN1252", "Cannot transliterate", 2},
    {"a character the registration lacks over the server", true, ksntest::UngivenRowsBig(3000, {3, 1500}), "WIN1252",
     "Cannot transliterate", 2},
    {"a computed column dividing by zero", false,
     ksntest::UngivenRowsBig(3000, {}) + QStringList{"alter table BIG add Q computed by (100 / (ID - 2))"}, "UTF8",
     "divide by zero", 1},
};

class ExplorerDataPreviewUngiven : public testing::TestWithParam<DataPreviewUngivenCase> {
protected:
    ksntest::TempDatabase db;
    Workbench wb;
};

TEST_P(ExplorerDataPreviewUngiven, ShowsTheRowsBeforeItThenTheServersMessage)
{
    const DataPreviewUngivenCase& c = GetParam();
    db.ExecAll(c.ddl);
    QString path = db.Path();
    ksntest::ServerInfo server;
    if (c.overServer) {
        server = ksntest::RequireServer();
        // Without a reachable server, the test returns here and ends without any check.
        if (!server.valid())
            return;
        // Before the server is given the connection string, the fixture detaches and the file is
        // opened to read and write by others, so the server's process can open it.
        db.Detach();
        QFile::setPermissions(db.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
        path = server.ConnectionString(db.Path());
    }
    // The charset, and for the server case the user and password, are set on the registration
    // before Start reads it.
    const int index = wb.Register("Work", path);
    wb.dbList->SetCharset(index, QString::fromLatin1(c.charset));
    if (c.overServer) {
        wb.dbList->SetUserName(index, server.user);
        wb.dbList->SetUserPassword(index, server.password);
    }
    wb.home.Store().Options().General.ConfirmExit = false;
    wb.Start();
    wb.Expand(wb.DatabaseNode("Work"));
    wb.Tree()->setCurrentItem(wb.Expand(Workbench::Child(wb.DatabaseNode("Work"), "Tables")));
    wb.explorer->PagesMeta()->setCurrentIndex(1);
    auto* grid = wb.explorer->findChild<QTableView*>("DataGrid");
    ASSERT_TRUE(grid);
    // The same selection is made twice, and the second pass must show the same rows and the same
    // single message.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first selection" : "selected again");
        wb.answers.Clear();
        // Clearing the selection and the current item first makes selecting BIG a real change of
        // current item on the second pass too, so the preview loads again.
        wb.Icons()->clearSelection();
        wb.Icons()->setCurrentItem(nullptr);
        const auto found = wb.Icons()->findItems("BIG", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        wb.Icons()->setCurrentItem(found.first());
        // The load waits for the preview delay, so the check waits for the message.
        QTRY_COMPARE(wb.answers.Messages().size(), 1);
        EXPECT_TRUE(wb.answers.Messages()[0].Text.contains(QString::fromLatin1(c.message)))
            << wb.answers.Messages()[0].Text.toStdString();
        EXPECT_TRUE(wb.explorer->PreviewLoaded(1));
        // The first column of the last shown row holds its number, so ID rowsBefore is shown and
        // the next ID is not.
        ASSERT_EQ(grid->model()->rowCount(), c.rowsBefore);
        EXPECT_EQ(grid->model()->index(c.rowsBefore - 1, 0).data().toString(), QString::number(c.rowsBefore));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExplorerDataPreviewUngiven, ::testing::ValuesIn(kDataPreviewUngivenCases),
                         ksntest::CaseName());

// Five quick selections each restart the delay, so only one metadata preview is loaded.
TEST_F(ExplorerCommands, QuickSelectionsLoadOnePreviewAndNoneWithMetadataViewOff)
{
    Start();
    Folder("Tables");
    const int before = wb.explorer->PreviewLoadCount();
    for (const char* name : {"CHILD", "FOO", "Foo", "ORDER", "PARENT"})
        ASSERT_TRUE(SelectItem(name));
    QTRY_VERIFY(wb.explorer->PreviewLoaded(0));
    EXPECT_EQ(wb.explorer->PreviewLoadCount() - before, 1);

    // Event 1011 (an editor compiled and closed) reloads the preview.
    QCoreApplication::postEvent(wb.explorer, new QEvent(QEvent::Type(ObjectCompiledEvent)));
    // Posting ObjectCompiledEvent to the explorer makes it load the preview once more.
    QTRY_COMPARE(wb.explorer->PreviewLoadCount() - before, 2);

    // With the Metadata view off, selections load nothing. The count is compared only after the
    // timer has stopped and pending events have run.
    Action("ViewMetaAction")->trigger();
    ASSERT_FALSE(Action("ViewMetaAction")->isChecked());
    const int off = wb.explorer->PreviewLoadCount();
    for (const char* name : {"CHILD", "FOO"})
        ASSERT_TRUE(SelectItem(name));
    QTRY_VERIFY(!wb.explorer->ExtrasTimer()->isActive());
    QCoreApplication::processEvents();
    EXPECT_EQ(wb.explorer->PreviewLoadCount(), off);
}

TEST_F(ExplorerCommands, DataPreviewOfALargeTableFetchesOneChunk)
{
    // BIG holds 100,000 rows; the data preview fetches one chunk and leaves the rest for later
    // fetches.
    Start(true);
    Folder("Tables");
    ASSERT_TRUE(SelectItem("BIG"));
    wb.explorer->PagesMeta()->setCurrentIndex(1);
    QTRY_VERIFY(wb.explorer->PreviewLoaded(1));
    EXPECT_EQ(wb.explorer->TableDV()->rowCount(), TIBDataSet::FetchChunk);
    EXPECT_TRUE(wb.explorer->TableDV()->canFetchMore());
}

TEST_F(ExplorerCommands, RefreshReloadsThePreview)
{
    Start();
    Folder("Tables");
    ASSERT_TRUE(SelectItem("CHILD"));
    QTRY_VERIFY(wb.explorer->PreviewLoaded(0));
    const int before = wb.explorer->PreviewLoadCount();
    // Refresh reloads at once: the count rises right after the trigger without any wait, and the
    // same object stays selected.
    Action("ViewRefreshAction")->trigger();
    EXPECT_EQ(wb.explorer->PreviewLoadCount(), before + 1);
    EXPECT_EQ(wb.explorer->SelectedObjectName(), "CHILD");
}

// Closing a database asks each window with work pending on it, as the window's own close does; the answer
// decides what a second attachment sees, and Cancel keeps the database open.
TEST_F(ExplorerCommands, CloseDatabaseAsksTheWindowsWithOpenTransactions)
{
    // The cases run in this order on purpose. Cancel leaves the same editor and its uncommitted
    // insert for the next case. No rolls the insert back, so 7 can be inserted again by a new
    // editor. Yes commits. If Yes came before No, the later insert of 7 would meet the primary key
    // on PARENT.ID.
    Start();
    struct Case { const char* name; int answer; const char* rows; bool closed; };
    const Case cases[] = {
        {"Cancel keeps the window, its work and the database", mrCancel, "0", false},
        {"No rolls the window's work back", mrNo, "0", true},
        {"Yes commits it", mrYes, "1", true},
    };
    QPointer<TSQLEditor> editor;
    for (const Case& c : cases) {
        QTreeWidgetItem* node = wb.DatabaseNode("Work");
        // The QPointer becomes null once the editor window is deleted, so a new editor is opened,
        // and the row inserted again, only after a case that closed the database.
        if (!editor) {
            wb.Expand(node);
            wb.Tree()->setCurrentItem(node);
            Action("OpenSQLEditorAction")->trigger();
            for (QWidget* w : wb.main->ChildWindows())
                if (auto* e = qobject_cast<TSQLEditor*>(w); e && !e->IsClosed())
                    editor = e;
            ASSERT_TRUE(editor) << c.name;
            editor->SQLText->SetText("insert into PARENT values (7)");
            editor->ExecQueryActionExecute();
            // The query runs in the background, and up to 30 seconds are allowed for it to finish.
            QTRY_VERIFY_WITH_TIMEOUT(!editor->IsRunning(), 30000);
            ASSERT_TRUE(editor->Tran->Active()) << c.name;
        }
        wb.Tree()->setCurrentItem(node);
        wb.answers.Clear();
        wb.answers.AnswerMessages({c.answer});
        Action("DatabaseCloseAction")->trigger();
        ASSERT_EQ(wb.answers.Messages().size(), 1) << c.name;
        EXPECT_EQ(wb.answers.Messages()[0].Text, "Commit Work ?") << c.name;
        EXPECT_EQ(DBObjects()->IsDatabaseOpen(0), !c.closed) << c.name;
        if (c.closed)
            QTRY_VERIFY(!editor);
        else
            EXPECT_TRUE(editor && editor->Tran->Active()) << c.name;
        // The row is counted through the fixture's attachment, so it shows only after Yes has
        // committed it.
        EXPECT_EQ(Count("select count(*) from PARENT where ID = 7"), QString(c.rows).toInt()) << c.name;
    }
}

// A new object's editor opens with the focus in the field its name is typed into.
TEST_F(ExplorerCommands, NewObjectEditorsOpenWithTheFocusOnTheName)
{
    // The guard object is held for the whole test. Each New must open exactly one editor, whose
    // name field takes the focus.
    const shelltest::ObjectEditorsRegistered editors;
    Start();
    // The main window is made active so that QApplication reports a focus widget inside it.
    QApplication::setActiveWindow(wb.main.get());
    for (const char* folder : {"Tables", "Views", "Procedures", "Triggers", "Domains", "Generators",
                               "User-defined Functions", "Exceptions"}) {
        ASSERT_TRUE(Workbench::Child(wb.DatabaseNode("Work"), folder)) << folder;
        Folder(folder);
        const int before = wb.main->ChildWindows().size();
        Action("NewObjectAction")->trigger();
        ASSERT_EQ(wb.main->ChildWindows().size(), before + 1) << folder;
        auto* editor = qobject_cast<TBaseObjectEditor*>(wb.main->ChildWindows().last());
        ASSERT_TRUE(editor && editor->NameField()) << folder;
        QTRY_COMPARE(QApplication::focusWidget(), editor->NameField());
        // Each editor is closed before the next folder, so the count of child windows starts from
        // the same value on every pass.
        editor->CloseWindow();
    }
}

// Dropping a generator that a trigger uses passes its statement and is refused at the commit; the
// workbench's transaction must not keep the refused drop, which hid the generator from every other
// attachment until the database was closed.
TEST_F(ExplorerCommands, ADropRefusedAtItsCommitLeavesTheObjectToOtherAttachments)
{
    // The trigger uses G_EMP, so the server refuses the drop at commit. Two messages follow: the
    // question, then an error naming one dependency.
    db.ExecAll({"create table EMP (ID integer, NAME varchar(10))", "create generator G_EMP",
                "create trigger EMP_BI for EMP before insert as begin new.ID = gen_id(G_EMP, 1); end"});
    Start();
    Folder("Generators");
    ASSERT_TRUE(SelectItem("G_EMP"));
    wb.answers.AnswerMessages({mrYes});
    Action("DropObjectAction")->trigger();
    ASSERT_EQ(wb.answers.Messages().size(), 2);
    EXPECT_EQ(wb.answers.Messages()[1].Type, TMsgDlgType::Error);
    EXPECT_TRUE(wb.answers.Messages()[1].Text.contains("there are 1 dependencies"))
        << qPrintable(wb.answers.Messages()[1].Text);
    EXPECT_TRUE(ViewCaptions().contains("G_EMP"));
    // Another attachment (the fixture's own) goes on using the generator.
    EXPECT_NO_THROW(db.Exec("insert into EMP (NAME) values ('x')"));
    // The trigger took the ID from the generator, which gives 1 on its first use.
    EXPECT_EQ(db.Scalar("select ID from EMP"), "1");

    // The workbench goes on too: the trigger dropped first, the generator can go.
    for (const auto& [folder, object] : {std::pair{"Triggers", "EMP_BI"}, std::pair{"Generators", "G_EMP"}}) {
        // Once the trigger has been dropped, dropping the generator brings only the question: one
        // message for each drop.
        Folder(folder);
        ASSERT_TRUE(SelectItem(object));
        wb.answers.Clear();
        wb.answers.AnswerMessages({mrYes});
        Action("DropObjectAction")->trigger();
        EXPECT_EQ(wb.answers.Messages().size(), 1) << qPrintable(wb.answers.Messages().last().Text);
    }
    EXPECT_EQ(Count("select count(*) from rdb$generators where rdb$generator_name = 'G_EMP'"), 0);
}

// The Metadata preview shows an object as the database holds it now: after its editor compiled a
// change (the editor still open), after Refresh when another attachment changed it, and after
// Compile and Close.
TEST_F(ExplorerCommands, PreviewShowsTheObjectAsTheDatabaseHoldsItNow)
{
    const shelltest::ObjectEditorsRegistered editors;
    db.ExecAll({"create exception E_ONE 'first text'", "create exception E_TWO 'other'"});
    Start();
    wb.main->resize(1024, 768);
    auto* sqlText = wb.explorer->findChild<TSynEditKestrin*>("SQLText");
    Folder("Exceptions");
    // clickItem scrolls the item into view and clicks it with the real mouse. It then requires the
    // item to be selected and the Metadata preview to be loaded.
    auto clickItem = [&](const QString& caption) {
        const auto found = Icons()->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << qPrintable(caption);
        Icons()->scrollToItem(found.first());
        QTest::mouseClick(Icons()->viewport(), Qt::LeftButton, {}, Icons()->visualItemRect(found.first()).center());
        ASSERT_EQ(wb.explorer->SelectedObjectName(), caption);
        QTRY_VERIFY(wb.explorer->PreviewLoaded(0));
    };
    clickItem("E_ONE");
    ASSERT_TRUE(sqlText->Text().contains("first text")) << qPrintable(sqlText->Text());

    // Compile with the editor left open, then the object selected again.
    Action("EditObjectAction")->trigger();
    auto* editor = qobject_cast<TExceptionEditor*>(wb.main->ChildWindows().last());
    ASSERT_TRUE(editor);
    editor->ExText()->setFocus();
    // Ctrl+A selects the whole text, so the typed text replaces it.
    QTest::keyClick(editor->ExText(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor->ExText(), "compiled text");
    // Compiling with the editor left open must bring no message and must store the new text.
    ClickToolButton(editor, editor->CompileAction());
    EXPECT_TRUE(wb.answers.Messages().isEmpty()) << qPrintable(wb.answers.Messages().value(0).Text);
    ASSERT_EQ(db.Scalar("select rdb$message from rdb$exceptions where rdb$exception_name = 'E_ONE'"),
              "compiled text");
    // Selecting E_TWO and then E_ONE again makes E_ONE's preview load anew.
    clickItem("E_TWO");
    clickItem("E_ONE");
    EXPECT_TRUE(sqlText->Text().contains("compiled text")) << qPrintable(sqlText->Text());

    // Changed by another attachment: Refresh shows it.
    db.Exec("alter exception E_ONE 'changed elsewhere'");
    // Refresh is clicked through the main window's tool button for that action, and the selection
    // survives it.
    ClickToolButton(wb.main.get(), Action("ViewRefreshAction"));
    EXPECT_EQ(wb.explorer->SelectedObjectName(), "E_ONE");
    QTRY_VERIFY(wb.explorer->PreviewLoaded(0));
    EXPECT_TRUE(sqlText->Text().contains("changed elsewhere")) << qPrintable(sqlText->Text());

    // Compile and Close: the preview follows at once.
    editor->LoadObject();
    QTest::keyClick(editor->ExText(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor->ExText(), "closed text");
    // Save compiles and closes the editor; the preview shows the new text without any reselection
    // or Refresh.
    ClickToolButton(editor, editor->SaveAction());
    QTRY_VERIFY(sqlText->Text().contains("closed text"));
}

// ---- Databases ----

class DatabaseCommands : public ::testing::Test {
protected:
    // There is no schema or registration here: each test makes its own temporary databases and
    // registers them before Start.
    QAction* Action(const char* name) const { return wb.explorer->Action(name); }
    Workbench wb;
};

TEST_F(DatabaseCommands, DropDatabaseOnANeverOpenedNodeConnectsThenDrops)
{
    ksntest::TempDatabase db;
    BuildCommandsSchema(db);
    db.Detach();
    wb.Register("Gone", db.Path());
    wb.Start();
    wb.Tree()->setCurrentItem(wb.DatabaseNode("Gone"));
    wb.answers.AnswerMessages({mrYes});
    Action("DropDBAction")->trigger();
    // Dropping a never-opened database brings two messages: the question, defaulting to No, and
    // the confirmation. Afterwards the file, the registration and the node are all gone.
    ASSERT_EQ(wb.answers.Messages().size(), 2);
    EXPECT_EQ(wb.answers.Messages()[0].DefaultButton, mbNo);
    EXPECT_EQ(wb.answers.Messages()[1].Text, "Database dropped !");
    EXPECT_FALSE(QFile::exists(db.Path()));
    EXPECT_EQ(wb.dbList->IndexOf("Gone"), -1);
    EXPECT_EQ(wb.DatabaseNode("Gone"), nullptr);
}

TEST_F(DatabaseCommands, ConnectingTheSelectedDatabaseEnablesItsCommandsAtOnce)
{
    ksntest::TempDatabase db;
    BuildCommandsSchema(db);
    db.Detach();
    wb.Register("Work", db.Path());
    wb.Start();
    QTreeWidgetItem* node = wb.DatabaseNode("Work");
    wb.Tree()->setCurrentItem(node);
    // Before connecting, the SQL editor command is off for the selected node.
    EXPECT_FALSE(Action("OpenSQLEditorAction")->isEnabled());
    // Connecting does not change the selection: the commands of an open database follow anyway.
    wb.Expand(node);
    // Expanding connects without changing the current item, yet the commands are enabled without
    // the node being selected again.
    ASSERT_EQ(wb.Tree()->currentItem(), node);
    for (const char* name : {"OpenSQLEditorAction", "MetaExtractAction", "DatabasePropertiesAction", "DatabaseCloseAction"})
        EXPECT_TRUE(Action(name)->isEnabled()) << name;
    EXPECT_TRUE(wb.main->Action("GrantManagerAction")->isEnabled());
    EXPECT_TRUE(wb.main->Action("ExtractMetaTools")->isEnabled());
}

// Windows hold their database by its identity: removing another database asks only its question,
// and the window goes on working on its own database at its new place in the list.
TEST_F(DatabaseCommands, DropAndUnregisterLeaveTheWindowsOfOtherDatabasesAtWork)
{
    // A, B and C are registered in that order at indices 0, 1 and 2, and the editor works on C;
    // UserCount(2) counts that one window.
    ksntest::TempDatabase a, b, c;
    c.Exec("create table ONLY_IN_C (X integer)");
    a.Detach();
    wb.Register("A", a.Path());
    wb.Register("B", b.Path());
    wb.Register("C", c.Path());
    wb.Start();
    wb.Expand(wb.DatabaseNode("C"));
    TSQLEditor* editor = OpenSQLEditor(2);
    ASSERT_EQ(wb.dbList->UserCount(2), 1);
    struct Case {
        const char* action;
        const char* alias;
        const char* question;
    };
    // B is removed first and A next, so C moves from index 2 to 1 and then to 0. Each removal asks
    // only its own question.
    const Case cases[] = {
        {"UnregDBAction", "B", "Are you sure you want to unregister database ?"},
        {"DropDBAction", "A", "Dropping a database will permanently delete database file and this file cannot be restored. Continue ?"},
    };
    for (const Case& k : cases) {
        wb.answers.Clear();
        wb.answers.AnswerMessages({mrYes});
        wb.Tree()->setCurrentItem(wb.DatabaseNode(k.alias));
        Action(k.action)->trigger();
        ASSERT_GE(wb.answers.Messages().size(), 1) << k.action;
        EXPECT_EQ(wb.answers.Messages()[0].Text, k.question) << k.action;
        EXPECT_EQ(wb.dbList->IndexOf(k.alias), -1) << k.action;
    }
    EXPECT_FALSE(QFile::exists(a.Path()));
    ASSERT_EQ(wb.dbList->Count(), 1);
    // The editor's DBIndex follows C to index 0.
    EXPECT_EQ(int(editor->DBIndex), 0) << "the window moved with its database";
    wb.answers.Clear();
    editor->SQLText->SetText("insert into ONLY_IN_C values (7)");
    editor->ExecQueryActionExecute();
    QTRY_VERIFY(!editor->IsRunning());
    EXPECT_EQ(editor->StatusText(), "Query executed successfully !") << wb.answers.Messages().size();
    editor->CommitActionExecute();
    // The row is read through a new attachment by path, which shows that the commit reached C
    // itself.
    EXPECT_EQ(ksntest::ScalarIn(c.Path(), "select count(*) from ONLY_IN_C"), "1");
}

// A window that works on the database itself would lose its connection: that is said before the
// question, and nothing is removed.
TEST_F(DatabaseCommands, DropAndUnregisterRefuseBeforeAskingWhileAWindowWorksOnTheDatabase)
{
    // With an SQL editor open on Kept, both commands refuse before the question. The scripted Yes
    // is never used, and the file and the registration at index 0 remain.
    ksntest::TempDatabase db;
    wb.Register("Kept", db.Path());
    wb.Start();
    wb.Expand(wb.DatabaseNode("Kept"));
    OpenSQLEditor(0);
    wb.Tree()->setCurrentItem(wb.DatabaseNode("Kept"));
    for (const char* action : {"DropDBAction", "UnregDBAction"}) {
        wb.answers.Clear();
        wb.answers.AnswerMessages({mrYes});
        Action(action)->trigger();
        ASSERT_EQ(wb.answers.Messages().size(), 1) << action;
        EXPECT_EQ(wb.answers.Messages()[0].Text, "Close the windows that work on this database first.") << action;
    }
    EXPECT_TRUE(QFile::exists(db.Path()));
    EXPECT_EQ(wb.dbList->IndexOf("Kept"), 0);
}

TEST_F(DatabaseCommands, UnregisteringTheMiddleDatabaseKeepsTheThirdsState)
{
    ksntest::TempDatabase a, b, c;
    BuildCommandsSchema(c);
    wb.Register("A", a.Path());
    wb.Register("B", b.Path());
    wb.Register("C", c.Path());
    wb.Start();
    wb.Expand(wb.DatabaseNode("C"));
    wb.Expand(Workbench::Child(wb.DatabaseNode("C"), "Tables"));
    // C (index 2) is recording, with one logged statement, before B is unregistered. All of C's
    // state must follow it to index 1: open, tables loaded, recording, script.
    ActionLogger()->StartRecording(2);
    ActionLogger()->LogStatement(2, "create table X (A integer)", ";");
    wb.Tree()->setCurrentItem(wb.DatabaseNode("B"));
    wb.answers.AnswerMessages({mrYes});
    Action("UnregDBAction")->trigger();
    ASSERT_EQ(wb.answers.Messages().size(), 1);
    EXPECT_EQ(wb.answers.Messages()[0].Text, "Are you sure you want to unregister database ?");
    EXPECT_EQ(wb.dbList->Count(), 2);
    EXPECT_EQ(wb.dbList->GetAlias(1), "C");
    EXPECT_TRUE(DBObjects()->IsDatabaseOpen(1));
    EXPECT_TRUE(DBObjects()->IsListLoaded(1, lkTables));
    EXPECT_TRUE(ActionLogger()->IsRecording(1));
    EXPECT_TRUE(ActionLogger()->GetScript(1).join("\n").contains("create table X"));
    // The node of C still opens its folders and lists its tables.
    wb.Tree()->setCurrentItem(Workbench::Child(wb.DatabaseNode("C"), "Tables"));
    // The icon view lists CHILD for C's Tables folder, so C's node still reaches its own database.
    auto* icons = wb.explorer->findChild<QListWidget*>("IconView");
    EXPECT_FALSE(icons->findItems("CHILD", Qt::MatchExactly).isEmpty());
}

TEST_F(DatabaseCommands, StatusPanelsFollowTheSelection)
{
    ksntest::TempDatabase a, b;
    wb.Register("First", a.Path());
    wb.Register("Second", b.Path());
    wb.Start();
    wb.Expand(wb.DatabaseNode("First"));
    // A folder of an open database shows that database's alias. Selecting an unopened database
    // clears the alias and dialect panels and shows its registered path.
    wb.Tree()->setCurrentItem(Workbench::Child(wb.DatabaseNode("First"), "Tables"));
    EXPECT_EQ(wb.Panel(spAlias), "First");
    wb.Tree()->setCurrentItem(wb.DatabaseNode("Second"));
    EXPECT_EQ(wb.Panel(spAlias), "");
    EXPECT_EQ(wb.Panel(spDialect), "");
    EXPECT_TRUE(wb.Panel(spStatusText).startsWith("Registered Path: "));
}

} // namespace
