#pragma once
// SQL texts of floating-point values that Firebird 3 reads back into the very same bits, for the
// INSERT statements of an extracted script.
//
// Firebird 3 does not round decimal text correctly. It sums the digits of a literal in a double
// (an exact numeric literal without exponent: in a 64-bit integer, converted once), then divides or
// multiplies by 10^n taken as the product of two table entries, 10^(32*(n/32)) * 10^(n%32). It refuses
// a literal whose digits pass 2^63 - 1 or whose last digit stands below 10^-308 or above 10^308,
// also inside CAST from a string. So the shortest text that gives a double back under correct
// rounding is often read a unit of the last place off (where it has 17 digits, or an exponent past
// 22), and refused for every value below about 1e-292 that needs 17 digits.
//
// The texts are chosen by reading each candidate the server's way: the shortest text that reads
// back; else a text of up to 19 digits near the value that does; else an exact product of an integer
// and powers of two (each factor a text that reads back, the product exact in binary), which carries
// every finite value, subnormal ones included.
#include <QString>
#include <QStringView>
#include <optional>

// The text of a DOUBLE PRECISION value.
QString DoubleLiteral(double value);
// The text of a FLOAT value (read as a double, then rounded to single precision on assignment, where
// a double past the largest float is refused).
QString FloatLiteral(float value);

// What Firebird 3 makes of a numeric literal (digits with an optional point, an optional exponent,
// an optional leading "-") as a DOUBLE PRECISION value; nothing when it refuses it.
std::optional<double> Firebird3LiteralValue(QStringView text);
