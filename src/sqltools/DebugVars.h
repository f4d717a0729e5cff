#pragma once
// The procedure debugger's variables: parameters and locals kept on the client, each with its declared
// type and a value held as text, and every conversion between a variable and SQL text, a statement
// parameter or a fetched column.
//
// Values are kept in the C locale (decimal point; date-like values as the day number counted from
// 30 December 1899 with the time of day as its fraction) and localised only for display. No value
// reaches SQL as it stands: a literal is a quoted string or a plain number inside a CAST, and statements
// otherwise get the values as parameters.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/clx/MessageError.h"

class TIBSQL;

// A value that cannot be read as the number or the date its variable needs; ends the current command.
class EDebugConvertError : public EMessageError {
public:
    using EMessageError::EMessageError;
};

enum TVarKind : unsigned char { vkInput = 0, vkOutput = 1, vkLocal = 2 };

struct TSQLVar {
    QString Name;      // normalized: upper case unless it came in double quotes (which it keeps)
    QString VarType;   // the declared type, lower case
    QString Value;     // meaningless while IsNull
    unsigned char Kind = vkInput;
    bool IsNull = true;
    bool Watched = true;
    // A local declared with "= expression" or "DEFAULT expression": the expression each session
    // starts it with (empty: NULL).
    QString StartExpression;
};

// Trimmed of characters outside 33..127, CR and LF removed, upper-cased unless it begins with '"'.
QString NormalizeVariableName(const QString& name);
// "date" in both dialects, "timestamp" and "time" in dialect 3.
bool IsDateLike(const QString& varType, int dialect);
bool IsCharType(const QString& varType);

// Day numbers (days since 30 December 1899, time of day as the fraction) and date-times as the server
// holds them: wall-clock values without a time zone, so no daylight-saving shift can touch them.
double WallClockToDays(const QDateTime& value);
QDateTime DaysToWallClock(double days);   // to the millisecond
// The text of a day number: the shortest that reads back as the same number, so that a time of day
// keeps the server's precision (1/10,000 s) in every year the server knows.
QString DaysText(double days);
// The day number of a value text; raises EDebugConvertError when it is no number.
double ValueToDays(const QString& value);

// The server's unit of the time of day: 1/10,000 s. A day number splits into its date and the time of
// day in these units (rounded to the nearest), and is made of them again.
constexpr qint64 kTicksPerSecond = 10000;
constexpr qint64 kTicksPerDay = 86400 * kTicksPerSecond;
struct TDayParts {
    QDate Date;
    qint64 Ticks = 0;
};
TDayParts SplitDays(double days);
double JoinDays(const QDate& date, qint64 ticks);
// The ticks of a time of day written "h:mm[:ss[.f...]]" (digits past the fourth of the fraction round);
// none when the text is no such time.
std::optional<qint64> ReadTimeOfDay(const QString& text);
// "hh:mm:ss" and, with `fraction` (or when the time has a fraction of a second), ".ffff".
QString TicksText(qint64 ticks, bool fraction = false);

// "dd-MMM-yyyy[ hh:nn:ss[.ffff]]" with the English month abbreviation, or "hh:nn:ss[.ffff]" for a time
// only; the fraction of a second is written when the value has one.
QString FormatDateLiteral(const QString& value, bool timeOnly);
// A date-like value as the text the server reads (and writes) for `sqlType`, the type a statement's
// parameter is described with: a date, a time or a timestamp; for any other type (a text column) the
// text the server gives for a value of the variable's own type.
QString ServerDateText(const QString& value, const QString& varType, int dialect, int sqlType);

// The locale's short date-and-time text and long time text of a day number, with the seconds and the
// fraction of a second when the value has one (the locale's formats stop at the millisecond or before).
QString LocalDateTimeText(double days);
QString LocalTimeText(double days);
// A text as LocalDateTimeText writes it (or as the server writes dates, or a day number) as a day
// number; raises EDebugConvertError when it is none of these.
double ReadLocalDateTime(const QString& text);
// Dialect 1: "now", 'today' ... in either quotes become cast('now' as date) ...; other dialects unchanged.
QString ReplaceDateWords(const QString& text, int dialect);
// Splits an argument list at the commas outside quotes and parentheses (items not trimmed).
QStringList SplitArgumentList(const QString& text);
// A plain number: sign, digits, at most one point, an exponent.
bool IsPlainNumber(const QString& text);

class TInOutVar {
public:
    int SQLDialect = 1;

    int Count() const { return int(m_vars.size()); }
    TSQLVar& operator[](int i) { return m_vars[i]; }
    const TSQLVar& operator[](int i) const { return m_vars[i]; }
    QList<TSQLVar>::iterator begin() { return m_vars.begin(); }
    QList<TSQLVar>::iterator end() { return m_vars.end(); }
    QList<TSQLVar>::const_iterator begin() const { return m_vars.cbegin(); }
    QList<TSQLVar>::const_iterator end() const { return m_vars.cend(); }
    void Clear() { m_vars.clear(); }

    void AddDebugVariable(const QString& name, const QString& type, unsigned char kind,
                          const QString& startExpression = QString());
    // Shows "Variable X not found!" and changes nothing when there is no such variable.
    bool SetDebugVariable(const QString& name, const QString& value, bool isNull);
    bool VariableExists(const QString& name) const;
    // nullptr after showing "Variable X not found!".
    TSQLVar* FindVariable(const QString& name);
    // nullptr without a message.
    TSQLVar* Lookup(const QString& name);
    const TSQLVar* Lookup(const QString& name) const;

    // The statement with variables replaced by CAST literals (literal mode) or left as ":name"
    // parameters. A statement that mentions NULL is written with literals, but there only ":name"
    // occurrences are replaced: bare names in SQL statements are columns.
    QString SubstituteVariables(const QString& text, bool literalMode) const;
    QString VariableLiteral(const TSQLVar& var) const;
    QString ReplaceDateWords(const QString& text) const { return ::ReplaceDateWords(text, SQLDialect); }

    // Sets the named parameters of a prepared statement from the variables of those names: dates as
    // date-times, everything else as text that the server converts exactly.
    void BindParameters(TIBSQL& query) const;
    // Copies the current row's columns, by position, into the comma-separated variables.
    void StoreColumnValues(const QString& list, TIBSQL& query);
    // Copies each output column into the variable its name gives (less the last four characters when
    // stripSuffix is set).
    void StoreOutputsByName(TIBSQL& query, bool stripSuffix);
    // The variables the text mentions anywhere / as ":name", copied in store order.
    void CollectReferencedVariables(const QString& text, TInOutVar& target) const;
    void CollectParameterVariables(const QString& text, TInOutVar& target) const;
    QString PrefixVariableArguments(const QString& arguments) const;

    // The value text of a variable as the variable grid shows it ("Null", quoted text, dates).
    QString DisplayText(const TSQLVar& var) const;

private:
    void StoreColumn(TSQLVar& var, TIBSQL& query, int column);
    QString ResolveParamName(const QString& name, bool quoted) const;

    QList<TSQLVar> m_vars;
};
