// Connecting to a server that accepts the connection and never answers (a local socket that keeps
// silent): every way of connecting, the server windows' attaches to the service manager included, shows
// the busy window while the event loop goes on, Cancel ends the wait at once with nothing more said, and
// the abandoned worker ends by itself once the socket closes.
#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "core/gui/BusyWait.h"
#include "platform/ibx/IBServices.h"
#include "platform/ibx/IBWait.h"
#include "shell/BackupForm.h"
#include "shell/CreateDB.h"
#include "shell/DBTools.h"
#include "shell/ManageUsers.h"
#include "shell/RegisterDatabase.h"
#include "shell/ServerProps.h"
#include "shell/ServerSelect.h"
#include "shell/ServerTools.h"
#include "ShellFixture.h"

namespace {

using shelltest::Workbench;

// Accepts every connection and answers nothing.
class SilentServer {
public:
    SilentServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection())
                accepted << s;
        });
    }
    ~SilentServer() { Close(); }
    void Close()
    {
        for (QTcpSocket* s : std::as_const(accepted))
            if (s)
                s->abort();
        server.close();
    }
    QString Host() const { return QStringLiteral("127.0.0.1/%1").arg(server.serverPort()); }
    QString Path() const { return Host() + QStringLiteral(":/nowhere/stalled.fdb"); }

    QTcpServer server;
    QList<QPointer<QTcpSocket>> accepted;
};

TBusyWait* BusyWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* busy = qobject_cast<TBusyWait*>(w); busy && busy->isVisible())
            return busy;
    return nullptr;
}

class Connecting : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int i = wb.Register("Stalled", silent.Path());
        wb.dbList->SetUserName(i, "SYSDBA");
        wb.Start();
    }
    void TearDown() override
    {
        TServerSelect::SetLoginHook({});
        // The abandoned workers end once their sockets close, and free what they hold by themselves.
        silent.Close();
        QTRY_COMPARE_WITH_TIMEOUT(IBWait::RunningWorkers(), 0, 30000);
    }

    // Starts `connect` from the event loop, as a click does. The wait runs an event loop of its own, so
    // what happens meanwhile is driven from a timer inside it: it ticks (the loop runs), finds the busy
    // window and presses Cancel.
    // Every busy window that stands is cancelled; the user is to wait through exactly one.
    void CancelTheWait(const std::function<void()>& connect)
    {
        bool returned = false;
        int workersAtReturn = 0, ticksWhileBusy = 0, busyWindows = 0;
        QPointer<TBusyWait> current;
        QString text;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            TBusyWait* busy = BusyWindow();
            if (!busy)
                return;
            if (busy != current) {
                current = busy;
                ++busyWindows;
                ticksWhileBusy = 0;
            }
            text = busy->Text->text();
            if (++ticksWhileBusy == 3)
                busy->CancelBtn->click();
        });
        ticker.start(10);
        QTimer::singleShot(0, [&] {
            connect();
            workersAtReturn = IBWait::RunningWorkers();
            returned = true;
        });
        QTRY_VERIFY(returned);
        ticker.stop();
        EXPECT_EQ(busyWindows, 1) << "a cancelled wait is not followed by another";
        EXPECT_GE(ticksWhileBusy, 3) << "the event loop ran while the busy window stood";
        EXPECT_TRUE(text.contains("127.0.0.1/") || text.startsWith("Creating")) << text.toStdString();
        // The stalled server keeps the call waiting for minutes: Cancel returned while it still waits.
        EXPECT_GT(workersAtReturn, 0);
        EXPECT_EQ(BusyWindow(), nullptr);
    }

    SilentServer silent;
    TBusyWaiter waiter;
    Workbench wb;
};

TEST_F(Connecting, ExpandingADatabaseCanBeCancelled)
{
    QTreeWidgetItem* node = wb.DatabaseNode("Stalled");
    wb.Tree()->setCurrentItem(node);
    wb.answers.AnswerPassword("secret");
    CancelTheWait([&] { wb.Expand(node); });
    EXPECT_TRUE(wb.answers.Messages().isEmpty()) << wb.answers.Messages()[0].Text.toStdString();
    EXPECT_FALSE(wb.dbList->GetDatabase(0)->Connected());
    EXPECT_EQ(TElTree::State(node), nsNotLoaded);
    // The node can be tried again: the wait starts anew.
    wb.answers.AnswerPassword("secret");
    CancelTheWait([&] { node->setExpanded(false), wb.Expand(node); });
}

TEST_F(Connecting, TestConnectionCanBeCancelled)
{
    TRegisterDatabase dialog(wb.main.get());
    dialog.DBPath()->setText(silent.Path());
    dialog.Passwd()->setText("secret");
    CancelTheWait([&] { dialog.TestConBtnClick(); });
    EXPECT_TRUE(wb.answers.Messages().isEmpty());
}

TEST_F(Connecting, CreateCanBeCancelledAndSaysTheFileIsNotRegistered)
{
    TCreateDB dialog(wb.main.get());
    dialog.DBPath()->setText(silent.Path());
    dialog.Passwd()->setText("secret");
    bool created = true;
    CancelTheWait([&] { created = dialog.OkBtnClick(); });
    EXPECT_FALSE(created);
    ASSERT_EQ(wb.answers.Messages().size(), 1);
    EXPECT_TRUE(wb.answers.Messages()[0].Text.contains("not registered")) << wb.answers.Messages()[0].Text.toStdString();
    EXPECT_EQ(wb.dbList->Count(), 1);
}

// The server windows attach to the service manager through the same wait. After Cancel nothing is
// said (beyond a question asked before connecting) and each window stays as it was, for another try.
struct ServerWindowCase {
    const char* name;
    int questions;   // asked before connecting, answered Yes
    // Opens the window, connects as its command does (inside the wait) and says whether the window
    // stayed as it was.
    std::function<bool(const SilentServer&, const std::function<void(const std::function<void()>&)>& wait)> run;
};

void PrintTo(const ServerWindowCase& c, std::ostream* os) { *os << c.name; }

class ServerWindowConnecting : public Connecting, public ::testing::WithParamInterface<ServerWindowCase> {
protected:
    void SetUp() override
    {
        Connecting::SetUp();
        TServerSelect::SetLoginHook([](QString&, QString& password, int&) { return password = "secret", true; });
        SetServiceLoginHook([](QString&, QString& password) { return password = "secret", true; });
        TServiceDialog::SetLogWindowHook([this](TSQLTextPreview&) { ++logsShown; });
    }
    void TearDown() override
    {
        SetServiceLoginHook({});
        TServiceDialog::SetLogWindowHook({});
        Connecting::TearDown();
    }
    int logsShown = 0;
};

// A typed server name, as the frame of the server windows takes it.
template <class Window>
Window* OnServer(Window* w, const SilentServer& silent)
{
    w->Frame->ServerList->setEditText(silent.Host());
    return w;
}

// A service dialog on screen, its OK pressed inside the wait: true when it is still there to try again.
template <class Dialog, class Wait>
bool DialogStays(Dialog& d, const Wait& wait)
{
    d.show();
    wait([&] { d.accept(); });
    return d.isVisible() && d.OkBtn->isEnabled();
}

const ServerWindowCase kServerWindows[] = {
    {"ServerProperties", 0, [](const SilentServer& silent, const auto& wait) {
         TServerProps* w = OnServer(new TServerProps, silent);
         wait([&] { w->GetServerPropsExecute(); });
         const bool same = w->SVersion->text().isEmpty() && w->NoDB->text().isEmpty();
         delete w;
         return same;
     }},
    {"ServerLog", 0, [](const SilentServer& silent, const auto& wait) {
         TServerLog* w = OnServer(new TServerLog, silent);
         wait([&] { w->GetServerLogExecute(); });
         const bool same = w->Log->toPlainText().isEmpty();
         delete w;
         return same;
     }},
    {"UserManager", 0, [](const SilentServer& silent, const auto& wait) {
         QPointer<TManageUsers> w = OnServer(new TManageUsers, silent);
         w->show();
         wait([&] { w->ServerConnectActionExecute(); });
         const bool same = w && w->isVisible() && w->ServerConnectAction->isEnabled() && !w->NewUser->isEnabled();
         delete w;
         return same;
     }},
    {"Backup", 0, [](const SilentServer&, const auto& wait) {
         TBackupForm d;
         d.FillDatabases(0);
         return DialogStays(d, wait);
     }},
    {"RestoreOverARegisteredDatabase", 0, [](const SilentServer&, const auto& wait) {
         TRestoreForm d;
         d.SelectDatabase(0);
         d.OverDB->setChecked(true);
         FillFileTable(*d.MT, QStringLiteral("/nowhere/stalled.gbk"), false);
         return DialogStays(d, wait);   // the check whether the database is in use waits first
     }},
    {"RestoreIntoANewDatabase", 0, [](const SilentServer& silent, const auto& wait) {
         TRestoreForm d;
         d.NewDB->setChecked(true);
         d.NewDBName->setText(silent.Host() + QStringLiteral(":/nowhere/new.fdb"));
         d.Verbose->setChecked(true);
         FillFileTable(*d.MT, QStringLiteral("/nowhere/stalled.gbk"), false);
         return DialogStays(d, wait) && !d.LogWindow();
     }},
    {"Statistics", 0, [](const SilentServer&, const auto& wait) {
         TShowDBStat d;
         d.SelectDatabase(0);
         return DialogStays(d, wait);
     }},
    {"Shutdown", 1, [](const SilentServer&, const auto& wait) {
         TDBShutdown d;
         return DialogStays(d, wait);
     }},
    {"Online", 1, [](const SilentServer&, const auto& wait) {
         wait([] { DatabaseOnline(0); });
         return true;
     }},
};

TEST_P(ServerWindowConnecting, CancelEndsTheWaitAndTheWindowStays)
{
    const ServerWindowCase& c = GetParam();
    for (int i = 0; i < c.questions; ++i)
        wb.answers.AnswerMessages({mrYes});
    const bool same = c.run(silent, [this](const std::function<void()>& command) { CancelTheWait(command); });
    EXPECT_TRUE(same);
    EXPECT_EQ(logsShown, 0) << "no log of a run that never started";
    EXPECT_EQ(wb.answers.Messages().size(), c.questions);
    for (qsizetype i = c.questions; i < wb.answers.Messages().size(); ++i)
        ADD_FAILURE() << "said after Cancel: " << wb.answers.Messages()[i].Text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, ServerWindowConnecting, ::testing::ValuesIn(kServerWindows),
                         [](const ::testing::TestParamInfo<ServerWindowCase>& info) { return std::string(info.param.name); });

} // namespace
