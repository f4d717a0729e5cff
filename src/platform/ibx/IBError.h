#pragma once
// Errors of the data-access layer. Every failure of the client library becomes an EIBError that keeps
// what the server said: the status vector's text lines (as fb_interpret gives them, joined with LF),
// the SQL code and the GDS code of the first error, and the SQLSTATE of the whole vector.
#include <QList>
#include <QString>
#include <stdexcept>

class EIBError : public std::runtime_error {
public:
    EIBError(const QString& message, long sqlCode = 0, long gdsCode = 0, const QString& sqlState = QString());

    QString Message() const { return m_message; }
    long SQLCode() const { return m_sqlCode; }
    long IBErrorCode() const { return m_gdsCode; }
    // Five characters as the server gives them ("23000"); empty for an error the client made up.
    QString SQLState() const { return m_sqlState; }
    // The attachment is gone: the network failed, the server ended the connection (an attachment
    // deleted from MON$ATTACHMENTS, a shutdown) or the database went down. Nothing more can be done over
    // that connection; it can only be forgotten (TIBDatabase::ForceClose). Looks at every code of the
    // status vector: a loss often comes second, after the code of the call that met it.
    bool ConnectionLost() const;

    // Builds the error from a status vector (ISC_STATUS*). Decoding goes through the connection's
    // character set when one is given (the server sends messages in it), else UTF-8.
    static EIBError FromStatus(const long* status, const QString& charset = QString());
    // Raises when status[1] is non-zero.
    static void Check(const long* status, const QString& charset = QString());

private:
    QString m_message;
    long m_sqlCode;
    long m_gdsCode;
    QString m_sqlState;
    QList<long> m_codes;   // every error code of the status vector, the first one included
};
