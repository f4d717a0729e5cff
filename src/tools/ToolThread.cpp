#include "tools/ToolThread.h"

#include <QEventLoop>

#include "platform/clx/MessageError.h"
#include "platform/ibx/IBError.h"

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
    QMetaObject::invokeMethod(context, fn, Qt::BlockingQueuedConnection);
}

void RunAndWait(QThread& thread)
{
    QEventLoop loop;
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread.start();
    // The thread may be done before the loop runs: finished was then delivered already.
    if (!thread.isFinished())
        loop.exec();
    thread.wait();
}
