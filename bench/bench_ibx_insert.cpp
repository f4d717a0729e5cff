// Inserts 100,000 rows through the data-access layer two ways, into fresh embedded databases:
//   prepared   - one prepared INSERT executed with new parameters for each row;
//   immediate  - one statement text per row, prepared and executed each time (what a script runner does).
// Prints rows per second for each: the limits the script engine is measured against.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/ibx/IBSQL.h"

namespace {

double Run(bool prepared, int rows)
{
    QTemporaryDir dir;
    TIBDatabase db;
    db.SetDatabaseName(dir.filePath("bench.fdb"));
    db.SetParams({"user_name=SYSDBA", "lc_ctype=UTF8", "page_size=8192"});
    db.CreateDatabase();
    TIBTransaction tr(&db);
    tr.StartTransaction();
    {
        TIBSQL ddl(&db);
        ddl.SetSQL("create table t (id integer not null primary key, name varchar(40), amount numeric(15,2))");
        ddl.ExecQuery();
    }
    tr.Commit();
    tr.StartTransaction();
    QElapsedTimer timer;
    timer.start();
    TIBSQL q(&db);
    if (prepared) {
        q.SetSQL("insert into t (id, name, amount) values (:id, :name, :amount)");
        for (int i = 0; i < rows; ++i) {
            q.Params()[0].SetAsInteger(i);
            q.Params()[1].SetAsString(QStringLiteral("name %1").arg(i));
            q.Params()[2].SetAsString(QStringLiteral("%1.25").arg(i));
            q.ExecQuery();
        }
    } else {
        q.SetParamCheck(false);
        for (int i = 0; i < rows; ++i) {
            q.SetSQLBytes(QByteArray("insert into t (id, name, amount) values (") + QByteArray::number(i) + ", 'name "
                          + QByteArray::number(i) + "', " + QByteArray::number(i) + ".25)");
            q.ExecQuery();
        }
    }
    tr.Commit();
    const double seconds = timer.nsecsElapsed() / 1e9;
    db.DropDatabase();
    return rows / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;
    const double prepared = Run(true, rows);
    const double immediate = Run(false, rows);
    std::printf("rows: %d\n", rows);
    std::printf("prepared statement, new parameters: %.0f rows/s\n", prepared);
    std::printf("statement text per row:            %.0f rows/s\n", immediate);
    return 0;
}
