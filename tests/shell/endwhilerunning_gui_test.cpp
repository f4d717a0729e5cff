// Exit, closing the main window and Close Database while an SQL editor runs a statement that would run
// for minutes: the statement is broken off as Stop does, the usual questions follow at once and what
// was asked is done; nothing is committed that the user did not choose (a second attachment looks).
#include <QAction>
#include <QPointer>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "model/DBObjects.h"
#include "shell/SignalExit.h"
#include "sqltools/Debugs.h"
#include "sqltools/ExecuteScript.h"
#include "sqltools/SQL_Editor.h"
#include "sqltools/SynEditKestrin.h"
#include "support/DbFixture.h"
#include "support/HeldScriptRun.h"

using namespace shelltest;

namespace {

const QString LongSelect = QStringLiteral("select count(*) from rdb$types a, rdb$types b, rdb$types c, rdb$types d");
// Inserts a row, then loops on the server for minutes.
const QString LongInsertingBlock = QStringLiteral(
    "execute block as declare i bigint = 0; begin insert into T values (2); while (i < 5000000000) do i = i + 1; end");

class EndWhileRunning : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.Exec("create table T (A integer)");
        db.Exec("create table LOG (N integer)");
        db.Exec("create procedure P returns (R integer) as\n"
                "begin\n"
                "  insert into LOG values (1);\n"
                "  r = 1;\n"
                "  insert into LOG values (2);\n"
                "end");
        db.Detach();
        wb.Register(QStringLiteral("Work"), db.Path());
        wb.home.Store().Options().General.ConfirmExit = true;
        wb.Start();
        node = wb.DatabaseNode(QStringLiteral("Work"));
        wb.Expand(node);
        wb.Tree()->setCurrentItem(node);
    }

    // Opens an SQL editor on the database with the explorer's command.
    QPointer<TSQLEditor> OpenEditor()
    {
        wb.Tree()->setCurrentItem(node);
        wb.explorer->Action("OpenSQLEditorAction")->trigger();
        QPointer<TSQLEditor> editor;
        for (QWidget* w : wb.main->ChildWindows())
            if (auto* e = qobject_cast<TSQLEditor*>(w); e && !e->IsClosed())
                editor = e;
        return editor;
    }

    static void Run(TSQLEditor* editor, const QString& sql)
    {
        editor->SQLText->SetText(sql);
        editor->ExecQueryActionExecute();
    }

    // Opens an SQL editor on the database and runs `sql` there.
    QPointer<TSQLEditor> RunInEditor(const QString& sql)
    {
        QPointer<TSQLEditor> editor = OpenEditor();
        if (editor)
            Run(editor, sql);
        return editor;
    }

    // Two editors on the database: `holder` with an inserted row not yet committed, `runner` running
    // the long SELECT. The holder is opened first or last, so that it is asked first by a close that
    // asks in the order of opening (Close Database) or in the reverse one (Exit).
    void HoldAndRun(bool holderFirst, QPointer<TSQLEditor>& holder, QPointer<TSQLEditor>& runner)
    {
        holder = holderFirst ? OpenEditor() : nullptr;
        runner = OpenEditor();
        if (!holderFirst)
            holder = OpenEditor();
        ASSERT_TRUE(holder && runner);
        // The insert ends before the SELECT starts: the connection serves one call at a time.
        Run(holder, QStringLiteral("insert into T values (1)"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !holder->IsRunning(); }));
        Run(runner, LongSelect);
        ASSERT_TRUE(runner->IsRunning());
    }

    QStringList Questions() const
    {
        QStringList texts;
        for (const TMessageRequest& m : wb.answers.Messages())
            texts << m.Text;
        return texts;
    }

    QString Rows() { return Scalar(QStringLiteral("select count(*) from T")); }

    // Runs, in a script executor window of the main window, a script on its own attachment: a row that
    // AUTODDL commits, then SET AUTODDL OFF and INSERTs. The run is held at its sixth INSERT, where `act`
    // is queued (HeldScriptRun); rowsHeld receives what a second attachment reads there, after which
    // `atHold` is done.
    void RunHeldScript(QPointer<TScriptExecutor>& executor, QString& rowsHeld, std::function<void()> act,
                       std::function<void()> atHold = [] {})
    {
        executor = wb.main->OpenScriptExecutor();
        QString script = QStringLiteral("CONNECT '%1' USER 'SYSDBA' PASSWORD 'x';\nINSERT INTO T VALUES (10);\n"
                                        "SET AUTODDL OFF;\n").arg(db.Path());
        for (int i = 11; i <= 30; ++i)
            script += QStringLiteral("INSERT INTO T VALUES (%1);\n").arg(i);
        script += "COMMIT;\n";
        executor->SQLText()->setText(script);
        hold = std::make_unique<ksntest::HeldScriptRun>(
            "T", 6, TScriptExecutor::EventIntervalMs + 1,
            [this, &rowsHeld, atHold] {
                rowsHeld = Rows();
                atHold();
            },
            std::move(act));
        executor->Action("RunScript")->trigger();
    }

    // Exit or a close of the main window while the executor runs a script, with an editor opened before
    // it that holds an uncommitted row: the run stops at once, rolled back, and the close goes on once
    // it has ended, with the editor's question; the quit is asked once.
    void CloseDuringAScriptRun(const std::function<void()>& close)
    {
        QPointer<TSQLEditor> editor = RunInEditor(QStringLiteral("insert into T values (1)"));
        ASSERT_TRUE(editor);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->IsRunning(); }));
        wb.answers.AnswerMessages({mrYes, mrYes});
        QPointer<TScriptExecutor> executor;
        QString rowsHeld;
        RunHeldScript(executor, rowsHeld, close);
        EXPECT_EQ(rowsHeld, "1") << "the row AUTODDL committed is not there";
        EXPECT_EQ(hold->Inserts(), 6) << "statements ran after Yes";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !wb.main->isVisible(); }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !executor && !editor; }));
        EXPECT_EQ(Questions(), QStringList({"Do you want to quit Kestrin ?", "Commit Work ?"}));
        // The editor's row and the one AUTODDL committed; nothing of the run's open transaction.
        EXPECT_EQ(Scalar(QStringLiteral("select list(A, ',') from (select A from T order by A)")), "1,10");
    }

    QString Scalar(const QString& sql) { return ksntest::ScalarIn(db.Path(), sql); }

    ksntest::TempDatabase db;
    Workbench wb;
    QTreeWidgetItem* node = nullptr;
    std::unique_ptr<ksntest::HeldScriptRun> hold;
};

// Exit and a close of the main window: the questions of the main window and then of the editor, and
// the program's window closed. Yes to "Commit Work ?" commits nothing of the broken-off statement.
TEST_F(EndWhileRunning, ExitBreaksTheStatementOffAndCloses)
{
    QPointer<TSQLEditor> editor = RunInEditor(LongInsertingBlock);
    ASSERT_TRUE(editor && editor->IsRunning());
    wb.answers.AnswerMessages({mrYes, mrYes});
    wb.main->Action("ExitAction")->trigger();
    EXPECT_EQ(Questions(), QStringList({"Do you want to quit Kestrin ?", "Commit Work ?"}));
    EXPECT_FALSE(wb.main->isVisible());
    QTRY_VERIFY(!editor);
    EXPECT_EQ(Rows(), "0");
}

TEST_F(EndWhileRunning, ClosingTheMainWindowBreaksTheStatementOff)
{
    QPointer<TSQLEditor> editor = RunInEditor(LongSelect);
    ASSERT_TRUE(editor && editor->IsRunning());
    wb.answers.AnswerMessages({mrYes, mrNo});
    EXPECT_TRUE(wb.main->close());
    EXPECT_EQ(Questions(), QStringList({"Do you want to quit Kestrin ?", "Commit Work ?"}));
    EXPECT_FALSE(wb.main->isVisible());
    QTRY_VERIFY(!editor);
}

// Close Database: the editor's question, then the editor closed and the database with it. No rolls the
// inserting statement's work back, as it was broken off anyway.
TEST_F(EndWhileRunning, CloseDatabaseBreaksTheStatementOffAndCloses)
{
    for (const QString& sql : {LongSelect, LongInsertingBlock}) {
        SCOPED_TRACE(sql.toStdString());
        wb.Expand(node);
        wb.Tree()->setCurrentItem(node);
        QPointer<TSQLEditor> editor = RunInEditor(sql);
        ASSERT_TRUE(editor && editor->IsRunning());
        wb.answers.Clear();
        wb.answers.AnswerMessages({mrNo});
        wb.Tree()->setCurrentItem(node);
        wb.explorer->Action("DatabaseCloseAction")->trigger();
        EXPECT_EQ(Questions(), QStringList({"Commit Work ?"}));
        EXPECT_FALSE(DBObjects()->IsDatabaseOpen(0));
        EXPECT_FALSE(wb.dbList->GetDatabase(0) && wb.dbList->GetDatabase(0)->Connected());
        QTRY_VERIFY(!editor);
    }
    EXPECT_EQ(Rows(), "0");
}

// A close that asks the editor holding uncommitted work first, while the other editor's SELECT still
// runs on the same connection: the SELECT is broken off before any question, so that the answer's
// commit does not wait behind it (the program froze). Yes commits the held row, and only that.
TEST_F(EndWhileRunning, ClosingWithTwoEditorsBreaksOffBeforeTheFirstQuestion)
{
    // Exit comes last: it ends the workbench. Yes for the holder, No for the SELECT's editor.
    const struct {
        const char* name;
        bool holderFirst;
        std::function<void(Workbench&)> close;
        QList<int> answers;
        QStringList questions;
    } cases[] = {
        {"Close Database", true, [](Workbench& w) { w.explorer->Action("DatabaseCloseAction")->trigger(); },
         {mrYes, mrNo}, {"Commit Work ?", "Commit Work ?"}},
        {"Exit", false, [](Workbench& w) { w.main->Action("ExitAction")->trigger(); },
         {mrYes, mrYes, mrNo}, {"Do you want to quit Kestrin ?", "Commit Work ?", "Commit Work ?"}},
    };
    int committed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wb.Expand(node);
        QPointer<TSQLEditor> holder, runner;
        HoldAndRun(c.holderFirst, holder, runner);
        if (HasFatalFailure())
            return;
        wb.answers.Clear();
        wb.answers.AnswerMessages(c.answers);
        wb.Tree()->setCurrentItem(node);
        c.close(wb);
        EXPECT_EQ(Questions(), c.questions);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !holder && !runner; }));
        EXPECT_EQ(Rows(), QString::number(++committed));
    }
    EXPECT_FALSE(wb.main->isVisible());
}

// Exit while the debugger runs the procedure: the session ends (its work rolled back, its helper
// procedure dropped), the debugger closes and the Exit goes on from there with the other windows'
// questions; the quit is not asked again.
TEST_F(EndWhileRunning, ExitDuringADebugRunGoesOnOnceTheSessionHasEnded)
{
    QPointer<TSQLEditor> editor = RunInEditor(QStringLiteral("insert into T values (1)"));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->IsRunning(); }));
    TIBDatabase* conn = wb.dbList->GetDatabase(0);
    QPointer<Ts_debug> debugger = new Ts_debug;
    debugger->SetDatabase(0, conn, conn->SQLDialect());
    Ts_debug::InitTraceTarget(0, QStringLiteral("P"), debugger);
    debugger->ShowAsChild();
    debugger->StepOver1Click();   // the session holds the first insert
    ASSERT_TRUE(debugger->Engine.SessionActive);
    // The user's Exit comes in the run's first pause for events.
    const std::function<void()> pump = debugger->Engine.ProcessEvents;
    bool exited = false;
    debugger->Engine.ProcessEvents = [&] {
        if (!exited && debugger->Engine.Running) {
            exited = true;
            wb.main->Action("ExitAction")->trigger();
        }
        pump();
    };
    wb.answers.AnswerMessages({mrYes, mrYes});
    debugger->Run2Click();
    ASSERT_TRUE(exited);
    // QTRY_VERIFY would not fail a GoogleTest test: the waits are checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !wb.main->isVisible(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !debugger && !editor; }));
    EXPECT_EQ(Questions(), QStringList({"Do you want to quit Kestrin ?", "Commit Work ?"}));
    EXPECT_EQ(Rows(), "1");
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from LOG")), "0");
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from rdb$procedures where rdb$procedure_name starting with 'MMM$'")), "0");
}

// Exit and a close of the main window while the script executor runs a script.
TEST_F(EndWhileRunning, ExitDuringAScriptRunRollsItBackAndGoesOnOnceItHasEnded)
{
    CloseDuringAScriptRun([this] { wb.main->Action("ExitAction")->trigger(); });
}

TEST_F(EndWhileRunning, ClosingTheMainWindowDuringAScriptRunRollsItBackAndGoesOn)
{
    CloseDuringAScriptRun([this] { wb.main->close(); });
}

// A signal while the script executor runs a script ends the program as Exit does, without a question
// or a message: the run stops at once and its open transaction is rolled back.
TEST_F(EndWhileRunning, ASignalDuringAScriptRunRollsItBackAndEnds)
{
    InstallSignalExit(*wb.main);
    QPointer<TScriptExecutor> executor;
    QString rowsHeld;
    // Raised while the INSERT runs: the pipe holds it by the next pause for events.
    RunHeldScript(executor, rowsHeld, [] {}, [] { ::raise(SIGTERM); });
    EXPECT_EQ(rowsHeld, "1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !wb.main->isVisible(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !executor; }));
    EXPECT_EQ(hold->Inserts(), 6) << "statements ran after the signal";
    EXPECT_EQ(Questions(), QStringList());
    EXPECT_EQ(Rows(), "1");
}

} // namespace
