#pragma once
// The tools' worker thread and its two ways back to the graphical thread.
//
// TToolThread runs one piece of work on its own thread; nothing escapes it: an exception becomes
// ErrorText, read by the window after the thread has finished. The window starts it with RunAndWait,
// which keeps the window answering (a local event loop) until the work is done. The worker never
// touches a widget: what must happen on the graphical thread (a status text, a progress position, a
// password prompt, a question) goes through CallOnGuiThread, which waits for it.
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
// it runs at once.
void CallOnGuiThread(QObject* context, const std::function<void()>& fn);

// Starts the thread and processes window events until it has finished.
void RunAndWait(QThread& thread);
