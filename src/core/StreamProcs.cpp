/*
 * Reads and writes the workbench's binary stream values and stores string lists on node trees;
 * each reader pairs with the writer of the same name, so the byte layouts of the two must change
 * together.
 */
#include "StreamProcs.h"

#include <QtEndian>

#include "platform/clx/IniFiles.h"
#include "qelXMLTree.h"

void WriteStreamString(QIODevice& stream, const QByteArray& bytes)
{
    QByteArray out = bytes;
    // A byte 0 inside the text would end the string early on reading, so it becomes a blank:
    // "a\0b" is written as "a b" and then 0.
    out.replace('\0', ' ');
    out.append('\0');
    stream.write(out);
}

void WriteStreamString(QIODevice& stream, const QString& text)
{
    WriteStreamString(stream, text.toUtf8());
}

void WriteStreamText(QIODevice& stream, const QString& text)
{
    stream.write(text.toUtf8());
}

void WriteStreamInteger(QIODevice& stream, qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    stream.write(bytes, 4);
}

void WriteStreamStrings(QIODevice& stream, const QStringList& list)
{
    WriteStreamInteger(stream, qint32(list.size()));
    for (const QString& s : list)
        WriteStreamString(stream, s);
}

QByteArray ReadStreamBytes(QIODevice& stream)
{
    QByteArray out;
    for (;;) {
        // Peeking and then skipping only what was used leaves the stream just past the terminator,
        // ready for the next value.
        const QByteArray chunk = stream.peek(4096);
        if (chunk.isEmpty())
            return out;
        const qsizetype zero = chunk.indexOf('\0');
        if (zero >= 0) {
            out += chunk.left(zero);
            stream.skip(zero + 1);
            return out;
        }
        out += chunk;
        stream.skip(chunk.size());
    }
}

QString ReadStreamString(QIODevice& stream)
{
    return DecodeFileText(ReadStreamBytes(stream));
}

qint32 ReadStreamInteger(QIODevice& stream)
{
    const QByteArray bytes = stream.peek(4);
    if (bytes.size() < 4)
        return 0;
    stream.skip(4);
    return qFromLittleEndian<qint32>(bytes.constData());
}

void ReadStreamStrings(QIODevice& stream, QStringList& list)
{
    list.clear();
    const qint32 count = ReadStreamInteger(stream);
    // Every string takes at least its terminating byte, so a count beyond the remaining bytes is a lie.
    const qint64 remaining = stream.bytesAvailable();
    if (count < 0 || count > remaining)
        throw EStreamError(QStringLiteral("Invalid string count %1 in the stream (%2 bytes remain)")
                               .arg(count).arg(remaining));
    list.reserve(count);
    for (qint32 i = 0; i < count; ++i)
        list.append(ReadStreamString(stream));
}

void SaveStringsToXML(TqelXMLNode* node, const QStringList& list)
{
    if (!node)
        return;
    node->AddAttribute(QStringLiteral("ItemsCount"), int(list.size()));
    for (int i = 0; i < list.size(); ++i)
        node->AddChild(QStringLiteral("Item"), list[i])->AddAttribute(QStringLiteral("Index"), QString::number(i));
}

void LoadStringsFromXML(const TqelXMLNode* node, QStringList& list)
{
    list.clear();
    if (!node)
        return;
    // ItemsCount and the Index attributes are not read; the children's order alone sets the list's
    // order.
    for (TqelXMLNode* c = node->FirstChild(); c; c = c->NextSibling())
        list.append(c->Value().toString());
}
