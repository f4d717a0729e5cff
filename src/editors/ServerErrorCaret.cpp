/*
 * Reads the "line N, column M" position out of a server error message, and shifts it for an editor
 * that shows only the text after a "begin" line. The message is cut at its first "line" and split
 * into words twice. The line number comes from the second word and the column from the fourth,
 * with '.' also counting as a separator for the column.
 */
#include "editors/ServerErrorCaret.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

QStringList Words(const QString& text, const QString& separators)
{
    // Runs of separators produce no empty words, and the last word is kept even with no separator
    // after it.
    QStringList words;
    QString word;
    for (QChar c : text) {
        if (separators.contains(c)) {
            if (!word.isEmpty())
                words << word;
            word.clear();
        } else
            word += c;
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

} // namespace

TErrorCaret ServerErrorPosition(const QString& message)
{
    TErrorCaret result;
    // The search is case-sensitive, so a message naming only "Line" gives no position.
    const int at = message.indexOf(QLatin1String("line"));
    if (at < 0)
        return result;
    const QString tail = message.mid(at);
    const QStringList lineWords = Words(tail, QStringLiteral("\n\r ,"));
    const QStringList columnWords = Words(tail, QStringLiteral("\n\r ,."));
    if (lineWords.size() < 2 || columnWords.size() < 4)
        return result;
    bool lineOk = false, columnOk = false;
    result.Line = lineWords[1].toInt(&lineOk);
    result.Column = columnWords[3].toInt(&columnOk);
    // Found only when both numbers parse; otherwise Line and Column may hold 0.
    result.Found = lineOk && columnOk;
    return result;
}

TErrorCaret BodyErrorPosition(const QString& message, const QString& executedText)
{
    TErrorCaret result = ServerErrorPosition(message);
    if (!result.Found)
        return result;
    const QStringList lines = executedText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // Without a "begin" line, begin stays at the line count.
    int begin = lines.size();
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed().toLower() == QLatin1String("begin")) {
            begin = i;
            break;
        }
    // Lines are renumbered from the line after "begin". Example: "begin" at index 3 and a server
    // line of 5 gives 5 - 3 - 1 = 1, the first body line.
    result.Line = result.Line - begin - 1;
    result.Column = result.Column + 2;
    return result;
}
