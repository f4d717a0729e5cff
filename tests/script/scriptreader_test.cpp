// The statement reader: statements, end marks, quotes and comments across lines, line counting.
#include <gtest/gtest.h>

#include "script/ScriptReader.h"
#include "support/CaseName.h"

namespace {

// One expected result of GetNextStatement: the statement with its end mark as reported, and
// LineCounter right after it. The counter gives the lines taken up so far, so a statement that
// leaves text on its line reads one lower: the first case reads 0, then 1 for the second statement
// on the same line.
struct Read {
    QByteArray withEnd;
    int lineCounter;
};

// An empty expected list means the script holds nothing but blanks or line comments.
struct ReaderCase {
    const char* name;
    QByteArray script;       // lines separated by LF
    QByteArray terminator;
    QList<Read> expected;    // every statement, then the reader is at its end
};

class ReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTest, ReadsStatements)
{
    const ReaderCase& c = GetParam();
    TScriptReader reader;
    reader.Reset(TScriptReader::SplitLines(c.script));
    reader.SetTerminator(c.terminator);
    // Lines inside a statement come back joined with CR LF, the end mark is written as the set
    // terminator (GO comes back as go), and one is added when the script stops without it.
    for (const Read& r : c.expected) {
        QByteArray withEnd, stmt;
        reader.GetNextStatement(withEnd, stmt);
        EXPECT_EQ(withEnd, r.withEnd);
        // stmt is the same statement without its end mark, so it must be a prefix of withEnd.
        EXPECT_TRUE(withEnd.startsWith(stmt));
        EXPECT_EQ(reader.LineCounter(), r.lineCounter) << withEnd.constData();
    }
    QByteArray withEnd, stmt;
    // One read past the last expected statement must give an empty withEnd, the end signal the
    // whole-script test also stops on.
    reader.GetNextStatement(withEnd, stmt);
    EXPECT_TRUE(withEnd.isEmpty()) << withEnd.constData();
    EXPECT_TRUE(reader.AtEnd());
}

// Line comments before a statement or after its terminator are dropped; inside a statement they
// stay. Quotes and comments hide the terminator across lines, and an unclosed quote takes the
// rest: "select 'abc\nfrom t;\n" yields one statement with the quoted ';' plus an added one, after
// both lines, so the counter is 2.
const ReaderCase kCases[] = {
    {"two statements on one line", "select 1 from a; select 2 from b;", ";",
     {{"select 1 from a;", 0}, {" select 2 from b;", 1}}},
    {"terminator inside single quotes", "insert into t values (';');", ";",
     {{"insert into t values (';');", 1}}},
    {"terminator inside double quotes", "select \"a;b\" from t;", ";", {{"select \"a;b\" from t;", 1}}},
    {"terminator inside a comment", "select 1 /* ; */ from t;", ";", {{"select 1 /* ; */ from t;", 1}}},
    {"quoted string across lines joined with CR LF", "insert into t values ('a;\nb;\nc');", ";",
     {{"insert into t values ('a;\r\nb;\r\nc');", 3}}},
    {"comment across lines inside a statement", "select 1 /* a;\n b; */ from t;", ";",
     {{"select 1 /* a;\r\n b; */ from t;", 2}}},
    {"comment alone is a statement", "/* hello ; world */\nselect 1 from t;", ";",
     {{"/* hello ; world */", 1}, {"select 1 from t;", 2}}},
    {"comment alone over lines", "  /* a\n b; */ select 1 from t;", ";",
     {{"  /* a\r\n b; */", 1}, {" select 1 from t;", 2}}},
    {"comment after a statement on its line", "select 1 from t; /* c */", ";",
     {{"select 1 from t;", 0}, {" /* c */", 1}}},
    {"terminator inside a line comment", "select 1 from t -- ;\n;", ";", {{"select 1 from t -- ;\r\n;", 2}}},
    {"apostrophe in a leading line comment", "-- it's got line comments\ncreate table a (x int);\ncreate table b (y int);",
     ";", {{"create table a (x int);", 2}, {"create table b (y int);", 3}}},
    {"double quote in a line comment", "select 1 from a; -- \"x\nselect 2 from b;", ";",
     {{"select 1 from a;", 0}, {"select 2 from b;", 2}}},
    {"line comment inside a statement stays in it",
     "create view v as\nselect 1 from t -- see it's call\nwhere 1 = 1;\nselect 2 from t;", ";",
     {{"create view v as\r\nselect 1 from t -- see it's call\r\nwhere 1 = 1;", 3}, {"select 2 from t;", 4}}},
    {"line comment before set term", "-- note\nset term ^ ;\n", ";", {{"set term ^ ;", 2}}},
    {"line comment before a directive", "  -- x;\n/*$set a = 1*/ select 1 from t;", ";",
     {{"/*$set a = 1*/", 1}, {" select 1 from t;", 2}}},
    {"double dash inside a string", "insert into t values ('--;');", ";", {{"insert into t values ('--;');", 1}}},
    {"double dash inside a block comment", "select 1 /* -- ' */ from t;", ";", {{"select 1 /* -- ' */ from t;", 1}}},
    {"one dash is no comment", "select 1-1 from t;", ";", {{"select 1-1 from t;", 1}}},
    {"trailing line comment after the terminator", "select 1 from t; -- it's done;\nselect 2 from t;", ";",
     {{"select 1 from t;", 0}, {"select 2 from t;", 2}}},
    {"line comments only", "-- a\n  -- b; 'c\n", ";", {}},
    {"statement from mid-line into the next line", "select 1 from a; select 2\nfrom b; select 3 from c;", ";",
     {{"select 1 from a;", 0}, {" select 2\r\nfrom b;", 1}, {" select 3 from c;", 2}}},
    {"no final terminator", "select 1 from t;\nselect 2\nfrom u", ";",
     {{"select 1 from t;", 1}, {"select 2\r\nfrom u;", 3}}},
    {"line counter with blank line", "create table t (\n a int\n);\n\nselect 1 from t;", ";",
     {{"create table t (\r\n a int\r\n);", 3}, {"select 1 from t;", 5}}},
    {"procedure body with changed terminator",
     "create procedure p as\nbegin\n  x = 1;\n  y = 2;\nend^\nselect 1 from t^", "^",
     {{"create procedure p as\r\nbegin\r\n  x = 1;\r\n  y = 2;\r\nend^", 5}, {"select 1 from t^", 6}}},
    {"terminator of letters ignores case", "select 1 from t GO select 2 from t go", "go",
     {{"select 1 from t go", 0}, {" select 2 from t go", 1}}},
    {"terminator of letters inside a word", "select gone from t go", "go", {{"select go", 0}, {"ne from t go", 1}}},
    {"doubled terminator gives an empty statement", "select 1 from t;;", ";", {{"select 1 from t;", 0}, {";", 1}}},
    {"unterminated quote takes the rest", "select 'abc\nfrom t;\n", ";", {{"select 'abc\r\nfrom t;;", 2}}},
    {"blank lines only", "\n  \n\t\n", ";", {}},
};

INSTANTIATE_TEST_SUITE_P(Reader, ReaderTest, ::testing::ValuesIn(kCases), ksntest::CaseName());

TEST(Reader, FindTerminatorWholeWords)
{
    // The directives search words with the boundary test: "into" inside a word is no candidate.
    QByteArray text = "select pointo, 'into' from t into :a, b";
    // FindTerminator returns a 1-based position, or 0 when nothing is found. Here the "into"
    // inside "pointo" and the one in quotes are passed over, so the match is at offset 29,
    // reported as 30.
    qsizetype idx = 0;
    EXPECT_EQ(TScriptReader::FindTerminator(text, "into", ";", nullptr, idx), 30);
    text = "select a from t\r\nINTO x";
    // A line break counts as a boundary and case is ignored: "INTO" starts at offset 17, after 15
    // letters and CR LF, giving 18.
    EXPECT_EQ(TScriptReader::FindTerminator(text, "into", ";", nullptr, idx), 18);
    text = "select a from tinto";
    EXPECT_EQ(TScriptReader::FindTerminator(text, "into", ";", nullptr, idx), 0);
    // TAB is no boundary.
    text = "select a from t\tinto x";
    EXPECT_EQ(TScriptReader::FindTerminator(text, "into", ";", nullptr, idx), 0);
    // The text just before equals the terminator.
    text = "x;into";
    // Text just before the word that equals the terminator counts as a boundary: after "x;" the
    // word starts at 3, and after "xGO" with terminator go it starts at 4.
    EXPECT_EQ(TScriptReader::FindTerminator(text, "into", ";", nullptr, idx), 3);
    text = "xGOinto y";
    EXPECT_EQ(TScriptReader::FindTerminator(text, "into", "go", nullptr, idx), 4);
    // A dot as both end mark and terminator is found anywhere outside quotes.
    text = "description table \"A.B\".F";
    EXPECT_EQ(TScriptReader::FindTerminator(text, ".", ".", nullptr, idx), 24);
}

TEST(Reader, FindTerminatorFetchesLines)
{
    const QList<QByteArray> lines = {"first", "second (", "returns (x int)", "as"};
    QByteArray text = lines[0];
    qsizetype idx = 1;
    // With a list, lines from idx on are appended with CR LF until the word appears: "first", CR
    // LF, "second (" and CR LF put "returns" at offset 17, so 18, and idx moves to 3, the first
    // line not taken.
    EXPECT_EQ(TScriptReader::FindTerminator(text, "returns", ";", &lines, idx), 18);
    EXPECT_EQ(text, QByteArray("first\r\nsecond (\r\nreturns (x int)"));
    EXPECT_EQ(idx, 3);
}

TEST(Reader, InsertedLinesAreReadNext)
{
    TScriptReader reader;
    reader.Reset({"select 1 from a; select 2", "from b;", "select 3 from c;"});
    QByteArray withEnd, stmt;
    reader.GetNextStatement(withEnd, stmt);
    EXPECT_EQ(stmt, QByteArray("select 1 from a"));
    // Inserted lines come ahead of what is left of the current line, so the pending " select 2" is
    // read after both of them and joined with "from b".
    reader.InsertLines({"insert into x values (1);", "/* End file x */"});
    reader.GetNextStatement(withEnd, stmt);
    EXPECT_EQ(stmt, QByteArray("insert into x values (1)"));
    reader.GetNextStatement(withEnd, stmt);
    EXPECT_EQ(withEnd, QByteArray("/* End file x */"));
    reader.GetNextStatement(withEnd, stmt);
    EXPECT_EQ(stmt, QByteArray(" select 2\r\nfrom b"));
}

// Statements name their place in their own file: inserted (included) lines count in the file they
// come from, and the lines after them in the script go on with the script's own numbers, also when an
// include goes into another include or into the middle of a line.
TEST(Reader, StatementPlaceCountsEachFileOnItsOwn)
{
    TScriptReader reader;
    reader.Reset({"a;", "", "b; c;", "d;"});
    QByteArray withEnd, stmt;
    QStringList places;
    auto next = [&] {
        reader.GetNextStatement(withEnd, stmt);
        places << QString::fromUtf8(stmt.trimmed()) + "@" + reader.StatementPlace();
    };
    next();   // a
    next();   // b, with c left on its line
    reader.InsertLines({"p1;", "", "p2;"}, {}, "part.sql");
    next();   // p1
    reader.InsertLines({"q1;"}, {}, "nested.sql");
    next();   // q1
    next();   // p2
    next();   // c
    next();   // d
    EXPECT_EQ(places.join(' '), "a@line 1 b@line 3 p1@line 1 of part.sql q1@line 1 of nested.sql "
                                "p2@line 3 of part.sql c@line 3 d@line 4");
    // A later line of the statement.
    reader.Reset({"x;", "select", "1;"});
    reader.GetNextStatement(withEnd, stmt);
    reader.GetNextStatement(withEnd, stmt);
    EXPECT_EQ(reader.StatementPlace(1), "line 3");
}

TEST(Reader, WithoutLineComments)
{
    // The cut runs from "--" to the line end, which is kept; "--" inside either kind of quote or a
    // block comment stays, and an apostrophe in the comment opens no quote.
    EXPECT_EQ(TScriptReader::WithoutLineComments("a -- it's\r\nb"), QByteArray("a \r\nb"));
    EXPECT_EQ(TScriptReader::WithoutLineComments("a -- x"), QByteArray("a "));
    EXPECT_EQ(TScriptReader::WithoutLineComments("x = '--' -- y\nz"), QByteArray("x = '--' \nz"));
    EXPECT_EQ(TScriptReader::WithoutLineComments("/* -- */ a"), QByteArray("/* -- */ a"));
    EXPECT_EQ(TScriptReader::WithoutLineComments("\"a--b\" c"), QByteArray("\"a--b\" c"));
}

TEST(Reader, ManyStatementsOnOneLine)
{
    // The rest of a long line is read from where the last statement ended, not copied.
    QByteArray line;
    for (int i = 0; i < 2000; ++i)
        line += "insert into t values (" + QByteArray::number(i) + ");";
    TScriptReader reader;
    reader.Reset({line, "select 1 from t;"});
    QByteArray withEnd, stmt;
    for (int i = 0; i < 2000; ++i) {
        reader.GetNextStatement(withEnd, stmt);
        ASSERT_EQ(stmt, "insert into t values (" + QByteArray::number(i) + ")");
    }
    // Once the 2000th statement is read, the long line is used up, so the counter is already 1.
    EXPECT_EQ(reader.LineCounter(), 1);
    reader.GetNextStatement(withEnd, stmt);
    EXPECT_EQ(withEnd, QByteArray("select 1 from t;"));
    EXPECT_TRUE(reader.AtEnd());
}

TEST(Reader, SplitLines)
{
    // CR LF and LF both end lines, a final line end gives no empty last line, and a lone CR at the
    // end is dropped.
    EXPECT_EQ(TScriptReader::SplitLines("a\r\nb\nc"), (QList<QByteArray>{"a", "b", "c"}));
    EXPECT_EQ(TScriptReader::SplitLines("a\n\nb\n"), (QList<QByteArray>{"a", "", "b"}));
    EXPECT_EQ(TScriptReader::SplitLines(""), QList<QByteArray>{});
    EXPECT_EQ(TScriptReader::SplitLines("x\r"), QList<QByteArray>{"x"});
    // The flags list is filled anew, whatever it held, with one flag per line: true for CR LF,
    // false for LF or for a last line with no end.
    QList<bool> crlf{true};
    EXPECT_EQ(TScriptReader::SplitLines("a\r\nb\nc\r\n\nd", &crlf), (QList<QByteArray>{"a", "b", "c", "", "d"}));
    EXPECT_EQ(crlf, (QList<bool>{true, false, true, false, false}));
}

// Lines given with their ends are joined with them; an inserted file's lines bring their own.
TEST(Reader, JoinsLinesWithTheirOwnEnds)
{
    const QByteArray script = "insert into t values ('a\r\nb\nc');\n/*$include*/ select\r\n1\nfrom t;";
    QList<bool> crlf;
    const QList<QByteArray> lines = TScriptReader::SplitLines(script, &crlf);
    TScriptReader reader;
    // With flags, each line is joined to the next by its own end, so the quoted value keeps its
    // mixed CR LF and LF.
    reader.Reset(lines, crlf);
    QByteArray withEnd, stmt;
    reader.GetNextStatement(withEnd, stmt);
    EXPECT_EQ(withEnd, QByteArray("insert into t values ('a\r\nb\nc');"));
    reader.GetNextStatement(withEnd, stmt);
    EXPECT_EQ(withEnd, QByteArray("/*$include*/"));
    QList<bool> includedEnds;
    // The inserted lines bring their own flags, and the rest of the directive's line is read after
    // them.
    reader.InsertLines(TScriptReader::SplitLines("select\n2 from\r\nt;\n", &includedEnds), includedEnds);
    reader.GetNextStatement(withEnd, stmt);
    EXPECT_EQ(withEnd, QByteArray("select\n2 from\r\nt;"));
    reader.GetNextStatement(withEnd, stmt);
    EXPECT_EQ(withEnd, QByteArray(" select\r\n1\nfrom t;"));
    EXPECT_TRUE(reader.AtEnd());
}

} // namespace
