#include "tools/ToolThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QList>
#include <QScopeGuard>
#include <QSet>
#include <condition_variable>
#include <memory>
#include <cstdio>
#include <mutex>
#include <unistd.h>

#include "platform/clx/MessageError.h"
#include "platform/ibx/IBError.h"

namespace {

// One call a worker asks of the graphical thread.
struct TGuiCall {
    enum State { Waiting, Running, Done, Dropped };
    State state = Waiting;
    const std::function<void()>* fn = nullptr;   // the caller's; read only while the caller waits
};

// Guards the state of every call and the set of broken-off workers.
std::mutex callMutex;
std::condition_variable callChanged;
QSet<QThread*> brokenOff;

// The graphical thread's hold on a call. It goes when the call has run, or unrun when the receiver went
// before the call was delivered: either way the waiting worker is released then.
class TGuiHold {
public:
    explicit TGuiHold(std::shared_ptr<TGuiCall> call) : m_call(std::move(call)) {}
    TGuiHold(const TGuiHold&) = delete;
    TGuiHold& operator=(const TGuiHold&) = delete;
    ~TGuiHold()
    {
        {
            std::lock_guard lock(callMutex);
            if (m_call->state != TGuiCall::Dropped)
                m_call->state = TGuiCall::Done;
        }
        callChanged.notify_all();
    }
    void Run()
    {
        {
            std::lock_guard lock(callMutex);
            // A dropped call's caller has gone on: its fn may be gone too.
            if (m_call->state != TGuiCall::Waiting)
                return;
            m_call->state = TGuiCall::Running;
        }
        (*m_call->fn)();
    }

private:
    std::shared_ptr<TGuiCall> m_call;
};

// The work RunAndWait runs now (graphical thread only).
struct TToolWork {
    QThread* thread;
    std::function<void()> breakOff;
    // From the first break-off: how long the work may still take to wind down.
    QDeadlineTimer windDown = QDeadlineTimer::Forever;
};
QList<TToolWork*> runningWork;
// Held by the thread that runs the abandoned-work end, up to the process's end.
std::mutex endMutex;
std::function<void()> abandonedWorkEnd;
// How long EndWithAbandonedWork waits for the graphical thread to take the end: one that processes
// events takes it within milliseconds.
constexpr int GuiTakesEndMs = 500;

// Posts fn to the thread `context` lives in and waits until it has run. A call that has not begun by
// the time the caller's work is broken off, or `deadline` has passed, is dropped (fn never runs) and
// the caller goes on at once; one that has begun is waited for. True unless dropped.
bool CallOnGuiThreadUntil(QObject* context, const std::function<void()>& fn, QDeadlineTimer deadline)
{
    auto call = std::make_shared<TGuiCall>();
    call->fn = &fn;
    {
        auto hold = std::make_shared<TGuiHold>(call);
        QMetaObject::invokeMethod(context, [hold] { hold->Run(); }, Qt::QueuedConnection);
    }
    QThread* self = QThread::currentThread();
    std::unique_lock lock(callMutex);
    const auto settled = [&] {
        return call->state == TGuiCall::Done
            || (call->state == TGuiCall::Waiting && (brokenOff.contains(self) || deadline.hasExpired()));
    };
    if (deadline.isForever())
        callChanged.wait(lock, settled);
    else if (!callChanged.wait_for(lock, deadline.remainingTimeAsDuration(), settled))
        callChanged.wait(lock, [&] { return call->state == TGuiCall::Done; });
    if (call->state != TGuiCall::Waiting)
        return true;
    call->state = TGuiCall::Dropped;
    return false;
}

void BreakOff(TToolWork& work)
{
    if (work.windDown.isForever())
        work.windDown.setRemainingTime(ToolWorkWaitMs);
    if (work.breakOff)
        work.breakOff();
    {
        std::lock_guard lock(callMutex);
        brokenOff.insert(work.thread);
    }
    callChanged.notify_all();
}

} // namespace

TToolThread::TToolThread(std::function<void()> work, QObject* parent) : QThread(parent), m_work(std::move(work)) {}

void TToolThread::run()
{
    m_errorText.clear();
    try {
        if (m_work)
            m_work();
    } catch (...) {
        m_errorText = CurrentExceptionText();
    }
}

void CallOnGuiThread(QObject* context, const std::function<void()>& fn)
{
    if (QThread::currentThread() == context->thread()) {
        fn();
        return;
    }
    CallOnGuiThreadUntil(context, fn, QDeadlineTimer(QDeadlineTimer::Forever));
}

void RunAndWait(QThread& thread, std::function<void()> breakOff)
{
    TToolWork work{&thread, std::move(breakOff)};
    runningWork.append(&work);
    const auto unregister = qScopeGuard([&] {
        runningWork.removeOne(&work);
        std::lock_guard lock(callMutex);
        brokenOff.remove(&thread);
    });
    QEventLoop loop;
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread.start();
    // The thread may be done before the loop runs: finished was then delivered already.
    if (!thread.isFinished())
        loop.exec();
    // The loop also ends when the program's event loops are told to end: the work is broken off then,
    // so that the wait below never waits for a call this thread will not answer.
    if (!thread.isFinished())
        BreakOff(work);
    if (thread.wait(work.windDown))
        return;
    // Returning would free what the worker still uses: the program ends here instead.
    qWarning("A tool's work still runs %d ms after it was broken off; the program ends without it", ToolWorkWaitMs);
    EndWithAbandonedWork();
}

void SetAbandonedToolWorkEnd(std::function<void()> end)
{
    std::lock_guard lock(endMutex);
    abandonedWorkEnd = std::move(end);
}

void EndWithAbandonedWork()
{
    // Whoever comes second waits here until the first has ended the process; meanwhile what the end
    // saves cannot go (the program frees it only after setting the end to nothing).
    std::unique_lock lock(endMutex);
    if (abandonedWorkEnd) {
        bool saved = false;
        const std::function<void()> end = [&saved] {
            abandonedWorkEnd();
            saved = true;
        };
        QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread())
            CallOnGuiThreadUntil(app, end, QDeadlineTimer(GuiTakesEndMs));
        if (!saved)
            end();
    }
    std::fflush(nullptr);
    ::_exit(0);
}

void BreakOffToolWork()
{
    for (TToolWork* work : std::as_const(runningWork))
        BreakOff(*work);
}

bool ToolWorkRunning()
{
    for (const TToolWork* work : std::as_const(runningWork))
        if (!work->thread->isFinished())
            return true;
    return false;
}
