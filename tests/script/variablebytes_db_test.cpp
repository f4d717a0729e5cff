// A value a query assignment reads into a variable and a statement binds back: the same bytes reach the
// database (binary blobs, OCTETS, text of a database without a character set), or the statement fails
// with a clear error and writes nothing.
#include <gtest/gtest.h>

#include "ScriptHarness.h"
#include "support/CaseName.h"

using namespace ksntest;

namespace {

// The bytes the database holds for a column of row `id` of table bs, read over an attachment of their
// own without a character set, so that nothing converts them on the way: "NULL" for NULL, "no row"
// without the row.
QByteArray StoredBytes(const QString& path, const QByteArray& column, int id)
{
    TIBDatabase db;
    db.SetDatabaseName(path);
    db.SetParams(EmbeddedParams("NONE"));
    db.Open();
    TIBTransaction tr(&db);
    tr.StartTransaction();
    TIBSQL q(&db);
    q.SetTransaction(&tr);
    q.SetSQL(QString("select %1 from bs where id = %2").arg(QString::fromLatin1(column)).arg(id));
    q.ExecQuery();
    const QByteArray bytes = q.Eof() ? QByteArray("no row") : q.Field(0).IsNull() ? QByteArray("NULL") : q.Field(0).AsBytes();
    q.Close();
    tr.Commit();
    db.Close();
    return bytes;
}

QByteArray Hex(const QByteArray& bytes) { return bytes.toHex().toUpper(); }

// Every byte value, over and over: a binary blob of `size` bytes.
QByteArray AllBytes(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(i * 7 % 256);
    return b;
}

struct RoundTripCase {
    const char* name;
    const char* databaseCharset;
    const char* connectionCharset;
    const char* columns;         // of table bs besides id: s, the source, and t, the target
    QByteArray value;            // row 1's s, bound as bytes over a connection without a character set
    QByteArray expected;         // row 2's t after the round trip; empty: the same bytes as value
    const char* error = nullptr; // the error the statement fails with, writing nothing
};

const QByteArray kCafe = "caf\xE9";   // 'caf' || ascii_char(233)

const RoundTripCase kRoundTrips[] = {
    {"none_binary_blob", "NONE", "NONE", "s blob sub_type binary, t blob sub_type binary",
     QByteArray::fromHex("00017F80C3A9FF41"), {}},
    {"none_varchar", "NONE", "NONE", "s varchar(20), t varchar(20)", kCafe, {}},
    {"none_text_blob", "NONE", "NONE", "s blob sub_type text, t blob sub_type text", kCafe, {}},
    {"none_char_padded", "NONE", "NONE", "s char(6), t char(6)", kCafe, kCafe + "  "},
    {"none_octets_full_length", "NONE", "NONE",
     "s varchar(8) character set octets, t varchar(8) character set octets", QByteArray::fromHex("80818D8F909D41FF"), {}},
    {"none_octets_into_binary_blob", "NONE", "NONE", "s varchar(8) character set octets, t blob sub_type binary",
     QByteArray::fromHex("00FF80C3"), {}},
    {"none_binary_blob_into_text", "NONE", "NONE", "s blob sub_type binary, t varchar(20)",
     QByteArray::fromHex("41E9FF00"), {}},
    // A few megabytes: a value that grows on the way (each byte above 127 written as two) shows at once.
    {"none_large_binary_blob", "NONE", "NONE", "s blob sub_type binary, t blob sub_type binary", AllBytes(3 << 20), {}},
    {"none_null_integer", "NONE", "NONE", "s integer, t integer", {}, "NULL"},
    {"utf8_text", "UTF8", "UTF8", "s varchar(20), t varchar(20)", "caf\xC3\xA9 \xE2\x82\xAC", {}},
    {"utf8_binary_blob", "UTF8", "UTF8", "s blob sub_type binary, t blob sub_type binary",
     QByteArray::fromHex("00017F80C3A9FF41"), {}},
    {"utf8_octets", "UTF8", "UTF8", "s varchar(8) character set octets, t varchar(8) character set octets",
     QByteArray::fromHex("80818D8F909D41FF"), {}},
    {"utf8_connection_none_text", "NONE", "UTF8", "s varchar(20), t varchar(20)", kCafe, {}},
    {"win1252_text", "WIN1252", "WIN1252", "s varchar(20), t varchar(20)", "caf\xE9 \x80", {}},
    {"win1252_text_blob", "WIN1252", "WIN1252", "s blob sub_type text, t blob sub_type text", "caf\xE9 \x80", {}},
    // Read as WIN1252 over a connection without a character set, written to a UTF8 column: the text is
    // converted, as the server converts it between columns.
    {"none_win1252_into_utf8", "NONE", "NONE",
     "s varchar(20) character set win1252, t varchar(20) character set utf8", kCafe, "caf\xC3\xA9"},
    {"utf8_connection_win1252_into_utf8", "NONE", "UTF8",
     "s varchar(20) character set win1252, t varchar(20) character set utf8", kCafe, "caf\xC3\xA9"},
    // What cannot be written unchanged is refused, and nothing is written.
    {"none_bytes_that_are_no_utf8", "NONE", "NONE", "s varchar(20), t varchar(20) character set utf8", kCafe,
     "no row", "FAILED - Variable v holds bytes that are not UTF8 text. The statement was not executed."},
    {"none_binary_blob_that_is_no_utf8_into_text_blob", "NONE", "NONE",
     "s blob sub_type binary, t blob sub_type text character set utf8", QByteArray::fromHex("41E9FF00"), "no row",
     "FAILED - Variable v holds bytes that are not UTF8 text. The statement was not executed."},
    {"none_character_win1252_lacks", "NONE", "NONE",
     "s varchar(20) character set utf8, t varchar(20) character set win1252", "\xCE\xA9mega", "no row",
     "FAILED - Variable v holds characters that character set WIN1252 cannot hold. The statement was not "
     "executed."},
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class VariableRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(VariableRoundTrip, BindsTheBytesItRead)
{
    const RoundTripCase& c = GetParam();
    DbOptions options;
    options.charset = c.databaseCharset;
    options.lcCtype = c.connectionCharset;
    TempDatabase db(options);
    db.Exec(QString("create table bs (id integer primary key, %1)").arg(QString::fromLatin1(c.columns)));
    {
        // Row 1 is written over a connection of its own without a character set: its bytes as given.
        TIBDatabase writer;
        writer.SetDatabaseName(db.Path());
        writer.SetParams(EmbeddedParams("NONE"));
        writer.Open();
        TIBTransaction tr(&writer);
        tr.StartTransaction();
        TIBSQL q(&writer);
        q.SetTransaction(&tr);
        q.SetSQL("insert into bs (id, s) values (1, :s)");
        if (c.value.isNull())
            q.Params()[0].Clear();
        else
            q.Params()[0].SetAsBytes(c.value);
        q.ExecQuery();
        tr.Commit();
        writer.Close();
    }
    const QByteArray expected = c.expected.isEmpty() ? c.value : c.expected;
    if (c.expected.isEmpty())
        ASSERT_EQ(Hex(StoredBytes(db.Path(), "s", 1)), Hex(c.value));

    ScriptHarness h;
    h.RunOn(db, "/*$set select s from bs where id = 1 into v*/\n"
                "insert into bs (id, t) values (2, :v);\n");
    if (c.error) {
        ASSERT_EQ(h.errors.size(), 1) << h.errors.join('\n').toStdString();
        EXPECT_EQ(h.errors[0], QString::fromUtf8(c.error));
    } else {
        EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    }
    const QByteArray stored = StoredBytes(db.Path(), "t", 2);
    EXPECT_EQ(stored.size(), expected.size());
    if (expected.size() <= 64) {
        EXPECT_EQ(Hex(stored), Hex(expected));
    } else {
        qsizetype at = 0;
        while (at < stored.size() && at < expected.size() && stored[at] == expected[at])
            ++at;
        EXPECT_TRUE(stored == expected) << "the bytes differ from byte " << at << " on";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VariableRoundTrip, ::testing::ValuesIn(kRoundTrips), CaseName());

// A variable read from the database stays what it was for expressions and conditions.
TEST(VariableBinding, QueryVariablesInExpressionsAndNull)
{
    DbOptions options;
    options.charset = "NONE";
    options.lcCtype = "NONE";
    TempDatabase db(options);
    db.Exec("create table bs (id integer primary key, n integer, s varchar(20), t varchar(20))");
    db.Exec("insert into bs (id, n, s) values (1, 41, 'abc')");
    ScriptHarness h;
    h.RunOn(db, "/*$set select n, s from bs where id = 1 into n, s*/\n"
                "/*$set m = n + 1*/\n"
                "/*$if n > 40*/\n"
                "insert into bs (id, n, t) values (2, :m, :s);\n"
                "/*$endif*/\n"
                "/*$set select n from bs where id = 99 into n*/\n"
                "insert into bs (id, n, t) values (3, :n, :s);\n");
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    EXPECT_EQ(h.engine.Variable("s"), "abc");
    EXPECT_EQ(h.engine.Variable("m"), "42");
    EXPECT_EQ(h.engine.Variable("n"), "");   // no row
    EXPECT_EQ(db.Scalar("select n || t from bs where id = 2"), "42abc");
    EXPECT_EQ(db.Scalar("select coalesce(n, -1) from bs where id = 3"), "-1");   // NULL, not ''
}

} // namespace
