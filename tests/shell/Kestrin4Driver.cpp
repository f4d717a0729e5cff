// Linked with the workbench's own main() into Kestrin4Driven: a driver that starts with the application
// object and works the program from its event loop as its user would, for tests that start the program
// in a child process and look at how it ends (programend_gui_test.cpp). Each step done is said on
// standard output, one line each, for the test to wait on. KSN_DRIVE chooses what is done with the first
// registered database:
//   cancelled-connect  connect twice (to a server that never answers) and press Cancel in the busy
//                      window each time; "abandoned <workers>" once both waits ended
//   long-select        connect, open an SQL editor on the database and run the statement KSN_SQL
//                      there; "running" once the editor's worker runs it
//   held-statement     connect, run KSN_PENDING in an SQL editor (its transaction left open), then
//                      KSN_SQL in a second one, whose worker is held for good just before the server
//                      gets it, as a statement the server does not cancel holds it; "running" then
//   gui-stuck          connect, then hold the graphical thread for good, as a call that never returns
//                      would; "stuck" then
//   idle               nothing; "ready" once the explorer shows the database
//   connected          connect and do nothing more; "connected" then
//   extract            connect, open the metadata extractor on the database and generate a script of
//                      all its metadata and data; "extracting" once its worker has written the first row
//                      of a table, where the worker is then held until its work is broken off
//   extract-stuck      as extract, but the worker stays held for good, as one stuck in the client
//                      library would
//   compare            open the database comparer on the script files KSN_SOURCE and KSN_TARGET and
//                      start it; "comparing" from the first progress step the window shows, which the
//                      worker waits for: the step lasts until the work is broken off
//   debug              connect, open the debugger on the procedure KSN_PROC and step twice;
//                      "debugging <helper procedures in the database>" then
//   keep-data          connect and change the column X of table T (on a NUMERIC(9,2) domain) to
//                      NUMERIC(9,4) with "Keep data", as the table compilation wizard runs it; the run is
//                      held right before the first part of the section KSN_HOLD_AT ("held" then) until
//                      the program's end asks the run to stop (or closed the connection); "run stopped"
//                      or "run done" once it ended
// Every message box the program shows is said too: "message <its text>"; with KSN_PRESS_DEFAULT set its
// default button is then pressed. With a database connected,
// KSN_SIGNAL_AT_EXIT=<number> sends that signal to the program from its exit handlers, as a signal that
// comes while the process exits.
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidgetItem>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <functional>
#include <memory>

#include "core/DBList.h"
#include "core/gui/BusyWait.h"
#include "core/gui/MessageBox.h"
#include "editors/MigrationTools.h"
#include "editors/TableCompileSteps.h"
#include "model/SQLTable.h"
#include "platform/memdata/MemData.h"
#include "model/CompareShared.h"
#include "platform/eltree/ElTree.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBSQL.h"
#include "platform/ibx/IBWait.h"
#include "shell/DBExplorer.h"
#include "shell/MainForm.h"
#include "shell/ToolCommands.h"
#include "sqltools/Debugs.h"
#include "sqltools/SQL_Editor.h"
#include "tools/DBComparer.h"
#include "tools/ExtractClass.h"
#include "tools/ExtractMetadata.h"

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

// KSN_SIGNAL_AT_EXIT: registered once the client library has attached (and set up its own exit
// handlers), so that it runs before them.
void SignalAtExit()
{
    static const int signal = qEnvironmentVariableIntValue("KSN_SIGNAL_AT_EXIT");
    if (signal > 0)
        std::atexit([] { ::kill(::getpid(), signal); });
}

// Connects the first database and then calls `step`.
void WhenConnected(std::function<void()> step)
{
    When([] { return FirstDatabaseNode() != nullptr; }, [step = std::move(step)] {
        Connect(FirstDatabaseNode());
        When([] { return DBList()->GetDatabase(0) && DBList()->GetDatabase(0)->Connected(); }, [step] {
            SignalAtExit();
            step();
        });
    });
}

// Holds the worker that is about to execute `sql` for good: no cancel reaches it there.
void HoldStatementForGood(const QString& sql)
{
    TIBSQL::BeforeExecuteHook = [sql](TIBSQL& q) {
        if (q.SQL() != sql || QThread::currentThread() == qApp->thread())
            return;
        Say("running");
        for (;;)
            QThread::msleep(5);
    };
}

void DriveHeldStatement()
{
    WhenConnected([] {
        QPointer<TSQLEditor> pending = OpenSQLEditor(0, QString::fromUtf8(qgetenv("KSN_PENDING")));
        pending->ExecQueryActionExecute();
        When([pending] { return pending && !pending->IsRunning(); }, [] {
            const QString sql = QString::fromUtf8(qgetenv("KSN_SQL"));
            HoldStatementForGood(sql);
            OpenSQLEditor(0, sql)->ExecQueryActionExecute();
        });
    });
}

void DriveGuiStuck()
{
    WhenConnected([] {
        Say("stuck");
        for (;;)
            QThread::msleep(5);
    });
}

void DriveLongSelect()
{
    WhenConnected([] {
        TSQLEditor* editor = OpenSQLEditor(0, QString::fromUtf8(qgetenv("KSN_SQL")));
        editor->ExecQueryActionExecute();
        if (editor->IsRunning())
            Say("running");
    });
}

template <class Dialog> Dialog* ShownDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<Dialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

template <class Widget> Widget* Named(QWidget* parent, const char* name)
{
    return parent->findChild<Widget*>(QLatin1String(name));
}

void DriveIdle()
{
    When([] { return FirstDatabaseNode() != nullptr; }, [] { Say("ready"); });
}

void DriveConnected()
{
    WhenConnected([] { Say("connected"); });
}

// Holds the extractor's worker at the first row it writes, so that the program's end always finds
// it at work however fast the machine; held until the work is broken off, or for good.
void HoldExtractorAtFirstRow(TMetadataExtractor* dialog, bool forGood)
{
    TExtractMetadata::RowWrittenHook = [dialog, forGood](const QString&, qint64 rows) {
        if (rows != 1)
            return;
        Say("extracting");
        while (forGood || !dialog->StopRequested())
            QThread::msleep(5);
    };
}

// The dialogs are modal: each is opened from a step of its own, and the steps that work it run from
// the dialog's event loop.
void DriveExtract(bool heldForGood)
{
    WhenConnected([heldForGood] {
        QTimer::singleShot(0, qApp, [] { ShowMetadataExtractor(MainForm()->Explorer()); });
        When([] { return ShownDialog<TMetadataExtractor>() != nullptr; }, [heldForGood] {
            TMetadataExtractor* dialog = ShownDialog<TMetadataExtractor>();
            Named<QRadioButton>(dialog, "ExtractWhat1")->click();
            // Everything, the tables and their rows included.
            dialog->Tree()->topLevelItem(0)->setCheckState(0, Qt::Checked);
            HoldExtractorAtFirstRow(dialog, heldForGood);
            QTest::mouseClick(Named<QPushButton>(dialog, "GenerateBtn"), Qt::LeftButton);
        });
    });
}

void DriveCompare()
{
    When([] { return MainForm() != nullptr; }, [] {
        QTimer::singleShot(0, qApp, [] { ShowDBComparer(MainForm()); });
        When([] { return ShownDialog<TDBComparer>() != nullptr; }, [] {
            TDBComparer* dialog = ShownDialog<TDBComparer>();
            Named<QRadioButton>(dialog, "SourceGroup1")->click();
            Named<QLineEdit>(dialog, "SourceFile")->setText(QString::fromLocal8Bit(qgetenv("KSN_SOURCE")));
            Named<QRadioButton>(dialog, "TargetGroup1")->click();
            Named<QLineEdit>(dialog, "TargetFile")->setText(QString::fromLocal8Bit(qgetenv("KSN_TARGET")));
            auto* progress = Named<QProgressBar>(dialog, "PB");
            auto said = std::make_shared<bool>(false);
            QObject::connect(progress, &QProgressBar::valueChanged, progress, [said](int value) {
                if (value <= 0 || *said)
                    return;
                *said = true;
                Say("comparing");
                // The end on a signal is handled from here: it breaks the work off.
                while (!CompareStopRequested.load())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            });
            QTest::mouseClick(Named<QPushButton>(dialog, "StartCompare"), Qt::LeftButton);
        });
    });
}

// The helper procedures of debug sessions, read in a transaction of its own.
int HelperProcedures(TIBDatabase* db)
{
    TIBTransaction tr(db);
    tr.StartTransaction();
    TIBSQL q(db);
    q.SetTransaction(&tr);
    q.SetSQL(QStringLiteral("select count(*) from rdb$procedures where rdb$procedure_name starting with 'MMM$'"));
    q.ExecQuery();
    const int n = q.Field(0).AsInteger();
    q.Close();
    tr.Commit();
    return n;
}

void DriveDebug()
{
    WhenConnected([] {
        TIBDatabase* db = DBList()->GetDatabase(0);
        auto* window = new Ts_debug;
        window->SetDatabase(0, db, db->SQLDialect());
        Ts_debug::InitTraceTarget(0, QString::fromUtf8(qgetenv("KSN_PROC")), window);
        window->ShowAsChild();
        window->StepOver1Click();
        window->StepOver1Click();
        Say("debugging " + QByteArray::number(HelperProcedures(db)));
    });
}

// The table editor's column dataset with the one column the keep-data drive changes.
TdxMemData* KeptColumn()
{
    auto* mt = new TdxMemData(qApp);
    using T = TMemFieldType;
    for (const char* f : {"FieldName", "OldFieldName", "CollationName", "CharsetName", "ArrayString",
                          "OldCharsetName", "OldCollationName"})
        mt->AddField(f, T::String, 31);
    for (const char* f : {"DataType", "OldDataType"})
        mt->AddField(f, T::String, 64);
    for (const char* f : {"DefaultString", "OldDefaultString"})
        mt->AddField(f, T::String, 255);
    for (const char* f : {"ComputedBy", "CheckString", "Description"})
        mt->AddField(f, T::Memo);
    for (const char* f : {"State", "FieldPos", "FieldNewPos"})
        mt->AddField(f, T::Integer);
    for (const char* f : {"PK", "IsNull", "SaveData", "OldNotNull"})
        mt->AddField(f, T::Boolean);
    mt->Open();
    mt->Append();
    mt->SetValue("State", 4);
    mt->SetValue("FieldName", "X");
    mt->SetValue("OldFieldName", "X");
    mt->SetValue("DataType", "NUMERIC(9,4)");
    mt->SetValue("OldDataType", "D_AMT");
    mt->SetValue("IsNull", false);
    mt->SetValue("OldNotNull", true);
    mt->SetValue("DefaultString", "1.50");
    mt->SetValue("OldDefaultString", "1.50");
    mt->SetValue("FieldPos", 2);
    mt->SetValue("FieldNewPos", 2);
    mt->Post();
    return mt;
}

void DriveKeepData()
{
    WhenConnected([] {
        static TSQLTable table;
        static TTableCompileSteps steps;
        steps.DBIndex = 0;
        steps.MT = KeptColumn();
        steps.Table = &table;
        steps.TableName = QStringLiteral("T");
        steps.ProcessEvents = [] { QCoreApplication::processEvents(); };
        steps.OnScriptError = [](const QString& text) {
            Say("error " + text.simplified().toUtf8());
            return false;
        };
        const QString holdAt = QString::fromUtf8(qgetenv("KSN_HOLD_AT"));
        steps.BeforeScriptPart = [holdAt](const QString& section, const QString&) {
            static bool held = false;
            if (!held && section == holdAt) {
                held = true;
                Say("held");
                // Also let go once the connection was closed under the run (by an end that does not wait).
                while (!TTableCompileSteps::MigrationEndRequested() && DBList()->GetDatabase(0)->Connected()) {
                    QCoreApplication::processEvents();
                    QThread::msleep(5);
                }
            }
            return QString();
        };
        TMigrator migrator;
        steps.PrepareScript(migrator);
        const auto result = steps.RunMigration(migrator);
        Say(result.Stopped ? "run stopped" : "run done");
    });
}

// Says every message box as it is shown.
class TMessageWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (auto* box = qobject_cast<TMessageBox*>(watched)) {
            const TMessageRequest& r = box->Request();
            Say("message " + (r.Details.isEmpty() ? r.Text : r.Text + "\n" + r.Details).simplified().toUtf8());
            if (qEnvironmentVariableIsSet("KSN_PRESS_DEFAULT"))
                QTimer::singleShot(0, box, [box] {
                    if (box->DefaultButton())
                        box->DefaultButton()->click();
                });
        }
        return false;
    }
};

void StartDriver()
{
    qApp->installEventFilter(new TMessageWatch(qApp));
    const QByteArray drive = qgetenv("KSN_DRIVE");
    // The explorer fills its tree after the event loop has started.
    QTimer::singleShot(0, qApp, [drive] {
        if (drive == "cancelled-connect")
            DriveCancelledConnect();
        else if (drive == "long-select")
            DriveLongSelect();
        else if (drive == "held-statement")
            DriveHeldStatement();
        else if (drive == "gui-stuck")
            DriveGuiStuck();
        else if (drive == "idle")
            DriveIdle();
        else if (drive == "connected")
            DriveConnected();
        else if (drive == "extract" || drive == "extract-stuck")
            DriveExtract(drive == "extract-stuck");
        else if (drive == "compare")
            DriveCompare();
        else if (drive == "debug")
            DriveDebug();
        else if (drive == "keep-data")
            DriveKeepData();
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriver)
