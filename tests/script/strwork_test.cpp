// Quote-aware string helpers: words, trimming, searching, replacing.
#include <gtest/gtest.h>

#include "script/StrWork.h"
#include "support/CaseName.h"

namespace {

// kSql also splits at line ends and an opening bracket, so "t(a)" gives the word t.
const TCharSet kBlank{' '};
const TCharSet kBlankEq{' ', '='};
const TCharSet kSql{'\n', '\r', ' ', '('};

// Positions are 1-based; word 0 gives position 1 and an empty word. A word starting with a quote
// runs to the closing quote, even with letters right after it, or to the end when the quote is
// never closed; a quote inside a plain word is an ordinary character.
struct WordCase {
    const char* name;
    QByteArray text;
    TCharSet delims;
    int count;
    int n;             // word asked for
    int position;      // expected QuotedWordPosition; -1: beyond the end of the text
    QByteArray word;   // expected ExtractQuotedWord
};

class WordTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(WordTest, CountPositionExtract)
{
    const WordCase& c = GetParam();
    EXPECT_EQ(QuotedWordCount(c.text, c.delims), c.count);
    const int pos = QuotedWordPosition(c.n, c.text, c.delims);
    if (c.position < 0)
        EXPECT_GT(pos, c.text.size());
    else
        EXPECT_EQ(pos, c.position);
    EXPECT_EQ(ExtractQuotedWord(c.n, c.text, c.delims), c.word);
    // The decoded-text overloads behave the same on plain ASCII.
    const QString s = QString::fromLatin1(c.text);
    EXPECT_EQ(QuotedWordCount(s, c.delims), c.count);
    EXPECT_EQ(QuotedWordPosition(c.n, s, c.delims), pos);
    EXPECT_EQ(ExtractQuotedWord(c.n, s, c.delims), QString::fromLatin1(c.word));
}

// In "   a    b " the b is at offset 8, so position 9; an empty text gives position 0 for word 1,
// while only blanks give a position past the end.
const WordCase kWordCases[] = {
    {"quoted middle word with a blank", "set 'a b' x", kBlank, 3, 2, 5, "'a b'"},
    {"double-quoted word keeps the other quote", "x \"it's here\" y", kBlank, 3, 2, 3, "\"it's here\""},
    {"quote then letters are two words", "'abc'def", kBlank, 2, 2, 6, "def"},
    {"quote inside a plain word is ordinary", "it's me", kBlank, 2, 1, 1, "it's"},
    {"set assignment without blanks", "$set n=1+2", kBlankEq, 3, 3, 8, "1+2"},
    {"set assignment name", "$set n=1+2", kBlankEq, 3, 2, 6, "n"},
    {"unterminated quote runs to the end", "a 'bc d", kBlank, 2, 2, 3, "'bc d"},
    {"word beyond the last", "one two", kBlank, 2, 5, -1, ""},
    {"word 0", "one two", kBlank, 2, 0, 1, ""},
    {"empty text", "", kBlank, 0, 1, 0, ""},
    {"leading and repeated delimiters", "   a    b ", kBlank, 2, 2, 9, "b"},
    {"only delimiters", "    ", kBlank, 0, 1, -1, ""},
    {"sql delimiters split at bracket", "insert into t(a)\r\nvalues", kSql, 5, 3, 13, "t"},
    {"closing quote ends word even before letters", "\"A B\"c d", kBlank, 3, 3, 8, "d"},
};

INSTANTIATE_TEST_SUITE_P(StrWork, WordTest, ::testing::ValuesIn(kWordCases), ksntest::CaseName());

TEST(StrWork, TrimNonPrintable)
{
    // Byte 160 counts as non-printable, so the right end loses both the blank and the 160.
    const QByteArray text = QByteArray("\tab c") + ' ' + char(160);
    EXPECT_EQ(TrimNonPrintable(text), QByteArray("ab c"));
    EXPECT_EQ(TrimLeftNonPrintable(text), QByteArray("ab c") + ' ' + char(160));
    EXPECT_EQ(TrimRightNonPrintable(text), QByteArray("\tab c"));
    EXPECT_EQ(TrimNonPrintable(QByteArray("\r\n \x01 ")), QByteArray());
    // Upper-half letters are trimmed like controls; DEL (127) is kept.
    EXPECT_EQ(TrimNonPrintable(QByteArray("\xe9x\x7f")), QByteArray("x\x7f"));
    // The QString overload trims by character: é is U+00E9, above 127, so it goes like the tab.
    EXPECT_EQ(TrimNonPrintable(QString::fromUtf8("\té x ")), QString("x"));
    // TrimBlanks keeps the upper half (the last byte of a UTF-8 letter).
    EXPECT_EQ(TrimBlanks(QByteArray("\r\n x \xc3\xa9\x01 ")), QByteArray("x \xc3\xa9"));
}

TEST(StrWork, PosFromAndCountFrom)
{
    // The start is 1-based, with 0 acting as 1, and a miss gives 0; matching is case-sensitive,
    // and "bc" from 6 finds nothing since only "c" is left.
    EXPECT_EQ(PosFrom(QByteArray("abcabc"), "abc", 2), 4);
    EXPECT_EQ(PosFrom(QByteArray("abcabc"), "abc", 1), 1);
    EXPECT_EQ(PosFrom(QByteArray("abcabc"), "abc", 0), 1);
    EXPECT_EQ(PosFrom(QByteArray("abcabc"), "abcd", 4), 0);
    EXPECT_EQ(PosFrom(QByteArray("abcabc"), "bc", 6), 0);
    EXPECT_EQ(PosFrom(QByteArray("abc"), "", 1), 0);
    EXPECT_EQ(PosFrom(QByteArray(""), "a", 1), 0);
    EXPECT_EQ(PosFrom(QByteArray("ABC"), "b", 1), 0);

    // Matches may overlap: "aaa" holds "aa" at 1 and at 2, so the count is 2, or 1 from position
    // 2.
    EXPECT_EQ(CountFrom(QByteArray("a\r\nbb\r\n\r\nc"), "\r\n", 1), 3);
    EXPECT_EQ(CountFrom(QByteArray("aaa"), "aa", 1), 2);
    EXPECT_EQ(CountFrom(QByteArray("aaa"), "aa", 2), 1);
    EXPECT_EQ(CountFrom(QByteArray("aaa"), "", 1), 0);
    EXPECT_EQ(CountFrom(QString("x;y;z"), QString(";"), 3), 1);
}

TEST(StrWork, ReplaceAll)
{
    // With the last argument false, matching ignores case, so both X and x are replaced.
    EXPECT_EQ(ReplaceAll(QByteArray("aXbxc"), "x", "--", false), QByteArray("a--b--c"));
    EXPECT_EQ(ReplaceAll(QByteArray("aXbxc"), "x", "--", true), QByteArray("aXb--c"));
    // Copied characters come from the original text, not from the upper-cased copy.
    EXPECT_EQ(ReplaceAll(QByteArray("Abc abc"), "B", "", false), QByteArray("Ac ac"));
    // A replacement is never searched again; occurrences do not overlap.
    EXPECT_EQ(ReplaceAll(QByteArray("aaa"), "a", "aa", true), QByteArray("aaaaaa"));
    // The search resumes after each replaced match, so "aaaa" holds two matches of "aa", not
    // three.
    EXPECT_EQ(ReplaceAll(QByteArray("aaaa"), "aa", "b", true), QByteArray("bb"));
    EXPECT_EQ(ReplaceAll(QByteArray("abc"), "", "x", true), QByteArray("abc"));
    EXPECT_EQ(ReplaceAll(QByteArray(""), "a", "x", true), QByteArray(""));
    EXPECT_EQ(ReplaceAll(QByteArray("no match"), "zz", "x", true), QByteArray("no match"));
    EXPECT_EQ(ReplaceAll(QString("Line\nline"), QString("LINE"), QString("l"), false), QString("l\nl"));
}

} // namespace
