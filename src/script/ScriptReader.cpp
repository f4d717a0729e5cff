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

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }

// `what` (lower case) stands at `at` in text, letter case aside.
bool MatchesAt(const QByteArray& text, qsizetype at, const QByteArray& what)
{
    if (what.isEmpty() || at < 0 || at + what.size() > text.size())
        return false;
    const char* t = text.constData() + at;
    for (qsizetype k = 0; k < what.size(); ++k)
        if (Lower(t[k]) != what[k])
            return false;
    return true;
}

qsizetype SkipBlanks(const QByteArray& line, qsizetype from)
{
    while (from < line.size() && static_cast<unsigned char>(line[from]) <= 32)
        ++from;
    return from;
}

// Nothing but blanks, or blanks and a "--" comment, from `from` on: no statement starts here.
bool HoldsNoStatement(const QByteArray& line, qsizetype from)
{
    const qsizetype i = SkipBlanks(line, from);
    return i >= line.size() || (line[i] == '-' && i + 1 < line.size() && line[i + 1] == '-');
}

bool StartsComment(const QByteArray& line, qsizetype from)
{
    const qsizetype i = SkipBlanks(line, from);
    return i + 1 < line.size() && line[i] == '/' && line[i + 1] == '*';
}

// The line ends to keep with lines: crlf when it matches them, else CR LF for every line.
QList<bool> EndsFor(const QList<QByteArray>& lines, const QList<bool>& crlf)
{
    return crlf.size() == lines.size() ? crlf : QList<bool>(lines.size(), true);
}

} // namespace

void TScriptReader::Reset(const QList<QByteArray>& lines, const QList<bool>& crlf)
{
    m_lines = lines;
    m_crlf = EndsFor(lines, crlf);
    m_pos = 0;
    m_col = 0;
    m_lineCounter = 0;
    m_statementLine = 0;
    m_statementPos = 0;
    m_files = QStringList{QString()};
    m_origins = {{0, 0, 1}};
}

void TScriptReader::Clear()
{
    m_lines.clear();
    m_crlf.clear();
    m_pos = 0;
    m_col = 0;
}

void TScriptReader::InsertLines(const QList<QByteArray>& lines, const QList<bool>& crlf, const QString& file)
{
    // The unread lines move behind the inserted ones; a run that began before the first unread line
    // now begins with it.
    QList<OriginRun> origins{{0, int(m_files.size()), 1}};
    m_files.append(file);
    for (qsizetype k = 0; k < m_origins.size(); ++k) {
        const qsizetype end = k + 1 < m_origins.size() ? m_origins[k + 1].Start : m_lines.size();
        if (end <= m_pos)
            continue;
        OriginRun run = m_origins[k];
        if (run.Start < m_pos) {
            run.FirstLine += int(m_pos - run.Start);
            run.Start = m_pos;
        }
        run.Start += lines.size() - m_pos;
        origins.append(run);
    }
    m_origins = std::move(origins);
    QList<QByteArray> merged;
    merged.reserve(lines.size() + m_lines.size() - m_pos);
    merged.append(lines);
    QList<bool> mergedEnds = EndsFor(lines, crlf);
    if (m_pos < m_lines.size()) {
        merged.append(m_lines[m_pos].mid(m_col));
        merged.append(m_lines.mid(m_pos + 1));
        mergedEnds.append(m_crlf.mid(m_pos));
    }
    m_lines = std::move(merged);
    m_crlf = std::move(mergedEnds);
    m_pos = 0;
    m_col = 0;
}

QList<QByteArray> TScriptReader::SplitLines(const QByteArray& text, QList<bool>* crlf)
{
    if (crlf)
        crlf->clear();
    QList<QByteArray> lines;
    // Editors commonly write a UTF-8 byte-order mark; the server would take it for the first token.
    qsizetype from = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const qsizetype n = text.size();
    while (from < n) {
        qsizetype lf = text.indexOf('\n', from);
        qsizetype end = lf < 0 ? n : lf;
        qsizetype cut = (end > from && text[end - 1] == '\r') ? end - 1 : end;
        lines.append(text.mid(from, cut - from));
        if (crlf)
            crlf->append(lf >= 0 && cut < end);
        if (lf < 0)
            break;
        from = lf + 1;
    }
    return lines;
}

qsizetype TScriptReader::Scan(QByteArray& text, qsizetype from, const QByteArray& mark, const QByteArray& term,
                              const QList<QByteArray>* lines, const QList<bool>* crlf, qsizetype& lineIndex)
{
    // Appends the next line after the end of the line before it; false when none is left.
    auto fetch = [&]() -> bool {
        if (!lines || lineIndex >= lines->size())
            return false;
        const bool previousCrLf = !crlf || lineIndex == 0 || crlf->value(lineIndex - 1, true);
        text += previousCrLf ? "\r\n" : "\n";
        text += (*lines)[lineIndex++];
        return true;
    };
    // The end of `what` searched from `at` on, fetching lines while it is not there; -1 when the
    // script ends first. Neither a quote nor "*/" spans a line break, so each byte is searched once.
    auto findFetching = [&](const QByteArray& what, qsizetype at) -> qsizetype {
        for (;;) {
            const qsizetype found = text.indexOf(what, at);
            if (found >= 0)
                return found;
            at = qMax(at, text.size() - what.size() + 1);
            if (!fetch())
                return -1;
        }
    };
    const bool anySurroundings = IsBoundary(mark[0]) || mark == term;
    auto accepted = [&](qsizetype cand) {
        if (anySurroundings)
            return true;
        const qsizetype after = cand + mark.size();
        const bool okBefore = cand == 0 || IsBoundary(text.at(cand - 1)) || MatchesAt(text, cand - term.size(), term);
        const bool okAfter = after >= text.size() || IsBoundary(text.at(after)) || MatchesAt(text, after, term);
        return okBefore && okAfter;
    };

    qsizetype i = from;
    for (;;) {
        if (i >= text.size()) {
            if (!fetch())
                return -1;
            continue;
        }
        if (MatchesAt(text, i, mark)) {
            if (accepted(i))
                return i;
            ++i;
            continue;
        }
        // Read-only access: the text may share a long line's bytes, which a write access would copy.
        const char c = text.at(i);
        const char next = i + 1 < text.size() ? text.at(i + 1) : '\0';
        if (c == '\'' || c == '"') {
            const qsizetype close = findFetching(QByteArray(1, c), i + 1);
            if (close < 0)
                return -1;
            i = close + 1;
        } else if (c == '/' && next == '*') {
            const qsizetype close = findFetching("*/", i + 2);
            if (close < 0)
                return -1;
            // A comment statement ends with its own comment.
            if (mark == "*/")
                return close;
            i = close + 2;
        } else if (c == '-' && next == '-') {
            // Up to the line end; the next line, when fetched, starts after it.
            const qsizetype eol = text.indexOf('\n', i + 2);
            i = eol < 0 ? text.size() : eol;
        } else {
            ++i;
        }
    }
}

int TScriptReader::FindTerminator(QByteArray& text, const QByteArray& endMark, const QByteArray& terminator,
                                  const QList<QByteArray>* lines, qsizetype& lineIndex)
{
    if (endMark.isEmpty())
        return 0;
    const qsizetype p = Scan(text, 0, endMark.toLower(), terminator.toLower(), lines, nullptr, lineIndex);
    return p < 0 ? 0 : int(p) + 1;
}

QByteArray TScriptReader::WithoutLineComments(const QByteArray& text, QList<qsizetype>* origin)
{
    if (origin) {
        origin->clear();
        for (qsizetype k = 0; k < text.size(); ++k)
            origin->append(k);
    }
    if (!text.contains("--"))
        return text;
    if (origin)
        origin->clear();
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = text[i];
        const char next = i + 1 < n ? text[i + 1] : '\0';
        qsizetype end = i + 1;
        if (c == '\'' || c == '"') {
            const qsizetype close = text.indexOf(c, i + 1);
            end = close < 0 ? n : close + 1;
        } else if (c == '/' && next == '*') {
            const qsizetype close = text.indexOf("*/", i + 2);
            end = close < 0 ? n : close + 2;
        } else if (c == '-' && next == '-') {
            const qsizetype eol = text.indexOf('\n', i + 2);
            i = eol < 0 ? n : eol;
            // The CR of a CR LF stays with the line break.
            if (eol > 0 && text[eol - 1] == '\r')
                --i;
            continue;
        }
        out.append(text.constData() + i, end - i);
        for (qsizetype k = i; origin && k < end; ++k)
            origin->append(k);
        i = end;
    }
    return out;
}

void TScriptReader::GetNextStatement(QByteArray& statementWithEnd, QByteArray& statement)
{
    statementWithEnd.clear();
    statement.clear();
    const qsizetype start = m_pos;
    // Read through a const view: the list stays shared with the script it came from.
    const QList<QByteArray>& lines = m_lines;
    while (m_pos < lines.size() && HoldsNoStatement(lines[m_pos], m_col)) {
        ++m_pos;
        m_col = 0;
    }
    if (m_pos >= lines.size()) {
        m_lineCounter += int(m_pos - start);
        return;
    }
    m_statementLine = m_lineCounter + int(m_pos - start) + 1;
    m_statementPos = m_pos;
    const QByteArray endMark = StartsComment(lines[m_pos], m_col) ? QByteArray("*/") : m_terminator;
    // Shares the line's bytes until a further line is appended: a line of many statements is not
    // copied per statement.
    QByteArray text = lines[m_pos];
    qsizetype lineIndex = m_pos + 1;
    const qsizetype p = Scan(text, m_col, endMark.toLower(), m_terminator.toLower(), &lines, &m_crlf, lineIndex);
    if (p < 0) {
        statement = text.mid(m_col);
        statementWithEnd = statement + endMark;
        m_pos = lines.size();
        m_col = 0;
        m_lineCounter += int(m_pos - start);
        return;
    }
    statement = text.mid(m_col, p - m_col);
    statementWithEnd = statement + endMark;

    // The end mark lies in the last line taken; what follows it stays for the next statement.
    const qsizetype last = lineIndex - 1;
    const qsizetype lastStart = last == m_pos ? 0 : text.size() - lines[last].size();
    const qsizetype col = p + endMark.size() - lastStart;
    if (col < lines[last].size()) {
        m_pos = last;
        m_col = col;
    } else {
        m_pos = last + 1;
        m_col = 0;
    }
    m_lineCounter += int(m_pos - start);
}

TScriptReader::Origin TScriptReader::OriginOf(qsizetype index) const
{
    const OriginRun* run = m_origins.isEmpty() ? nullptr : &m_origins.first();
    for (const OriginRun& r : m_origins)
        if (r.Start <= index)
            run = &r;
    if (!run)
        return {0, int(index + 1)};
    return {run->File, run->FirstLine + int(index - run->Start)};
}

QString TScriptReader::StatementPlace(int offset) const
{
    const Origin at = OriginOf(m_statementPos + offset);
    const QString& file = m_files.value(at.file);
    return file.isEmpty() ? QStringLiteral("line %1").arg(at.line) : QStringLiteral("line %1 of %2").arg(at.line).arg(file);
}
