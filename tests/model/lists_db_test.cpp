// Domain list, key list, computed columns, descriptions and the index loader on real databases.
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "model/SQLConstraints.h"
#include "model/SQLDomainList.h"
#include "platform/ibx/IBError.h"

using modeltest::ModelTest;
using modeltest::RunScriptOn;

namespace {

const char* const kListsSchema = R"(
create domain d_arr1 as integer[1:3];
create domain d_arr2 as varchar(5)[0:1, 2:3] character set win1252;
create domain d_blob as blob sub_type 1 segment size 80;
create domain d_text as varchar(20) character set iso8859_1 default 'none' not null check (value <> '') collate de_de;
create domain d_null as integer;
create table k1 (a integer not null, b integer not null, c integer, constraint pk_k1 primary key (b, a),
  constraint uq_k1 unique (c));
create table k2 (x integer not null primary key, total computed by (x * 2));
create table k3 (total computed by (1 + 1), y integer);
create descending index ix_k1 on k1 (c, a);
create sequence g1;
comment on sequence g1 is 'numbers';
comment on domain d_null is 'no nulls */ here';
comment on table k1 is 'keys';
set term ^ ;
create procedure pr returns (r integer) as begin r = 1; suspend; end^
create exception ex 'boom'^
set term ; ^
comment on procedure pr is 'proc';
comment on exception ex is 'exc';
)";

// Each test gets a temporary database built from the schema above.
class ListsDb : public ModelTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, then the schema script, and only then is the model pointed at
        // the new database.
        ModelTest::SetUp();
        RunScriptOn(db, kListsSchema);
        Use(db);
    }
    ksntest::TempDatabase db;
};

TEST_F(ListsDb, DomainListHoldsEveryUserDomainOnce)
{
    TSQLDomainList list;
    list.LoadFromDB();
    // Loading a second time must not add duplicates: each user domain appears once, in name order.
    list.LoadFromDB();
    QStringList names;
    for (const TSQLField* f : list.Fields)
        names << f->FieldName;
    EXPECT_EQ(names, QStringList({"D_ARR1", "D_ARR2", "D_BLOB", "D_NULL", "D_TEXT"}));
    EXPECT_TRUE(list.Loaded);
    auto f = [&](const char* n) { return list.Fields[list.Fields.IndexOfName(n)]; };
    EXPECT_EQ(f("D_ARR1")->ArrayString, "[1:3]");
    // Two-dimensional bounds come back joined by a comma with no space.
    EXPECT_EQ(f("D_ARR2")->ArrayString, "[0:1,2:3]");
    EXPECT_EQ(f("D_ARR2")->CharsetName, "WIN1252");
    EXPECT_TRUE(f("D_BLOB")->DataType.endsWith(" SEGMENT SIZE 80"));
    EXPECT_TRUE(f("D_NULL")->IsNull);
    // A description that contains the characters that close a block comment is read back intact.
    EXPECT_EQ(f("D_NULL")->Description, "no nulls */ here");
    const TSQLField* t = f("D_TEXT");
    EXPECT_FALSE(t->IsNull);
    EXPECT_EQ(t->DefaultSource, "'none'");
    EXPECT_EQ(t->CheckSource, "value <> ''");
    EXPECT_EQ(t->CollationName, "DE_DE");
    EXPECT_EQ(t->BDEDataTypeCode, 0);
    // Loading leaves no transaction open on the shared data module.
    EXPECT_FALSE(dm->IBTran->Active());

    // The domain text written from the list runs on a fresh database and reads back the same.
    ksntest::TempDatabase& other = NewDatabase();
    QString text;
    // The DDL text built for the domain is run on a second, empty database and then loaded back
    // there, so the two descriptions of the domain can be compared value by value.
    BuildFieldDomainDDL(t, text);
    other.Exec(text);
    Use(other);
    TSQLDomainList again;
    again.LoadFromDB();
    ASSERT_EQ(again.Fields.Count(), 1);
    const TSQLField* a = again.Fields[0];
    EXPECT_EQ(QStringList({a->DataType, a->CharsetName, a->CollationName, a->DefaultSource, a->CheckSource}),
              QStringList({t->DataType, t->CharsetName, t->CollationName, t->DefaultSource, t->CheckSource}));
}

TEST_F(ListsDb, KeyListOneRowPerKeyColumn)
{
    TTableUniqueList keys;
    keys.LoadFromDB();
    QStringList rows;
    for (const TTableUnique* k : keys)
        if (k->RelationName.startsWith("K"))
            rows << k->RelationName + "." + k->ConstraintName + "." + k->FieldName;
    // Four rows: two for the two-column primary key of K1, one for its unique key and one for the
    // inline primary key of K2; K3 has no key.
    ASSERT_EQ(rows.size(), 4);
    // The primary key columns come in key order B, A, not in table column order.
    EXPECT_EQ(rows[0], "K1.PK_K1.B");
    EXPECT_EQ(rows[1], "K1.PK_K1.A");
    EXPECT_EQ(rows[2], "K1.UQ_K1.C");
    // The inline key of K2 has no declared name, so only the prefix of the name the database gives
    // it is checked.
    EXPECT_TRUE(rows[3].startsWith("K2.INTEG_"));
    TTableUniqueList copy;
    copy.Assign(keys);
    EXPECT_EQ(copy.Count(), keys.Count());
    EXPECT_TRUE(keys.Loaded);
}

TEST_F(ListsDb, ComputedColumnOfTheRightTable)
{
    TSQLComputedField c;
    c.SetName("TOTAL");
    // Description holds the table name that chooses which of the two TOTAL columns is read.
    c.Description = "K3";
    c.LoadFromDB();
    EXPECT_EQ(c.Source, "(1 + 1)");
    EXPECT_EQ(c.DDL(), "TOTAL COMPUTED BY (1 + 1)");
    c.Description = "K2";
    c.LoadFromDB();
    EXPECT_EQ(c.Source, "(x * 2)");
    // Loaded stays false after a load.
    EXPECT_FALSE(c.Loaded);
    TSQLComputedField missing;
    missing.SetName("NOPE");
    // A column name that exists in no table raises a database error.
    EXPECT_THROW(missing.LoadFromDB(), EIBError);
}

TEST_F(ListsDb, Descriptions)
{
    struct Case {
        const char* name;
        int kind;
        const char* expected;
    } cases[] = {
        {"K1", 0, "keys"}, {"PR", 2, "proc"}, {"D_NULL", 4, "no nulls */ here"}, {"G1", 5, "numbers"},
        {"EX", 7, "exc"}, {"K2", 0, ""}, {"NOTHING", 3, ""}, {"K1", 8, ""},
    };
    for (const Case& c : cases) {
        // Starting from "old" shows that the call clears the text when no comment exists: K2 has
        // none, NOTHING does not exist, and K1 does not match kind 8.
        QString text = "old";
        GetObjectDescription(c.name, c.kind, text);
        EXPECT_EQ(text, c.expected) << c.name;
    }
    EXPECT_FALSE(dm->IBTran->Active());
}

TEST_F(ListsDb, IndexLoadsItself)
{
    TSQLIndex i;
    i.SetName("IX_K1");
    QString error;
    i.LoadFromDB(error);
    EXPECT_TRUE(error.isEmpty());
    // The columns come back in index order C, A.
    EXPECT_EQ(i.Fields, QStringList({"C", "A"}));
    EXPECT_FALSE(i.Ascending);
    EXPECT_TRUE(i.Active);
    EXPECT_FALSE(i.Unique);
    // The loader puts the index's table name into Description.
    EXPECT_EQ(i.Description, "K1");
    EXPECT_EQ(i.DDL(), "CREATE DESCENDING INDEX IX_K1 ON K1(C,A)");

    TSQLIndex missing;
    missing.SetName("NO_SUCH_INDEX");
    EXPECT_THROW(missing.LoadFromDB(error), EIBError);
    EXPECT_FALSE(dm->IBTran->Active());

    // A query that cannot open is reported, not raised.
    dm->IBDs->SetDatabase(nullptr);
    TSQLIndex broken;
    broken.SetName("IX_K1");
    // With CallerOwnsTransaction set, the failure is written into the error text instead of being
    // thrown.
    broken.CallerOwnsTransaction = true;
    EXPECT_NO_THROW(broken.LoadFromDB(error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
