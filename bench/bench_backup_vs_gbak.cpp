// A verbose backup through TIBBackupService, its lines collected as the backup dialog collects them,
// against Firebird's own gbak -v running the same backup through the service manager (-se), on one
// generated database of 2,000 tables on the loopback server of scripts/fbserver, in one run. Each runs
// twice, alternating; the better time counts. Prints both times and the ratio (ours / gbak; goal <= 1.2).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "LoopbackServer.h"
#include "platform/ibx/IBSQL.h"
#include "platform/ibx/IBServices.h"

namespace {

using ksnbench::ReadServer;
using ksnbench::Server;

// Creates the database through the server and commits after every 100th table (i % 100 == 99), so
// each transaction carries at most 100 CREATE TABLE statements: 2,000 tables give 20 commits, the
// last at i = 1999, and the check after the loop commits any remainder when `tables` is not a
// multiple of 100.
void CreateDatabase(const Server& s, const QString& path, int tables)
{
    TIBDatabase db;
    db.SetDatabaseName(s.Name() + ':' + path);
    db.SetParams({"user_name=" + s.user, "password=" + s.password, "page_size=8192"});
    db.CreateDatabase();
    TIBTransaction tr(&db);
    TIBSQL q(&db);
    q.SetTransaction(&tr);
    q.SetParamCheck(false);
    for (int i = 0; i < tables; ++i) {
        // Starts a transaction for the first table and again for the first table after each
        // commit.
        if (!tr.Active())
            tr.StartTransaction();
        q.SetSQL(QStringLiteral("create table T%1 (ID integer not null primary key, NAME varchar(30), AMOUNT numeric(15,2))").arg(i));
        q.ExecQuery();
        if (i % 100 == 99)
            tr.Commit();
    }
    if (tr.Active())
        tr.Commit();
    db.Close();
}

// Times everything from creating the service to detaching, including the collection of every line
// into a list, and passes the line count out through `lines`. The old backup file is removed
// first, so each run writes a new one.
double Ours(const Server& s, const QString& db, const QString& gbk, int* lines)
{
    QFile::remove(gbk);
    QElapsedTimer t;
    t.start();
    TIBBackupService b;
    b.SetProtocol(ptTCP);
    b.SetServerName(s.Name());
    b.SetParams({"user_name=" + s.user, "password=" + s.password});
    b.DatabaseName = db;
    b.BackupFile = {gbk};
    b.Verbose = true;
    b.Attach();
    b.ServiceStart();
    QStringList collected;
    b.ReadAllLines([&](const QString& line) { collected << line; });
    b.Detach();
    *lines = int(collected.size());
    return t.nsecsElapsed() / 1e9;
}

double Gbak(const Server& s, const QString& db, const QString& gbk, int* lines)
{
    QFile::remove(gbk);
    QProcess p;
    // gbak takes the credentials from ISC_USER and ISC_PASSWORD. Merging its channels makes the
    // line count include everything it prints.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_USER", s.user);
    env.insert("ISC_PASSWORD", s.password);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start("gbak", {"-b", "-v", "-se", s.Name() + ":service_mgr", db, gbk});
    p.waitForFinished(-1);
    // The time is taken before the output is read, so reading it is not counted. A nonzero exit
    // gives -1, which main leaves out of the best time.
    const double seconds = t.nsecsElapsed() / 1e9;
    *lines = int(p.readAll().count('\n'));
    if (p.exitCode() != 0)
        return -1;
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Server s = ReadServer();
    // An empty host means connection.env was missing or named no host.
    if (s.host.isEmpty()) {
        std::fprintf(stderr, "The loopback server is not running: start it with scripts/fbserver start\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString db = dir.filePath("tables2000.fdb");
    const QString gbk = dir.filePath("out.gbk");
    try {
        CreateDatabase(s, db, 2000);
        // The best times start at 1e99, so the first measured time replaces them.
        double ours = 1e99, theirs = 1e99;
        int ourLines = 0, theirLines = 0;
        // Each round runs ours first and then gbak, so a change in the machine's load affects
        // both.
        for (int round = 0; round < 2; ++round) {
            const double a = Ours(s, db, gbk, &ourLines);
            const double b = Gbak(s, db, gbk, &theirLines);
            ours = std::min(ours, a);
            if (b > 0)
                theirs = std::min(theirs, b);
        }
        std::printf("verbose backup of 2,000 tables: TIBBackupService %.3f s (%d lines), gbak -v -se %.3f s (%d lines), "
                    "ratio %.2f (goal <= 1.2)\n",
                    ours, ourLines, theirs, theirLines, ours / theirs);
        // The database is dropped through the server. The temporary folder and the backup file go
        // with `dir` when main returns.
        TIBDatabase d;
        d.SetDatabaseName(s.Name() + ':' + db);
        d.SetParams({"user_name=" + s.user, "password=" + s.password});
        d.Open();
        d.DropDatabase();
    } catch (const EIBError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
