#pragma once
// Where a server error points in the text an editor shows. The server reports "... line 4, column 7"
// (also "-At line 4, column 7" for PSQL); the editor puts its caret there.
#include <QString>

struct TErrorCaret {
    bool Found = false;
    int Line = 0;     // 1-based
    int Column = 0;   // 1-based
};

// Line and column of the first "line" of the message: the word after it is the line, the word after
// the next one the column. Not found when the message has no "line" or the words are no numbers.
TErrorCaret ServerErrorPosition(const QString& message);

// The same position in an editor that holds only the body of the executed statement (a procedure or
// trigger edited by parameter lists): the line counts from the line after the statement's first line
// that is "begin" (trimmed, any case), the column moves by two.
TErrorCaret BodyErrorPosition(const QString& message, const QString& executedText);
