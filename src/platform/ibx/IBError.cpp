#include "IBError.h"

#include <ibase.h>

#include <QStringList>

#include "IBCharset.h"

EIBError::EIBError(const QString& message, long sqlCode, long gdsCode, const QString& sqlState)
    : std::runtime_error(message.toStdString()), m_message(message), m_sqlCode(sqlCode), m_gdsCode(gdsCode),
      m_sqlState(sqlState)
{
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
    return EIBError(lines.join(QLatin1Char('\n')), sqlCode, gdsCode, QString::fromLatin1(sqlState));
}

void EIBError::Check(const long* status, const QString& charset)
{
    if (status[0] == 1 && status[1] != 0)
        throw FromStatus(status, charset);
}
