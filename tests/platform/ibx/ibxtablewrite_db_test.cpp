// The writable TIBTable: chunked reading with the row key hidden, inserts, updates and deletes by
// RDB$DB_KEY with values as parameters (typed values round-trip), the sort sent as ORDER BY, a
// refused write that keeps the server's row, and views.
#include <QDateTime>
#include <gtest/gtest.h>

#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"
#include "platform/ibx/IBTable.h"
#include "support/CaseName.h"
#include "support/DbFixture.h"

using ksntest::TempDatabase;

namespace {

class WritableTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.ExecAll({
            "create table T (ID integer not null primary key, NAME varchar(20), BIG bigint, FLAG boolean, "
            "NOTE blob sub_type text, QTY integer check (QTY is null or QTY >= 0))",
            "create view V as select ID, NAME from T",
            "execute block as declare i integer = 1; begin while (i <= 2500) do begin "
            "insert into T (ID, NAME, QTY) values (:i, 'row ' || :i, :i); i = i + 1; end end",
        });
        tr.SetDefaultDatabase(&db.Db());
        tr.SetParams({"read_committed", "rec_version", "nowait"});
        tr.StartTransaction();
        table.SetDatabase(&db.Db());
        table.SetTransaction(&tr);
        table.SetReadOnly(false);
    }
    void TearDown() override
    {
        table.Close();
        if (tr.Active())
            tr.Commit();
    }
    int Column(const QString& name) const { return table.FieldIndex(name); }
    int RowOfId(int id)
    {
        while (true) {
            for (int r = 0; r < table.RecordCount(); ++r)
                if (table.Value(r, Column("ID")).toInt() == id)
                    return r;
            if (!table.FetchNextChunk())
                return -1;
        }
    }
    // What a second attachment sees after the caller committed.
    QString Seen(const QString& sql)
    {
        tr.CommitRetaining();
        return db.Scalar(sql);
    }

    TempDatabase db;
    TIBTransaction tr;
    TIBTable table;
};

TEST_F(WritableTableTest, FetchesInChunksAndHidesTheRowKey)
{
    table.SetTableName("T");
    table.Open();
    EXPECT_EQ(table.RecordCount(), TIBDataSet::FetchChunk);
    EXPECT_EQ(table.columnCount(), 6);
    EXPECT_EQ(table.FieldCount(), 7);
    EXPECT_TRUE(table.flags(table.index(0, 1)) & Qt::ItemIsEditable);
    table.fetchMore();
    table.fetchMore();
    EXPECT_EQ(table.RecordCount(), 2500);
    EXPECT_FALSE(table.canFetchMore());
}

TEST_F(WritableTableTest, TypedValuesAndNullRoundTripThroughInsertAndUpdate)
{
    table.SetTableName("T");
    table.Open();
    const qint64 big = Q_INT64_C(9007199254740993);
    const QString note = QString::fromUtf8("first line\r\nsecond \u00e9 line");
    const int row = table.InsertRow({{Column("ID"), 9001}, {Column("NAME"), QVariant()}, {Column("BIG"), big},
                                     {Column("FLAG"), true}, {Column("NOTE"), note}});
    ASSERT_GE(row, 0);
    EXPECT_TRUE(table.Value(row, Column("NAME")).isNull());
    EXPECT_EQ(table.Value(row, Column("BIG")).toLongLong(), big);
    EXPECT_EQ(table.Value(row, Column("FLAG")).toBool(), true);
    EXPECT_EQ(table.Value(row, Column("NOTE")).toString(), note);
    EXPECT_EQ(Seen("select BIG from T where ID = 9001"), "9007199254740993");

    table.UpdateRow(row, {{Column("FLAG"), false}, {Column("BIG"), QVariant()}, {Column("NAME"), "it's"}});
    EXPECT_EQ(table.Value(row, Column("FLAG")).toBool(), false);
    EXPECT_TRUE(table.Value(row, Column("BIG")).isNull());
    EXPECT_EQ(Seen("select NAME from T where ID = 9001"), "it's");
    EXPECT_EQ(Seen("select count(*) from T where ID = 9001 and BIG is null and FLAG = false"), "1");
}

TEST_F(WritableTableTest, UpdateAndDeleteTouchOnlyTheirRowFarIntoTheTable)
{
    table.SetTableName("T");
    table.Open();
    const int row = RowOfId(2345);
    ASSERT_GE(row, 2000);
    table.UpdateRow(row, {{Column("NAME"), "changed"}});
    EXPECT_EQ(table.Text(row, Column("NAME")), "changed");
    EXPECT_EQ(Seen("select count(*) from T where NAME = 'changed'"), "1");
    EXPECT_EQ(Seen("select NAME from T where ID = 2345"), "changed");

    const int before = table.RecordCount();
    table.DeleteRow(row);
    EXPECT_EQ(table.RecordCount(), before - 1);
    EXPECT_EQ(Seen("select count(*) from T"), "2499");
    EXPECT_EQ(Seen("select count(*) from T where ID = 2345"), "0");
}

TEST_F(WritableTableTest, RefusedWritesKeepTheServersRow)
{
    table.SetTableName("T");
    table.Open();
    EXPECT_THROW(table.UpdateRow(4, {{Column("QTY"), -1}, {Column("NAME"), "lost"}}), EIBError);
    EXPECT_EQ(table.Value(4, Column("QTY")).toInt(), 5);
    EXPECT_EQ(table.Text(4, Column("NAME")), "row 5");
    EXPECT_THROW(table.InsertRow({{Column("ID"), 1}}), EIBError);   // the key is taken
    EXPECT_EQ(table.RecordCount(), TIBDataSet::FetchChunk);
    tr.Rollback();
    tr.StartTransaction();
    EXPECT_EQ(db.Scalar("select NAME from T where ID = 5"), "row 5");
}

TEST_F(WritableTableTest, SortGoesToTheServerAndViewsAreWritable)
{
    table.SetTableName("V");
    table.SetSortFields({{"ID", true}});
    table.Open();
    EXPECT_EQ(table.columnCount(), 2);
    EXPECT_EQ(table.Value(0, Column("ID")).toInt(), 2500);
    table.UpdateRow(0, {{Column("NAME"), "through view"}});
    EXPECT_EQ(table.Text(0, Column("NAME")), "through view");
    EXPECT_EQ(Seen("select NAME from T where ID = 2500"), "through view");
    table.DeleteRow(1);
    EXPECT_EQ(Seen("select count(*) from T where ID = 2499"), "0");
}

TEST_F(WritableTableTest, NamesNeedingQuotesAreWritten)
{
    db.ExecAll({"create table \"My Table\" (\"Descending_At\" integer, \"ORDER\" varchar(5))",
                "insert into \"My Table\" values (1, 'a')"});
    table.SetTableName("My Table");
    table.SetSortFields({{"Descending_At", false}, {"ORDER", true}});
    table.Open();
    ASSERT_EQ(table.RecordCount(), 1);
    table.UpdateRow(0, {{Column("ORDER"), "b"}});
    EXPECT_EQ(Seen("select \"ORDER\" from \"My Table\""), "b");
}

} // namespace

namespace {

TEST_F(WritableTableTest, PendingNewRowIsWrittenOnPostAndKeptWhenRefused)
{
    table.SetTableName("T");
    table.Open();
    const int before = table.RecordCount();
    const int row = table.BeginInsert(3);
    EXPECT_EQ(row, 3);
    EXPECT_TRUE(table.Inserting());
    EXPECT_EQ(table.BeginInsert(7), 3) << "one new row at a time";
    EXPECT_EQ(table.RecordCount(), before + 1);
    EXPECT_EQ(table.Value(4, Column("ID")).toInt(), 4) << "the rows below moved down";

    // Edits of the new row are kept, not written; a refused post keeps all of them.
    table.UpdateRow(row, {{Column("ID"), 9001}, {Column("QTY"), -1}});
    table.UpdateRow(row, {{Column("NAME"), "new"}});
    EXPECT_EQ(db.Scalar("select count(*) from T where ID = 9001"), "0");
    EXPECT_THROW(table.PostInsert(), EIBError);
    tr.RollbackRetaining();
    EXPECT_TRUE(table.Inserting());
    EXPECT_EQ(table.Value(row, Column("NAME")).toString(), "new");
    EXPECT_EQ(table.Value(row, Column("QTY")).toInt(), -1);

    table.UpdateRow(row, {{Column("QTY"), 5}});
    table.PostInsert();
    EXPECT_FALSE(table.Inserting());
    EXPECT_EQ(Seen("select NAME || QTY from T where ID = 9001"), "new5");
    // The row is the server's now: it can be changed and deleted by its key.
    table.UpdateRow(row, {{Column("QTY"), 6}});
    EXPECT_EQ(Seen("select QTY from T where ID = 9001"), "6");
    table.DeleteRow(row);
    EXPECT_EQ(Seen("select count(*) from T where ID = 9001"), "0");
    EXPECT_EQ(table.RecordCount(), before);
}

TEST_F(WritableTableTest, CancelledOrDeletedNewRowLeavesNoTrace)
{
    table.SetTableName("T");
    table.Open();
    const int before = table.RecordCount();
    int row = table.BeginInsert(0);
    table.UpdateRow(row, {{Column("ID"), 9002}});
    table.CancelInsert();
    EXPECT_FALSE(table.Inserting());
    EXPECT_EQ(table.RecordCount(), before);
    EXPECT_EQ(table.Value(0, Column("ID")).toInt(), 1);

    row = table.BeginInsert(0);
    table.DeleteRow(row);   // deleting the unposted row only drops it
    EXPECT_FALSE(table.Inserting());
    EXPECT_EQ(table.RecordCount(), before);
    EXPECT_EQ(Seen("select count(*) from T where ID = 9002"), "0");
}

// Opens a table of the database for changes in a transaction of its own.
void OpenWritable(TempDatabase& db, TIBTransaction& tr, TIBTable& table, const QString& name)
{
    tr.SetDefaultDatabase(&db.Db());
    tr.StartTransaction();
    table.SetDatabase(&db.Db());
    table.SetTransaction(&tr);
    table.SetReadOnly(false);
    table.SetTableName(name);
    table.Open();
}

TEST(WritableTableBlob, BinaryBytesRoundTripUnchanged)
{
    TempDatabase db;
    db.ExecAll({"create table P (ID integer not null primary key, PIC blob sub_type 0)"});
    TIBTransaction tr;
    TIBTable table;
    OpenWritable(db, tr, table, "P");
    QByteArray bytes;
    for (int i = 0; i < 70000; ++i)   // more than one segment, every byte value
        bytes.append(char(i * 7 % 256));
    const int row = table.BeginInsert(0);
    table.UpdateRow(row, {{0, 1}, {1, bytes}});
    table.PostInsert();
    EXPECT_EQ(table.FieldSubType(1), 0);
    EXPECT_EQ(table.Value(row, 1).toByteArray(), bytes);
    tr.Commit();
    EXPECT_EQ(db.Scalar("select octet_length(PIC) from P"), "70000");
}

} // namespace

namespace {

// 8-bit text in a database of character set NONE over a connection without a character set: the layer
// shows it as UTF-8, so a byte that is not UTF-8 has no text of its own. Such a cell is marked and
// never written back; the row's other cells stay writable, and the mark survives their writes.
TEST(UndecodableText, CellsWhoseBytesDoNotDecodeAreNeverWrittenBack)
{
    TempDatabase db(ksntest::DbOptions{3, "NONE", QString(), 8192});
    db.ExecAll({"create table N (ID integer not null primary key, S varchar(4), C char(3), B blob sub_type text)",
                "insert into N values (1, x'FCE4F6DF', 'abc', x'4DFC')",
                "insert into N values (2, x'4DC3BC', x'C3BC', 'plain')"});
    TIBTransaction tr;
    TIBTable table;
    table.SetSortFields({{"ID", false}});
    OpenWritable(db, tr, table, "N");
    const int s = table.FieldIndex("S"), c = table.FieldIndex("C"), b = table.FieldIndex("B");
    struct Cell {
        int row, column;
        bool decodable;
    } cells[] = {{0, s, false}, {0, c, true}, {0, b, false}, {1, s, true}, {1, c, true}, {1, b, true}};
    for (const Cell& cell : cells)
        EXPECT_EQ(table.IsDecodable(cell.row, cell.column), cell.decodable) << cell.row << "," << cell.column;

    EXPECT_THROW(table.UpdateRow(0, {{s, "x"}}), EIBError);
    table.UpdateRow(0, {{c, "xyz"}});
    EXPECT_FALSE(table.IsDecodable(0, s));
    EXPECT_EQ(table.Text(0, c), "xyz");
    tr.Commit();
    EXPECT_EQ(db.Scalar("select cast(S as varchar(4) character set octets) = x'FCE4F6DF' from N where ID = 1"), "TRUE");
    table.Close();
}

} // namespace

namespace {

// A text edit reaches the server as the bytes its value is shown as: an OCTETS value one byte a
// character whatever the connection's character set, other text in the connection's set. A character
// that cannot be written so is refused with a message naming it and its column, and nothing is
// written (a character set's converter would put the byte 1A or "?" in its place without a word).
struct EditBytesCase {
    const char* name;
    const char* dbCharset;
    const char* connection;
    const char* column;
    const char* before;   // hex
    const char* typed;    // UTF-8, appended to the value's text, or replacing it
    bool append;
    const char* after;    // hex; null when the edit is refused
    const char* refused;  // the character the message names
};

const EditBytesCase EditBytesCases[] = {
    {"NONE, OCTETS bytes 80 to 9D", "NONE", "NONE", "OC", "80818D8F909D41", "Z", true, "80818D8F909D415A", nullptr},
    {"NONE, OCTETS holding UTF-8", "NONE", "NONE", "OC", "636166C3A920E282ACC3BC", "Z", true, "636166C3A920E282ACC3BC5A", nullptr},
    {"WIN1252, OCTETS bytes 80 to 9D", "WIN1252", "WIN1252", "OC", "80818D8F909D41", "Z", true, "80818D8F909D415A", nullptr},
    {"UTF8, OCTETS high bytes", "UTF8", "UTF8", "OC", "80FFE9", "Z", true, "80FFE95A", nullptr},
    {"NONE, OCTETS typed high character", "NONE", "NONE", "OC", "41", "\xC3\xA9", true, "41E9", nullptr},
    {"WIN1252, OCTETS refuses a character above FF", "WIN1252", "WIN1252", "OC", "41", "\xCE\xA9", true, nullptr, "\xCE\xA9"},
    {"WIN1252, CHAR refuses Omega", "WIN1252", "WIN1252", "CH", "78", "a\xCE\xA9" "b", false, nullptr, "\xCE\xA9"},
    {"WIN1252, VARCHAR refuses Omega", "WIN1252", "WIN1252", "VC", "78", "\xCE\xA9mega", false, nullptr, "\xCE\xA9"},
    {"WIN1252, VARCHAR takes what the set holds", "WIN1252", "WIN1252", "VC", "78", "\xC3\xA9\xE2\x82\xAC\xC5\x92", false, "E9808C", nullptr},
    {"WIN1252, text blob refuses Omega", "WIN1252", "WIN1252", "TB", "78", "\xCE\xA9", false, nullptr, "\xCE\xA9"},
};

class EditBytesTest : public ::testing::TestWithParam<EditBytesCase> {};

TEST_P(EditBytesTest, WritesTheBytesShownOrRefusesTheCharacter)
{
    const EditBytesCase& c = GetParam();
    ksntest::DbOptions options;
    options.charset = c.dbCharset;
    options.lcCtype = c.connection;
    TempDatabase db(options);
    db.ExecAll({"create table T (ID integer not null primary key, VC varchar(40), CH char(6), "
                "OC varchar(40) character set octets, TB blob sub_type text)",
                QStringLiteral("insert into T (ID, %1) values (1, x'%2')").arg(c.column, c.before)});
    const QString read = QStringLiteral("select cast(%1 as varchar(200) character set octets) from T").arg(c.column);
    const auto bytesInDatabase = [&] {
        QByteArray bytes = db.Scalar(read).toLatin1();
        while (bytes.endsWith(' '))   // a CHAR's padding
            bytes.chop(1);
        return bytes.toHex().toUpper().toStdString();
    };
    TIBTransaction tr;
    TIBTable table;
    OpenWritable(db, tr, table, "T");
    const int column = table.FieldIndex(c.column);
    const QString typed = QString::fromUtf8(c.typed);
    const QString text = c.append ? table.Text(0, column) + typed : typed;
    if (c.after) {
        table.UpdateRow(0, {{column, text}});
        tr.Commit();
        EXPECT_EQ(bytesInDatabase(), c.after);
    } else {
        try {
            table.UpdateRow(0, {{column, text}});
            ADD_FAILURE() << "the edit was written";
        } catch (const EIBError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(c.refused))))
                << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("\"%1\"").arg(c.column))) << e.Message().toStdString();
        }
        tr.Commit();
        EXPECT_EQ(bytesInDatabase(), c.before);
    }
    table.Close();
}

INSTANTIATE_TEST_SUITE_P(Cases, EditBytesTest, ::testing::ValuesIn(EditBytesCases), ksntest::CaseName());

} // namespace
