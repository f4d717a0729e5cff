/*
 * Turns the "line N, column M" of a server error into a caret in the editor's text, and puts those
 * numbers into the message. ServerErrorPosition parses the position. StatementOffsetOf walks the
 * lines and converts the byte column into a character offset. CaretOfOffset turns that offset into
 * a line and column of the statement, or of the body alone once BodyOffset has found where the
 * body starts. MessageWithUserPositions applies the caller's mapping to every position the message
 * names.
 */
#include "sqltools/ServerErrorCaret.h"

#include <QRegularExpression>
#include <QStringList>

#include "platform/ibx/IBCharset.h"

namespace {

// The character index in a line of the server's 1-based byte column (the line encoded in the
// connection's character set); past the end of the line it is the line's end.
int CharIndexOfByteColumn(const QString& line, int byteColumn, const QString& charset)
{
    // The encoded widths are added up, and the loop stops at the character whose bytes reach
    // byteColumn. For "éa" in UTF-8, é takes 2 bytes: column 1 or 2 gives index 0 and column 3
    // gives index 1.
    int bytes = 0;
    int i = 0;
    while (i < line.size()) {
        // A surrogate pair is encoded as one unit, so a character outside the BMP counts its real
        // byte length.
        const int width = line[i].isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
        const int next = bytes + int(IBCharset::Encode(line.mid(i, width), charset).size());
        if (next >= byteColumn)
            break;
        bytes = next;
        i += width;
    }
    return i;
}

// Where the body starts in the statement: its last occurrence, else the line after the first "begin".
int BodyOffset(const QString& statement, const QString& body)
{
    if (!body.isEmpty()) {
        // The last occurrence is taken when the body text appears more than once in the statement.
        const int at = int(statement.lastIndexOf(body));
        if (at >= 0)
            return at;
    }
    int lineStart = 0;
    // The fallback looks for a line that is only "begin", in any letter case and with blanks
    // ignored. It returns the start of the next line, or the statement's end when "begin" is the
    // last line.
    while (lineStart <= statement.size()) {
        int feed = statement.indexOf(QLatin1Char('\n'), lineStart);
        const int end = feed < 0 ? int(statement.size()) : feed;
        if (statement.mid(lineStart, end - lineStart).trimmed().compare(QLatin1String("begin"), Qt::CaseInsensitive) == 0)
            return feed < 0 ? int(statement.size()) : feed + 1;
        if (feed < 0)
            break;
        lineStart = feed + 1;
    }
    return -1;
}

const QRegularExpression& PositionPattern()
{
    static const QRegularExpression position(
        QStringLiteral("(?:^|[^A-Za-z0-9_$])line:?\\s+(\\d+)\\s*,\\s*col(?:umn)?:?\\s+(\\d+)"));
    return position;
}

TErrorCaret PositionOfMatch(const QRegularExpressionMatch& m)
{
    TErrorCaret result;
    result.Line = m.captured(1).toInt();
    result.Column = m.captured(2).toInt();
    result.Found = true;
    return result;
}

} // namespace

TErrorCaret ServerErrorPosition(const QString& message)
{
    const QRegularExpressionMatch m = PositionPattern().match(message);
    return m.hasMatch() ? PositionOfMatch(m) : TErrorCaret{};
}

int StatementOffsetOf(const TErrorCaret& at, const QString& statement, const QString& charset)
{
    if (!at.Found || at.Line < 1)
        return -1;
    int lineStart = 0;
    for (int line = 1; line < at.Line; ++line) {
        const int feed = int(statement.indexOf(QLatin1Char('\n'), lineStart));
        if (feed < 0)
            return -1;
        lineStart = feed + 1;
    }
    int lineEnd = int(statement.indexOf(QLatin1Char('\n'), lineStart));
    if (lineEnd < 0)
        lineEnd = int(statement.size());
    QString line = statement.mid(lineStart, lineEnd - lineStart);
    // A carriage return before the line feed is not part of the line, so it adds no bytes.
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    // A column of zero or below is clamped to 1, the start of the line.
    return lineStart + CharIndexOfByteColumn(line, qMax(1, at.Column), charset);
}

TErrorCaret CaretOfOffset(const QString& text, int offset)
{
    TErrorCaret caret;
    caret.Found = true;
    // For "ab\ncd" and offset 4, the text before holds one line feed, so the line is 2; the last
    // line feed is at 2, so the column is 2. With no line feed the column is offset + 1.
    const QStringView before = QStringView(text).left(offset);
    caret.Line = int(before.count(QLatin1Char('\n'))) + 1;
    caret.Column = offset - int(before.lastIndexOf(QLatin1Char('\n')));
    return caret;
}

TErrorCaret StatementErrorCaret(const QString& message, const QString& statement, const QString& charset)
{
    return StatementCaretOf(ServerErrorPosition(message), statement, charset);
}

TErrorCaret BodyErrorCaret(const QString& message, const QString& statement, const QString& body,
                           const QString& charset)
{
    return BodyCaretOf(ServerErrorPosition(message), statement, body, charset);
}

TErrorCaret StatementCaretOf(const TErrorCaret& at, const QString& statement, const QString& charset)
{
    const int offset = StatementOffsetOf(at, statement, charset);
    return offset < 0 ? TErrorCaret{} : CaretOfOffset(statement, offset);
}

TErrorCaret BodyCaretOf(const TErrorCaret& at, const QString& statement, const QString& body, const QString& charset)
{
    const int offset = StatementOffsetOf(at, statement, charset);
    const int bodyAt = BodyOffset(statement, body);
    // A position before the body, such as the header or declarations, gives not found.
    if (offset < 0 || bodyAt < 0 || offset < bodyAt)
        return {};
    const QString fromBody = statement.mid(bodyAt);
    int inBody = offset - bodyAt;
    // The offset is clamped to the body's end only when the body stands verbatim at bodyAt, so the
    // closing "end" lands there; the "begin" fallback is never clamped.
    if (!body.isEmpty() && fromBody.startsWith(body))
        inBody = qMin(inBody, int(body.size()));
    return CaretOfOffset(fromBody, inBody);
}

QString MessageWithUserPositions(const QString& message, const std::function<TErrorCaret(const TErrorCaret&)>& where,
                                 int* rewritten)
{
    QString result;
    int copied = 0;
    int count = 0;
    QRegularExpressionMatchIterator it = PositionPattern().globalMatch(message);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // A position the mapping cannot place is skipped, and its text goes out unchanged with the
        // next copied span.
        const TErrorCaret user = where(PositionOfMatch(m));
        if (!user.Found)
            continue;
        // The numbers only: the words around them ("line 7, column 23", "line: 8, col: 1") stay.
        result += message.mid(copied, m.capturedStart(1) - copied) + QString::number(user.Line);
        result += message.mid(m.capturedEnd(1), m.capturedStart(2) - m.capturedEnd(1)) + QString::number(user.Column);
        copied = int(m.capturedEnd(2));
        ++count;
    }
    if (rewritten)
        *rewritten = count;
    return result + message.mid(copied);
}
