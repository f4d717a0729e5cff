/*
 * Answers questions about an attached database by sending one information item at a time through
 * isc_database_info and decoding the reply buffer. Request sends the item, grows the buffer when
 * the reply comes back truncated, and checks that the reply starts with the item asked for. Small
 * helpers then read a little-endian integer, a 64-bit counter, a counted string or a list of
 * per-table counts out of that buffer. Every public getter makes its own round trip, so
 * DatabaseSize makes two and nothing is kept between calls.
 */
#include "IBDatabaseInfo.h"

#include <ibase.h>

#include "IBDatabase.h"

// Raises before any call when no database is set or it is not attached. A reply is laid out as the
// item byte, a two-byte length, then the value, which is why the readers below index from byte 1
// and byte 3.
QByteArray TIBDatabaseInfo::Request(char item)
{
    if (!m_database || !m_database->Connected())
        throw EIBError(QStringLiteral("Database not connected"));
    // The buffer starts at 1024 bytes and grows eightfold on truncation, capped at 32767 because
    // its length goes as a short: 1024, 8192, then 32767. A reply still truncated at the cap falls
    // through to the item check below and raises.
    int size = 1024;
    for (;;) {
        QByteArray buffer(size, 0);
        ISC_STATUS_ARRAY status;
        isc_database_info(status, m_database->HandlePtr(), 1, &item, (short)qMin(size, 32767), buffer.data());
        EIBError::Check(status, m_database->CharacterSet());
        if (buffer[0] == isc_info_truncated && size < 32767) {
            size = qMin(size * 8, 32767);
            continue;
        }
        // Any other first byte, such as an error marker or a truncation at the cap, raises instead
        // of being parsed.
        if (buffer[0] != item)
            throw EIBError(QStringLiteral("Unexpected answer to a database information request"));
        return buffer;
    }
}

namespace {
// Reads the two-byte length after the item byte, then that many bytes as a little-endian integer.
// For example, a page size reply with length 4 yields the value held in bytes 3 to 6.
int IntItem(const QByteArray& b)
{
    const int len = isc_vax_integer(b.constData() + 1, 2);
    return int(isc_vax_integer(b.constData() + 3, short(len)));
}

// isc_info_version and isc_info_firebird_version answer: item, length, 1 (count), text length, text.
QString VersionItem(const QByteArray& b)
{
    // Byte 3 is the number of strings, and zero gives an empty string. Only the first string is
    // returned; byte 4 is its length.
    const int count = static_cast<unsigned char>(b[3]);
    if (count < 1)
        return QString();
    const int len = static_cast<unsigned char>(b[4]);
    return QString::fromUtf8(b.mid(5, len));
}
} // namespace

QString TIBDatabaseInfo::Version() { return VersionItem(Request(isc_info_version)); }
QString TIBDatabaseInfo::FirebirdVersion() { return VersionItem(Request(isc_info_firebird_version)); }
int TIBDatabaseInfo::ODSMajorVersion() { return IntItem(Request(isc_info_ods_version)); }
int TIBDatabaseInfo::ODSMinorVersion() { return IntItem(Request(isc_info_ods_minor_version)); }
int TIBDatabaseInfo::PageSize() { return IntItem(Request(isc_info_page_size)); }
int TIBDatabaseInfo::DBSQLDialect() { return IntItem(Request(isc_info_db_sql_dialect)); }

namespace {
// Uses the same layout as IntItem, but reads through isc_portable_integer so that counters wider
// than 32 bits keep their value.
qint64 Int64Item(const QByteArray& b)
{
    const int len = isc_vax_integer(b.constData() + 1, 2);
    return qint64(isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(b.constData() + 3), short(len)));
}
} // namespace

int TIBDatabaseInfo::Allocation() { return IntItem(Request(isc_info_allocation)); }
bool TIBDatabaseInfo::ForcedWrites() { return IntItem(Request(isc_info_forced_writes)) != 0; }
int TIBDatabaseInfo::SweepInterval() { return IntItem(Request(isc_info_sweep_interval)); }
bool TIBDatabaseInfo::ReadOnly() { return IntItem(Request(isc_info_db_read_only)) != 0; }
int TIBDatabaseInfo::NumBuffers() { return IntItem(Request(isc_info_num_buffers)); }
qint64 TIBDatabaseInfo::CurrentMemory() { return Int64Item(Request(isc_info_current_memory)); }
qint64 TIBDatabaseInfo::MaxMemory() { return Int64Item(Request(isc_info_max_memory)); }
qint64 TIBDatabaseInfo::Reads() { return Int64Item(Request(isc_info_reads)); }
qint64 TIBDatabaseInfo::Writes() { return Int64Item(Request(isc_info_writes)); }
qint64 TIBDatabaseInfo::Fetches() { return Int64Item(Request(isc_info_fetches)); }
qint64 TIBDatabaseInfo::Marks() { return Int64Item(Request(isc_info_marks)); }
// Makes two round trips. Each factor is widened before the multiply, so 300000 pages of 8192 bytes
// give 2457600000 instead of overflowing int.
qint64 TIBDatabaseInfo::DatabaseSize() { return qint64(Allocation()) * qint64(PageSize()); }

int TIBDatabaseInfo::BaseLevel()
{
    // isc_info_base_level answers two bytes: 1, then the level.
    const QByteArray b = Request(isc_info_base_level);
    const int len = isc_vax_integer(b.constData() + 1, 2);
    // With a length of two or more, the level is the second value byte; a one-byte answer uses its
    // only byte.
    return len >= 2 ? static_cast<unsigned char>(b[4]) : static_cast<unsigned char>(b[3]);
}

QString TIBDatabaseInfo::DBFileName()
{
    // isc_info_db_id: item, length, count, then counted strings (file name first, then the site).
    const QByteArray b = Request(isc_info_db_id);
    // Skips the item, the length and the count, then reads the first counted string; byte 4 is its
    // length.
    const int len = static_cast<unsigned char>(b[4]);
    return QString::fromUtf8(b.mid(5, len));
}

// Decodes a per-table counter reply into "relation id=count" lines, one per pair, in the order the
// server sends them.
QStringList TIBDatabaseInfo::Counts(char item)
{
    const QByteArray b = Request(item);
    const int total = isc_vax_integer(b.constData() + 1, 2);
    QStringList lines;
    // Pairs of a 2-byte relation id and a 4-byte count.
    for (int pos = 3; pos + 6 <= 3 + total; pos += 6) {
        const int relation = isc_vax_integer(b.constData() + pos, 2);
        const int count = isc_vax_integer(b.constData() + pos + 2, 4);
        lines << QStringLiteral("%1=%2").arg(relation).arg(count);
    }
    return lines;
}

QStringList TIBDatabaseInfo::ReadIdxCount() { return Counts(isc_info_read_idx_count); }
QStringList TIBDatabaseInfo::ReadSeqCount() { return Counts(isc_info_read_seq_count); }
QStringList TIBDatabaseInfo::InsertCount() { return Counts(isc_info_insert_count); }
QStringList TIBDatabaseInfo::UpdateCount() { return Counts(isc_info_update_count); }
QStringList TIBDatabaseInfo::DeleteCount() { return Counts(isc_info_delete_count); }
