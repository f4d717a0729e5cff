#pragma once
// String helpers of the platform layer: free functions over QString that the rest of the system calls
// where it needs word splitting, counted occurrences and padding.
//
// Positions are 1-based and 0 means "none", as in the algorithms that call them; a word is a run of
// characters that are not in the delimiter set (a QString whose every character is a delimiter), and
// runs of delimiters count as one separator.
#include <QString>
#include <QStringList>

// Every occurrence of `search` replaced by `replacement` (case-sensitive, non-overlapping, replaced text
// never searched again). An empty `search` leaves the text unchanged.
QString ReplaceStr(const QString& text, const QString& search, const QString& replacement);

// Number of words in the text.
int WordCount(const QString& text, const QString& delimiters);
// Position of the first character of the n-th word (n from 1); 0 when there is no such word.
int WordPosition(int n, const QString& text, const QString& delimiters);
// The n-th word (n from 1); empty when there is no such word.
QString ExtractWord(int n, const QString& text, const QString& delimiters);
// The n-th word and, through `position`, where it starts (0 when there is none).
QString ExtractWordPos(int n, const QString& text, const QString& delimiters, int& position);
// The n-th field between delimiters where every delimiter ends a field, so empty fields count
// ("a,,b": field 2 is empty, field 3 is "b"). Empty when there are fewer fields.
QString ExtractDelimited(int n, const QString& text, const QString& delimiters);
// The fields between separators (any character of `separators`), never splitting text in quotes: a
// character of `quotes` opens a quoted run that the same character closes ("a""b" reads as two runs side
// by side). Every separator ends a field, so empty fields count; quotes stay in the fields as written.
QStringList SplitOutsideQuotes(const QString& text, const QString& separators, const QString& quotes);
// True when `word` is one of the words of the text (case-sensitive).
bool IsWordPresent(const QString& word, const QString& text, const QString& delimiters);

// Position of the n-th occurrence of `search` (n from 1; occurrences may overlap); 0 when none.
int NPos(const QString& search, const QString& text, int n);

// The text without any occurrence of the character.
QString DelChars(const QString& text, QChar c);
// Without leading blanks (characters of code 32 and below).
QString DelBSpace(const QString& text);
// Without trailing blanks (characters of code 32 and below).
QString DelESpace(const QString& text);
// Without leading and trailing blanks.
QString DelRSpace(const QString& text);
// Without any blank (code 32).
QString DelSpace(const QString& text);
// Runs of blanks (code 32) collapsed to one.
QString DelSpace1(const QString& text);

// n copies of the character (empty for n <= 0).
QString MakeStr(QChar c, int n);
// The text padded on the left with the character up to `length` characters (longer texts unchanged).
QString AddChar(QChar c, const QString& text, int length);
// The text padded on the right with the character up to `length` characters.
QString AddCharR(QChar c, const QString& text, int length);
