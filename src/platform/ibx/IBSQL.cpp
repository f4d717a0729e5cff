/*
 * Runs one SQL statement on an attachment. TIBSQL prepares the text through IAttachment::prepare
 * and describes parameters and columns into XSQLVAR arrays shaped like the classic XSQLDA. It
 * binds the values callers set, executes the statement or opens a cursor, and copies each fetched
 * row from the client library's message buffer into per-column buffers. TIBXSQLDA and TIBXSQLVAR
 * are index-based views onto those arrays, for both parameters and columns, and convert values on
 * demand. Named markers are rewritten to "?" before preparing, and markers sharing a name and
 * quoting take one value. The statement registers with its database so that a detach frees it, and
 * an open cursor registers with its transaction so that ending the transaction closes it first.
 */
#include "IBSQL.h"

#include <ibase.h>

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "IBCharset.h"
#include "IBClient.h"

// These optional callbacks are shared by all statements. BeforeExecuteHook runs after the
// parameters are bound and before the statement reaches the server; BeforeFetchHook runs before
// each fetch from an open cursor.
std::function<void(TIBSQL&)> TIBSQL::BeforeExecuteHook;
std::function<void(TIBSQL&)> TIBSQL::BeforeFetchHook;

namespace {

// Clears the low bit of sqltype, which marks a nullable column (IsNullable reads it), and leaves
// the type code.
constexpr int kTypeMask = ~1;

// The most bytes a string parameter carries: its length travels in 16 signed bits, less the two
// bytes of the length itself.
constexpr qsizetype kMaxStringParam = 32765;

// Trailing blanks past a text parameter's length are cut by the server, anything else is refused.
bool OnlyBlanksFrom(const QByteArray& bytes, qsizetype from)
{
    // An empty tail, where from is at or past the end, counts as only blanks.
    for (qsizetype i = from; i < bytes.size(); ++i)
        if (bytes[i] != ' ')
            return false;
    return true;
}

// Firebird counts days from 1858-11-17 (Julian day 2400001) and time in 1/10000 s.
constexpr qint64 kDateBase = 2400001;

// As an example, ISC_DATE 1 decodes to 1858-11-18.
QDate DecodeDate(ISC_DATE d) { return QDate::fromJulianDay(qint64(d) + kDateBase); }
ISC_DATE EncodeDate(const QDate& d) { return ISC_DATE(d.toJulianDay() - kDateBase); }
// QTime keeps milliseconds, so decoding divides by 10 and drops the last digit: 12345 units become
// 1234 ms, and encoding multiplies back by 10.
QTime DecodeTime(ISC_TIME t) { return QTime::fromMSecsSinceStartOfDay(int(t / 10)); }
ISC_TIME EncodeTime(const QTime& t) { return ISC_TIME(t.msecsSinceStartOfDay()) * 10; }

QString TimeText(ISC_TIME t)
{
    // Splits the ticks into whole seconds and a four-digit fraction. For example, 36615000 gives
    // 3661 s and a fraction of 5000, printed as "01:01:01.5000"; the fraction is printed only when
    // it is non-zero.
    const unsigned seconds = t / 10000, fraction = t % 10000;
    QString s = QStringLiteral("%1:%2:%3")
                    .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                    .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (fraction)
        s += QStringLiteral(".%1").arg(fraction, 4, 10, QLatin1Char('0'));
    return s;
}

// Formats a scaled integer exactly, without going through double. A non-negative scale appends
// zeros, so 12 at scale 2 gives "1200". A negative scale inserts a point, so -5 at scale -3 is
// padded to "0005" and becomes "-0.005".
QString ScaledText(qint64 value, int scale)
{
    if (scale >= 0) {
        QString s = QString::number(value);
        if (scale > 0)
            s += QString(scale, QLatin1Char('0'));
        return s;
    }
    const bool negative = value < 0;
    // Work on the unsigned magnitude so the smallest BIGINT does not overflow.
    quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    QString digits = QString::number(magnitude);
    const int places = -scale;
    if (digits.size() <= places)
        digits = QString(places - digits.size() + 1, QLatin1Char('0')) + digits;
    digits.insert(digits.size() - places, QLatin1Char('.'));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString DoubleText(double v)
{
    // Gives the shortest text that reads back as the same double.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// Copies at most 32 bytes and no terminator, because the length travels separately; a null name
// gives length 0.
void CopyName(const char* from, short& length, char (&to)[32])
{
    const size_t n = from ? std::min(std::strlen(from), sizeof to) : 0;
    std::memcpy(to, from ? from : "", n);
    length = short(n);
}

// The columns (or parameters) a statement describes, as the XSQLDA of the classic calls holds them: the
// character set of a text in its subtype, that of a blob in its scale.
std::vector<XSQLVAR> DescribedVars(Firebird::IMessageMetadata* meta, const QString& charset)
{
    // The status collects the errors of each column's metadata calls and is checked once per
    // column and once at the end.
    IBClient::Status status;
    const unsigned count = meta->getCount(status.get());
    std::vector<XSQLVAR> vars(count);
    for (unsigned i = 0; i < count; ++i) {
        XSQLVAR& v = vars[i];
        std::memset(&v, 0, sizeof v);
        const unsigned type = meta->getType(status.get(), i);
        // The low bit is set for a nullable column, as in a classic XSQLVAR; kTypeMask removes it
        // again wherever only the type is wanted.
        v.sqltype = short(type | (meta->isNullable(status.get(), i) ? 1 : 0));
        v.sqllen = short(meta->getLength(status.get(), i));
        const unsigned characterSet = meta->getCharSet(status.get(), i);
        if (type == SQL_TEXT || type == SQL_VARYING) {
            v.sqlsubtype = short(characterSet);
        } else if (type == SQL_BLOB) {
            v.sqlsubtype = short(meta->getSubType(status.get(), i));
            v.sqlscale = short(characterSet);
        } else {
            v.sqlsubtype = short(meta->getSubType(status.get(), i));
            v.sqlscale = short(meta->getScale(status.get(), i));
        }
        CopyName(meta->getField(status.get(), i), v.sqlname_length, v.sqlname);
        CopyName(meta->getRelation(status.get(), i), v.relname_length, v.relname);
        CopyName(meta->getOwner(status.get(), i), v.ownname_length, v.ownname);
        CopyName(meta->getAlias(status.get(), i), v.aliasname_length, v.aliasname);
        status.Check(charset);
    }
    status.Check(charset);
    return vars;
}

// Bytes a value of the XSQLVAR takes in a message: a VARCHAR's length word and its bytes.
unsigned ValueSize(const XSQLVAR& v)
{
    // A length word of 5 gives 7 bytes, whatever the declared sqllen.
    if ((v.sqltype & ~1) != SQL_VARYING)
        return unsigned(v.sqllen);
    quint16 length = 0;
    std::memcpy(&length, v.sqldata, sizeof length);
    return 2u + length;
}

// Builds a zero-filled XSQLDA inside storage with room for at least one XSQLVAR (sqln is 1 when n
// is 0). The caller sets sqld, and must keep storage alive and unchanged while the pointer is
// used.
XSQLDA* NewDA(std::vector<char>& storage, int n)
{
    const int count = n < 1 ? 1 : n;
    storage.assign(XSQLDA_LENGTH(count), 0);
    auto* da = reinterpret_cast<XSQLDA*>(storage.data());
    da->version = SQLDA_VERSION1;
    da->sqln = short(count);
    return da;
}

} // namespace

// Buffers of one XSQLDA and, for parameters, the values set by the caller.
struct IBSQLVarData {
    // Backs da: a new NewDA call reassigns it, and any earlier da pointer is then no use.
    std::vector<char> storage;
    XSQLDA* da = nullptr;
    // Each column's or parameter's value bytes; sqldata points into these.
    std::vector<QByteArray> buffers;
    // The null indicators that each sqlind points at; -1 means NULL.
    std::vector<short> inds;
    // Parameters only: the values as given (null QVariant = NULL); raw says "bytes, send unchanged".
    QList<QVariant> values;
    // One flag per value; true for values set from bytes, which are sent without character-set
    // conversion.
    QList<bool> raw;
    // Parameters only: the described types, kept while a bind changes the XSQLVARs.
    std::vector<XSQLVAR> described;
    // One slot per parameter; holds the id of a blob written during binding.
    std::vector<ISC_QUAD> blobIds;
    // Fields only: the row as the client library writes it.
    std::vector<unsigned char> message;
};

// ---------------------------------------------------------------------------------------------------------
// Named parameters

QByteArray IBPreprocessParams(const QByteArray& sql, QStringList* names, QList<bool>* quoted)
{
    // Copies the statement byte by byte and replaces each ":name" or ":"name"" marker with "?". It
    // records the name, upper-cased unless quoted, and whether the name was quoted; a plain "?"
    // records an empty name. Literals, quoted names and comments are copied untouched, so a colon
    // inside them is not taken for a marker. For example, "where a = :id and b = ?" becomes "where
    // a = ? and b = ?" with the names "ID" and "".
    QByteArray out;
    out.reserve(sql.size());
    const int n = sql.size();
    // Bytes at or above 0x80 are taken into names too, so a name written in multi-byte characters
    // stays whole.
    auto identChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
               || (static_cast<unsigned char>(c) >= 0x80);
    };
    int i = 0;
    while (i < n) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            // A literal or a quoted name; a doubled quote inside just toggles twice.
            int j = i + 1;
            // Scans to the next matching quote. An unterminated literal runs to the end and is
            // copied as it is.
            while (j < n && sql[j] != c)
                ++j;
            out.append(sql.constData() + i, qMin(j + 1, n) - i);
            i = j + 1;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // A line comment is copied up to, but not including, the newline, which the next step
            // copies as plain text.
            int j = sql.indexOf('\n', i);
            if (j < 0)
                j = n;
            out.append(sql.constData() + i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            // An unclosed block comment is copied to the end.
            int j = sql.indexOf("*/", i + 2);
            j = j < 0 ? n : j + 2;
            out.append(sql.constData() + i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < n && (identChar(sql[i + 1]) || sql[i + 1] == '"')) {
            int j = i + 1;
            QByteArray name;
            bool isQuoted = false;
            if (sql[j] == '"') {
                const int end = sql.indexOf('"', j + 1);
                // An unterminated quoted name ends the scan, and the rest of the statement is
                // copied unchanged.
                if (end < 0) {
                    out.append(sql.mid(i));
                    break;
                }
                name = sql.mid(j + 1, end - j - 1);
                isQuoted = true;
                j = end + 1;
            } else {
                while (j < n && identChar(sql[j]))
                    ++j;
                name = sql.mid(i + 1, j - i - 1);
            }
            out.append('?');
            if (names)
                *names << (isQuoted ? QString::fromUtf8(name) : QString::fromUtf8(name).toUpper());
            if (quoted)
                *quoted << isQuoted;
            i = j;
        } else if (c == '?') {
            out.append('?');
            if (names)
                *names << QString();
            if (quoted)
                *quoted << false;
            ++i;
        } else {
            out.append(c);
            ++i;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// TIBXSQLVAR

struct IBSQLVarAccess {
    // For a parameter, returns the described XSQLVAR, which holds the type the server asked for,
    // not the one BindParams rewrote. For a column, returns the live XSQLVAR whose sqldata holds
    // the current row. Returns nullptr when the index is past what was described, as happens
    // before a prepare.
    static const XSQLVAR* Var(TIBSQL* q, int index, bool input)
    {
        IBSQLVarData* d = input ? q->m_in.get() : q->m_out.get();
        if (!d)
            return nullptr;
        if (input)
            return index < int(d->described.size()) ? &d->described[index] : nullptr;
        return d->da && index < d->da->sqld ? &d->da->sqlvar[index] : nullptr;
    }
};

TIBXSQLVAR::TIBXSQLVAR(TIBSQL* owner, int index, bool input) : m_owner(owner), m_index(index), m_input(input) {}

// A parameter's name is the marker name from the text, empty for "?". A column's name is its alias
// as described, trimmed of padding.
QString TIBXSQLVAR::Name() const
{
    if (m_input)
        return m_owner->m_paramNames.value(m_index);
    const XSQLVAR* v = IBSQLVarAccess::Var(m_owner, m_index, false);
    return v ? QString::fromUtf8(v->aliasname, v->aliasname_length).trimmed() : QString();
}

QString TIBXSQLVAR::FieldName() const
{
    const XSQLVAR* v = IBSQLVarAccess::Var(m_owner, m_index, m_input);
    return v ? QString::fromUtf8(v->sqlname, v->sqlname_length).trimmed() : QString();
}

QString TIBXSQLVAR::RelationName() const
{
    const XSQLVAR* v = IBSQLVarAccess::Var(m_owner, m_index, m_input);
    return v ? QString::fromUtf8(v->relname, v->relname_length).trimmed() : QString();
}

int TIBXSQLVAR::SQLType() const
{
    const XSQLVAR* v = IBSQLVarAccess::Var(m_owner, m_index, m_input);
    return v ? (v->sqltype & kTypeMask) : 0;
}

int TIBXSQLVAR::SQLSubtype() const
{
    const XSQLVAR* v = IBSQLVarAccess::Var(m_owner, m_index, m_input);
    return v ? v->sqlsubtype : 0;
}

int TIBXSQLVAR::SQLScale() const
{
    const XSQLVAR* v = IBSQLVarAccess::Var(m_owner, m_index, m_input);
    return v ? v->sqlscale : 0;
}

int TIBXSQLVAR::SQLLength() const
{
    const XSQLVAR* v = IBSQLVarAccess::Var(m_owner, m_index, m_input);
    return v ? v->sqllen : 0;
}

// Only the low byte is taken as the character set id. A blob keeps its character set in sqlscale,
// as DescribedVars stores it.
int TIBXSQLVAR::CharsetId() const
{
    const int t = SQLType();
    if (t == SQL_TEXT || t == SQL_VARYING)
        return SQLSubtype() & 0xFF;
    if (t == SQL_BLOB)
        return SQLScale() & 0xFF;  // the blob's character set travels in sqlscale
    return 0;
}

bool TIBXSQLVAR::IsNullable() const
{
    const XSQLVAR* v = IBSQLVarAccess::Var(m_owner, m_index, m_input);
    return v && (v->sqltype & 1);
}

bool TIBXSQLVAR::IsBlob() const { return SQLType() == SQL_BLOB; }

// A parameter is NULL until a value is set. For a column, a statement that ran without giving a
// row (closed, at the end, none counted) makes every column NULL. Otherwise the indicator written
// by ReadOutputMessage decides, and a column that is not nullable is never NULL.
bool TIBXSQLVAR::IsNull() const
{
    if (m_input)
        return !m_owner->m_in || m_owner->m_in->values.value(m_index).isNull();
    if (m_owner->m_eof && !m_owner->m_open && m_owner->m_recordCount == 0)
        return true;
    const XSQLVAR* v = IBSQLVarAccess::Var(m_owner, m_index, false);
    return !v || ((v->sqltype & 1) && *v->sqlind < 0);
}

// Picks the Qt type from the column type. Scaled integers (NUMERIC, DECIMAL) come back as double
// and unscaled ones as qint64; text blobs (subtype 1) come back as QString and other blobs as
// QByteArray, which reads the whole blob. A parameter returns its value as it was set.
QVariant TIBXSQLVAR::AsVariant() const
{
    if (m_input)
        return m_owner->m_in ? m_owner->m_in->values.value(m_index) : QVariant();
    if (IsNull())
        return QVariant();
    const XSQLVAR& v = *IBSQLVarAccess::Var(m_owner, m_index, false);
    switch (v.sqltype & kTypeMask) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (v.sqlscale == 0)
            return AsInt64();
        return AsDouble();
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return AsDouble();
    case SQL_TYPE_DATE: return AsDate();
    case SQL_TYPE_TIME: return AsTime();
    case SQL_TIMESTAMP: return AsDateTime();
    case SQL_BOOLEAN: return AsBoolean();
    case SQL_BLOB:
        if (v.sqlsubtype != 1)
            return AsBytes();
        return AsString();
    default: return AsString();
    }
}

QString TIBXSQLVAR::AsString() const
{
    if (IsNull())
        return QString();
    if (m_input) {
        const QVariant v = AsVariant();
        // A parameter set from bytes is decoded in the connection's character set, or as UTF-8
        // when there is no database.
        if (m_owner->m_in->raw.value(m_index))
            return m_owner->m_database ? m_owner->m_database->Decode(v.toByteArray()) : QString::fromUtf8(v.toByteArray());
        return v.toString();
    }
    const XSQLVAR& v = *IBSQLVarAccess::Var(m_owner, m_index, false);
    const int type = v.sqltype & kTypeMask;
    switch (type) {
    // Numbers are formatted exactly from their scaled integer; dates are formatted as ISO text,
    // and a timestamp as the date, a blank and the time.
    case SQL_SHORT: return ScaledText(*reinterpret_cast<short*>(v.sqldata), v.sqlscale);
    case SQL_LONG: return ScaledText(*reinterpret_cast<ISC_LONG*>(v.sqldata), v.sqlscale);
    case SQL_INT64: return ScaledText(*reinterpret_cast<ISC_INT64*>(v.sqldata), v.sqlscale);
    case SQL_FLOAT: return DoubleText(*reinterpret_cast<float*>(v.sqldata));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return DoubleText(*reinterpret_cast<double*>(v.sqldata));
    case SQL_TYPE_DATE: return DecodeDate(*reinterpret_cast<ISC_DATE*>(v.sqldata)).toString(Qt::ISODate);
    case SQL_TYPE_TIME: return TimeText(*reinterpret_cast<ISC_TIME*>(v.sqldata));
    case SQL_TIMESTAMP: {
        const auto* ts = reinterpret_cast<ISC_TIMESTAMP*>(v.sqldata);
        return DecodeDate(ts->timestamp_date).toString(Qt::ISODate) + QLatin1Char(' ') + TimeText(ts->timestamp_time);
    }
    case SQL_BOOLEAN: return *reinterpret_cast<unsigned char*>(v.sqldata) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case SQL_ARRAY: return QStringLiteral("(array)");
    default: break;
    }
    return TextOf(AsBytes());
}

// OCTETS columns and binary blobs map one byte to one character, so no byte is lost. Over a
// connection with character set NONE, the column's own character set decodes the bytes; otherwise
// the connection's does. With exact, reports whether encoding the text again gives back the same
// bytes, which IsDecodable uses to tell whether writing the text back would change the stored
// value.
QString TIBXSQLVAR::TextOf(const QByteArray& bytes, bool* exact) const
{
    const XSQLVAR& v = *IBSQLVarAccess::Var(m_owner, m_index, m_input);
    const int type = v.sqltype & kTypeMask;
    const int cs = CharsetId();
    if (exact)
        *exact = true;
    if (cs == 1 || (type == SQL_BLOB && v.sqlsubtype != 1))
        return QString::fromLatin1(bytes);  // OCTETS and binary blobs: one character per byte
    QString text;
    if (!m_owner->m_database || m_owner->m_database->CharacterSet() == QLatin1String("NONE"))
        text = IBCharset::Decode(bytes, IBCharset::NameOfId(cs));
    else
        text = m_owner->m_database->Decode(bytes);
    if (type == SQL_TEXT) {
        // CHAR(n) in a multi-byte character set arrives padded to n times the widest character:
        // give back n characters, as the column holds them.
        const int width = IBCharset::MaxBytesPerChar(cs);
        if (width > 1) {
            // For example, CHAR(3) in a character set of up to 4 bytes per character has sqllen
            // 12. "ab" arrives followed by 10 blanks and is cut to "ab " (3 characters). Only
            // blanks are cut, and never below the declared character count.
            const int chars = v.sqllen / width;
            int keep = int(text.size());
            while (keep > chars && text[keep - 1] == QLatin1Char(' '))
                --keep;
            text.truncate(keep);
        }
    }
    // Bytes below 0x80 are taken as decoding exactly, so the re-encoding is done only when some
    // byte is 0x80 or above.
    if (exact && std::any_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) >= 0x80; })) {
        // What a write of the text would send: it must give the same bytes (a CHAR's padding aside).
        QByteArray back = m_owner->m_database ? m_owner->m_database->Encode(text) : text.toUtf8();
        QByteArray same = bytes;
        // Trailing blanks are dropped on both sides for CHAR, since the padding read back and the
        // padding a write would send can differ in length.
        if (type == SQL_TEXT) {
            while (back.endsWith(' '))
                back.chop(1);
            while (same.endsWith(' '))
                same.chop(1);
        }
        *exact = back == same;
    }
    return text;
}

// True for NULL and for anything other than CHAR, VARCHAR or a text blob. For text, reports
// whether decoding and re-encoding gives the same bytes; for a text blob this reads the whole
// blob.
bool TIBXSQLVAR::IsDecodable() const
{
    const int type = SQLType();
    if (IsNull() || (type != SQL_TEXT && type != SQL_VARYING && !(type == SQL_BLOB && SQLSubtype() == 1)))
        return true;
    bool exact = true;
    TextOf(AsBytes(), &exact);
    return exact;
}

QByteArray TIBXSQLVAR::AsBytes() const
{
    if (IsNull())
        return QByteArray();
    if (m_input) {
        const QVariant v = AsVariant();
        if (m_owner->m_in->raw.value(m_index))
            return v.toByteArray();
        // A parameter set from text is encoded in the connection's character set, or as UTF-8
        // without a database; bytes set directly come back unchanged.
        return m_owner->m_database ? m_owner->m_database->Encode(v.toString()) : v.toString().toUtf8();
    }
    const XSQLVAR& v = *IBSQLVarAccess::Var(m_owner, m_index, false);
    switch (v.sqltype & kTypeMask) {
    // CHAR comes back with its padding: all sqllen bytes.
    case SQL_TEXT: return QByteArray(v.sqldata, v.sqllen);
    case SQL_VARYING: {
        const unsigned short len = *reinterpret_cast<unsigned short*>(v.sqldata);
        return QByteArray(v.sqldata + 2, len);
    }
    case SQL_BLOB: {
        TIBDatabase* db = m_owner->m_database;
        TIBTransaction* tr = m_owner->Transaction();
        // A blob id can only be read within an active transaction of the same connection, so
        // without one this raises.
        if (!db || !tr || !tr->Active())
            throw EIBError(QStringLiteral("Transaction is not active"));
        ISC_STATUS_ARRAY status;
        isc_blob_handle blob = 0;
        ISC_QUAD id = *reinterpret_cast<ISC_QUAD*>(v.sqldata);
        isc_open_blob2(status, db->HandlePtr(), tr->HandlePtr(), &blob, &id, 0, nullptr);
        EIBError::Check(status, db->CharacterSet());
        QByteArray result;
        // Each segment holds up to 65535 bytes, the most its unsigned short length can report.
        char segment[65535];
        for (;;) {
            unsigned short got = 0;
            const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof segment, segment);
            // isc_segment means the buffer held only part of a segment; the part is kept and
            // reading goes on. isc_segstr_eof ends the blob, and any other status closes the blob
            // and raises.
            if (rc == 0 || status[1] == isc_segment) {
                result.append(segment, got);
                continue;
            }
            if (status[1] == isc_segstr_eof)
                break;
            ISC_STATUS_ARRAY closeStatus;
            isc_close_blob(closeStatus, &blob);
            EIBError::Check(status, db->CharacterSet());
        }
        isc_close_blob(status, &blob);
        return result;
    }
    // Other types are formatted by AsString and returned as UTF-8.
    default: return AsString().toUtf8();
    }
}

qint64 TIBXSQLVAR::AsInt64() const
{
    if (IsNull())
        return 0;
    if (!m_input) {
        const XSQLVAR& v = *IBSQLVarAccess::Var(m_owner, m_index, false);
        qint64 raw = 0;
        switch (v.sqltype & kTypeMask) {
        case SQL_SHORT: raw = *reinterpret_cast<short*>(v.sqldata); break;
        case SQL_LONG: raw = *reinterpret_cast<ISC_LONG*>(v.sqldata); break;
        case SQL_INT64: raw = *reinterpret_cast<ISC_INT64*>(v.sqldata); break;
        case SQL_BOOLEAN: return *reinterpret_cast<unsigned char*>(v.sqldata) ? 1 : 0;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT: return qint64(std::llround(AsDouble()));
        // Text and other types are parsed as an integer first, then as a decimal rounded to the
        // nearest whole number; anything else raises.
        default: {
            bool ok = false;
            const QString s = AsString().trimmed();
            const qint64 r = s.toLongLong(&ok);
            if (ok)
                return r;
            const double d = s.toDouble(&ok);
            if (ok)
                return qint64(std::llround(d));
            throw EIBError(QStringLiteral("\"%1\" is not a valid integer value").arg(s));
        }
        }
        // A positive scale multiplies by 10 per step, so 12 at scale 2 gives 1200.
        if (v.sqlscale >= 0) {
            for (int i = 0; i < v.sqlscale; ++i)
                raw *= 10;
            return raw;
        }
        // Round half away from zero, like a cast in SQL.
        qint64 divisor = 1;
        for (int i = 0; i < -v.sqlscale; ++i)
            divisor *= 10;
        // For example, at scale -2: 12345 gives 123 (remainder 45), 12350 gives 124, and -12350
        // gives -124.
        const qint64 q = raw / divisor, r = raw % divisor;
        if (2 * (r < 0 ? -r : r) >= divisor)
            return raw < 0 ? q - 1 : q + 1;
        return q;
    }
    bool ok = false;
    const QVariant v = AsVariant();
    const qint64 r = v.toLongLong(&ok);
    if (ok)
        return r;
    return qint64(std::llround(v.toDouble()));
}

int TIBXSQLVAR::AsInteger() const { return int(AsInt64()); }

// Only FLOAT and DOUBLE columns are read directly. Scaled integers and everything else go through
// their text, so a NUMERIC value 12345 at scale -2 becomes "123.45" and then 123.45. Text that is
// not a number raises.
double TIBXSQLVAR::AsDouble() const
{
    if (IsNull())
        return 0;
    if (!m_input) {
        const XSQLVAR& v = *IBSQLVarAccess::Var(m_owner, m_index, false);
        switch (v.sqltype & kTypeMask) {
        case SQL_FLOAT: return *reinterpret_cast<float*>(v.sqldata);
        case SQL_DOUBLE:
        case SQL_D_FLOAT: return *reinterpret_cast<double*>(v.sqldata);
        default: break;
        }
    }
    bool ok = false;
    const double d = AsString().trimmed().toDouble(&ok);
    if (!ok)
        throw EIBError(QStringLiteral("\"%1\" is not a valid floating point value").arg(AsString()));
    return d;
}

// A BOOLEAN column reads its byte. Anything else is judged by its text, trimmed and compared in
// any case: TRUE, T and Y are true; FALSE, F, N and empty text are false; other text is taken as a
// number, and non-zero means true.
bool TIBXSQLVAR::AsBoolean() const
{
    if (IsNull())
        return false;
    if (!m_input && SQLType() == SQL_BOOLEAN)
        return AsInt64() != 0;
    const QString s = AsString().trimmed().toUpper();
    if (s == QLatin1String("TRUE") || s == QLatin1String("T") || s == QLatin1String("Y"))
        return true;
    if (s == QLatin1String("FALSE") || s == QLatin1String("F") || s == QLatin1String("N") || s.isEmpty())
        return false;
    return AsInt64() != 0;
}

QDateTime TIBXSQLVAR::AsDateTime() const
{
    if (IsNull())
        return QDateTime();
    if (!m_input) {
        const XSQLVAR& v = *IBSQLVarAccess::Var(m_owner, m_index, false);
        switch (v.sqltype & kTypeMask) {
        case SQL_TIMESTAMP: {
            const auto* ts = reinterpret_cast<ISC_TIMESTAMP*>(v.sqldata);
            // A DATE gets midnight, and a TIME is placed on 1858-11-17, the day Firebird dates
            // count from.
            return QDateTime(DecodeDate(ts->timestamp_date), DecodeTime(ts->timestamp_time));
        }
        case SQL_TYPE_DATE: return QDateTime(DecodeDate(*reinterpret_cast<ISC_DATE*>(v.sqldata)), QTime(0, 0));
        case SQL_TYPE_TIME: return QDateTime(QDate(1858, 11, 17), DecodeTime(*reinterpret_cast<ISC_TIME*>(v.sqldata)));
        default: break;
        }
    }
    // A QDateTime parameter is returned as it was set; anything else is parsed as ISO text and
    // gives an invalid QDateTime when parsing fails.
    const QVariant v = AsVariant();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    return QDateTime::fromString(AsString().trimmed(), Qt::ISODate);
}

QDate TIBXSQLVAR::AsDate() const { return AsDateTime().date(); }
QTime TIBXSQLVAR::AsTime() const { return AsDateTime().time(); }

// Only parameters take values. The value is stored as given and converted in BindParams, with
// bytes marking it as raw. Setting one marker sets every marker with the same name and the same
// quoting, so "a = :x or b = :x" needs one call.
void TIBXSQLVAR::SetValue(const QVariant& value, bool bytes)
{
    if (!m_input)
        throw EIBError(QStringLiteral("Cannot set the value of a column"));
    IBSQLVarData* d = m_owner->m_in.get();
    // Every marker that carries the same name takes the value.
    const QString name = m_owner->m_paramNames.value(m_index);
    for (int i = 0; i < d->values.size(); ++i) {
        if (i == m_index || (!name.isEmpty() && m_owner->m_paramNames[i] == name
                             && m_owner->m_paramQuoted.value(i) == m_owner->m_paramQuoted.value(m_index))) {
            d->values[i] = value;
            d->raw[i] = bytes;
        }
    }
}

void TIBXSQLVAR::Clear() { SetValue(QVariant(), false); }
// A null string or byte array is stored as an empty one and sent as an empty value. NULL comes
// from Clear, an invalid date or time, or a null QVariant given to SetAsVariant.
void TIBXSQLVAR::SetAsString(const QString& v) { SetValue(v.isNull() ? QString(QLatin1String("")) : v, false); }
void TIBXSQLVAR::SetAsBytes(const QByteArray& v) { SetValue(v.isNull() ? QByteArray("") : v, true); }
void TIBXSQLVAR::SetAsInteger(int v) { SetValue(qint64(v), false); }
void TIBXSQLVAR::SetAsInt64(qint64 v) { SetValue(v, false); }
void TIBXSQLVAR::SetAsDouble(double v) { SetValue(v, false); }
void TIBXSQLVAR::SetAsBoolean(bool v) { SetValue(v, false); }
void TIBXSQLVAR::SetAsDateTime(const QDateTime& v) { SetValue(v.isValid() ? QVariant(v) : QVariant(), false); }
void TIBXSQLVAR::SetAsDate(const QDate& v) { SetValue(v.isValid() ? QVariant(v) : QVariant(), false); }
void TIBXSQLVAR::SetAsTime(const QTime& v) { SetValue(v.isValid() ? QVariant(v) : QVariant(), false); }

// Integers of every width are widened to qint64. Bool, floating point and date/time values keep
// their type, QByteArray goes as raw bytes, and anything else goes as its text.
void TIBXSQLVAR::SetAsVariant(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) {
        Clear();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long: SetValue(v.toLongLong(), false); break;
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: SetValue(v, false); break;
    case QMetaType::QByteArray: SetValue(v, true); break;
    default: SetValue(v.toString(), false); break;
    }
}

// ---------------------------------------------------------------------------------------------------------
// TIBXSQLDA

int TIBXSQLDA::Count() const
{
    // Parameters are counted from the markers found in the text; Prepare adds unnamed ones up to
    // the server's count. Columns exist only once they are described, and the count is 0 before
    // that.
    if (m_input)
        return m_owner->m_paramNames.size();
    return m_owner->m_out && m_owner->m_out->da ? m_owner->m_out->da->sqld : 0;
}

// Views are created on demand for every index up to i. An index out of range raises, naming
// parameter or field.
TIBXSQLVAR& TIBXSQLDA::operator[](int i)
{
    if (i < 0 || i >= Count())
        throw EIBError(QStringLiteral("%1 index %2 out of range").arg(m_input ? "Parameter" : "Field").arg(i));
    while (int(m_vars.size()) <= i)
        m_vars.push_back(TIBXSQLVAR(m_owner, int(m_vars.size()), m_input));
    return m_vars[size_t(i)];
}

// A quoted parameter name must match exactly, while an unquoted one ignores letter case. Columns
// are matched on their alias.
int TIBXSQLDA::IndexOf(const QString& name) const
{
    const int n = const_cast<TIBXSQLDA*>(this)->Count();
    if (m_input) {
        for (int i = 0; i < n; ++i) {
            const QString& p = m_owner->m_paramNames[i];
            if (m_owner->m_paramQuoted.value(i) ? p == name : p.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    const XSQLDA* da = m_owner->m_out->da;
    // The first column of that name wins; an exact match before one that differs in letter case.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < n; ++i) {
            const QString alias = QString::fromUtf8(da->sqlvar[i].aliasname, da->sqlvar[i].aliasname_length).trimmed();
            if (pass == 0 ? alias == name : alias.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
    }
    return -1;
}

// Gives nullptr when no parameter or column has that name; ByName raises instead.
TIBXSQLVAR* TIBXSQLDA::FindByName(const QString& name)
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &(*this)[i];
}

TIBXSQLVAR& TIBXSQLDA::ByName(const QString& name)
{
    if (TIBXSQLVAR* v = FindByName(name))
        return *v;
    throw EIBError(QStringLiteral("%1 \"%2\" not found").arg(m_input ? "Parameter" : "Field", name));
}

// Gives column aliases, or marker names with an empty entry for each "?".
QStringList TIBXSQLDA::Names() const
{
    QStringList names;
    const int n = const_cast<TIBXSQLDA*>(this)->Count();
    for (int i = 0; i < n; ++i)
        names << const_cast<TIBXSQLDA*>(this)->operator[](i).Name();
    return names;
}

// ---------------------------------------------------------------------------------------------------------
// TIBSQL

TIBSQL::TIBSQL(TIBDatabase* db)
    : m_in(std::make_unique<IBSQLVarData>()), m_out(std::make_unique<IBSQLVarData>()), m_params(this, true),
      m_fields(this, false)
{
    // Registers with the database through SetDatabase.
    SetDatabase(db);
}

TIBSQL::~TIBSQL()
{
    // The statement is freed before unregistering, while the database it belongs to is still
    // known.
    FreeHandle();
    if (m_database)
        m_database->RemoveClient(this);
}

// A statement prepared on one attachment cannot run on another, so changing the database frees it.
// Registering lets the database free the statement before it detaches, and clear m_database when
// the database object is destroyed.
void TIBSQL::SetDatabase(TIBDatabase* db)
{
    if (db == m_database)
        return;
    FreeHandle();
    if (m_database)
        m_database->RemoveClient(this);
    m_database = db;
    if (m_database) {
        m_database->AddClient(this, [this] { FreeHandle(); }, [this] { m_database = nullptr; });
    }
}

QString TIBSQL::SQL() const
{
    // m_sql holds bytes in the connection's character set and is decoded for display.
    return m_database ? m_database->Decode(m_sql) : QString::fromUtf8(m_sql);
}

void TIBSQL::SetSQL(const QString& sql)
{
    // The text is encoded now, in the character set of the current database. Setting a database
    // afterwards does not encode it again.
    SetSQLBytes(m_database ? m_database->Encode(sql) : sql.toUtf8());
}

void TIBSQL::SetSQLBytes(const QByteArray& sql)
{
    // Frees any prepared statement and open cursor, and resets the values to one NULL per marker
    // found; values set before this call are lost.
    FreeHandle();
    m_sql = sql;
    m_paramNames.clear();
    m_paramQuoted.clear();
    // With parameter checking off, the text goes as written, and only the markers the server
    // itself finds exist; Prepare adds them unnamed.
    if (m_paramCheck)
        m_processed = IBPreprocessParams(m_sql, &m_paramNames, &m_paramQuoted);
    else
        m_processed = m_sql;
    m_in = std::make_unique<IBSQLVarData>();
    for (int i = 0; i < m_paramNames.size(); ++i) {
        m_in->values << QVariant();
        m_in->raw << false;
    }
}

void TIBSQL::SetParamCheck(bool on)
{
    if (on == m_paramCheck)
        return;
    m_paramCheck = on;
    // Parses the current text again under the new setting, which also clears the parameter values.
    SetSQLBytes(QByteArray(m_sql));
}

void TIBSQL::CheckDatabase() const
{
    if (!m_database)
        throw EIBError(QStringLiteral("Database not assigned"));
    if (!m_database->Connected())
        throw EIBError(QStringLiteral("Database not connected"));
}

void TIBSQL::CheckTransaction() const
{
    if (!Transaction())
        throw EIBError(QStringLiteral("Transaction not assigned"));
    if (!Transaction()->Active())
        throw EIBError(QStringLiteral("Transaction is not active"));
}

// Returns the statement to the unprepared state: the cursor is closed, the output metadata
// released, the statement freed through IBClient::EndOrGiveUp, the type reset to unknown and the
// column descriptions dropped. Parameter names and values survive, so the same values bind again
// after the next Prepare. The database's beforeClose callback runs this before a detach.
void TIBSQL::FreeHandle()
{
    m_open = false;
    m_eof = true;
    m_bof = true;
    m_recordCount = 0;
    Close();
    if (m_outMeta) {
        m_outMeta->release();
        m_outMeta = nullptr;
    }
    IBClient::EndOrGiveUp(m_statement, [](auto* statement, auto* status) { statement->free(status); });
    m_type = SQLUnknown;
    m_out = std::make_unique<IBSQLVarData>();
    // Parameter descriptions belong to the freed statement and are cleared; the values stay.
    if (m_in)
        m_in->described.clear();
}

void TIBSQL::Unprepare() { FreeHandle(); }

// Prepares first when needed. The buffer grows fourfold on truncation up to 32767: 1024, 4096,
// 16384, 32767. At the cap a truncated buffer is returned, and the caller's item check rejects it.
QByteArray TIBSQL::InfoRequest(char item)
{
    if (!m_statement)
        Prepare();
    int size = 1024;
    for (;;) {
        QByteArray buffer(size, 0);
        IBClient::Status status;
        const auto* items = reinterpret_cast<const unsigned char*>(&item);
        m_statement->getInfo(status.get(), 1, items, unsigned(qMin(size, 32767)),
                             reinterpret_cast<unsigned char*>(buffer.data()));
        status.Check(m_database->CharacterSet());
        if (buffer[0] == isc_info_truncated && size < 32767) {
            size = qMin(size * 4, 32767);
            continue;
        }
        return buffer;
    }
}

void TIBSQL::Prepare()
{
    // Needs an attached database and an active transaction, because the statement is prepared
    // within that transaction; a statement that is already prepared is kept as it is.
    CheckDatabase();
    CheckTransaction();
    if (m_statement)
        return;
    const QString cs = m_database->CharacterSet();
    IBClient::Status status;
    const unsigned dialect = unsigned(m_database->SQLDialect());
    // Prepares the processed text, with markers as "?", in the connection's dialect.
    m_statement = m_database->Attachment()->prepare(status.get(), Transaction()->Interface(), unsigned(m_processed.size()),
                                                    m_processed.constData(), dialect,
                                                    Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    if (status.Failed()) {
        // The error is built from the status first; then the partial state is freed and the error
        // is raised.
        EIBError error = status.Error(cs);
        FreeHandle();
        throw error;
    }
    try {
        // A type the server does not report leaves m_type as SQLUnknown instead of failing the
        // prepare, and ExecQuery then runs the statement without a cursor.
        m_type = TIBSQLTypes(m_statement->getType(status.get()));
        if (status.Failed())
            m_type = SQLUnknown;
        // Parameters: keep the described types; the values are converted by the server at execution.
        Firebird::IMessageMetadata* in = m_statement->getInputMetadata(status.get());
        status.Check(cs);
        // The input metadata is released on every path, including a failure while describing.
        try {
            // The server's descriptions are kept here; BindParams copies them on each execution
            // and changes the types to those of the values.
            m_in->described = DescribedVars(in, cs);
        } catch (...) {
            in->release();
            throw;
        }
        in->release();
        // A marker count that differs from ours means "?" or ":" forms we did not see: trust the server.
        while (m_paramNames.size() < int(m_in->described.size())) {
            m_paramNames << QString();
            m_paramQuoted << false;
            m_in->values << QVariant();
            m_in->raw << false;
        }
        // Any failure up to here frees the statement, so a later call prepares from scratch.
        DescribeOutput();
    } catch (...) {
        FreeHandle();
        throw;
    }
}

// Builds the column XSQLDA from the output metadata, which stays in m_outMeta for fetching and for
// offsets. Each column gets its own buffer: sqllen bytes, plus 2 for a VARCHAR's length word, plus
// 8 spare bytes. A VARCHAR with sqllen 40 gets 50 bytes. Rows land in out.message, and
// ReadOutputMessage copies them into these buffers.
void TIBSQL::DescribeOutput()
{
    const QString cs = m_database->CharacterSet();
    IBClient::Status status;
    m_outMeta = m_statement->getOutputMetadata(status.get());
    status.Check(cs);
    const std::vector<XSQLVAR> vars = DescribedVars(m_outMeta, cs);
    IBSQLVarData& out = *m_out;
    const int n = int(vars.size());
    out.da = NewDA(out.storage, n);
    out.da->sqld = short(n);
    std::copy(vars.begin(), vars.end(), out.da->sqlvar);
    // message is sized from the metadata's message length; each column's place in it comes from
    // m_outMeta's offsets.
    out.message.assign(m_outMeta->getMessageLength(status.get()), 0);
    status.Check(cs);
    out.buffers.assign(n, QByteArray());
    out.inds.assign(n, 0);
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = out.da->sqlvar[i];
        int size = v.sqllen;
        if ((v.sqltype & kTypeMask) == SQL_VARYING)
            size += 2;
        out.buffers[i] = QByteArray(qMax(size, 1) + 8, 0);
        v.sqldata = out.buffers[i].data();
        v.sqlind = &out.inds[i];
    }
}

// Turns the bound parameter XSQLDA into a message for the object interface. Metadata is built with
// the type, subtype, scale, character set and length that BindParams chose, then the null flags
// and values are copied to the offsets it gives. Returns nullptr when the statement has no
// parameters; otherwise the caller releases the metadata.
Firebird::IMessageMetadata* TIBSQL::InputMessage(std::vector<unsigned char>& message) const
{
    const XSQLDA* da = m_in->described.empty() ? nullptr : m_in->da;
    if (!da)
        return nullptr;
    const QString cs = m_database->CharacterSet();
    IBClient::Status status;
    Firebird::IMetadataBuilder* builder = IBClient::Master()->getMetadataBuilder(status.get(), unsigned(da->sqld));
    status.Check(cs);
    for (unsigned i = 0; i < unsigned(da->sqld); ++i) {
        const XSQLVAR& v = da->sqlvar[i];
        const unsigned type = unsigned(v.sqltype & ~1);
        builder->setType(status.get(), i, type);
        if (type == SQL_TEXT || type == SQL_VARYING) {
            builder->setCharSet(status.get(), i, unsigned(v.sqlsubtype));
        } else if (type == SQL_BLOB) {
            builder->setSubType(status.get(), i, v.sqlsubtype);
            builder->setCharSet(status.get(), i, unsigned(v.sqlscale));
        } else {
            builder->setSubType(status.get(), i, v.sqlsubtype);
            builder->setScale(status.get(), i, v.sqlscale);
        }
        builder->setLength(status.get(), i, unsigned(v.sqllen));
    }
    // After an earlier error no metadata is built; the check after releasing the builder raises
    // that error.
    Firebird::IMessageMetadata* meta = status.Failed() ? nullptr : builder->getMetadata(status.get());
    builder->release();
    status.Check(cs);
    message.assign(meta->getMessageLength(status.get()), 0);
    for (unsigned i = 0; i < unsigned(da->sqld); ++i) {
        const XSQLVAR& v = da->sqlvar[i];
        // A NULL parameter gets only its null flag, and its value bytes stay zero.
        const short null = v.sqlind && *v.sqlind < 0 ? -1 : 0;
        std::memcpy(message.data() + meta->getNullOffset(status.get(), i), &null, sizeof null);
        if (null == 0)
            std::memcpy(message.data() + meta->getOffset(status.get(), i), v.sqldata, ValueSize(v));
    }
    if (status.Failed()) {
        meta->release();
        status.Check(cs);
    }
    return meta;
}

// Copies the fetched row from the message into each column's buffer and indicator. A VARCHAR
// copies its length word and at most sqllen bytes, whatever the length word says.
void TIBSQL::ReadOutputMessage()
{
    IBSQLVarData& out = *m_out;
    IBClient::Status status;
    for (int i = 0; out.da && i < out.da->sqld; ++i) {
        XSQLVAR& v = out.da->sqlvar[i];
        const unsigned char* field = out.message.data() + m_outMeta->getOffset(status.get(), unsigned(i));
        short null = 0;
        std::memcpy(&null, out.message.data() + m_outMeta->getNullOffset(status.get(), unsigned(i)), sizeof null);
        *v.sqlind = null;
        if (null < 0)
            continue;
        unsigned size = unsigned(v.sqllen);
        if ((v.sqltype & kTypeMask) == SQL_VARYING) {
            quint16 length = 0;
            std::memcpy(&length, field, sizeof length);
            size = 2u + qMin<unsigned>(length, unsigned(v.sqllen));
        }
        std::memcpy(v.sqldata, field, size);
    }
    status.Check(m_database->CharacterSet());
}

void TIBSQL::AfterExecute(Firebird::ITransaction* result)
{
    // Passes on the transaction that the execute returned, so the TIBTransaction can follow a
    // COMMIT or ROLLBACK sent as SQL.
    Transaction()->AfterStatement(result);
}

// Text targets allow their declared byte length; other targets, which the server parses from text,
// allow 32765 bytes. Trailing blanks past a text target's length pass while the total stays within
// 32765. For CHAR(5) in a one-byte set, "abc" followed by 5 blanks (8 bytes) passes, while
// "abcdefgh" raises and names 5 bytes.
void TIBSQL::CheckStringLength(int index, const QByteArray& bytes) const
{
    const XSQLVAR& described = m_in->described[size_t(index)];
    const int type = described.sqltype & kTypeMask;
    const qsizetype room = (type == SQL_TEXT || type == SQL_VARYING) ? qsizetype(described.sqllen) : kMaxStringParam;
    if (bytes.size() <= room || (room < kMaxStringParam && bytes.size() <= kMaxStringParam && OnlyBlanksFrom(bytes, room)))
        return;
    const QString name = m_paramNames.value(index);
    throw EIBError(QStringLiteral("Parameter %1: a value of %2 bytes is longer than the %3 bytes it can hold")
                       .arg(name.isEmpty() ? QStringLiteral("%1").arg(index + 1) : name)
                       .arg(bytes.size())
                       .arg(qMin(room, kMaxStringParam)));
}

// Encodes a text value before anything is sent. For an OCTETS target, every character must lie in
// U+0000 to U+00FF and becomes one byte; for other targets, the connection's character set must
// hold every character. The first character that fails raises, naming the parameter and the
// character.
QByteArray TIBSQL::ParamBytes(int index, const QString& text) const
{
    const XSQLVAR& described = m_in->described[size_t(index)];
    const int type = described.sqltype & kTypeMask;
    qsizetype bad = -1;
    QString reason;
    if ((type == SQL_TEXT || type == SQL_VARYING) && (described.sqlsubtype & 0xFF) == 1) {
        const auto wide = std::find_if(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
        if (wide == text.end())
            return text.toLatin1();
        bad = wide - text.begin();
        reason = QStringLiteral("a value of character set OCTETS holds bytes, shown one character a byte"
                                " (U+0000 to U+00FF)");
    } else {
        bad = IBCharset::FirstUnencodable(text, m_database->CharacterSet());
        if (bad < 0)
            return m_database->Encode(text);
        reason = QStringLiteral("the connection's character set %1 cannot hold it").arg(m_database->CharacterSet());
    }
    const QString name = m_paramNames.value(index);
    const QString target = name.isEmpty()                    ? QStringLiteral("parameter %1").arg(index + 1)
                           : m_paramQuoted.value(index) ? QStringLiteral("\"%1\"").arg(name)
                                                          : name;
    throw EIBError(QStringLiteral("The character %1 of the value for %2 cannot be written: %3. Nothing was written.")
                       .arg(IBCharset::DescribeCharacter(text, bad), target, reason));
}

// Rebuilds the parameter XSQLDA from the described types and the stored values before each
// execution. Each value goes in the type of its QVariant (INT64, DOUBLE, BOOLEAN, TIMESTAMP, DATE,
// TIME, or VARCHAR for text), and the server converts it to the described type. A NULL keeps the
// described type with indicator -1. The buffers live in in.buffers until the next bind.
void TIBSQL::BindParams()
{
    IBSQLVarData& in = *m_in;
    const int n = int(in.described.size());
    in.da = NewDA(in.storage, n);
    in.da->sqld = short(n);
    in.buffers.assign(n, QByteArray());
    in.inds.assign(n, 0);
    in.blobIds.assign(n, ISC_QUAD{0, 0});
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = in.da->sqlvar[i];
        v = in.described[i];
        const int described = v.sqltype & kTypeMask;
        const QVariant value = in.values.value(i);
        QByteArray& buf = in.buffers[i];
        if (value.isNull() || !value.isValid()) {
            // Keep the described type; the indicator says NULL.
            v.sqltype = short(described | 1);
            buf = QByteArray(qMax<int>(v.sqllen, 1) + 8, 0);
            in.inds[i] = -1;
            v.sqldata = buf.data();
            v.sqlind = &in.inds[i];
            continue;
        }
        in.inds[i] = 0;
        // Every bound value is marked nullable and gets the type of the value itself and its own
        // byte length, with 8 spare bytes after the data.
        auto setBytes = [&](const QByteArray& bytes, int type, int subtype, int scale) {
            buf = bytes;
            buf.append(QByteArray(8, 0));
            v.sqltype = short(type | 1);
            v.sqlsubtype = short(subtype);
            v.sqlscale = short(scale);
            v.sqllen = short(bytes.size());
            v.sqldata = buf.data();
        };
        const bool raw = in.raw.value(i);
        const int typeId = value.typeId();
        // Text or bytes for a blob parameter are first written into a new blob in the statement's
        // transaction, and the parameter then carries only the blob id. Other value types for a
        // blob target take the branches below.
        if (described == SQL_BLOB && (raw || typeId == QMetaType::QString)) {
            const QByteArray bytes = raw ? value.toByteArray() : ParamBytes(i, value.toString());
            ISC_STATUS_ARRAY status;
            isc_blob_handle blob = 0;
            ISC_QUAD id{0, 0};
            isc_create_blob2(status, m_database->HandlePtr(), Transaction()->HandlePtr(), &blob, &id, 0, nullptr);
            EIBError::Check(status, m_database->CharacterSet());
            // The blob is written in segments of 32768 bytes, so a 70000-byte value goes as 32768,
            // 32768 and 4464. A failing segment cancels the blob and raises.
            for (int pos = 0; pos < bytes.size(); pos += 32768) {
                const int len = qMin(32768, int(bytes.size()) - pos);
                isc_put_segment(status, &blob, (unsigned short)len, bytes.constData() + pos);
                if (status[1]) {
                    ISC_STATUS_ARRAY s2;
                    isc_cancel_blob(s2, &blob);
                    EIBError::Check(status, m_database->CharacterSet());
                }
            }
            isc_close_blob(status, &blob);
            EIBError::Check(status, m_database->CharacterSet());
            in.blobIds[i] = id;
            // The id is copied into the value buffer, and blobIds keeps a copy for the parameter.
            buf = QByteArray(reinterpret_cast<const char*>(&in.blobIds[i]), sizeof(ISC_QUAD));
            v.sqltype = short(SQL_BLOB | 1);
            v.sqllen = sizeof(ISC_QUAD);
            v.sqldata = buf.data();
        } else if (raw || typeId == QMetaType::QString) {
            const QByteArray bytes = raw ? value.toByteArray() : ParamBytes(i, value.toString());
            CheckStringLength(i, bytes);
            // Builds a two-byte little-endian length word followed by the bytes, as in a VARCHAR
            // value; 300 bytes give the length bytes 0x2C and 0x01.
            QByteArray varying(2, 0);
            varying[0] = char(bytes.size() & 0xFF);
            varying[1] = char((bytes.size() >> 8) & 0xFF);
            varying.append(bytes);
            // Text targets keep their character set; anything else is parsed by the server.
            const bool text = described == SQL_TEXT || described == SQL_VARYING;
            setBytes(varying, SQL_VARYING, text ? in.described[i].sqlsubtype : 0, 0);
            // sqllen counts the data bytes only, not the length word that setBytes included.
            v.sqllen = short(bytes.size());
        } else if (typeId == QMetaType::LongLong) {
            const qint64 x = value.toLongLong();
            setBytes(QByteArray(reinterpret_cast<const char*>(&x), 8), SQL_INT64, 0, 0);
        } else if (typeId == QMetaType::Double) {
            const double x = value.toDouble();
            setBytes(QByteArray(reinterpret_cast<const char*>(&x), 8), SQL_DOUBLE, 0, 0);
        } else if (typeId == QMetaType::Bool) {
            const char x = value.toBool() ? 1 : 0;
            setBytes(QByteArray(1, x), SQL_BOOLEAN, 0, 0);
        } else if (typeId == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            // Dates go as Firebird day numbers and times in 1/10000 s, so milliseconds carry over
            // exactly.
            ISC_TIMESTAMP ts{EncodeDate(dt.date()), EncodeTime(dt.time())};
            setBytes(QByteArray(reinterpret_cast<const char*>(&ts), sizeof ts), SQL_TIMESTAMP, 0, 0);
        } else if (typeId == QMetaType::QDate) {
            const ISC_DATE d = EncodeDate(value.toDate());
            setBytes(QByteArray(reinterpret_cast<const char*>(&d), sizeof d), SQL_TYPE_DATE, 0, 0);
        } else if (typeId == QMetaType::QTime) {
            const ISC_TIME t = EncodeTime(value.toTime());
            setBytes(QByteArray(reinterpret_cast<const char*>(&t), sizeof t), SQL_TYPE_TIME, 0, 0);
        } else {
            // Any other value type is sent as its text, encoded in the connection's character set,
            // as a VARCHAR with subtype 0.
            const QByteArray bytes = m_database->Encode(value.toString());
            CheckStringLength(i, bytes);
            QByteArray varying(2, 0);
            varying[0] = char(bytes.size() & 0xFF);
            varying[1] = char((bytes.size() >> 8) & 0xFF);
            varying.append(bytes);
            setBytes(varying, SQL_VARYING, 0, 0);
            v.sqllen = short(bytes.size());
        }
        v.sqlind = &in.inds[i];
    }
}

// Runs the statement with the current parameter values. It closes a cursor still open, prepares if
// needed and binds, then does one of three things: opens a cursor (SELECT), executes with one
// output row (procedures, RETURNING), or just executes. With m_gotoFirst, the first row is fetched
// at once.
void TIBSQL::ExecQuery()
{
    CheckDatabase();
    CheckTransaction();
    if (m_open)
        Close();
    if (!m_statement)
        Prepare();
    BindParams();
    if (BeforeExecuteHook)
        BeforeExecuteHook(*this);
    const QString cs = m_database->CharacterSet();
    std::vector<unsigned char> inMessage;
    Firebird::IMessageMetadata* inMeta = InputMessage(inMessage);
    // Releases the input metadata however the function is left, including when the execute raises.
    struct Release {
        Firebird::IMessageMetadata* meta;
        ~Release()
        {
            if (meta)
                meta->release();
        }
    } releaseInput{inMeta};
    // A COMMIT or ROLLBACK sent as SQL ends the transaction: what is open in it is closed first.
    if (m_type == SQLCommit || m_type == SQLRollback)
        Transaction()->CloseCursors();
    Firebird::ITransaction* transaction = Transaction()->Interface();
    IBClient::Status status;
    m_recordCount = 0;
    // The cursor registers with its transaction, so ending the transaction closes the cursor
    // before the client library frees it.
    if (m_type == SQLSelect || m_type == SQLSelectForUpdate) {
        m_cursor = m_statement->openCursor(status.get(), transaction, inMeta, inMessage.data(), m_outMeta, 0);
        status.Check(cs);
        m_cursorTransaction = Transaction();
        m_cursorTransaction->AddCursor(this);
        m_open = true;
        m_eof = false;
        m_bof = true;
        if (m_gotoFirst)
            Next();
    } else if (m_out->da && m_out->da->sqld > 0) {
        // EXECUTE PROCEDURE (or a RETURNING clause): one row of outputs.
        Firebird::ITransaction* after = m_statement->execute(status.get(), transaction, inMeta, inMessage.data(),
                                                             m_outMeta, m_out->message.data());
        status.Check(cs);
        AfterExecute(after);
        ReadOutputMessage();
        m_open = false;
        m_eof = false;
        m_bof = true;
        // The output row counts as one fetched record, and the next call to Next reports the end.
        m_recordCount = 1;
    } else {
        Firebird::ITransaction* after =
            m_statement->execute(status.get(), transaction, inMeta, inMessage.data(), nullptr, nullptr);
        status.Check(cs);
        AfterExecute(after);
        m_open = false;
        m_eof = true;
    }
}

// Fetches the next row into the column buffers. m_bof holds only while the first row is current,
// and m_recordCount counts the rows fetched so far. At the end, the buffers keep the last row.
bool TIBSQL::Next()
{
    if (!m_open) {
        // The one row of an EXECUTE PROCEDURE has been seen; there is no other.
        m_eof = true;
        return false;
    }
    if (m_eof)
        return false;
    if (BeforeFetchHook)
        BeforeFetchHook(*this);
    IBClient::Status status;
    const int rc = m_cursor->fetchNext(status.get(), m_out->message.data());
    // The status is checked before the result code, so a fetch error raises instead of looking
    // like the end.
    status.Check(m_database->CharacterSet());
    if (rc == Firebird::IStatus::RESULT_NO_DATA) {
        m_eof = true;
        return false;
    }
    ReadOutputMessage();
    m_bof = m_recordCount == 0;
    ++m_recordCount;
    return true;
}

// Unregisters from the cursor's transaction first, then closes the cursor through
// IBClient::EndOrGiveUp. The prepared statement stays, so ExecQuery can run it again.
void TIBSQL::Close()
{
    if (m_cursorTransaction) {
        m_cursorTransaction->RemoveCursor(this);
        m_cursorTransaction = nullptr;
    }
    IBClient::EndOrGiveUp(m_cursor, [](auto* cursor, auto* status) { cursor->close(status); });
    m_open = false;
    m_eof = true;
}

// Runs statement text without a TIBSQL: no parameters and no result, sent as bytes in the
// database's dialect. The returned transaction goes to AfterStatement, so a COMMIT sent this way
// ends tr.
void TIBSQL::ExecuteImmediate(TIBDatabase* db, TIBTransaction* tr, const QByteArray& sql)
{
    if (!db || !db->Connected())
        throw EIBError(QStringLiteral("Database not connected"));
    if (!tr || !tr->Active())
        throw EIBError(QStringLiteral("Transaction is not active"));
    IBClient::Status status;
    Firebird::ITransaction* after = db->Attachment()->execute(status.get(), tr->Interface(), unsigned(sql.size()),
                                                              sql.constData(), unsigned(db->SQLDialect()), nullptr,
                                                              nullptr, nullptr, nullptr);
    status.Check(db->CharacterSet());
    tr->AfterStatement(after);
}

TIBXSQLDA& TIBSQL::Params() { return m_params; }

// Prepares on first access when it can, so column descriptions are available before ExecQuery;
// otherwise returns the view as it stands, which is empty before a prepare.
TIBXSQLDA& TIBSQL::Fields()
{
    if (!m_statement && !m_sql.isEmpty() && m_database && m_database->Connected() && Transaction() && Transaction()->Active())
        Prepare();
    return m_fields;
}

// Returns -1 before the columns are described, instead of preparing.
int TIBSQL::FieldIndex(const QString& name) const
{
    if (!m_out || !m_out->da)
        return -1;
    return m_fields.IndexOf(name);
}

int TIBSQL::FieldCount() { return Fields().Count(); }

TIBSQLTypes TIBSQL::SQLType()
{
    // Prepares when needed, which requires an attached database and an active transaction.
    if (!m_statement)
        Prepare();
    return m_type;
}

QString TIBSQL::Plan()
{
    // The reply is the item, a two-byte length, then the plan text in the connection's character
    // set; any other reply, such as a truncated one, gives an empty string.
    const QByteArray buffer = InfoRequest(isc_info_sql_get_plan);
    if (buffer.isEmpty() || buffer[0] != isc_info_sql_get_plan)
        return QString();
    const int len = isc_vax_integer(buffer.constData() + 1, 2);
    return m_database->Decode(buffer.mid(3, len)).trimmed();
}

// Reads the insert, update and delete counts of the last execution from the statement information.
// The reply is a list of sub-items, each with a two-byte length and a value, up to isc_info_end;
// other sub-items are skipped. For example, an UPDATE that changed 3 rows returns 3. Other
// statement types return the sum of the three counts, and the result is -1 when nothing is
// prepared or the reply is not the one expected.
int TIBSQL::RowsAffected()
{
    if (!m_statement)
        return -1;
    const QByteArray buffer = InfoRequest(isc_info_sql_records);
    if (buffer.isEmpty() || buffer[0] != isc_info_sql_records)
        return -1;
    const int total = isc_vax_integer(buffer.constData() + 1, 2);
    int pos = 3, inserts = 0, updates = 0, deletes = 0;
    while (pos < 3 + total && buffer[pos] != isc_info_end) {
        const char item = buffer[pos];
        const int len = isc_vax_integer(buffer.constData() + pos + 1, 2);
        const int value = isc_vax_integer(buffer.constData() + pos + 3, short(len));
        if (item == isc_info_req_insert_count)
            inserts = value;
        else if (item == isc_info_req_update_count)
            updates = value;
        else if (item == isc_info_req_delete_count)
            deletes = value;
        pos += 3 + len;
    }
    switch (m_type) {
    case SQLInsert: return inserts;
    case SQLUpdate: return updates;
    case SQLDelete: return deletes;
    default: return inserts + updates + deletes;
    }
}
