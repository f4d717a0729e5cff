#include "SignalExit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <unistd.h>

#include "core/DBList.h"
#include "core/DataM.h"
#include "editors/TableCompileSteps.h"
#include "platform/clx/SignalPipe.h"
#include "platform/ibx/IBDatabase.h"
#include "shell/MainForm.h"
#include "tools/ToolThread.h"
#include "windowbase/BaseMDIForm.h"

namespace {

// How long the end on a signal waits for each detach.
constexpr int DetachWaitMs = 3000;
// It waits ToolWorkWaitMs for the tools' workers to wind down once broken off (they stop at their next
// progress report, within milliseconds; one stuck in a server call is not waited for beyond this).
// How often it looks whether they have.
constexpr int ToolWorkPollMs = 20;
// How long it gives a "Keep data" run of the table compilation to undo what it did; what is left then
// is put back from its journal when the database is opened again.
constexpr int MigrationUndoWaitMs = 10000;

// Rolls back what is open and detaches every registered database. Closing a connection rolls back
// every transaction still open on it; the data module's own transaction is rolled back first, as
// the normal disconnect would commit it.
void RollBackAndDetach()
{
    if (TDM* dm = DM()) {
        try {
            if (dm->IBTran->Active())
                dm->IBTran->Rollback();
        } catch (const std::exception& e) {
            qWarning("Rollback on signal failed: %s", e.what());
        }
    }
    TDBList* list = DBList();
    if (!list)
        return;
    for (int i = 0; i < list->Count(); ++i) {
        TIBDatabase* db = list->GetDatabase(i);
        if (!db || !db->Connected())
            continue;
        // A detach after a statement was broken off has been seen to spin inside the embedded engine
        // for minutes. It is not waited for beyond a few seconds: the program then ends without the
        // client library's shutdown, once everything of ours is saved; the next attach rolls back what
        // the engine left unfinished.
        if (!db->CloseWithin(DetachWaitMs))
            qWarning("Detach on signal still runs after %d ms; the program ends without it", DetachWaitMs);
    }
}

// Breaks off the statements the windows run on workers and waits for the workers: a detach would
// otherwise wait behind a long query, with the windows frozen until it ends. They are waited for as a
// tool's work is; false when one still runs then.
bool BreakOffRunningWork(const TMainForm& mainForm)
{
    const QDeadlineTimer windDown(ToolWorkWaitMs);
    bool ended = true;
    for (QWidget* w : mainForm.ChildWindows())
        if (auto* window = qobject_cast<TBaseMDIForm*>(w))
            ended = window->BreakOffWork(windDown) && ended;
    return ended;
}

// The rest of the end, once no tool's worker uses a connection any more.
void FinishEnd(TMainForm* mainForm)
{
    if (mainForm) {
        // A statement the server does not cancel keeps its worker in the client library, with the
        // window's statement, transaction and connection: nothing of that may be freed, nor detached
        // behind it. The server rolls back what the attachment holds once the process has gone.
        if (!BreakOffRunningWork(*mainForm)) {
            qWarning("A statement still runs %d ms after it was broken off; the program ends without it",
                     ToolWorkWaitMs);
            EndWithAbandonedWork();
        }
        RollBackAndDetach();
        mainForm->CloseWithoutQuestions();
    } else {
        RollBackAndDetach();
    }
    // Every event loop ends, also those of modal dialogs (a tool's): a quit would be refused by a
    // dialog that does not close while its work winds down.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

} // namespace

void EndOnSignal(TMainForm& mainForm)
{
    // A "Keep data" run of the table compilation runs on this thread, under this call: it finishes the
    // step under way and undoes what it did before the connection goes, and the end follows once it has.
    QPointer<TMainForm> running(&mainForm);
    if (TTableCompileSteps::EndMigrationRun(MigrationUndoWaitMs, [running] {
            if (running)
                EndOnSignal(*running);
            else
                FinishEnd(nullptr);
        }))
        return;
    // A signal may come while a tool's worker waits for this thread (a progress shown, a question
    // asked): this thread must not wait for that worker before it has been let go. The work is broken
    // off as its Stop does, and the rest of the end follows from the event loop once it has wound down,
    // so that meanwhile the calls it makes are answered.
    BreakOffToolWork();
    if (!ToolWorkRunning()) {
        FinishEnd(&mainForm);
        return;
    }
    QPointer<TMainForm> form(&mainForm);
    auto* poll = new QTimer(qApp);
    const QDeadlineTimer deadline(ToolWorkWaitMs);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, form, deadline] {
        if (ToolWorkRunning() && !deadline.hasExpired())
            return;
        // Work that still runs is left to RunAndWait, which ends the program once the loops end.
        poll->stop();
        poll->deleteLater();
        FinishEnd(form);
    });
    poll->start(ToolWorkPollMs);
}

void CatchEndSignals()
{
    TIBDatabase::LeaveSignalsToProgram();
    SignalPipe::Install();
}

void InstallSignalExit(TMainForm& mainForm)
{
    CatchEndSignals();
    // A late second signal means the end of the first is stuck, perhaps on this thread, which then
    // reads no pipe.
    SignalPipe::SetLateRepeatEnd([] {
        qWarning("The end on the first signal still runs: the program ends now");
        EndWithAbandonedWork();
    });
    const int fd = SignalPipe::Install();
    if (fd < 0)
        return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &mainForm);
    QPointer<TMainForm> form(&mainForm);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, fd, form] {
        char byte = 0;
        if (::read(fd, &byte, 1) != 1 || byte == 0)
            return;
        // Later signals change nothing: the program is already ending.
        notifier->setEnabled(false);
        if (form)
            EndOnSignal(*form);
    });
}
