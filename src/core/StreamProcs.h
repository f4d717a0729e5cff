#pragma once
// Binary stream helpers for the workbench's own data files, and string lists in the node tree.
//
// Formats: a zero-terminated string is its bytes (UTF-8) and one byte 0; an integer is 4 bytes,
// little-endian, signed; a string list is an integer count and that many zero-terminated strings.
// Files written by older versions hold 8-bit text; such bytes are read as Latin-1, so none is lost.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "platform/clx/MessageError.h"

class TqelXMLNode;

// A stream that lies about what it holds (a count larger than the bytes that remain, or negative).
class EStreamError : public EMessageError {
public:
    using EMessageError::EMessageError;
};

// The text's bytes with every byte 0 written as a blank, then one byte 0.
void WriteStreamString(QIODevice& stream, const QString& text);
void WriteStreamString(QIODevice& stream, const QByteArray& bytes);
// The characters only, no terminator.
void WriteStreamText(QIODevice& stream, const QString& text);
void WriteStreamInteger(QIODevice& stream, qint32 value);
// The count, then each string.
void WriteStreamStrings(QIODevice& stream, const QStringList& list);

// The bytes before the next byte 0 (which is consumed), or to the end of the stream.
QString ReadStreamString(QIODevice& stream);
QByteArray ReadStreamBytes(QIODevice& stream);
// 4 bytes when at least 4 remain; otherwise reads nothing and gives 0.
qint32 ReadStreamInteger(QIODevice& stream);
// Clears the list, reads the count and that many strings. A count that is negative or larger than the
// bytes that remain raises EStreamError before anything is allocated.
void ReadStreamStrings(QIODevice& stream, QStringList& list);

// Nothing for a null node; otherwise attribute "ItemsCount" and per string a child "Item" (value: the
// string; attribute "Index": its 0-based position as text).
void SaveStringsToXML(TqelXMLNode* node, const QStringList& list);
// Clears the list; then, for a node, the value of every child as text, in order.
void LoadStringsFromXML(const TqelXMLNode* node, QStringList& list);
