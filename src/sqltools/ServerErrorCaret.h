#pragma once
// Where a server error points in the text an editor shows. The server reports "... line 4, column 7"
// (also "-At line 4, column 7" for PSQL) counted over the whole statement it was sent: lines by line
// feeds, the column in bytes of the line in the connection's character set, a tab being one byte. The
// editor holds either that statement (full-text mode) or only the body the statement carries (the
// procedure and trigger editors in parameter-list mode); both are served by one rule: the server's
// position becomes an offset in the statement, and that offset a line and column of the editor's text.
// The same positions are put into the message the user reads, so that it names the place the caret goes
// to. Here, below the editors, because the debugger's helper procedures need the same.
#include <QString>
#include <functional>

struct TErrorCaret {
    bool Found = false;
    int Line = 0;     // 1-based
    int Column = 0;   // 1-based, in characters
};

// Line and column as the message gives them (the column is the server's byte column). Not found when
// the message names no "line N, column M" (or "line: N, col: M").
TErrorCaret ServerErrorPosition(const QString& message);

// The offset in `statement` of a position the server gave in it; -1 when the line is past the statement.
int StatementOffsetOf(const TErrorCaret& at, const QString& statement, const QString& charset);
// Line and column (1-based, in characters) of an offset in a text.
TErrorCaret CaretOfOffset(const QString& text, int offset);

// The position in an editor that holds the whole statement that failed.
TErrorCaret StatementErrorCaret(const QString& message, const QString& statement, const QString& charset);

// The position in an editor that holds only `body`, which the statement carries verbatim (its last
// occurrence; the line after the first "begin" line when the body is not found). Not found when the
// server points before the body (a declaration or the header); a position after it (the closing "end")
// is put at the body's end.
TErrorCaret BodyErrorCaret(const QString& message, const QString& statement, const QString& body,
                           const QString& charset);
// The same for one position of the message.
TErrorCaret StatementCaretOf(const TErrorCaret& at, const QString& statement, const QString& charset);
TErrorCaret BodyCaretOf(const TErrorCaret& at, const QString& statement, const QString& body, const QString& charset);

// The message with each position it names put in the user's terms: `where` gives the place in the
// user's text of a server position, or not found for a place outside it (a generated header), which
// stays as the server wrote it. Everything else of the message is kept; `rewritten` counts the
// positions replaced.
QString MessageWithUserPositions(const QString& message, const std::function<TErrorCaret(const TErrorCaret&)>& where,
                                 int* rewritten = nullptr);
