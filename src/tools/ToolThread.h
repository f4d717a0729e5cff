#pragma once
// The tools' worker thread and its two ways back to the graphical thread.
//
// TToolThread runs one piece of work on its own thread; nothing escapes it: an exception becomes
// ErrorText, read by the window after the thread has finished. The window starts it with RunAndWait,
// which keeps the window answering (a local event loop) until the work is done. The worker never
// touches a widget: what must happen on the graphical thread (a status text, a progress position, a
// password prompt, a question) goes through CallOnGuiThread, which waits for it.
//
// The end of the program on a signal breaks the running work off (BreakOffToolWork) and must be able to
// wait for it: a worker whose work is broken off no longer waits for a call the graphical thread has not
// begun, so that no thread waits on one that waits on it.
#include <QString>
#include <QThread>
#include <functional>

#include "core/Dialogs.h"   // CurrentExceptionText

class TToolThread : public QThread {
    Q_OBJECT
public:
    explicit TToolThread(std::function<void()> work, QObject* parent = nullptr);
    // The message of what the work raised; empty when it ended normally.
    QString ErrorText() const { return m_errorText; }

protected:
    void run() override;

private:
    std::function<void()> m_work;
    QString m_errorText;
};

// Runs fn on the thread `context` lives in and returns when it has run; called on that thread itself,
// it runs at once. Once the caller's work is broken off, a call that has not begun is dropped (fn never
// runs) and the caller goes on at once; one that has begun is waited for.
void CallOnGuiThread(QObject* context, const std::function<void()>& fn);

// Starts the thread and processes window events until it has finished. `breakOff` is what the window's
// Stop or Cancel does, without a question: the end of the program calls it while the work runs, and
// the work is then expected to wind down by itself.
void RunAndWait(QThread& thread, std::function<void()> breakOff = {});

// The program ends: every work RunAndWait runs now is broken off. Does not wait; ToolWorkRunning says
// when it has ended.
void BreakOffToolWork();
// How long work broken off at the program's end is waited for, from the break-off: a tool's, and a
// statement an SQL editor runs. A worker can be stuck in the client library for good (a fetch waiting
// on a lock, a query the server does not cancel), and nothing unwinds past a thread that still runs
// work on the caller's data: the program then ends through EndWithAbandonedWork.
constexpr int ToolWorkWaitMs = 5000;
// The abandoned-work end: saves what the program keeps. Setting it (also to nothing) waits while an
// end runs.
void SetAbandonedToolWorkEnd(std::function<void()> end);
// Runs the abandoned-work end and ends the process with status 0; callable from any thread. What the
// end saves belongs to the graphical thread, so it runs there when that thread takes it within a
// moment; one that does not is stuck where it answers nothing (a call that never returns), and the end
// then runs on the calling thread, the graphical thread held where it is. One end runs: a second
// caller waits for the process to end.
[[noreturn]] void EndWithAbandonedWork();
// True while a thread started by RunAndWait has not finished.
bool ToolWorkRunning();
