#pragma once
// The procedure debugger's flow graph: a procedure body (the statements between its outer BEGIN and
// END) taken apart into nodes that link to each other by index, plus the keyword search the parser and
// the executor share.
//
// TSQLText owns its nodes; a node owns the cursor of a running FOR SELECT loop. Nothing here touches a
// widget: the parser's busy state and its "keep the window answering" pauses leave through callbacks.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ibx/IBSQL.h"

// One node of the flow graph.
struct TSQLString {
    QString Text;          // the statement; empty for ELSE and loop-end nodes
    int Line = 0;          // 0-based editor line on which the statement begins
    int NextIndex = -1;    // where control goes when the node completes normally
    int JumpIndex = -1;    // where a false IF, a finished loop or a skipped WHEN handler goes
    int ExecCount = 0;
    int TotalTime = 0;     // milliseconds
    int InsertCount = 0;
    int DeleteCount = 0;
    int SelectCount = 0;
    int UpdateCount = 0;
    // The label of a loop header ("L1: FOR SELECT ..."), as the server knows it (an unquoted one upper
    // case); the header's Text is without it. LEAVE and CONTINUE name it.
    QString Label;
    std::unique_ptr<TIBSQL> Cursor;   // the open cursor of a FOR SELECT header while its loop runs
    bool DirectOK = true;             // the node may run without the temporary procedure

    void ClearStatistics() { ExecCount = TotalTime = InsertCount = DeleteCount = SelectCount = UpdateCount = 0; }
};

class TSQLText {
public:
    int LastIndex = -1;     // index of the last node; -1 when empty
    int CurrentIndex = -1;  // node to execute next; -1 before the first

    int Count() const { return int(m_items.size()); }
    TSQLString& operator[](int i) { return *m_items[i]; }
    const TSQLString& operator[](int i) const { return *m_items[i]; }
    TSQLString& Add();
    void Clear();

private:
    std::vector<std::unique_ptr<TSQLString>> m_items;
};

// Delimiters of FindWord: CR, LF, blank and ! ( ) * + , - / : ; < = > [ ] |.
bool IsWordDelimiter(QChar c);

// Position (1-based) of the first occurrence of word at or after start that stands as a whole word
// outside quoted strings and /* */ comments; 0 when none. Letter case is ignored. A word whose first
// character is a delimiter (";", "=", "/*") is found anywhere outside quotes; "*/" also inside a comment.
int FindWord(const QString& text, const QString& word, int start = 1);

struct TFoundWord {
    int Position = 0;
    QString Word;
};
// The first of the alternatives (separated by "_") that FindWord finds; the one listed first wins a tie.
TFoundWord FindFirstWord(const QString& text, const QString& words);

// CR LF pairs in the text.
int CountLineBreaks(const QString& text);

// A loop label as written ("l1", "\"My loop\"") as the server knows it: an unquoted one upper case, a
// quoted one without its quotes.
QString LabelName(const QString& written);

// The first word of a statement: the text before the first of "=", blank, "(", ";" or CR LF.
QString FirstWordOf(const QString& text);

struct TParseBlock {
    QString Keyword;   // begin, if, for, while, when
    QString State;     // end, ";" or else
    int Node = -1;     // index of the block's header (or ELSE) node; -1 for BEGIN
};

enum class TParseResult { Ok, MissingEnd, Error };

struct TParseCallbacks {
    std::function<void(bool busy)> Busy;           // around the whole parse
    std::function<void()> ProcessEvents;           // before every 100th line
};

// Empties the list and fills it from the lines of a body. "ELSE found, but IF not found" and "END
// found, but BEGIN not found" stop the parse (Error: the list then holds what was read, LastIndex and
// CurrentIndex keep their values); "Not found END for " + keyword is shown after a complete list
// (MissingEnd). Messages go through the answering interface.
TParseResult ParseProcedureBody(TSQLText& list, const QStringList& lines, const TParseCallbacks& callbacks = {});
