#include "IBError.h"

#include <ibase.h>

#include <QStringList>

#include "IBCharset.h"

EIBError::EIBError(const QString& message, long sqlCode, long gdsCode, const QString& sqlState)
    : std::runtime_error(message.toStdString()), m_message(message), m_sqlCode(sqlCode), m_gdsCode(gdsCode),
      m_sqlState(sqlState)
{
}

namespace {
// The error codes of a status vector, in their order; the warnings after them are left out.
QList<long> StatusCodes(const ISC_STATUS* vector)
{
    QList<long> codes;
    for (const ISC_STATUS* p = vector; *p != isc_arg_end && *p != isc_arg_warning;) {
        switch (*p) {
        case isc_arg_gds:
            codes << long(p[1]);
            p += 2;
            break;
        case isc_arg_cstring:
            p += 3;
            break;
        default:   // a string, a number, an interpreted text, the SQLSTATE: one value each
            p += 2;
            break;
        }
    }
    return codes;
}

bool IsConnectionLossCode(long code)
{
    switch (code) {
    case isc_network_error:        // "Unable to complete network request to host"
    case isc_net_read_err:         // "Error reading data from the connection."
    case isc_net_write_err:        // "Error writing data to the connection."
    case isc_lost_db_connection:   // "Connection lost to database"
    case isc_conn_lost:            // "Connection lost to pipe server"
    case isc_att_shutdown:         // "connection shutdown": the attachment was deleted or shut down
    case isc_shutdown:             // "database ... shutdown"
    case isc_net_server_shutdown:  // "... server is shutdown"
        return true;
    default:
        return false;
    }
}
} // namespace

bool EIBError::ConnectionLost() const
{
    if (IsConnectionLossCode(m_gdsCode))
        return true;
    for (long code : m_codes)
        if (IsConnectionLossCode(code))
            return true;
    return false;
}

EIBError EIBError::FromStatus(const long* status, const QString& charset)
{
    const ISC_STATUS* vector = reinterpret_cast<const ISC_STATUS*>(status);
    const long sqlCode = isc_sqlcode(vector);
    const long gdsCode = vector[1];
    char sqlState[6] = {};
    fb_sqlstate(sqlState, vector);
    QStringList lines;
    char buffer[1024];
    const ISC_STATUS* p = vector;
    while (fb_interpret(buffer, sizeof buffer, &p) > 0) {
        QByteArray line(buffer);
        // Each subsequent line of the vector comes with a leading "-" in the server's own tools; we keep
        // the text as the library gives it.
        lines << (charset.isEmpty() ? QString::fromUtf8(line) : IBCharset::Decode(line, charset));
    }
    if (lines.isEmpty())
        lines << QStringLiteral("Unknown database error %1").arg(gdsCode);
    EIBError error(lines.join(QLatin1Char('\n')), sqlCode, gdsCode, QString::fromLatin1(sqlState));
    error.m_codes = StatusCodes(vector);
    return error;
}

void EIBError::Check(const long* status, const QString& charset)
{
    if (status[0] == 1 && status[1] != 0)
        throw FromStatus(status, charset);
}
