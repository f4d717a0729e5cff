#pragma once
// Small text scanners shared by the script model's units (the statement helpers and the metadata
// script parser); not meant for use outside src/model.

#include <QList>
#include <QString>
#include <QStringList>

#include "script/StrWork.h"

namespace scripttext {

inline constexpr TCharSet kBlanks{' '};
inline constexpr TCharSet kBlankParen{' ', '('};
inline constexpr TCharSet kLineBlankParen{'\r', '\n', ' ', '('};
inline constexpr TCharSet kLineBlank{'\r', '\n', ' '};


// The n-th (1-based) word of `text`. As in the script engine's word helpers, a word that starts with
// a quote runs to the closing quote; unlike them, a doubled quote inside it ("My ""T""") does not close
// it, because names in DDL scripts are written that way.
struct Span
{
    int pos = -1;  // 0-based; -1 when there is no such word
    int len = 0;
};
Span WordSpan(int n, const QString& text, const TCharSet& delims);
QString Word(int n, const QString& text, const TCharSet& delims);
// 0-based start of the n-th word, text.size() when there is none.
int WordStart(int n, const QString& text, const TCharSet& delims);
// Index just past the n-th word, text.size() when there is none.
int WordEnd(int n, const QString& text, const TCharSet& delims);

// Lower case for searching: each character lowered by itself, so that a position in the copy is the
// same position in the text (QString::toLower writes a dotted capital I as two characters).
QString LowerKeepingPositions(const QString& text);

// A word of an SQL clause with the bracket depth at which it stands. Blanks, line breaks, tabs,
// commas and brackets separate words; quoted strings (doubled quotes inside) are one word; comments
// are skipped.
struct Token
{
    int pos;
    int len;
    int depth;
};
QList<Token> Tokenize(const QString& text);
inline QString TokenText(const QString& text, const Token& t) { return text.mid(t.pos, t.len); }
inline QString TokenLower(const QString& text, const Token& t) { return text.mid(t.pos, t.len).toLower(); }

// Index just past a quoted string / comment that starts at `pos`, or -1 when it is not closed.
int SkipQuoted(const QString& text, int pos);

// Walks `text` from `from` on: calls `code(i)` for every character outside quoted strings and
// comments and `skipped(begin, end)` for every quoted string or comment (an unclosed one runs to the
// end), until `code` returns true; gives that position, or -1 at the end.
template <typename Code, typename Skipped>
int ScanSql(const QString& text, int from, Code&& code, Skipped&& skipped)
{
    int i = from;
    while (i < text.size()) {
        const int next = SkipQuoted(text, i);
        if (next < 0) {
            skipped(i, int(text.size()));
            return -1;
        }
        if (next != i) {
            skipped(i, next);
            i = next;
            continue;
        }
        if (code(i))
            return i;
        ++i;
    }
    return -1;
}
template <typename Code>
int ScanSql(const QString& text, int from, Code&& code)
{
    return ScanSql(text, from, code, [](int, int) {});
}
// Position of the bracket that closes the one at `open` (quotes and comments honoured), -1 if none.
int MatchingBracket(const QString& text, int open);

// 0-based position of the whole keyword (several words may be separated by any blanks or line
// breaks) outside quotes and comments, searched from `from`; -1 when absent. `end` receives the
// position just past it.
int FindKeyword(const QString& text, const QString& keyword, const QString& neighbour, int from = 0,
                int* end = nullptr);

// `text` with the relation `storedName` named `newName` wherever it is named: as the qualifier of a
// column ("SALES.CUST_NO", "sales . cust_no", "\"Sales\".X") and as a relation that a FROM list or a
// JOIN reads ("from SALES s", "join \"Sales\""). Strings, comments, other names (a column named as
// the relation, a longer name that holds it) and a FROM inside a function's brackets stay. An unquoted
// word names the relation when its upper case is the stored name (the server upper-cases it), a quoted
// one when its text between the quotes is. `aliasClash` is set when the name stands as an alias in a
// FROM list ("from OTHER SALES"), where a qualifier may mean the alias: the text is then not safe.
QString RenameRelation(const QString& text, const QString& storedName, const QString& newName,
                       bool* aliasClash = nullptr);

// Parses a whole number (blanks around allowed); throws EScriptConvertError otherwise.
int StrToInt(const QString& s);

}  // namespace scripttext
