// Where a server error puts the caret: the position words of the message, the server's byte column
// turned into characters, and the shift for editors that hold only the body of the executed statement.
// The messages and positions are the ones Firebird 3 reports for these statements.
#include <gtest/gtest.h>

#include "sqltools/ServerErrorCaret.h"

namespace {

TEST(ServerErrorCaretTest, PositionOfTheMessage)
{
    const struct {
        const char* name;
        QString message;
        bool found;
        int line;
        int column;
    } cases[] = {
        {"token unknown", "Dynamic SQL Error\n-SQL error code = -104\n-Token unknown - line 1, column 66\n-FROM", true, 1, 66},
        {"at line", "Column unknown\n-X\n-At line 4, column 7", true, 4, 7},
        {"carriage returns", "Error\r\n-At line 12, column 5\r\n", true, 12, 5},
        {"a full stop after the column", "Unexpected end of command - line 3, column 9.", true, 3, 9},
        {"run-time form", "exception 1\n-At procedure 'P' line: 3, col: 5", true, 3, 5},
        {"a name holding the word", "-CREATE TRIGGER pipeline failed\n-At line 2, column 4", true, 2, 4},
        {"no position", "violation of PRIMARY or UNIQUE KEY constraint", false, 0, 0},
        {"line without numbers", "the pipeline is broken", false, 0, 0},
        {"empty", "", false, 0, 0},
    };
    for (const auto& c : cases) {
        const TErrorCaret caret = ServerErrorPosition(c.message);
        EXPECT_EQ(caret.Found, c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(caret.Line, c.line) << c.name;
            EXPECT_EQ(caret.Column, c.column) << c.name;
        }
    }
}

// The statement as the trigger editor builds it (CRLF lines, the body after a "begin" line, then
// "end"), and as the procedure editor does (the body followed directly by "end").
const QString TriggerHead = "CREATE TRIGGER TR FOR T\r\nACTIVE BEFORE INSERT POSITION 0\r\nAS\r\n"
                            "declare variable begin_x integer;\r\n\r\nbegin\r\n";
const QString ProcedureHead = "CREATE PROCEDURE P (A INTEGER)\r\nRETURNS (B INTEGER)\r\nAS\r\n"
                              "declare variable X integer;\r\nbegin\r\n";

struct BodyCase {
    const char* name;
    QString head;
    QString body;
    QString tail;
    QString message;
    QString charset;
    bool found;
    int line;     // in the body
    int column;
};

TEST(ServerErrorCaretTest, OneRuleForBodyAndFullText)
{
    const BodyCase cases[] = {
        // Firebird 3: "  new.b = 2 xyz;" as line 7 gives "Token unknown - line 7, column 13" (the token's
        // 1-based position, no shift).
        {"first body line", TriggerHead, "  new.b = 2 xyz;", "\r\nend", "Token unknown - line 7, column 13", "", true, 1, 13},
        {"later body line", TriggerHead, "  new.a = 1;\r\n  new.b = nocol;", "\r\nend",
         "-Column unknown\n-NOCOL\n-At line 8, column 11", "", true, 2, 11},
        // A tab is one column for the server, and one character in the editor.
        {"tabs", TriggerHead, "\tnew.a = 1;\n\t\tnew.b = nocol;", "\r\nend", "-At line 8, column 11", "", true, 2, 11},
        // The server counts bytes: two-byte letters before the token move its byte column, not its character.
        {"UTF-8 letters before the token", TriggerHead, "  new.a = char_length('\u00e4\u00f6\u00fc') + nocol;", "\r\nend",
         "-At line 7, column 35", "UTF8", true, 1, 32},
        {"NONE sends UTF-8 too", TriggerHead, "  new.a = char_length('\u00e4\u00f6\u00fc') + nocol;", "\r\nend",
         "-At line 7, column 35", "NONE", true, 1, 32},
        {"single-byte set", TriggerHead, "  new.a = char_length('\u00e4\u00f6\u00fc') + nocol;", "\r\nend",
         "-At line 7, column 32", "WIN1252", true, 1, 32},
        {"procedure body", ProcedureHead, "  b = a;\r\n  b = b +* 2;\r\n", "end", "Token unknown - line 7, column 10", "", true, 2, 10},
        {"after the body", ProcedureHead, "  b = a;\r\n", "end", "Unexpected end of command - line 7, column 4", "", true, 2, 1},
        {"in a declaration", TriggerHead, "  new.a = 1;", "\r\nend", "Token unknown - line 4, column 3", "", false, 0, 0},
        {"past the statement", TriggerHead, "  new.a = 1;", "\r\nend", "-At line 40, column 1", "", false, 0, 0},
        {"no position", TriggerHead, "  new.a = 1;", "\r\nend", "lock conflict on no wait transaction", "", false, 0, 0},
    };
    for (const BodyCase& c : cases) {
        const QString statement = c.head + c.body + c.tail;
        const TErrorCaret body = BodyErrorCaret(c.message, statement, c.body, c.charset);
        EXPECT_EQ(body.Found, c.found) << c.name;
        if (!c.found || !body.Found)
            continue;
        EXPECT_EQ(body.Line, c.line) << c.name;
        EXPECT_EQ(body.Column, c.column) << c.name;
        if (QString(c.name) == "after the body")
            continue;
        // The same error in an editor holding the whole statement: the server's line, the same character.
        const TErrorCaret full = StatementErrorCaret(c.message, statement, c.charset);
        ASSERT_TRUE(full.Found) << c.name;
        EXPECT_EQ(full.Line, ServerErrorPosition(c.message).Line) << c.name;
        EXPECT_EQ(full.Column, c.column) << c.name;
    }
}

TEST(ServerErrorCaretTest, BodyNotFoundCountsFromTheBeginLine)
{
    // "begin" is line index 6 of the executed statement; the body given differs from the one executed.
    const QString executed = "CREATE PROCEDURE P (A INTEGER)\r\nRETURNS (B INTEGER)\r\nAS\r\n"
                             "declare variable X integer;\r\ndeclare variable Y integer;\r\n"
                             "declare variable Z integer;\r\n  BEGIN  \r\n  b = a;\r\n  b = b + 1;\r\nend";
    const TErrorCaret caret = BodyErrorCaret("Error\n-At line 9, column 5", executed, "something else", "");
    ASSERT_TRUE(caret.Found);
    EXPECT_EQ(caret.Line, 2);
    EXPECT_EQ(caret.Column, 5);
}

} // namespace
