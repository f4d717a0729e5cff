#include "model/ScriptText.h"

#include <algorithm>

#include "model/ScriptModel.h"

namespace scripttext {

namespace {

// Index just past the quoted string that starts at `pos`; doubled quotes stay inside.
int PastQuoted(const QString& text, int pos)
{
    const QChar q = text[pos];
    int j = pos;
    for (;;) {
        const int close = text.indexOf(q, j + 1);
        if (close < 0)
            return int(text.size());
        j = close + 1;
        if (j < text.size() && text[j] == q)
            continue;
        return j;
    }
}

bool IsNameStart(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsNameChar(QChar c) { return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$'; }

// True when a "." follows `pos` (blanks and line breaks may stand before it): the word before is a
// qualifier.
bool DotFollows(const QString& text, int pos)
{
    while (pos < text.size() && text[pos].unicode() <= ' ')
        ++pos;
    return pos < text.size() && text[pos] == u'.';
}

}  // namespace

Span WordSpan(int n, const QString& text, const TCharSet& delims)
{
    const int size = text.size();
    int i = 0;
    for (int k = 1; i < size; ++k) {
        while (i < size && delims.Contains(text[i].unicode()))
            ++i;
        if (i >= size)
            break;
        const int start = i;
        if (text[i] == u'\'' || text[i] == u'"') {
            i = PastQuoted(text, i);
        } else {
            while (i < size && !delims.Contains(text[i].unicode()))
                ++i;
        }
        if (k == n)
            return {start, i - start};
    }
    return {};
}

QString Word(int n, const QString& text, const TCharSet& delims)
{
    const Span s = WordSpan(n, text, delims);
    return s.pos < 0 ? QString() : text.mid(s.pos, s.len);
}

int WordStart(int n, const QString& text, const TCharSet& delims)
{
    const Span s = WordSpan(n, text, delims);
    return s.pos < 0 ? int(text.size()) : s.pos;
}

int WordEnd(int n, const QString& text, const TCharSet& delims)
{
    const Span s = WordSpan(n, text, delims);
    return s.pos < 0 ? int(text.size()) : s.pos + s.len;
}

int SkipQuoted(const QString& text, int pos)
{
    const QChar c = text[pos];
    if (c == u'\'' || c == u'"') {
        const int close = text.indexOf(c, pos + 1);
        return close < 0 ? -1 : close + 1;
    }
    if (c == u'/' && pos + 1 < text.size() && text[pos + 1] == u'*') {
        const int close = text.indexOf(QLatin1String("*/"), pos + 2);
        return close < 0 ? -1 : close + 2;
    }
    if (c == u'-' && pos + 1 < text.size() && text[pos + 1] == u'-') {
        int eol = pos + 2;
        while (eol < text.size() && text[eol] != u'\r' && text[eol] != u'\n')
            ++eol;
        return eol;
    }
    return pos;
}

QList<Token> Tokenize(const QString& text)
{
    QList<Token> out;
    const int size = text.size();
    int depth = 0;
    int i = 0;
    while (i < size) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u <= ' ' || u == ',') {
            ++i;
        } else if (u == '(') {
            ++depth;
            ++i;
        } else if (u == ')') {
            if (depth > 0)
                --depth;
            ++i;
        } else if ((u == '/' && i + 1 < size && text[i + 1] == u'*') ||
                   (u == '-' && i + 1 < size && text[i + 1] == u'-')) {
            const int next = SkipQuoted(text, i);
            i = next < 0 ? size : next;
        } else if (u == '\'' || u == '"') {
            const int j = PastQuoted(text, i);
            out.append({i, j - i, depth});
            i = j;
        } else {
            const int start = i;
            while (i < size) {
                const char16_t v = text[i].unicode();
                if (v <= ' ' || v == ',' || v == '(' || v == ')')
                    break;
                if ((v == '/' && i + 1 < size && text[i + 1] == u'*') ||
                    (v == '-' && i + 1 < size && text[i + 1] == u'-'))
                    break;
                ++i;
            }
            out.append({start, i - start, depth});
        }
    }
    return out;
}

QString LowerKeepingPositions(const QString& text)
{
    QString lower = text.toLower();
    if (lower.size() == text.size())
        return lower;  // nothing lowered into more characters: the same as lowering one by one
    lower = text;
    char16_t* d = reinterpret_cast<char16_t*>(lower.data());
    const qsizetype n = lower.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (QChar::isHighSurrogate(d[i]) && i + 1 < n && QChar::isLowSurrogate(d[i + 1])) {
            const char32_t c = QChar::toLower(QChar::surrogateToUcs4(d[i], d[i + 1]));
            d[i] = QChar::highSurrogate(c);
            d[++i] = QChar::lowSurrogate(c);
        } else {
            d[i] = QChar::toLower(char32_t(d[i]));
        }
    }
    return lower;
}

int MatchingBracket(const QString& text, int open)
{
    int depth = 0;
    return ScanSql(text, open, [&](int i) {
        if (text[i] == u'(')
            ++depth;
        else if (text[i] == u')')
            return --depth == 0;
        return false;
    });
}

int FindKeyword(const QString& text, const QString& keyword, const QString& neighbour, int from, int* end)
{
    const QStringList parts = keyword.split(u' ', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return -1;
    QString buffer = from > 0 ? text.mid(from) : text;
    for (int start = 0;;) {
        QString rest = start > 0 ? buffer.mid(start) : buffer;
        int idx = 0;
        const int p = FindStatementEnd(rest, parts.first(), neighbour, nullptr, idx);
        if (p == 0)
            return -1;
        const int first = start + p - 1;
        int j = first + int(parts.first().size());
        bool ok = true;
        for (int k = 1; k < parts.size() && ok; ++k) {
            const int wordStart = j;
            while (j < buffer.size() && buffer[j].unicode() <= ' ')
                ++j;
            const QString& w = parts[k];
            ok = j > wordStart && buffer.mid(j, w.size()).compare(w, Qt::CaseInsensitive) == 0 &&
                 (j + w.size() == buffer.size() || IsScriptDelimiter(buffer[j + w.size()]));
            j += int(w.size());
        }
        if (ok) {
            if (end)
                *end = from + j;
            return from + first;
        }
        start = first + 1;
    }
}

QString RenameQualifier(const QString& text, const QString& storedName, const QString& newQualifier)
{
    const bool plain = !storedName.isEmpty() && storedName == storedName.toUpper()
                       && std::all_of(storedName.begin(), storedName.end(), IsNameChar) && IsNameStart(storedName[0]);
    QString out;
    int copied = 0;
    int i = 0;
    while (i < text.size()) {
        int end = i;
        bool names = false;
        if (text[i] == u'"') {
            // A quoted name runs past doubled quotes, which SkipQuoted would end it at.
            end = PastQuoted(text, i);
            names = QString(text.mid(i + 1, end - i - 2)).replace(QLatin1String("\"\""), QLatin1String("\"")) == storedName;
        } else if (const int skipped = SkipQuoted(text, i); skipped != i) {
            i = skipped < 0 ? int(text.size()) : skipped;   // a string or a comment
            continue;
        } else if (IsNameStart(text[i]) && (i == 0 || !IsNameChar(text[i - 1]))) {
            while (end < text.size() && IsNameChar(text[end]))
                ++end;
            names = plain && text.mid(i, end - i).toUpper() == storedName;
        } else {
            ++i;
            continue;
        }
        if (names && DotFollows(text, end)) {
            out += text.mid(copied, i - copied) + newQualifier;
            copied = end;
        }
        i = end;
    }
    return copied == 0 ? text : out + text.mid(copied);
}

int StrToInt(const QString& s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    if (!ok)
        throw EScriptConvertError(s);
    return v;
}

}  // namespace scripttext
