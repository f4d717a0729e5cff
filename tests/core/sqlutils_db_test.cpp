// Type texts and names against the catalogue of a real Firebird 3 database.
#include <gtest/gtest.h>

#include "core/SQLUtils.h"
#include "platform/ibx/IBDataSet.h"
#include "platform/ibx/IBSQL.h"
#include "support/DbFixture.h"
#include "support/TempHome.h"

using ksntest::DbOptions;
using ksntest::TempDatabase;

namespace {

// One catalogue row as read back: the raw integers are kept beside the text, so the round trip in
// the dialect-3 test can compare stored values directly and not only the text that FieldTypeToSQL
// made from them.
struct ColumnType {
    QString column;
    QString text;   // FieldTypeToSQL of its catalogue entry
    QList<int> raw; // type, precision, sub-type, character length, scale
};

// Every column of the table with the type text FieldTypeToSQL makes of its catalogue entry.
QList<ColumnType> ColumnTypes(TempDatabase& db, const QString& table, int dialect)
{
    // The catalogue is read in a transaction of its own. It is started before the query runs and
    // committed before the list is returned.
    TIBTransaction tr(&db.Db());
    tr.StartTransaction();
    TIBSQL q(&db.Db());
    q.SetTransaction(&tr);
    // Each column of the relation is joined to its entry in rdb$fields through rdb$field_source.
    // Ordering by rdb$field_position makes the result follow declaration order, which the tests
    // compare index by index.
    q.SetSQL("select rf.rdb$field_name, f.rdb$field_type, f.rdb$field_precision, f.rdb$field_sub_type,"
             " f.rdb$character_length, f.rdb$field_scale"
             " from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"
             " where rf.rdb$relation_name = :t order by rf.rdb$field_position");
    // The name is matched exactly against rdb$relation_name, so callers pass the upper-case form
    // the server stores for unquoted names, such as "T".
    q.ParamByName("t").SetAsString(table);
    QList<ColumnType> out;
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        QList<int> raw;
        // Fields 1 to 5 land in raw[0] to raw[4]. A null catalogue value becomes 0, so raw always
        // holds five entries and later raw[i] lookups stay in range.
        for (int i = 1; i <= 5; ++i)
            raw.append(q.Field(i).IsNull() ? 0 : q.Field(i).AsInteger());
        // A blob's sub-type 0 is written without SUB_TYPE by the catalogue readers (-1000000 stands
        // for "none"); everything else as stored.
        const int subType = (raw[0] == 261 && raw[2] == 0) ? -1000000 : raw[2];
        // Field 0 is trimmed because catalogue names are blank-padded CHAR values. The text is
        // built from the adjusted subType, but raw keeps the stored sub-type, so comparisons on
        // raw see the real catalogue value.
        out.append({q.Field(0).AsString().trimmed(), FieldTypeToSQL(dialect, raw[0], raw[1], subType, raw[3], raw[4]), raw});
    }
    tr.Commit();
    return out;
}

} // namespace

// One column of each common type is declared, and each text is checked in declaration order. Then
// a second table is built from those texts, and its catalogue entries must equal the first
// table's.
TEST(FieldTypeToSQL, RealFirebird3ColumnsInDialect3)
{
    TempDatabase db;
    // The column order here must match the order of the expected list below, because the results
    // are compared by position.
    db.Exec("create table T ("
            " C_SMALL smallint, C_INT integer, C_BIG bigint, C_BOOL boolean,"
            " C_NUM42 numeric(4,2), C_NUM92 numeric(9,2), C_DEC92 decimal(9,2), C_NUM184 numeric(18,4),"
            " C_DEC180 decimal(18,0), C_FLOAT float, C_DOUBLE double precision,"
            " C_DATE date, C_TIME time, C_TS timestamp,"
            " C_CHAR char(10), C_VARCHAR varchar(200), C_BLOB blob, C_TEXT blob sub_type 1)");
    const QList<ColumnType> types = ColumnTypes(db, "T", 3);
    // "TIMESTAMP" is all capitals while the other texts use leading capitals; that is the spelling
    // FieldTypeToSQL gives for this type.
    const QStringList expected = {
        "Smallint", "Integer", "Bigint", "Boolean",
        "Numeric(4,2)", "Numeric(9,2)", "Decimal(9,2)", "Numeric(18,4)",
        "Decimal(18,0)", "Float", "Double precision",
        "Date", "Time", "TIMESTAMP",
        "Char(10)", "Varchar(200)", "Blob", "Blob SUB_TYPE 1"};
    // ASSERT rather than EXPECT stops the test here, so the index loop below never reads past the
    // end of either list.
    ASSERT_EQ(types.size(), expected.size());
    for (int i = 0; i < types.size(); ++i)
        EXPECT_EQ(types[i].text, expected[i]) << types[i].column.toStdString();

    // A table recreated from the texts has exactly the same catalogue entries.
    QStringList columns;
    // This builds a definition such as "C_SMALL Smallint, C_INT Integer, ..." from the names and
    // texts read back.
    for (const ColumnType& c : types)
        columns.append(c.column + " " + c.text);
    db.Exec("create table T2 (" + columns.join(", ") + ")");
    // The raw integers are compared, not the texts, so a text that reads correctly but stores
    // differently is caught. For example, Numeric and Decimal differ only in the sub-type (1
    // versus 2 in the type-text cases).
    const QList<ColumnType> again = ColumnTypes(db, "T2", 3);
    ASSERT_EQ(again.size(), types.size());
    for (int i = 0; i < types.size(); ++i)
        EXPECT_EQ(again[i].raw, types[i].raw) << types[i].column.toStdString();
}

TEST(FieldTypeToSQL, RealColumnsInDialect1)
{
    DbOptions o;
    o.dialect = 1;
    // The options give this database dialect 1. Passing 1 to ColumnTypes below applies the
    // matching dialect-1 type rules.
    TempDatabase db(o);
    db.Exec("create table T (C_DATE date, C_NUM152 numeric(15,2), C_DOUBLE double precision, C_INT integer)");
    const QList<ColumnType> types = ColumnTypes(db, "T", 1);
    ASSERT_EQ(types.size(), 4);
    EXPECT_EQ(types[0].text, "Date");            // a dialect-1 DATE is a timestamp (35)
    EXPECT_EQ(types[0].raw[0], 35);
    EXPECT_EQ(types[1].text, "Numeric(15,2)");   // stored as double precision with a scale
    EXPECT_EQ(types[2].text, "Double precision");
    EXPECT_EQ(types[3].text, "Integer");
}

// Every relation the server flags with rdb$system_flag = 1 must be reported by IsSystemTable. A
// user table created afterwards must not be reported.
TEST(SQLUtilsDb, EverySystemTableIsKnown)
{
    TempDatabase db;
    TIBTransaction tr(&db.Db());
    tr.StartTransaction();
    TIBSQL q(&db.Db());
    q.SetTransaction(&tr);
    q.SetSQL("select rdb$relation_name from rdb$relations where rdb$system_flag = 1");
    int count = 0;
    // count is incremented in the loop header, so it equals the number of catalogue rows that were
    // checked.
    for (q.ExecQuery(); !q.Eof(); q.Next(), ++count)
        EXPECT_TRUE(IsSystemTable(q.Field(0).AsString().trimmed())) << q.Field(0).AsString().toStdString();
    tr.Commit();
    // Requiring more than 30 rows keeps the test from passing trivially if the query returned
    // nothing.
    EXPECT_GT(count, 30);
    db.Exec("create table CUSTOMER (ID integer)");
    EXPECT_FALSE(IsSystemTable("CUSTOMER"));
}

// The table and column names are reserved words created with quotes. They can only be reached
// again if QuoteIdentifier quotes them in both its stored and its typed form.
TEST(SQLUtilsDb, KeywordNamesAreQuotedSoTheServerTakesThem)
{
    ksntest::TempHome home;
    TempDatabase db;
    db.Exec("create table \"ORDER\" (\"DATE\" integer)");
    // The table is empty, so count over the quoted column returns "0" once the statement is
    // accepted.
    EXPECT_EQ(db.Scalar("select count(" + QuoteIdentifier("DATE", TNameKind::Stored) + ") from " +
                        QuoteIdentifier("ORDER", TNameKind::Stored)), "0");
    // The typed name "order" is turned into the quoted "ORDER". That reaches the table created
    // above, where a bare keyword would not parse.
    db.Exec("drop table " + QuoteIdentifier("order", TNameKind::Typed));
    // A count of 0 here shows that the drop removed that very table.
    EXPECT_EQ(db.Scalar("select count(*) from rdb$relations where rdb$relation_name = 'ORDER'"), "0");
}

TEST(SQLUtilsDb, StoredNamesAddressTheirObjectsExactly)
{
    ksntest::TempHome home;   // NoQuotes on, the default
    TempDatabase db;
    db.Exec("create table \"Foo\" (\"Id\" integer, \"my col\" integer)");
    // "Foo" and FOO are two separate catalogue entries. The test needs both to show which one a
    // quoted stored name reaches.
    db.Exec("create table FOO (ID integer)");
    // The name as read from the catalogue, quoted as a stored name, drops that table and not FOO.
    const QString stored = db.Scalar("select rdb$relation_name from rdb$relations where rdb$relation_name = 'Foo'").trimmed();
    ASSERT_EQ(stored, "Foo");
    // The single stored name "Id" is quoted because it is mixed case. The count over the empty
    // table gives "0".
    EXPECT_EQ(db.Scalar("select count(" + JoinQuotedNames({"Id"}, TNameKind::Stored) + ") from " +
                        QuoteIdentifier(stored, TNameKind::Stored)), "0");
    db.Exec("drop table " + QuoteIdentifier(stored, TNameKind::Stored));
    // FOO must still exist after the drop and "Foo" must be gone, which shows the quoted stored
    // name reached only its own table.
    EXPECT_EQ(db.Scalar("select count(*) from rdb$relations where rdb$relation_name = 'FOO'"), "1");
    EXPECT_EQ(db.Scalar("select count(*) from rdb$relations where rdb$relation_name = 'Foo'"), "0");
    // A typed name follows NoQuotes: bare, so the server upper-cases it.
    EXPECT_EQ(QuoteIdentifier("foo"), "foo");
    // Bare foo is upper-cased by the server to FOO, which still exists and is empty. This query
    // only succeeds because FOO survived the drop above.
    EXPECT_EQ(db.Scalar("select count(*) from " + QuoteIdentifier("foo")), "0");
}

// Each column's display format is chosen from its type using the options set below. The expected
// list shows integer and smallint take IntegerFormat, bigint and double take FloatFormat, date and
// timestamp take DateFormat, and varchar and boolean get none.
TEST(SQLUtilsDb, DisplayFormatsFollowTheColumnTypes)
{
    ksntest::TempHome home;
    // The formats are set before the dataset is opened.
    MutableOptions().IntegerFormat = "#,##0";
    MutableOptions().FloatFormat = "0.00";
    MutableOptions().DateFormat = "dd.mm.yyyy";
    TempDatabase db;
    db.Exec("create table T (A integer, B smallint, C bigint, D double precision, E date, F timestamp, G varchar(5), H boolean)");
    // One row is inserted so the dataset has a value of every declared type.
    db.Exec("insert into T values (1, 2, 3, 4.5, current_date, current_timestamp, 'x', true)");
    // The dataset shares the database's own transaction. That transaction is started explicitly
    // here and committed only after the dataset is closed.
    db.Tr().StartTransaction();
    TIBDataSet ds;
    ds.SetDatabase(&db.Db());
    ds.SetTransaction(&db.Tr());
    ds.SetSelectSQL("select * from T");
    ds.Open();
    EXPECT_EQ(ApplyDisplayFormats(ds),
              QStringList({"#,##0", "#,##0", "0.00", "0.00", "dd.mm.yyyy", "dd.mm.yyyy", "", ""}));
    ds.Close();
    db.Tr().Commit();
}
