// The type codec shared by the domain editor and the field dialog: type texts read into the editor's
// parts and written back.
#include <gtest/gtest.h>

#include "QtPrint.h"
#include "model/DataTypeCodec.h"
#include "support/CaseName.h"

namespace {

// Expected parts of a parsed text, all as strings. Where the text gives no value the parts hold
// defaults seen in the table: size 0, precision 15, scale 2, subtype 0 and segment 80.
struct ParseCase {
    const char* name;
    int dialect;
    const char* text;
    const char* type;        // the list item chosen; "" for a type the list lacks
    const char* size;
    const char* precision;
    const char* scale;
    const char* subType;
    const char* segment;
    const char* charset;
    const char* bounds;
    const char* composed;    // ComposeFull of the parts
};

// Worked cases: bare NUMERIC becomes 9,0; decimal(9) gets scale 0; bare CHAR gets size 1; SUB_TYPE
// TEXT reads as 1; segment 80 is not written; bare BLOB writes SUB_TYPE 0. A type absent from the
// dialect's list, such as BIGINT and TIME in dialect 1 or CSTRING anywhere, leaves no list item
// chosen, and ComposeFull gives the text back as typed.
const ParseCase kParse[] = {
    {"integer", 3, "INTEGER", "Integer", "0", "15", "2", "0", "80", "", "", "Integer"},
    {"lower case double precision", 3, "  double   precision ", "Double precision", "0", "15", "2", "0", "80", "",
     "", "Double precision"},
    {"numeric 15 2", 3, "NUMERIC(15,2)", "Numeric", "0", "15", "2", "0", "80", "", "", "Numeric(15,2)"},
    {"decimal with precision only", 3, "decimal(9)", "Decimal", "0", "9", "0", "0", "80", "", "", "Decimal(9,0)"},
    {"bare numeric is 9 0", 3, "NUMERIC", "Numeric", "0", "9", "0", "0", "80", "", "", "Numeric(9,0)"},
    {"varchar with character set", 3, "VARCHAR(10) CHARACTER SET WIN1251", "Varchar", "10", "15", "2", "0", "80",
     "WIN1251", "", "Varchar(10) CHARACTER SET WIN1251"},
    {"char with blank before size", 3, "CHAR (5)", "Char", "5", "15", "2", "0", "80", "", "", "Char(5)"},
    {"char without size is one", 3, "CHAR", "Char", "1", "15", "2", "0", "80", "", "", "Char(1)"},
    {"character varying", 3, "character varying(30)", "Varchar", "30", "15", "2", "0", "80", "", "",
     "Varchar(30)"},
    {"blob sub_type 1", 3, "Blob SUB_TYPE 1", "Blob", "0", "15", "2", "1", "80", "", "", "Blob SUB_TYPE 1"},
    {"blob sub_type text by name", 3, "BLOB SUB_TYPE TEXT", "Blob", "0", "15", "2", "1", "80", "", "",
     "Blob SUB_TYPE 1"},
    {"blob with segment", 1, "BLOB SUB_TYPE 0 SEGMENT SIZE 100", "Blob", "0", "15", "2", "0", "100", "", "",
     "Blob SUB_TYPE 0 SEGMENT SIZE 100"},
    {"blob segment 80 is not written", 3, "BLOB SUB_TYPE 1 SEGMENT SIZE 80", "Blob", "0", "15", "2", "1", "80", "",
     "", "Blob SUB_TYPE 1"},
    {"bare blob", 3, "BLOB", "Blob", "0", "15", "2", "0", "80", "", "", "Blob SUB_TYPE 0"},
    {"text blob with character set", 3, "BLOB SUB_TYPE 1 CHARACTER SET UTF8", "Blob", "0", "15", "2", "1", "80",
     "UTF8", "", "Blob SUB_TYPE 1 CHARACTER SET UTF8"},
    {"negative blob sub_type", 3, "BLOB SUB_TYPE -5", "Blob", "0", "15", "2", "-5", "80", "", "",
     "Blob SUB_TYPE -5"},
    {"bigint in dialect 3", 3, "BIGINT", "Bigint", "0", "15", "2", "0", "80", "", "", "Bigint"},
    {"boolean in dialect 3", 3, "BOOLEAN", "Boolean", "0", "15", "2", "0", "80", "", "", "Boolean"},
    {"boolean in dialect 1", 1, "boolean", "Boolean", "0", "15", "2", "0", "80", "", "", "Boolean"},
    {"timestamp in dialect 3", 3, "TIMESTAMP", "TimeStamp", "0", "15", "2", "0", "80", "", "", "TimeStamp"},
    {"time in dialect 3", 3, "TIME", "Time", "0", "15", "2", "0", "80", "", "", "Time"},
    {"date in dialect 1", 1, "DATE", "Date", "0", "15", "2", "0", "80", "", "", "Date"},
    {"integer array", 3, "INTEGER [1:3, 0:4]", "Integer", "0", "15", "2", "0", "80", "", "[1:3,0:4]",
     "Integer [1:3,0:4]"},
    {"char array with character set", 3, "CHAR(2)[1:5] CHARACTER SET ASCII", "Char", "2", "15", "2", "0", "80",
     "ASCII", "[1:5]", "Char(2) [1:5] CHARACTER SET ASCII"},
    {"bigint is not offered in dialect 1", 1, "BIGINT", "", "0", "15", "2", "0", "80", "", "", "BIGINT"},
    {"time is not offered in dialect 1", 1, "TIME", "", "0", "15", "2", "0", "80", "", "", "TIME"},
    {"unlisted type comes back unchanged", 3, "CSTRING(10)", "", "0", "15", "2", "0", "80", "", "", "CSTRING(10)"},
};

class ParseDataType : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseDataType, PartsAndTextBack)
{
    const ParseCase& c = GetParam();
    const TDataTypeCodec codec(c.dialect);
    const TDataTypeParts p = codec.Parse(QString::fromUtf8(c.text));
    // A negative TypeIndex compares as the empty string, matching "" in the table.
    EXPECT_EQ(p.TypeIndex < 0 ? QString() : codec.TypeNames().value(p.TypeIndex), QString::fromUtf8(c.type));
    EXPECT_EQ(p.Size, QString::fromUtf8(c.size));
    EXPECT_EQ(p.Precision, QString::fromUtf8(c.precision));
    EXPECT_EQ(p.Scale, QString::fromUtf8(c.scale));
    EXPECT_EQ(p.BlobSubType, QString::fromUtf8(c.subType));
    EXPECT_EQ(p.SegmentSize, QString::fromUtf8(c.segment));
    EXPECT_EQ(p.Charset, QString::fromUtf8(c.charset));
    EXPECT_EQ(p.ArrayBounds, QString::fromUtf8(c.bounds));
    EXPECT_EQ(codec.ComposeFull(p), QString::fromUtf8(c.composed));
    // What was written reads back to the same parts.
    const TDataTypeParts again = codec.Parse(codec.ComposeFull(p));
    EXPECT_EQ(codec.ComposeFull(again), codec.ComposeFull(p));
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseDataType, ::testing::ValuesIn(kParse), ksntest::CaseName());

// Which extra page and character-set choice each list item gets. Items 2 and 3 take a size and a
// character set, items 4 and 5 a precision, and the blob item, at 9 in dialect 1 and 11 in dialect
// 3, takes blob fields and a character set. Every other item, and -1, takes neither.
TEST(DataTypeCodec, PagesAndCharacterSetsFollowTheTypeInBothDialects)
{
    for (int dialect : {1, 3}) {
        const TDataTypeCodec codec(dialect);
        const int blob = dialect == 1 ? 9 : 11;
        EXPECT_EQ(codec.BlobIndex(), blob);
        for (int i = 0; i < codec.TypeNames().size(); ++i) {
            const auto expected = i == 2 || i == 3   ? TDataTypeCodec::epSize
                                  : i == 4 || i == 5 ? TDataTypeCodec::epPrecision
                                  : i == blob        ? TDataTypeCodec::epBlob
                                                     : TDataTypeCodec::epNone;
            EXPECT_EQ(codec.ExtraPage(i), expected) << dialect << " " << i;
            EXPECT_EQ(codec.HasCharset(i), i == 2 || i == 3 || i == blob) << dialect << " " << i;
        }
        EXPECT_EQ(codec.ExtraPage(-1), TDataTypeCodec::epNone);
        EXPECT_FALSE(codec.HasCharset(-1));
    }
}

// Parts given by type name for CheckNumbers; `error` is the expected message, or "" when the parts
// are valid.
struct NumberCase {
    const char* name;
    const char* type;
    const char* size;
    const char* precision;
    const char* scale;
    const char* subType;
    const char* segment;
    const char* error;       // "" when the parts compose
};

// Only digits are taken: a leading blank, a letter O or a point is refused, and so is a negative
// size, yet a negative subtype passes. An empty segment passes and is left out. Fields the type
// does not use, as with Integer here, are not checked at all.
const NumberCase kNumbers[] = {
    {"size with a letter", "Varchar", "1O", "15", "2", "0", "80", "Size: \"1O\" is not a valid integer value."},
    {"empty size", "Char", "", "15", "2", "0", "80", "Size: \"\" is not a valid integer value."},
    {"pasted size with blanks", "Varchar", " 10", "15", "2", "0", "80",
     "Size: \" 10\" is not a valid integer value."},
    {"negative size", "Varchar", "-1", "15", "2", "0", "80", "Size: \"-1\" is not a valid integer value."},
    {"precision with a point", "Numeric", "0", "15.0", "2", "0", "80",
     "Precision: \"15.0\" is not a valid integer value."},
    {"scale empty", "Decimal", "0", "15", "", "0", "80", "Scale: \"\" is not a valid integer value."},
    {"sub type not a number", "Blob", "0", "15", "2", "x", "80", "Subtype: \"x\" is not a valid integer value."},
    {"segment not a number", "Blob", "0", "15", "2", "1", "8o", "Segment: \"8o\" is not a valid integer value."},
    {"empty segment is left out", "Blob", "0", "15", "2", "1", "", ""},
    {"negative sub type is allowed", "Blob", "0", "15", "2", "-2", "80", ""},
    {"a size that the type does not use is not checked", "Integer", "abc", "x", "y", "z", "w", ""},
};

class CheckNumbers : public ::testing::TestWithParam<NumberCase> {};

// CheckNumbers returns the message without throwing. Compose refuses the same parts by throwing
// EDataTypeError with that same message, and composes when the message is empty.
TEST_P(CheckNumbers, RefusedBeforeComposing)
{
    const NumberCase& c = GetParam();
    const TDataTypeCodec codec(3);
    TDataTypeParts p;
    // IndexOf gives the dialect 3 list position of the type name.
    p.TypeIndex = codec.IndexOf(QString::fromUtf8(c.type));
    p.Size = QString::fromUtf8(c.size);
    p.Precision = QString::fromUtf8(c.precision);
    p.Scale = QString::fromUtf8(c.scale);
    p.BlobSubType = QString::fromUtf8(c.subType);
    p.SegmentSize = QString::fromUtf8(c.segment);
    const QString error = QString::fromUtf8(c.error);
    EXPECT_EQ(codec.CheckNumbers(p), error);
    if (error.isEmpty()) {
        EXPECT_NO_THROW(codec.Compose(p));
    } else {
        try {
            codec.Compose(p);
            // Reached only when Compose did not throw for parts that CheckNumbers refused.
            ADD_FAILURE() << "composed";
        } catch (const EDataTypeError& e) {
            EXPECT_EQ(e.Message(), error);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckNumbers, ::testing::ValuesIn(kNumbers), ksntest::CaseName());

} // namespace
