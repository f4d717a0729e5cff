// The Dependencies page's content read from a real database.
#include <gtest/gtest.h>

#include "editors/TableDependencies.h"
#include "model/ModelFixture.h"

using modeltest::ModelTest;
using modeltest::RunScriptOn;

namespace {

// The schema links T to every kind of object the Dependencies page lists. T references itself and
// TGT, OTHER references T with a cascade, HOLDER's computed column counts T, and V3, IX_T_EXPR,
// F_COUNT and T_BI all read T. T_BI raises E_BAD, and T's own computed column TCOMP reads OTHER.
// P_USE reads only OTHER.
const char* const kDependenciesSchema = R"(
create table t (id integer not null primary key, a integer, b integer, c varchar(10), parent_id integer,
  constraint fk_self foreign key (parent_id) references t(id));
create table other (id integer not null primary key, t_id integer references t(id) on delete cascade, v integer);
create table holder (x integer, comp computed by ((select count(*) from t)));
create table tgt (id integer not null primary key);
alter table t add tgt_id integer references tgt(id);
create exception e_bad 'bad';
create view v3 as select a, b, c from t;
create index ix_t_expr on t computed by (a + b);
set term ^;
create function f_count returns integer as begin return (select count(*) from t); end^
create procedure p_use as declare n integer; begin select count(*) from other into :n; end^
create trigger t_bi for t before insert as begin if (new.a < 0) then exception e_bad; end^
set term ;^
alter table t add tcomp computed by ((select max(v) from other));
)";

class Dependencies : public ModelTest {
protected:
    // The base fixture is set up first, and Use(db) comes only after the script, so each load
    // below sees the schema's objects. The quote test runs a script of its own and calls Use(db)
    // again for the same reason.
    void SetUp() override
    {
        ModelTest::SetUp();
        RunScriptOn(db, kDependenciesSchema);
        Use(db);
    }
    // Returns a reference into the caller's tree, so that tree must outlive the result. The
    // caption must match exactly, and the first group with it wins. A missing caption throws and
    // fails the test, so an absent group is never read as an empty one.
    static const TDependencyGroup& Group(const QList<TDependencyGroup>& tree, const QString& caption)
    {
        for (const TDependencyGroup& g : tree)
            if (g.Caption == caption)
                return g;
        throw std::runtime_error("no group " + caption.toStdString());
    }
    // Keeps the objects' order and any duplicates, so the tests can count a name, as with OTHER
    // below.
    static QStringList Names(const TDependencyGroup& g)
    {
        QStringList names;
        for (const TDependencyObject& o : g.Objects)
            names << o.Name;
        return names;
    }
    ksntest::TempDatabase db;
};

TEST_F(Dependencies, ObjectsThatDependOnTheTable)
{
    const TTableDependencies d = LoadTableDependencies("T");
    const TDependencyGroup& views = Group(d.Dependents, "Views");
    ASSERT_EQ(views.Objects.size(), 1);
    EXPECT_EQ(views.Objects[0].Name, "V3");
    // Columns holds the T columns the view reads, in the view's order.
    EXPECT_EQ(views.Objects[0].Columns, (QStringList{"A", "B", "C"}));
    // The self-reference is not listed; the referencing table, the computed column's table are.
    const QStringList tables = Names(Group(d.Dependents, "Tables"));
    EXPECT_FALSE(tables.contains("T"));
    EXPECT_TRUE(tables.contains("OTHER"));
    EXPECT_TRUE(tables.contains("HOLDER"));
    // Several records can tie OTHER to T, but the table must still appear once.
    EXPECT_EQ(tables.count("OTHER"), 1);
    EXPECT_EQ(Names(Group(d.Dependents, "Indices")), QStringList{"IX_T_EXPR"});
    EXPECT_EQ(Names(Group(d.Dependents, "Functions")), QStringList{"F_COUNT"});
    // OTHER's cascade is carried out by a trigger of the server's own, which is not listed.
    EXPECT_EQ(Names(Group(d.Dependents, "Triggers")), QStringList{"T_BI"});
    // No column node under an object of another row.
    for (const TDependencyObject& o : Group(d.Dependents, "Triggers").Objects)
        EXPECT_TRUE(o.Columns.contains("A") || o.Columns.isEmpty()) << o.Columns.join(',').toStdString();
}

TEST_F(Dependencies, ObjectsTheTableDependsOn)
{
    const TTableDependencies d = LoadTableDependencies("T");
    const QStringList tables = Names(Group(d.DependsOn, "Tables"));
    EXPECT_TRUE(tables.contains("TGT"));
    // OTHER sits on both sides: it references T, and T's TCOMP reads it.
    EXPECT_TRUE(tables.contains("OTHER")) << "the computed column reads OTHER";
    EXPECT_FALSE(tables.contains("T"));
    EXPECT_EQ(tables.count("OTHER"), 1);
    // T_BI raises E_BAD, yet the group stays empty, because what the trigger uses is not counted
    // as the table's.
    EXPECT_TRUE(Names(Group(d.DependsOn, "Exceptions")).isEmpty());
}

TEST_F(Dependencies, ANameWithAQuoteIsLookedUpExactly)
{
    RunScriptOn(db, "create table \"it's\" (id integer not null primary key);\n"
                    "create view v_q as select id from \"it's\";\n");
    Use(db);
    // The quoted name keeps its lower case and apostrophe and is passed as is, so the lookup must
    // neither uppercase it nor break on the quote.
    const TTableDependencies d = LoadTableDependencies("it's");
    EXPECT_EQ(Names(Group(d.Dependents, "Views")), QStringList{"V_Q"});
}

// Firebird keeps NOT NULL constraints in rdb$check_constraints under the column's name: a trigger named
// like a NOT NULL column is still a trigger, not a check's.
TEST_F(Dependencies, ATriggerNamedLikeANotNullColumnIsListed)
{
    // ID is also the name of T's NOT NULL primary-key column.
    RunScriptOn(db, "set term ^;\ncreate trigger id for t before update as begin new.b = old.a; end^\nset term ;^\n");
    Use(db);
    const TTableDependencies d = LoadTableDependencies("T");
    // The expected order puts the new ID before T_BI.
    EXPECT_EQ(Names(Group(d.Dependents, "Triggers")), (QStringList{"ID", "T_BI"}));
}

} // namespace
