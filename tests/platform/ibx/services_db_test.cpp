// Service classes through the embedded engine's service manager: backup and restore round trips,
// verbose output, failures that show only at the end of the output, statistics, and the database
// facts that the properties dialog reads.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/ibx/IBDatabaseInfo.h"
#include "platform/ibx/IBServices.h"
#include "support/DbFixture.h"

namespace {

// Points a service at the embedded engine: local protocol, no server name, and a user name with no
// password.
void LocalService(TIBCustomService& s)
{
    s.SetProtocol(ptLocal);
    s.SetServerName(QString());
    s.SetParams({"user_name=SYSDBA"});
}

class Services : public ::testing::Test {
protected:
    // Builds T with two rows and the index T_NAME, then drops the fixture's attachment. The tests
    // that want the file in use (RestoreOverADatabaseInUse) attach again on purpose.
    void SetUp() override
    {
        db.ExecAll({"create table T (ID integer not null primary key, NAME varchar(20))",
                    "insert into T values (1, 'one')", "insert into T values (2, 'two')",
                    "create index T_NAME on T (NAME)"});
        db.Detach();
    }

    // Runs one backup of the fixture database and returns its output lines. The order is fixed:
    // Attach, ServiceStart, read to the end, Detach. options is a BackupOption bitmask, and a file
    // may carry a size after '=', as in TwoBackupFilesWithASize.
    QStringList Backup(unsigned options, const QStringList& files, bool verbose = false)
    {
        TIBBackupService b;
        LocalService(b);
        b.DatabaseName = db.Path();
        b.BackupFile = files;
        b.Options = options;
        b.Verbose = verbose;
        b.Attach();
        b.ServiceStart();
        // Failures of the backup surface here, when the output is read to its end, not at
        // ServiceStart, so the lines must be read before Detach.
        const QStringList lines = b.ReadAllLines();
        b.Detach();
        return lines;
    }

    // Restores one or more backup files into target. Output is always verbose, and the page size
    // defaults to 8192.
    QStringList Restore(const QStringList& backups, const QString& target, unsigned options, int pageSize = 8192)
    {
        TIBRestoreService r;
        LocalService(r);
        r.BackupFile = backups;
        r.DatabaseName = {target};
        r.Options = options;
        r.PageSize = pageSize;
        r.Verbose = true;
        r.Attach();
        r.ServiceStart();
        const QStringList lines = r.ReadAllLines();
        r.Detach();
        return lines;
    }

    // Opens its own embedded attachment and lists T as "ID:NAME" pairs in ID order, with a NULL
    // name shown as "-". For example, rows (1,'one') and (2,'two') give "1:one,2:two". The
    // metadata-only test expects "" when T has no rows.
    static QString Rows(const QString& path)
    {
        TIBDatabase d;
        d.SetDatabaseName(path);
        d.SetParams(ksntest::EmbeddedParams());
        d.Open();
        TIBTransaction tr(&d);
        tr.StartTransaction();
        TIBSQL q(&d);
        q.SetTransaction(&tr);
        q.SetSQL("select list(ID || ':' || coalesce(NAME, '-'), ',') from (select * from T order by ID)");
        q.ExecQuery();
        const QString result = q.Field(0).AsString();
        q.Close();
        tr.Commit();
        d.Close();
        return result;
    }

    ksntest::TempDatabase db;
    // Holds every backup and restored file of a test, and is removed with it.
    QTemporaryDir dir;
};

TEST_F(Services, BackupAndRestoreRoundTripKeepsTheRows)
{
    const QString gbk = dir.path() + "/t.gbk";
    const QStringList lines = Backup(0, {gbk}, true);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("gbak:")) << line.toStdString();
    EXPECT_TRUE(lines.last().startsWith("gbak:closing file, committing, and finishing.")) << lines.last().toStdString();
    EXPECT_FALSE(lines.last().endsWith(' ')) << "the blank the server puts for the line break is taken off";

    const QString target = dir.path() + "/restored.fdb";
    // 16384 differs from the default of 8192, so the round trip also changes the page size and the
    // rows must still match.
    Restore({gbk}, target, RestoreOption::CreateNewDB, 16384);
    EXPECT_EQ(Rows(target), "1:one,2:two");
    EXPECT_EQ(Rows(target), Rows(db.Path()));
}

TEST_F(Services, TwoBackupFilesWithASizeRestoreTogether)
{
    // Adds one row per rdb$relations entry, with IDs from 100 up, so the backup grows past the
    // 4096 given for the first file.
    db.Exec("insert into T select 100 + rdb$relation_id, rpad('', 20, 'x') from rdb$relations");
    const QString one = dir.path() + "/one.gbk", two = dir.path() + "/two.gbk";
    Backup(0, {one + "=4096", two});
    EXPECT_TRUE(QFile::exists(one));
    EXPECT_TRUE(QFile::exists(two)) << "the first file is full at its size";
    const QString target = dir.path() + "/two-files.fdb";
    Restore({one, two}, target, RestoreOption::CreateNewDB);
    EXPECT_EQ(Rows(target), Rows(db.Path()));
}

TEST_F(Services, MetadataOnlyThenFullInOneRun)
{
    TIBBackupService b;
    LocalService(b);
    b.DatabaseName = db.Path();
    const QString meta = dir.path() + "/meta.gbk", full = dir.path() + "/full.gbk";
    // One service object is reused for both runs. Options is set each time, so the second run is a
    // full backup, and each run attaches and detaches on its own.
    for (const auto& [file, options] : {std::pair{meta, unsigned(BackupOption::MetadataOnly)}, std::pair{full, 0u}}) {
        b.BackupFile = {file};
        b.Options = options;
        b.Attach();
        b.ServiceStart();
        b.ReadAllLines();
        b.Detach();
    }
    Restore({meta}, dir.path() + "/meta.fdb", RestoreOption::CreateNewDB);
    Restore({full}, dir.path() + "/full.fdb", RestoreOption::CreateNewDB);
    // The metadata-only restore has table T but no rows.
    EXPECT_EQ(Rows(dir.path() + "/meta.fdb"), "");
    EXPECT_EQ(Rows(dir.path() + "/full.fdb"), "1:one,2:two") << "the second backup is a full one";
}

TEST_F(Services, BackupIntoAMissingFolderFailsAtTheEndOfTheOutput)
{
    TIBBackupService b;
    LocalService(b);
    b.DatabaseName = db.Path();
    b.BackupFile = {dir.path() + "/no/such/folder/x.gbk"};
    b.Attach();
    b.ServiceStart();   // the start itself succeeds
    try {
        // The missing folder is only reported when the output is read to its end.
        b.ReadAllLines();
        FAIL() << "a failed backup read as a success";
    } catch (const EIBError& e) {
        EXPECT_FALSE(e.Message().isEmpty());
    }
    // Even after the raise, the output counts as read to its end.
    EXPECT_TRUE(b.Eof());
    b.DetachQuietly();
}

// A backup file cut short: the server's restore asks for the next volume on its console, gives up, and
// ends the service with a good status, verbose or not. The database it made is left shut down, and the
// read that meets the end of the output raises.
TEST_F(Services, RestoreOfACutBackupFailsAtTheEndOfTheOutput)
{
    const QString gbk = dir.path() + "/t.gbk", cut = dir.path() + "/cut.gbk";
    Backup(0, {gbk});
    QFile whole(gbk);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QFile half(cut);
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    // Writes only the first half of the backup's bytes.
    half.write(whole.read(whole.size() / 2));
    half.close();
    // Runs once quiet and once verbose, each into its own target file, since the failed restore
    // leaves its database behind.
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose);
        const QString target = dir.path() + (verbose ? "/verbose.fdb" : "/quiet.fdb");
        TIBRestoreService r;
        LocalService(r);
        r.BackupFile = {cut};
        r.DatabaseName = {target};
        r.Verbose = verbose;
        r.Attach();
        r.ServiceStart();
        QStringList lines;
        try {
            // The callback collects lines as they arrive, so the lines read before the raise are
            // kept for the check below.
            r.ReadAllLines([&](const QString& line) { lines << line; });
            ADD_FAILURE() << "a restore of a cut backup read as a success: " << lines.join('\n').toStdString();
        } catch (const EIBError& e) {
            // The error names the target database and says it is shut down.
            EXPECT_TRUE(e.Message().contains(target)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains("shut down")) << e.Message().toStdString();
        }
        EXPECT_TRUE(r.Eof());
        r.DetachQuietly();
        EXPECT_TRUE(QFile::exists(target));
        if (verbose)
            EXPECT_FALSE(lines.filter("gbak:restoring").isEmpty()) << "the lines before the end still came";
    }
    // The whole file restores, and the check finds nothing against it.
    EXPECT_NO_THROW(Restore({gbk}, dir.path() + "/whole.fdb", RestoreOption::CreateNewDB));
    EXPECT_EQ(Rows(dir.path() + "/whole.fdb"), "1:one,2:two");
}

TEST_F(Services, RestoreOverADatabaseInUseIsRefusedAndTheFileStays)
{
    const QString gbk = dir.path() + "/t.gbk";
    Backup(0, {gbk});
    db.Attach();
    db.Exec("insert into T values (3, 'three')");
    // The fixture holds an attachment and has a third row, so a Replace restore is refused and the
    // row is still there afterwards.
    EXPECT_THROW(Restore({gbk}, db.Path(), RestoreOption::Replace), EIBError);
    db.Detach();
    EXPECT_EQ(Rows(db.Path()), "1:one,2:two,3:three");
}

TEST_F(Services, StatisticsHeaderPagesAndAllOptions)
{
    TIBStatisticalService s;
    LocalService(s);
    s.DatabaseName = db.Path();
    // With header pages only, no data page sections may appear.
    s.Options = StatOption::HeaderPages;
    s.Attach();
    s.ServiceStart();
    const QString header = s.ReadAllLines().join('\n');
    EXPECT_TRUE(header.contains("Database header page information")) << header.toStdString();
    EXPECT_FALSE(header.contains("Primary pointer page"));

    // Options are flags combined with |. The second run reuses the same attachment with a new
    // ServiceStart.
    s.Options = StatOption::DataPages | StatOption::IndexPages | StatOption::SystemRelations;
    s.ServiceStart();
    const QString all = s.ReadAllLines().join('\n');
    EXPECT_TRUE(all.contains("Primary pointer page")) << "data pages";
    EXPECT_TRUE(all.contains("Index T_NAME")) << "index pages";
    EXPECT_TRUE(all.contains("RDB$RELATIONS")) << "system relations";

    // Read in pieces of many lines, the same output comes out line for line (lines cut by the end of a
    // piece joined again).
    s.ServiceStart();
    QStringList pieced;
    int pieces = 0;
    // The callback gets whole lines in batches; a line split across a batch boundary arrives
    // joined.
    s.ReadOutputInPieces([&](const QStringList& lines) {
        pieced += lines;
        ++pieces;
    });
    EXPECT_TRUE(s.Eof());
    // The header (counters that every run moves on) and the closing time stay out of the comparison.
    const auto pages = [](QStringList lines) {
        while (!lines.isEmpty() && !lines.first().contains(QLatin1String("Analyzing database pages")))
            lines.removeFirst();
        lines.removeIf([](const QString& l) { return l.contains(QLatin1String("Gstat completion time")); });
        return lines;
    };
    // More than ten lines must remain, so the comparison is not trivially equal on nearly empty
    // output.
    EXPECT_GT(pages(pieced).size(), 10);
    EXPECT_EQ(pages(pieced), pages(all.split('\n')));
    EXPECT_GE(pieces, 1);
    s.Detach();
}

TEST_F(Services, DatabaseFactsAndConfigurationChanges)
{
    TIBConfigService c;
    LocalService(c);
    c.SetDatabaseName(db.Path());
    int requests = 0;
    // Counts the requests sent; each of the two setters below sends one.
    c.OnServiceStart = [&](const QByteArray&) { ++requests; };
    c.Attach();
    // 2147483647 is the largest 32-bit signed integer, so the interval must come back whole.
    c.SetSweepInterval(2147483647);
    c.SetAsyncMode(false);
    c.Detach();
    EXPECT_EQ(requests, 2);

    db.Attach();
    TIBDatabaseInfo info(&db.Db());
    EXPECT_EQ(info.SweepInterval(), 2147483647);
    // Async mode was turned off above, so forced writes read back as on.
    EXPECT_TRUE(info.ForcedWrites());
    EXPECT_FALSE(info.ReadOnly());
    EXPECT_GE(info.BaseLevel(), 6);
    EXPECT_GT(info.Allocation(), 0);
    // The test takes the fixture database's page size as 8192: size = allocated pages × 8192.
    EXPECT_EQ(info.DatabaseSize(), qint64(info.Allocation()) * 8192);
    EXPECT_GT(info.NumBuffers(), 0);
    EXPECT_GT(info.CurrentMemory(), 0);
    EXPECT_GE(info.MaxMemory(), info.CurrentMemory());
}

} // namespace
