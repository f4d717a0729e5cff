// Every object of a database through the metadata cache, as the extractor and the comparer need them,
// beside Firebird's own isql-fb -x of the same database, on generated schemas of 250, 500 and 1,000
// tables (with their keys, indices, views, procedures and triggers; bench/GeneratedSchema.h) in one run.
// Prints per schema: the tables loaded one by one (GetObject per table, as a click in the explorer or an
// opened editor loads one), every object loaded at once (LoadAll) and isql-fb -x; then the growth per
// doubling of the schema (linear: 2.0; goal for one by one: at most 2.2) and LoadAll against isql-fb -x
// (goal: at most 1.5). Last, one table's load in a schema of 5,000 tables against its load at 250
// (goal: at most 2.0): 250 tables spread over the big schema, loaded one by one into a fresh cache.
// Best of three runs each (the machine may be busy). The schemas are built by isql-fb in databases
// without forced writes, which only makes building them quicker.
//   bench_extract_metadata_cache [--no-5000 | --5000-db=PATH]   (PATH: a database built from the generated
//   schema at 1000 percent, e.g. by an earlier run, instead of building it again)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "BenchSupport.h"

#include "GeneratedSchema.h"
#include "core/DataM.h"
#include "core/Options.h"
#include "model/MetadataCache.h"
#include "model/ModelSupport.h"
#include "model/SQLObject.h"
#include "platform/ibx/IBSQL.h"

namespace {

struct Times {
    double oneByOne = 1e9, all = 1e9, isql = 1e9;
    int objects = 0, tables = 0;
    double PerTable() const { return oneByOne / std::max(tables, 1); }
};

QStringList TableNames()
{
    model::LoadTransaction tr(false);
    const model::TRowSet rows = model::TRowSet::Run(QStringLiteral(
        "select rdb$relation_name from rdb$relations where rdb$view_blr is null and coalesce(rdb$system_flag,0)=0"));
    tr.Commit();
    QStringList names;
    for (int r = 0; r < rows.Count(); ++r)
        names << rows.Text(r, QStringLiteral("rdb$relation_name"));
    return names;
}

double Seconds(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e9; }

// Every `step`-th table of the database; all with 1.
Times Measure(const QString& path, int step = 1, bool withAll = true)
{
    TIBDatabase db;
    db.SetDatabaseName(path);
    db.SetParams({"user_name=SYSDBA", "lc_ctype=UTF8"});
    db.SetLoginPrompt(false);
    db.Open();
    TDM dm;
    ksnbench::BindDataModule(dm, db);
    Times best;
    QStringList tables;
    const QStringList all = TableNames();
    for (int i = 0; i < all.size(); i += step)
        tables << all[i];
    best.tables = int(tables.size());
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        {
            TMetadataCache cache(1);
            t.start();
            for (const QString& name : tables)
                cache.GetObject(0, name, okTable);
            best.oneByOne = std::min(best.oneByOne, Seconds(t));
        }
        if (withAll) {
            TMetadataCache cache(1);
            t.start();
            cache.LoadAll(0);
            best.all = std::min(best.all, Seconds(t));
            best.objects = cache.EntryCount(0);
        }
    }
    dm.Query->Close();
    dm.Query2->Close();
    dm.IBDs->Close();
    if (dm.IBTran->Active())
        dm.IBTran->Commit();
    db.Close();
    // The embedded engine holds the file while it is open: isql-fb runs once it is closed.
    for (int round = 0; withAll && round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(QStringLiteral("isql-fb"), {"-x", path, "-user", "SYSDBA"});
        p.waitForFinished(-1);
        if (p.exitCode() != 0)
            std::fprintf(stderr, "isql-fb -x failed: %s\n", p.readAllStandardError().constData());
        best.isql = std::min(best.isql, Seconds(t));
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("HOME", dir.path().toUtf8());
    TOptionsStore::Locations where;
    where.Home = dir.path();
    where.ExecutableDir = dir.path();
    where.SystemDir = dir.filePath("no-system-config");
    TOptionsStore store(where);
    const bool big = !app.arguments().contains(QStringLiteral("--no-5000"));
    const int percents[3] = {50, 100, 200};
    Times times[3];
    for (int i = 0; i < 3; ++i) {
        const QString path = dir.filePath(QStringLiteral("generated%1.fdb").arg(percents[i]));
        if (!BuildGeneratedSchema(dir.path(), path, percents[i])) {
            std::fprintf(stderr, "the generated schema could not be built\n");
            return 1;
        }
        times[i] = Measure(path);
        std::printf("%d tables: tables one by one %.3f s (%.2f ms a table), all %d objects at once %.3f s, "
                    "isql-fb -x %.3f s\n",
                    500 * percents[i] / 100, times[i].oneByOne, times[i].PerTable() * 1e3, times[i].objects,
                    times[i].all, times[i].isql);
        QFile::remove(path);
    }
    for (int i = 1; i < 3; ++i) {
        std::printf("growth %d/%d tables: one by one %.2f (goal: at most 2.2), all at once %.2f, isql-fb -x %.2f "
                    "(linear: 2.0)\n",
                    500 * percents[i] / 100, 500 * percents[i - 1] / 100, times[i].oneByOne / times[i - 1].oneByOne,
                    times[i].all / times[i - 1].all, times[i].isql / times[i - 1].isql);
    }
    for (int i = 0; i < 3; ++i)
        std::printf("all at once against isql-fb -x, %d tables: %.2f (goal: at most 1.5)\n", 500 * percents[i] / 100,
                    times[i].all / times[i].isql);
    QString given;
    for (const QString& a : app.arguments())
        if (a.startsWith(QLatin1String("--5000-db=")))
            given = a.mid(10);
    if (big) {
        const QString path = !given.isEmpty() ? given : dir.filePath(QStringLiteral("generated1000.fdb"));
        if (given.isEmpty() && !BuildGeneratedSchema(dir.path(), path, 1000)) {
            std::fprintf(stderr, "the schema of 5,000 tables could not be built\n");
            return 1;
        }
        const Times t5000 = Measure(path, 20, false);
        std::printf("5000 tables: %d tables one by one %.3f s (%.2f ms a table); against 250 tables: %.2f "
                    "(goal: at most 2.0)\n",
                    t5000.tables, t5000.oneByOne, t5000.PerTable() * 1e3, t5000.PerTable() / times[0].PerTable());
    }
    return 0;
}
