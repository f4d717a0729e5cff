// Type texts written by the codec are taken by the server as they stand, and what the server keeps
// reads back through the codec to the same parts (both dialects).
#include <gtest/gtest.h>

#include "CacheFixture.h"
#include "model/DataTypeCodec.h"
#include "model/SQLDomain.h"
#include "support/CaseName.h"

namespace {

// One server round trip: the text is written into a domain in the given dialect and what the
// server keeps is read back. The Compose output leaves out the character set and array bounds,
// which are checked on their own.
struct StoredCase {
    const char* name;
    int dialect;
    const char* text;        // as typed
    const char* stored;      // Compose of what the server keeps, read back
    int segment;             // segment length the server keeps (blobs), else 0
};

// A text blob typed without a segment is kept with 80. A character set or array bounds disappear
// from the stored column because Compose does not write them.
const StoredCase kStored[] = {
    {"numeric 15 2", 3, "NUMERIC(15,2)", "Numeric(15,2)", 0},
    {"decimal 9 3", 3, "decimal(9,3)", "Decimal(9,3)", 0},
    {"text blob", 3, "Blob SUB_TYPE 1", "Blob SUB_TYPE 1", 80},
    {"binary blob with segment", 3, "BLOB SUB_TYPE 0 SEGMENT SIZE 100", "Blob SUB_TYPE 0 SEGMENT SIZE 100", 100},
    {"bigint", 3, "BIGINT", "Bigint", 0},
    {"boolean", 3, "BOOLEAN", "Boolean", 0},
    {"timestamp", 3, "TIMESTAMP", "TimeStamp", 0},
    {"varchar with character set", 3, "VARCHAR(10) CHARACTER SET WIN1251", "Varchar(10)", 0},
    {"char array with character set", 3, "CHAR(2)[1:5] CHARACTER SET ASCII", "Char(2)", 0},
    {"integer array", 3, "INTEGER [1:3,0:4]", "Integer", 0},
    {"dialect 1 numeric", 1, "NUMERIC(15,2)", "Numeric(15,2)", 0},
    {"dialect 1 date", 1, "DATE", "Date", 0},
    {"dialect 1 boolean", 1, "BOOLEAN", "Boolean", 0},
    {"dialect 1 text blob with segment", 1, "BLOB SUB_TYPE 1 SEGMENT SIZE 4096", "Blob SUB_TYPE 1 SEGMENT SIZE 4096",
     4096},
};

class StoredDataType : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredDataType, CreatedAndReadBack)
{
    const StoredCase& c = GetParam();
    // Each case runs on its own fresh database in the case's dialect, registered and selected so
    // that LoadFromDB reads through the data module.
    modeltest::Environment env;
    ksntest::DbOptions options;
    options.dialect = c.dialect;
    const int index = env.AddDatabase(QStringLiteral("db"), options);
    const TDataTypeCodec codec(c.dialect);
    const TDataTypeParts typed = codec.Parse(QString::fromUtf8(c.text));
    ASSERT_GE(typed.TypeIndex, 0);
    // The domain is created from ComposeFull of the parsed parts, not from the typed text, so the
    // codec's own output is what the server must accept.
    env.Db(index).Exec(QStringLiteral("create domain D_T as ") + codec.ComposeFull(typed));

    env.Select(index);
    TSQLDomain d;
    d.SetName(QStringLiteral("D_T"));
    d.LoadFromDB();
    const TSQLField& f = d.DomainField;
    TDataTypeParts stored = codec.Parse(f.DataType);
    // For blobs the segment length comes from the loaded field rather than the type text, so
    // Compose can write it. A length of 80 is still left out, as in "text blob".
    if (stored.TypeIndex == codec.BlobIndex())
        stored.SegmentSize = QString::number(f.BlobSegmentLength);
    EXPECT_EQ(codec.Compose(stored), QString::fromUtf8(c.stored));
    EXPECT_EQ(stored.TypeIndex, typed.TypeIndex);
    EXPECT_EQ(f.BlobSegmentLength, c.segment);
    EXPECT_EQ(f.ArrayString, typed.ArrayBounds);
    // The character set is compared only when the typed text named one.
    if (!typed.Charset.isEmpty())
        EXPECT_EQ(f.CharsetName, typed.Charset);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredDataType, ::testing::ValuesIn(kStored), ksntest::CaseName());

} // namespace
