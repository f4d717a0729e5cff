// The registration and creation dialogs: enabling, what OK stores, the connection test, the CREATE
// DATABASE text, and databases created in both dialects with the chosen page size and character set.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "model/DBObjects.h"
#include "platform/ibx/IBDatabaseInfo.h"
#include "shell/CreateDB.h"
#include "shell/DatabaseDialogs.h"
#include "shell/RegisterDatabase.h"
#include "support/DbFixture.h"
#include "ShellFixture.h"

namespace {

using shelltest::Workbench;

// Each test starts the workbench first, so the dialogs' messages and file requests go to
// wb.answers and what OK stores goes to wb.dbList; dir holds the files the tests create and goes
// with the fixture.
class DBDialogs : public ::testing::Test {
protected:
    void SetUp() override { wb.Start(); }
    Workbench wb;
    QTemporaryDir dir;
};

TEST_F(DBDialogs, RegisterEnablesOkWithAnAliasAndTestWithPathUserAndPassword)
{
    TRegisterDatabase dialog;
    EXPECT_EQ(dialog.windowTitle(), "Register Database");
    EXPECT_EQ(dialog.UserName()->text(), "SYSDBA");
    EXPECT_EQ(dialog.CharSet()->currentText(), "NONE");
    EXPECT_EQ(dialog.SQLDialect()->value(), 1);
    EXPECT_FALSE(dialog.OkBtn()->isEnabled());
    EXPECT_FALSE(dialog.TestConBtn()->isEnabled());
    // An alias alone enables OK, while the connection test needs a path, a user name and a
    // password together.
    dialog.DBName()->setText("A");
    EXPECT_TRUE(dialog.OkBtn()->isEnabled());
    // A path without a password still leaves the test disabled; the password then enables it, and
    // clearing the user name disables it again.
    dialog.DBPath()->setText("/x.fdb");
    EXPECT_FALSE(dialog.TestConBtn()->isEnabled());
    dialog.Passwd()->setText("p");
    EXPECT_TRUE(dialog.TestConBtn()->isEnabled());
    dialog.UserName()->clear();
    EXPECT_FALSE(dialog.TestConBtn()->isEnabled());
    // UTF8 must come right after UNICODE_FSS in the list of character sets.
    const QStringList charsets = dbdialogs::CharsetNames();
    EXPECT_EQ(charsets.indexOf("UTF8"), charsets.indexOf("UNICODE_FSS") + 1);
}

TEST_F(DBDialogs, RegisterStoresAnUnquotedPathAndNoPasswordUnlessRemembered)
{
    TRegisterDatabase dialog;
    dialog.DBName()->setText("Quoted");
    // The path is typed with double quotes around it, and GetDBPath must return it without them.
    dialog.DBPath()->setText("\"/data/my db.fdb\"");
    dialog.Passwd()->setText("secret");
    // With RemPasswd unchecked, the stored password is empty even though one was typed.
    dialog.RemPasswd()->setChecked(false);
    dialog.CharSet()->setCurrentText("UTF8");
    dialog.SQLDialect()->setValue(3);
    ASSERT_TRUE(dialog.OkBtnClick());
    const int i = wb.dbList->IndexOf("Quoted");
    ASSERT_EQ(i, dialog.NewIndex());
    EXPECT_EQ(wb.dbList->GetDBPath(i), "/data/my db.fdb");
    EXPECT_EQ(wb.dbList->GetUserPassword(i), "");
    EXPECT_EQ(wb.dbList->GetCharset(i), "UTF8");
    EXPECT_EQ(wb.dbList->GetSQLDialect(i), 3);
    // The object registry must hold as many databases as the list.
    EXPECT_EQ(DBObjects()->DatabaseCount(), wb.dbList->Count());

    // The same alias again is refused and nothing is stored.
    TRegisterDatabase again;
    // The same alias again is refused and nothing is stored: one message is shown and the count
    // stays at 1.
    again.DBName()->setText("Quoted");
    again.DBPath()->setText("/other.fdb");
    EXPECT_FALSE(again.OkBtnClick());
    EXPECT_EQ(wb.answers.Messages().size(), 1);
    EXPECT_EQ(wb.dbList->Count(), 1);
}

TEST_F(DBDialogs, TestConnectionReportsTheFailureAndKeepsTheDialogOpen)
{
    TRegisterDatabase dialog;
    // The file does not exist in the temporary directory, so the test fails; result() 0 means the
    // dialog was neither accepted nor closed.
    dialog.DBPath()->setText(dir.path() + "/missing.fdb");
    dialog.Passwd()->setText("p");
    dialog.TestConBtnClick();
    ASSERT_EQ(wb.answers.Messages().size(), 1);
    EXPECT_TRUE(wb.answers.Messages()[0].Text.startsWith("Connection Failed:\r\n"));
    EXPECT_EQ(dialog.result(), 0);

    ksntest::TempDatabase db;
    // The same dialog, pointed at a real database, succeeds, and its message is the last one
    // shown.
    dialog.DBPath()->setText(db.Path());
    dialog.TestConBtnClick();
    EXPECT_EQ(wb.answers.Messages().last().Text, "Connection established successfully !");
}

TEST_F(DBDialogs, RegisterCommandAddsTheNode)
{
    ksntest::TempDatabase db;
    // The register command shows its dialog modally, and trigger() returns only once the dialog
    // closes. So a zero-delay timer, which fires inside the modal loop, fills the dialog and
    // presses OK.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TRegisterDatabase*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->DBName()->setText("New one");
        dialog->DBPath()->setText(db.Path());
        dialog->Passwd()->setText("masterkey");
        dialog->RemPasswd()->setChecked(true);
        dialog->OkBtn()->click();
    });
    wb.explorer->Action("RegDBAction")->trigger();
    QTreeWidgetItem* node = wb.DatabaseNode("New one");
    ASSERT_NE(node, nullptr);
    // Before it is expanded, the new node has a single placeholder child, "---". Expanding
    // connects and gives eight child nodes.
    EXPECT_EQ(Workbench::Captions(node), QStringList({"---"}));
    wb.Expand(node);
    EXPECT_EQ(Workbench::Captions(node).size(), 8);
}

TEST_F(DBDialogs, FileButtonAsksForADatabaseFile)
{
    TRegisterDatabase dialog;
    dialog.DBPath()->setText("/start.gdb");
    // The queued file name answers the request, and the request records the title, the default
    // extension, the current path as the start and the filter.
    wb.answers.AnswerFileNames({"/chosen.fdb"});
    dialog.findChild<QToolButton*>("PathBtn")->click();
    ASSERT_EQ(wb.answers.FileRequests().size(), 1);
    const TFileNameRequest& r = wb.answers.FileRequests()[0];
    EXPECT_EQ(r.Title, "Open");
    EXPECT_EQ(r.DefaultExt, "gdb");
    EXPECT_EQ(r.FileName, "/start.gdb");
    EXPECT_TRUE(r.Filter.contains("*.fdb"));
    EXPECT_EQ(dialog.DBPath()->text(), "/chosen.fdb");
}

TEST(CreateStatement, LiteralsAreDoubledAndNoneWritesNoCharacterSet)
{
    // Single quotes inside literals are doubled, so o'q becomes o''q and pa'ss becomes pa''ss.
    // NONE writes no DEFAULT CHARACTER SET line, and every line ends in CRLF.
    EXPECT_EQ(dbdialogs::CreateDatabaseStatement("/d/o'q.fdb", "SYSDBA", "pa'ss", "8192", "NONE"),
              "CREATE DATABASE '/d/o''q.fdb' USER 'SYSDBA' PASSWORD 'pa''ss' \r\nPAGE_SIZE 8192\r\n");
    EXPECT_EQ(dbdialogs::CreateDatabaseStatement("/d/x.fdb", "U", "p", "4096", "WIN1251"),
              "CREATE DATABASE '/d/x.fdb' USER 'U' PASSWORD 'p' \r\nPAGE_SIZE 4096\r\n DEFAULT CHARACTER SET WIN1251\r\n");
}

TEST_F(DBDialogs, CreateMakesTheDatabaseAsChosenAndRegistersIt)
{
    struct Case {
        const char* charset;
        int dialect;
    } cases[] = {{"WIN1251", 1}, {"UTF8", 3}, {"NONE", 3}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        // The apostrophe in the path exercises quote doubling in a real create. n++ makes the
        // first path o'q0.fdb, while its alias, built after the increment, is "Made 1".
        const QString path = dir.path() + QStringLiteral("/o'q%1.fdb").arg(n++);
        TCreateDB dialog;
        dialog.show();
        // A fresh dialog starts at 4096 and NONE each time, whatever the previous case chose.
        EXPECT_EQ(dialog.Pagesize()->currentText(), "4096");
        EXPECT_EQ(dialog.CharSet()->currentText(), "NONE");
        dialog.DBName()->setText(QStringLiteral("Made %1").arg(n));
        dialog.DBPath()->setText(path);
        dialog.Pagesize()->setCurrentText("8192");
        dialog.CharSet()->setCurrentText(c.charset);
        dialog.SQLDialect()->setValue(c.dialect);
        dialog.Passwd()->setText("masterkey");
        // On failure, the last message shown is printed with the assertion.
        ASSERT_TRUE(dialog.OkBtnClick()) << (wb.answers.Messages().isEmpty() ? "" : qPrintable(wb.answers.Messages().last().Text));
        const int i = wb.dbList->IndexOf(QStringLiteral("Made %1").arg(n));
        ASSERT_GE(i, 0);
        EXPECT_EQ(wb.dbList->GetDBPath(i), path);
        EXPECT_EQ(wb.dbList->GetSQLDialect(i), c.dialect);
        EXPECT_EQ(wb.dbList->GetCharset(i), c.charset);

        // A separate attachment reads what the server actually made. The page size and dialect
        // come from mon$database and the default character set from rdb$database, with coalesce
        // giving NONE when none is set.
        TIBDatabase check;
        check.SetDatabaseName(path);
        check.Params() = ksntest::EmbeddedParams();
        check.Open();
        TIBTransaction tr(&check);
        tr.StartTransaction();
        TIBSQL q(&check);
        q.SetTransaction(&tr);
        q.SetSQL("select m.mon$page_size, m.mon$sql_dialect, trim(coalesce(r.rdb$character_set_name, 'NONE')) "
                 "from mon$database m cross join rdb$database r");
        q.ExecQuery();
        EXPECT_EQ(q.Field(0).AsInteger(), 8192);
        EXPECT_EQ(q.Field(1).AsInteger(), c.dialect);
        EXPECT_EQ(q.Field(2).AsString(), c.charset);
        q.Close();
        tr.Commit();
        check.Close();
    }
}

TEST_F(DBDialogs, CreateOverAnExistingFileShowsTheServersErrorAndRegistersNothing)
{
    ksntest::TempDatabase db;
    // The file already exists, so CREATE DATABASE fails on the server.
    db.Detach();
    TCreateDB dialog;
    dialog.DBName()->setText("Twice");
    dialog.DBPath()->setText(db.Path());
    dialog.Passwd()->setText("masterkey");
    EXPECT_FALSE(dialog.OkBtnClick());
    ASSERT_EQ(wb.answers.Messages().size(), 1);
    // The server's error text is shown, and neither the list nor the registry gains an entry.
    EXPECT_FALSE(wb.answers.Messages()[0].Text.isEmpty());
    EXPECT_EQ(wb.dbList->IndexOf("Twice"), -1);
    EXPECT_EQ(DBObjects()->DatabaseCount(), 0);
}

} // namespace
