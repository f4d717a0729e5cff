// The parts of a table listed under its explorer node, read with the table name as a parameter: a name
// holding a quote, a mixed-case name beside its upper-case twin, and a keyword as a name each find
// exactly their own columns, triggers, indices and foreign keys.
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "model/TableParts.h"

namespace {

using model::LoadTableFields;
using model::LoadTableForeignKeys;
using model::LoadTableIndices;
using model::LoadTableTriggers;

class TableParts : public modeltest::ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        db.ExecAll({
            "create table DEPT (ID integer not null primary key)",
            "create table \"it's\" (A integer not null primary key, B varchar(20), "
            "C computed by (cast(A as varchar(10)) || 'x'))",
            // The server backs the cascade with triggers of its own (CHECK_n, system flag 4) on DEPT.
            "alter table \"it's\" add constraint \"fk'q\" foreign key (A) references DEPT(ID) on delete cascade",
            "create index \"idx'q\" on \"it's\"(B)",
            "alter index \"idx'q\" inactive",
            "create trigger \"t'q\" for \"it's\" before insert or update as begin end",
            "create trigger T_CHECKLESS for \"it's\" inactive after delete as begin end",
            // Named like the table's NOT NULL column A, whose constraint the server keeps in
            // rdb$check_constraints under the column's name.
            "create trigger A for \"it's\" after insert position 1 as begin end",
            "alter table \"it's\" add constraint CHK_B check (B <> 'x')",
            "create table \"Foo\" (LOWER_COL integer)",
            "create table FOO (UPPER_COL integer, OTHER_COL bigint)",
            "create table \"ORDER\" (\"KEY\" integer)",
        });
        Use(db);
    }
    ksntest::TempDatabase db;
};

TEST_F(TableParts, NameWithAQuoteFindsItsOwnParts)
{
    const auto fields = LoadTableFields("it's");
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0].Name, "A");
    EXPECT_TRUE(fields[0].PrimaryKey);
    EXPECT_EQ(fields[0].TypeText, "INTEGER");
    EXPECT_EQ(fields[1].Name, "B");
    EXPECT_FALSE(fields[1].PrimaryKey);
    EXPECT_EQ(fields[1].TypeText, "VARCHAR(20)");
    // A computed text column is typed by its length, not as VARCHAR(0).
    EXPECT_EQ(fields[2].Name, "C");
    EXPECT_NE(fields[2].TypeText, "VARCHAR(0)");

    const auto triggers = LoadTableTriggers("it's");
    ASSERT_EQ(triggers.size(), 3);   // the check constraint's triggers are left out
    EXPECT_EQ(triggers[0].Name, "A");
    EXPECT_EQ(triggers[0].ActionSlots(), QList<int>({1}));
    EXPECT_EQ(triggers[1].Name, "T_CHECKLESS");
    EXPECT_TRUE(triggers[1].Inactive);
    EXPECT_EQ(triggers[1].ActionSlots(), QList<int>({5}));
    EXPECT_EQ(triggers[2].Name, "t'q");
    EXPECT_FALSE(triggers[2].Inactive);
    EXPECT_EQ(triggers[2].ActionSlots(), QList<int>({0, 2}));
    EXPECT_TRUE(LoadTableTriggers("DEPT").isEmpty());   // the foreign key's action triggers are the server's

    const auto indices = LoadTableIndices("it's");
    QStringList names;
    for (const auto& i : indices) {
        names << i.Name;
        EXPECT_EQ(i.Inactive, i.Name == "idx'q") << qPrintable(i.Name);
    }
    EXPECT_TRUE(names.contains("idx'q"));
    EXPECT_TRUE(names.contains("fk'q"));
    EXPECT_EQ(LoadTableForeignKeys("it's"), QStringList({"fk'q"}));
}

TEST_F(TableParts, NamesAreMatchedExactly)
{
    struct Case {
        const char* table;
        QStringList columns;
    } cases[] = {
        {"Foo", {"LOWER_COL"}},
        {"FOO", {"UPPER_COL", "OTHER_COL"}},
        {"ORDER", {"KEY"}},
        {"foo", {}},
        {"FOO' or '1'='1", {}},
    };
    for (const Case& c : cases) {
        QStringList got;
        for (const auto& f : LoadTableFields(c.table))
            got << f.Name;
        EXPECT_EQ(got, c.columns) << c.table;
    }
    EXPECT_EQ(LoadTableFields("FOO")[1].TypeText.toUpper(), "BIGINT");
    EXPECT_TRUE(LoadTableTriggers("FOO' or '1'='1").isEmpty());
    EXPECT_TRUE(LoadTableIndices("FOO' or '1'='1").isEmpty());
}

TEST_F(TableParts, ALoadLeavesNoTransactionRunning)
{
    LoadTableFields("it's");
    LoadTableTriggers("it's");
    EXPECT_FALSE(dm->IBTran->Active());
}

} // namespace
