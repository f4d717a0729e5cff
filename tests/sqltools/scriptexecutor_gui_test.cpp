// The script executor window over real databases: whole and step-by-step runs, the error block, the
// navigator, recent files, the existing connection, closing during a run and script bytes.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

#include "platform/clx/IniFiles.h"
#include "platform/ibx/IBSQL.h"
#include "platform/synedit/SynEdit.h"
#include "sqltools/ExecuteScript.h"
#include "sqltools/ScriptFiles.h"
#include "support/CaseName.h"
#include "support/DbFixture.h"
#include "support/HeldScriptRun.h"
#include "support/LineContrast.h"
#include "support/DialogAnswers.h"
#include "support/TempHome.h"
#include "GuiHelpers.h"
#include "SqlToolsFixture.h"

namespace {

// Builds the opening lines of a script: dialect 3, then CREATE DATABASE at the given path with the
// given default character set. Callers append their own statements, so the first statement after
// this is the script's third line.
QString CreateDb(const QString& path, const QString& charset = "UTF8")
{
    return QStringLiteral("SET SQL DIALECT 3;\nCREATE DATABASE '%1' USER 'SYSDBA' PASSWORD 'secret99' "
                          "DEFAULT CHARACTER SET %2;\n")
        .arg(path, charset);
}

class ExecutorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A window made with -1 starts with the existing-connection action disabled, as
        // ExistingConnectionIsUsedOrDisabled checks.
        window = new TScriptExecutor(-1);
        window->show();
    }
    void TearDown() override
    {
        // The hook is static, and SlowInserts may have set it. It is cleared so the next test runs
        // without delays.
        TIBSQL::BeforeExecuteHook = nullptr;
        // The pointer is null when the window has already deleted itself, as in the close tests,
        // and deleting null does nothing.
        delete window.data();
    }
    // Makes the given INSERTs of the run outlast the executor's event interval: the run then pauses for
    // events right after each of them, however fast the machine runs the rest.
    static void SlowInserts(std::function<bool(int insert)> slow)
    {
        // inserts is captured by value into a mutable lambda, so it counts across every statement
        // of the run, starting at 1. For example, insert % 1000 == 0 slows the 1000th, 2000th and
        // 3000th INSERT. Sleeping one millisecond past EventIntervalMs makes sure the interval has
        // passed after those statements.
        TIBSQL::BeforeExecuteHook = [slow = std::move(slow), inserts = 0](TIBSQL& q) mutable {
            if (q.SQL().trimmed().startsWith(QStringLiteral("INSERT"), Qt::CaseInsensitive) && slow(++inserts))
                QThread::msleep(TScriptExecutor::EventIntervalMs + 1);
        };
    }

    // The tests read results right after this call, so triggering RunScript is expected to return
    // only once a whole run has ended. A step-by-step run stays open instead.
    void Run(const QString& script)
    {
        window->SQLText()->setText(script);
        window->Action("RunScript")->trigger();
    }
    QString DbPath() const { return dir.path() + "/made.fdb"; }
    // Gives the text of each message box recorded by answers, in the order they were raised.
    QStringList Messages() const
    {
        QStringList m;
        for (const TMessageRequest& r : answers.Messages())
            m << r.Text;
        return m;
    }

    ksntest::TempHome home;
    QTemporaryDir dir;
    ksntest::DialogAnswers answers;
    QPointer<TScriptExecutor> window;
};

TEST_F(ExecutorTest, PagesFillTheWindowAboveTheStatusLine)
{
    window->resize(900, 700);
    window->OpenScriptText("select 1 from rdb$database;\n");
    auto* pages = window->findChild<QTabWidget*>("Pages");
    auto* status = window->findChild<QStatusBar*>("StatusBar");
    ASSERT_TRUE(pages && status);
    status->showMessage("Script File: x.sql");
    QWidget* client = window->ClientArea();
    // QTRY_VERIFY waits until the layout has given the client area its height, because geometry
    // can settle after a later event.
    QTRY_VERIFY(client->height() > 500);
    const QRect statusRect(status->mapTo(client, QPoint(0, 0)), status->size());
    const QRect pagesRect(pages->mapTo(client, QPoint(0, 0)), pages->size());
    // The status line is the last line of the window; the pages take all the height above it.
    EXPECT_EQ(statusRect.bottom(), client->height() - 1);
    EXPECT_LT(status->height(), 60);
    // The pages may end up to 10 pixels above the status line, which allows for frame margins.
    EXPECT_GE(pagesRect.bottom() + 10, statusRect.top());
    EXPECT_GT(pagesRect.height(), client->height() - status->height() - 20);
}

TEST_F(ExecutorTest, CreatesDatabaseRunsAndEchoesEachStatement)
{
    Run(CreateDb(DbPath()) + "CREATE TABLE T (ID INTEGER,\n  NAME VARCHAR(10));\nINSERT INTO T VALUES (1, 'a');\nCOMMIT;\n");
    EXPECT_EQ(Messages(), QStringList{"Script Executed Successfully !"});
    const QString result = window->ResText()->text();
    EXPECT_TRUE(result.contains("CREATE TABLE T (ID INTEGER,")) << result.toStdString();
    EXPECT_TRUE(result.contains("  NAME VARCHAR(10));")) << result.toStdString();
    EXPECT_TRUE(result.contains("INSERT INTO T VALUES (1, 'a');"));
    EXPECT_FALSE(result.contains("secret99")) << "the echo shows the password";
    EXPECT_EQ(ksntest::ScalarIn(DbPath(), "select count(*) from T"), "1");
    // Once the run is over, Stop Execution must be off again.
    EXPECT_FALSE(window->Action("StopExecution")->isEnabled());
}

// A run long enough to pause for events several times: while it runs the result pane shows its last
// line; at the end every statement is in the echo and the caret is on the last line.
TEST_F(ExecutorTest, ResultFollowsTheEndDuringARunAndKeepsEveryStatement)
{
    window->resize(900, 500);
    QString script = CreateDb(DbPath()) + "CREATE TABLE T (ID INTEGER);\nCOMMIT;\nSET AUTODDL OFF;\n";
    // With every 1000th INSERT slowed, the 3000 rows force at least three pauses for events during
    // the run.
    constexpr int Rows = 3000;
    for (int i = 0; i < Rows; ++i)
        script += QStringLiteral("INSERT INTO T VALUES (%1);\n").arg(i);
    script += "COMMIT;\n";
    TSynEdit* result = window->ResText();
    int seenRunning = 0;
    QStringList notAtEnd;
    SlowInserts([](int insert) { return insert % 1000 == 0; });
    auto* poll = new QTimer(window);
    // A zero-interval timer fires each time the run processes events. It ignores the run until it
    // is running with at least 10 echo lines. The last line is visible when the first visible line
    // plus the lines on screen reaches the line count. Any failure is recorded with its three
    // numbers.
    QObject::connect(poll, &QTimer::timeout, window, [&] {
        if (!window->Running() || result->lines() < 10)
            return;
        ++seenRunning;
        const int onScreen = int(result->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
        if (result->firstVisibleLine() + onScreen < result->lines())
            notAtEnd << QStringLiteral("%1 + %2 < %3").arg(result->firstVisibleLine()).arg(onScreen).arg(result->lines());
    });
    poll->start(0);
    Run(script);
    ASSERT_EQ(Messages(), QStringList{"Script Executed Successfully !"});
    ASSERT_GT(seenRunning, 0) << "the run never paused for events";
    EXPECT_TRUE(notAtEnd.isEmpty()) << notAtEnd.join("; ").toStdString();
    const QString echo = result->text();
    EXPECT_EQ(echo.count(QStringLiteral("INSERT INTO T VALUES (")), Rows);
    EXPECT_TRUE(echo.contains(QStringLiteral("INSERT INTO T VALUES (%1);").arg(Rows - 1)));
    // CaretY counts from 1, so on the last line it equals LineCount.
    EXPECT_EQ(result->CaretY(), result->LineCount());
    EXPECT_EQ(ksntest::ScalarIn(DbPath(), "select count(*) from T").toInt(), Rows);
}

TEST_F(ExecutorTest, ErrorBlockInTheResultAndErrorBoxAtTheEnd)
{
    Run(CreateDb(DbPath()) + "SELECT * FROM NO_SUCH_TABLE;\nCREATE TABLE T2 (ID INTEGER);\n");
    EXPECT_EQ(Messages(), QStringList{"Errors detected - see Result Window for details"});
    const QStringList lines = window->ResText()->text().split('\n');
    // The block starts at this exact marker line. Every line up to a bare "//" must start with
    // "//", and the loop fails if no closing line exists.
    const int start = lines.indexOf("// $$ ********  ERROR  *************  $$");
    ASSERT_GE(start, 0) << window->ResText()->text().toStdString();
    int end = start + 1;
    while (end < lines.size() && lines[end] != "//") {
        EXPECT_TRUE(lines[end].startsWith("//")) << lines[end].toStdString();
        ++end;
    }
    ASSERT_LT(end, lines.size()) << "no closing //";
    EXPECT_GE(end - start - 1, 2) << "the server's message has several lines";
    EXPECT_TRUE(window->ResText()->text().contains("NO_SUCH_TABLE"));
    // The block is set off as comments are: in red, the echoed statements not.
    TSynEdit* pane = window->ResText();
    // Styles the whole pane first, so each line's colour can be read without painting.
    pane->SendScintilla(QsciScintilla::SCI_COLOURISE, 0UL, -1L);
    auto colourOfLine = [pane](int line) {
        return ksntest::CharacterColor(pane, pane->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line));
    };
    // The check includes both the marker line and the closing "//".
    for (int line = start; line <= end; ++line)
        EXPECT_EQ(colourOfLine(line), QColor(Qt::red)) << lines[line].toStdString();
    const int statement = lines.indexOf(QRegularExpression("^SELECT \\* FROM NO_SUCH_TABLE.*"));
    ASSERT_GE(statement, 0);
    EXPECT_NE(colourOfLine(statement), QColor(Qt::red));
    // The run went on after the error.
    EXPECT_EQ(ksntest::ScalarIn(DbPath(), "select count(*) from rdb$relations where rdb$relation_name = 'T2'"), "1");
}

// The length limit sits between these two. "COMMIT ; " has 9 characters and is refused with no
// echo. "COMMIT ;  " has 10 and runs, so its message differs from the refusal.
TEST_F(ExecutorTest, NineCharactersAreRefusedTenRun)
{
    Run("COMMIT ; ");   // 9
    EXPECT_EQ(Messages(), QStringList{"Script file not opened or empty script !"});
    EXPECT_EQ(window->ResText()->text(), "");
    Run("COMMIT ;  ");  // 10
    ASSERT_EQ(Messages().size(), 2);
    EXPECT_NE(Messages()[1], "Script file not opened or empty script !");
}

TEST_F(ExecutorTest, StepByStepRunsOneStatementPerNextAndCancelStops)
{
    ksntest::TempDatabase db;
    db.Exec("CREATE TABLE T (ID INTEGER)");
    // Detach releases the test's own attachment before the script connects with its own CONNECT.
    db.Detach();
    window->Action("StepByStepBtn")->setChecked(true);
    Run(QStringLiteral("CONNECT '%1' USER 'SYSDBA' PASSWORD 'x';\nINSERT INTO T VALUES (1);\nINSERT INTO T VALUES (2);\n"
                       "INSERT INTO T VALUES (3);\n")
            .arg(db.Path()));
    // While a step run is open, Run Script and Open are disabled, so no second run can start.
    EXPECT_TRUE(window->StepRunOpen());
    EXPECT_FALSE(window->Action("RunScript")->isEnabled());
    EXPECT_FALSE(window->Action("OpenScriptAction")->isEnabled());
    auto* next = window->findChild<QPushButton*>("NextBtn");
    ASSERT_TRUE(next->isVisible());
    // After two clicks of Next, the echo reaches the second INSERT and not yet the third.
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    const QString result = window->ResText()->text();
    EXPECT_TRUE(result.contains("VALUES (2)"));
    EXPECT_FALSE(result.contains("VALUES (3)"));

    QTest::mouseClick(window->findChild<QPushButton*>("CancelBtn"), Qt::LeftButton);
    EXPECT_FALSE(window->StepRunOpen());
    EXPECT_FALSE(next->isVisible());
    EXPECT_TRUE(window->Action("RunScript")->isEnabled());
    EXPECT_FALSE(window->ResText()->text().contains("VALUES (3)"));
    // Cancel runs none of the remaining statements, so the row with ID 3 never reaches the
    // database.
    EXPECT_EQ(ksntest::ScalarIn(db.Path(), "select count(*) from T where ID = 3"), "0");
}

TEST_F(ExecutorTest, StepByStepRunButtonFinishesAndCommits)
{
    ksntest::TempDatabase db;
    db.Exec("CREATE TABLE T (ID INTEGER)");
    db.Detach();
    window->Action("StepByStepBtn")->setChecked(true);
    Run(QStringLiteral("CONNECT '%1' USER 'SYSDBA' PASSWORD 'x';\nINSERT INTO T VALUES (1);\nINSERT INTO T VALUES (2);\n")
            .arg(db.Path()));
    // Run finishes the remaining statements without further steps. Both rows can be read from
    // another attachment, which shows they were committed.
    QTest::mouseClick(window->findChild<QPushButton*>("RunBtn"), Qt::LeftButton);
    EXPECT_FALSE(window->StepRunOpen());
    EXPECT_EQ(ksntest::ScalarIn(db.Path(), "select count(*) from T"), "2");
}

TEST_F(ExecutorTest, NavigatorGroupsObjectsWithTheLinesOfTheirStatements)
{
    window->OpenScriptText("CREATE TABLE T (ID INTEGER);\nSET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN END ^\n"
                           "SET TERM ; ^\nCREATE VIEW V AS SELECT ID FROM T;\nSET TERM ^ ;\n"
                           "ALTER PROCEDURE P AS BEGIN EXIT; END ^\nSET TERM ; ^\n");
    auto* tree = window->findChild<QTreeWidget*>("TreeNavigator");
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), "Script Contents");
    ASSERT_EQ(root->childCount(), 8);
    EXPECT_EQ(root->child(2)->text(0), "Procedures");
    ASSERT_EQ(root->child(2)->childCount(), 1);
    QTreeWidgetItem* p = root->child(2)->child(0);
    EXPECT_EQ(p->text(0).toLower(), "p");
    ASSERT_EQ(p->childCount(), 2);
    EXPECT_EQ(p->child(0)->text(0), "Line 3");
    EXPECT_EQ(p->child(1)->text(0), "Line 7");
    EXPECT_EQ(root->child(0)->childCount(), 1);   // the table
    EXPECT_EQ(root->child(0)->child(0)->childCount(), 0);
    // Refresh stays disabled until the script text changes, as the insert below shows.
    EXPECT_FALSE(window->Action("RefreshNavAction")->isEnabled());

    tree->itemClicked(p->child(1), 0);
    EXPECT_EQ(window->SQLText()->CaretY(), 7);
    window->SQLText()->insert("x");
    EXPECT_TRUE(window->Action("RefreshNavAction")->isEnabled());
}

TEST_F(ExecutorTest, ExistingConnectionIsUsedOrDisabled)
{
    // No database selected: disabled and released.
    EXPECT_FALSE(window->Action("UseExConBtn")->isEnabled());

    sqltoolstest::RegisteredDatabase reg({"CREATE TABLE T (ID INTEGER)"});
    reg.Select();
    // This second window is made with the registered index, and the action is only enabled for
    // such a window. It is a stack object destroyed at the end of the test.
    TScriptExecutor w(reg.index);
    w.show();
    QAction* useEx = w.Action("UseExConBtn");
    ASSERT_TRUE(useEx->isEnabled());
    EXPECT_EQ(useEx->toolTip(), "Use Existing Database connection (test)");
    useEx->setChecked(true);
    w.SQLText()->setText("INSERT INTO T VALUES (42);\n");
    w.Action("RunScript")->trigger();
    EXPECT_EQ(Messages().last(), "Script Executed Successfully !");
    // A new transaction on the registration's own connection sees the row. So the script ran on
    // that connection and its insert was committed.
    TIBDatabase* conn = reg.list->GetDatabase(reg.index);
    ASSERT_TRUE(conn->Connected());
    TIBTransaction tr(conn);
    tr.StartTransaction();
    TIBSQL q(conn);
    q.SetTransaction(&tr);
    q.SetSQL("select count(*) from T where ID = 42");
    q.ExecQuery();
    EXPECT_EQ(q.Fields()[0].AsInteger(), 1);
    q.Close();
    tr.Commit();
}

TEST_F(ExecutorTest, SetTransactionOnTheExistingConnection)
{
    sqltoolstest::RegisteredDatabase reg({"CREATE TABLE T (ID INTEGER)"});
    reg.Select();
    TScriptExecutor w(reg.index);
    w.show();
    w.Action("UseExConBtn")->setChecked(true);
    // The script sets a transaction, commits, then sets another transaction that no statement
    // uses.
    w.SQLText()->setText("SET TRANSACTION NO WAIT ISOLATION LEVEL READ COMMITTED;\nINSERT INTO T VALUES (42);\n"
                         "COMMIT;\nSET TRANSACTION READ ONLY;\n");
    w.Action("RunScript")->trigger();
    EXPECT_EQ(Messages().last(), "Script Executed Successfully !");
    TIBDatabase* conn = reg.list->GetDatabase(reg.index);
    ASSERT_TRUE(conn->Connected());
    TIBTransaction tr(conn);
    tr.StartTransaction();
    TIBSQL q(conn);
    q.SetTransaction(&tr);
    // The row is there, and the script left no transaction open on the connection: only this one.
    q.SetSQL("select (select count(*) from T where ID = 42), count(*) from mon$transactions "
             "where mon$attachment_id = current_connection");
    q.ExecQuery();
    EXPECT_EQ(q.Fields()[0].AsInteger(), 1);
    EXPECT_EQ(q.Fields()[1].AsInteger(), 1);
    q.Close();
    tr.Commit();
}

TEST_F(ExecutorTest, CloseDuringARunStopsAndClosesWhenTheEngineReturns)
{
    QString script = CreateDb(DbPath()) + "CREATE TABLE T (ID INTEGER);\nCOMMIT;\n";
    for (int i = 0; i < 20000; ++i)
        script += QStringLiteral("INSERT INTO T VALUES (%1);\n").arg(i);
    window->SQLText()->setText(script);
    bool closeAnswered = false;
    // Ask to close once the run is under way (the window processes events between statements; the
    // 200th row's INSERT makes sure it does then).
    SlowInserts([](int insert) { return insert == 200; });
    auto* poll = new QTimer(window);
    QObject::connect(poll, &QTimer::timeout, window, [&] {
        // Once the database exists and rows are going in.
        if (window->Running() && !closeAnswered && window->ResText()->lines() > 100) {
            closeAnswered = true;
            // The close request comes while the engine is inside the run. The QPointer must still
            // be non-null right after it.
            window->CloseWindow();
            EXPECT_TRUE(window) << "closed while the engine still runs";
        }
    });
    poll->start(0);
    window->Action("RunScript")->trigger();
    ASSERT_TRUE(closeAnswered);
    // The window then deletes itself once the run returns, which QTRY_VERIFY waits for.
    QTRY_VERIFY(window.isNull());
    EXPECT_TRUE(Messages().isEmpty());
    const int rows = ksntest::ScalarIn(DbPath(), "select count(*) from T").toInt();
    // Fewer than 20000 rows shows that the run stopped early, and no message box was raised.
    EXPECT_LT(rows, 20000);
}

// Clicks the visible tool button of the window's action, in the shown and active window.
void ClickToolButton(TScriptExecutor* window, QAction* action)
{
    // Only a visible button whose default action is the given one gets clicked. If there is none,
    // the test fails but goes on.
    for (QToolButton* b : window->findChildren<QToolButton*>())
        if (b->defaultAction() == action && b->isVisible()) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    ADD_FAILURE() << "no visible button for " << action->objectName().toStdString();
}

// Stop Execution and closing the window during a whole run: what the run's open transaction holds is
// rolled back (a second attachment reads only the row AUTODDL committed before SET AUTODDL OFF), no
// statement starts after the request, and Stop says so instead of success.
TEST_F(ExecutorTest, AStoppedRunRollsBackWhatItsOpenTransactionHolds)
{
    sqltoolstest::RegisteredDatabase reg({"CREATE TABLE T (ID INTEGER)"});
    reg.Select();
    const struct {
        const char* name;
        bool existingConnection;
        bool close;   // the window's Close, else Stop Execution
    } cases[] = {
        {"Stop Execution on the script's own connection", false, false},
        {"Stop Execution on the existing connection", true, false},
        {"the window closed on the script's own connection", false, true},
        {"the window closed on the existing connection", true, true},
    };
    // Reads the row count through a separate attachment, so only committed rows are seen.
    const auto rows = [&] { return ksntest::ScalarIn(reg.db.Path(), "select count(*) from T").toInt(); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers.Clear();
        // Each case gets a new window, because closing deletes the window and Stop leaves it in a
        // used state.
        delete window.data();
        window = new TScriptExecutor(reg.index);
        window->show();
        window->activateWindow();
        // The window must be active before ClickToolButton clicks its tool button.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        window->Action("UseExConBtn")->setChecked(c.existingConnection);
        // On the existing connection the script needs no CONNECT. On its own connection it must
        // attach first.
        QString script = c.existingConnection
                             ? QString()
                             : QStringLiteral("CONNECT '%1' USER 'SYSDBA' PASSWORD 'x';\n").arg(reg.db.Path());
        script += "INSERT INTO T VALUES (0);\nSET AUTODDL OFF;\n";
        for (int i = 1; i <= 20; ++i)
            script += QStringLiteral("INSERT INTO T VALUES (%1);\n").arg(i);
        script += "COMMIT;\n";
        // With the row that AUTODDL commits.
        const int committed = rows() + 1;
        int rowsHeld = -1;
        QAction* how = c.close ? window->BaseExitAction() : window->Action("StopExecution");
        // By the checks below, the run is held at the sixth INSERT into T. That is VALUES (5),
        // since VALUES (0) is the first. rowsHeld is read from another attachment at that point,
        // and then the chosen button is clicked.
        ksntest::HeldScriptRun hold(
            "T", 6, TScriptExecutor::EventIntervalMs + 1,
            [&] { rowsHeld = rows(); },
            [&] { ClickToolButton(window, how); });
        Run(script);
        EXPECT_EQ(rowsHeld, committed) << "the row AUTODDL committed is not there";
        // Inserts() stays at 6, so no statement after the held one started.
        EXPECT_EQ(hold.Inserts(), 6) << "statements ran after the request";
        EXPECT_EQ(rows(), committed);
        if (c.close) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
            EXPECT_TRUE(Messages().isEmpty());
            continue;
        }
        ASSERT_TRUE(window);
        // Stop reports the rollback instead of success. The window stays and is no longer running.
        EXPECT_EQ(Messages(), QStringList{"Script Execution Stopped - the open transaction was rolled back"});
        EXPECT_FALSE(window->Running());
        EXPECT_FALSE(window->Action("StopExecution")->isEnabled());
        // The pane shows what ran: the INSERT held, none after it.
        const QString echo = window->ResText()->text();
        EXPECT_TRUE(echo.contains("INSERT INTO T VALUES (5);")) << echo.toStdString();
        EXPECT_FALSE(echo.contains("INSERT INTO T VALUES (6);")) << echo.toStdString();
    }
}

TEST_F(ExecutorTest, Win1252ScriptBytesReachTheDatabaseAndSaveUnchanged)
{
    // The script is built as raw bytes with SET NAMES WIN1252 ahead of the dialect line. Its
    // INSERT holds bytes above 0x7F.
    const QByteArray script = CreateDb(DbPath(), "WIN1252").toLatin1().replace("SET SQL DIALECT 3;\n", "SET NAMES WIN1252;\nSET SQL DIALECT 3;\n")
                              + "CREATE TABLE T (S VARCHAR(10));\nINSERT INTO T VALUES ('caf\xe9 \x80');\nCOMMIT;\n";
    const QString file = dir.path() + "/w.sql";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script);
    }
    window->OpenScriptFile(file);
    // Opening the file makes it the current file, which the Save below writes back to.
    EXPECT_EQ(window->CurrentFile(), file);
    window->Action("RunScript")->trigger();
    ASSERT_EQ(Messages(), QStringList{"Script Executed Successfully !"}) << window->ResText()->text().toStdString();
    // Read back as UTF-8: the server converted from WIN1252, so the bytes arrived as written.
    EXPECT_EQ(ksntest::ScalarIn(DbPath(), "select S from T"), QString::fromUtf8("caf\u00e9 \u20ac"));

    // Saving must give the same bytes as the file had, so opening and saving did not re-encode the
    // text.
    window->Action("SaveScriptAction")->trigger();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), script);
}

// The editor's text is what the user reads: each statement of it reaches the server in the character
// set of the connection in force (the script's SET NAMES, applied by its CREATE DATABASE or CONNECT,
// and switched again later), so that the server stores the characters typed; a description written in
// a comment too. A character that set cannot hold is refused with a message naming it, its statement
// not run. Every value is read back as bytes from an attachment of its own.
struct ScriptTextCase {
    const char* name;
    const char* names;       // SET NAMES before CREATE DATABASE; empty for none
    const char* database;    // its default character set
    const char* later;       // statements after the first INSERT (UTF-8)
    const char* stored;      // MSG of each row, as hex, in ID order
    const char* refused;     // the character named in the error; null when the run succeeds
};

const ScriptTextCase ScriptTextCases[] = {
    {"WIN1252 connection, WIN1252 database", "WIN1252", "WIN1252", "", "FC20E980", nullptr},
    {"UTF8 connection, WIN1252 database", "UTF8", "WIN1252", "", "FC20E980", nullptr},
    {"UTF8 connection, UTF8 database", "UTF8", "UTF8", "", "C3BC20C3A9E282AC", nullptr},
    {"no character set, UTF8 database", "", "UTF8", "", "C3BC20C3A9E282AC", nullptr},
    {"SET NAMES switched from WIN1252 to UTF8 mid-script", "WIN1252", "WIN1252",
     "SET NAMES UTF8;\nINSERT INTO LOG_T (ID, N, MSG) VALUES (90, 0, '\xC3\xBC \xC3\xA9\xE2\x82\xAC');\n",
     "FC20E980,FC20E980", nullptr},
    {"SET NAMES switched from UTF8 to WIN1252 mid-script", "UTF8", "WIN1252",
     "SET NAMES WIN1252;\nINSERT INTO LOG_T (ID, N, MSG) VALUES (90, 0, '\xC3\xBC \xC3\xA9\xE2\x82\xAC');\n",
     "FC20E980,FC20E980", nullptr},
    {"WIN1252 connection refuses Omega", "WIN1252", "WIN1252",
     "INSERT INTO LOG_T (ID, N, MSG) VALUES (90, 0, 'x\xCE\xA9');\n", "FC20E980", "\xCE\xA9"},
    {"UTF8 connection takes Omega", "UTF8", "UTF8",
     "INSERT INTO LOG_T (ID, N, MSG) VALUES (90, 0, 'x\xCE\xA9');\n", "C3BC20C3A9E282AC,78CEA9", nullptr},
};

class ExecutorTextTest : public ExecutorTest, public ::testing::WithParamInterface<ScriptTextCase> {};

TEST_P(ExecutorTextTest, StoresTheCharactersTheUserReads)
{
    const ScriptTextCase& c = GetParam();
    // An empty names field adds no SET NAMES, so the connection keeps its default.
    QString script = *c.names ? QStringLiteral("SET NAMES %1;\n").arg(QLatin1String(c.names)) : QString();
    script += CreateDb(DbPath(), QLatin1String(c.database));
    script += QString::fromUtf8("/* Protokoll \xC3\xBC */\nCREATE TABLE LOG_T (ID INTEGER, N INTEGER, MSG VARCHAR(20));\n"
                                "COMMIT;\nINSERT INTO LOG_T (ID, N, MSG) VALUES (89, 0, '\xC3\xBC \xC3\xA9\xE2\x82\xAC');\n");
    script += QString::fromUtf8(c.later) + "COMMIT;\n";
    Run(script);

    const auto hex = [&](const QString& sql) {
        return ksntest::ScalarIn(DbPath(), sql).toLatin1().toHex().toUpper().toStdString();
    };
    // The stored field is split at commas and taken in ID order, starting at 89. QList::value()
    // gives an empty array past the end. For example, the Omega refusal lists one value, so ID 90
    // must read back empty, which shows its statement stored nothing.
    const QList<QByteArray> stored = QByteArray(c.stored).split(',');
    for (int id : {89, 90})
        EXPECT_EQ(hex(QStringLiteral("select cast(MSG as varchar(20) character set octets) from LOG_T where ID = %1").arg(id)),
                  stored.value(id - 89).toStdString())
            << id;
    EXPECT_EQ(hex("select cast(rdb$description as varchar(40) character set octets) from rdb$relations "
                  "where rdb$relation_name = 'LOG_T'"),
              QByteArray("Protokoll \xC3\xBC").toHex().toUpper().toStdString());
    const QString result = window->ResText()->text();
    EXPECT_TRUE(result.contains(QString::fromUtf8("'\xC3\xBC \xC3\xA9\xE2\x82\xAC'"))) << "the echo shows what was typed";
    if (!c.refused) {
        EXPECT_EQ(Messages(), QStringList{"Script Executed Successfully !"}) << result.toStdString();
        return;
    }
    EXPECT_EQ(Messages(), QStringList{"Errors detected - see Result Window for details"});
    const QString character = QString::fromUtf8(c.refused);
    // The expected text is the character in quotes, then U+ with its code in at least four hex
    // digits padded with zeros. The whole string is then put in upper case.
    EXPECT_TRUE(result.contains(QStringLiteral("\"%1\" (U+%2)").arg(character).arg(character[0].unicode(), 4, 16, QChar(u'0')).toUpper()))
        << result.toStdString();
    EXPECT_TRUE(result.contains(QStringLiteral("on line 8"))) << result.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, ExecutorTextTest, ::testing::ValuesIn(ScriptTextCases), ksntest::CaseName());

// An included file is a file's bytes, as the console runner reads it: its statements go as written,
// while the editor's own lines around it go in the connection's character set.
TEST_F(ExecutorTest, AnIncludedFileGoesAsItsBytes)
{
    const QString included = dir.path() + "/w1252.sql";
    {
        QFile f(included);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The included file is written as raw single-byte text, not UTF-8.
        f.write("INSERT INTO LOG_T (ID, MSG) VALUES (89, '\xFC \xE9\x80');\n");
    }
    Run(QStringLiteral("SET NAMES WIN1252;\n") + CreateDb(DbPath(), "WIN1252") +
        QStringLiteral("CREATE TABLE LOG_T (ID INTEGER, MSG VARCHAR(20));\nCOMMIT;\n/*$include '%1'*/\n"
                       "INSERT INTO LOG_T (ID, MSG) VALUES (90, '\u00FC \u00E9\u20AC');\nCOMMIT;\n")
            .arg(included));
    EXPECT_EQ(Messages(), QStringList{"Script Executed Successfully !"}) << window->ResText()->text().toStdString();
    for (int id : {89, 90})
        EXPECT_EQ(ksntest::ScalarIn(DbPath(), QStringLiteral("select cast(MSG as varchar(20) character set octets) "
                                                            "from LOG_T where ID = %1").arg(id))
                      .toLatin1()
                      .toHex()
                      .toUpper(),
                  "FC20E980")
            << id;
}

// A script opened from a UTF-8 file is text as typed; on the existing connection of a WIN1252
// registration it goes in WIN1252.
TEST_F(ExecutorTest, UTF8FileOnTheExistingConnectionOfAWin1252Registration)
{
    ksntest::DbOptions options;
    options.charset = "WIN1252";
    options.lcCtype = "WIN1252";
    // Both the registration and its database use WIN1252, so the existing connection talks
    // WIN1252.
    sqltoolstest::RegisteredDatabase reg({"CREATE TABLE LOG_T (ID INTEGER, MSG VARCHAR(20))"}, options, "WIN1252");
    reg.Select();
    const QString file = dir.path() + "/u.sql";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("INSERT INTO LOG_T (ID, MSG) VALUES (89, '\xC3\xBC \xC3\xA9\xE2\x82\xAC');\nCOMMIT;\n");
    }
    TScriptExecutor w(reg.index);
    w.show();
    w.Action("UseExConBtn")->setChecked(true);
    // The file holds UTF-8 bytes, which are read as text before the run sends them in the
    // connection's character set.
    w.OpenScriptFile(file);
    w.Action("RunScript")->trigger();
    EXPECT_EQ(Messages().last(), "Script Executed Successfully !") << w.ResText()->text().toStdString();
    EXPECT_EQ(ksntest::ScalarIn(reg.db.Path(), "select cast(MSG as varchar(20) character set octets) from LOG_T")
                  .toLatin1()
                  .toHex()
                  .toUpper(),
              "FC20E980");
}

TEST_F(ExecutorTest, SaveWithoutFileActsAsSaveAsAndTheNewFileBecomesCurrent)
{
    window->SQLText()->setText("select 1 from rdb$database;");
    const QString file = dir.path() + "/new.sql";
    answers.AnswerFileNames({file});
    // With no current file, Save asks for a name once with the Save As title. The name given then
    // becomes the current file.
    window->Action("SaveScriptAction")->trigger();
    ASSERT_EQ(answers.FileRequests().size(), 1);
    EXPECT_EQ(answers.FileRequests()[0].Title, "Save Script As...");
    EXPECT_EQ(window->CurrentFile(), file);
    window->SQLText()->setText("changed");
    window->Action("SaveScriptAction")->trigger();
    // The second Save writes to the current file without asking, so there is still only one
    // request.
    EXPECT_EQ(answers.FileRequests().size(), 1);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "changed");
}

TEST_F(ExecutorTest, RecentFilesKeepTenNewestFirstWithoutDuplicates)
{
    QStringList files;
    for (int i = 0; i < 11; ++i) {
        files << dir.path() + QStringLiteral("/s%1.sql").arg(i);
        QFile f(files.last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (const QString& f : files)
        window->OpenScriptFile(f);
    // Files 0 to 10 are opened in order, so the list newest first is 10 down to 1, and 0 drops out
    // at the cap of ten. Opening 5 again moves it to the top: 5, 10, 9, 8, 7, 6, 4, 3, 2, 1. That
    // is why File_9 is files[1].
    window->OpenScriptFile(files[5]);   // again: moves to the top

    TMemIniFile ini(home.UserConfig() + ".mru");
    EXPECT_EQ(ini.ReadSection("ExecuteScript").size(), 10);
    EXPECT_EQ(ini.ReadString("ExecuteScript", "File_0", ""), files[5]);
    EXPECT_EQ(ini.ReadString("ExecuteScript", "File_1", ""), files[10]);
    EXPECT_EQ(ini.ReadString("ExecuteScript", "File_9", ""), files[1]);   // files[0] dropped out
    EXPECT_EQ(window->RecentFiles().count(files[5]), 1);
    EXPECT_EQ(window->findChild<QMenu*>("MRUMenu")->actions().size(), 10);
    // The caption carries the name of the file opened last.
    EXPECT_EQ(window->windowTitle(), "Execute SQL Script (s5.sql)");
}

TEST(RecentScripts, ReadsTheProgramFolderOnlyWhenTheUserHasNoList)
{
    QTemporaryDir d;
    const QString user = d.path() + "/user/.mru";
    const QString shared = d.path() + "/conf/.mru";
    QDir().mkpath(d.path() + "/conf");
    {
        QFile f(shared);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[ExecuteScript]\nFile_0=/a.sql\nFile_1=/b.sql\n");
    }
    // The user's list does not exist yet, so Load falls back to the shared file in the program
    // folder.
    TRecentScripts r(user, shared);
    r.Load();
    EXPECT_EQ(r.Files(), (QStringList{"/a.sql", "/b.sql"}));
    r.Add("/c.sql");
    // An empty string from Save means success. The list is written only to the user's file and the
    // shared one stays unchanged.
    EXPECT_TRUE(r.Save().isEmpty());
    QFile f(shared);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("c.sql"));
    TRecentScripts again(user, shared);
    again.Load();
    // The second load finds the user's list and uses it instead of the shared one. The new entry
    // is first.
    EXPECT_EQ(again.Files(), (QStringList{"/c.sql", "/a.sql", "/b.sql"}));
    // A list that cannot be written says why.
    TRecentScripts blocked(d.path() + "/conf/.mru/x", "");
    blocked.Add("/x.sql");
    EXPECT_FALSE(blocked.Save().isEmpty());
}

} // namespace
