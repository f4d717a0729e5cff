/*
 * Checks the string helpers by example: word extraction and positions over delimiter sets, word
 * counts, delimited fields, nth-occurrence search, blank removal and padding. Word numbers and
 * character positions are 1-based, and 0 stands for "none". Words are runs of characters outside
 * the delimiter set, while ExtractDelimited treats every delimiter as a field boundary.
 */
#include <gtest/gtest.h>

#include "platform/strutils/StrUtils.h"
#include "support/CaseName.h"

TEST(StrUtils, ReplaceStrReplacesEveryOccurrenceOnce)
{
    EXPECT_EQ(ReplaceStr("a.b.c", ".", ".."), "a..b..c");
    // Matching resumes after the replaced text, so "aaa" yields one match plus the leftover "a".
    EXPECT_EQ(ReplaceStr("aaa", "aa", "b"), "ba");          // no overlap
    EXPECT_EQ(ReplaceStr("xAx", "a", "b"), "xAx");          // case-sensitive
    EXPECT_EQ(ReplaceStr("abc", "", "z"), "abc");
}

// n is the 1-based word number. position is the 1-based index of the word's first character, or 0
// when there is no such word.
struct WordCase {
    const char* name;
    const char* text;
    const char* delims;
    int n;
    const char* word;
    int position;
};

class Words : public ::testing::TestWithParam<WordCase> {};

// All four helpers must agree on every case. pos starts at -1 so the test can tell if
// ExtractWordPos never writes it.
TEST_P(Words, ExtractAndPosition)
{
    const WordCase& c = GetParam();
    int pos = -1;
    EXPECT_EQ(ExtractWordPos(c.n, c.text, c.delims, pos), QString(c.word));
    EXPECT_EQ(pos, c.position);
    EXPECT_EQ(WordPosition(c.n, c.text, c.delims), c.position);
    EXPECT_EQ(ExtractWord(c.n, c.text, c.delims), QString(c.word));
}

// In "  a ,, b" with delimiters " ," the words are "a" at position 3 and "b" at position 8.
INSTANTIATE_TEST_SUITE_P(StrUtils, Words, ::testing::Values(
    WordCase{"first word", "alter table x", " ", 1, "alter", 1},
    WordCase{"runs of delimiters are one separator", "  a ,, b", " ,", 2, "b", 8},
    WordCase{"beyond the last word", "a b", " ", 3, "", 0},
    WordCase{"zero is no word", "a b", " ", 0, "", 0},
    WordCase{"empty text", "", " ", 1, "", 0},
    WordCase{"any delimiter of the set", "x(y)z", "()", 3, "z", 5}),
    ksntest::CaseName());

TEST(StrUtils, WordCountAndPresence)
{
    EXPECT_EQ(WordCount("  one two\tthree ", " \t"), 3);
    EXPECT_EQ(WordCount("", " "), 0);
    EXPECT_TRUE(IsWordPresent("two", "one two three", " "));
    EXPECT_FALSE(IsWordPresent("tw", "one two three", " "));
}

// Unlike words, every comma ends a field, so "a,,b" has an empty field 2, and a field number past
// the end gives "".
TEST(StrUtils, ExtractDelimitedCountsEmptyFields)
{
    EXPECT_EQ(ExtractDelimited(2, "a,,b", ","), "");
    EXPECT_EQ(ExtractDelimited(3, "a,,b", ","), "b");
    EXPECT_EQ(ExtractDelimited(4, "a,,b", ","), "");
    EXPECT_EQ(ExtractDelimited(1, "", ","), "");
}

// Positions are 1-based and 0 means not found. In "aaa" the second "aa" starts at 2, one character
// after the first match, so overlapping matches count.
TEST(StrUtils, NPosFindsTheNthOccurrence)
{
    EXPECT_EQ(NPos("ab", "xabyab", 1), 2);
    EXPECT_EQ(NPos("ab", "xabyab", 2), 5);
    EXPECT_EQ(NPos("ab", "xabyab", 3), 0);
    EXPECT_EQ(NPos("aa", "aaa", 2), 2);  // overlapping occurrences count
    EXPECT_EQ(NPos("", "abc", 1), 0);
}

TEST(StrUtils, BlanksAndPadding)
{
    EXPECT_EQ(DelChars("a-b-c", '-'), "abc");
    // Tabs count as blanks, and only the leading ones are removed.
    EXPECT_EQ(DelBSpace(" \t x y "), "x y ");
    EXPECT_EQ(DelESpace(" x y \r\n"), " x y");
    EXPECT_EQ(DelRSpace("  x  "), "x");
    EXPECT_EQ(DelSpace(" a b "), "ab");
    EXPECT_EQ(DelSpace1("a   b  c"), "a b c");
    EXPECT_EQ(MakeStr('*', 3), "***");
    EXPECT_EQ(MakeStr('*', -1), "");
    EXPECT_EQ(AddChar('0', "7", 3), "007");
    EXPECT_EQ(AddCharR('.', "ab", 4), "ab..");
    // Padding only lengthens the text; a longer text is returned unchanged.
    EXPECT_EQ(AddChar('0', "1234", 3), "1234");
}
