// Where a character of a parsed statement stands in the debugger's editor: the parser keeps the text
// but for blanks, line breaks and comments, and several statements may share a line.
#include <gtest/gtest.h>

#include "sqltools/DebugErrorText.h"
#include "support/DialogAnswers.h"

namespace {

struct PlaceCase {
    const char* name;
    QString body;      // the editor's lines, separated by \n
    int node;
    QString token;     // the node's character: the first of this in its text
    int line;          // 1-based in the editor; 0: not found
    int column;
};

const PlaceCase kPlaceCases[] = {
    {"the second statement of a line", "begin\n  a = 1; a = 2;\nend", 1, "2", 2, 14},
    {"the first character of the second statement", "begin\n  a = 1; a = 2;\nend", 1, "a", 2, 10},
    {"behind a comment", "begin\n  /* why */ b = 1;\nend", 0, "1", 2, 17},
    {"a continuation line indented by tabs", "begin\n\tx = 1 +\n\t\t2;\nend", 0, "2", 3, 3},
    {"after a comment spanning two lines", "begin\n  x = 1 /* a\n b */ + 2;\nend", 0, "+", 3, 7},
    {"a comment opener in a string stays text", "begin\n  s = '/*' || t;\nend", 0, "t", 2, 15},
    {"a condition's header", "begin\n  if (a = 1) then\n    b = 2;\nend", 0, "1", 2, 11},
};

TEST(DebugErrorTextTest, NodeCharactersInTheEditor)
{
    ksntest::DialogAnswers answers;
    for (const PlaceCase& c : kPlaceCases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = c.body.split('\n');
        TSQLText nodes;
        ASSERT_EQ(ParseProcedureBody(nodes, lines), TParseResult::Ok);
        ASSERT_LT(c.node, nodes.Count());
        const int offset = int(nodes[c.node].Text.indexOf(c.token));
        ASSERT_GE(offset, 0) << nodes[c.node].Text.toStdString();
        const TErrorCaret at = NodeCharInEditor(lines, nodes[c.node], offset);
        EXPECT_TRUE(at.Found);
        EXPECT_EQ(at.Line, c.line);
        EXPECT_EQ(at.Column, c.column);
    }
}

TEST(DebugErrorTextTest, ATextTheLinesDoNotHoldIsNotPlaced)
{
    TSQLString node;
    node.Text = "r = a / b";
    node.Line = 1;
    EXPECT_FALSE(NodeCharInEditor({"begin", "  r = a * b;", "end"}, node, 6).Found);
    EXPECT_FALSE(NodeCharInEditor({"begin"}, node, 0).Found);
}

} // namespace
