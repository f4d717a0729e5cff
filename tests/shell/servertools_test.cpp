// Texts of the server tools that need no database.
#include <gtest/gtest.h>

#include "platform/memdata/MemData.h"
#include "shell/ServerTools.h"
#include "support/CaseName.h"

namespace {

// One case of the size table: pageSize bytes per page times pages, and the text DatabaseSizeText
// must give for them; name only labels the case in the test output through PrintTo.
struct SizeCase {
    const char* name;
    qint64 pageSize;
    qint64 pages;
    const char* text;
};

// 3125.00 traced: 16384 * 200000 = 3,276,800,000 bytes, divided by 1,048,576 bytes to the Mb. The
// second product, 4,915,200,000, is past 2^32, so it comes out right only in 64-bit arithmetic;
// 4096 * 3 = 12288 bytes is 0.0117 Mb, shown as 0.01.
const SizeCase kSizes[] = {
    {"3 GB of 16K pages", 16384, 200000, "3125.00 Mb"},
    {"past 4 GB in 64-bit arithmetic", 16384, 300000, "4687.50 Mb"},
    {"empty", 8192, 0, "0.00 Mb"},
    {"rounded to two places", 4096, 3, "0.01 Mb"},
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class SizeText : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeText, Megabytes)
{
    EXPECT_EQ(DatabaseSizeText(GetParam().pageSize, GetParam().pages), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeText, ::testing::ValuesIn(kSizes), ksntest::CaseName());

TEST(FileLines, SizesOnlyWhereGivenAndBack)
{
    TdxMemData t;
    t.AddField("FileName", TMemFieldType::String, 128);
    t.AddField("FileSize", TMemFieldType::LargeInt);
    t.Open();
    // The trailing blank lines make no row and the second file has no size, so two rows come of
    // it; 5000000000 is past 32 bits, and the LargeInt field holds it.
    FillFileTable(t, "/b/one.gbk=5000000000\n/b/two.gbk\n\n", true);
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(FileTableLines(t, true), QStringList({"/b/one.gbk=5000000000", "/b/two.gbk"}));
    EXPECT_EQ(FileTableLines(t, false), QStringList({"/b/one.gbk", "/b/two.gbk"}));
    t.Append();   // an empty row is no file
    EXPECT_EQ(FileTableLines(t, true).size(), 2);
}

} // namespace
