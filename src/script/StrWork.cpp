/*
 * Implements quote-aware word splitting, trimming, substring search, counting and replacement once
 * as templates, with thin overloads for QByteArray and QString that forward to them. The Code and
 * UpperChar overloads turn a byte or a QChar into one unsigned code, so TCharSet lookups and
 * printability tests read the same for both types. WordScanner keeps its position between calls;
 * word count, word position and word extraction each run a fresh scanner from the start of the
 * text. FindT is the single search loop under PosFrom, CountFrom and ReplaceAll. Positions are
 * 0-based inside and become 1-based only in the returned results.
 */
#include "StrWork.h"

#include <QChar>

namespace {

// Character access that lets one template serve bytes and decoded text alike.
inline unsigned int Code(char c) { return static_cast<unsigned char>(c); }
inline unsigned int Code(QChar c) { return c.unicode(); }

inline bool IsQuote(unsigned int c) { return c == '\'' || c == '"'; }
// The range is inclusive, so blank (32) is trimmed and DEL (127) is kept.
inline bool IsPrintable(unsigned int c) { return c >= 33 && c <= 127; }
// Keeps every code above 32, including bytes 128 to 255 and any QChar above 255.
inline bool IsNotBlank(unsigned int c) { return c > 32; }

// For bytes only ASCII a to z change, which is why case-insensitive ReplaceAll on bytes folds
// ASCII letters only; each overload maps one character to exactly one character.
inline char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
inline QChar UpperChar(QChar c) { return c.toUpper(); }

// Walks the words of a text. Begin/End are 0-based; End is one past the word's last character.
template <class S>
class WordScanner {
public:
    // Holds references to both arguments, so the text and the set must outlive the scanner; here
    // it is only ever a local inside the templates.
    WordScanner(const S& text, const TCharSet& delimiters) : m_text(text), m_delims(delimiters) {}

    // Moves to the next word; false at the end of the text (Begin then is the text length).
    bool Next()
    {
        const auto* d = m_text.constData();
        const qsizetype len = m_text.size();
        // Each call resumes at the previous word's end, so a word that ends in a closing quote is
        // followed at once by the next word even without a delimiter: with delimiters {' '}, the
        // text 'a b'c d gives three words: 'a b', c and d.
        qsizetype i = m_end;
        // A quote character that is itself a delimiter is skipped here and so never opens a quoted
        // word.
        while (i < len && m_delims.Contains(Code(d[i])))
            ++i;
        m_begin = i;
        if (i >= len) {
            // Leaving m_end at the length makes every later call return false as well.
            m_end = len;
            return false;
        }
        const unsigned int first = Code(d[i]);
        // Inside quotes, delimiters do not split; only the same quote character closes the word,
        // so "it's" stays one word.
        if (IsQuote(first)) {
            ++i;
            while (i < len && Code(d[i]) != first)
                ++i;
            // The closing quote belongs to the word; an unterminated quote runs to the end of the
            // text.
            m_end = i < len ? i + 1 : len;
        } else {
            // A quote in the middle of an unquoted word is an ordinary character, as in ab'c.
            while (i < len && !m_delims.Contains(Code(d[i])))
                ++i;
            m_end = i;
        }
        return true;
    }
    qsizetype Begin() const { return m_begin; }
    qsizetype End() const { return m_end; }

private:
    const S& m_text;
    const TCharSet& m_delims;
    qsizetype m_begin = 0;
    qsizetype m_end = 0;
};

template <class S>
int WordCountT(const S& text, const TCharSet& delimiters)
{
    WordScanner<S> scan(text, delimiters);
    int n = 0;
    while (scan.Next())
        ++n;
    return n;
}

template <class S>
int WordPositionT(int n, const S& text, const TCharSet& delimiters)
{
    // An empty text gives 0 before n is looked at.
    if (text.isEmpty())
        return 0;
    if (n <= 0)
        return 1;
    WordScanner<S> scan(text, delimiters);
    for (int i = 0; i < n; ++i) {
        if (!scan.Next())
            return int(text.size()) + 1;
    }
    // Begin is 0-based: for "ab cd" and n = 2, Begin is 3 and the result is 4.
    return int(scan.Begin()) + 1;
}

template <class S>
S ExtractWordT(int n, const S& text, const TCharSet& delimiters)
{
    if (n <= 0 || text.isEmpty())
        return S();
    WordScanner<S> scan(text, delimiters);
    for (int i = 0; i < n; ++i) {
        if (!scan.Next())
            return S();
    }
    return text.mid(scan.Begin(), scan.End() - scan.Begin());
}

// keep decides which codes stop the trimming; the default is IsPrintable, and TrimBlanks passes
// IsNotBlank instead.
template <class S>
S TrimT(const S& text, bool left, bool right, bool (*keep)(unsigned int) = IsPrintable)
{
    qsizetype b = 0, e = text.size();
    const auto* d = text.constData();
    if (left)
        while (b < e && !keep(Code(d[b])))
            ++b;
    if (right)
        while (e > b && !keep(Code(d[e - 1])))
            --e;
    // When nothing was trimmed the input is returned as it came.
    if (b == 0 && e == text.size())
        return text;
    return text.mid(b, e - b);
}

// 0-based index of sub in text at or after from, -1 when none.
template <class S>
qsizetype FindT(const S& text, const S& sub, qsizetype from)
{
    // The loop reads s[0], so sub must not be empty; every caller checks for that first. A from at
    // or beyond text.size() - sub.size() + 1 finds nothing.
    const qsizetype n = text.size(), m = sub.size();
    const auto* t = text.constData();
    const auto* s = sub.constData();
    for (qsizetype i = from; i + m <= n; ++i) {
        if (t[i] != s[0])
            continue;
        qsizetype k = 1;
        while (k < m && t[i + k] == s[k])
            ++k;
        if (k == m)
            return i;
    }
    return -1;
}

template <class S>
int PosFromT(const S& text, const S& sub, int start)
{
    if (text.isEmpty() || sub.isEmpty())
        return 0;
    if (start < 1)
        start = 1;
    // start - 1 turns the 1-based start into a 0-based index; a start past the end gives 0.
    const qsizetype at = FindT(text, sub, start - 1);
    return at < 0 ? 0 : int(at) + 1;
}

template <class S>
int CountFromT(const S& text, const S& sub, int start)
{
    if (text.isEmpty() || sub.isEmpty())
        return 0;
    if (start < 1)
        start = 1;
    int count = 0;
    // Searching again from at + 1 counts overlapping matches: "aa" occurs twice in "aaa".
    for (qsizetype at = FindT(text, sub, start - 1); at >= 0; at = FindT(text, sub, at + 1))
        ++count;
    return count;
}

template <class S>
S UpperCopy(const S& text)
{
    // data() gives writable characters of the copy, so the caller's text stays as it was.
    S out = text;
    auto* d = out.data();
    for (qsizetype i = 0, n = out.size(); i < n; ++i)
        d[i] = UpperChar(d[i]);
    return out;
}

template <class S>
S ReplaceAllT(const S& text, const S& oldSub, const S& newSub, bool caseSensitive)
{
    if (oldSub.isEmpty() || text.isEmpty())
        return text;
    // Searching happens on upper-cased copies, but the output is copied from text; because
    // UpperChar maps one character to one, an index found in hay is also valid in text.
    const S hay = caseSensitive ? text : UpperCopy(text);
    const S needle = caseSensitive ? oldSub : UpperCopy(oldSub);
    qsizetype at = FindT(hay, needle, 0);
    if (at < 0)
        return text;
    S out;
    // There can be at most text.size() / oldSub.size() matches. Example: text of 10, oldSub of 2
    // and newSub of 5 reserve 5 * 6 = 30.
    if (newSub.size() > oldSub.size())
        out.reserve(newSub.size() * (text.size() / oldSub.size() + 1));
    else
        out.reserve(text.size());
    qsizetype from = 0;
    while (at >= 0) {
        out.append(text.constData() + from, at - from);
        out.append(newSub);
        // Searching resumes after the replaced match, so matches never overlap, and inserted text
        // is never searched because the search runs on hay.
        from = at + oldSub.size();
        at = FindT(hay, needle, from);
    }
    // Copies the tail after the last match.
    out.append(text.constData() + from, text.size() - from);
    return out;
}

} // namespace

int QuotedWordCount(const QByteArray& text, const TCharSet& delimiters) { return WordCountT(text, delimiters); }
int QuotedWordCount(const QString& text, const TCharSet& delimiters) { return WordCountT(text, delimiters); }

int QuotedWordPosition(int n, const QByteArray& text, const TCharSet& delimiters)
{
    return WordPositionT(n, text, delimiters);
}
int QuotedWordPosition(int n, const QString& text, const TCharSet& delimiters)
{
    return WordPositionT(n, text, delimiters);
}

QByteArray ExtractQuotedWord(int n, const QByteArray& text, const TCharSet& delimiters)
{
    return ExtractWordT(n, text, delimiters);
}
QString ExtractQuotedWord(int n, const QString& text, const TCharSet& delimiters)
{
    return ExtractWordT(n, text, delimiters);
}

QByteArray TrimLeftNonPrintable(const QByteArray& text) { return TrimT(text, true, false); }
QByteArray TrimRightNonPrintable(const QByteArray& text) { return TrimT(text, false, true); }
QByteArray TrimNonPrintable(const QByteArray& text) { return TrimT(text, true, true); }
QString TrimLeftNonPrintable(const QString& text) { return TrimT(text, true, false); }
QString TrimRightNonPrintable(const QString& text) { return TrimT(text, false, true); }
QString TrimNonPrintable(const QString& text) { return TrimT(text, true, true); }
QByteArray TrimBlanks(const QByteArray& text) { return TrimT(text, true, true, IsNotBlank); }
QString TrimBlanks(const QString& text) { return TrimT(text, true, true, IsNotBlank); }

int PosFrom(const QByteArray& text, const QByteArray& sub, int start) { return PosFromT(text, sub, start); }
int PosFrom(const QString& text, const QString& sub, int start) { return PosFromT(text, sub, start); }
int CountFrom(const QByteArray& text, const QByteArray& sub, int start) { return CountFromT(text, sub, start); }
int CountFrom(const QString& text, const QString& sub, int start) { return CountFromT(text, sub, start); }

QByteArray ReplaceAll(const QByteArray& text, const QByteArray& oldSub, const QByteArray& newSub,
                      bool caseSensitive)
{
    return ReplaceAllT(text, oldSub, newSub, caseSensitive);
}
QString ReplaceAll(const QString& text, const QString& oldSub, const QString& newSub, bool caseSensitive)
{
    return ReplaceAllT(text, oldSub, newSub, caseSensitive);
}
