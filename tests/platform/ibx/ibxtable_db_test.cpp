// TIBTable and the on-demand reading of TIBDataSet: a large table opens with one chunk, a view asks for
// the next chunk as it scrolls, the dataset cursor reads on by itself, and a name is selected exactly.
#include <gtest/gtest.h>

#include "platform/ibx/IBDataSet.h"
#include "platform/ibx/IBSQL.h"
#include "platform/ibx/IBTable.h"
#include "support/DbFixture.h"

using ksntest::DbOptions;
using ksntest::TempDatabase;

namespace {

// BIG holds 1..100000 (ten digits crossed five times), "it's" and "Foo"/FOO one row each.
void BuildTables(TempDatabase& db)
{
    db.ExecAll({
        "create table DIGITS (D integer)",
        "create table BIG (ID integer)",
        "create table \"it's\" (A varchar(10))",
        "create table \"Foo\" (A varchar(10))",
        "create table FOO (A varchar(10))",
    });
    for (int d = 0; d < 10; ++d)
        db.Exec(QStringLiteral("insert into DIGITS values (%1)").arg(d));
    // Five copies of DIGITS crossed give 10^5 rows, and the five digits are weighted as a decimal
    // number plus one, so each of 1..100000 appears exactly once: digits 0,0,0,0,0 give 1 and
    // 9,9,9,9,9 give 100000.
    db.Exec("insert into BIG select a.D*10000+b.D*1000+c.D*100+d.D*10+e.D+1 from DIGITS a, DIGITS b, DIGITS c, "
            "DIGITS d, DIGITS e");
    db.ExecAll({"insert into \"it's\" values ('quote')", "insert into \"Foo\" values ('mixed')",
                "insert into FOO values ('upper')"});
}

class IBTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildTables(db);
        tr.SetDefaultDatabase(&db.Db());
        tr.SetParams({"read", "read_committed", "rec_version", "nowait"});
        tr.StartTransaction();
        // The tables are built before the transaction starts, and the table is bound to this
        // database and transaction before any test calls Open.
        table.SetDatabase(&db.Db());
        table.SetTransaction(&tr);
    }
    void TearDown() override
    {
        table.Close();
        if (tr.Active())
            tr.Commit();
    }
    TempDatabase db;
    TIBTransaction tr;
    TIBTable table;
};

TEST_F(IBTableTest, LargeTableOpensWithOneChunkAndFetchesMoreOnDemand)
{
    table.SetTableName("BIG");
    table.Open();
    // BIG is far larger than one chunk, so Open stops after exactly FetchChunk rows.
    EXPECT_EQ(table.rowCount(), TIBDataSet::FetchChunk);
    EXPECT_TRUE(table.canFetchMore());
    table.fetchMore();
    EXPECT_EQ(table.rowCount(), 2 * TIBDataSet::FetchChunk);
    while (table.canFetchMore())
        table.fetchMore();
    EXPECT_EQ(table.rowCount(), 100000);
    EXPECT_TRUE(table.AllFetched());
    // Once every row is read, asking for another chunk reports that there is nothing left.
    EXPECT_FALSE(table.FetchNextChunk());
}

TEST_F(IBTableTest, TheCursorReadsOnAcrossChunks)
{
    table.SetTableName("BIG");
    table.Open();
    int rows = 0;
    qint64 sum = 0;
    // Next reads the following chunk by itself when it passes the last loaded row, so Eof is
    // reached only at the table's true end.
    for (table.First(); !table.Eof(); table.Next()) {
        ++rows;
        sum += table.FieldByName("ID").toLongLong();
    }
    EXPECT_EQ(rows, 100000);
    // The sum of 1..n is n(n+1)/2 = 5000050000, which needs 64 bits; the matching sum shows each
    // row was visited once.
    EXPECT_EQ(sum, qint64(100000) * 100001 / 2);
}

TEST_F(IBTableTest, NamesAreSelectedExactly)
{
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {{"it's", "quote"}, {"Foo", "mixed"}, {"FOO", "upper"}};
    for (const Case& c : cases) {
        table.SetTableName(c.name);
        table.Open();
        ASSERT_EQ(table.rowCount(), 1) << c.name;
        EXPECT_EQ(table.Text(0, 0), c.value) << c.name;
        EXPECT_FALSE(table.canFetchMore()) << c.name;
        // Without SetReadOnly(false) the table's cells are not editable.
        EXPECT_FALSE(table.flags(table.index(0, 0)) & Qt::ItemIsEditable);
    }
    table.SetTableName("MISSING");
    // A failed Open raises EIBError and leaves the table inactive.
    EXPECT_THROW(table.Open(), EIBError);
    EXPECT_FALSE(table.Active());
}

TEST(IBTableText, DialectOneHasNoQuotedNames)
{
    // In dialect 3 the name is quoted and its embedded quote doubled; in dialect 1 it is used
    // bare.
    EXPECT_EQ(TIBTable::SelectText("it\"s", 3), "select * from \"it\"\"s\"");
    EXPECT_EQ(TIBTable::SelectText("FOO", 1), "select * from FOO");
}

TEST(DataSetWhole, ReadersOfWholeResultsStillGetEveryRow)
{
    TempDatabase db;
    BuildTables(db);
    TIBTransaction tr(&db.Db());
    tr.StartTransaction();
    TIBDataSet ds;
    ds.SetDatabase(&db.Db());
    ds.SetTransaction(&tr);
    ds.SetSelectSQL("select ID from BIG where ID <= 2500");
    ds.Open();
    // 2500 rows span several chunks (the writable test needs three fetches for 2500), yet a plain
    // TIBDataSet still loads them all on Open.
    EXPECT_EQ(ds.RecordCount(), 2500);
    EXPECT_FALSE(ds.canFetchMore());
    tr.Commit();
}

} // namespace
