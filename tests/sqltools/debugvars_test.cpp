// The debugger's variable store and its conversions to SQL text.
#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <ibase.h>
#include "QtPrint.h"

#include "sqltools/DebugVars.h"
#include "support/DialogAnswers.h"
#include "support/CaseName.h"

namespace {

// A store with a few variables of every value class (dialect 3).
TInOutVar Store()
{
    // Dialect 3 makes TIMESTAMP and TIME date-like as well as DATE (see the IsDateLike checks
    // below), and the date, timestamp and time rows of kSubstCases rely on that.
    TInOutVar s;
    s.SQLDialect = 3;
    s.AddDebugVariable("X", "INTEGER", vkInput);
    s.AddDebugVariable("name", "VARCHAR(20)", vkInput);
    s.AddDebugVariable("D", "DATE", vkLocal);
    s.AddDebugVariable("TS", "TIMESTAMP", vkLocal);
    s.AddDebugVariable("T", "TIME", vkLocal);
    // A quoted name keeps its quotes and letter case, so this is a separate variable from an
    // unquoted MYVAR; the quoted_mixed_case_name row relies on MYVAR matching nothing.
    s.AddDebugVariable("\"MyVar\"", "integer", vkLocal);
    s.AddDebugVariable("N", "numeric(18,2)", vkLocal);
    s.AddDebugVariable("B", "boolean", vkLocal);
    s.AddDebugVariable("BIG", "bigint", vkOutput);
    s.AddDebugVariable("MEMO", "blob sub_type 1", vkLocal);
    s.AddDebugVariable("EMPTY", "integer", vkLocal);
    return s;
}

// One row of the substitution table: an optional assignment through SetDebugVariable, then one
// SubstituteVariables call on text and the exact output expected.
struct SubstCase {
    const char* name;
    const char* var;      // variable to set ("" for none)
    const char* value;
    bool isNull;
    const char* text;
    // True asks for every reference to become a cast literal; false is parameter mode, where names
    // stay as written except that text containing null turns colon names into literals (see the
    // two parameter rows).
    bool literal;
    const char* expected;
};

class Substitution : public ::testing::TestWithParam<SubstCase> {};

TEST_P(Substitution, Text)
{
    const SubstCase& c = GetParam();
    // Values are kept in the C locale whatever the user's locale: the literals must not follow it.
    const QLocale saved;
    // A German default locale writes a decimal comma, so any formatting that followed the locale
    // would produce "12,5" where the table expects "12.5".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Records the message boxes the store would raise, so a failing call reports into the recorder
    // instead of waiting on a dialog.
    ksntest::DialogAnswers answers;
    TInOutVar s = Store();
    // An empty var means no assignment; the ASSERT ends the case at once if the variable cannot be
    // set.
    if (*c.var)
        ASSERT_TRUE(s.SetDebugVariable(c.var, QString::fromUtf8(c.value), c.isNull));
    EXPECT_EQ(s.SubstituteVariables(QString::fromUtf8(c.text), c.literal), QString::fromUtf8(c.expected));
    QLocale::setDefault(saved);
}

// Worked numbers: day 38000 is 14-JAN-2004, and 37987.4375 is 01-JAN-2004 plus 0.4375 of a day
// (10.5 hours), so 10:30:00. 9007199254740993 is 2^53 + 1, which a double cannot hold, so the
// digits must pass through as text. Type names come out lower-cased, and an unquoted reference
// such as name matches the upper-cased NAME.
const SubstCase kSubstCases[] = {
    {"bare_name_literal", "X", "5", false, "X + 1", true, "cast(5 as integer) + 1"},
    {"colon_name_literal_drops_colon", "X", "5", false, ":X + 1", true, "cast(5 as integer) + 1"},
    {"quote_in_text_is_doubled", "NAME", "O'Neil", false, "name = 'x'", true, "cast('O''Neil' as varchar(20)) = 'x'"},
    {"date_without_time", "D", "38000", false, "D", true, "cast('14-JAN-2004' as date)"},
    {"timestamp_with_time", "TS", "37987.4375", false, "TS", true, "cast('01-JAN-2004 10:30:00' as timestamp)"},
    {"time_only", "T", "0.4375", false, "T", true, "cast('10:30:00' as time)"},
    {"decimal_comma_becomes_point", "N", "12,5", false, "N", true, "cast(12.5 as numeric(18,2))"},
    {"null_literal", "X", "", true, "X is null", true, "cast(null as integer) is null"},
    {"parameter_mode_keeps_colon_names", "X", "5", false, "insert into t values (:X, X)", false,
     "insert into t values (:X, X)"},
    {"null_forces_literals_for_colon_names_only", "X", "5", false, "update t set x = null where x = :X", false,
     "update t set x = null where x = cast(5 as integer)"},
    {"names_in_strings_and_comments_untouched", "X", "5", false, "X || 'X' /* X */", true,
     "cast(5 as integer) || 'X' /* X */"},
    {"quoted_mixed_case_name", "\"MyVar\"", "7", false, "\"MyVar\" + MYVAR", true, "cast(7 as integer) + MYVAR"},
    {"numeric_value_holding_sql_text_is_a_string", "X", "1) from rdb$database; drop table t; --", false, "X", true,
     "cast('1) from rdb$database; drop table t; --' as integer)"},
    {"boolean_is_a_string_in_the_cast", "B", "TRUE", false, "B", true, "cast('TRUE' as boolean)"},
    {"bigint_beyond_double_stays_exact", "BIG", "9007199254740993", false, "BIG", true,
     "cast(9007199254740993 as bigint)"},
    {"blob_text_is_a_string", "MEMO", "a'b", false, "MEMO", true, "cast('a''b' as blob sub_type 1)"},
    {"exponent_is_a_plain_number", "N", "-1.5e3", false, "N", true, "cast(-1.5e3 as numeric(18,2))"},
    {"whole_words_only", "X", "5", false, "XX + X1 + T.X", true, "XX + X1 + T.X"},
};

INSTANTIATE_TEST_SUITE_P(Conversions, Substitution, ::testing::ValuesIn(kSubstCases), ksntest::CaseName());

TEST(DebugVars, NamesAreNormalized)
{
    ksntest::DialogAnswers answers;
    TInOutVar s;
    // Surrounding spaces and the CR/LF are stripped and the unquoted name upper-cased to MYVAR;
    // the type is lower-cased.
    s.AddDebugVariable(" MyVar\r\n", "Integer", vkInput);
    // Not a duplicate of MYVAR: the quoted name is kept as it is, quotes included.
    s.AddDebugVariable("\"MyVar\"", "integer", vkLocal);
    EXPECT_EQ(s[0].Name, "MYVAR");
    EXPECT_EQ(s[0].VarType, "integer");
    EXPECT_TRUE(s[0].IsNull);
    EXPECT_TRUE(s[0].Watched);
    EXPECT_EQ(s[1].Name, "\"MyVar\"");
    // Unquoted lookups ignore letter case; a quoted lookup must match the stored quoted text
    // exactly, so "\"MYVAR\"" finds neither variable.
    EXPECT_TRUE(s.VariableExists("myvar"));
    EXPECT_TRUE(s.VariableExists("\"MyVar\""));
    EXPECT_FALSE(s.VariableExists("\"MYVAR\""));
    // Adding and VariableExists never report; the two calls below do, one message each for a
    // missing name.
    EXPECT_TRUE(answers.Messages().isEmpty());

    EXPECT_FALSE(s.SetDebugVariable("Nope", "1", false));
    EXPECT_EQ(s.FindVariable("OTHER"), nullptr);
    ASSERT_EQ(answers.Messages().size(), 2);
    EXPECT_EQ(answers.Messages()[0].Text, "Variable Nope not found!");
    EXPECT_EQ(answers.Messages()[1].Text, "Variable OTHER not found!");
}

TEST(DebugVars, ValueClassesAndDates)
{
    // The second argument is the dialect: DATE is date-like in both dialects, TIMESTAMP only in
    // dialect 3.
    EXPECT_TRUE(IsDateLike("date", 1));
    EXPECT_TRUE(IsDateLike("date", 3));
    EXPECT_FALSE(IsDateLike("timestamp", 1));
    EXPECT_TRUE(IsDateLike("timestamp", 3));
    EXPECT_TRUE(IsDateLike("time", 3));
    EXPECT_FALSE(IsDateLike("varchar(10)", 3));
    EXPECT_TRUE(IsCharType("character varying(3)"));

    // A round trip through the day number keeps the 250 ms, and the literal writes the fraction
    // with four digits as .2500.
    const QDateTime dt(QDate(2004, 1, 1), QTime(10, 30, 1, 250), QTimeZone::utc());
    EXPECT_EQ(DaysToWallClock(WallClockToDays(dt)), dt);
    EXPECT_EQ(FormatDateLiteral(DaysText(WallClockToDays(dt)), false), "01-JAN-2004 10:30:01.2500");
    // An ISO date with no time part gives a literal without a time.
    EXPECT_EQ(FormatDateLiteral("2004-12-31", false), "31-DEC-2004");
    // True asks for the time only: 1.5 days drops its whole day and 0.5 of a day is 12:00:00.
    EXPECT_EQ(FormatDateLiteral("1.5", true), "12:00:00");
    // Text that is neither a number nor a readable date throws.
    EXPECT_THROW(FormatDateLiteral("soon", false), EDebugConvertError);
    // In dialect 1, quoted 'now' and 'today' words become casts to date whatever their quote kind
    // or letter case; dialect 3 leaves the text alone.
    EXPECT_EQ(ReplaceDateWords("x = 'NOW' and y = \"today\"", 1),
              "x = cast('now' as date) and y = cast('today' as date)");
    EXPECT_EQ(ReplaceDateWords("x = 'now'", 3), "x = 'now'");
}

// The server keeps times to 1/10,000 s: a value keeps them through its day number (in every year the
// server knows), its literal, the text a parameter is bound with and the text the grid shows.
TEST(DebugVars, TimesKeepTheServersTenThousandthsOfASecond)
{
    // sqlType is the parameter type the value is bound to, 0 in rows that keep the variable's own
    // type; literal is the expected FormatDateLiteral text, nullptr where the row checks none.
    const struct {
        const char* name;
        const char* value;
        const char* type;
        int sqlType;
        const char* serverText;
        const char* literal;
    } cases[] = {
        {"timestamp", "1999-12-31 23:59:59.9999", "timestamp", 0, "1999-12-31 23:59:59.9999", "31-DEC-1999 23:59:59.9999"},
        {"last day the server knows", "9999-12-31 23:59:59.9999", "timestamp", 0, "9999-12-31 23:59:59.9999",
         "31-DEC-9999 23:59:59.9999"},
        {"first day", "0001-01-01 00:00:00.0001", "timestamp", 0, "0001-01-01 00:00:00.0001", "01-JAN-0001 00:00:00.0001"},
        {"time", "13:14:15.1234", "time", 0, "13:14:15.1234", "13:14:15.1234"},
        {"whole seconds", "13:14:15", "time", 0, "13:14:15.0000", "13:14:15"},
        {"timestamp to a time parameter", "1999-12-31 23:59:59.9999", "timestamp", SQL_TYPE_TIME, "23:59:59.9999", nullptr},
        {"timestamp to a date parameter", "1999-12-31 23:59:59.9999", "timestamp", SQL_TYPE_DATE, "1999-12-31", nullptr},
        {"time to a timestamp parameter", "13:14:15.1234", "time", SQL_TIMESTAMP, "1899-12-30 13:14:15.1234", nullptr},
        {"date to a text parameter", "2004-02-29", "date", SQL_VARYING, "2004-02-29", "29-FEB-2004"},
    };
    // A time alone has day number 0, so binding it to a timestamp gives 1899-12-30. Server text
    // always carries four fraction digits, while a literal drops a zero fraction ("whole
    // seconds").
    for (const auto& c : cases) {
        // Value text goes to a day number and back to the stored text form that a variable's Value
        // holds.
        const QString stored = DaysText(ValueToDays(c.value));
        EXPECT_EQ(ServerDateText(stored, c.type, 3, c.sqlType), c.serverText) << c.name;
        if (c.literal)
            EXPECT_EQ(FormatDateLiteral(stored, QString(c.type) == "time"), c.literal) << c.name;
    }

    TInOutVar s;
    s.SQLDialect = 3;
    s.AddDebugVariable("TM", "time", vkLocal);
    s.AddDebugVariable("TS", "timestamp", vkLocal);
    s.SetDebugVariable("TM", DaysText(ValueToDays("13:14:15.1234")), false);
    s.SetDebugVariable("TS", DaysText(ValueToDays("1999-12-31 23:59:59.9999")), false);
    // The grid and LocalDateTimeText follow the current locale, so the expected fraction is built
    // with its decimal point.
    const QString point = QLocale().decimalPoint();
    EXPECT_TRUE(s.DisplayText(*s.Lookup("TM")).contains("13:14:15" + point + "1234")) << s.DisplayText(*s.Lookup("TM")).toStdString();
    const QString shown = LocalDateTimeText(ValueToDays(s.Lookup("TS")->Value));
    EXPECT_TRUE(shown.contains("59" + point + "9999")) << shown.toStdString();
    // ReadLocalDateTime reads the locale text back to a day number without losing the
    // ten-thousandths, so the server text matches the original value.
    EXPECT_EQ(ServerDateText(DaysText(ReadLocalDateTime(shown)), "timestamp", 3, 0), "1999-12-31 23:59:59.9999");
    // Without a fraction the locale's own text, as before.
    const double whole = ValueToDays("2004-01-02 10:30:00");
    EXPECT_EQ(LocalDateTimeText(whole), QLocale().toString(QDateTime(QDate(2004, 1, 2), QTime(10, 30)), QLocale::ShortFormat));
    // The whole-second text also reads back to exactly the same day number.
    EXPECT_EQ(ReadLocalDateTime(LocalDateTimeText(whole)), whole);
}

TEST(DebugVars, CollectorsAndArgumentPrefixes)
{
    ksntest::DialogAnswers answers;
    TInOutVar s = Store();
    TInOutVar referenced, parameters;
    // The referenced list comes out in the store's order, not the order of the names in the text.
    s.CollectReferencedVariables("select x from t where n = :NAME", referenced);
    QStringList names;
    for (const TSQLVar& v : referenced)
        names << v.Name;
    // A plain substring test: T and N are found inside other words as well.
    EXPECT_EQ(names, QStringList({"X", "NAME", "T", "N"}));
    // Only colon-prefixed occurrences count here, but :N still matches inside :NAME.
    s.CollectParameterVariables("select x from t where n = :NAME", parameters);
    // ":N" is part of ":NAME": the extra variable only becomes an unused input of a fallback procedure.
    ASSERT_EQ(parameters.Count(), 2);
    EXPECT_EQ(parameters[0].Name, "NAME");
    EXPECT_EQ(parameters[1].Name, "N");
    // Arguments are split on commas outside quotes and parentheses and then trimmed; known
    // variable names gain a colon, while names with a colon already, literals, unknown names and
    // expressions stay as they are, so f(x, 1) keeps its inner space.
    EXPECT_EQ(s.PrefixVariableArguments(" x, 'a,b' , 5, :n, other, f(x, 1)"), ":x,'a,b',5,:n,other,f(x, 1)");
}

} // namespace
