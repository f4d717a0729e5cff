#include "DebugVars.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

#include "DebugText.h"
#include "core/Dialogs.h"
#include "platform/ibx/IBSQL.h"
#include "script/StrWork.h"

namespace {

const QDate kDayZero(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

QString Quoted(const QString& text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString NotFound(const QString& name) { return QStringLiteral("Variable ") + name + QStringLiteral(" not found!"); }

// The day number of a column holding a date, a time or a timestamp (or text the server wrote).
double ColumnDays(TIBXSQLVAR& f)
{
    const QVariant v = f.AsVariant();
    switch (v.typeId()) {
    case QMetaType::QDate: return double(kDayZero.daysTo(v.toDate()));
    case QMetaType::QTime: return v.toTime().msecsSinceStartOfDay() / double(kMsPerDay);
    case QMetaType::QDateTime: return WallClockToDays(v.toDateTime());
    default: return ValueToDays(f.AsString());
    }
}

} // namespace

QString NormalizeVariableName(const QString& name)
{
    QString n = TrimNonPrintable(name);
    if (!n.startsWith(QLatin1Char('"')))
        n = n.toUpper();
    n.remove(QLatin1Char('\r'));
    n.remove(QLatin1Char('\n'));
    return n;
}

bool IsDateLike(const QString& varType, int dialect)
{
    const QString t = varType.trimmed().toLower();
    return t == QLatin1String("date") || (dialect == 3 && (t == QLatin1String("timestamp") || t == QLatin1String("time")));
}

bool IsCharType(const QString& varType) { return varType.contains(QLatin1String("char"), Qt::CaseInsensitive); }

double WallClockToDays(const QDateTime& value)
{
    const double days = double(kDayZero.daysTo(value.date()));
    const double fraction = value.time().msecsSinceStartOfDay() / double(kMsPerDay);
    // Before the day zero the fraction still counts forward from midnight, as day numbers always did.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime DaysToWallClock(double days)
{
    double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * kMsPerDay);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        whole += days >= 0 ? 1 : -1;
    }
    return QDateTime(kDayZero.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)), QTimeZone::utc());
}

QString DaysText(double days) { return QString::number(days, 'g', 15); }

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
    static const QRegularExpression timeOnly(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d+))?)?$"));
    auto timeOf = [](const QRegularExpressionMatch& m, int first) {
        const int ms = m.captured(first + 3).isEmpty()
                           ? 0
                           : int(std::lround(QStringLiteral("0.%1").arg(m.captured(first + 3)).toDouble() * 1000));
        return QTime(m.captured(first).toInt(), m.captured(first + 1).toInt(), m.captured(first + 2).toInt(), qMin(ms, 999));
    };
    QRegularExpressionMatch m = dateTime.match(v);
    if (m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const QTime t = m.captured(4).isEmpty() ? QTime(0, 0) : timeOf(m, 4);
        if (d.isValid() && t.isValid())
            return WallClockToDays(QDateTime(d, t, QTimeZone::utc()));
    }
    m = timeOnly.match(v);
    if (m.hasMatch()) {
        const QTime t = timeOf(m, 1);
        if (t.isValid())
            return t.msecsSinceStartOfDay() / double(kMsPerDay);
    }
    throw EDebugConvertError(QStringLiteral("'%1' is not a valid date").arg(value));
}

QString FormatDateLiteral(const QString& value, bool timeOnly)
{
    const QDateTime dt = DaysToWallClock(ValueToDays(value));
    const QTime t = dt.time();
    const QString time = t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    if (timeOnly)
        return time;
    static const char* const months[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                           "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const QDate d = dt.date();
    QString text = QStringLiteral("%1-%2-%3").arg(d.day(), 2, 10, QLatin1Char('0'))
                       .arg(QLatin1String(months[d.month() - 1]))
                       .arg(d.year(), 4, 10, QLatin1Char('0'));
    if (t.msecsSinceStartOfDay() != 0)
        text += QLatin1Char(' ') + time;
    return text;
}

QString ReplaceDateWords(const QString& text, int dialect)
{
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
    v.VarType = type.toLower();
    v.Kind = kind;
    v.StartExpression = startExpression.trimmed();
    m_vars.append(v);
}

TSQLVar* TInOutVar::Lookup(const QString& name)
{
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
    if (t.contains(QLatin1String("date")) || t == QLatin1String("timestamp"))
        return QLatin1Char('\'') + FormatDateLiteral(var.Value, false) + QLatin1Char('\'');
    if (t.contains(QLatin1String("time")))
        return QLatin1Char('\'') + FormatDateLiteral(var.Value, true) + QLatin1Char('\'');
    // Only a plain number goes bare; anything else (blob text, a BOOLEAN, text that would read as SQL)
    // goes as a string that the CAST around it converts.
    QString number = var.Value.trimmed();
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
    for (const TSQLVar& v : m_vars) {
        const bool quotedName = v.Name.startsWith(QLatin1Char('"'));
        int pos = quotedName ? PosFrom(t, v.Name, 1) : FindWord(t, v.Name, 1);
        while (pos > 0) {
            int at = pos - 1;
            int length = int(v.Name.size());
            const bool colon = at > 0 && t[at - 1] == QLatin1Char(':');
            int next = pos + length;
            if (colon || !colonOnly) {
                if (colon) {
                    --at;
                    ++length;
                }
                const QString cast = QStringLiteral("cast(") + VariableLiteral(v) + QStringLiteral(" as ") + v.VarType
                                     + QLatin1Char(')');
                t.replace(at, length, cast);
                next = at + int(cast.size()) + 1;
            }
            pos = quotedName ? PosFrom(t, v.Name, next) : FindWord(t, v.Name, next);
        }
    }
    return t;
}

QString TInOutVar::ResolveParamName(const QString& name, bool) const
{
    const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
    return Lookup(quoted) ? quoted : name.toUpper();
}

void TInOutVar::BindParameters(TIBSQL& query) const
{
    TIBXSQLDA& params = query.Params();
    for (int i = 0; i < params.Count(); ++i) {
        TIBXSQLVAR& p = params[i];
        if (p.Name().isEmpty())
            continue;
        const TSQLVar* v = Lookup(ResolveParamName(p.Name(), false));
        if (!v)
            continue;
        if (v->IsNull)
            p.Clear();
        else if (IsDateLike(v->VarType, SQLDialect))
            p.SetAsDateTime(DaysToWallClock(ValueToDays(v->Value)));
        else
            p.SetAsString(v->Value);   // the server converts text exactly (BIGINT, NUMERIC(18,x), BOOLEAN)
    }
}

void TInOutVar::StoreColumn(TSQLVar& var, TIBSQL& query, int column)
{
    TIBXSQLVAR& f = query.Field(column);
    if (f.IsNull()) {
        var.IsNull = true;
        return;
    }
    var.Value = IsDateLike(var.VarType, SQLDialect) ? DaysText(ColumnDays(f)) : f.AsString();
    var.IsNull = false;
}

void TInOutVar::StoreColumnValues(const QString& list, TIBSQL& query)
{
    if (query.SQLType() != SQLExecProcedure && query.Eof())
        return;
    static const TCharSet comma{','};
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
        if (stripSuffix)
            name.chop(4);
        TSQLVar* v = Lookup(ResolveParamName(name, false));
        if (v)
            StoreColumn(*v, query, i);
    }
}

void TInOutVar::CollectReferencedVariables(const QString& text, TInOutVar& target) const
{
    const QString upper = text.toUpper();
    target.SQLDialect = SQLDialect;
    for (const TSQLVar& v : m_vars)
        if (upper.contains(v.Name.toUpper()))
            target.m_vars.append(v);
}

void TInOutVar::CollectParameterVariables(const QString& text, TInOutVar& target) const
{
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
        item = item.trimmed();
        if (item.isEmpty())
            continue;
        const QChar c = item[0];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c.isDigit() || c == QLatin1Char(':'))
            continue;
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
        v.replace(QStringLiteral("\r\n"), QStringLiteral("||"));
        return QLatin1Char('\'') + v + QLatin1Char('\'');
    }
    if (IsDateLike(var.VarType, SQLDialect)) {
        const QDateTime dt = DaysToWallClock(ValueToDays(var.Value));
        const QLocale locale;
        if (var.VarType == QLatin1String("time"))
            return QLatin1Char('\'') + locale.toString(dt.time(), QLocale::LongFormat) + QLatin1Char('\'');
        return QLatin1Char('\'') + locale.toString(dt, QLocale::ShortFormat) + QLatin1Char('\'');
    }
    return var.Value;
}

QStringList SplitArgumentList(const QString& text)
{
    QStringList items;
    if (text.trimmed().isEmpty())
        return items;
    QString current;
    int depth = 0;
    QChar quote;
    for (const QChar c : text) {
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
        current += c;
    }
    items << current;
    return items;
}
