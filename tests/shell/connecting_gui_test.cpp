// Connecting to a server that accepts the connection and never answers (a local socket that keeps
// silent): every way of connecting shows the busy window while the event loop goes on, Cancel ends the
// wait at once with nothing more said, and the abandoned worker ends by itself once the socket closes.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "core/gui/BusyWait.h"
#include "platform/ibx/IBServices.h"
#include "platform/ibx/IBWait.h"
#include "shell/CreateDB.h"
#include "shell/RegisterDatabase.h"
#include "shell/ServerSelect.h"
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
    void CancelTheWait(const std::function<void()>& connect)
    {
        bool returned = false;
        int workersAtReturn = 0, ticksWhileBusy = 0;
        QString text;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            TBusyWait* busy = BusyWindow();
            if (!busy)
                return;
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

} // namespace
