#pragma once
// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP), turned into bytes on a pipe.
//
// The handler only writes the signal's number into the pipe (the self-pipe pattern): all the work of
// ending happens where the program reads the pipe, in its own thread, never inside the handler.
#include <functional>

namespace SignalPipe {

// A signal that comes this long or longer after the first one ends the program at once, as the signal
// does by default: the first one's end may wait behind work that does not return. One that comes
// sooner (a closing terminal sends SIGHUP twice; two SIGTERMs milliseconds apart) is the same request
// and leaves the first one's end to finish.
inline constexpr int RepeatGraceMs = 3000;

// Installs the handlers once; gives the pipe's read end (blocking reads), -1 when no pipe could be made.
int Install();

// Writes byte 0 into the pipe: wakes a thread blocked on it without a signal.
void Wake();

// From now on a request that comes RepeatGraceMs or more after the first runs `end` before the program
// ends, with status 0: the handler wakes a thread of its own that runs it, since the thread that reads
// the pipe may be the one stuck. `end` may save what the program keeps, or end the program itself
// with a status of its own; a request that comes while it runs ends the program at once, as without
// it. Set once.
void SetLateRepeatEnd(std::function<void()> end);

// The signal of the late request that woke `end` (0 before one came).
int LateRepeatSignal();

// Name of a signal number ("SIGTERM").
const char* SignalName(int signal);

// The last call of a program that ended on one of these signals, once everything is saved and every
// database detached: the process then ends at once with `status`, without exit handlers and static
// destructors. The client library catches the same signals (on the first attach it puts its handler
// before ours) and answers each with its own shutdown on a thread of its own; exit handlers that run
// while that thread still works crashed the process in about one end in four after two signals.
// Returns when no signal came; a signal that comes from now on ends the process at once with `status`.
void EndProcessIfRequested(int status);

} // namespace SignalPipe
