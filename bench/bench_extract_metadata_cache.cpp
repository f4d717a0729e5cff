// Every object of a database through the metadata cache, as the extractor and the comparer need them,
// beside Firebird's own isql-fb -x of the same database, on generated schemas of 250 and 500 tables
// (with their keys, indices, views, procedures and triggers; bench/GeneratedSchema.h) in one run.
// Prints per schema: the tables loaded one by one (GetObject per table), every object loaded at once
// (LoadAll) and isql-fb -x; then the growth from 250 to 500 tables (linear: 2.0) and LoadAll against
// isql-fb -x (goal: at most 1.5). Best of three runs each (the machine may be busy).
#include <QCoreApplication>
#include <QElapsedTimer>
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
    int objects = 0;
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

Times Measure(const QString& path)
{
    TIBDatabase db;
    db.SetDatabaseName(path);
    db.SetParams({"user_name=SYSDBA", "lc_ctype=UTF8"});
    db.SetLoginPrompt(false);
    db.Open();
    TDM dm;
    ksnbench::BindDataModule(dm, db);
    Times best;
    const QStringList tables = TableNames();
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        {
            TMetadataCache cache(1);
            t.start();
            for (const QString& name : tables)
                cache.GetObject(0, name, okTable);
            best.oneByOne = std::min(best.oneByOne, Seconds(t));
        }
        {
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
    for (int round = 0; round < 3; ++round) {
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
    Times times[2];
    const int percents[2] = {50, 100};
    for (int i = 0; i < 2; ++i) {
        const QString path = dir.filePath(QStringLiteral("generated%1.fdb").arg(percents[i]));
        if (!RunIsql(dir.path(), GeneratedSchema(path, percents[i]))) {
            std::fprintf(stderr, "the generated schema could not be built\n");
            return 1;
        }
        times[i] = Measure(path);
        std::printf("%d tables: tables one by one %.3f s, all %d objects at once %.3f s, isql-fb -x %.3f s\n",
                    500 * percents[i] / 100, times[i].oneByOne, times[i].objects, times[i].all, times[i].isql);
    }
    std::printf("growth 500/250 tables: one by one %.2f, all at once %.2f, isql-fb -x %.2f (linear: 2.0)\n",
                times[1].oneByOne / times[0].oneByOne, times[1].all / times[0].all, times[1].isql / times[0].isql);
    std::printf("all at once against isql-fb -x: 250 tables %.2f, 500 tables %.2f (goal: at most 1.5)\n",
                times[0].all / times[0].isql, times[1].all / times[1].isql);
    return 0;
}
