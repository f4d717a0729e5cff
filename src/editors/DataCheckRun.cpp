#include "editors/DataCheckRun.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <exception>
#include <memory>
#include <mutex>

#include "core/DataM.h"
#include "editors/TableCompileChecks.h"
#include "platform/clx/MessageError.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBSQL.h"

namespace {

// The attachment the worker reads on, reachable from the window's thread for a cancel only while it
// is open.
class TWorkerAttachment {
public:
    explicit TWorkerAttachment(TIBDatabase* Main) : m_main(Main) {}

    // On the worker: an attachment like the window's (its own, so that a cancel breaks off the check
    // and nothing of the window's); the window's own when a second one cannot be had.
    TIBDatabase* Open()
    {
        auto own = std::make_unique<TIBDatabase>();
        own->SetDatabaseName(m_main->DatabaseName());
        own->SetParams(m_main->Params());
        own->SetSQLDialect(m_main->SQLDialect());
        TIBDatabase* used = m_main;
        try {
            own->Open();
            used = own.get();
        } catch (const std::exception&) {
            // The server takes no further attachment (a limit, a login it asks again): the check reads
            // on the window's attachment, which is idle meanwhile.
            own.reset();
        }
        const std::lock_guard<std::mutex> lock(m_lock);
        m_own = std::move(own);
        m_used = used;
        return used;
    }
    void Close()
    {
        std::unique_ptr<TIBDatabase> own;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            own = std::move(m_own);
            m_used = nullptr;
        }
        if (own)
            own->ForceClose();
    }
    // From the window's thread.
    void Cancel()
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (m_used)
            m_used->CancelOperation();
    }

private:
    TIBDatabase* m_main;
    std::mutex m_lock;
    std::unique_ptr<TIBDatabase> m_own;
    TIBDatabase* m_used = nullptr;
};

} // namespace

QStringList RunDataCheck(QWidget* Parent, const QString& Table, const std::function<QStringList()>& Work)
{
    TIBDatabase* main = DM()->Query->Database();
    if (!main || !main->Connected())
        return Work();
    TWorkerAttachment attachment(main);
    QStringList result;
    std::exception_ptr error;
    TTableDataCheck::RequestStop(false);
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            const TTableDataCheck::TOwnDatabase own(attachment.Open());
            result = Work();
        } catch (...) {
            error = std::current_exception();
        }
        attachment.Close();
    }));

    QProgressDialog box("Reading the data of the table " + Table + " for the changes...", "&Stop", 0, 0, Parent);
    box.setObjectName("DataCheckBox");
    box.setWindowTitle("Saving Table Changes");
    box.setWindowModality(Qt::ApplicationModal);
    box.setMinimumDuration(0);
    box.setAutoReset(false);
    box.setAutoClose(false);
    bool stopped = false;
    // A cancel finds nothing to break off while the worker is between two queries: it is sent again
    // until the worker has ended (the next query also sees the stop before it starts).
    QTimer cancelAgain;
    cancelAgain.setInterval(200);
    QObject::connect(&cancelAgain, &QTimer::timeout, [&] { attachment.Cancel(); });
    QObject::connect(&box, &QProgressDialog::canceled, [&] {
        stopped = true;
        TTableDataCheck::RequestStop(true);
        attachment.Cancel();
        cancelAgain.start();
    });
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    box.show();
    loop.exec();
    worker->wait();
    cancelAgain.stop();
    TTableDataCheck::RequestStop(false);
    if (stopped)
        throw EMessageError(QStringLiteral("The check of the data was stopped."));
    if (error)
        std::rethrow_exception(error);
    return result;
}
