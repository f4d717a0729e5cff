#pragma once
// The debugger runs the user's statements inside procedures of its own (the temporary statement
// procedure, the fallback procedure of a FOR SELECT): the server's errors name that helper and count
// lines and columns over the helper's text. These put such a message in the user's terms: the
// procedure being debugged and the place in the debugger's editor where the statement stands.
#include <QString>
#include <QStringList>

#include "DebugText.h"
#include "ServerErrorCaret.h"

// Where a node's text stands in the helper's text: Length characters from HelperStart are the node's
// text from NodeStart on (HelperStart -1: nowhere). The server puts a run-time error of a statement at
// the statement's first character, which for a condition is the helper's own "if": a position from
// LineStart up to HelperStart is the node's first character.
struct THelperSpan {
    int HelperStart = -1;
    int Length = 0;
    int NodeStart = 0;
    int LineStart = -1;
};

// The editor position (1-based line and column) of a character of a node's text, by the editor lines
// the node was parsed from; not found when the text cannot be matched to the lines.
TErrorCaret NodeCharInEditor(const QStringList& lines, const TSQLString& node, int offset);

struct THelperError {
    QString Message;
    QString HelperName;      // as the server names it
    QString HelperText;      // the CREATE or ALTER text the server compiled
    THelperSpan Span;
    QString Charset;         // of the connection: the server's columns count its bytes
    bool Compiling = false;  // the helper's DDL failed: every position refers to its text
};

// The message with the helper's positions that fall in the node's text given as the editor's line and
// column, and then the helper's name replaced by `procedureName`. At run time only the lines naming the
// helper are the helper's (a procedure it calls reports its own lines). When no position falls in the
// node's text the message is returned as the server wrote it.
QString HelperErrorInUserTerms(const THelperError& error, const QStringList& lines, const TSQLString& node,
                               const QString& procedureName);
