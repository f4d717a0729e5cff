// Linked with ksnscript's own main() into ksnscriptDriven, for tests that start the program in a child
// process and look at how it ends. It changes nothing of the run unless asked:
//   KSN_SIGNAL_AT_EXIT=<number>  sends that signal to the program from its exit handlers, as a signal
//                                that comes while the process exits. Registered as the first statement
//                                goes to the server, once the client library has attached (and set up
//                                its own exit handlers), so that it runs before them.
//   KSN_STOP_IN_COMMIT=<n>[,after] holds the n-th statement in the commit AUTODDL gives it, before the
//                                commit is sent (or, with ",after", as it returns), sends the program
//                                SIGTERM and lets the statement go on once the stop request has
//                                reached the script engine.
#include <QCoreApplication>
#include <QtGlobal>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QThread>

#include "platform/ibx/IBSQL.h"
#include "script/KSNScript.h"

namespace {

int g_signalAtExit = 0;

void SendSignalAtExit()
{
    ::kill(::getpid(), g_signalAtExit);
}

void HoldInCommit(const QByteArray& how)
{
    const int statement = how.split(',').value(0).toInt();
    const bool after = how.endsWith(",after");
    if (statement <= 0)
        return;
    TKSNScript::StatementCommitHook = [statement, after](TKSNScript& engine, bool committed) {
        static int commits = 0;
        if (committed != after || ++commits != statement)
            return;
        ::kill(::getpid(), SIGTERM);
        // The signal is read on a thread of the program's own, which then asks the engine to stop.
        const QDeadlineTimer deadline(30000);
        while (!engine.StopRequested && !deadline.hasExpired())
            QThread::yieldCurrentThread();
    };
}

// Runs as the application object is made: every static of the libraries is set up by then.
void InstallDriver()
{
    HoldInCommit(qgetenv("KSN_STOP_IN_COMMIT"));
    g_signalAtExit = qEnvironmentVariableIntValue("KSN_SIGNAL_AT_EXIT");
    if (g_signalAtExit <= 0)
        return;
    TIBSQL::BeforeExecuteHook = [](TIBSQL&) {
        static const bool registered = std::atexit(SendSignalAtExit) == 0;
        (void)registered;
    };
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallDriver)
