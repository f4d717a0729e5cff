/*
 * Converts the debugger's variables between their stored text and SQL, and copies fetched columns
 * back into them. Date-like values are stored as a day number counted from kDayZero; SplitDays
 * splits it into a QDate and ticks of 1/10,000 s, JoinDays builds it again, and the server text,
 * the literal and the locale's display text are all written from those parts. TInOutVar keeps its
 * variables in one list and finds them by normalized name through Lookup. SubstituteVariables and
 * BindParameters carry values into a statement, and StoreColumnValues and StoreOutputsByName write
 * fetched columns back through StoreColumn.
 */
#include "DebugVars.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <ibase.h>

#include "DebugText.h"
#include "core/Dialogs.h"
#include "platform/ibx/IBSQL.h"
#include "script/StrWork.h"

namespace {

// Day number 0 is midnight of this date, so 1.25 is 06:00 on the next day.
const QDate kDayZero(1899, 12, 30);

// Each single quote is doubled so the text reads back as one SQL string, e.g. it's becomes
// 'it''s'.
QString Quoted(const QString& text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString NotFound(const QString& name) { return QStringLiteral("Variable ") + name + QStringLiteral(" not found!"); }

// The day number of a column holding a date, a time or a timestamp (or text the server wrote). Times
// are read from the column's text, which carries the server's 1/10,000 s where a QTime stops at the
// millisecond.
double ColumnDays(TIBXSQLVAR& f)
{
    const QVariant v = f.AsVariant();
    // A pure DATE comes back as a QDate and gives a whole day number without a trip through text.
    if (v.typeId() == QMetaType::QDate)
        return double(kDayZero.daysTo(v.toDate()));
    return ValueToDays(f.AsString());
}

QString IsoDateText(const QDate& d)
{
    // The year is padded to four digits and month and day to two, e.g. 5 January 2004 gives
    // "2004-01-05".
    return QStringLiteral("%1-%2-%3").arg(d.year(), 4, 10, QLatin1Char('0')).arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

// The time of a "hh:mm[:ss[.f...]]" match in ticks; -1 when it is no time of day. Digits past the
// fourth of the fraction round.
qint64 MatchedTicks(const QRegularExpressionMatch& m, int first)
{
    // A group that did not match captures empty text, and toInt reads that as 0, so "10:30" has
    // sec = 0.
    const int h = m.captured(first).toInt(), mi = m.captured(first + 1).toInt(), sec = m.captured(first + 2).toInt();
    // Out-of-range fields are refused rather than wrapped: "24:00" and "10:60" give -1.
    if (h > 23 || mi > 59 || sec > 59)
        return -1;
    qint64 fraction = 0;
    const QString digits = m.captured(first + 3);
    if (!digits.isEmpty())
        fraction = std::llround(QStringLiteral("0.%1").arg(digits).toDouble() * kTicksPerSecond);
    // The cap keeps a rounded fraction inside its second: ".99999" rounds to 10000 ticks and is
    // held at 9999.
    return ((h * 60 + mi) * 60 + sec) * kTicksPerSecond + qMin(fraction, kTicksPerSecond - 1);
}

// A locale's format without its time zone ("t" ... "tttt") and the blank before it: the debugger's
// values are wall-clock values of no zone, and a time of day shown as "UTC" would claim one.
QString WithoutTimeZone(const QString& format)
{
    QString f;
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // The quote character is copied as well, so quoted literal text survives unchanged.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t')) {
            f += c;
            continue;
        }
        // A whole run of t's is one zone field and is skipped at once.
        while (i + 1 < format.size() && format[i + 1] == QLatin1Char('t'))
            ++i;
        // The blank before the zone is dropped, e.g. "d/M/yy h:mm t" becomes "d/M/yy h:mm"; a zone
        // at the very start takes the blanks after it instead.
        if (!f.isEmpty() && f.back().isSpace())
            f.chop(1);
        else if (f.isEmpty())
            while (i + 1 < format.size() && format[i + 1].isSpace())
                ++i;
    }
    return f;
}

QString ShortDateTimeFormat() { return WithoutTimeZone(QLocale().dateTimeFormat(QLocale::ShortFormat)); }

// A Qt date-time format with the seconds shown: after the last minutes when it has none.
QString FormatWithSeconds(const QString& format, int* secondsEnd)
{
    // Each position is just past the last unquoted 's' (seconds) or 'm' (minutes); 'M' is the
    // month field and is not counted.
    int lastSeconds = -1, lastMinutes = -1;
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == QLatin1Char('s'))
            lastSeconds = i + 1;
        else if (c == QLatin1Char('m'))
            lastMinutes = i + 1;
    }
    // With seconds already in the format, the fraction goes straight after the last 's'.
    if (lastSeconds >= 0) {
        *secondsEnd = lastSeconds;
        return format;
    }
    // With no minutes either, a full time is appended, and the fraction goes at the end.
    if (lastMinutes < 0) {
        *secondsEnd = int(format.size());
        return format + QStringLiteral(" HH:mm:ss");
    }
    *secondsEnd = lastMinutes + 3;
    return format.left(lastMinutes) + QStringLiteral(":ss") + format.mid(lastMinutes);
}

// The locale's text of a day number by `format` (of a time only, or of a date and time), with the
// fraction of a second after the seconds when there is one.
QString LocalText(double days, const QString& format, bool timeOnly)
{
    const QLocale locale;
    const TDayParts parts = SplitDays(days);
    // The QTime keeps only milliseconds, so the ticks are divided by 10 and sub-millisecond ticks
    // are cut off.
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(parts.Ticks / (kTicksPerSecond / 1000)));
    QString f = format;
    // The full four-digit fraction comes from the ticks, not from the QTime, so nothing below the
    // millisecond is lost.
    const qint64 fraction = parts.Ticks % kTicksPerSecond;
    if (fraction != 0) {
        int secondsEnd = 0;
        f = FormatWithSeconds(format, &secondsEnd);
        const QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        // The decimal point and digits are inserted as a quoted literal, so the locale's formatter
        // writes them as they stand; 0.05 s shows as ".0500".
        f.insert(secondsEnd, QLatin1Char('\'') + locale.decimalPoint() + digits + QLatin1Char('\''));
    }
    if (timeOnly)
        return locale.toString(time, f);
    // UTC only stands for a zone-free wall clock, and WithoutTimeZone has already removed any zone
    // field from the format.
    return locale.toString(QDateTime(parts.Date, time, QTimeZone::utc()), f);
}

} // namespace

QString NormalizeVariableName(const QString& name)
{
    // Trimming comes before the quote test, so a name with a leading blank before its quote still
    // keeps its case.
    QString n = TrimNonPrintable(name);
    if (!n.startsWith(QLatin1Char('"')))
        n = n.toUpper();
    n.remove(QLatin1Char('\r'));
    n.remove(QLatin1Char('\n'));
    return n;
}

bool IsDateLike(const QString& varType, int dialect)
{
    // In dialect 1 only "date" counts as date-like.
    const QString t = varType.trimmed().toLower();
    return t == QLatin1String("date") || (dialect == 3 && (t == QLatin1String("timestamp") || t == QLatin1String("time")));
}

// A substring test, so char, varchar and character all count, with or without a length.
bool IsCharType(const QString& varType) { return varType.contains(QLatin1String("char"), Qt::CaseInsensitive); }

double JoinDays(const QDate& date, qint64 ticks)
{
    // For example, 1 January 1900 at 06:00 is 2 days after the day zero plus 0.25, which gives
    // 2.25.
    const double days = double(kDayZero.daysTo(date));
    const double fraction = double(ticks) / double(kTicksPerDay);
    // Before the day zero the fraction still counts forward from midnight, as day numbers always did.
    return days >= 0 ? days + fraction : days - fraction;
}

TDayParts SplitDays(double days)
{
    // trunc rounds toward zero, so -1.5 splits into day -1 (29 December 1899) and half a day of
    // ticks, mirroring JoinDays.
    double whole = std::trunc(days);
    qint64 ticks = std::llround(std::fabs(days - whole) * double(kTicksPerDay));
    // Rounding can produce a whole day of ticks, e.g. from 2.9999999999; that day is carried away
    // from zero, giving 3 and 0 ticks.
    if (ticks >= kTicksPerDay) {
        ticks -= kTicksPerDay;
        whole += days >= 0 ? 1 : -1;
    }
    return {kDayZero.addDays(qint64(whole)), ticks};
}

QString TicksText(qint64 ticks, bool fraction)
{
    // Hours are not wrapped; ticks from SplitDays stay under a day, so at most 23 is shown.
    const qint64 seconds = ticks / kTicksPerSecond;
    QString s = QStringLiteral("%1:%2:%3")
                    .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                    .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // The fraction always has four digits: 5000 ticks give ".5000".
    if (fraction || ticks % kTicksPerSecond != 0)
        s += QStringLiteral(".%1").arg(ticks % kTicksPerSecond, 4, 10, QLatin1Char('0'));
    return s;
}

double WallClockToDays(const QDateTime& value)
{
    // The QDateTime's zone is ignored and its date and time are taken as they stand; milliseconds
    // become ticks times 10.
    return JoinDays(value.date(), qint64(value.time().msecsSinceStartOfDay()) * (kTicksPerSecond / 1000));
}

QDateTime DaysToWallClock(double days)
{
    const TDayParts parts = SplitDays(days);
    // Ticks below the millisecond are dropped: 5 ticks (0.0005 s) become 0 ms.
    return QDateTime(parts.Date, QTime::fromMSecsSinceStartOfDay(int(parts.Ticks / (kTicksPerSecond / 1000))),
                     QTimeZone::utc());
}

QString DaysText(double days) { return QString::number(days, 'g', QLocale::FloatingPointShortest); }

std::optional<qint64> ReadTimeOfDay(const QString& text)
{
    // Minutes are required and a fraction may only follow seconds, so "9:05" is read but "9:05.5"
    // is not.
    static const QRegularExpression timeOnly(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d+))?)?$"));
    const QRegularExpressionMatch m = timeOnly.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 ticks = MatchedTicks(m, 1);
    if (ticks < 0)
        return std::nullopt;
    return ticks;
}

double ValueToDays(const QString& value)
{
    const QString v = value.trimmed();
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok)
        return d;
    // Text as the server writes dates: "2004-01-01", "2004-01-01 10:30:00.5000", "10:30:00".
    static const QRegularExpression dateTime(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d+))?)?)?$"));
    QRegularExpressionMatch m = dateTime.match(v);
    if (m.hasMatch()) {
        // An impossible date such as month 13 gives an invalid QDate and falls through to the
        // time-only check.
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const qint64 ticks = m.captured(4).isEmpty() ? 0 : MatchedTicks(m, 4);
        if (d.isValid() && ticks >= 0)
            return JoinDays(d, ticks);
    }
    // A time alone sits on the day zero, so its day number is just the fraction: "06:00" gives
    // 0.25.
    if (const auto ticks = ReadTimeOfDay(v))
        return JoinDays(kDayZero, *ticks);
    // The message quotes the value exactly as given, untrimmed.
    throw EDebugConvertError(QStringLiteral("'%1' is not a valid date").arg(value));
}

QString FormatDateLiteral(const QString& value, bool timeOnly)
{
    const TDayParts parts = SplitDays(ValueToDays(value));
    const QString time = TicksText(parts.Ticks);
    if (timeOnly)
        return time;
    // English abbreviations whatever the locale; this is the form written into SQL literals.
    static const char* const months[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                           "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const QDate d = parts.Date;
    // For example, 2.25 gives "01-JAN-1900 06:00:00".
    QString text = QStringLiteral("%1-%2-%3").arg(d.day(), 2, 10, QLatin1Char('0'))
                       .arg(QLatin1String(months[d.month() - 1]))
                       .arg(d.year(), 4, 10, QLatin1Char('0'));
    // A value at exactly midnight keeps the date only: 2 gives "01-JAN-1900".
    if (parts.Ticks != 0)
        text += QLatin1Char(' ') + time;
    return text;
}

QString ServerDateText(const QString& value, const QString& varType, int dialect, int sqlType)
{
    const TDayParts parts = SplitDays(ValueToDays(value));
    const QString t = varType.trimmed().toLower();
    bool date = true, time = true;
    // The parameter's own SQL type wins; for any other type the variable's type decides: "time"
    // gives the time only, "date" in dialect 3 the date only, and anything else both.
    if (sqlType == SQL_TYPE_DATE)
        time = false;
    else if (sqlType == SQL_TYPE_TIME)
        date = false;
    else if (sqlType != SQL_TIMESTAMP) {
        date = t != QLatin1String("time");
        time = !(dialect == 3 && t == QLatin1String("date"));
    }
    QString text;
    if (date)
        text = IsoDateText(parts.Date);
    if (time)
        text += (date ? QStringLiteral(" ") : QString()) + TicksText(parts.Ticks, true);
    return text;
}

QString LocalDateTimeText(double days) { return LocalText(days, ShortDateTimeFormat(), false); }

QString LocalTimeText(double days) { return LocalText(days, WithoutTimeZone(QLocale().timeFormat(QLocale::LongFormat)), true); }

double ReadLocalDateTime(const QString& text)
{
    const QString t = text.trimmed();
    const QLocale locale;
    const QString format = ShortDateTimeFormat();
    // A value with no fraction of a second was written with the plain format and reads back
    // directly.
    const QDateTime plain = locale.toDateTime(t, format);
    if (plain.isValid())
        return WallClockToDays(plain);
    // The fraction of a second that LocalDateTimeText puts after the seconds: the last decimal point
    // followed by digits from which the rest reads as a date and time.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,4}(?!\\d)"));
    int secondsEnd = 0;
    // The same format with seconds that LocalText uses when it writes a fraction.
    const QString withSeconds = FormatWithSeconds(format, &secondsEnd);
    // The search runs from the last decimal point backward, because the date part may contain the
    // same character; each candidate has its point and digits removed and the rest is parsed.
    for (int at = int(t.lastIndexOf(locale.decimalPoint())); at >= 0;
         at = at > 0 ? int(t.lastIndexOf(locale.decimalPoint(), at - 1)) : -1) {
        const QRegularExpressionMatch m = digits.match(t.mid(at + int(locale.decimalPoint().size())));
        if (!m.hasMatch())
            continue;
        const QDateTime dt = locale.toDateTime(t.left(at) + t.mid(at + int(locale.decimalPoint().size()) + m.capturedLength()),
                                               withSeconds);
        if (!dt.isValid())
            continue;
        // The digits are a decimal fraction: "0500" gives 500 ticks.
        const qint64 fraction = std::llround(QStringLiteral("0.%1").arg(m.captured()).toDouble() * kTicksPerSecond);
        return JoinDays(dt.date(), qint64(dt.time().msecsSinceStartOfDay()) * (kTicksPerSecond / 1000) + fraction);
    }
    // Falls back to the server's date text or a plain day number, and throws when the text is
    // neither.
    return ValueToDays(t);
}

QString ReplaceDateWords(const QString& text, int dialect)
{
    // Only dialect 1 is changed.
    if (dialect != 1)
        return text;
    QString t = text;
    for (const char* word : {"now", "today", "yesterday", "tomorrow"}) {
        const QString w = QLatin1String(word);
        const QString cast = QStringLiteral("cast('%1' as date)").arg(w);
        // Single quotes first: the cast written for a double-quoted word holds the word in single quotes.
        t = ReplaceAll(t, QLatin1Char('\'') + w + QLatin1Char('\''), cast, false);
        t = ReplaceAll(t, QLatin1Char('"') + w + QLatin1Char('"'), cast, false);
    }
    return t;
}

bool IsPlainNumber(const QString& text)
{
    // Matches "1.5e3", ".5" and "5."; it rejects "1,5" and "0x10".
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    return number.match(text).hasMatch();
}

// ---------------------------------------------------------------------------------------------------------
// The store

void TInOutVar::AddDebugVariable(const QString& name, const QString& type, unsigned char kind,
                                 const QString& startExpression)
{
    TSQLVar v;
    v.Name = NormalizeVariableName(name);
    // The type is lower-cased so that IsCharType, IsDateLike and VariableLiteral compare against
    // lower-case words.
    v.VarType = type.toLower();
    v.Kind = kind;
    v.StartExpression = startExpression.trimmed();
    // Names are not checked for duplicates; Lookup returns the first of equal names.
    m_vars.append(v);
}

TSQLVar* TInOutVar::Lookup(const QString& name)
{
    // A linear search in store order by normalized name; the first match wins.
    const QString n = NormalizeVariableName(name);
    for (TSQLVar& v : m_vars)
        if (v.Name == n)
            return &v;
    return nullptr;
}

const TSQLVar* TInOutVar::Lookup(const QString& name) const { return const_cast<TInOutVar*>(this)->Lookup(name); }

bool TInOutVar::VariableExists(const QString& name) const { return Lookup(name) != nullptr; }

TSQLVar* TInOutVar::FindVariable(const QString& name)
{
    TSQLVar* v = Lookup(name);
    if (!v)
        MessageDlg(NotFound(name), TMsgDlgType::Error, mbOK);
    return v;
}

bool TInOutVar::SetDebugVariable(const QString& name, const QString& value, bool isNull)
{
    TSQLVar* v = FindVariable(name);
    if (!v)
        return false;
    // The value is stored unchecked; a wrong date or number only fails later, when it is
    // converted.
    v->Value = value;
    v->IsNull = isNull;
    return true;
}

QString TInOutVar::VariableLiteral(const TSQLVar& var) const
{
    if (var.IsNull)
        return QStringLiteral("null");
    const QString& t = var.VarType;
    if (IsCharType(t))
        return Quoted(var.Value);
    // "timestamp" is tested before the time branch, because it also contains "time"; this test
    // does not depend on the dialect.
    if (t.contains(QLatin1String("date")) || t == QLatin1String("timestamp"))
        return QLatin1Char('\'') + FormatDateLiteral(var.Value, false) + QLatin1Char('\'');
    // For example, a time of 0.25 gives '06:00:00'.
    if (t.contains(QLatin1String("time")))
        return QLatin1Char('\'') + FormatDateLiteral(var.Value, true) + QLatin1Char('\'');
    // Only a plain number goes bare; anything else (blob text, a BOOLEAN, text that would read as SQL)
    // goes as a string that the CAST around it converts.
    QString number = var.Value.trimmed();
    // A decimal comma becomes a point, so "1,5" goes bare as 1.5, while "abc" goes as 'abc'.
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    return IsPlainNumber(number) ? number : Quoted(var.Value);
}

QString TInOutVar::SubstituteVariables(const QString& text, bool literalMode) const
{
    // "? is null" cannot be prepared (the server cannot tell the parameter's type), so a statement that
    // mentions NULL gets literals; bare names there are columns and stay.
    const bool colonOnly = !literalMode && text.contains(QLatin1String("null"), Qt::CaseInsensitive);
    if (!literalMode && !colonOnly)
        return text;   // ":name" is already a named parameter for the data-access layer
    QString t = text;
    // Every occurrence of every variable is replaced, in store order.
    for (const TSQLVar& v : m_vars) {
        const bool quotedName = v.Name.startsWith(QLatin1Char('"'));
        int pos = quotedName ? PosFrom(t, v.Name, 1) : FindWord(t, v.Name, 1);
        while (pos > 0) {
            // pos is 1-based and at is the 0-based index of the name.
            int at = pos - 1;
            int length = int(v.Name.size());
            // A preceding colon marks a parameter reference; it is replaced together with the
            // name.
            const bool colon = at > 0 && t[at - 1] == QLatin1Char(':');
            int next = pos + length;
            // In colonOnly mode, bare names are left alone.
            if (colon || !colonOnly) {
                if (colon) {
                    --at;
                    ++length;
                }
                const QString cast = QStringLiteral("cast(") + VariableLiteral(v) + QStringLiteral(" as ") + v.VarType
                                     + QLatin1Char(')');
                t.replace(at, length, cast);
                // next is the 1-based position just past the inserted cast, so a value containing
                // the name is never searched again: ":X" at index 5 replaced by an 18-character
                // cast gives next 24.
                next = at + int(cast.size()) + 1;
            }
            pos = quotedName ? PosFrom(t, v.Name, next) : FindWord(t, v.Name, next);
        }
    }
    return t;
}

QString TInOutVar::ResolveParamName(const QString& name, bool) const
{
    // The exact-case quoted name is tried first, then the upper-cased name, so parameter "My"
    // finds variable "My" in quotes if it exists, and otherwise MY.
    const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
    return Lookup(quoted) ? quoted : name.toUpper();
}

void TInOutVar::BindParameters(TIBSQL& query) const
{
    TIBXSQLDA& params = query.Params();
    for (int i = 0; i < params.Count(); ++i) {
        TIBXSQLVAR& p = params[i];
        // Unnamed parameters, and parameters without a matching variable, are left as they are.
        if (p.Name().isEmpty())
            continue;
        const TSQLVar* v = Lookup(ResolveParamName(p.Name(), false));
        if (!v)
            continue;
        if (v->IsNull)
            p.Clear();
        else if (IsDateLike(v->VarType, SQLDialect))
            // As text in the parameter's own type: a date-time value would stop at the millisecond.
            p.SetAsString(ServerDateText(v->Value, v->VarType, SQLDialect, p.SQLType()));
        else
            p.SetAsString(v->Value);   // the server converts text exactly (BIGINT, NUMERIC(18,x), BOOLEAN)
    }
}

void TInOutVar::StoreColumn(TSQLVar& var, TIBSQL& query, int column)
{
    TIBXSQLVAR& f = query.Field(column);
    // On NULL only the flag changes; the old Value stays but has no meaning.
    if (f.IsNull()) {
        var.IsNull = true;
        return;
    }
    // Date-like columns are stored as day-number text; all others as the column's own text.
    var.Value = IsDateLike(var.VarType, SQLDialect) ? DaysText(ColumnDays(f)) : f.AsString();
    var.IsNull = false;
}

void TInOutVar::StoreColumnValues(const QString& list, TIBSQL& query)
{
    // Only an EXECUTE PROCEDURE statement is read without checking for a current row.
    if (query.SQLType() != SQLExecProcedure && query.Eof())
        return;
    static const TCharSet comma{','};
    // The i-th name receives column i-1; names beyond the column count, and unknown names, are
    // skipped.
    const int count = QuotedWordCount(list, comma);
    for (int i = 1; i <= count && i <= query.FieldCount(); ++i) {
        TSQLVar* v = Lookup(ExtractQuotedWord(i, list, comma));
        if (v)
            StoreColumn(*v, query, i - 1);
    }
}

void TInOutVar::StoreOutputsByName(TIBSQL& query, bool stripSuffix)
{
    if (query.SQLType() != SQLExecProcedure && query.Eof())
        return;
    for (int i = 0; i < query.FieldCount(); ++i) {
        QString name = query.Field(i).Name();
        // With stripSuffix, a column named TOTAL1234 looks up the variable TOTAL.
        if (stripSuffix)
            name.chop(4);
        TSQLVar* v = Lookup(ResolveParamName(name, false));
        if (v)
            StoreColumn(*v, query, i);
    }
}

void TInOutVar::CollectReferencedVariables(const QString& text, TInOutVar& target) const
{
    // A plain case-insensitive substring test, so a variable named A is collected by any text
    // containing the letter A; copies are appended after whatever target already holds.
    const QString upper = text.toUpper();
    target.SQLDialect = SQLDialect;
    for (const TSQLVar& v : m_vars)
        if (upper.contains(v.Name.toUpper()))
            target.m_vars.append(v);
}

void TInOutVar::CollectParameterVariables(const QString& text, TInOutVar& target) const
{
    // ":AB" in the text also collects a variable named A, because ":A" is a substring of it.
    const QString upper = text.toUpper();
    target.SQLDialect = SQLDialect;
    for (const TSQLVar& v : m_vars)
        if (upper.contains(QLatin1Char(':') + v.Name.toUpper()))
            target.m_vars.append(v);
}

QString TInOutVar::PrefixVariableArguments(const QString& arguments) const
{
    QStringList items = SplitArgumentList(arguments);
    for (QString& item : items) {
        // Items are trimmed and joined again with bare commas.
        item = item.trimmed();
        if (item.isEmpty())
            continue;
        const QChar c = item[0];
        // String literals, quoted names, numbers and existing ":name" parameters are left
        // unchanged.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c.isDigit() || c == QLatin1Char(':'))
            continue;
        // For example, "x, 'a', 5" gives ":x,'a',5" when X is a variable.
        if (VariableExists(item))
            item.prepend(QLatin1Char(':'));
    }
    return items.join(QLatin1Char(','));
}

QString TInOutVar::DisplayText(const TSQLVar& var) const
{
    if (var.IsNull)
        return QStringLiteral("Null");
    if (IsCharType(var.VarType)) {
        QString v = var.Value;
        // CR LF pairs are shown as "||" so the value stays on one grid line; quotes inside the
        // value are not doubled.
        v.replace(QStringLiteral("\r\n"), QStringLiteral("||"));
        return QLatin1Char('\'') + v + QLatin1Char('\'');
    }
    if (IsDateLike(var.VarType, SQLDialect)) {
        // A stored value that is no date makes ValueToDays throw EDebugConvertError.
        const double days = ValueToDays(var.Value);
        // Only an exact "time" type shows a time of day; date and timestamp show date and time.
        if (var.VarType == QLatin1String("time"))
            return QLatin1Char('\'') + LocalTimeText(days) + QLatin1Char('\'');
        return QLatin1Char('\'') + LocalDateTimeText(days) + QLatin1Char('\'');
    }
    return var.Value;
}

QStringList SplitArgumentList(const QString& text)
{
    QStringList items;
    // Blank text gives no items at all instead of one empty item.
    if (text.trimmed().isEmpty())
        return items;
    QString current;
    int depth = 0;
    QChar quote;
    for (const QChar c : text) {
        // Inside quotes only the matching quote matters; a doubled '' closes and reopens, so it
        // stays one item.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            items << current;
            current.clear();
            continue;
        }
        // Quotes and parentheses stay in the items; only the splitting commas are dropped.
        current += c;
    }
    // The last item is always added, so "a," gives "a" and an empty item.
    items << current;
    return items;
}
