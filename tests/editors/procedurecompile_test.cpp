// Where a server error in a compiled procedure text falls in the body editor.
#include <gtest/gtest.h>

#include "sqltools/ServerErrorCaret.h"
#include "support/CaseName.h"

namespace {

// One statement, the position the server reports in it, and whether that position falls in the
// body and where, counted from the first line after "begin".
struct CaretCase {
    const char* name;
    const char* statement;
    int line, column;          // as the server reports them
    bool inBody;
    int bodyLine, bodyColumn;
};

const CaretCase kCases[] = {
    {"begin on line index 6",
     "ALTER PROCEDURE P (X INTEGER)\r\nreturns (Y INTEGER)\r\nAS \r\n declare variable a integer;\r\n"
     " declare variable b integer;\r\n\r\nbegin\r\n  y = 1;\r\n  a = 2;\r\n  b = 3;\r\n  y = a;\r\n    y = y +* 2;\r\nend",
     12, 5, true, 5, 5},
    {"first body line", "CREATE PROCEDURE P \r\nAS \r\n\r\nbegin\r\n  y = 1;\r\nend", 5, 3, true, 1, 3},
    {"a description comment before the text moves begin down",
     "/* about */\r\nCREATE PROCEDURE P \r\nAS \r\n\r\nbegin\r\n  y = 1;\r\nend", 6, 3, true, 1, 3},
    {"BEGIN in upper case with blanks around", "CREATE PROCEDURE P \r\nAS \r\n  BEGIN  \r\nx;\r\nend", 4, 1, true, 1, 1},
    {"error in the parameter list is not in the body", "CREATE PROCEDURE P (X INTEGR)\r\nAS \r\n\r\nbegin\r\nend", 1, 22,
     false, -3, 22},
    {"the begin line itself is not in the body", "CREATE PROCEDURE P \r\nAS \r\nbegin\r\nend", 3, 1, false, 0, 1},
};

class BodyCaret : public ::testing::TestWithParam<CaretCase> {};

TEST_P(BodyCaret, LineAndColumnInTheBody)
{
    const CaretCase& c = GetParam();
    // The message is built in the server's "Token unknown - line N, column M" form, from which the
    // position is read.
    const QString message = QStringLiteral("Token unknown - line %1, column %2").arg(c.line).arg(c.column);
    // No body given: the body is what follows the statement's "begin" line.
    const TErrorCaret at = BodyErrorCaret(message, QString::fromUtf8(c.statement), QString(), QStringLiteral("NONE"));
    EXPECT_EQ(at.Found, c.inBody);
    if (c.inBody) {
        EXPECT_EQ(at.Line, c.bodyLine);
        EXPECT_EQ(at.Column, c.bodyColumn);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BodyCaret, ::testing::ValuesIn(kCases), ksntest::CaseName());

TEST(ProcedureCompile, NoBeginLine)
{
    // A statement with no "begin" line has no body, so nothing is found.
    EXPECT_FALSE(BodyErrorCaret("Token unknown - line 2, column 1", "a\r\nb", QString(), "NONE").Found);
}

} // namespace
