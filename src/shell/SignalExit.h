#pragma once
// SIGTERM, SIGINT and SIGHUP end the workbench as Exit does, without questions: every statement a
// window runs is broken off (as its Stop does), every open transaction is rolled back (never committed
// behind the user's back), every database detached, the main window closed (the explorer saves its
// position and view settings) and the program ends with status 0. The signal handler only writes into
// a pipe; the work happens on the graphical thread when the pipe is read.
class TMainForm;

// Installs the handlers, first thing at start: a signal that comes before the main window exists
// waits in the pipe.
void CatchEndSignals();

// Reads the pipe on the graphical thread for the program's main window.
void InstallSignalExit(TMainForm& mainForm);

// What a signal does, without the signal: breaks off, rolls back, detaches, closes and quits the
// event loop.
void EndOnSignal(TMainForm& mainForm);
