// The object editor base on fresh embedded databases: the close query, Compile and Compile and Close
// with the explorer's event, the database switch on activation, the Description and Metadata pages,
// the new-object follow-up, and the statement steps that run several statements in one transaction.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "EditorsFixture.h"
#include "core/CustomEvents.h"
#include "core/Logger.h"
#include "core/Options.h"
#include "core/SQLUtils.h"
#include "editors/BaseEditor.h"
#include "editors/ObjectEditors.h"
#include "model/SQLObject.h"
#include "platform/ibx/IBSQL.h"
#include "sqltools/SynEditKestrin.h"
#include "sqltools/TDList.h"

namespace {

using editorstest::EditorDatabases;
using editorstest::MessageTexts;

// An editor whose object is its text; Compile runs the statements it is given.
class TestEditor : public TBaseObjectEditor {
public:
    // A bare TSQLObject gives StoreToObject and the Description page an object to write into
    // before any load.
    TestEditor()
    {
        SQLObject = std::make_unique<TSQLObject>();
    }
    // Compile wraps each string in a TEditorStatement with default settings.
    QStringList Statements;
    QString EditedText;
    // The count includes failing calls, so the close-query cases can tell a declined compile from
    // a failed one.
    int Compiles = 0;
    void StoreToObject() override { SQLObject->Source = EditedText; }
    // The statements run as one list. On failure the error is shown and false is returned, which
    // the tests expect to leave the editor open and modified. On success a new object goes through
    // ObjectCreated, which the tests expect to clear IsNew and refresh the explorer node.
    bool Compile() override
    {
        ++Compiles;
        QList<TEditorStatement> list;
        for (const QString& s : Statements)
            list << TEditorStatement{s};
        TStatementSteps steps = Steps();
        if (!steps.Run(list)) {
            steps.ShowError();
            return false;
        }
        if (IsNew)
            ObjectCreated();
        return true;
    }
};

// Counts the custom event 1011.
class EventCounter : public QObject {
public:
    int Compiled = 0;
    // Every event still reaches QObject::event; only the count is added. Posted events count only
    // once delivered, so the tests flush them with sendPostedEvents or wait with the QTRY macros.
    bool event(QEvent* e) override
    {
        if (int(e->type()) == ObjectCompiledEvent)
            ++Compiled;
        return QObject::event(e);
    }
};

class BaseEditorTest : public ::testing::Test {
protected:
    // The window hook hands out the EventCounter, which receives the compiled event. The refresh
    // hook records each node the editor asks to refresh.
    void SetUp() override
    {
        SetExplorerWindowHook([this]() -> QObject* { return &explorer; });
        SetExplorerRefreshHook([this](QObject*, const TExplorerNodeRef& node) { refreshed << node; });
    }
    // Both hooks capture this, so they are cleared before the fixture is destroyed.
    void TearDown() override
    {
        SetExplorerWindowHook({});
        SetExplorerRefreshHook({});
    }
    // The editor is heap-allocated because closing may delete it, and tests watch for that through
    // QPointer. An existing object is T1, loaded after InitEditor; a new one has no name and loads
    // nothing.
    TestEditor* NewEditor(bool isNew = false)
    {
        auto* e = new TestEditor;
        e->IsNew = isNew;
        e->ObjectName = isNew ? QString() : QStringLiteral("T1");
        e->DBIndex = 0;
        e->SQLDialect = 3;
        e->InitEditor();
        if (!isNew)
            e->LoadObject();
        return e;
    }

    // T1 already exists, so any CREATE TABLE T1 fails and serves as the failing statement.
    EditorDatabases dbs{{"CREATE TABLE T1 (ID INTEGER)"}};
    EventCounter explorer;
    QList<TExplorerNodeRef> refreshed;
};

TEST_F(BaseEditorTest, AnUnchangedEditorClosesUnasked)
{
    QPointer<TestEditor> e = NewEditor();
    e->show();
    EXPECT_FALSE(e->SaveAction()->isEnabled()) << "a loaded object starts unmodified";
    EXPECT_FALSE(e->CompileAction()->isEnabled());
    e->CloseWindow();
    EXPECT_TRUE(dbs.answers.Messages().isEmpty());
    EXPECT_EQ(e->Compiles, 0);
    // QTRY_VERIFY processes events until the closed editor has been deleted.
    QTRY_VERIFY(e.isNull());
}

TEST_F(BaseEditorTest, CloseQueryAnswers)
{
    struct Case {
        const char* name;
        int answer;
        QStringList statements;
        bool closes;
        int compiles;
    };
    const QList<Case> cases = {
        {"Yes with a failing statement keeps it open", mrYes, {"CREATE TABLE T1 (ID INTEGER)"}, false, 1},
        {"Yes with a good statement closes", mrYes, {"CREATE TABLE T2 (ID INTEGER)"}, true, 1},
        {"No closes without compiling", mrNo, {"CREATE TABLE T3 (ID INTEGER)"}, true, 0},
        {"Cancel keeps it open", mrCancel, {"CREATE TABLE T4 (ID INTEGER)"}, false, 0},
    };
    // Answers are cleared per case, so message 0 is this case's question. Editors left open are
    // deleted by hand below.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dbs.answers.Clear();
        QPointer<TestEditor> e = NewEditor();
        e->Statements = c.statements;
        e->show();
        e->MarkModified();
        dbs.answers.AnswerMessages({c.answer});
        e->CloseWindow();
        // The check is at least one message, because a failing Yes adds the server error after the
        // question.
        ASSERT_GE(dbs.answers.Messages().size(), 1);
        EXPECT_EQ(dbs.answers.Messages()[0].Text, "Save changes ?");
        EXPECT_EQ(dbs.answers.Messages()[0].Type, TMsgDlgType::Warning);
        EXPECT_EQ(dbs.answers.Messages()[0].Buttons, mbYesNoCancel);
        EXPECT_EQ(dbs.answers.Messages()[0].DefaultButton, mbYes);
        EXPECT_EQ(e->Compiles, c.compiles);
        if (c.closes) {
            QTRY_VERIFY(e.isNull());
        } else {
            EXPECT_FALSE(e->IsClosed());
            EXPECT_TRUE(e->Modified) << "the editor keeps its state";
            delete e.data();
        }
    }
    // T3 was answered No and never reached the database; T2 compiled under Yes.
    EXPECT_EQ(dbs.Scalar("select count(*) from rdb$relations where rdb$relation_name = 'T3'"), "0");
    EXPECT_EQ(dbs.Scalar("select count(*) from rdb$relations where rdb$relation_name = 'T2'"), "1");
}

TEST_F(BaseEditorTest, FailingYesShowsTheServerError)
{
    QPointer<TestEditor> e = NewEditor();
    e->Statements = {"CREATE TABLE T1 (ID INTEGER)"};
    e->show();
    e->MarkModified();
    dbs.answers.AnswerMessages({mrYes});
    e->CloseWindow();
    // There are exactly two messages: the save question, then the error from ShowError, which
    // names the existing T1.
    ASSERT_EQ(dbs.answers.Messages().size(), 2);
    EXPECT_TRUE(dbs.answers.Messages()[1].Text.contains("T1")) << dbs.answers.Messages()[1].Text.toStdString();
    delete e.data();
}

TEST_F(BaseEditorTest, CompileAndClosePostsTheEventOnlyOnSuccess)
{
    // Triggering SaveAction runs Compile and Close, the first File menu entry checked below.
    QPointer<TestEditor> failing = NewEditor();
    failing->Statements = {"CREATE TABLE T1 (ID INTEGER)"};
    failing->show();
    failing->MarkModified();
    failing->SaveAction()->trigger();
    // Pending posted events are delivered before counting; a failed compile leaves none.
    QCoreApplication::sendPostedEvents(&explorer);
    EXPECT_EQ(explorer.Compiled, 0);
    EXPECT_FALSE(failing->IsClosed());
    EXPECT_TRUE(failing->SaveAction()->isEnabled());
    delete failing.data();

    QPointer<TestEditor> good = NewEditor();
    good->Statements = {"CREATE TABLE T5 (ID INTEGER)"};
    good->show();
    good->MarkModified();
    good->SaveAction()->trigger();
    QTRY_COMPARE(explorer.Compiled, 1);
    QTRY_VERIFY(good.isNull());
    // A second flush after the window is gone shows that only one event was posted.
    QCoreApplication::sendPostedEvents(&explorer);
    EXPECT_EQ(explorer.Compiled, 1);
}

TEST_F(BaseEditorTest, CompileClearsModifiedAndIsNewOnlyOnSuccess)
{
    std::unique_ptr<TestEditor> e(NewEditor(true));
    EXPECT_TRUE(e->CompileAction()->isEnabled()) << "a new object's commands start enabled";
    EXPECT_EQ(e->GetTabCaption(), "New Object");
    e->Statements = {"CREATE TABLE T1 (ID INTEGER)"};
    e->MarkModified();
    // The first compile fails on T1, leaving IsNew and Modified set. The second succeeds and
    // clears both, which also disables both commands.
    e->CompileAction()->trigger();
    EXPECT_TRUE(e->IsNew);
    EXPECT_TRUE(e->Modified);
    e->Statements = {"CREATE TABLE T6 (ID INTEGER)"};
    e->CompileAction()->trigger();
    EXPECT_FALSE(e->IsNew);
    EXPECT_FALSE(e->Modified);
    EXPECT_FALSE(e->CompileAction()->isEnabled());
    EXPECT_FALSE(e->SaveAction()->isEnabled());
}

TEST_F(BaseEditorTest, TypedDescriptionEnablesBothCommands)
{
    std::unique_ptr<TestEditor> e(NewEditor());
    ASSERT_FALSE(e->CompileAction()->isEnabled());
    // Typing into the Description page alone marks the editor modified and copies the text into
    // SQLObject.
    e->Description()->setPlainText("about T1");
    EXPECT_TRUE(e->CompileAction()->isEnabled());
    EXPECT_TRUE(e->SaveAction()->isEnabled());
    EXPECT_TRUE(e->Modified);
    EXPECT_EQ(e->SQLObject->Description, "about T1");
}

TEST_F(BaseEditorTest, MetadataPageShowsTheEditedObject)
{
    std::unique_ptr<TestEditor> e(NewEditor());
    e->EditedText = "CREATE TABLE EDITED (A INTEGER)";
    // Selecting the Metadata page picks up EditedText through StoreToObject. Changes made while
    // another page is current stay unseen until it is selected again.
    e->PagesEditor()->setCurrentWidget(e->TabMetadata());
    EXPECT_EQ(e->MetadataText()->Text(), "CREATE TABLE EDITED (A INTEGER)");
    e->EditedText = "CREATE TABLE AGAIN (A INTEGER)";
    e->PagesEditor()->setCurrentWidget(e->TabDescription());
    EXPECT_EQ(e->MetadataText()->Text(), "CREATE TABLE EDITED (A INTEGER)") << "only the Metadata page refreshes";
    e->PagesEditor()->setCurrentWidget(e->TabMetadata());
    EXPECT_EQ(e->MetadataText()->Text(), "CREATE TABLE AGAIN (A INTEGER)");
}

TEST_F(BaseEditorTest, PagesToolBarAndFileMenu)
{
    std::unique_ptr<TestEditor> e(NewEditor());
    QStringList pages;
    for (int i = 0; i < e->PagesEditor()->count(); ++i)
        pages << e->PagesEditor()->tabText(i);
    // Captions are compared exactly, with their spaces.
    EXPECT_EQ(pages, (QStringList{" Edit ", " Metadata", " Description"}));
    EXPECT_EQ(e->PagesEditor()->currentIndex(), 0);
    EXPECT_EQ(e->SaveAction()->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(e->CompileAction()->shortcut(), QKeySequence(Qt::Key_F9));
    QStringList menu;
    for (QAction* a : e->FileMenu()->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // Only the first five File menu entries are compared.
    EXPECT_EQ(menu.mid(0, 5), (QStringList{"Compile and Close", "Compile", "-", "&Properties", "&Close"}));
    EXPECT_EQ(e->FileMenu()->title(), "&File");
    EXPECT_TRUE(e->MergedMenus().contains(e->FileMenu()));
}

TEST_F(BaseEditorTest, ActivationSwitchesDialectAndDatabase)
{
    // The second database uses dialect 1, so activation must switch the global dialect as well as
    // the current database.
    const int second = dbs.Add({"CREATE TABLE D1 (ID INTEGER)"}, 1);
    std::unique_ptr<TestEditor> three(NewEditor());
    std::unique_ptr<TestEditor> one(NewEditor());
    one->DBIndex = second;
    one->SQLDialect = 1;
    // Two rounds show the switch works in both directions more than once, not just away from the
    // initial state.
    for (int round = 0; round < 2; ++round) {
        one->FormActivate();
        EXPECT_EQ(CurrentSQLDialect, 1);
        EXPECT_EQ(dbs.dm->CurrentIndex(), second);
        EXPECT_EQ(dbs.objects->CurrentDB(), second);
        three->FormActivate();
        EXPECT_EQ(CurrentSQLDialect, 3);
        EXPECT_EQ(dbs.dm->CurrentIndex(), 0);
        EXPECT_EQ(dbs.objects->CurrentDB(), 0);
    }
    // The shared query belongs to the active editor's database.
    one->FormActivate();
    one->Statements = {"CREATE TABLE ONLY_IN_ONE (ID INTEGER)"};
    one->MarkModified();
    // Compile runs on the data module's shared query, which follows the last activated editor, so
    // the table appears only in the second database.
    one->CompileAction()->trigger();
    EXPECT_EQ(dbs.Scalar("select count(*) from rdb$relations where rdb$relation_name = 'ONLY_IN_ONE'", second), "1");
    EXPECT_EQ(dbs.Scalar("select count(*) from rdb$relations where rdb$relation_name = 'ONLY_IN_ONE'", 0), "0");
}

TEST_F(BaseEditorTest, NewObjectRefreshesTheExplorerNodeFoundAgain)
{
    // The explorer's node is freed by a Refresh while the editor is open: the editor keeps what the
    // explorer can find again.
    auto* tree = new QTreeWidget;
    // Only the item texts test1 and Tables outlive the tree. The refresh is expected to carry them
    // as Path, along with the database index.
    auto* db = new QTreeWidgetItem(tree, QStringList{"test1"});
    auto* folder = new QTreeWidgetItem(db, QStringList{"Tables"});
    TObjectEditorRequest request;
    request.Kind = 0;
    request.IsNew = true;
    request.DBIndex = 0;
    request.SQLDialect = 3;
    request.ExplorerNode = folder;
    std::unique_ptr<TestEditor> e(new TestEditor);
    e->SetupFromRequest(request);
    // Deleting the tree frees the folder item the request pointed to, before the compile that
    // refreshes it.
    delete tree;
    e->Statements = {"CREATE TABLE T7 (ID INTEGER)"};
    // Loading the tables first makes the later Contains check show a reload, not a first load.
    dbs.objects->GetTables();
    e->CompileAction()->trigger();
    ASSERT_EQ(refreshed.size(), 1);
    EXPECT_EQ(refreshed[0].Path, (QStringList{"test1", "Tables"}));
    EXPECT_EQ(refreshed[0].DBIndex, 0);
    EXPECT_FALSE(e->IsNew);
    EXPECT_TRUE(dbs.objects->GetTables().Contains("T7")) << "the lists reload after a new object";
}

TEST_F(BaseEditorTest, ToDoListOfTheEditorsDatabase)
{
    MutableOptions().ToDoListPath = dbs.home.Home() + "/todo";
    std::unique_ptr<TestEditor> e(NewEditor());
    EXPECT_EQ(e->ToDoFileName(), dbs.home.Home() + "/todo/test1.todo");
    e->ShowToDoListAction()->trigger();
    QPointer<TTDList> list = e->ToDoListWindow();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->ToDoObject()->FileName(), e->ToDoFileName());
    EXPECT_EQ(list->ToDoObject()->DBIndex(), 0);
    EXPECT_TRUE(QFile::exists(e->ToDoFileName()));
    // Destroying the editor is expected to close its to-do window too, which QTRY_VERIFY waits
    // for.
    e.reset();
    QTRY_VERIFY(list.isNull());
}

TEST_F(BaseEditorTest, NameRuleByDialect)
{
    std::unique_ptr<TestEditor> e(NewEditor());
    const struct {
        const char* name;
        int dialect;
        bool valid;
    } cases[] = {{"GOOD_NAME", 1, true}, {"with blank", 1, false}, {"with blank", 3, true}};
    for (const auto& c : cases) {
        e->SQLDialect = c.dialect;
        EXPECT_EQ(e->IsValidObjectName(c.name), c.valid) << c.name << " dialect " << c.dialect;
    }
}

TEST_F(BaseEditorTest, StatementStepsRunInOneTransaction)
{
    // These steps target database index 0 and run without an editor.
    TStatementSteps steps(0);
    // S1 would be created before T1 fails, so the S1 count of 0 shows the whole list was rolled
    // back.
    ASSERT_FALSE(steps.Run({TEditorStatement{"CREATE TABLE S1 (ID INTEGER)"}, TEditorStatement{"CREATE TABLE T1 (X INTEGER)"}}));
    EXPECT_FALSE(steps.ErrorMessage().isEmpty());
    EXPECT_EQ(steps.FailedText(), "CREATE TABLE T1 (X INTEGER)");
    EXPECT_EQ(dbs.Scalar("select count(*) from rdb$relations where rdb$relation_name = 'S1'"), "0")
        << "the first statement went back with the failing second";
    // Checked after a failure because parameter checking is switched per statement and has to be
    // back on even when a run stops on an error.
    EXPECT_TRUE(dbs.dm->Query->ParamCheck()) << "parameter scanning is back on after a failure";
    EXPECT_FALSE(dbs.dm->IBTran->InTransaction());

    // Recording starts before the run, so the logged script holds these statements with their
    // terminators.
    TActionLogger::Instance()->StartRecording(0);
    TEditorStatement insert{"INSERT INTO T1 (ID) VALUES (:V)"};
    insert.Bind = [](TIBSQL& q) { q.ParamByName("V").SetAsInteger(7); };
    TEditorStatement colon{"CREATE EXCEPTION E1 'a :colon'"};
    // With checking off, ':colon' inside the string literal stays text, and the exception message
    // reads back unchanged.
    colon.ParamCheck = false;
    ASSERT_TRUE(steps.Run({insert, colon})) << steps.ErrorMessage().toStdString();
    EXPECT_TRUE(steps.ErrorMessage().isEmpty());
    EXPECT_EQ(dbs.Scalar("select id from t1"), "7");
    EXPECT_EQ(dbs.Scalar("select rdb$message from rdb$exceptions where rdb$exception_name = 'E1'"), "a :colon");
    EXPECT_TRUE(dbs.dm->Query->ParamCheck());
    const QString script = TActionLogger::Instance()->GetScript(0).join("\n");
    EXPECT_TRUE(script.contains("INSERT INTO T1 (ID) VALUES (:V);")) << script.toStdString();
    EXPECT_TRUE(script.contains("CREATE EXCEPTION E1 'a :colon';")) << script.toStdString();
}

TEST(CommentStatementTest, QuotesAreDoubledAndEmptyClears)
{
    // Single quotes are doubled, an empty text gives IS NULL, a quoted name passes unchanged, and
    // %1 and %2 stay literal.
    EXPECT_EQ(CommentStatement("VIEW", "V1", "it's"), "COMMENT ON VIEW V1 IS 'it''s'");
    EXPECT_EQ(CommentStatement("TRIGGER", "\"t 1\"", ""), "COMMENT ON TRIGGER \"t 1\" IS NULL");
    EXPECT_EQ(CommentStatement("EXCEPTION", "E", "%1 and %2"), "COMMENT ON EXCEPTION E IS '%1 and %2'");
}

} // namespace

namespace {

TEST(ObjectEditorRegistrationTest, TheExplorerOpensTheEditorsOfTheirKinds)
{
    // There is one object of each kind the cases open by name. The UDF case opens a new editor, so
    // it needs none.
    EditorDatabases dbs{{"CREATE TABLE T (ID INTEGER)", "CREATE VIEW V AS SELECT ID FROM T", "CREATE GENERATOR G",
                         "CREATE EXCEPTION E 'e'", "CREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN END"}};
    // Registration must come before CreateObjectEditor, which picks the editor class by the
    // request's Kind.
    RegisterObjectEditors();
    const struct {
        int kind;
        const char* name;
        const char* className;
    } cases[] = {
        {okView, "V", "TViewEditor"},         {okTrigger, "TR", "TTriggerEditor"},
        {okGenerator, "G", "TGeneratorEditor"}, {okException, "E", "TExceptionEditor"},
        {okUDF, "", "TUDFEditor"},
    };
    for (const auto& c : cases) {
        TObjectEditorRequest request;
        request.Kind = c.kind;
        request.IsNew = QString(c.name).isEmpty();
        request.ObjectName = c.name;
        request.DBIndex = 0;
        std::unique_ptr<QWidget> w(CreateObjectEditor(request));
        ASSERT_TRUE(w) << c.className;
        EXPECT_STREQ(w->metaObject()->className(), c.className);
        auto* editor = qobject_cast<TBaseObjectEditor*>(w.get());
        ASSERT_TRUE(editor);
        // The expected tab image index is 68 plus the kind, for every case.
        EXPECT_EQ(editor->GetTabImageIndex(), 68 + c.kind);
        EXPECT_EQ(editor->GetTabCaption(), request.IsNew ? QString("New Object") : QString(c.name));
    }
    // Each tested kind gets an empty registration once all cases have run, replacing what
    // RegisterObjectEditors set for it.
    for (int kind : {okView, okTrigger, okGenerator, okException, okUDF})
        RegisterObjectEditor(kind, {});
}

} // namespace
