/*
 * Attaches to a server's service manager, starts service requests on that attachment and reads
 * their output, and builds the requests that change database properties. Attach makes a manager
 * name from the server and protocol and a parameter block from the user, password and role lines,
 * then hands IBWait the attach call and a matching detach. StartService sends a request and clears
 * m_eof; GetNextLine, ReadAllLines or ReadOutputInPieces then read until m_eof is set again. A
 * handle of 0 means detached. Each TIBConfigService setter builds a properties request for the
 * database name, starts it, waits while it runs and drains its output.
 */
#include "IBServices.h"

#include <ibase.h>

#include <QElapsedTimer>
#include <QThread>

#include "IBParamLines.h"
#include "IBWait.h"

using IBParamLines::Name;

namespace {
// How long a request waits for the service manager to end the attachment's previous action.
constexpr qint64 kBusyWaitMs = 10000;
}

TIBCustomService::TIBCustomService() = default;

// Detaches without checking the status: EIBError must not leave a destructor, so a failed detach
// here is dropped.
TIBCustomService::~TIBCustomService()
{
    if (Active()) {
        ISC_STATUS_ARRAY status;
        isc_svc_handle h = m_handle;
        isc_service_detach(status, &h);
        m_handle = 0;
    }
}

void TIBCustomService::SetServerName(const QString& name)
{
    // Changing the server of a live attachment detaches first; if that detach raises, the old name
    // stays. Setting the same name keeps the attachment.
    if (name != m_serverName && Active())
        Detach();
    m_serverName = name;
}

void TIBCustomService::SetProtocol(int protocol)
{
    if (protocol != m_protocol && Active())
        Detach();
    m_protocol = protocol;
}

QString TIBCustomService::ParamValue(const QString& name) const
{
    return IBParamLines::Value(m_params, name);
}

QString TIBCustomService::ServiceManagerName() const
{
    // With server "db1": TCP gives "db1:service_mgr", named pipe gives "\\db1\service_mgr", and
    // SPX gives "db1@service_mgr". Local and any unknown code give plain "service_mgr", ignoring
    // the server name.
    switch (m_protocol) {
    case ptTCP:
        return m_serverName + QLatin1String(":service_mgr");
    case ptNamedPipe:
        return QLatin1String("\\\\") + m_serverName + QLatin1String("\\service_mgr");
    case ptSPX:
        return m_serverName + QLatin1String("@service_mgr");
    default:
        return QStringLiteral("service_mgr");
    }
}

// Writes the item, one length byte, then the bytes; a 5-byte password becomes item, 5, then its
// five bytes. A longer value is refused because one byte cannot hold its length.
void TIBCustomService::AddString(QByteArray& spb, char item, const QByteArray& value)
{
    if (value.size() > 255)
        throw EIBError(QStringLiteral("Service parameter value too long"));
    spb.append(item);
    spb.append(char(value.size()));
    spb.append(value);
}

// Four bytes, least significant first: 1000 (0x3E8) is sent as E8 03 00 00, and a negative value
// goes as its two's complement.
void TIBCustomService::AddInt(QByteArray& spb, char item, int value)
{
    spb.append(item);
    for (int i = 0; i < 4; ++i)
        spb.append(char((value >> (8 * i)) & 0xFF));
}

QByteArray TIBCustomService::BuildSPB() const
{
    QByteArray spb;
    spb.append(char(isc_spb_version));
    spb.append(char(isc_spb_current_version));
    // Lines keep their order, and a repeated name is added once per line.
    for (const QString& line : m_params) {
        QString value;
        const QString name = Name(line, &value);
        if (name == QLatin1String("user_name"))
            AddString(spb, isc_spb_user_name, value.toUtf8());
        else if (name == QLatin1String("password"))
            AddString(spb, isc_spb_password, value.toUtf8());
        else if (name == QLatin1String("sql_role_name"))
            AddString(spb, isc_spb_sql_role_name, value.toUtf8());
        // Other lines mean nothing to the service manager.
    }
    return spb;
}

void TIBCustomService::Attach()
{
    // Attaching an active service does nothing, so neither the login callback nor the server is
    // asked again.
    if (Active())
        return;
    // The client library of this platform speaks neither; say so before trying.
    if (m_protocol == ptSPX || m_protocol == ptNamedPipe)
        throw EIBError(QStringLiteral("The %1 protocol is not supported on this platform")
                           .arg(m_protocol == ptSPX ? QStringLiteral("SPX") : QStringLiteral("named pipe")));
    // Completes the login before the block is built, so lines the callback fills are sent.
    if (OnLogin)
        IBParamLines::CompleteLogin(m_loginPrompt, m_params, [this](QStringList& params) { return OnLogin(*this, params); });
    const QByteArray name = ServiceManagerName().toUtf8();
    const QByteArray spb = BuildSPB();
    // The lambdas capture the name and block by value and never touch this object.
    m_handle = IBWait::Attach(
        m_serverName.isEmpty() ? QStringLiteral("Connecting to the server")
                               : QStringLiteral("Connecting to %1").arg(m_serverName),
        [name, spb] {
            ISC_STATUS_ARRAY status;
            isc_svc_handle h = 0;
            isc_service_attach(status, static_cast<unsigned short>(name.size()), name.constData(), &h,
                               static_cast<unsigned short>(spb.size()), spb.constData());
            EIBError::Check(status);
            return h;
        },
        [](unsigned int handle) {
            ISC_STATUS_ARRAY status;
            isc_svc_handle h = handle;
            isc_service_detach(status, &h);
        });
    // A fresh attachment has no output to read until StartService clears the flag.
    m_eof = true;
}

void TIBCustomService::Detach()
{
    if (!Active())
        return;
    ISC_STATUS_ARRAY status;
    isc_svc_handle h = m_handle;
    isc_service_detach(status, &h);
    // The handle is cleared before the status is checked, so a failed detach still leaves the
    // service inactive.
    m_handle = 0;
    EIBError::Check(status);
}

void TIBCustomService::DetachQuietly() noexcept
{
    if (!Active())
        return;
    ISC_STATUS_ARRAY status;
    isc_svc_handle h = m_handle;
    isc_service_detach(status, &h);
    m_handle = 0;
    // Unlike Detach, also marks the output as ended, so a later read returns nothing.
    m_eof = true;
}

// Two length bytes, low first: a 300-byte path gives 2C 01 before its bytes.
void TIBCustomService::AddString2(QByteArray& spb, char item, const QByteArray& value)
{
    if (value.size() > 65535)
        throw EIBError(QStringLiteral("Service parameter value too long"));
    spb.append(item);
    spb.append(char(value.size() & 0xFF));
    spb.append(char((value.size() >> 8) & 0xFF));
    spb.append(value);
}

QByteArray TIBCustomService::QueryInfo(const QByteArray& items, int size)
{
    CheckActive();
    QByteArray buffer(size, '\0');
    ISC_STATUS_ARRAY status;
    isc_svc_handle h = m_handle;
    // The length passed is capped at 65535, but the returned array keeps all `size` bytes, zeros
    // past the answer.
    isc_service_query(status, &h, nullptr, 0, nullptr, static_cast<unsigned short>(items.size()), items.constData(),
                      static_cast<unsigned short>(qMin(size, 65535)), buffer.data());
    EIBError::Check(status);
    return buffer;
}

QStringList TIBCustomService::ReadAllLines(const std::function<void(const QString& line)>& each)
{
    QStringList lines;
    while (!Eof()) {
        const QString line = GetNextLine();
        // A final empty read only marks the end and is not added. A non-empty last line that
        // arrives together with the end is kept.
        if (Eof() && line.isEmpty())
            break;
        lines.append(line);
        if (each)
            each(line);
    }
    return lines;
}

void TIBCustomService::CheckActive() const
{
    if (!Active())
        throw EIBError(QStringLiteral("Service is not active"));
}

void TIBCustomService::StartService(const QByteArray& request)
{
    CheckActive();
    if (OnServiceStart)
        OnServiceStart(request);
    ISC_STATUS_ARRAY status;
    isc_svc_handle h = m_handle;
    // After a refused action the server may still be ending it for a moment, and a request on this
    // attachment is refused as busy meanwhile: wait for it to end (a busy server answers at once).
    QElapsedTimer waited;
    waited.start();
    // Only the exact status "error, service in use" is retried, every 5 ms for up to 10 seconds.
    // Success and any other error leave the loop at once. After the time runs out, the last busy
    // status is raised by the check.
    for (;;) {
        isc_service_start(status, &h, nullptr, static_cast<unsigned short>(request.size()), request.constData());
        if (!(status[0] == 1 && status[1] == isc_svc_in_use) || waited.hasExpired(kBusyWaitMs))
            break;
        QThread::msleep(5);
    }
    EIBError::Check(status);
    // Output becomes readable only once the start succeeded; a failed start leaves m_eof as it
    // was.
    m_eof = false;
}

bool TIBCustomService::IsServiceRunning()
{
    CheckActive();
    const char items[] = {char(isc_info_svc_running)};
    char buffer[32] = {};
    ISC_STATUS_ARRAY status;
    isc_svc_handle h = m_handle;
    isc_service_query(status, &h, nullptr, 0, nullptr, sizeof items, items, sizeof buffer, buffer);
    EIBError::Check(status);
    // The answer is the item byte followed by a 4-byte little-endian value; any other first byte
    // counts as not running.
    if (buffer[0] != char(isc_info_svc_running))
        return false;
    return isc_vax_integer(buffer + 1, 4) != 0;
}

// Each answer is the item byte, a 2-byte length and the text, so at most 2045 bytes of a line come
// per query. For example, a line of 3000 bytes comes as 2045 bytes without the closing blank, then
// 955 bytes ending in it; the two parts are joined and the blank is removed.
QString TIBCustomService::GetNextLine()
{
    CheckActive();
    if (m_eof)
        return QString();
    // A small answer buffer: over the network the whole buffer travels with every line, and a verbose
    // backup has tens of thousands of lines (64 KB per line made it four times slower than gbak).
    // A line longer than the buffer comes in parts; only its last part ends with the blank that
    // stands for the line break.
    const char items[] = {char(isc_info_svc_line)};
    QByteArray line;
    for (;;) {
        char buffer[2048];
        buffer[0] = char(isc_info_end);
        ISC_STATUS_ARRAY status;
        isc_svc_handle h = m_handle;
        isc_service_query(status, &h, nullptr, 0, nullptr, sizeof items, items, sizeof buffer, buffer);
        // m_eof is set before the error is raised, so the service counts as ended even when the
        // read throws.
        if (status[0] == 1 && status[1]) {
            m_eof = true;
            EIBError::Check(status);
        }
        const int len = buffer[0] == char(isc_info_svc_line) ? int(isc_vax_integer(buffer + 1, 2)) : 0;
        // A missing item, zero, or a length the buffer cannot hold ends the output; whatever was
        // collected is returned as the last line.
        if (len <= 0 || len > int(sizeof buffer) - 3) {
            m_eof = true;
            // OutputEnded may raise; m_eof is already set by then.
            OutputEnded();
            return QString::fromUtf8(line);
        }
        line.append(buffer + 3, len);
        if (line.endsWith(' ')) {
            line.chop(1);
            return QString::fromUtf8(line);
        }
    }
}

void TIBCustomService::ReadOutputInPieces(const std::function<void(const QStringList& lines)>& batch)
{
    CheckActive();
    // The service manager fills the answer up to its size before it returns (or ends with the service),
    // so each request carries a full piece; over the network that is one round trip per 64 KB instead
    // of one per line.
    const char items[] = {char(isc_info_svc_to_eof)};
    QByteArray buffer(65535, '\0');
    QByteArray partial;   // a line the last piece ended inside
    while (!m_eof) {
        buffer[0] = char(isc_info_end);
        ISC_STATUS_ARRAY status;
        isc_svc_handle h = m_handle;
        isc_service_query(status, &h, nullptr, 0, nullptr, sizeof items, items, static_cast<unsigned short>(buffer.size()),
                          buffer.data());
        if (status[0] == 1 && status[1]) {
            m_eof = true;
            EIBError::Check(status);
        }
        // An empty piece means the service has ended and everything was read. The length is unsigned:
        // isc_vax_integer would take a piece of more than 32 KB for a negative length.
        const int len = buffer[0] == char(isc_info_svc_to_eof)
                            ? int(uchar(buffer[1])) | int(uchar(buffer[2])) << 8
                            : 0;
        if (len <= 0 || len > buffer.size() - 3)
            m_eof = true;
        else
            partial.append(buffer.constData() + 3, len);
        QStringList lines;
        qsizetype from = 0;
        // Splits the text at '\n' and drops a '\r' just before it. For example, "a\r\nbc\nde"
        // yields "a" and "bc", and "de" waits for the next piece.
        for (qsizetype nl = partial.indexOf('\n'); nl >= 0; nl = partial.indexOf('\n', from)) {
            const qsizetype end = nl > from && partial[nl - 1] == '\r' ? nl - 1 : nl;
            lines.append(QString::fromUtf8(partial.constData() + from, end - from));
            from = nl + 1;
        }
        partial.remove(0, from);
        // At the end, text without a final line break becomes the last line.
        if (m_eof && !partial.isEmpty()) {
            lines.append(QString::fromUtf8(partial));
            partial.clear();
        }
        if (!lines.isEmpty() && batch)
            batch(lines);
    }
    // Reached only when no error status was raised. If m_eof was already set on entry, no query is
    // made and only OutputEnded runs.
    OutputEnded();
}

QByteArray TIBConfigService::Request() const
{
    // An empty name is refused before anything is sent to the server.
    if (m_databaseName.isEmpty())
        throw EIBError(QStringLiteral("Database name is not set"));
    QByteArray spb;
    spb.append(char(isc_action_svc_properties));
    AddString2(spb, isc_spb_dbname, m_databaseName.toUtf8());
    return spb;
}

void TIBConfigService::Run(const QByteArray& request)
{
    StartService(request);
    // A properties request ends quickly; its errors arrive with the status of the wait.
    while (IsServiceRunning())
        QThread::msleep(5);
    // Reading to the end lets an error reported with the end of the output raise here. It also
    // leaves m_eof set for the next request.
    while (!Eof())
        GetNextLine();
}

void TIBConfigService::SetSweepInterval(int value)
{
    QByteArray r = Request();
    AddInt(r, isc_spb_prp_sweep_interval, value);
    Run(r);
}

void TIBConfigService::SetPageBuffers(int value)
{
    QByteArray r = Request();
    AddInt(r, isc_spb_prp_page_buffers, value);
    Run(r);
}

void TIBConfigService::SetAsyncMode(bool on)
{
    QByteArray r = Request();
    // Write, access and reserve modes are a single value byte after the item, with no length.
    r.append(char(isc_spb_prp_write_mode));
    r.append(char(on ? isc_spb_prp_wm_async : isc_spb_prp_wm_sync));
    Run(r);
}

void TIBConfigService::SetReadOnly(bool on)
{
    QByteArray r = Request();
    r.append(char(isc_spb_prp_access_mode));
    r.append(char(on ? isc_spb_prp_am_readonly : isc_spb_prp_am_readwrite));
    Run(r);
}

void TIBConfigService::SetReserveSpace(bool on)
{
    QByteArray r = Request();
    r.append(char(isc_spb_prp_reserve_space));
    r.append(char(on ? isc_spb_prp_res : isc_spb_prp_res_use_full));
    Run(r);
}

void TIBConfigService::SetDBSqlDialect(int dialect)
{
    QByteArray r = Request();
    AddInt(r, isc_spb_prp_set_sql_dialect, dialect);
    Run(r);
}

void TIBConfigService::ShutdownDatabase(TShutdownMode mode, int waitSeconds)
{
    QByteArray r = Request();
    // smDenyTransaction denies new transactions and smDenyAttachment denies new attachments.
    // smForced and any other value force a shutdown. The wait in seconds goes as a 4-byte value.
    const char item = mode == smDenyTransaction  ? char(isc_spb_prp_deny_new_transactions)
                      : mode == smDenyAttachment ? char(isc_spb_prp_deny_new_attachments)
                                               : char(isc_spb_prp_shutdown_db);
    AddInt(r, item, waitSeconds);
    Run(r);
}

void TIBConfigService::BringDatabaseOnline()
{
    QByteArray r = Request();
    // Bringing the database online is sent as a bit of the options item, not as an item of its
    // own.
    AddInt(r, isc_spb_options, isc_spb_prp_db_online);
    Run(r);
}
