// The script engine executing 100,000 INSERT statements (after SET AUTODDL OFF, ending with COMMIT)
// against the two ways of executing the same statement texts in a bare loop, each on a fresh embedded
// database:
//   engine     - TKSNScript over the script text;
//   immediate  - TIBSQL::ExecuteImmediate per statement text;
//   per text   - one TIBSQL given each text, prepared and executed (the foundation benchmark's limit).
// Prints rows per second and the engine's time relative to each loop. Goal: within 1.3x of immediate.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "platform/ibx/IBSQL.h"
#include "script/KSNScript.h"

namespace {

QByteArray Insert(int i)
{
    return "insert into t (id, name, amount) values (" + QByteArray::number(i) + ", 'name " + QByteArray::number(i)
           + "', " + QByteArray::number(i) + ".25)";
}

enum class Way { Engine, Immediate, PerText };

struct Times {
    double wall = 1e99;   // seconds
    double cpu = 1e99;    // process CPU seconds (the embedded engine runs in this process too)
};

double CpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

Times Run(Way way, int rows)
{
    QTemporaryDir dir;
    TIBDatabase db;
    db.SetDatabaseName(dir.filePath("bench.fdb"));
    db.SetParams({"user_name=SYSDBA", "lc_ctype=UTF8", "page_size=8192"});
    db.CreateDatabase();
    TIBTransaction tr(&db);
    tr.StartTransaction();
    TIBSQL::ExecuteImmediate(&db, &tr,
                             "create table t (id integer not null primary key, name varchar(40), amount numeric(15,2))");
    tr.Commit();

    QList<QByteArray> lines;
    lines.reserve(rows + 2);
    lines.append("SET AUTODDL OFF;");
    for (int i = 0; i < rows; ++i)
        lines.append(Insert(i) + ';');
    lines.append("COMMIT;");

    QElapsedTimer timer;
    timer.start();
    const double cpu0 = CpuSeconds();
    if (way == Way::Engine) {
        TKSNScript engine(&db);
        engine.SetTransaction(&tr);
        engine.SetUseExistingDBConnection(true);
        engine.SetScript(lines);
        engine.InitExecution(false);
        engine.ExecuteScript();
        if (engine.HasErrors)
            std::fprintf(stderr, "engine reported errors\n");
    } else {
        tr.StartTransaction();
        TIBSQL q(&db);
        q.SetTransaction(&tr);
        q.SetParamCheck(false);
        for (int i = 0; i < rows; ++i) {
            if (way == Way::Immediate) {
                TIBSQL::ExecuteImmediate(&db, &tr, Insert(i));
            } else {
                q.SetSQLBytes(Insert(i));
                q.ExecQuery();
            }
        }
        tr.Commit();
    }
    Times t;
    t.wall = timer.nsecsElapsed() / 1e9;
    t.cpu = CpuSeconds() - cpu0;
    db.DropDatabase();
    return t;
}


Times Better(const Times& a, const Times& b) { return {std::min(a.wall, b.wall), std::min(a.cpu, b.cpu)}; }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;
    // Two rounds in alternating order; the better time of each counts (the first runs warm the cache).
    Times immediate, perText, engine;
    for (int round = 0; round < 2; ++round) {
        if (round == 0)
            engine = Better(engine, Run(Way::Engine, rows));
        immediate = Better(immediate, Run(Way::Immediate, rows));
        perText = Better(perText, Run(Way::PerText, rows));
        if (round == 1)
            engine = Better(engine, Run(Way::Engine, rows));
    }
    std::printf("rows: %d                      wall rows/s   cpu s\n", rows);
    std::printf("bare loop, execute immediate: %8.0f   %6.2f\n", rows / immediate.wall, immediate.cpu);
    std::printf("bare loop, statement per text:%8.0f   %6.2f\n", rows / perText.wall, perText.cpu);
    std::printf("script engine:                %8.0f   %6.2f\n", rows / engine.wall, engine.cpu);
    std::printf("engine / immediate: wall %.2f, cpu %.2f (goal <= 1.30)\n", engine.wall / immediate.wall,
                engine.cpu / immediate.cpu);
    std::printf("engine / per text:  wall %.2f, cpu %.2f\n", engine.wall / perText.wall, engine.cpu / perText.cpu);
    return 0;
}
