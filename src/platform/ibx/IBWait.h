#pragma once
// Client library calls that may hang on a network: attaching to a database or a service manager and
// creating a database. A server that accepts the connection and never answers keeps such a call waiting
// for minutes, and nothing can break it off (there is no handle yet to cancel). So the call runs on a
// worker thread while the installed waiter keeps the program answering: the workbench shows a busy
// window with Cancel. Cancel ends the wait at once; the call goes on alone, and when it ends after all
// its worker releases what it got (detaches), touching nothing but its own copies.
//
// Without a waiter (the console runner, tests of the lower layers), and on any thread but the
// application's main thread, the call simply runs where it is called.
#include <QString>
#include <functional>

#include "IBError.h"

class QThread;

// Raised when the user stopped waiting for a connection.
class EIBCancelled : public EIBError {
public:
    explicit EIBCancelled(const QString& message) : EIBError(message) {}
};

namespace IBWait {

// Waits for the worker (it is running, or has just finished) and returns false when the user gave up.
// `what` says what is being waited for ("Connecting to ...").
using Waiter = std::function<bool(const QString& what, QThread& worker)>;
// Installs the waiter; returns the one installed before. An empty function uninstalls.
Waiter SetWaiter(Waiter waiter);

// Runs `call` and waits for it through the waiter. Errors it raises reach the caller. When the user
// gives up, raises EIBCancelled; `abandoned` then runs on the worker after `call` has ended (it and
// `call` must own everything they touch).
void Run(const QString& what, std::function<void()> call, std::function<void()> abandoned);

// Runs `call` on a worker and waits for it at most `ms` milliseconds; true when it ended in time. A call
// that takes longer goes on alone, counted by RunningWorkers, so EndProcessIfAbandoned ends the process
// without waiting for it; it must own everything it touches. Errors it raises are dropped.
bool RunWithin(int ms, std::function<void()> call);

// Workers still running, abandoned ones included (tests wait for them to end).
int RunningWorkers();

// The last call of a program that waits through workers: ends the process with `status` at once when
// workers still run (only abandoned ones can: every other caller waits for its worker), and returns
// when none do. The client library's shutdown at the end of a process waits for such workers, for
// minutes when a server never answers; ending at once skips it, and with it every exit handler and
// static destructor, so everything the program keeps must be saved and every other attachment
// detached before. Buffered standard output is written out first.
void EndProcessIfAbandoned(int status);

// An attach that gives a handle: `attach` returns it (or raises); `release` frees a handle nobody waits
// for any more.
unsigned int Attach(const QString& what, std::function<unsigned int()> attach, std::function<void(unsigned int)> release);

} // namespace IBWait
