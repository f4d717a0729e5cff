// The debugger's body parser and its keyword search.
#include <gtest/gtest.h>
#include "QtPrint.h"

#include "sqltools/DebugText.h"
#include "support/DialogAnswers.h"
#include "support/CaseName.h"

namespace {

// "text@line>next/jump" for each node.
QStringList Describe(const TSQLText& list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) {
        const TSQLString& n = list[i];
        // Line is the 0-based index of the body line. NextIndex is the node run next; JumpIndex is
        // where a branch or loop exit goes, and -1 means none.
        out << QStringLiteral("%1@%2>%3/%4").arg(n.Text).arg(n.Line).arg(n.NextIndex).arg(n.JumpIndex);
    }
    return out;
}

struct ParseCase {
    const char* name;
    const char* body;               // lines separated by \n
    QStringList nodes;
    const char* message;            // the one message shown, or ""
    TParseResult result;
};

class ParserTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParserTable, Nodes)
{
    const ParseCase& c = GetParam();
    ksntest::DialogAnswers answers;
    TSQLText list;
    // Every Busy(true) must be matched by a Busy(false), so the counter returns to 0 even when
    // parsing fails.
    int busy = 0;
    TParseCallbacks cb;
    cb.Busy = [&busy](bool on) { busy += on ? 1 : -1; };
    const TParseResult r = ParseProcedureBody(list, QString::fromUtf8(c.body).split('\n'), cb);
    EXPECT_EQ(int(r), int(c.result));
    EXPECT_EQ(busy, 0) << "busy state left on";
    EXPECT_EQ(Describe(list), c.nodes);
    // A non-empty message means exactly one error box with that text.
    if (*c.message) {
        ASSERT_EQ(answers.Messages().size(), 1);
        EXPECT_EQ(answers.Messages()[0].Text, QString::fromUtf8(c.message));
        EXPECT_EQ(int(answers.Messages()[0].Type), int(TMsgDlgType::Error));
    } else {
        EXPECT_TRUE(answers.Messages().isEmpty());
    }
    // After a successful parse, or one missing only its final END, nodes are numbered densely and
    // no node is current yet.
    if (r != TParseResult::Error) {
        EXPECT_EQ(list.LastIndex, list.Count() - 1);
        EXPECT_EQ(list.CurrentIndex, -1);
    }
}

const ParseCase kParseCases[] = {
    {"empty_body", "", {}, "", TParseResult::Ok},
    {"one_line_assignment", "begin x = 1; end", {"x = 1@0>1/-1"}, "", TParseResult::Ok},
    {"statement_over_three_lines", "begin\n  x =\n    1\n    + 2;\nend", {"x =  1  + 2@1>1/-1"}, "", TParseResult::Ok},
    {"if_without_else", "begin\nIF (A > 0) THEN B = 1;\nC = 2;\nend",
     {"IF (A > 0) THEN@1>1/2", "B = 1@1>2/-1", "C = 2@2>3/-1"}, "", TParseResult::Ok},
    {"if_with_else", "begin\nIF (A > 0) THEN B = 1;\nELSE B = 2;\nC = 3;\nend",
     {"IF (A > 0) THEN@1>1/3", "B = 1@1>2/-1", "@2>4/-1", "B = 2@2>4/-1", "C = 3@3>5/-1"}, "", TParseResult::Ok},
    {"else_belongs_to_inner_if", "begin\nif (a = 1) then\n  if (b = 1) then x = 1;\n  else x = 2;\ny = 3;\nend",
     {"if (a = 1) then@1>1/5", "if (b = 1) then@2>2/4", "x = 1@2>3/-1", "@3>5/-1", "x = 2@3>5/-1", "y = 3@4>6/-1"},
     "", TParseResult::Ok},
    {"if_then_block_else_block",
     "begin\nif (a = 1) then\nbegin\n  x = 1;\nend\nelse\nbegin\n  x = 2;\nend\nend",
     {"if (a = 1) then@1>1/3", "x = 1@3>2/-1", "@5>4/-1", "x = 2@7>4/-1"}, "", TParseResult::Ok},
    {"for_select_loop",
     "begin\n  for select a from t\n      into :x do\n  begin\n    y = y + x;\n  end\n  z = 1;\nend",
     {"for select a from t\r\ninto :x @1>1/3", "y = y + x@4>2/-1", "@5>0/-1", "z = 1@6>4/-1"}, "", TParseResult::Ok},
    {"while_single_statement", "begin\nwhile (i < 3) do\n  i = i + 1;\nsuspend;\nend",
     {"while (i < 3) @1>1/3", "i = i + 1@2>2/-1", "@2>0/-1", "suspend@3>4/-1"}, "", TParseResult::Ok},
    {"when_handler",
     "begin\n  x = 1;\n  when any do\n    y = 2;\n  z = 3;\nend",
     {"x = 1@1>1/-1", "when any @2>2/3", "y = 2@3>3/-1", "z = 3@4>4/-1"}, "", TParseResult::Ok},
    {"keywords_inside_strings_and_comments",
     "begin\n  x = 'a;b end begin';\n  /* end; begin\n  still comment ; */ y = 2;\n  z = \"end\";\nend",
     {"x = 'a;b end begin'@1>1/-1", "y = 2@3>2/-1", "z = \"end\"@4>3/-1"}, "", TParseResult::Ok},
    {"comment_over_three_lines_keeps_lines", "begin\n/* one\ntwo\nthree */\nx = 1;\nend", {"x = 1@4>1/-1"}, "",
     TParseResult::Ok},
    {"line_comments_with_semicolon_and_end",
     "begin\n  x = 1; -- ; end begin\n  -- end;\n  y = 2; /* -- */ z = 3;\nend",
     {"x = 1@1>1/-1", "y = 2@3>2/-1", "z = 3@3>3/-1"}, "", TParseResult::Ok},
    {"end_in_any_case_but_not_inside_words", "BEGIN\nENDX = 1;\nX.END = 2;\nEnd",
     {"ENDX = 1@1>1/-1", "X.END = 2@2>2/-1"}, "", TParseResult::Ok},
    {"case_expression_end_is_no_block", "begin\nx = case when a = 1 then 2 else 3 end;\ny = 1;\nend",
     {"x = case when a = 1 then 2 else 3 end@1>1/-1", "y = 1@2>2/-1"}, "", TParseResult::Ok},
    {"tabs_and_blank_lines", "begin\n\n\tx\t= 1;\n\n   y = 2;\nend", {"x = 1@2>1/-1", "y = 2@4>2/-1"}, "",
     TParseResult::Ok},
    {"end_without_begin", "x = 1;\nend", {"x = 1@0>1/-1"}, "END found, but BEGIN not found", TParseResult::Error},
    {"else_without_if", "begin\nx = 1;\nelse y = 2;\nend", {"x = 1@1>1/-1", "@2>-1/-1"}, "ELSE found, but IF not found",
     TParseResult::Error},
    {"missing_final_end", "begin\nx = 1;", {"x = 1@1>1/-1"}, "Not found END for BEGIN", TParseResult::MissingEnd},
    {"if_at_the_end_jumps_past_the_last_node", "begin\nif (a = 1) then x = 1;\nend",
     {"if (a = 1) then@1>1/2", "x = 1@1>2/-1"}, "", TParseResult::Ok},
};

INSTANTIATE_TEST_SUITE_P(Bodies, ParserTable, ::testing::ValuesIn(kParseCases), ksntest::CaseName());

// A loop's label, before its header or on a line of its own, goes to the header, whose text starts at
// its keyword as every loop header's does.
TEST(DebugParserLabels, GoToTheLoopHeader)
{
    ksntest::DialogAnswers answers;
    TSQLText list;
    const QString body = "begin\n  L1: while (i < 3) do\n  begin\n    Inner:\n    for select a from t into :x do\n"
                         "      leave l1;\n  end\n  \"my loop\" :for select a from t into :x do i = 1;\nend";
    EXPECT_EQ(int(ParseProcedureBody(list, body.split('\n'))), int(TParseResult::Ok));
    EXPECT_EQ(Describe(list), QStringList({"while (i < 3) @1>1/5", "for select a from t into :x @4>2/4", "leave l1@5>3/-1",
                                           "@5>1/-1", "@6>0/-1", "for select a from t into :x @7>6/8", "i = 1@7>7/-1",
                                           "@7>5/-1"}));
    QStringList labels;
    for (int i = 0; i < list.Count(); ++i)
        labels << list[i].Label;
    // Unquoted labels are upper-cased (Inner becomes INNER); a quoted label keeps its case and
    // loses its quotes.
    EXPECT_EQ(labels, QStringList({"L1", "INNER", "", "", "", "my loop", "", ""}));
    EXPECT_TRUE(answers.Messages().isEmpty());
}

// FindWord gives the 1-based position of the first whole occurrence at or after start, or 0,
// matched without regard to case. Text in quotes or comments is skipped. A dot before the word
// makes it part of a longer word, while a parenthesis does not.
TEST(FindWord, WholeWordsOutsideQuotesAndComments)
{
    struct Case {
        const char* text;
        const char* word;
        int start;
        int expected;
    } cases[] = {
        {"x = 1; end", "end", 1, 8},
        {"x = 'end'; end", "END", 1, 12},
        {"/* end */ end", "end", 1, 11},
        {"endx end", "end", 1, 6},
        {"a.end end", "end", 1, 7},
        {"a;b", ";", 1, 2},
        {"a';'b;", ";", 1, 6},
        {"/* a */", "*/", 3, 6},
        {"x \"a ' b\" ; y", ";", 1, 11},
        {"end end", "end", 2, 5},
        {"nothing here", "end", 1, 0},
        {"(end)", "end", 1, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindWord(QString::fromUtf8(c.text), QString::fromUtf8(c.word), c.start), c.expected) << c.text << " / " << c.word;
}

TEST(FindWord, FirstOfAlternativesAndLineBreaks)
{
    // Alternatives are separated by '_' and the earliest one in the text wins: begin at 7, before
    // ; at 13.
    const TFoundWord w = FindFirstWord("x = 1 begin ; end", ";_begin_end");
    EXPECT_EQ(w.Position, 7);
    EXPECT_EQ(w.Word, "begin");
    EXPECT_EQ(FindFirstWord("none", ";_begin").Position, 0);
    EXPECT_TRUE(FindFirstWord("none", ";_begin").Word.isEmpty());
    EXPECT_EQ(FirstWordOf("X=1"), "X");
    EXPECT_EQ(FirstWordOf("insert into t"), "insert");
    // Only CR LF pairs count: the lone LF between b and c adds nothing, so the result is 2.
    EXPECT_EQ(CountLineBreaks("a\r\nb\r\n\nc"), 2);
}

} // namespace
