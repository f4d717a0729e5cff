// Linked with ksnscript's own main() into ksnscriptDriven, for tests that start the program in a child
// process and look at how it ends. It changes nothing of the run unless asked:
//   KSN_SIGNAL_AT_EXIT=<number>  sends that signal to the program as the client library's exit handler
//                                shuts the library down, as a signal that comes while the process
//                                exits (the library answers it on a thread of its own meanwhile).
//   KSN_STOP_IN_COMMIT=<n>[,after] holds the n-th statement in the commit AUTODDL gives it, before the
//                                commit is sent (or, with ",after", as it returns), sends the program
//                                SIGTERM and lets the statement go on once the stop request has
//                                reached the script engine.
//   KSN_TELL_STOP=1              writes the line "stop request passed on" to standard error once a
//                                signal's stop request has reached the script engine, so that a test
//                                can hold the run where it is until then.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QtGlobal>
#include <csignal>
#include <ibase.h>
#include <unistd.h>

#include "ExecScript.h"
#include "script/KSNScript.h"

namespace {

int g_signalAtExit = 0;

void SendSignalAtExit()
{
    ::kill(::getpid(), g_signalAtExit);
}

// Called by the client library as its own exit handler shuts it down (a program that ends without
// the exit handlers never calls it).
int SignalInLibraryExit(const int reason, const int, void*)
{
    if (reason == fb_shutrsn_exit_called)
        SendSignalAtExit();
    return 0;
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
    if (qEnvironmentVariableIntValue("KSN_TELL_STOP") == 1) {
        TConsoleScript::StopRequestHook = [] {
            static const char line[] = "stop request passed on\n";
            (void)!::write(STDERR_FILENO, line, sizeof line - 1);
        };
    }
    g_signalAtExit = qEnvironmentVariableIntValue("KSN_SIGNAL_AT_EXIT");
    if (g_signalAtExit <= 0)
        return;
    ISC_STATUS_ARRAY status;
    fb_shutdown_callback(status, SignalInLibraryExit, fb_shut_confirmation, nullptr);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallDriver)
