/*
 * Implements the string helpers over QString. The word functions share one scan: any character of
 * the delimiter set ends a word, and the first other character after it starts the next word.
 * WordPosition, ExtractWordPos, ExtractWord and IsWordPresent build on each other in that order.
 * ReplaceStr and NPos step through QString::indexOf. The trimming helpers treat every character of
 * code 32 and below as blank. Positions are 1-based, and 0 stands for none.
 */
#include "StrUtils.h"

namespace {

bool IsDelim(QChar c, const QString& delimiters)
{
    return delimiters.contains(c);
}

bool IsBlank(QChar c)
{
    // Control characters, tab, CR and LF count as blank here, as well as the space.
    return c.unicode() <= 32;
}

} // namespace

QString ReplaceStr(const QString& text, const QString& search, const QString& replacement)
{
    if (search.isEmpty())
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype from = 0;
    // Each search starts after the end of the previous match, so matches never overlap. For
    // example, "aaa" with search "aa" gives one match at 0, and the scan goes on from 2.
    for (;;) {
        const qsizetype at = text.indexOf(search, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        result += QStringView(text).mid(from, at - from);
        result += replacement;
        from = at + search.size();
    }
    // The text after the last match, or the whole text when nothing matched.
    result += QStringView(text).mid(from);
    return result;
}

int WordCount(const QString& text, const QString& delimiters)
{
    int count = 0;
    bool inWord = false;
    for (QChar c : text) {
        if (IsDelim(c, delimiters)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

int WordPosition(int n, const QString& text, const QString& delimiters)
{
    // n of 0 or below asks for no word.
    if (n < 1)
        return 0;
    int count = 0;
    bool inWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsDelim(text[i], delimiters)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            // The 0-based index is turned into a 1-based position. For example, "ab  cd" with
            // delimiters " " and n=2 finds i=4 and returns 5.
            if (++count == n)
                return int(i) + 1;
        }
    }
    return 0;
}

QString ExtractWordPos(int n, const QString& text, const QString& delimiters, int& position)
{
    position = WordPosition(n, text, delimiters);
    if (position == 0)
        return QString();
    // end starts at the word's first character and stops at the next delimiter or at the end of
    // the text.
    qsizetype end = position - 1;
    while (end < text.size() && !IsDelim(text[end], delimiters))
        ++end;
    return text.mid(position - 1, end - (position - 1));
}

QString ExtractWord(int n, const QString& text, const QString& delimiters)
{
    int position = 0;
    return ExtractWordPos(n, text, delimiters, position);
}

QString ExtractDelimited(int n, const QString& text, const QString& delimiters)
{
    if (n < 1)
        return QString();
    int field = 1;
    qsizetype start = 0;
    // i runs up to text.size() itself, so the end of the text closes the last field. For example,
    // "a,,b" with n=3 passes delimiters at 1 and 2, then returns mid(3, 1) = "b" at i=4.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || IsDelim(text[i], delimiters)) {
            if (field == n)
                return text.mid(start, i - start);
            ++field;
            start = i + 1;
        }
    }
    return QString();
}

bool IsWordPresent(const QString& word, const QString& text, const QString& delimiters)
{
    // Each candidate word is extracted again by its number, so the text is scanned once per word.
    const int count = WordCount(text, delimiters);
    for (int i = 1; i <= count; ++i)
        if (ExtractWord(i, text, delimiters) == word)
            return true;
    return false;
}

int NPos(const QString& search, const QString& text, int n)
{
    if (search.isEmpty() || n < 1)
        return 0;
    qsizetype at = -1;
    for (int i = 0; i < n; ++i) {
        // Searching from at+1 lets occurrences overlap. For example, "aa" in "aaa" with n=2 is
        // found at 0 and then at 1, and the function returns 2.
        at = text.indexOf(search, at + 1, Qt::CaseSensitive);
        if (at < 0)
            return 0;
    }
    return int(at) + 1;
}

QString DelChars(const QString& text, QChar c)
{
    QString result = text;
    result.remove(c);
    return result;
}

QString DelBSpace(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    return text.mid(i);
}

QString DelESpace(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && IsBlank(text[n - 1]))
        --n;
    return text.left(n);
}

QString DelRSpace(const QString& text)
{
    return DelBSpace(DelESpace(text));
}

QString DelSpace(const QString& text)
{
    return DelChars(text, QLatin1Char(' '));
}

QString DelSpace1(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A space is kept only when the input character before it is not a space, so "a   b" gives
        // "a b".
        if (text[i] == QLatin1Char(' ') && i > 0 && text[i - 1] == QLatin1Char(' '))
            continue;
        result += text[i];
    }
    return result;
}

QString MakeStr(QChar c, int n)
{
    return n > 0 ? QString(n, c) : QString();
}

QString AddChar(QChar c, const QString& text, int length)
{
    // The padding length is the shortfall, so AddChar('0', "7", 3) gives "007".
    return text.size() >= length ? text : MakeStr(c, length - int(text.size())) + text;
}

QString AddCharR(QChar c, const QString& text, int length)
{
    return text.size() >= length ? text : text + MakeStr(c, length - int(text.size()));
}

QStringList SplitOutsideQuotes(const QString& text, const QString& separators, const QString& quotes)
{
    QStringList fields;
    QString current;
    QChar quote;
    for (QChar c : text) {
        // Inside a quoted run only the opening quote character ends it, and separators are kept as
        // text. Every character except a separator outside quotes falls through to be appended.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (quotes.contains(c)) {
            quote = c;
        } else if (separators.contains(c)) {
            fields << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // The last field is always added, so empty text gives one empty field, and a trailing
    // separator gives an empty last field.
    fields << current;
    return fields;
}
