// The model of how Firebird 3 reads numeric literals, held against the server itself: every text is
// read by the server (CAST to DOUBLE PRECISION) and by the model; both refuse it or both give the
// same bits. The texts are those the extractor may write and their near misses.
#include <QList>
#include <charconv>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"
#include "support/DbFixture.h"
#include "tools/DoubleLiteral.h"

namespace {

std::optional<double> ServerReads(ksntest::TempDatabase& db, const QString& text)
{
    TIBTransaction tr(&db.Db());
    tr.StartTransaction();
    TIBSQL q(&db.Db());
    q.SetTransaction(&tr);
    q.SetParamCheck(false);
    std::optional<double> v;
    try {
        q.SetSQL(QStringLiteral("select cast(%1 as double precision) from rdb$database").arg(text));
        q.ExecQuery();
        v = q.Field(0).AsDouble();
    } catch (const EIBError&) {
        // refused: "numeric value is out of range", or a token the parser does not take
    }
    tr.Commit();
    return v;
}

QString Shortest(double v, std::chars_format format = std::chars_format::general, int precision = -1)
{
    char buf[64];
    const auto r = precision < 0 ? std::to_chars(buf, buf + sizeof buf, v, format)
                                 : std::to_chars(buf, buf + sizeof buf, v, format, precision);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

QString Bits(std::optional<double> v)
{
    if (!v)
        return QStringLiteral("refused");
    quint64 b = 0;
    std::memcpy(&b, &*v, 8);
    return QString::number(b, 16);
}

TEST(DoubleLiteral, Firebird3ReadsLiteralsAsModelled)
{
    QStringList texts = {
        "1.5e-300", "1.4999999999999998e-300", "2.2250738585072014e-308", "1e-308", "1.0e-308", "10e-309",
        "0.1e309", "1e309", "1.7976931348623157e308", "17976931348623157e292", "4.9e-324", "0.1", "0.30000000000000004",
        "1234567890123456789e0", "12345678901234567890e0", "9223372036854775807", "9223372036854775808",
        "0.1234567890123456789", "0.1234567890123456789e0", "123456789012345680000", "1e+20", "-0e0", "1e-307",
    };
    // Shortest and longer texts of values over the whole range, and of values a user types.
    std::mt19937_64 rng(20261215);
    for (int i = 0; i < 150; ++i) {
        quint64 b = rng() & 0x7FFFFFFFFFFFFFFFull;
        double v = 0;
        std::memcpy(&v, &b, 8);
        if (!std::isfinite(v))
            continue;
        texts << Shortest(v) << Shortest(v, std::chars_format::scientific, 18);
    }
    std::uniform_real_distribution<double> exponent(-30, 30);
    for (int i = 0; i < 60; ++i) {
        const double v = std::pow(10.0, exponent(rng));
        texts << Shortest(v) << Shortest(v, std::chars_format::fixed, 6);
    }
    ksntest::TempDatabase db;
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(Bits(Firebird3LiteralValue(text)), Bits(ServerReads(db, text)));
    }
}

} // namespace
