// The backup, restore, statistics, properties and shutdown dialogs on fresh embedded databases, with
// message boxes, file requests and logins answered: round trips, verbose logs, aliases, refusals, and
// what the explorer's service commands open.
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "core/ServerList.h"
#include "platform/ibx/IBDatabaseInfo.h"
#include "platform/ibx/IBServices.h"
#include "platform/memdata/MemData.h"
#include "shell/BackupForm.h"
#include "shell/DBTools.h"
#include "shell/ServerTools.h"
#include "sqltools/ShowProcText.h"
#include "sqltools/SynEditKestrin.h"
#include "support/DbFixture.h"
#include "ShellFixture.h"

namespace {

using shelltest::Workbench;

// Attaches on its own, apart from the workbench, and reads table T as "ID:NAME" pairs joined by
// commas in ID order. For example, the two rows the fixture inserts read as "1:one,2:two". The
// metadata-only check further down expects an empty table to read as "".
QString Rows(const QString& path, const QString& user = "SYSDBA")
{
    TIBDatabase d;
    d.SetDatabaseName(path);
    d.SetParams({"user_name=" + user});
    d.Open();
    TIBTransaction tr(&d);
    tr.StartTransaction();
    TIBSQL q(&d);
    q.SetTransaction(&tr);
    // The ordering sits in the derived table so that list() joins the rows by ID, which keeps the
    // expected strings stable.
    q.SetSQL("select list(ID || ':' || NAME, ',') from (select * from T order by ID)");
    q.ExecQuery();
    const QString result = q.Field(0).AsString();
    q.Close();
    tr.Commit();
    d.Close();
    return result;
}

// Keeps only the text of each message box the workbench answered, in the order they came, so a
// whole run can be compared with one QStringList.
QStringList MessageTexts(const ksntest::DialogAnswers& answers)
{
    QStringList texts;
    for (const TMessageRequest& m : answers.Messages())
        texts << m.Text;
    return texts;
}

// Replaces every row of a dialog's file table. Each name goes through ParseServiceFile; column 0
// gets the name, and column 1 gets the size only when it is positive. An entry such as path +
// "=4096" thus carries a size, while a bare path leaves column 1 empty.
void SetFiles(TdxMemData& mt, const QStringList& names)
{
    // Emptying first drops the default file that FillDatabases proposes beside the database, so
    // only the given files remain.
    mt.EmptyTable();
    for (const QString& n : names) {
        const TServiceFile f = ParseServiceFile(n);
        mt.Append();
        mt.SetValue(0, f.Name);
        if (f.Size > 0)
            mt.SetValue(1, f.Size);
        mt.Post();
    }
}

// Each test starts from a new database whose table T holds two rows, registered as "Work" in a
// started workbench. The hooks stand in for file requests, service logins, the service log window
// and the statistics preview. They record what was asked or shown, so the dialogs run with no
// user.
class ServiceDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.ExecAll({"create table T (ID integer not null primary key, NAME varchar(20))",
                    "insert into T values (1, 'one')", "insert into T values (2, 'two')"});
        // The fixture's own attachment is dropped before the workbench starts, so restores and
        // shutdowns see no connection of the test's.
        db.Detach();
        aliases = std::make_unique<TBRAliasList>();
        wb.Register("Work", db.Path());
        wb.Start();
        // Records each request's caption and answers with the next queued name, or an empty string
        // when none is queued.
        SetServerToolsFileHook([this](const TFileRequest& r) {
            fileRequests << r.Caption;
            return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
        });
        // Records the user asked for and accepts the login.
        SetServiceLoginHook([this](QString& user, QString& password) {
            logins << user;
            password = "any";   // the embedded engine checks no password
            return true;
        });
        // Keeps the text of the last service log window shown, for the verbose restore checks.
        TServiceDialog::SetLogWindowHook([this](TSQLTextPreview& w) { screenLog = w.SQLText()->Text(); });
        TShowDBStat::SetPreviewHook([this](TSQLTextPreview& w) {
            statistics = w.SQLText()->Text();
            statisticsCaption = w.windowTitle();
            openAsScriptHidden = w.OpenAsScript()->isHidden();
        });
    }
    // The hooks capture this fixture, so they are cleared before it is destroyed.
    void TearDown() override
    {
        SetServerToolsFileHook({});
        SetServiceLoginHook({});
        TServiceDialog::SetLogWindowHook({});
        TShowDBStat::SetPreviewHook({});
    }

    // A plain backup of Work through the dialog; returns the file.
    QString BackupWork(const QString& name = "work.gbk")
    {
        TBackupForm b;
        b.FillDatabases(0);
        SetFiles(*b.MT, {dir.filePath(name)});
        b.accept();
        EXPECT_EQ(b.result(), QDialog::Accepted);
        return dir.filePath(name);
    }

    ksntest::TempDatabase db;
    QTemporaryDir dir;
    Workbench wb;
    std::unique_ptr<TBRAliasList> aliases;
    // fileAnswers is consumed from the front, one entry per file request.
    QStringList fileAnswers, fileRequests, logins;
    QString screenLog, statistics, statisticsCaption;
    bool openAsScriptHidden = false;
};

TEST_F(ServiceDialogs, BackupWithVerboseToFileThenRestoreIntoANewDatabase)
{
    TBackupForm b;
    b.FillDatabases(0);
    b.show();
    // FillDatabases(0) selects Work and proposes test.gbk in the database's folder.
    ASSERT_EQ(b.MT->RecordCount(), 1) << "a default file beside the database";
    EXPECT_EQ(b.MT->RecordValue(0, 0).toString(), db.Folder() + "/test.gbk");
    SetFiles(*b.MT, {dir.filePath("round.gbk")});
    b.Verbose->setChecked(true);
    b.ToFile->setChecked(true);
    // Queued before accept, because accept asks for the log file name while the backup is running.
    fileAnswers << dir.filePath("backup.txt");
    b.accept();
    EXPECT_EQ(b.result(), QDialog::Accepted);
    EXPECT_EQ(fileRequests, QStringList({"Select file name to save backup log"}));
    // A verbose log sent to a file shows no success box either.
    EXPECT_TRUE(MessageTexts(wb.answers).isEmpty()) << "a log to file shows no box";
    QFile log(dir.filePath("backup.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops the empty piece after the final newline; otherwise the startsWith check
    // would fail on it.
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 5);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("gbak:")) << line.toStdString();
    EXPECT_TRUE(lines.last().startsWith("gbak:closing file, committing, and finishing.")) << lines.last().toStdString();

    TRestoreForm r;
    // The target is a path, not a registered database, which is why exactly one login is expected.
    r.NewDB->setChecked(true);
    r.NewDBName->setText(dir.filePath("new.fdb"));
    SetFiles(*r.MT, {dir.filePath("round.gbk")});
    r.Verbose->setChecked(true);
    r.accept();
    EXPECT_EQ(r.result(), QDialog::Accepted);
    EXPECT_EQ(logins.size(), 1) << "a new database asks for the login";
    EXPECT_TRUE(screenLog.contains("gbak:finishing, closing, and going home")) << screenLog.toStdString();
    // Reading the new file through a separate attachment proves that both rows came through the
    // round trip.
    EXPECT_EQ(Rows(dir.filePath("new.fdb")), "1:one,2:two");
}

TEST_F(ServiceDialogs, BackupIntoAMissingFolderShowsTheServersErrorAndNoSuccess)
{
    TBackupForm b;
    b.FillDatabases(0);
    // The folder does not exist, so the server's error is the only box, no file is made and the
    // dialog is not accepted.
    SetFiles(*b.MT, {dir.filePath("no/such/folder/x.gbk")});
    b.accept();
    const QStringList texts = MessageTexts(wb.answers);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(wb.answers.Messages()[0].Type, TMsgDlgType::Error);
    EXPECT_NE(texts[0], "Backup completed successfully !");
    EXPECT_FALSE(QFile::exists(dir.filePath("no/such/folder/x.gbk")));
    EXPECT_EQ(b.result(), QDialog::Rejected);
}

// The log of a failed restore stays on screen with the error at its end; a file that was there
// before is never offered for deletion.
TEST_F(ServiceDialogs, AFailedRestoreKeepsItsLogAndNeverOffersToDeleteAFileThatWasThere)
{
    const QString backup = BackupWork();
    // The backup's success box is cleared so that only the restore's messages are counted.
    wb.answers.Clear();
    TRestoreForm r;
    r.NewDB->setChecked(true);
    r.NewDBName->setText(db.Path());   // there already, and Overwrite is off
    SetFiles(*r.MT, {backup});
    r.Verbose->setChecked(true);
    r.accept();
    EXPECT_NE(r.result(), QDialog::Accepted);
    const QStringList texts = MessageTexts(wb.answers);
    ASSERT_EQ(texts.size(), 1) << texts.join(" | ").toStdString();
    EXPECT_EQ(wb.answers.Messages()[0].Type, TMsgDlgType::Error);
    // Only the last line of the error box is compared with the end of the screen log, since the
    // box may hold more lines than the log shows at its end.
    EXPECT_TRUE(screenLog.trimmed().endsWith(texts[0].trimmed().split('\n').last())) << screenLog.toStdString();
    // The file that was there before is untouched.
    EXPECT_EQ(Rows(db.Path()), "1:one,2:two");
}

// A backup file cut in half fails in the middle of the restore, though the server ends the service
// with a good status: the failure is shown (no success box), the log keeps the lines that came and
// the error at its end, and the database file the run made is offered for deletion: Yes deletes it,
// No leaves it.
TEST_F(ServiceDialogs, ARestoreOfACutBackupFailsAndOffersToDeleteTheFileItMade)
{
    const QString whole = BackupWork();
    const QString cut = dir.filePath("cut.gbk");
    {
        QFile in(whole), out(cut);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        // Half of the file is written; the block closes both files before the restore reads the
        // cut copy.
        out.write(in.read(in.size() / 2));
    }
    struct Case {
        const char* file;
        int answer;
        bool verbose;
    };
    // Yes is paired with a verbose run and No with a quiet one. Both targets are new names, so any
    // file found afterwards was made by the run.
    for (const Case& c : {Case{"deleted.fdb", mrYes, true}, Case{"kept.fdb", mrNo, false}}) {
        SCOPED_TRACE(c.file);
        const QString target = dir.filePath(c.file);
        wb.answers.Clear();
        // The first answer closes the error box; the second answers the delete question.
        wb.answers.AnswerMessages({mrOk, c.answer});
        // Cleared so that the log of the earlier case cannot satisfy this case's checks.
        screenLog.clear();
        TRestoreForm r;
        r.NewDB->setChecked(true);
        r.NewDBName->setText(target);
        SetFiles(*r.MT, {cut});
        r.Verbose->setChecked(c.verbose);
        r.accept();
        EXPECT_NE(r.result(), QDialog::Accepted);
        const QList<TMessageRequest>& m = wb.answers.Messages();
        ASSERT_EQ(m.size(), 2) << MessageTexts(wb.answers).join(" | ").toStdString();
        EXPECT_EQ(m[0].Type, TMsgDlgType::Error);
        EXPECT_TRUE(m[0].Text.contains("did not finish")) << m[0].Text.toStdString();
        EXPECT_EQ(m[1].Type, TMsgDlgType::Confirmation);
        // The expected text is exact, with \r\n around the path.
        EXPECT_EQ(m[1].Text, "The restore left an incomplete database file:\r\n" + target + "\r\nDelete it ?");
        if (c.verbose) {
            EXPECT_TRUE(screenLog.contains("gbak:restoring")) << screenLog.toStdString();
            EXPECT_TRUE(screenLog.trimmed().endsWith(m[0].Text.trimmed().split('\n').last())) << screenLog.toStdString();
        }
        // The file exists afterwards only when No was answered.
        EXPECT_EQ(QFile::exists(target), c.answer == mrNo);
    }
}

// A backup saved under alias "nightly" stores its database, its files with their sizes, and its
// options. A second form with no database selected gets all of them back from the alias. The
// restore alias "copy" does the same for the new database name, page size and Deindex.
TEST_F(ServiceDialogs, AliasesGiveBackTheirDatabaseFilesAndOptions)
{
    {
        TBackupForm b;
        b.FillDatabases(0);
        b.AliasName->setEditText("nightly");
        SetFiles(*b.MT, {dir.filePath("a1.gbk") + "=4096", dir.filePath("a2.gbk")});
        b.OnlyMetadata->setChecked(true);
        b.Garbage->setChecked(false);
        b.accept();
        EXPECT_EQ(MessageTexts(wb.answers), QStringList({"Backup completed successfully !"}));
    }
    TBackupForm b;
    // -1 selects no database, so the database that appears afterwards can only have come from the
    // alias.
    b.FillDatabases(-1);
    b.show();
    // Unchecked first, so that seeing it checked afterwards shows the alias set it.
    b.OnlyMetadata->setChecked(false);
    b.AliasName->setCurrentIndex(b.AliasName->findText("nightly"));
    // Called directly; the checks that follow read what it loaded.
    b.AliasNameChange();
    EXPECT_EQ(b.BackupDB->currentData().toInt(), 0);
    EXPECT_EQ(FileTableLines(*b.MT, true), QStringList({dir.filePath("a1.gbk") + "=4096", dir.filePath("a2.gbk")}));
    EXPECT_TRUE(b.OnlyMetadata->isChecked());
    EXPECT_FALSE(b.Garbage->isChecked());
    // Transportable was left alone in the first form and is expected checked here.
    EXPECT_TRUE(b.Transportable->isChecked());

    {
        TRestoreForm r;
        r.AliasName->setEditText("copy");
        r.NewDB->setChecked(true);
        r.NewDBName->setText(dir.filePath("copy.fdb"));
        // Both parts of the two-file backup are given, in the order they were written.
        SetFiles(*r.MT, {dir.filePath("a1.gbk"), dir.filePath("a2.gbk")});
        r.PSize->setCurrentIndex(r.PSize->findText("16384"));
        r.Deindex->setChecked(true);
        r.accept();
        EXPECT_EQ(r.result(), QDialog::Accepted);
    }
    // The backup was metadata-only, so table T comes back empty.
    EXPECT_EQ(Rows(dir.filePath("copy.fdb")), "") << "the metadata-only backup restored";
    TRestoreForm r;
    r.AliasName->setCurrentIndex(r.AliasName->findText("copy"));
    r.AliasNameChange();
    EXPECT_TRUE(r.NewDB->isChecked());
    EXPECT_EQ(r.NewDBName->text(), dir.filePath("copy.fdb"));
    EXPECT_EQ(r.PSize->currentText(), "16384");
    EXPECT_TRUE(r.Deindex->isChecked());
    // NewDB was chosen when the alias was saved, so OverDB is off.
    EXPECT_FALSE(r.OverDB->isChecked());
    EXPECT_EQ(FileTableLines(*r.MT, false), QStringList({dir.filePath("a1.gbk"), dir.filePath("a2.gbk")}));
}

TEST_F(ServiceDialogs, StoredSmallPageSizesShowAsTheSmallestOffered)
{
    // The alias is added to the fixture's list, and the form is expected to find it there.
    const int i = aliases->AddRestoreAlias("old");
    aliases->GetRestoreAlias(i)->PageSize = 1024;
    TRestoreForm r;
    r.AliasName->setCurrentIndex(r.AliasName->findText("old"));
    r.AliasNameChange();
    // 1024 is below every offered size, so the smallest of the three, 4096, is shown.
    EXPECT_EQ(r.PSize->currentText(), "4096");
    EXPECT_EQ(r.PSize->count(), 3);
}

TEST_F(ServiceDialogs, RestoreOverADatabaseHeldOpenIsRefusedAndTheFileStays)
{
    const QString gbk = BackupWork();
    wb.answers.Clear();
    // Expanding the node opens the workbench's connection, which makes the restore over the
    // database fail.
    wb.Expand(wb.DatabaseNode("Work"));   // the explorer holds it open
    ASSERT_TRUE(DBList()->GetDatabase(0)->Connected());
    TRestoreForm r;
    r.SelectDatabase(0);
    r.OverDB->setChecked(true);
    SetFiles(*r.MT, {gbk});
    r.accept();
    EXPECT_EQ(MessageTexts(wb.answers), QStringList({"Unable to restore database. Close all database connections first !"}));
    EXPECT_NE(r.result(), QDialog::Accepted);
    // The workbench's connection is closed before the file is read back.
    DBList()->Disconnect(0);
    EXPECT_EQ(Rows(db.Path()), "1:one,2:two");
}

TEST_F(ServiceDialogs, ReplaceByANonSysdbaAdministratorNeedsTheRole)
{
    // db.Exec attaches again, so a second Detach is needed before the backup and restore.
    db.Exec("grant rdb$admin to ANN");
    db.Detach();
    const QString gbk = BackupWork();
    // A second registration of the same file, attached as ANN instead of SYSDBA.
    const int ann = DBList()->Add("AsAnn");
    DBList()->SetDBPath(ann, db.Path());
    DBList()->SetUserName(ann, "ANN");
    DBList()->SetUserPassword(ann, "any");
    wb.answers.Clear();
    TRestoreForm r;
    r.SelectDatabase(ann);
    r.OverDB->setChecked(true);
    SetFiles(*r.MT, {gbk});
    // ANN's connection has no role yet, so the server refuses the replace.
    r.accept();
    ASSERT_EQ(wb.answers.Messages().size(), 1u);
    EXPECT_TRUE(wb.answers.Messages()[0].Text.contains("must be SYSDBA or owner")) << wb.answers.Messages()[0].Text.toStdString();

    DBList()->SetRole(ann, "RDB$ADMIN");
    wb.answers.Clear();
    // The same form is accepted again, now with the role on ANN's connection.
    r.accept();
    EXPECT_EQ(MessageTexts(wb.answers), QStringList({"Restore completed successfully !"}));
    EXPECT_EQ(Rows(db.Path()), "1:one,2:two");
}

TEST_F(ServiceDialogs, StatisticsHeaderPagesAndAllOptions)
{
    TShowDBStat s;
    // With no database chosen, accept only shows the message.
    s.accept();
    EXPECT_EQ(MessageTexts(wb.answers), QStringList({"Please select database first."}));
    // Button 2 is Log Pages, which stays disabled here.
    EXPECT_FALSE(s.Options->button(2)->isEnabled()) << "Log Pages";

    s.SelectDatabase(0);
    s.Options->button(1)->setChecked(true);
    s.accept();
    // The caption is checked as the dialog spells it.
    EXPECT_EQ(statisticsCaption, "Database Staistics");
    EXPECT_TRUE(openAsScriptHidden);
    EXPECT_TRUE(statistics.contains("Database header page information")) << statistics.toStdString();
    // Tabs in the server's output are expected to be expanded to spaces.
    EXPECT_FALSE(statistics.contains('\t')) << "tabs expanded";

    TShowDBStat all;
    all.SelectDatabase(0);
    // Button 0 asks for every page kind; the preview hook overwrites the text of the previous run.
    all.Options->button(0)->setChecked(true);
    all.accept();
    EXPECT_TRUE(statistics.contains("Primary pointer page")) << "data pages";
    EXPECT_TRUE(statistics.contains("Index RDB$PRIMARY")) << "index pages";
    EXPECT_TRUE(statistics.contains("RDB$RELATIONS")) << "system relations";
}

TEST_F(ServiceDialogs, PropertiesChangeOnlyWhatDiffers)
{
    // The workbench's connection has to be open for the properties to read the size and
    // forced-writes state.
    wb.Expand(wb.DatabaseNode("Work"));
    int requests = 0;
    // Counts each service the configuration starts, which shows how many changes OK sends.
    DM()->DBConfig->OnServiceStart = [&](const QByteArray&) { ++requests; };
    {
        TDBProperties p(0);
        EXPECT_EQ(p.FW->text(), "ON");
        EXPECT_TRUE(p.DBSize->text().endsWith(" Mb"));
        EXPECT_EQ(p.Pages->currentWidget(), p.SummaryPage);
        p.Pages->setCurrentWidget(p.OptionsPage);
        p.Sweep->setText("5000");
        p.accept();
        // Only the sweep interval differs, so exactly one request is sent.
        EXPECT_EQ(requests, 1) << "only the sweep interval changed";
    }
    {
        TDBProperties p(0);
        EXPECT_EQ(p.SweepInt->text(), "5000");
        p.Pages->setCurrentWidget(p.OptionsPage);
        p.Forced->setChecked(false);
        // Index 0 is expected to be dialect 1, as the check after the dialog reads.
        p.Dialect->setCurrentIndex(0);
        p.accept();
    }
    DM()->DBConfig->OnServiceStart = {};
    // The three changes are read back through the workbench's own connection.
    TIBDatabaseInfo info(DBList()->GetDatabase(0));
    EXPECT_FALSE(info.ForcedWrites());
    EXPECT_EQ(info.DBSQLDialect(), 1);
    EXPECT_EQ(info.SweepInterval(), 5000);
    EXPECT_TRUE(MessageTexts(wb.answers).isEmpty()) << MessageTexts(wb.answers).join("|").toStdString();
}

// What is changed on the Options page is applied by OK whatever page is shown when it is pressed, as
// the server's own record of the database (another attachment) shows; OK with nothing changed asks
// the server for nothing, and a sweep interval that is no number is shown where it is typed.
TEST_F(ServiceDialogs, PropertiesOkAppliesTheOptionsWhateverPageIsShown)
{
    wb.Expand(wb.DatabaseNode("Work"));
    int requests = 0;
    DM()->DBConfig->OnServiceStart = [&](const QByteArray&) { ++requests; };
    const auto sweepAndReadOnly = [&] {
        // Reads through a separate attachment, so the values are the server's record, not the
        // dialog's.
        return ksntest::ScalarIn(db.Path(), "select mon$sweep_interval || ':' || mon$read_only from mon$database");
    };
    ASSERT_EQ(sweepAndReadOnly(), "20000:0");
    // Clicks the tab as a user would. An ASSERT in a lambda only ends the lambda, but its failure
    // still fails the test.
    const auto showPage = [](TDBProperties& p, QWidget* page) {
        QTabBar* tabs = p.Pages->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(p.Pages->indexOf(page)).center());
        ASSERT_EQ(p.Pages->currentWidget(), page);
    };
    // Edits the options, then shows the summary again and presses OK there.
    const auto editThenOkOnSummary = [&](TDBProperties& p, const QString& sweep, bool readOnly) {
        p.show();
        p.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
        showPage(p, p.OptionsPage);
        QTest::mouseClick(p.Sweep, Qt::LeftButton);
        QTest::keyClick(p.Sweep, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(p.Sweep, Qt::Key_Delete);
        QTest::keyClicks(p.Sweep, sweep);
        ASSERT_EQ(p.Sweep->text(), sweep);
        if (p.ReadOnly->isChecked() != readOnly)
            QTest::mouseClick(p.ReadOnly, Qt::LeftButton, {}, QPoint(6, p.ReadOnly->height() / 2));
        ASSERT_EQ(p.ReadOnly->isChecked(), readOnly);
        showPage(p, p.SummaryPage);
        QTest::mouseClick(p.OkBtn, Qt::LeftButton);
    };

    {
        TDBProperties p(0);
        editThenOkOnSummary(p, "6000", true);
        EXPECT_EQ(p.result(), QDialog::Accepted);
    }
    EXPECT_EQ(sweepAndReadOnly(), "6000:1");
    // Both the sweep interval and read-only changed, which makes two requests.
    EXPECT_EQ(requests, 2);
    {
        TDBProperties p(0);
        EXPECT_EQ(p.SweepInt->text(), "6000");
        // The sweep is unchanged this time and only read-only goes back to off.
        editThenOkOnSummary(p, "6000", false);
        EXPECT_EQ(p.result(), QDialog::Accepted);
    }
    EXPECT_EQ(sweepAndReadOnly(), "6000:0");
    EXPECT_TRUE(MessageTexts(wb.answers).isEmpty()) << MessageTexts(wb.answers).join("|").toStdString();

    // The counter is reset so the next dialog's requests are counted alone.
    requests = 0;
    {
        TDBProperties p(0);
        editThenOkOnSummary(p, "6000", false);
        EXPECT_EQ(p.result(), QDialog::Accepted);
    }
    EXPECT_EQ(requests, 0) << "nothing changed";
    {
        TDBProperties p(0);
        // An empty sweep is refused: a message is shown, the dialog stays on the Options page with
        // focus in Sweep, and nothing is sent.
        editThenOkOnSummary(p, "", false);
        EXPECT_EQ(MessageTexts(wb.answers), QStringList({"The sweep interval must be a whole number from 0 to 2147483647."}));
        EXPECT_TRUE(p.isVisible());
        EXPECT_EQ(p.Pages->currentWidget(), p.OptionsPage);
        EXPECT_EQ(QApplication::focusWidget(), p.Sweep);
    }
    EXPECT_EQ(requests, 0);
    DM()->DBConfig->OnServiceStart = {};
    EXPECT_EQ(sweepAndReadOnly(), "6000:0");
}

// Tries a fresh attachment as the given user. Only an EIBError counts as a refusal; any other
// exception reaches the test.
bool CanAttachAs(const QString& path, const QString& user)
{
    TIBDatabase d;
    d.SetDatabaseName(path);
    d.SetParams({"user_name=" + user});
    try {
        d.Open();
        d.Close();
        return true;
    } catch (const EIBError&) {
        return false;
    }
}

// Answering No to the confirmation sends nothing, and BOB can still attach. After Yes the
// workbench's connection is closed first, BOB is kept out and the header reports maintenance mode.
// DatabaseOnline then lets BOB in again.
TEST_F(ServiceDialogs, ShutdownForcedThenOnlineAndCancelChangesNothing)
{
    int requests = 0;
    DM()->DBConfig->OnServiceStart = [&](const QByteArray&) { ++requests; };
    {
        TDBShutdown s;
        // The shutdown form starts on database 0.
        EXPECT_EQ(s.SelectDB->currentData().toInt(), 0);
        wb.answers.AnswerMessages({mrNo});
        s.accept();
        EXPECT_EQ(requests, 0);
        EXPECT_EQ(MessageTexts(wb.answers), QStringList({"Are you sure you want to shutdown database \"Work\" ?"}));
    }
    EXPECT_TRUE(CanAttachAs(db.Path(), "BOB"));

    wb.Expand(wb.DatabaseNode("Work"));
    TDBShutdown s;
    int closed = 0;
    // Counts each close request and disconnects that database's registration.
    s.CloseDatabase = [&](int i) {
        ++closed;
        DBList()->Disconnect(i);
        return true;
    };
    wb.answers.AnswerMessages({mrYes});
    s.accept();
    EXPECT_EQ(closed, 1) << "the workbench's own connection closes first";
    EXPECT_FALSE(CanAttachAs(db.Path(), "BOB")) << "a non-owner is kept out";
    // A local statistics service run as SYSDBA reads the header pages to see the shutdown mode.
    TIBStatisticalService stat;
    stat.SetProtocol(ptLocal);
    stat.SetParams({"user_name=SYSDBA"});
    stat.DatabaseName = db.Path();
    stat.Options = StatOption::HeaderPages;
    stat.Attach();
    stat.ServiceStart();
    EXPECT_TRUE(stat.ReadAllLines().join('\n').contains("multi-user maintenance"));
    stat.Detach();

    wb.answers.AnswerMessages({mrYes});
    // The confirmation asked by DatabaseOnline is answered Yes.
    DatabaseOnline(0);
    EXPECT_TRUE(CanAttachAs(db.Path(), "BOB"));
    DM()->DBConfig->OnServiceStart = {};
}

TEST_F(ServiceDialogs, ExplorerCommandsAreNoLongerWaiting)
{
    // With nothing selected in the explorer, the restart command shows this message.
    wb.explorer->Action("DBRestartAction")->trigger();
    EXPECT_EQ(MessageTexts(wb.answers), QStringList({"Please select database first"}));
}

} // namespace
