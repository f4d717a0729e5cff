// Loads the grant manager's model from generated databases of 1,000 and 2,000 tables with 50 roles and
// one privilege row per role and table (50,000 and 100,000 rows), through the embedded engine. The
// time per object should stay flat as the database doubles: every row looks its grantee and object up
// by hash. Prints the seconds of each load and the ratio of the two.
#include <QCoreApplication>
#include <cstdio>
#include <memory>

#include "BenchSupport.h"
#include "core/DataM.h"
#include "model/DBObjects.h"
#include "tools/GrantManagerEngine.h"

namespace {

constexpr int Roles = 50;

// The embedded engine has no user list to read; the roles are the grantees.
class NoUsers : public TGrantUsersSource {
public:
    QStringList ReadUsers(int) override { return {}; }
};

void Generate(const QString& path, int objects)
{
    TIBDatabase db;
    db.SetDatabaseName(path);
    db.SetParams({"user_name=SYSDBA", "lc_ctype=UTF8", "page_size=8192"});
    db.CreateDatabase();
    QStringList roles, ddl, grants;
    for (int r = 0; r < Roles; ++r) {
        roles << QStringLiteral("R%1").arg(r);
        ddl << "create role " + roles.last();
    }
    const QString to = roles.join(',');
    for (int i = 0; i < objects; ++i) {
        ddl << QStringLiteral("create table T%1 (A integer, B varchar(10))").arg(i);
        grants << QStringLiteral("grant select on T%1 to %2").arg(i).arg(to);
    }
    // Transactions of a hundred statements: the tables exist before the grants on them run.
    ksnbench::ExecBatches(db, ddl, 100);
    ksnbench::ExecBatches(db, grants, 100);
    db.Close();
}

double TimeLoad(const QString& path, int objects, int* grantees, int* loadedObjects)
{
    TDBList list(path + ".dblist");
    const int index = ksnbench::RegisterDatabase(list, "bench", path);
    TDM dm;
    auto lists = std::make_unique<TDBObjects>();
    TGrantManagerEngine engine;
    engine.SetUsersSource(std::make_unique<NoUsers>());
    engine.DatabaseIndex = index;
    lists->OpenDatabase(index);
    const ksnbench::Stopwatch timer;
    if (!engine.Load())
        std::fprintf(stderr, "load failed\n");
    const double seconds = timer.Seconds();
    *grantees = engine.GetGrantees().Count();
    *loadedObjects = engine.GetObjects().Count();
    if (engine.GetUserPrivileges("R0", QStringLiteral("T%1").arg(objects - 1)) != 1)
        std::fprintf(stderr, "unexpected privilege word\n");
    lists.reset();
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
    for (int objects : {1000, 2000}) {
        const QString path = dir.FilePath(QStringLiteral("grants%1.fdb").arg(objects));
        Generate(path, objects);
        int grantees = 0, loaded = 0;
        const double seconds = TimeLoad(path, objects, &grantees, &loaded);
        std::printf("Load: %d objects, %d grantees, %d privilege rows: %.3f s (%.1f us per object)\n", loaded,
                    grantees, objects * Roles, seconds, seconds * 1e6 / objects);
        if (previous > 0)
            ksnbench::PrintRatio("2000/1000", seconds / previous, "linear: 2.0");
        previous = seconds;
    }
    return 0;
}
