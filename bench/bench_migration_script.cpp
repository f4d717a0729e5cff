// Builds the field-change migration script for one column that 100 and then 200 objects depend on
// (views, triggers and procedures in equal parts, each view with a grant), through the embedded
// engine. Finding, loading and writing the dependents should grow with their number: the ratio of the
// two times should stay near 2 (at most 2.3). Prints the seconds of each build and the ratio.
#include <QCoreApplication>
#include <cstdio>

#include "BenchSupport.h"
#include "core/DataM.h"
#include "editors/MigrationTools.h"

namespace {

void Generate(const QString& path, int dependents)
{
    TIBDatabase db;
    db.SetDatabaseName(path);
    db.SetParams({"user_name=SYSDBA", "lc_ctype=UTF8", "page_size=8192"});
    db.CreateDatabase();
    QStringList ddl{"create table T (ID integer not null, B integer, C varchar(10))", "create table LOG_T (X integer)"};
    for (int i = 0; i < dependents; ++i) {
        switch (i % 3) {
        case 0:
            ddl << QStringLiteral("create view V%1 as select ID, B from T where B > %1").arg(i)
                << QStringLiteral("grant select on V%1 to public").arg(i);
            break;
        case 1:
            ddl << QStringLiteral("create trigger TR%1 for T after update as begin if (new.B = %1) then "
                                  "insert into LOG_T values (new.B); end").arg(i);
            break;
        default:
            ddl << QStringLiteral("create procedure P%1 returns (R integer) as begin for select B from T "
                                  "where B = %1 into :R do suspend; end").arg(i);
            break;
        }
    }
    ksnbench::ExecBatches(db, ddl);
    db.Close();
}

double TimeBuild(const QString& path, int* found, int* length)
{
    static int run = 0;
    TDBList list(path + QStringLiteral(".%1.dblist").arg(++run));
    const int index = ksnbench::RegisterDatabase(list, QStringLiteral("bench%1").arg(run), path);
    TDM dm;
    list.Connect(index);
    dm.SelectDatabase(index);
    TMigrator migrator;
    migrator.DBIndex = index;
    migrator.AddField("T", "B", "BIGINT", "B");
    const ksnbench::Stopwatch timer;
    migrator.BuildScript();
    const double seconds = timer.Seconds();
    *found = migrator.Dependents.Count();
    *length = int(migrator.Script.size());
    dm.ReleaseDatabase();
    list.Disconnect(index);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const ksnbench::BenchHome dir;
    double previous = 0;
    for (int dependents : {100, 200}) {
        const QString path = dir.FilePath(QStringLiteral("migration%1.fdb").arg(dependents));
        Generate(path, dependents);
        int found = 0, length = 0;
        // The first build warms the engine's metadata cache; the second is measured.
        TimeBuild(path, &found, &length);
        const double seconds = TimeBuild(path, &found, &length);
        std::printf("BuildScript: %d dependents found, %d characters: %.3f s (%.2f ms per dependent)\n", found,
                    length, seconds, seconds * 1e3 / dependents);
        if (previous > 0)
            ksnbench::PrintRatio("200/100", seconds / previous, "linear: 2.0, at most 2.3");
        previous = seconds;
    }
    return 0;
}
