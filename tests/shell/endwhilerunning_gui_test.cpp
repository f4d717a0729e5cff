// Exit, closing the main window and Close Database while an SQL editor runs a statement that would run
// for minutes: the statement is broken off as Stop does, the usual questions follow at once and what
// was asked is done; nothing is committed that the user did not choose (a second attachment looks).
#include <QAction>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "model/DBObjects.h"
#include "sqltools/SQL_Editor.h"
#include "sqltools/SynEditKestrin.h"
#include "support/DbFixture.h"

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
        db.Detach();
        wb.Register(QStringLiteral("Work"), db.Path());
        wb.home.Store().Options().General.ConfirmExit = true;
        wb.Start();
        node = wb.DatabaseNode(QStringLiteral("Work"));
        wb.Expand(node);
        wb.Tree()->setCurrentItem(node);
    }

    // Opens an SQL editor on the database with the explorer's command and runs `sql` there.
    QPointer<TSQLEditor> RunInEditor(const QString& sql)
    {
        wb.explorer->Action("OpenSQLEditorAction")->trigger();
        QPointer<TSQLEditor> editor;
        for (QWidget* w : wb.main->ChildWindows())
            if (auto* e = qobject_cast<TSQLEditor*>(w); e && !e->IsClosed())
                editor = e;
        if (!editor)
            return editor;
        editor->SQLText->SetText(sql);
        editor->ExecQueryActionExecute();
        return editor;
    }

    QStringList Questions() const
    {
        QStringList texts;
        for (const TMessageRequest& m : wb.answers.Messages())
            texts << m.Text;
        return texts;
    }

    QString Rows() { return ksntest::ScalarIn(db.Path(), QStringLiteral("select count(*) from T")); }

    ksntest::TempDatabase db;
    Workbench wb;
    QTreeWidgetItem* node = nullptr;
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

} // namespace
