#pragma once
// Free functions over DDL script text, shared by the metadata script parser, the difference-script
// generators, the script executor window and the table and domain editors: splitting script lines
// into statements (SET TERM, quotes and comments honoured), separating the comments in front of a
// statement, a canonical form for comparing statement texts, the index of the objects a script
// defines and the column-type compatibility rule.
//
// Text is QString. Script files are 8-bit text; callers that read bytes decode them as Latin-1 (which
// maps every byte to one character and back) so nothing is lost. Positions are 1-based, 0 means
// "not found", as in the script engine's string helpers. Line ends inside buffers are CR LF.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

// The text that is not a whole number where one is required (a type length, a dialect, a trigger
// position).
class EScriptConvertError : public std::runtime_error
{
public:
    explicit EScriptConvertError(const QString& text);
};

// One object that a script defines.
struct TScriptObject
{
    // 0 table, 1 view, 2 stored procedure, 3 trigger, 4 domain, 5 generator, 6 external function,
    // 7 exception, 8 other (database statements and indices).
    quint8 Kind = 8;
    QString Name;            // lower case
    std::vector<int> Lines;  // 1-based line of every statement that concerns the object, in order
};

// The object index, in order of first appearance.
using TScriptObjectList = std::vector<TScriptObject>;

// LF, CR, blank, ( ) * + , - / : ; < = >: the characters that bound a whole word for FindStatementEnd.
bool IsScriptDelimiter(QChar c);

// Type codes of ScriptTypeCode. BIGINT (12) is Firebird's: integers widen to it in place. Blobs,
// computed columns and every other type are stcOther, which no change is allowed from or to.
enum TScriptTypeCode {
    stcOther = 0, stcChar = 1, stcDate = 2, stcDecimal = 3, stcDouble = 4, stcFloat = 5,
    stcInteger = 6, stcNumeric = 7, stcTimestamp = 8, stcTime = 9, stcSmallint = 10, stcVarchar = 11,
    stcBigint = 12
};

TScriptObjectList BuildScriptObjectIndex(const QStringList& lines);

// Inner step of the index: finds the object of that lower-case name (whatever its kind) or appends a
// new one, then appends the line number. `lookup` maps names to positions in `list`.
TScriptObject& AddScriptObject(TScriptObjectList& list, QHash<QString, int>& lookup, const QString& name,
                               int line);

// Position (1-based) in `buffer` of the first occurrence of `sought` outside quotes and comments
// (/* */, and "--" to the end of its line, as Firebird reads them) that is a whole word (or equals
// `neighbour`, or begins with a delimiter); 0 when there is none.
// With `lines`, further lines from `lineIndex` on are appended to the buffer (each after `lineBreak`)
// as needed and `lineIndex` advances past them. The search ignores letter case.
int FindStatementEnd(QString& buffer, const QString& sought, const QString& neighbour,
                     const QStringList* lines, int& lineIndex, const QString& lineBreak = QStringLiteral("\r\n"));

// FindStatementEnd for a caller that keeps the lower-case copy of its buffer (`lowerBuffer`, grown
// with `buffer` as lines are pulled) and reads the buffer from the 0-based position `start` on, as
// though it began there: statement after statement can be read from one buffer without copying the
// rest of it each time. `lowerBuffer`, `lowerSought` and `lowerNeighbour` are lowered as
// scripttext::LowerKeepingPositions does it, so that positions in the copy are positions in the text.
int FindStatementEndFrom(QString& buffer, QString& lowerBuffer, int start, const QString& lowerSought,
                         const QString& lowerNeighbour, const QStringList* lines, int& lineIndex,
                         const QString& lineBreak = QStringLiteral("\r\n"));

// Inner step of FindStatementEnd: appends lines (each after `lineBreak`) to `buffer` and to its
// lower-case copy `lowerBuffer` until an appended line contains `lowerSought`; gives the 1-based
// position of that occurrence, or 0 when the lines run out (or there are none).
int PullScriptLines(QString& buffer, QString& lowerBuffer, const QString& lowerSought,
                    const QStringList* lines, int& lineIndex, const QString& lineBreak = QStringLiteral("\r\n"));

// The statement without leading non-printable characters and leading comments. Every leading /* */
// comment that is not one of the extractor's section headers (with keepHeaders: every one) is appended
// to `comments` (CR LF between them); `comments` is not cleared. Leading "--" lines are dropped, never
// descriptions.
QString SplitLeadingComments(const QString& text, QString& comments, bool keepHeaders = false);

// Removes every /* */ and "--" comment outside quoted strings, then leading non-printable characters.
QString StripComments(const QString& text);

// The text up to (not including) the first `delimiter` at bracket depth 0 outside quotes and
// comments; the whole text when there is none.
QString CopyUpToDelimiter(const QString& text, QChar delimiter);

// Canonical form of a statement or clause for comparing: comments removed, single blanks, blanks
// around operators and commas fixed, upper case outside quotes and lower case inside them. Only for
// comparing: writing it out would change quoted names and string literals.
QString NormalizeStatement(const QString& text);

// "Name" -> Name (a doubled quote inside undoubled); any other name -> upper case.
QString UnquoteScriptName(const QString& name);

TScriptTypeCode ScriptTypeCode(const QString& typeText);

// Whether a column of type `oldType` may be altered to `newType`. Throws EScriptConvertError when
// a numeric column is to become char or varchar and the new type has no numeric length.
bool CanAlterColumnType(const QString& oldType, const QString& newType);

// Rewrites every whole word outside quoted strings in the user's keyword letter case (TKeywords);
// words that are not keywords come out in lower case.
QString ApplyKeywordCase(const QString& text);
// The same with a given lookup (lower-case word in, spelling out; an empty answer keeps the word).
QString ApplyKeywordCase(const QString& text, const std::function<QString(const QString&)>& keywordCase);
