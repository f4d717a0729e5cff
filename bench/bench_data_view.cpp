// The data view opening a table of 100,000 rows and one of 1,000,000 rows (same columns, one fresh
// embedded database) until its grid has painted the first rows. The view reads one chunk of rows,
// so both times should be about equal. Each table is opened three times, alternating; the best time
// counts. Prints both times and their ratio; then the time of Last on the large table (below).
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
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

// Opens the table in the view and shows the view, as the explorer does.
void OpenAndShow(TDataView& view, int dbIndex, const QString& table)
{
    view.DBIndex = dbIndex;
    view.TableName = table;
    view.resize(1000, 700);
    view.OpenTable();
    view.show();
}

double OpenToFirstRows(int dbIndex, const QString& table)
{
    QElapsedTimer timer;
    timer.start();
    TDataView view;
    OpenAndShow(view, dbIndex, table);
    // The first rows are on the screen once the grid has painted with rows in its model.
    QApplication::processEvents();
    view.Grid()->viewport()->repaint();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (view.Table()->RecordCount() == 0)
        std::fprintf(stderr, "%s: no rows\n", qPrintable(table));
    return seconds;
}

// Last on the table of 1,000,000 rows: the time to read every row with the window answering, and
// the longest the window went without handling its events meanwhile (a timer that fires as often as
// it can measures the gaps). For comparison, the same rows read beforehand in one loop that handles
// no event.
void ReadToLast(int dbIndex, const QString& table)
{
    double answering = 0, plain = 0;
    qint64 longestGap = 0;
    {
        TDataView view;
        OpenAndShow(view, dbIndex, table);
        QElapsedTimer timer;
        timer.start();
        while (view.Table()->FetchNextChunk()) {
        }
        plain = timer.nsecsElapsed() / 1e9;
    }
    {
        TDataView view;
        OpenAndShow(view, dbIndex, table);
        QApplication::processEvents();
        QElapsedTimer sinceTick;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
        });
        QElapsedTimer timer;
        timer.start();
        sinceTick.start();
        ticker.start(0);
        view.Action(QStringLiteral("nbLast"))->trigger();
        answering = timer.nsecsElapsed() / 1e9;
        ticker.stop();
        if (view.Table()->RecordCount() != 1000000 || view.Grid()->currentIndex().row() != 999999)
            std::fprintf(stderr, "%s: Last did not reach the last row\n", qPrintable(table));
    }
    std::printf("Last on 1,000,000 rows: %.2f s answering (longest gap between events %lld ms), %.2f s "
                "in one loop without events\n",
                answering, static_cast<long long>(longestGap), plain);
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
    ReadToLast(index, "LARGE");
    return 0;
}
