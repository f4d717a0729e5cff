#include "tools/DoubleLiteral.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include <QByteArray>

namespace {

// The server's powers of ten: two table entries (each the double nearest its power) multiplied.
double PowerOfTen(int n)
{
    static const double upper[] = {1e0, 1e32, 1e64, 1e96, 1e128, 1e160, 1e192, 1e224, 1e256, 1e288};
    static const double lower[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
                                   1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21,
                                   1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31};
    return upper[n >> 5] * lower[n & 31];
}

// A decimal number as the server's reader takes it: the digits as written (without sign and
// point), the power of ten of the last digit, and whether the text has an exponent.
struct TDecimal {
    std::uint64_t digits = 0;
    int scale = 0;
    bool exponentForm = false;
};

constexpr std::uint64_t MaxDigits = std::uint64_t(std::numeric_limits<std::int64_t>::max());

// The server's reading of a decimal; nothing where it refuses it.
std::optional<double> Read(const TDecimal& d)
{
    if (d.digits > MaxDigits || d.scale < -308 || d.scale > 308)
        return std::nullopt;
    double v = 0;
    if (d.exponentForm) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, d.digits);
        // The sum is rounded at every step, as the server's is: this file is compiled without
        // contraction into fused multiply-adds.
        for (const char* p = buf; p < r.ptr; ++p) {
            v = v * 10;
            v = v + (*p - '0');
        }
    } else {
        v = double(std::int64_t(d.digits));
    }
    if (d.scale < 0)
        v = v / PowerOfTen(-d.scale);
    else if (d.scale > 0)
        v = v * PowerOfTen(d.scale);
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

// Parses [-]digits[.digits][e[+|-]digits]; false for anything else or too many digits.
bool Parse(std::string_view text, TDecimal& d, bool& negative)
{
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0;
    negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    bool any = false, point = false;
    int fraction = 0;
    d = TDecimal();
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            const unsigned digit = unsigned(c - '0');
            if (d.digits > (MaxDigits - digit) / 10)
                return false;
            d.digits = d.digits * 10 + digit;
            any = true;
            if (point)
                ++fraction;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any)
        return false;
    int exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        d.exponentForm = true;
        ++i;
        bool minus = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            minus = text[i++] == '-';
        bool exponentDigits = false;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            exponent = std::min(exponent * 10 + (text[i] - '0'), 100000);
            exponentDigits = true;
        }
        if (!exponentDigits)
            return false;
        if (minus)
            exponent = -exponent;
    }
    if (i != text.size())
        return false;
    d.scale = exponent - fraction;
    return true;
}

// The digits and scale of a value rounded to `precision` significant digits.
TDecimal Rounded(double v, int precision)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1);
    TDecimal d;
    bool negative = false;
    Parse(std::string_view(buf, size_t(r.ptr - buf)), d, negative);
    d.exponentForm = true;
    return d;
}

TDecimal Normalised(TDecimal d)
{
    while (d.digits != 0 && d.digits % 10 == 0) {
        d.digits /= 10;
        ++d.scale;
    }
    return d;
}

// The text of a normalised decimal in the exponent form.
QString ExponentText(const TDecimal& d)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, d.digits);
    const int n = int(r.ptr - buf);
    QString text = QString::fromLatin1(buf, 1);
    if (n > 1)
        text += QLatin1Char('.') + QLatin1StringView(buf + 1, n - 1);
    return text + QLatin1Char('e') + QString::number(d.scale + n - 1);
}

template <class T>
bool Same(T a, T b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A positive finite value of type T (double or float): what the server stores for a text is its
// reading rounded to T; a reading past the largest T is refused, not rounded down to it.
template <class T>
bool ReadsBack(const TDecimal& d, T value)
{
    const std::optional<double> v = Read(d);
    return v && *v <= double(std::numeric_limits<T>::max()) && Same(T(*v), value);
}

int SignificantDigits(const TDecimal& d)
{
    int n = 0;
    for (std::uint64_t x = Normalised(d).digits; x != 0; x /= 10)
        ++n;
    return n;
}

// A candidate near the value: its digits moved by `delta` units of the last place, trailing zeros
// dropped (the server sums the digits as written, so the text written is the one read).
TDecimal Candidate(const TDecimal& near, std::int64_t delta)
{
    return Normalised(TDecimal{near.digits + std::uint64_t(delta), near.scale, true});
}

// The shortest text near a positive finite value that the server reads back into it; empty when
// none of the texts tried does. `exponentForm`: a text with an exponent, which the server types
// DOUBLE PRECISION (a factor of a product must not be an exact numeric, or the product is one).
template <class T>
QString PlainText(T value, bool exponentForm = false)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    const std::string_view shortest(buf, size_t(r.ptr - buf));
    TDecimal d;
    bool negative = false;
    const bool parsed = Parse(shortest, d, negative);
    const int n = parsed ? SignificantDigits(d) : 17;
    // Where the server reads a value off, a text a digit or two shorter may give it back: a value
    // typed as 1.5e-300 is stored as the server read that text.
    for (int k = qMax(1, n - 2); k < n; ++k) {
        const TDecimal near = Rounded(double(value), k);
        for (const std::int64_t delta : {0, 1, -1}) {
            const TDecimal c = Candidate(near, delta);
            if (c.digits != 0 && ReadsBack(c, value))
                return ExponentText(c);
        }
    }
    if (parsed && !d.exponentForm && exponentForm) {
        d = Normalised(d);
        d.exponentForm = true;
        if (ReadsBack(d, value))
            return ExponentText(d);
    } else if (parsed && ReadsBack(d, value)) {
        return QString::fromLatin1(shortest.data(), qsizetype(shortest.size()));
    }
    // Longer texts, nearest first: up to 19 digits, the most the server sums.
    for (int k = n; k <= 19; ++k) {
        const TDecimal near = Rounded(double(value), k);
        for (std::int64_t delta = 0; delta <= 40; ++delta)
            for (const std::int64_t sign : {1, -1}) {
                if (delta == 0 && sign < 0)
                    continue;
                const TDecimal c = Candidate(near, sign * delta);
                if (c.digits != 0 && ReadsBack(c, value))
                    return ExponentText(c);
            }
    }
    return QString();
}

// The text of 2^e that reads back, empty when there is none.
QString PowerOfTwoText(int e)
{
    return PlainText(std::ldexp(1.0, e), true);
}

// The exact product: the value's odd integer mantissa times powers of two whose texts read back
// (two of them where one power has no such text, as below about 2^-976). The integer is a BIGINT
// literal below 2^53, which converts without rounding, and every partial product stays between the
// mantissa and the value, so no step rounds.
template <class T>
QString ProductText(T value)
{
    int e = 0;
    const double m = std::frexp(double(value), &e);   // value = m * 2^e, 0.5 <= m < 1
    std::int64_t mantissa = std::int64_t(std::ldexp(m, 53));
    e -= 53;
    while (mantissa % 2 == 0) {
        mantissa /= 2;
        ++e;
    }
    const QString head = mantissa == 1 ? QString() : QString::number(mantissa) + QLatin1Char('*');
    if (e == 0)
        return QString::number(mantissa);
    if (const QString p = PowerOfTwoText(e); !p.isEmpty())
        return head + p;
    for (int step = 0; step <= qAbs(e); ++step)
        for (const int a : {e / 2 + step, e / 2 - step}) {
            const int b = e - a;
            if ((a < 0) != (e < 0) || (b < 0) != (e < 0))
                continue;
            const QString pa = PowerOfTwoText(a), pb = PowerOfTwoText(b);
            if (!pa.isEmpty() && !pb.isEmpty())
                return head + pa + QLatin1Char('*') + pb;
        }
    return QString();
}

template <class T>
QString LiteralOf(T value)
{
    if (!std::isfinite(value)) {
        // No SQL text gives these; what the server holds is written as it is.
        char buf[16];
        const auto r = std::to_chars(buf, buf + sizeof buf, value);
        return QString::fromLatin1(buf, int(r.ptr - buf));
    }
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0e0") : QStringLiteral("0");
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    const T magnitude = std::fabs(value);
    QString text = PlainText(magnitude);
    if (text.isEmpty())
        text = ProductText(magnitude);
    return sign + text;
}

} // namespace

QString DoubleLiteral(double value)
{
    return LiteralOf(value);
}

QString FloatLiteral(float value)
{
    return LiteralOf(value);
}

std::optional<double> Firebird3LiteralValue(QStringView text)
{
    const QByteArray latin = text.toLatin1();
    TDecimal d;
    bool negative = false;
    if (!Parse(std::string_view(latin.constData(), size_t(latin.size())), d, negative))
        return std::nullopt;
    const std::optional<double> v = Read(d);
    if (!v)
        return std::nullopt;
    return negative ? -*v : *v;
}
