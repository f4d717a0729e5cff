// The data view opening a table of 100,000 rows and one of 1,000,000 rows (same columns, one fresh
// embedded database) until its grid has painted the first rows. The view reads one chunk of rows,
// so both times should be about equal. Each table is opened three times, alternating; the best time
// counts. Prints both times and their ratio.
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "BenchGuiHome.h"
#include "core/DBList.h"
#include "platform/ibx/IBSQL.h"
#include "platform/ibx/IBTable.h"
#include "sqltools/Data_View.h"

namespace {

void Fill(TIBDatabase& db, const QString& table, int rows)
{
    TIBTransaction tr(&db);
    tr.StartTransaction();
    TIBSQL::ExecuteImmediate(&db, &tr, QStringLiteral("create table %1 (ID integer not null primary key, "
                                                      "NAME varchar(40), AMOUNT numeric(15,2), MADE date)")
                                           .arg(table).toUtf8());
    tr.Commit();
    tr.StartTransaction();
    TIBSQL::ExecuteImmediate(&db, &tr,
                             QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                                            "insert into %2 values (:i, 'name ' || :i, :i + 0.25, "
                                            "dateadd(mod(:i, 3000) day to date '2000-01-01')); i = i + 1; end end")
                                 .arg(rows)
                                 .arg(table).toUtf8());
    tr.Commit();
}

double OpenToFirstRows(int dbIndex, const QString& table)
{
    QElapsedTimer timer;
    timer.start();
    TDataView view;
    view.DBIndex = dbIndex;
    view.TableName = table;
    view.resize(1000, 700);
    view.OpenTable();
    view.show();
    // The first rows are on the screen once the grid has painted with rows in its model.
    QApplication::processEvents();
    view.Grid()->viewport()->repaint();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (view.Table()->RecordCount() == 0)
        std::fprintf(stderr, "%s: no rows\n", qPrintable(table));
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchgui::Home home;
    QTemporaryDir dir;
    const QString path = dir.filePath("view.fdb");
    {
        TIBDatabase db;
        db.SetDatabaseName(path);
        db.SetParams({"user_name=SYSDBA", "lc_ctype=UTF8", "page_size=8192"});
        db.CreateDatabase();
        QElapsedTimer fill;
        fill.start();
        Fill(db, "SMALL", 100000);
        Fill(db, "LARGE", 1000000);
        std::printf("filled in %.1f s\n", fill.nsecsElapsed() / 1e9);
        db.Close();
    }
    TDBList list;
    const int index = list.Add("bench");
    list.SetDBPath(index, path);
    list.SetUserName(index, "SYSDBA");
    list.SetUserPassword(index, "any");
    list.SetSQLDialect(index, 3);
    if (!list.Connect(index)) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }
    double small = 1e99, large = 1e99;
    for (int round = 0; round < 3; ++round) {
        small = std::min(small, OpenToFirstRows(index, "SMALL"));
        large = std::min(large, OpenToFirstRows(index, "LARGE"));
    }
    std::printf("to first rows: 100,000 rows %.3f s   1,000,000 rows %.3f s   ratio %.2f (goal about 1)\n", small,
                large, large / small);
    return 0;
}
