// Where a server error puts the caret: the position words of the message, and the shift for editors
// that hold only the body of the executed statement.
#include <gtest/gtest.h>

#include "editors/ServerErrorCaret.h"

namespace {

const QString Unknown = "Dynamic SQL Error\n-SQL error code = -104\n-Token unknown - line 1, column 66\n-FROM";
const QString AtLine = "Column unknown\n-X\n-At line 4, column 7";

TEST(ServerErrorCaretTest, PositionOfTheMessage)
{
    const struct {
        const char* name;
        QString message;
        bool found;
        int line;
        int column;
    } cases[] = {
        {"token unknown", Unknown, true, 1, 66},
        {"at line", AtLine, true, 4, 7},
        {"carriage returns", "Error\r\n-At line 12, column 5\r\n", true, 12, 5},
        {"a full stop after the column", "Unexpected end of command - line 3, column 9.", true, 3, 9},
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

TEST(ServerErrorCaretTest, BodyPositionCountsFromTheBeginLine)
{
    // "begin" is line index 6 of the executed statement; the editor holds the body only.
    const QString executed = "CREATE PROCEDURE P (A INTEGER)\r\nRETURNS (B INTEGER)\r\nAS\r\n"
                             "declare variable X integer;\r\ndeclare variable Y integer;\r\n"
                             "declare variable Z integer;\r\n  BEGIN  \r\n  b = a;\r\nend";
    const struct {
        const char* name;
        QString message;
        int line;
        int column;
    } cases[] = {
        {"line 12, column 5", "Error\n-At line 12, column 5", 5, 7},
        {"line 8, column 3", "Token unknown - line 8, column 3", 1, 5},
    };
    for (const auto& c : cases) {
        const TErrorCaret caret = BodyErrorPosition(c.message, executed);
        ASSERT_TRUE(caret.Found) << c.name;
        EXPECT_EQ(caret.Line, c.line) << c.name;
        EXPECT_EQ(caret.Column, c.column) << c.name;
    }
    EXPECT_FALSE(BodyErrorPosition("no position here", executed).Found);
}

} // namespace
