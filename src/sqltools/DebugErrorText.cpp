#include "DebugErrorText.h"

#include "core/SQLUtils.h"

namespace {

// The parser turns a line break into two blanks and a tab or a no-break space into one, and drops the
// leading blanks of each line and every /* */ comment.
bool IsBlank(QChar c) { return c.unicode() <= ' ' || c.unicode() == 160; }

// The editor offset of node character `offset` when the node's text starts at `start` of the editor
// text; -1 when the text does not match from there. Blanks of the node match any run of blanks and
// comments of the editor text, so only the other characters are matched one by one.
int AlignNodeText(const QString& editor, int start, const QString& text, int offset)
{
    int result = -1;
    int j = start;
    for (int i = 0; i < text.size(); ++i) {
        if (IsBlank(text[i])) {
            if (i == offset)
                result = j;
            continue;
        }
        const bool commentInText = QStringView(text).mid(i).startsWith(QLatin1String("/*"));
        for (;;) {
            if (j < editor.size() && IsBlank(editor[j])) {
                ++j;
            } else if (!commentInText && QStringView(editor).mid(j).startsWith(QLatin1String("/*"))) {
                const int close = int(editor.indexOf(QLatin1String("*/"), j + 2));
                j = close < 0 ? int(editor.size()) : close + 2;
            } else {
                break;
            }
        }
        if (j >= editor.size() || editor[j] != text[i])
            return -1;
        if (i == offset)
            result = j;
        ++j;
    }
    return offset >= text.size() ? j : result;
}

// The node's first character in the editor text: the first place on the node's line from which its
// whole text matches (a line may hold several statements).
TErrorCaret AlignedCaret(const QString& editor, const QString& text, int offset)
{
    const int firstLineEnd = int(editor.indexOf(QLatin1Char('\n')));
    const int last = firstLineEnd < 0 ? int(editor.size()) : firstLineEnd;
    for (int start = 0; start < last; ++start) {
        if (IsBlank(editor[start]))
            continue;
        const int at = AlignNodeText(editor, start, text, offset);
        if (at >= 0)
            return CaretOfOffset(editor, at);
    }
    return {};
}

// The lines of a message with the positions of the helper's text in the user's terms.
QString RewriteHelperLines(const THelperError& error, const QStringList& lines, const TSQLString& node, int& rewritten)
{
    auto where = [&](const TErrorCaret& at) -> TErrorCaret {
        const int offset = StatementOffsetOf(at, error.HelperText, error.Charset);
        const THelperSpan& span = error.Span;
        if (offset < 0 || span.HelperStart < 0 || offset > span.HelperStart + span.Length)
            return {};
        if (offset < span.HelperStart)
            return span.LineStart >= 0 && offset >= span.LineStart ? NodeCharInEditor(lines, node, 0) : TErrorCaret{};
        return NodeCharInEditor(lines, node, span.NodeStart + offset - span.HelperStart);
    };
    const QString helperQuoted = QLatin1Char('\'') + error.HelperName + QLatin1Char('\'');
    QStringList messageLines = error.Message.split(QLatin1Char('\n'));
    rewritten = 0;
    for (QString& line : messageLines) {
        if (!error.Compiling && !line.contains(helperQuoted, Qt::CaseInsensitive))
            continue;
        int n = 0;
        line = MessageWithUserPositions(line, where, &n);
        rewritten += n;
    }
    return messageLines.join(QLatin1Char('\n'));
}

} // namespace

TErrorCaret NodeCharInEditor(const QStringList& lines, const TSQLString& node, int offset)
{
    if (node.Line < 0 || node.Line >= lines.size() || offset < 0)
        return {};
    const QString editor = lines.mid(node.Line).join(QLatin1Char('\n'));
    TErrorCaret caret = AlignedCaret(editor, node.Text, offset);
    if (caret.Found)
        caret.Line += node.Line;
    return caret;
}

QString HelperErrorInUserTerms(const THelperError& error, const QStringList& lines, const TSQLString& node,
                               const QString& procedureName)
{
    int rewritten = 0;
    QString message = RewriteHelperLines(error, lines, node, rewritten);
    if (rewritten == 0 || procedureName.trimmed().isEmpty())
        return error.Message;
    // The server writes the stored name: upper case, or as quoted.
    const QString name = procedureName.trimmed().startsWith(QLatin1Char('"')) ? UnquoteIdentifier(procedureName.trimmed())
                                                                            : procedureName.trimmed().toUpper();
    auto nameChar = [&message](int i) {
        return i >= 0 && i < message.size()
               && (message[i].isLetterOrNumber() || message[i] == QLatin1Char('_') || message[i] == QLatin1Char('$'));
    };
    QString result;
    int from = 0;
    for (;;) {
        const int at = int(message.indexOf(error.HelperName, from, Qt::CaseInsensitive));
        if (at < 0)
            break;
        const int end = at + int(error.HelperName.size());
        const bool whole = !nameChar(at - 1) && !nameChar(end);
        result += message.mid(from, at - from) + (whole ? name : message.mid(at, end - at));
        from = end;
    }
    return result + message.mid(from);
}
