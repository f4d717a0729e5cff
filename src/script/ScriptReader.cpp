#include "ScriptReader.h"

namespace {

// Characters that may stand around a word the directives search for ("into", "returns"). TAB is
// deliberately not one of them.
bool IsBoundary(char c)
{
    switch (c) {
    case '\n': case '\r': case ' ': case '(': case ')': case '*': case '+': case ',':
    case '-': case '/': case ':': case ';': case '<': case '=': case '>':
        return true;
    default:
        return false;
    }
}

bool IsBlankLine(const QByteArray& line)
{
    for (char c : line)
        if (static_cast<unsigned char>(c) > 32)
            return false;
    return true;
}

bool StartsComment(const QByteArray& line)
{
    qsizetype i = 0;
    while (i < line.size() && static_cast<unsigned char>(line[i]) <= 32)
        ++i;
    return i + 1 < line.size() && line[i] == '/' && line[i + 1] == '*';
}

bool MatchesAt(const QByteArray& text, qsizetype at, const QByteArray& what)
{
    return !what.isEmpty() && at >= 0 && at + what.size() <= text.size()
           && std::equal(what.begin(), what.end(), text.begin() + at);
}

} // namespace

void TScriptReader::Reset(const QList<QByteArray>& lines)
{
    m_lines = lines;
    m_pos = 0;
    m_lineCounter = 0;
}

void TScriptReader::Clear()
{
    m_lines.clear();
    m_pos = 0;
}

void TScriptReader::InsertLines(const QList<QByteArray>& lines)
{
    QList<QByteArray> merged;
    merged.reserve(lines.size() + m_lines.size() - m_pos);
    merged.append(lines);
    merged.append(m_lines.mid(m_pos));
    m_lines = std::move(merged);
    m_pos = 0;
}

QList<QByteArray> TScriptReader::SplitLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    qsizetype from = 0;
    const qsizetype n = text.size();
    while (from < n) {
        qsizetype lf = text.indexOf('\n', from);
        qsizetype end = lf < 0 ? n : lf;
        qsizetype cut = (end > from && text[end - 1] == '\r') ? end - 1 : end;
        lines.append(text.mid(from, cut - from));
        if (lf < 0)
            break;
        from = lf + 1;
    }
    return lines;
}

int TScriptReader::FindTerminator(QByteArray& text, const QByteArray& endMark, const QByteArray& terminator,
                                  const QList<QByteArray>* lines, qsizetype& lineIndex)
{
    const QByteArray mark = endMark.toLower();
    const QByteArray term = terminator.toLower();
    if (mark.isEmpty())
        return 0;
    QByteArray lower = text.toLower();

    // Appends lines until one contains `what`; returns its position in that line, or -1.
    auto fetch = [&](const QByteArray& what) -> qsizetype {
        if (!lines)
            return -1;
        while (lineIndex < lines->size()) {
            const QByteArray& line = (*lines)[lineIndex++];
            text += "\r\n";
            text += line;
            const qsizetype base = lower.size() + 2;
            lower += "\r\n";
            lower += line.toLower();
            const qsizetype at = lower.indexOf(what, base);
            if (at >= 0)
                return at;
        }
        return -1;
    };

    qsizetype pos = 0;
    for (;;) {
        qsizetype cand = lower.indexOf(mark, pos);
        if (cand < 0) {
            cand = fetch(mark);
            if (cand < 0)
                return 0;
        }
        qsizetype i = pos;
        while (i < cand) {
            const char c = lower[i];
            if (c == '\'' || c == '"') {
                qsizetype close = lower.indexOf(c, i + 1);
                if (close < 0 && (close = fetch(QByteArray(1, c))) < 0)
                    return 0;
                i = close + 1;
            } else if (c == '/' && i + 1 < lower.size() && lower[i + 1] == '*') {
                qsizetype close = lower.indexOf("*/", i + 2);
                if (close < 0 && (close = fetch("*/")) < 0)
                    return 0;
                // A comment statement ends with its own comment.
                if (mark == "*/" && close >= cand)
                    return int(close) + 1;
                i = close + 2;
            } else {
                ++i;
            }
        }
        if (i > cand) {   // the candidate lay inside a quoted string or a comment
            pos = i;
            continue;
        }
        if (IsBoundary(mark[0]) || mark == term)
            return int(cand) + 1;
        const qsizetype after = cand + mark.size();
        const bool okBefore = cand == 0 || IsBoundary(lower[cand - 1]) || MatchesAt(lower, cand - term.size(), term);
        const bool okAfter = after >= lower.size() || IsBoundary(lower[after]) || MatchesAt(lower, after, term);
        if (okBefore && okAfter)
            return int(cand) + 1;
        pos = cand + 1;
    }
}

void TScriptReader::GetNextStatement(QByteArray& statementWithEnd, QByteArray& statement)
{
    statementWithEnd.clear();
    statement.clear();
    const qsizetype start = m_pos;
    // Read through a const view: only a changed line may detach the list from the script it shares.
    const QList<QByteArray>& lines = m_lines;
    while (m_pos < lines.size() && IsBlankLine(lines[m_pos]))
        ++m_pos;
    if (m_pos >= m_lines.size()) {
        m_lineCounter += int(m_pos - start);
        return;
    }
    const QByteArray endMark = StartsComment(lines[m_pos]) ? QByteArray("*/") : m_terminator;
    QByteArray text = lines[m_pos];
    qsizetype lineIndex = m_pos + 1;
    const int p = FindTerminator(text, endMark, m_terminator, &lines, lineIndex);
    QByteArray rest;
    if (p == 0) {
        statement = text;
    } else {
        statement = text.left(p - 1);
        rest = text.mid(p - 1 + endMark.size());
    }
    statementWithEnd = statement + endMark;

    // The end mark lies in the last line taken; what follows it stays for the next statement.
    const qsizetype last = lineIndex - 1;
    if (!rest.isEmpty()) {
        m_lines[last] = rest;
        m_pos = last;
    } else {
        m_pos = last + 1;
    }
    m_lineCounter += int(m_pos - start);
}
