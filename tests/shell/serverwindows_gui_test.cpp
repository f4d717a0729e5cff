// The server windows against the loopback server of scripts/fbserver: Server Properties, the login of
// the server frame, the User Manager (test users only on that private server, deleted afterwards),
// backup and statistics of a database registered as "host/port:path", and the Server Log.
#include <QCoreApplication>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/ServerList.h"
#include "platform/ibx/IBSQL.h"
#include "platform/ibx/IBServices.h"
#include "platform/memdata/MemData.h"
#include "shell/BackupForm.h"
#include "shell/DBTools.h"
#include "shell/ManageUsers.h"
#include "shell/ServerProps.h"
#include "shell/ServerSelect.h"
#include "sqltools/ShowProcText.h"
#include "sqltools/SynEditKestrin.h"
#include "support/DbFixture.h"
#include "ShellFixture.h"

namespace {

using shelltest::ClickToolButton;
using shelltest::Workbench;

// Each test gets a fresh database created on the loopback server in a temporary folder, registered
// in the workbench as "Remote" with the server's login, and the workbench started; TearDown clears
// the static hooks the tests set and drops the database if its attachment is still open.
class ServerWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = ksntest::RequireServer();
        // Fatal here: a skip after the failure above would not count, and the body would run on an empty
        // fixture.
        if (!server.valid())
            GTEST_FAIL() << "no loopback server";
        // The database lives in the temporary folder, and the backup test looks for its backup
        // file in that same folder.
        path = dir.filePath("remote.fdb");
        remote.SetDatabaseName(server.ConnectionString(path));
        remote.SetParams({"user_name=" + server.user, "password=" + server.password});
        remote.CreateDatabase();
        // Register returns the entry's index in the list; the user name and password set on it are
        // the login the server frame finds for this server without asking.
        const int i = wb.Register("Remote", server.ConnectionString(path));
        wb.dbList->SetUserName(i, server.user);
        wb.dbList->SetUserPassword(i, server.password);
        wb.Start();
        aliases = std::make_unique<TBRAliasList>();
        serverName = QStringLiteral("%1/%2").arg(server.host).arg(server.port);
    }
    void TearDown() override
    {
        // The hooks are set through the classes, not an instance, so they outlive the test; empty
        // ones give the next test the ordinary dialogs back.
        TServerSelect::SetLoginHook({});
        TManageUsers::SetUserDialogHook({});
        TShowDBStat::SetPreviewHook({});
        // Only an open attachment is dropped: the read-only test reopens remote at its end for
        // this drop.
        if (remote.Connected())
            remote.DropDatabase();
    }

    ksntest::ServerInfo server;
    // Destroyed with the fixture, after TearDown has dropped the database in it.
    QTemporaryDir dir;
    QString path, serverName;
    TIBDatabase remote;
    Workbench wb;
    std::unique_ptr<TBRAliasList> aliases;
};

TEST_F(ServerWindows, PropertiesOfARegisteredServerNeedNoLogin)
{
    int prompts = 0;
    // Counts the login prompts and declines any; the test requires none at all.
    TServerSelect::SetLoginHook([&](QString&, QString&, int&) { return ++prompts, false; });
    TServerProps w;
    w.Frame->ServerList->setEditText(serverName);
    w.Frame->ServerList->addItem(serverName);   // as FillServers gives it
    // With the server's name matching the registered database, GetLogin succeeds without reaching
    // the hook.
    EXPECT_TRUE(w.Frame->GetLogin());
    EXPECT_EQ(prompts, 0);
    w.GetServerPropsExecute();
    // A separate query of the same server gives the texts the window must show.
    TIBServerProperties p;
    w.Frame->SetupService(p);
    p.Attach();
    p.FetchVersionInfo();
    p.Detach();
    EXPECT_EQ(w.SVersion->text(), p.VersionInfo().ServerVersion);
    EXPECT_EQ(w.SImplem->text(), p.VersionInfo().ServerImplementation);
    // The attached-databases list must name this test's database, which the fixture's open
    // attachment keeps attached.
    EXPECT_TRUE(w.DBlistMemo->toPlainText().split('\n').contains(path)) << w.DBlistMemo->toPlainText().toStdString();
    EXPECT_GE(w.NoDB->text().toInt(), 1);
}

TEST_F(ServerWindows, AnUnknownServerAsksForTheLoginOverTCPAndAWrongPasswordIsReported)
{
    QString askedUser;
    int askedProtocol = -1;
    // Records what the prompt is handed and answers with a wrong password, so the attach that
    // follows fails.
    TServerSelect::SetLoginHook([&](QString& user, QString& password, int& protocol) {
        askedUser = user;
        askedProtocol = protocol;
        password = server.password + "x";
        return true;
    });
    TServerProps w;
    w.Frame->ServerList->setEditText(serverName);   // typed: no registered database names it
    w.GetServerPropsExecute();
    EXPECT_EQ(askedUser, "SYSDBA");
    EXPECT_EQ(askedProtocol, int(ptTCP)) << "a typed server is reached over the network, the login kept as it came";
    // The failed attach is reported exactly once.
    ASSERT_EQ(wb.answers.Messages().size(), 1u);
    const QString text = wb.answers.Messages()[0].Text;
    EXPECT_TRUE(text.startsWith("Unable to connect to the requested server:\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Your user name and password are not defined")) << text.toStdString();
    // The wrong password has the right one as its prefix, so this one check shows that neither is
    // echoed in the report.
    EXPECT_FALSE(text.contains(server.password));
}

// Attaches to the server's services over TCP as the given user and detaches at once; an EIBError
// means the server refused the login. Tells what the server itself holds, apart from what the
// window shows.
bool CanAttachToServerAs(const ksntest::ServerInfo& s, const QString& user, const QString& password)
{
    TIBServerProperties p;
    p.SetProtocol(ptTCP);
    p.SetServerName(QStringLiteral("%1/%2").arg(s.host).arg(s.port));
    p.SetParams({"user_name=" + user, "password=" + password});
    try {
        p.Attach();
        p.Detach();
        return true;
    } catch (const EIBError&) {
        return false;
    }
}

// Deletes the test user however the test ends.
struct UserGuard {
    // A reference to the fixture's server info, which outlives this guard declared in the test
    // body.
    const ksntest::ServerInfo& server;
    QString name;
    ~UserGuard()
    {
        try {
            TIBSecurityService sec;
            sec.SetProtocol(ptTCP);
            sec.SetServerName(QStringLiteral("%1/%2").arg(server.host).arg(server.port));
            sec.SetParams({"user_name=" + server.user, "password=" + server.password});
            sec.Attach();
            // An empty UserInfo after DisplayUser is taken as no such user, and nothing is
            // deleted.
            sec.DisplayUser(name);
            if (!sec.UserInfo().isEmpty()) {
                sec.SetUserName(name);
                sec.DeleteUser();
            }
        } catch (const EIBError&) {
            // Never created, or gone already.
        }
    }
};

TEST_F(ServerWindows, UserManagerAddsEditsAndDeletesUsers)
{
    // The process id in the name keeps runs of the test at the same time from sharing one user.
    const QString name = QStringLiteral("KSN_GUI_%1").arg(QCoreApplication::applicationPid());
    // Twelve characters: left(8) below is "twelve=c", so the server must tell the first eight from
    // the whole.
    const QString password = "twelve=chars";
    // Deletes the user also when an ASSERT below ends the test early.
    UserGuard guard{server, name};
    auto* w = new TManageUsers;
    w->Frame->FillServers();
    // Connects to the frame's server; afterwards the connect action is disabled and New User
    // enabled.
    w->ServerConnectActionExecute();
    ASSERT_TRUE(wb.answers.Messages().isEmpty());
    EXPECT_TRUE(w->MT->Locate("UserName", "SYSDBA"));
    EXPECT_FALSE(w->ServerConnectAction->isEnabled());
    EXPECT_TRUE(w->NewUser->isEnabled());

    TManageUsers::SetUserDialogHook([&](TAddUser& d) {
        d.UName->setText(name);
        d.Passwd->setText(password);
        // The confirmation differs by a trailing "?", so the add must report the mismatch and
        // leave the table without the user.
        d.Passwd2->setText(password + "?");
        return true;
    });
    w->NewUserExecute();
    EXPECT_EQ(wb.answers.Messages().size(), 1u);
    EXPECT_EQ(wb.answers.Messages()[0].Text, "The password does not match the confirmation password.");
    EXPECT_FALSE(w->MT->Locate("UserName", name)) << "nothing added";

    TManageUsers::SetUserDialogHook([&](TAddUser& d) {
        d.UName->setText(name);
        d.Passwd->setText(password);
        d.Passwd2->setText(password);
        d.FirstN->setText("Ann");
        return true;
    });
    w->NewUserExecute();
    EXPECT_TRUE(w->MT->Locate("UserName", name));
    EXPECT_TRUE(CanAttachToServerAs(server, name, password));
    // A login with only the first eight characters must be refused.
    EXPECT_FALSE(CanAttachToServerAs(server, name, password.left(8)));

    TManageUsers::SetUserDialogHook([&](TAddUser& d) {
        // Edit opens the dialog with the name locked and the stored first name filled in.
        EXPECT_FALSE(d.UName->isEnabled());
        EXPECT_EQ(d.FirstN->text(), "Ann");
        d.LastN->setText("Lee");
        return true;
    });
    w->EditUserExecute();
    EXPECT_EQ(w->MT->AsString("LastName"), "Lee");
    EXPECT_TRUE(CanAttachToServerAs(server, name, password)) << "an edit that leaves the password fields keeps the password";

    wb.answers.Clear();
    // The confirmation is answered Yes; its text is then checked word for word.
    wb.answers.AnswerMessages({mrYes});
    w->DropUserExecute();
    EXPECT_EQ(wb.answers.Messages()[0].Text, QStringLiteral("Are you sure you want to delete user \"%1\"").arg(name));
    EXPECT_FALSE(w->MT->Locate("UserName", name));
    EXPECT_FALSE(CanAttachToServerAs(server, name, password));
    delete w;
}

// The row of a user in the User Manager's grid; -1 when none.
int UserRow(const TManageUsers& w, const QString& name)
{
    // Scans column 0, the user name, of MT's records; the first match wins.
    for (int r = 0; r < w.MT->RecordCount(); ++r)
        if (w.MT->RecordValue(r, 0).toString() == name)
            return r;
    return -1;
}

// Clicks the user's row as a mouse would, scrolled into view first so its visualRect lies in the
// viewport; a failing ASSERT here returns from this helper only, and the caller goes on.
void ClickUser(TManageUsers& w, const QString& name)
{
    const int row = UserRow(w, name);
    ASSERT_GE(row, 0) << qPrintable(name);
    const QModelIndex index = w.MT->index(row, 0);
    w.Grid->scrollTo(index);
    QTest::mouseClick(w.Grid->viewport(), Qt::LeftButton, {}, w.Grid->visualRect(index).center());
}

// SEC$USERS as another attachment reads it: the last name of the user, "<none>" when there is no such
// user.
QString StoredLastName(const ksntest::ServerInfo& server, const QString& path, const QString& user)
{
    // A separate attachment, so what it reads is what the server has committed, apart from the
    // window's table.
    TIBDatabase d;
    d.SetDatabaseName(server.ConnectionString(path));
    d.SetParams({"user_name=" + server.user, "password=" + server.password});
    d.Open();
    TIBTransaction tr(&d);
    tr.StartTransaction();
    TIBSQL q(&d);
    q.SetTransaction(&tr);
    q.SetSQL("select coalesce(sec$last_name, '') from sec$users where sec$user_name = :NAME");
    q.ParamByName("NAME").SetAsString(user);
    q.ExecQuery();
    const QString result = q.Eof() ? QStringLiteral("<none>") : q.Field(0).AsString();
    q.Close();
    tr.Commit();
    return result;
}

// Edit and Delete act on the highlighted user, also when an Add has just made another row the table's
// current record: after adding the second user and clicking the first, Delete asked for the second.
TEST_F(ServerWindows, UserManagerEditAndDeleteActOnTheHighlightedUser)
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString first = "KSN_HL1_" + pid, second = "KSN_HL2_" + pid;
    UserGuard guardFirst{server, first}, guardSecond{server, second};
    auto* w = new TManageUsers;
    // Shown and sized so the grid has visible rows for the mouse clicks to hit.
    w->resize(900, 700);
    w->show();
    w->Frame->FillServers();
    ClickToolButton(w, w->ServerConnectAction);
    ASSERT_TRUE(wb.answers.Messages().isEmpty()) << qPrintable(wb.answers.Messages().value(0).Text);

    // One hook adds both users; adding picks the name it enters each time.
    QString adding;
    TManageUsers::SetUserDialogHook([&](TAddUser& d) {
        d.UName->setText(adding);
        d.Passwd->setText("pw" + pid);
        d.Passwd2->setText("pw" + pid);
        return true;
    });
    adding = first;
    ClickToolButton(w, w->NewUser);
    ClickUser(*w, first);
    adding = second;
    ClickToolButton(w, w->NewUser);
    ASSERT_GE(UserRow(*w, second), 0);
    // The Add has left the table's current record on the second user; this click highlights the
    // first again.
    ClickUser(*w, first);

    QString edited;
    TManageUsers::SetUserDialogHook([&](TAddUser& d) {
        edited = d.UName->text();
        d.LastN->setText("Highlighted");
        return true;
    });
    ClickToolButton(w, w->EditUser);
    // Edit must open on the highlighted first user.
    EXPECT_EQ(edited.toStdString(), first.toStdString());
    EXPECT_EQ(StoredLastName(server, path, first).toStdString(), "Highlighted");
    // The second user is untouched: no last name stored, so "".
    EXPECT_EQ(StoredLastName(server, path, second).toStdString(), "");

    wb.answers.Clear();
    wb.answers.AnswerMessages({mrYes});
    ClickToolButton(w, w->DropUser);
    ASSERT_EQ(wb.answers.Messages().size(), 1u);
    EXPECT_EQ(wb.answers.Messages()[0].Text.toStdString(),
              QStringLiteral("Are you sure you want to delete user \"%1\"").arg(first).toStdString());
    // The first user is gone from SEC$USERS, and only the second is left in the grid.
    EXPECT_EQ(StoredLastName(server, path, first).toStdString(), "<none>");
    EXPECT_EQ(StoredLastName(server, path, second).toStdString(), "");
    EXPECT_EQ(UserRow(*w, first), -1);
    EXPECT_GE(UserRow(*w, second), 0);
    delete w;
}

// The header page as the statistics service gives it.
QString HeaderPage(const ksntest::ServerInfo& server, const QString& path)
{
    TIBStatisticalService stat;
    stat.SetProtocol(ptTCP);
    stat.SetServerName(QStringLiteral("%1/%2").arg(server.host).arg(server.port));
    stat.SetParams({"user_name=" + server.user, "password=" + server.password});
    // The path as the server sees it; the server is named apart over TCP.
    stat.DatabaseName = path;
    // Header pages only: the text holds the attributes and sweep interval the properties test
    // reads.
    stat.Options = StatOption::HeaderPages;
    stat.Attach();
    stat.ServiceStart();
    const QString text = stat.ReadAllLines().join('\n');
    stat.Detach();
    return text;
}

// Unanchored search anywhere in the text; "." does not match a line break by default, so
// "Attributes.*read only" matches only when both are on one line.
bool HeaderSays(const QString& header, const QString& pattern)
{
    return QRegularExpression(pattern).match(header).hasMatch();
}

// Database Properties on a read-only database: clearing "Read Only Database" together with other changes
// leaves read-only mode first; entering it with other changes enters it last. An error keeps the dialog
// open with its edits.
TEST_F(ServerWindows, PropertiesLeaveReadOnlyFirstAndEnterItLast)
{
    // Closed first: the server refuses read-only mode while another attachment is open, as the end
    // of this test shows.
    remote.Close();
    {
        TIBConfigService cfg;
        cfg.SetProtocol(ptTCP);
        cfg.SetServerName(serverName);
        cfg.SetParams({"user_name=" + server.user, "password=" + server.password});
        cfg.SetDatabaseName(path);
        cfg.Attach();
        cfg.SetReadOnly(true);
        cfg.Detach();
    }
    ASSERT_TRUE(HeaderSays(HeaderPage(server, path), "Attributes.*read only"));
    // Expanding the node attaches the workbench to the database; Disconnect(0) at the end closes
    // it.
    wb.Expand(wb.DatabaseNode("Remote"));

    // Goes to the options page by clicking its tab, clicks each check box near its left edge only
    // when it differs from what is wanted, types the sweep interval over the old text and clicks
    // OK.
    auto editInTheDialog = [&](TDBProperties& p, bool readOnly, const QString& sweep, bool forced) {
        p.show();
        QTabBar* tabs = p.Pages->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(p.Pages->indexOf(p.OptionsPage)).center());
        EXPECT_EQ(p.Pages->currentWidget(), p.OptionsPage);
        if (p.ReadOnly->isChecked() != readOnly)
            QTest::mouseClick(p.ReadOnly, Qt::LeftButton, {}, QPoint(6, p.ReadOnly->height() / 2));
        if (p.Forced->isChecked() != forced)
            QTest::mouseClick(p.Forced, Qt::LeftButton, {}, QPoint(6, p.Forced->height() / 2));
        p.Sweep->selectAll();
        QTest::keyClicks(p.Sweep, sweep);
        EXPECT_EQ(p.ReadOnly->isChecked(), readOnly);
        EXPECT_EQ(p.Forced->isChecked(), forced);
        QTest::mouseClick(p.OkBtn, Qt::LeftButton);
    };
    // A new dialog for list entry 0 each time; its result tells whether OK closed it.
    auto applyThroughTheDialog = [&](bool readOnly, const QString& sweep, bool forced) {
        TDBProperties p(0);
        editInTheDialog(p, readOnly, sweep, forced);
        return p.result();
    };

    // From read-only to read-write with sweep 7000 and forced writes off: the header must show all
    // three.
    EXPECT_EQ(applyThroughTheDialog(false, "7000", false), QDialog::Accepted);
    EXPECT_TRUE(wb.answers.Messages().isEmpty()) << qPrintable(wb.answers.Messages().value(0).Text);
    QString header = HeaderPage(server, path);
    EXPECT_FALSE(HeaderSays(header, "Attributes.*read only")) << qPrintable(header);
    EXPECT_FALSE(HeaderSays(header, "Attributes.*force write")) << qPrintable(header);
    EXPECT_TRUE(HeaderSays(header, "Sweep interval:\\s+7000")) << qPrintable(header);

    // Back into read-only with sweep 8000 and forced writes on, read-only entered after the other
    // two changes.
    EXPECT_EQ(applyThroughTheDialog(true, "8000", true), QDialog::Accepted);
    EXPECT_TRUE(wb.answers.Messages().isEmpty()) << qPrintable(wb.answers.Messages().value(0).Text);
    header = HeaderPage(server, path);
    EXPECT_TRUE(HeaderSays(header, "Attributes.*read only")) << qPrintable(header);
    EXPECT_TRUE(HeaderSays(header, "Attributes.*force write")) << qPrintable(header);
    EXPECT_TRUE(HeaderSays(header, "Sweep interval:\\s+8000")) << qPrintable(header);

    // Only read-only changes here; sweep and forced writes stay as they are.
    EXPECT_EQ(applyThroughTheDialog(false, "8000", true), QDialog::Accepted);
    EXPECT_FALSE(HeaderSays(HeaderPage(server, path), "Attributes.*read only"));

    // The server refuses read-only mode while another attachment is open: the sweep interval, changed
    // before, stays changed, the dialog stays open with the edits, and its OK applies what is left once
    // the other attachment has gone.
    remote.Open();
    TDBProperties p(0);
    editInTheDialog(p, true, "9000", true);
    ASSERT_EQ(wb.answers.Messages().size(), 1u);
    // The server's refusal is the one message, and it mentions the database being in use.
    EXPECT_TRUE(wb.answers.Messages()[0].Text.contains("in use")) << qPrintable(wb.answers.Messages()[0].Text);
    EXPECT_TRUE(p.isVisible());
    EXPECT_NE(p.result(), QDialog::Accepted);
    EXPECT_TRUE(p.ReadOnly->isChecked());
    // The dialog keeps the edits it was given, checked box and typed sweep alike.
    EXPECT_EQ(p.Sweep->text(), "9000");
    header = HeaderPage(server, path);
    EXPECT_TRUE(HeaderSays(header, "Sweep interval:\\s+9000")) << qPrintable(header);
    EXPECT_FALSE(HeaderSays(header, "Attributes.*read only")) << qPrintable(header);
    remote.Close();
    wb.answers.Clear();
    QTest::mouseClick(p.OkBtn, Qt::LeftButton);
    EXPECT_EQ(p.result(), QDialog::Accepted);
    EXPECT_TRUE(wb.answers.Messages().isEmpty()) << qPrintable(wb.answers.Messages().value(0).Text);
    EXPECT_TRUE(HeaderSays(HeaderPage(server, path), "Attributes.*read only"));

    // Back to read-write, and the workbench's attachment closed, for the fixture's drop.
    EXPECT_EQ(applyThroughTheDialog(false, "9000", true), QDialog::Accepted);
    wb.dbList->Disconnect(0);
    // Reopened because TearDown drops the database only through an open attachment.
    remote.Open();
}

TEST_F(ServerWindows, BackupAndStatisticsOfADatabaseRegisteredWithHostAndPort)
{
    TBackupForm b;
    // Entry 0 is the fixture's registration; the table gets one row whose first column is the
    // backup file.
    b.FillDatabases(0);
    b.show();
    ASSERT_EQ(b.MT->RecordCount(), 1);
    EXPECT_EQ(b.MT->RecordValue(0, 0).toString(), dir.filePath("remote.gbk")) << "the folder on the server";
    // accept runs the backup on the server; its outcome comes back as one message.
    b.accept();
    EXPECT_EQ(wb.answers.Messages().size(), 1u);
    EXPECT_EQ(wb.answers.Messages()[0].Text, "Backup completed successfully !");
    EXPECT_TRUE(QFile::exists(dir.filePath("remote.gbk")));

    QString text;
    // The hook captures the text the preview would show.
    TShowDBStat::SetPreviewHook([&](TSQLTextPreview& w) { text = w.SQLText()->Text(); });
    TShowDBStat s;
    s.SelectDatabase(0);
    // Button 1 of the options group; the check below expects the header page text from it.
    s.Options->button(1)->setChecked(true);
    s.accept();
    EXPECT_TRUE(text.contains("Database header page information")) << text.toStdString();
}

TEST_F(ServerWindows, ServerLogShowsTheServersLog)
{
    TServerLog w;
    w.Frame->FillServers();
    // The frame must select the fixture's server by its "host/port" name.
    EXPECT_EQ(w.Frame->ServerList->currentText(), serverName);
    w.GetServerLogExecute();
    EXPECT_TRUE(wb.answers.Messages().isEmpty());
    TIBLogService log;
    w.Frame->SetupService(log);
    log.Attach();
    log.ServiceStart();
    const QStringList lines = log.ReadAllLines();
    log.Detach();
    EXPECT_FALSE(w.Log->toPlainText().isEmpty());
    // Only the first three lines are compared: the log may grow between the window's read and this
    // one.
    EXPECT_TRUE(w.Log->toPlainText().startsWith(lines.mid(0, 3).join('\n')));
}

} // namespace
