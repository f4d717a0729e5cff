// The display formats of result views: number pictures, date pictures, the defaults of empty formats
// and which format a column type takes.
#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

#include "sqltools/GridDisplayFormats.h"
#include "support/CaseName.h"

#include <ibase.h>

namespace {

class GridFormats : public testing::Test {
protected:
    // Separators and names of the pictures' output come from the locale: fix one.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

struct NumberCase {
    const char* name;
    const char* format;
    double value;
    const char* text;
};

const NumberCase kNumbers[] = {
    {"two fixed decimals", "0.00", 45000, "45000.00"},
    {"thousands and two decimals", "#,##0.00", 1234567.891, "1,234,567.89"},
    {"thousands of a small value", "#,##0.00", 12.5, "12.50"},
    {"optional decimals drop trailing zeros", "0.##", 12.5, "12.5"},
    {"optional decimals of an integer", "0.##", 12, "12"},
    {"rounding up carries", "0.0", 9.96, "10.0"},
    {"no integer zero shows a bare fraction", "#.##", 0.5, ".5"},
    {"leading zeros", "00000", 42, "00042"},
    {"minus sign in front of the prefix", "$#,##0", -1234, "-$1,234"},
    {"negative section without a sign", "0.00;(0.00)", -3.5, "(3.50)"},
    {"zero section", "0.00;-0.00;\"none\"", 0, "none"},
    {"negative rounding to zero has no sign", "0.0", -0.04, "0.0"},
    {"quoted text kept", "0 \"pcs.\"", 7, "7 pcs."},
    {"exponent", "0.00E+00", 12345, "1.23E+04"},
    {"negative exponent", "0.0E-0", 0.00123, "1.2E-3"},
};

class GridNumberFormats : public GridFormats, public testing::WithParamInterface<NumberCase> {};

TEST_P(GridNumberFormats, FormatsByThePicture)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(TGridDisplayFormats::FormatNumber(c.format, c.value).toStdString(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Pictures, GridNumberFormats, testing::ValuesIn(kNumbers), ksntest::CaseName());

TEST_F(GridFormats, DatePictures)
{
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
    const struct {
        const char* format;
        const char* text;
    } cases[] = {
        {"dd.mm.yyyy", "05.03.2024"},
        {"d/m/yy", "5/3/24"},
        {"DD.MM.YYYY hh:nn:ss", "05.03.2024 14:07:09"},
        {"hh:mm", "14:07"},              // minutes right after an hour
        {"yyyy-mm-dd hh:mm:ss.zzz", "2024-03-05 14:07:09.045"},
        {"ddd, d mmm yyyy", "Tue, 5 Mar 2024"},
        {"dddd mmmm", "Tuesday March"},
        {"h:nn am/pm", "2:07 pm"},
        {"\"day\" d", "day 5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TGridDisplayFormats::FormatDateTime(c.format, t).toStdString(), c.text) << c.format;
}

TEST_F(GridFormats, ColumnTypeChoosesTheFormat)
{
    const TGridDisplayFormats f("#,##0", "0.000", "dd.mm.yyyy");
    // Integers by the integer format; exact numerics with a scale, 64-bit integers and floats by the
    // float format; dates, times and time stamps by the date format; text and blobs by none.
    EXPECT_EQ(f.Text(QVariant(qint64(12345)), {SQL_LONG, 0}), "12,345");
    EXPECT_EQ(f.Text(QVariant(45000.5), {SQL_LONG, -2}), "45000.500");
    EXPECT_EQ(f.Text(QVariant(qint64(3000000000)), {SQL_INT64, 0}), "3000000000.000");
    EXPECT_EQ(f.Text(QVariant(2.25), {SQL_DOUBLE, 0}), "2.250");
    EXPECT_EQ(f.Text(QVariant(QDate(2024, 12, 31)), {SQL_TYPE_DATE, 0}), "31.12.2024");
    EXPECT_EQ(f.Text(QVariant(QDateTime(QDate(1988, 12, 28), QTime(0, 0))), {SQL_TIMESTAMP, 0}), "28.12.1988");
    EXPECT_TRUE(f.Text(QVariant(QStringLiteral("abc")), {SQL_VARYING, 0}).isNull());
    EXPECT_TRUE(f.Text(QVariant(QByteArray("\x01\x02")), {SQL_BLOB, 0}).isNull());
    EXPECT_TRUE(f.Text(QVariant(), {SQL_LONG, 0}).isNull());   // NULL keeps the view's own text
    // Without a column type, the value's type decides (in-memory results).
    EXPECT_EQ(f.Text(QVariant(7), {}), "7");
    EXPECT_EQ(f.Text(QVariant(1.5), {}), "1.500");
    EXPECT_EQ(f.Text(QVariant(QDate(2024, 1, 2)), {}), "02.01.2024");
    EXPECT_TRUE(TGridDisplayFormats::IsRightAligned({SQL_TIMESTAMP, 0}));
    EXPECT_FALSE(TGridDisplayFormats::IsRightAligned({SQL_TEXT, 0}));
}

TEST_F(GridFormats, ChangedFormatTakesEffectAtOnce)
{
    // A format changed after values were shown (the options applied again) is the one used next,
    // in the same object and in a copy taken before the change.
    TGridDisplayFormats f("0", "0.0", QString());
    EXPECT_EQ(f.Text(QVariant(1234.5), {SQL_DOUBLE, 0}), "1234.5");
    EXPECT_EQ(f.Text(QVariant(qint64(-7)), {SQL_LONG, 0}), "-7");
    const TGridDisplayFormats before = f;
    f.FloatFormat = QStringLiteral("#,##0.00;(#,##0.00)");
    f.IntegerFormat = QString();
    EXPECT_EQ(f.Text(QVariant(-1234.5), {SQL_DOUBLE, 0}), "(1,234.50)");
    EXPECT_TRUE(f.Text(QVariant(qint64(-7)), {SQL_LONG, 0}).isNull());
    EXPECT_EQ(before.Text(QVariant(1234.5), {SQL_DOUBLE, 0}), "1234.5");
    EXPECT_EQ(before.Text(QVariant(qint64(-7)), {SQL_LONG, 0}), "-7");
}

TEST_F(GridFormats, EmptyFormatsShowDefaults)
{
    const TGridDisplayFormats f;
    // Numbers keep the data layer's own text (exact numerics with their scale).
    EXPECT_TRUE(f.Text(QVariant(45000.0), {SQL_LONG, -2}).isNull());
    EXPECT_TRUE(f.Text(QVariant(qint64(5)), {SQL_SHORT, 0}).isNull());
    // Dates never show as raw ISO text: the locale's short date with a four-digit year.
    EXPECT_EQ(f.Text(QVariant(QDate(2024, 12, 31)), {SQL_TYPE_DATE, 0}), "12/31/2024");
    EXPECT_EQ(f.Text(QVariant(QDateTime(QDate(1988, 12, 28), QTime(0, 0))), {SQL_TIMESTAMP, 0}), "12/28/1988");
    EXPECT_EQ(f.Text(QVariant(QDateTime(QDate(2024, 12, 31), QTime(10, 11, 12))), {SQL_TIMESTAMP, 0}),
              "12/31/2024 10:11:12");
    EXPECT_EQ(f.Text(QVariant(QTime(10, 11, 12)), {SQL_TYPE_TIME, 0}), "10:11:12");
}

} // namespace
