// Close Database and Database Properties on a database whose connection was lost: its attachment is
// deleted from a second attachment through the loopback server, as a server that ends the connection
// does, also in the middle of a Keep-data run. Close Database closes it all the same and says once that
// the connection was lost; Database Properties says it could not read the database and offers nothing
// to change. Each is done twice.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/DataM.h"
#include "editors/CompileFixture.h"
#include "editors/KeepDataTable.h"
#include "editors/MigrationTools.h"
#include "editors/TableCompileSteps.h"
#include "model/SQLTable.h"
#include "platform/ibx/IBSQL.h"
#include "shell/DBTools.h"
#include "support/DbFixture.h"
#include "ShellFixture.h"

namespace {

using shelltest::Workbench;

class LostConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = ksntest::RequireServer();
        if (!server.valid())
            GTEST_SKIP();
        file.ExecAll(keepdata::kTable);
        file.Detach();   // the server opens the file from now on
        index = wb.Register("Remote", server.ConnectionString(file.Path()));
        wb.dbList->SetUserName(index, server.user);
        wb.dbList->SetUserPassword(index, server.password);
        wb.Start();
    }

    QTreeWidgetItem* Open()
    {
        QTreeWidgetItem* node = wb.DatabaseNode("Remote");
        wb.Expand(node);
        wb.Tree()->setCurrentItem(node);
        EXPECT_TRUE(DBList()->GetDatabase(index) && DBList()->GetDatabase(index)->Connected());
        return node;
    }

    // Deletes the workbench's attachment from a second one, as the server's end of the connection.
    void LoseConnection()
    {
        const QString id = ksntest::AttachmentId(DBList()->GetDatabase(index));
        ksntest::ExecIn(server.ConnectionString(file.Path()), "delete from mon$attachments where mon$attachment_id = " + id,
                        {"user_name=" + server.user, "password=" + server.password});
    }

    QStringList Texts() const
    {
        QStringList texts;
        for (const TMessageRequest& m : wb.answers.Messages())
            texts << m.Text;
        return texts;
    }

    ksntest::ServerInfo server;
    ksntest::TempDatabase file;
    Workbench wb;
    int index = -1;
};

TEST_F(LostConnection, CloseDatabaseClosesALostConnectionAndSaysSoOnce)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QTreeWidgetItem* node = Open();
        // The data module's transaction left open on the connection, as a Keep-data run that met the
        // loss leaves it.
        DM()->SelectDatabase(index);
        DM()->IBTran->StartTransaction();
        LoseConnection();
        wb.answers.Clear();

        wb.explorer->Action("DatabaseCloseAction")->trigger();
        EXPECT_FALSE(DBList()->GetDatabase(index)->Connected());
        EXPECT_EQ(TElTree::State(node), nsNotLoaded);
        EXPECT_EQ(Workbench::Captions(node), QStringList({"---"}));
        EXPECT_FALSE(wb.explorer->Action("DatabaseCloseAction")->isEnabled());
        ASSERT_EQ(wb.answers.Messages().size(), 1) << Texts().join("|").toStdString();
        EXPECT_EQ(wb.answers.Messages()[0].Text, "The connection to the database was lost. The database is closed.");
    }

    // A connection that is not lost closes without a word.
    Open();
    wb.answers.Clear();
    wb.explorer->Action("DatabaseCloseAction")->trigger();
    EXPECT_FALSE(DBList()->GetDatabase(index)->Connected());
    EXPECT_TRUE(wb.answers.Messages().isEmpty()) << Texts().join("|").toStdString();
}

// Column X of T changed with Keep data, as the table compilation wizard runs it; the connection is lost
// during the copy of the data and the user says Stop. Close Database then closes the database.
TEST_F(LostConnection, CloseDatabaseAfterAKeepDataRunThatLostTheConnection)
{
    QTreeWidgetItem* node = Open();
    DM()->SelectDatabase(index);
    compiletest::EditorData data;
    compiletest::ChangeXToNumeric(data);
    TSQLTable table;
    TTableCompileSteps steps;
    steps.DBIndex = index;
    steps.MT = &data.MT;
    steps.Table = &table;
    steps.TableName = "T";
    int errors = 0;
    steps.OnScriptError = [&errors](const QString&) {
        ++errors;
        return false;   // Stop
    };
    bool lost = false;
    steps.BeforeScriptPart = [&](const QString& section, const QString&) {
        if (!lost && section == "Moving data to the new fields") {
            LoseConnection();
            lost = true;
        }
        return QString();
    };
    TMigrator migrator;
    steps.PrepareScript(migrator);
    const auto result = steps.RunMigration(migrator);
    ASSERT_TRUE(lost);
    ASSERT_TRUE(result.Stopped);
    ASSERT_TRUE(result.Note.contains("The connection to the database was lost.")) << result.Note.toStdString();

    wb.answers.Clear();
    wb.Tree()->setCurrentItem(node);
    wb.explorer->Action("DatabaseCloseAction")->trigger();
    EXPECT_FALSE(DBList()->GetDatabase(index)->Connected());
    EXPECT_EQ(TElTree::State(node), nsNotLoaded);
    ASSERT_EQ(wb.answers.Messages().size(), 1) << Texts().join("|").toStdString();
    EXPECT_EQ(wb.answers.Messages()[0].Text, "The connection to the database was lost. The database is closed.");
}

// Through the explorer's command: the error box, and no dialog whose Options page is not the
// database's. The dialog made directly offers nothing: its Options page and OK are off, and OK does
// not close it as if it had applied something.
TEST_F(LostConnection, DatabasePropertiesThatCannotReadTheDatabaseOfferNothingToChange)
{
    Open();
    LoseConnection();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        wb.answers.Clear();
        bool shown = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&shown] {
            if (auto* d = qobject_cast<TDBProperties*>(QApplication::activeModalWidget())) {
                shown = true;
                d->reject();
            }
        });
        watch.start(0);
        wb.Tree()->setCurrentItem(wb.DatabaseNode("Remote"));
        wb.explorer->Action("DatabasePropertiesAction")->trigger();
        watch.stop();
        EXPECT_FALSE(shown);
        ASSERT_EQ(wb.answers.Messages().size(), 1) << Texts().join("|").toStdString();
        EXPECT_TRUE(wb.answers.Messages()[0].Text.startsWith(
            "The connection to the database was lost: its properties cannot be read or changed."))
            << Texts().join("|").toStdString();
        EXPECT_EQ(wb.answers.Messages()[0].Type, TMsgDlgType::Error);
    }

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        wb.answers.Clear();
        TDBProperties p(index);
        EXPECT_FALSE(p.DatabaseRead());
        EXPECT_EQ(wb.answers.Messages().size(), 1);
        EXPECT_FALSE(p.OkBtn->isEnabled());
        EXPECT_FALSE(p.OptionsPage->isEnabled());
        p.show();
        p.Pages->setCurrentWidget(p.OptionsPage);
        p.ReadOnly->setChecked(true);
        p.Sweep->setText("777");
        p.accept();
        EXPECT_TRUE(p.isVisible());
        EXPECT_NE(p.result(), QDialog::Accepted);
    }

    // Closed and opened again, the dialog reads the database and offers its options.
    wb.answers.Clear();
    wb.explorer->Action("DatabaseCloseAction")->trigger();
    Open();
    TDBProperties p(index);
    EXPECT_TRUE(p.DatabaseRead());
    EXPECT_TRUE(p.OkBtn->isEnabled());
    EXPECT_TRUE(p.OptionsPage->isEnabled());
    EXPECT_FALSE(p.Sweep->text().isEmpty());
}

} // namespace
