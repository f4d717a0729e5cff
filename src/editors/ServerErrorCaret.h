#pragma once
// Where a server error points in the text an editor shows. The server reports "... line 4, column 7"
// (also "-At line 4, column 7" for PSQL) counted over the whole statement it was sent: lines by line
// feeds, the column in bytes of the line in the connection's character set, a tab being one byte. The
// editor holds either that statement (full-text mode) or only the body the statement carries (the
// procedure and trigger editors in parameter-list mode); both are served by one rule: the server's
// position becomes an offset in the statement, and that offset a line and column of the editor's text.
#include <QString>

struct TErrorCaret {
    bool Found = false;
    int Line = 0;     // 1-based
    int Column = 0;   // 1-based, in characters
};

// Line and column as the message gives them (the column is the server's byte column). Not found when
// the message names no "line N, column M" (or "line: N, col: M").
TErrorCaret ServerErrorPosition(const QString& message);

// The position in an editor that holds the whole statement that failed.
TErrorCaret StatementErrorCaret(const QString& message, const QString& statement, const QString& charset);

// The position in an editor that holds only `body`, which the statement carries verbatim (its last
// occurrence; the line after the first "begin" line when the body is not found). Not found when the
// server points before the body (a declaration or the header); a position after it (the closing "end")
// is put at the body's end.
TErrorCaret BodyErrorCaret(const QString& message, const QString& statement, const QString& body,
                           const QString& charset);
