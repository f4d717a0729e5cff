// The SQL editor's Run of "select * from BIG" on tables of 100,000 and 1,000,000 rows, timed until the
// grid has its first rows. The grid reads 1,000 rows a chunk, so both should take about the same time
// (ratio near 1); the rest comes on scrolling or with F4.
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

#include "core/DBList.h"
#include "core/Dialogs.h"
#include "platform/ibx/IBDataSet.h"
#include "platform/ibx/IBSQL.h"
#include "sqltools/SQL_Editor.h"
#include "sqltools/SynEditKestrin.h"

namespace {

// Answers every dialog the code under test raises while nobody watches: each message is printed to
// standard error and refused with mrNo, and each password request fails.
class ReportErrors : public TUserDialogs {
public:
    int Message(const TMessageRequest& r) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.Text));
        return mrNo;
    }
    bool Password(TPasswordRequest&) override { return false; }
};

// Creates a new database file at path holding the table BIG, filled with rows generated rows by
// one execute block on the server rather than by one insert per row from here.
void MakeTable(const QString& path, int rows)
{
    TIBDatabase db;
    db.SetDatabaseName(path);
    db.SetParams({"user_name=SYSDBA", "lc_ctype=UTF8", "page_size=8192"});
    db.CreateDatabase();
    TIBTransaction tr(&db);
    tr.StartTransaction();
    TIBSQL::ExecuteImmediate(&db, &tr, "create table BIG (ID integer not null primary key, NAME varchar(40), "
                                       "AMOUNT numeric(12,2), CREATED timestamp)");
    // The table is committed before the rows go in, and the filling runs in a transaction of its
    // own.
    tr.Commit();
    tr.StartTransaction();
    // For example, rows = 3 gives IDs 0, 1 and 2, with AMOUNT 0, 1.5 and 3.0.
    TIBSQL::ExecuteImmediate(&db, &tr, QStringLiteral("execute block as declare i integer = 0; begin "
                                                      "while (i < %1) do begin insert into BIG values (:i, 'name ' || :i, "
                                                      ":i * 1.5, current_timestamp); i = i + 1; end end")
                                           .arg(rows)
                                           .toUtf8());
    tr.Commit();
    db.Close();
}

// Registers path in list, connects to it, and returns the shortest of three timed runs in seconds;
// a failed connection returns 0.
double RunSeconds(TDBList& list, const QString& path)
{
    const int index = list.Add(path);
    list.SetDBPath(index, path);
    list.SetUserName(index, "SYSDBA");
    list.SetUserPassword(index, "any");   // the embedded engine checks none
    list.SetSQLDialect(index, 3);
    if (!list.Connect(index)) {
        std::fprintf(stderr, "cannot connect to %s\n", qPrintable(path));
        return 0;
    }
    // The best of three: the first also pays for loading the engine's caches.
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        auto* w = new TSQLEditor;
        w->DBIndex = index;
        w->InitForDatabase();
        w->show();
        w->SQLText->SetText("select * from BIG");
        QElapsedTimer t;
        t.start();
        // The timer stops only after one pass of pending events, so work that the Run posts to the
        // event loop is counted as well.
        w->ExecQueryActionExecute();
        QCoreApplication::processEvents();
        const double s = t.nsecsElapsed() / 1e9;
        const int shown = w->MainGrid->model() ? w->MainGrid->model()->rowCount() : 0;
        // A run that showed no rows is reported, but its time still counts toward the best.
        if (shown == 0)
            std::fprintf(stderr, "no rows shown\n");
        best = qMin(best, s);
        // The open transaction is rolled back, so each run's editor starts from the same state.
        if (w->Tran->Active())
            w->RollbackActionExecute();
        delete w;
    }
    list.GetDatabase(index)->Close();
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets the editor's windows be created and shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ReportErrors answers;
    SetUserDialogs(&answers);
    QTemporaryDir dir;
    TDBList list;
    const int sizes[2] = {100000, 1000000};
    double seconds[2];
    for (int i = 0; i < 2; ++i) {
        const QString path = dir.filePath(QStringLiteral("big%1.fdb").arg(i));
        MakeTable(path, sizes[i]);
        seconds[i] = RunSeconds(list, path);
        std::printf("select * of %7d rows until the grid shows them: %8.4f s\n", sizes[i], seconds[i]);
    }
    std::printf("ratio 1,000,000 / 100,000 rows: %.2f (goal: about 1)\n", seconds[1] / seconds[0]);
    // The dialogs are unset before answers goes out of scope at the end of main.
    SetUserDialogs(nullptr);
    return 0;
}
