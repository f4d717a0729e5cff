#pragma once
// Text conversion between QString and the bytes of a connection character set. This is the one place
// where bytes from or to the server become text (UTF8, UNICODE_FSS, NONE and OCTETS as UTF-8; other
// character sets by name through Qt's converters).
#include <QByteArray>
#include <QString>

namespace IBCharset {

// The Firebird name of a character-set id (RDB$CHARACTER_SET_ID), or an empty string.
QString NameOfId(int id);
// The widest character of a character-set id, in bytes (1 for single-byte sets).
int MaxBytesPerChar(int id);
// Decodes bytes of the named Firebird character set.
QString Decode(const QByteArray& bytes, const QString& charset);
// Encodes text into the named Firebird character set.
QByteArray Encode(const QString& text, const QString& charset);
// The position in the text of the first character the named character set cannot hold (encoding
// would put a substitute byte in its place), or -1 when it holds every one.
qsizetype FirstUnencodable(const QString& text, const QString& charset);
// The character that begins at `at`, as a message names it: "€" (U+20AC).
QString DescribeCharacter(const QString& text, qsizetype at);
// True when Qt can convert the named character set exactly (otherwise UTF-8 is used).
bool IsKnown(const QString& charset);
// True when the named set is one of characters that this layer converts as that set: UTF8,
// UNICODE_FSS, and the sets Qt has a converter for; false for NONE, OCTETS and sets that are only
// passed on as UTF-8.
bool HasConverter(const QString& charset);

} // namespace IBCharset
