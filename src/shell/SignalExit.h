#pragma once
// SIGTERM, SIGINT and SIGHUP end the workbench as Exit does, without questions: the work of the
// metadata extractor and the comparer is broken off (as their Stop does) and waited for, every
// statement a window runs is broken off (as its Stop does), a debug session ends as a close ends it,
// a "Keep data" run of the table compilation finishes its step under way and undoes what it did (what
// it cannot undo within ten seconds is left to its journal, see editors/MigrationJournal.h),
// every open transaction is rolled back (never committed behind the user's back), every database
// detached, the main window closed (the explorer saves its position and view settings) and the program
// ends with status 0. The signal handler only writes into a pipe; the work happens on the graphical
// thread when the pipe is read. Signals that come with the first one change nothing. Work that has
// not wound down a few seconds after it was broken off (a statement the server does not cancel) is not
// waited for, and neither is an end that a signal long after the first finds still running: the
// settings are then saved and the program ends at once, with status 0.
class TMainForm;

// Installs the handlers, first thing at start: a signal that comes before the main window exists
// waits in the pipe.
void CatchEndSignals();

// Reads the pipe on the graphical thread for the program's main window.
void InstallSignalExit(TMainForm& mainForm);

// What a signal does, without the signal: breaks off, rolls back, detaches, closes and ends the event
// loops. While a tool's worker winds down the rest follows from the event loop, once it has.
void EndOnSignal(TMainForm& mainForm);
