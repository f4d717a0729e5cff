// Linked with the workbench's own main() into Kestrin4Driven: a driver that starts with the application
// object and works the program from its event loop as its user would, for tests that start the program
// in a child process and look at how it ends (programend_gui_test.cpp). Each step done is said on
// standard output, one line each, for the test to wait on. KSN_DRIVE chooses what is done with the first
// registered database:
//   cancelled-connect  connect twice (to a server that never answers) and press Cancel in the busy
//                      window each time; "abandoned <workers>" once both waits ended
//   long-select        connect, open an SQL editor on the database and run the statement KSN_SQL
//                      there; "running" once the editor's worker runs it
#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>
#include <cstdio>
#include <functional>

#include "core/DBList.h"
#include "core/gui/BusyWait.h"
#include "platform/eltree/ElTree.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBWait.h"
#include "shell/DBExplorer.h"
#include "shell/MainForm.h"
#include "sqltools/SQL_Editor.h"

namespace {

void Say(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

// Calls `step` from the event loop once `ready` holds, looking again every few milliseconds.
void When(std::function<bool()> ready, std::function<void()> step)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, ready = std::move(ready), step = std::move(step)] {
        if (!ready())
            return;
        timer->stop();
        timer->deleteLater();
        step();
    });
    timer->start(20);
}

TMainForm* MainForm()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TMainForm*>(w); form && form->isVisible())
            return form;
    return nullptr;
}

QTreeWidgetItem* FirstDatabaseNode()
{
    TMainForm* form = MainForm();
    TDBExplorer* explorer = form ? form->Explorer() : nullptr;
    if (!explorer || !explorer->RootNode() || explorer->RootNode()->childCount() == 0)
        return nullptr;
    return explorer->RootNode()->child(0);
}

// Selects the database and expands its node, which connects it.
void Connect(QTreeWidgetItem* node)
{
    MainForm()->Explorer()->DBTree()->setCurrentItem(node);
    node->setExpanded(true);
}

// Presses Cancel in every busy window that comes up.
void CancelBusyWindows()
{
    auto* ticker = new QTimer(qApp);
    QObject::connect(ticker, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* busy = qobject_cast<TBusyWait*>(w); busy && busy->isVisible())
                QTest::mouseClick(busy->CancelBtn, Qt::LeftButton);
    });
    ticker->start(50);
}

void DriveCancelledConnect()
{
    CancelBusyWindows();
    When([] { return FirstDatabaseNode() != nullptr; }, [] {
        // Each connect waits in a loop of its own until Cancel; the node may be expanded again after.
        for (int i = 0; i < 2; ++i) {
            FirstDatabaseNode()->setExpanded(false);
            Connect(FirstDatabaseNode());
        }
        Say("abandoned " + QByteArray::number(IBWait::RunningWorkers()));
    });
}

void DriveLongSelect()
{
    When([] { return FirstDatabaseNode() != nullptr; }, [] {
        Connect(FirstDatabaseNode());
        When([] { return DBList()->GetDatabase(0) && DBList()->GetDatabase(0)->Connected(); }, [] {
            TSQLEditor* editor = OpenSQLEditor(0, QString::fromUtf8(qgetenv("KSN_SQL")));
            editor->ExecQueryActionExecute();
            if (editor->IsRunning())
                Say("running");
        });
    });
}

void StartDriver()
{
    const QByteArray drive = qgetenv("KSN_DRIVE");
    // The explorer fills its tree after the event loop has started.
    QTimer::singleShot(0, qApp, [drive] {
        if (drive == "cancelled-connect")
            DriveCancelledConnect();
        else if (drive == "long-select")
            DriveLongSelect();
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriver)
