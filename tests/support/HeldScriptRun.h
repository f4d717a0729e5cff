#pragma once
// HeldScriptRun: holds a run of the script executor at a known INSERT, for tests that act while the
// run goes on (Stop, a close, Exit, a signal). The executor runs its statements on the graphical thread
// and processes pending events between them now and then; an action queued while a statement runs is
// carried out in the next such pause, before the next statement starts, as a user's click is.
//
//     ksntest::HeldScriptRun hold("T", 6, TScriptExecutor::EventIntervalMs + 1, atHold, act);
//     ... run the script ...
//     EXPECT_EQ(hold.Inserts(), 6);   // nothing ran after the action
//
// At the `at`-th INSERT INTO the table (counted from the first of the run), before it reaches the
// server, `atHold` is done (a look from a second attachment) and `act` queued; the INSERT then lasts
// `pauseMs`, at least the executor's event interval, so that the pause after it comes whatever the
// machine's speed. Header-only: only tests that link the data layer include it.
#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>

#include "platform/ibx/IBSQL.h"

namespace ksntest {

class HeldScriptRun {
public:
    HeldScriptRun(const QString& table, int at, int pauseMs, std::function<void()> atHold, std::function<void()> act)
        : m_inserts(std::make_shared<int>(0))
    {
        const QString prefix = QStringLiteral("INSERT INTO %1 ").arg(table);
        TIBSQL::BeforeExecuteHook = [=, inserts = m_inserts](TIBSQL& q) {
            if (!q.SQL().trimmed().startsWith(prefix, Qt::CaseInsensitive) || ++*inserts != at)
                return;
            atHold();
            QMetaObject::invokeMethod(qApp, act, Qt::QueuedConnection);
            QThread::msleep(pauseMs);
        };
    }
    ~HeldScriptRun() { TIBSQL::BeforeExecuteHook = nullptr; }
    HeldScriptRun(const HeldScriptRun&) = delete;
    HeldScriptRun& operator=(const HeldScriptRun&) = delete;

    // The INSERTs into the table that reached the server so far.
    int Inserts() const { return *m_inserts; }

private:
    std::shared_ptr<int> m_inserts;
};

} // namespace ksntest
