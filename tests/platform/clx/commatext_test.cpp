// Name lists as comma text: both directions, and the round trip of names that need quotes.
#include <gtest/gtest.h>

#include "platform/clx/CommaText.h"
#include "support/CaseName.h"

namespace {

struct Case {
    const char* name;
    QStringList items;
    const char* text;
};

const Case Cases[] = {
    {"plain names", {"sf", "ins", "upd"}, "sf,ins,upd"},
    {"blank inside a name is quoted", {"my tpl", "x"}, "\"my tpl\",x"},
    {"comma inside a name is quoted", {"a,b"}, "\"a,b\""},
    {"quote inside a name is doubled", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
    {"empty name is quoted", {"", "x"}, "\"\",x"},
    {"no names", {}, ""},
};

class CommaTextTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommaTextTest, WritesAndReadsBack)
{
    const Case& c = GetParam();
    EXPECT_EQ(ToCommaText(c.items), QString::fromUtf8(c.text));
    EXPECT_EQ(FromCommaText(QString::fromUtf8(c.text)), c.items);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommaTextTest, ::testing::ValuesIn(Cases), ksntest::CaseName());

TEST(CommaText, ReadsHandWrittenLists)
{
    // Blanks around items are skipped; an unquoted item ends at a blank as at a comma.
    EXPECT_EQ(FromCommaText("  a , b,\"c d\" "), (QStringList{"a", "b", "c d"}));
    EXPECT_EQ(FromCommaText("a b"), (QStringList{"a", "b"}));
    // An unterminated quote takes the rest of the line.
    EXPECT_EQ(FromCommaText("\"open, end"), (QStringList{"open, end"}));
}

} // namespace
