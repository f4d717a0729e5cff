#include "IBWait.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace IBWait {

namespace {

std::atomic<int> g_running{0};

Waiter& InstalledWaiter()
{
    static Waiter waiter;
    return waiter;
}

// What the caller and the worker share. The worker keeps it alive after an abandoned caller left.
struct Job {
    std::function<void()> call;
    std::function<void()> abandoned;
    std::mutex lock;
    bool finished = false;
    bool givenUp = false;
    std::exception_ptr error;
};

class Worker : public QThread {
public:
    explicit Worker(std::shared_ptr<Job> job) : m_job(std::move(job)) { ++g_running; }

protected:
    void run() override
    {
        try {
            m_job->call();
        } catch (...) {
            m_job->error = std::current_exception();
        }
        bool givenUp;
        {
            std::lock_guard<std::mutex> guard(m_job->lock);
            m_job->finished = true;
            givenUp = m_job->givenUp;
        }
        if (givenUp && !m_job->error && m_job->abandoned) {
            try {
                m_job->abandoned();
            } catch (...) {
                // Nobody is left to tell; the release is best effort.
            }
        }
        --g_running;
    }

private:
    std::shared_ptr<Job> m_job;
};

bool OnMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

int RunningWorkers() { return g_running; }

void EndProcessIfAbandoned(int status)
{
    if (g_running == 0)
        return;
    std::fflush(nullptr);
    ::_exit(status);
}

Waiter SetWaiter(Waiter waiter)
{
    Waiter previous = std::move(InstalledWaiter());
    InstalledWaiter() = std::move(waiter);
    return previous;
}

void Run(const QString& what, std::function<void()> call, std::function<void()> abandoned)
{
    const Waiter waiter = InstalledWaiter();
    if (!waiter || !OnMainThread()) {
        call();
        return;
    }
    auto job = std::make_shared<Job>();
    job->call = std::move(call);
    job->abandoned = std::move(abandoned);
    auto* worker = new Worker(job);
    // The worker frees itself once it is done, also when nobody waits for it any more.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    const bool waited = waiter(what, *worker);
    bool finished;
    {
        std::lock_guard<std::mutex> guard(job->lock);
        finished = job->finished;
        if (!finished && !waited)
            job->givenUp = true;
    }
    if (!finished && !waited)
        throw EIBCancelled(QStringLiteral("Connecting was cancelled"));
    // A waiter that returned before the end: the worker has not finished, so it still exists.
    if (!finished)
        worker->wait();
    if (job->error)
        std::rethrow_exception(job->error);
}

bool RunWithin(int ms, std::function<void()> call)
{
    auto job = std::make_shared<Job>();
    job->call = std::move(call);
    auto* worker = new Worker(job);
    worker->start();
    if (worker->wait(ms)) {
        delete worker;
        return true;
    }
    // The worker frees itself once it is done, if the process still runs then.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    {
        std::lock_guard<std::mutex> guard(job->lock);
        if (job->finished) {
            worker->wait();
            return true;
        }
        job->givenUp = true;
    }
    return false;
}

unsigned int Attach(const QString& what, std::function<unsigned int()> attach, std::function<void(unsigned int)> release)
{
    auto handle = std::make_shared<unsigned int>(0);
    Run(
        what, [handle, attach = std::move(attach)] { *handle = attach(); },
        [handle, release = std::move(release)] {
            if (*handle)
                release(*handle);
        });
    return *handle;
}

} // namespace IBWait
