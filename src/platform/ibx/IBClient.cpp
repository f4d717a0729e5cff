/*
 * Reaches the Firebird client through the one master interface. Status owns a status object from
 * it for its own lifetime, and turns its errors into EIBError. DatabaseHandle and
 * TransactionHandle bridge objects of the object interface to classic API handles.
 */
#include "IBClient.h"

#include <ibase.h>

namespace IBClient {

Firebird::IMaster* Master()
{
    // Fetched once, on first use.
    static Firebird::IMaster* const master = Firebird::fb_get_master_interface();
    return master;
}

// The status comes from the master and is disposed in the destructor, so a Status belongs to one
// scope.
Status::Status() : m_status(Master()->getStatus()), m_wrapper(m_status) {}

Status::~Status()
{
    m_status->dispose();
}

bool Status::Failed() const
{
    return (m_wrapper.getState() & Firebird::IStatus::STATE_ERRORS) != 0;
}

EIBError Status::Error(const QString& charset) const
{
    // The error vector is read as an array of long, which compiles only where long is as wide as a
    // pointer.
    static_assert(sizeof(intptr_t) == sizeof(long), "status entries are read as ISC_STATUS");
    return EIBError::FromStatus(reinterpret_cast<const long*>(m_wrapper.getErrors()), charset);
}

void Status::Check(const QString& charset) const
{
    if (Failed())
        throw Error(charset);
}

namespace {

// The classic handle the getter gives for an object of the object interface.
unsigned int ClassicHandle(ISC_STATUS (*get)(ISC_STATUS*, FB_API_HANDLE*, void*), void* object)
{
    // The getter fills the classic status vector. EIBError::Check reads it, so a failed getter
    // never yields a handle.
    ISC_STATUS_ARRAY status;
    FB_API_HANDLE handle = 0;
    get(status, &handle, object);
    EIBError::Check(status);
    return handle;
}

} // namespace

unsigned int DatabaseHandle(Firebird::IAttachment* attachment)
{
    return ClassicHandle(fb_get_database_handle, attachment);
}

unsigned int TransactionHandle(Firebird::ITransaction* transaction)
{
    return ClassicHandle(fb_get_transaction_handle, transaction);
}

} // namespace IBClient
