#pragma once
// The client library's object interface, for the calls whose errors the server may describe at length
// (attaching, transactions, statements). The classic calls hand the status back in a vector of twenty
// entries: a longer one, such as the error of a statement run by EXECUTE STATEMENT with the block's
// place after it, arrives cut short ("<Missing arg #1 - possibly status vector overflow>"). A status of
// the object interface holds the whole of it. Handles for the classic calls (blobs, information
// requests, cancel) are taken from the same attachment and transaction.
#include <firebird/Interface.h>

#include "IBError.h"

namespace IBClient {

Firebird::IMaster* Master();

// One status for one call; its errors become an EIBError with every line the server gave.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    Firebird::CheckStatusWrapper* operator->() { return &m_wrapper; }
    Firebird::CheckStatusWrapper* get() { return &m_wrapper; }
    bool Failed() const;
    EIBError Error(const QString& charset = QString()) const;
    // Raises the error when the call failed.
    void Check(const QString& charset = QString()) const;

private:
    Firebird::IStatus* m_status;
    Firebird::CheckStatusWrapper m_wrapper;
};

// Ends an object with its own call (`end`: free, close) and forgets it. One the server can no longer
// end (its connection or transaction went) is given up here all the same.
template <class T, class End>
void EndOrGiveUp(T*& object, End end)
{
    if (!object)
        return;
    Status status;
    end(object, status.get());
    if (status.Failed())
        object->release();
    object = nullptr;
}

// The classic handles of an attachment and a transaction of the object interface.
unsigned int DatabaseHandle(Firebird::IAttachment* attachment);
unsigned int TransactionHandle(Firebird::ITransaction* transaction);

} // namespace IBClient
