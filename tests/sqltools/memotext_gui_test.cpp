// What a memo of the form page writes back: the user's change, with every other character of the
// stored value kept, line-end bytes above all.
#include <gtest/gtest.h>

#include "sqltools/MemoText.h"
#include "support/CaseName.h"

namespace memotext_tests {

struct EditCase {
    const char* name;
    const char16_t* stored;
    const char16_t* edited;   // what the memo holds (its line ends are LF)
    const char16_t* written;
};

const EditCase kEdits[] = {
    {"typed at the end keeps CR LF and a lone CR", u"L1\r\nL2\rL3", u"L1\nL2\nL3T", u"L1\r\nL2\rL3T"},
    {"typed at the start", u"L1\r\nL2", u"XL1\nL2", u"XL1\r\nL2"},
    {"a line typed takes the value's first line end", u"L1\r\nL2\nL3", u"L1\nL2\nL3\nL4", u"L1\r\nL2\nL3\r\nL4"},
    {"a line typed into a value without line ends is LF", u"one", u"one\ntwo", u"one\ntwo"},
    {"a line end deleted goes with both its bytes", u"A\r\nB", u"AB", u"AB"},
    {"a no-break space the user left alone stays", u"a\u00A0b\r\nc", u"a b\nc!", u"a\u00A0b\r\nc!"},
    {"a line in the middle replaced", u"a\r\nold\r\nz", u"a\nnew\nz", u"a\r\nnew\r\nz"},
    {"everything replaced", u"x\r\ny", u"q", u"q"},
    {"paragraph separators stay", u"a\u2029b", u"a\nbc", u"a\u2029bc"},
};

class MemoTextEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(MemoTextEditTest, KeepsWhatTheUserLeftAlone)
{
    const EditCase& c = GetParam();
    const QString stored = QString::fromUtf16(c.stored);
    const QString edited = QString::fromUtf16(c.edited);
    EXPECT_EQ(MemoText::Edited(stored, edited), QString::fromUtf16(c.written));
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoTextEditTest, ::testing::ValuesIn(kEdits), ksntest::CaseName());

TEST(MemoTextShown, ShowsEveryLineEndAsOne)
{
    EXPECT_EQ(MemoText::Shown(QStringLiteral("L1\r\nL2\rL3\nL4")), QStringLiteral("L1\nL2\nL3\nL4"));
    // What the memo gives back for an untouched value writes that value as stored.
    const QString stored = QStringLiteral("a\r\nb\u00A0c\t\rd");
    EXPECT_EQ(MemoText::Edited(stored, MemoText::Shown(stored)), stored);
}

} // namespace memotext_tests
