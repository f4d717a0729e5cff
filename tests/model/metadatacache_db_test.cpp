// The metadata cache against fresh databases: definitions are loaded once, refreshed after a stale
// mark, kept apart per database, and follow the registry when a database is registered or removed.
#include <gtest/gtest.h>

#include "CacheFixture.h"
#include "core/Logger.h"
#include "model/MetadataCache.h"
#include "model/SQLDomainList.h"
#include "model/SQLGenerator.h"
#include "model/SQLTable.h"
#include "platform/ibx/IBError.h"

namespace {

class Cache : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The indices that AddDatabase returns are kept. The later tests pass them both to the
        // cache and to the object registry.
        m_a = m_env.AddDatabase(QStringLiteral("a"));
        m_b = m_env.AddDatabase(QStringLiteral("b"));
        // Both databases hold a table T and a generator G. Database a uses domain D_A and starts G
        // at 1, and database b uses D_B and starts G at 2. A cache entry served from the wrong
        // database therefore shows up as a wrong value or a wrong domain.
        m_env.Db(m_a).ExecAll({QStringLiteral("create domain D_A varchar(10)"),
                               QStringLiteral("create table T (X D_A, Y integer)"),
                               QStringLiteral("create generator G"),
                               QStringLiteral("set generator G to 1")});
        m_env.Db(m_b).ExecAll({QStringLiteral("create domain D_B integer"),
                               QStringLiteral("create table T (Z D_B)"),
                               QStringLiteral("create generator G"),
                               QStringLiteral("set generator G to 2")});
    }
    // The pointer from MetadataCache() is dereferenced without a check, so the shared cache must
    // exist whenever a test calls this.
    TMetadataCache& Cache_() { return *MetadataCache(); }
    // Makes db the current database, then asks the cache for G as a generator and reads its Value.
    // The value is whatever was loaded when the entry was filled, not the live one, and the
    // staleness tests depend on that. The static_cast assumes an okGenerator lookup yields a
    // TSQLGenerator.
    qint64 CachedValue(int db)
    {
        m_env.Objects().SetCurrentDatabase(db);
        return static_cast<TSQLGenerator*>(Cache_().GetObject(db, QStringLiteral("G"), okGenerator))->Value;
    }

    modeltest::Environment m_env;
    int m_a = -1, m_b = -1;
};

TEST_F(Cache, SameObjectLoadsOnceAndAViewOfTheSameNameIsAnotherEntry)
{
    // View V exists only so that the database holds a view. The lookups below ask for T as a view,
    // and no view of that name exists.
    m_env.Db(m_a).Exec(QStringLiteral("create view V as select Y from T"));
    m_env.Select(m_a);
    m_env.Objects().OpenDatabase(m_a);
    // Two lookups with the same name and kind must return the same pointer and leave a single
    // entry.
    TSQLObject* first = Cache_().GetObject(m_a, QStringLiteral("T"), okTable);
    TSQLObject* again = Cache_().GetObject(m_a, QStringLiteral("T"), okTable);
    EXPECT_EQ(first, again);
    EXPECT_EQ(Cache_().EntryCount(m_a), 1);
    EXPECT_EQ(Cache_().IndexOfObject(m_a, QStringLiteral("T"), okTable), 0);
    // The lookup matches the stored name exactly, so "t" finds nothing even though the table is T.
    EXPECT_EQ(Cache_().IndexOfObject(m_a, QStringLiteral("t"), okTable), -1);
    EXPECT_EQ(Cache_().IndexOfObject(m_a, QStringLiteral("T"), okView), -1);
    // Asking for T as a view throws EIBError. The entry count stays at 1, so the failed load
    // leaves nothing behind.
    EXPECT_THROW(Cache_().GetObject(m_a, QStringLiteral("T"), okView), EIBError);
    EXPECT_EQ(Cache_().EntryCount(m_a), 1);
}

TEST_F(Cache, ChangeIsSeenOnlyAfterTheDatabaseIsMarkedStale)
{
    m_env.Objects().OpenDatabase(m_a);
    m_env.Objects().OpenDatabase(m_b);
    // Both caches are filled first, so that the generator changes below happen behind them.
    EXPECT_EQ(CachedValue(m_a), 1);
    EXPECT_EQ(CachedValue(m_b), 2);
    m_env.Db(m_a).Exec(QStringLiteral("set generator G to 10"));
    m_env.Db(m_b).Exec(QStringLiteral("set generator G to 20"));
    // With no stale mark, the cache still answers with the old value 1.
    EXPECT_EQ(CachedValue(m_a), 1);

    // Only a's entries are marked. a reloads and gives 10, while b still answers 2 even though its
    // generator is now 20.
    Cache_().MarkStale(m_a);
    // Stale() reports true for the whole cache once any database is marked.
    EXPECT_TRUE(Cache_().Stale());
    EXPECT_EQ(CachedValue(m_a), 10);
    EXPECT_EQ(CachedValue(m_b), 2);          // another database keeps its definition

    // This marks every entry of both databases, so b reloads to 20. a's entry is also marked and
    // not yet reloaded, so its next read picks up 11. Once both have reloaded, Stale() is false
    // again.
    Cache_().SetStale(true);                 // every definition of every database
    EXPECT_EQ(CachedValue(m_b), 20);
    m_env.Db(m_a).Exec(QStringLiteral("set generator G to 11"));
    EXPECT_EQ(CachedValue(m_a), 11);
    EXPECT_FALSE(Cache_().Stale());
}

TEST_F(Cache, StaleMarksEveryDefinitionNotOnlyTheNextOne)
{
    // Two entries of database a are filled: exception E through GetObjectDDL and generator G. Both
    // are then changed in the database, and a single MarkStale follows, so both must reload, not
    // only the first one read afterwards.
    m_env.Db(m_a).Exec(QStringLiteral("create exception E 'one'"));
    m_env.Objects().OpenDatabase(m_a);
    QString ddl;
    Cache_().GetObjectDDL(m_a, QStringLiteral("E"), ddl, okException);
    EXPECT_EQ(CachedValue(m_a), 1);
    m_env.Db(m_a).Exec(QStringLiteral("alter exception E 'two'"));
    m_env.Db(m_a).Exec(QStringLiteral("set generator G to 5"));
    Cache_().MarkStale(m_a);
    EXPECT_EQ(CachedValue(m_a), 5);
    Cache_().GetObjectDDL(m_a, QStringLiteral("E"), ddl, okException);
    // The DDL ends with the new message, which shows the exception's entry was reloaded as well as
    // the generator's.
    EXPECT_TRUE(ddl.endsWith(QStringLiteral("'two'")));
}

TEST_F(Cache, EachDatabaseHasItsOwnDomainList)
{
    m_env.Objects().OpenDatabase(m_a);
    m_env.Objects().OpenDatabase(m_b);
    m_env.Objects().SetCurrentDatabase(m_a);
    auto* ta = static_cast<TSQLTable*>(Cache_().GetObject(m_a, QStringLiteral("T"), okTable));
    m_env.Objects().SetCurrentDatabase(m_b);
    auto* tb = static_cast<TSQLTable*>(Cache_().GetObject(m_b, QStringLiteral("T"), okTable));
    // ASSERT stops the test before the comparisons below could dereference a null list.
    ASSERT_TRUE(ta->DomainList && tb->DomainList);
    // Each table holds a different domain list. a's list knows D_A but not D_B, which lives only
    // in b.
    EXPECT_NE(ta->DomainList, tb->DomainList);
    EXPECT_GE(ta->DomainList->IndexOfName(QStringLiteral("D_A")), 0);
    EXPECT_EQ(ta->DomainList->IndexOfName(QStringLiteral("D_B")), -1);
    EXPECT_GE(tb->DomainList->IndexOfName(QStringLiteral("D_B")), 0);
}

TEST_F(Cache, MissingObjectRaisesNotFoundAndIsNotCached)
{
    m_env.Objects().OpenDatabase(m_a);
    // Walks every kind code from okTable through okException, which relies on those constants
    // being consecutive integers.
    for (int kind = okTable; kind <= okException; ++kind) {
        try {
            Cache_().GetObject(m_a, QStringLiteral("NOTHING_HERE"), kind);
            // Reaching here means GetObject returned normally for a name that does not exist.
            ADD_FAILURE() << "kind " << kind << " raised nothing";
        } catch (const EIBError& e) {
            // The message is printed on failure, so a wrong error text can be seen.
            EXPECT_TRUE(e.Message().contains(QStringLiteral("not found"))) << e.Message().toStdString();
        }
    }
    // None of the failed lookups left an entry behind.
    EXPECT_EQ(Cache_().EntryCount(m_a), 0);
}

TEST_F(Cache, DroppedObjectLeavesTheCacheOnItsStaleReload)
{
    m_env.Objects().OpenDatabase(m_a);
    EXPECT_EQ(CachedValue(m_a), 1);
    // G is dropped behind the cache. After MarkStale the reload throws EIBError, and the old entry
    // is gone rather than kept with value 1.
    m_env.Db(m_a).Exec(QStringLiteral("drop generator G"));
    Cache_().MarkStale(m_a);
    EXPECT_THROW(CachedValue(m_a), EIBError);
    EXPECT_EQ(Cache_().IndexOfObject(m_a, QStringLiteral("G"), okGenerator), -1);
}

TEST_F(Cache, SlotInsertedAndRemovedAtIndexOneKeepsTheOtherDatabases)
{
    // A third database c, with G at 3, gives three open slots. The literal indices below take a, b
    // and c to sit at 0, 1 and 2.
    const int c = m_env.AddDatabase(QStringLiteral("c"));
    m_env.Db(c).ExecAll({QStringLiteral("create generator G"), QStringLiteral("set generator G to 3")});
    TDBObjects& objects = m_env.Objects();
    for (int i : {m_a, m_b, c})
        ASSERT_TRUE(objects.OpenDatabase(i));
    EXPECT_EQ(CachedValue(m_a), 1);
    EXPECT_EQ(CachedValue(m_b), 2);
    EXPECT_EQ(CachedValue(c), 3);
    objects.SetCurrentDatabase(m_b);
    // Loads b's generator list, so IsListLoaded can be checked after b moves to another slot.
    ASSERT_EQ(objects.GetGenerators().Count(), 1);
    // Starts a recorded script for c and logs one statement into it. This lets the logger's
    // per-database slots be checked across the shift.
    ActionLogger()->StartRecording(c);
    ActionLogger()->LogStatement(c, QStringLiteral("create table R (X integer)"), QStringLiteral(";"));

    // A database registered at index 1: "b" and "c" move to 2 and 3 with their state.
    // (The registry appends; the slots are what this test is about.)
    const int inserted = 1;
    // The registry appends "z", while InsertDatabase(1) shifts the per-slot state. Slot 1 becomes
    // new and unopened, b moves to 2 and c moves to 3.
    m_env.List().Add(QStringLiteral("z"));
    objects.InsertDatabase(inserted);
    // Slot 1 has no cache entries. b's G is now found at slot 2, and c's G at slot 3 still has
    // value 3.
    EXPECT_EQ(Cache_().IndexOfObject(1, QStringLiteral("G"), okGenerator), -1);
    EXPECT_EQ(Cache_().IndexOfObject(2, QStringLiteral("G"), okGenerator), 0);
    EXPECT_FALSE(objects.IsDatabaseOpen(1));
    EXPECT_TRUE(objects.IsDatabaseOpen(2));
    EXPECT_TRUE(objects.IsDatabaseOpen(3));
    EXPECT_TRUE(objects.IsListLoaded(2, lkGenerators));
    EXPECT_EQ(static_cast<TSQLGenerator*>(Cache_().GetObject(3, QStringLiteral("G"), okGenerator))->Value, 3);
    // The logger gains a slot (4 in all), and c's recording follows it to slot 3.
    EXPECT_EQ(ActionLogger()->Count(), 4);
    EXPECT_TRUE(ActionLogger()->IsRecording(3));
    EXPECT_FALSE(ActionLogger()->IsRecording(2));

    // And removed again: later databases keep their own lists and definitions.
    m_env.List().Delete(m_env.List().IndexOf(QStringLiteral("z")));
    // Removing slot 1 moves b and c back to 1 and 2. Their open state, loaded lists, cached values
    // (2 and 3) and c's recording come with them.
    objects.RemoveDatabase(inserted);
    EXPECT_TRUE(objects.IsDatabaseOpen(1));
    EXPECT_TRUE(objects.IsListLoaded(1, lkGenerators));
    EXPECT_EQ(static_cast<TSQLGenerator*>(Cache_().GetObject(1, QStringLiteral("G"), okGenerator))->Value, 2);
    EXPECT_EQ(static_cast<TSQLGenerator*>(Cache_().GetObject(2, QStringLiteral("G"), okGenerator))->Value, 3);
    EXPECT_EQ(ActionLogger()->Count(), 3);
    EXPECT_TRUE(ActionLogger()->IsRecording(2));
    // The recorded entry is the logged statement with its terminator ";" appended.
    EXPECT_EQ(ActionLogger()->GetScript(2).first(), QStringLiteral("create table R (X integer);"));
}

} // namespace
