// The test databases themselves: each is a copy of an empty database made once for the build, and a copy
// must be what the embedded engine creates with the same options, and a file of its own.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/ibx/IBDatabase.h"
#include "support/DbFixture.h"

using ksntest::DbOptions;
using ksntest::TempDatabase;

namespace {

// What the tests rely on in a database: page size, dialect, on-disk structure, forced writes, sweep
// interval, owner, read-only state and default character set.
const char* const PropertiesQuery =
    "select MON$PAGE_SIZE || '/' || MON$SQL_DIALECT || '/' || MON$ODS_MAJOR || '.' || MON$ODS_MINOR || '/' ||"
    " MON$FORCED_WRITES || '/' || MON$SWEEP_INTERVAL || '/' || trim(MON$OWNER) || '/' || MON$READ_ONLY || '/' ||"
    " coalesce(trim((select RDB$CHARACTER_SET_NAME from RDB$DATABASE)), '-') from MON$DATABASE";

// The properties of a database the engine creates with `o` here and now, as the fixture once did.
QString CreatedProperties(const DbOptions& o)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("created.fdb"));
    {
        TIBDatabase db;
        db.SetDatabaseName(path);
        QStringList params = ksntest::EmbeddedParams(o.lcCtype);
        params << QStringLiteral("page_size=%1").arg(o.pageSize);
        if (!o.charset.isEmpty())
            params << QStringLiteral("set_db_charset=") + o.charset;
        db.SetParams(params);
        db.SetSQLDialect(o.dialect);
        db.CreateDatabase();
        db.Close();
    }
    return ksntest::ScalarIn(path, QString::fromLatin1(PropertiesQuery), ksntest::EmbeddedParams(o.lcCtype));
}

TEST(TempDatabase, CopyEqualsADatabaseCreatedWithTheSameOptions)
{
    const DbOptions cases[] = {
        {},
        {1, QStringLiteral("NONE"), QString(), 4096},
        {3, QString(), QString(), 16384},
        {3, QStringLiteral("UTF8"), QStringLiteral("UTF8"), 4096},
        {3, QStringLiteral("WIN1252"), QStringLiteral("UTF8"), 8192},
    };
    for (const DbOptions& o : cases) {
        SCOPED_TRACE(QStringLiteral("dialect %1, charset %2, page size %3").arg(o.dialect).arg(o.charset).arg(o.pageSize).toStdString());
        const QString expected = CreatedProperties(o);
        ASSERT_FALSE(expected.isEmpty());
        // Twice: the first may make the empty database, the second copies it for certain.
        for (int round = 0; round < 2; ++round) {
            TempDatabase db(o);
            EXPECT_TRUE(db.Db().Connected());
            EXPECT_EQ(db.Scalar(QString::fromLatin1(PropertiesQuery)).toStdString(), expected.toStdString());
            EXPECT_EQ(db.Scalar(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0")), "0");
        }
    }
}

TEST(TempDatabase, EachIsAFileOfItsOwn)
{
    TempDatabase first;
    TempDatabase second;
    ASSERT_NE(first.Path(), second.Path());
    first.Exec(QStringLiteral("create table ONLY_HERE (A integer)"));
    first.Exec(QStringLiteral("insert into ONLY_HERE values (1)"));
    EXPECT_EQ(first.Scalar(QStringLiteral("select count(*) from ONLY_HERE")), "1");
    EXPECT_EQ(second.Scalar(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'ONLY_HERE'")), "0");
    // Neither holds the other's file: each can be left and opened again, and the change is still there.
    first.Detach();
    EXPECT_EQ(ksntest::ScalarIn(first.Path(), QStringLiteral("select count(*) from ONLY_HERE")), "1");
    first.Attach();
    EXPECT_EQ(first.Scalar(QStringLiteral("select A from ONLY_HERE")), "1");
    TempDatabase third;
    EXPECT_EQ(third.Scalar(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'ONLY_HERE'")), "0");
}

} // namespace
