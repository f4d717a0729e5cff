/*
 * Scanners over SQL text for the script model: taking the n-th word of a text with quoted names
 * kept whole, splitting a clause into tokens with their bracket depth, skipping quotes and
 * comments, matching brackets, finding a keyword of several words, lowering case without moving
 * positions, renaming a relation in a statement and reading a whole number. Two quote rules run
 * through it: PastQuoted keeps doubled quotes inside a string, while SkipQuoted ends a string at
 * its first closing quote and also skips comments. WordSpan builds on PastQuoted, and ScanSql and
 * MatchingBracket on SkipQuoted; Tokenize and Items use PastQuoted for strings and SkipQuoted only
 * for comments. FindKeyword lets FindStatementEnd find the first word and checks the words after
 * it itself. RenameRelation splits the text into items, tracks SELECT and FROM per bracket level
 * and splices the new name over the items it picks.
 */
#include "model/ScriptText.h"

#include <algorithm>

#include "model/ScriptModel.h"

namespace scripttext {

namespace {

// Index just past the quoted string that starts at `pos`; doubled quotes stay inside.
int PastQuoted(const QString& text, int pos)
{
    // pos must index a quote character; only that same character closes the string, so an
    // apostrophe inside a double-quoted name is plain text.
    const QChar q = text[pos];
    int j = pos;
    // A closing quote followed at once by another is a doubled quote, and the scan resumes past
    // the pair. Example: for "a""b"x at 0, the quote at 2 is doubled (3 is a quote), the next
    // close is at 5, and 6 is returned.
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

}  // namespace

Span WordSpan(int n, const QString& text, const TCharSet& delims)
{
    const int size = text.size();
    int i = 0;
    // k counts words from 1, so an n of 0 or below matches none; a text with fewer than n words
    // gives the default Span (pos -1).
    for (int k = 1; i < size; ++k) {
        while (i < size && delims.Contains(text[i].unicode()))
            ++i;
        if (i >= size)
            break;
        const int start = i;
        // A word that starts with a quote ends just past its closing quote even when no delimiter
        // follows, so the next character begins the next word.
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
        // Control characters, the blank and the comma all separate words; brackets only move the
        // depth and yield no token.
        if (u <= ' ' || u == ',') {
            ++i;
        } else if (u == '(') {
            ++depth;
            ++i;
        } else if (u == ')') {
            // A surplus closing bracket leaves the depth at 0, never negative.
            if (depth > 0)
                --depth;
            ++i;
        } else if ((u == '/' && i + 1 < size && text[i + 1] == u'*') ||
                   (u == '-' && i + 1 < size && text[i + 1] == u'-')) {
            const int next = SkipQuoted(text, i);
            // An unclosed block comment ends the scan; a "--" comment ends at its line break.
            i = next < 0 ? size : next;
        } else if (u == '\'' || u == '"') {
            const int j = PastQuoted(text, i);
            // A string token keeps its quotes and gets the depth where it opens. Example: in a(b,
            // 'x') the tokens are a at depth 0, and b and 'x' at depth 1.
            out.append({i, j - i, depth});
            i = j;
        } else {
            const int start = i;
            while (i < size) {
                const char16_t v = text[i].unicode();
                if (v <= ' ' || v == ',' || v == '(' || v == ')')
                    break;
                // A comment start ends a plain word, but a quote inside one does not: it stays
                // part of the word.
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
    // Otherwise each UTF-16 unit is lowered in place, or each surrogate pair as one code point, so
    // the result keeps the text's length and every position.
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
    // open must point at an opening bracket, which brings the depth to 1; the bracket that brings
    // it back to 0 is the match. Example: in f(a(b)c) with open 1, the depth goes 1, 2, 1, then 0
    // at position 7, which is returned.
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
    // Positions found in this copy are shifted back by `from` on return.
    QString buffer = from > 0 ? text.mid(from) : text;
    for (int start = 0;;) {
        QString rest = start > 0 ? buffer.mid(start) : buffer;
        int idx = 0;
        // No lines are passed, so FindStatementEnd searches only `rest`, and p is 1-based in it.
        const int p = FindStatementEnd(rest, parts.first(), neighbour, nullptr, idx);
        if (p == 0)
            return -1;
        const int first = start + p - 1;
        int j = first + int(parts.first().size());
        bool ok = true;
        for (int k = 1; k < parts.size() && ok; ++k) {
            // Each later word must follow at least one character at or below the blank (blank,
            // tab, line break), must equal the word ignoring case, and must be followed by the end
            // or a script delimiter; a comment between the words makes the match fail.
            const int wordStart = j;
            while (j < buffer.size() && buffer[j].unicode() <= ' ')
                ++j;
            const QString& w = parts[k];
            ok = j > wordStart && buffer.mid(j, w.size()).compare(w, Qt::CaseInsensitive) == 0 &&
                 (j + w.size() == buffer.size() || IsScriptDelimiter(buffer[j + w.size()]));
            j += int(w.size());
        }
        // Example: for the keyword "primary key" in "primary   key", first is 0 and j skips to 10;
        // "key" matches and j becomes 13, so *end is from+13 and from+0 is returned.
        if (ok) {
            if (end)
                *end = from + j;
            return from + first;
        }
        // On a failed match the search resumes one character into the word just found, which lies
        // outside quotes and comments, so FindStatementEnd starts from a plain position.
        start = first + 1;
    }
}

namespace {

// An item of an SQL text as the relation renamer sees it: a plain name, a quoted name, or anything
// else (a number, a string, one character of punctuation, which `punct` then holds). Blanks and
// comments are no items.
struct Item
{
    enum Kind { Plain, Quoted, Other };
    int pos;
    // Index just past the item, where Token holds a length instead.
    int end;
    Kind kind;
    // Null except on one-character punctuation, so a test such as punct == '.' is false for names,
    // numbers and strings.
    QChar punct;
};

QList<Item> Items(const QString& text)
{
    QList<Item> out;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c.unicode() <= ' ') {
            ++i;
        } else if (c == u'"' || c == u'\'') {
            // Quoted names and strings run past doubled quotes, which SkipQuoted would end them at.
            const int end = PastQuoted(text, i);
            // A double-quoted item is a Quoted name; a single-quoted string is Other and never
            // names a relation.
            out.append({i, end, c == u'"' ? Item::Quoted : Item::Other, QChar()});
            i = end;
        } else if (const int skipped = SkipQuoted(text, i); skipped != i) {
            i = skipped < 0 ? int(text.size()) : skipped;   // a comment
        } else if (IsNameChar(c)) {
            int end = i;
            while (end < text.size() && IsNameChar(text[end]))
                ++end;
            // A run of name characters that starts with a digit, _ or $ is Other. Dots are
            // separate punctuation items, so 1.5 gives three items.
            out.append({i, end, IsNameStart(c) ? Item::Plain : Item::Other, QChar()});
            i = end;
        } else {
            out.append({i, i + 1, Item::Other, c});
            ++i;
        }
    }
    return out;
}

// Words that end the FROM list of the SELECT they stand in.
bool EndsFromList(const QString& upperWord)
{
    static const QStringList words{"WHERE", "GROUP", "HAVING", "ORDER", "PLAN", "UNION", "ROWS", "WINDOW"};
    return words.contains(upperWord);
}

}  // namespace

QString RenameRelation(const QString& text, const QString& storedName, const QString& newName, bool* aliasClash)
{
    // Unquoted words can name the relation only when the stored name is what the server stores for
    // an unquoted word: upper case, a letter first, name characters only. Otherwise only quoted
    // occurrences can match.
    const bool plain = !storedName.isEmpty() && storedName == storedName.toUpper()
                       && std::all_of(storedName.begin(), storedName.end(), IsNameChar) && IsNameStart(storedName[0]);
    const QList<Item> items = Items(text);
    // Positions outside the item list read as an empty Other item, so the look-behind at k-2 and
    // the look-ahead at k+1 need no bounds checks.
    const auto at = [&](int k) { return k >= 0 && k < items.size() ? items[k] : Item{0, 0, Item::Other, QChar()}; };
    // The upper case of a plain name, empty for anything else.
    const auto word = [&](int k) {
        const Item t = at(k);
        return t.kind == Item::Plain ? text.mid(t.pos, t.end - t.pos).toUpper() : QString();
    };
    const auto names = [&](const Item& t) {
        if (t.kind == Item::Quoted)
            return QString(text.mid(t.pos + 1, t.end - t.pos - 2)).replace(QLatin1String("\"\""), QLatin1String("\"")) == storedName;
        return plain && t.kind == Item::Plain && text.mid(t.pos, t.end - t.pos).toUpper() == storedName;
    };
    const auto opensFromItem = [&](int k) { return word(k) == "FROM" || word(k) == "JOIN" || at(k).punct == u','; };

    // Per bracket: whether a SELECT stands in it and whether its FROM list runs at this point. A FROM
    // elsewhere (EXTRACT(YEAR FROM D), TRIM('x' FROM S)) lists no relations.
    struct Level
    {
        bool select = false;
        bool from = false;
    };
    QList<Level> levels{Level()};
    QList<Item> renamed;
    for (int k = 0; k < items.size(); ++k) {
        const Item& t = items[k];
        if (t.punct == u'(') {
            levels.append(Level());
            continue;
        }
        if (t.punct == u')') {
            // The outermost level is never popped, so an unbalanced closing bracket keeps the scan
            // at the top level; any other closing bracket restores the outer level's state as it
            // was before the bracket.
            if (levels.size() > 1)
                levels.removeLast();
            continue;
        }
        Level& level = levels.last();
        const QString w = word(k);
        // SELECT starts a fresh query at this level, and FROM opens a list only at a level that
        // has seen one.
        if (w == "SELECT") {
            level = {true, false};
        } else if (w == "FROM" && level.select) {
            level.from = true;
        } else if (EndsFromList(w)) {
            level.from = false;
        } else if (names(t)) {
            // A '.' after the name marks a qualifier at any level and with any blanks between
            // (sales . cust_no); in a FROM list, a name right after FROM, JOIN or a comma is the
            // relation read. Otherwise, in a FROM list, a name after AS, after a closing bracket,
            // or after another name that follows FROM, JOIN or a comma is an alias: it stays as it
            // is and only sets *aliasClash, which is never reset to false, so the caller must set
            // it first.
            if (at(k + 1).punct == u'.' || (level.from && opensFromItem(k - 1))) {
                // A qualifier of a column, or the relation an item of a FROM list reads.
                renamed.append(t);
            } else if (level.from && (word(k - 1) == "AS" || at(k - 1).punct == u')'
                                      || (at(k - 1).kind != Item::Other && opensFromItem(k - 2)))) {
                // The name is an alias of a relation: its qualifiers cannot be told from the table's.
                if (aliasClash)
                    *aliasClash = true;
            }
        }
    }
    QString out;
    int copied = 0;
    // Renamed items are in text order, so the text between them is copied unchanged and each item
    // is replaced whole, its quotes included; newName must carry its own quoting.
    for (const Item& t : renamed) {
        out += text.mid(copied, t.pos - copied) + newName;
        copied = t.end;
    }
    return renamed.isEmpty() ? text : out + text.mid(copied);
}

int StrToInt(const QString& s)
{
    bool ok = false;
    // Blanks around the number are trimmed and the rest is read in base 10. Any other character,
    // an empty text or a value outside int makes ok false, and the exception carries the untrimmed
    // text.
    const int v = s.trimmed().toInt(&ok);
    if (!ok)
        throw EScriptConvertError(s);
    return v;
}

}  // namespace scripttext
