// The table editor's work on a wide table: load the definition from the database, fill the row sets,
// store the rows back into the definition and write the Metadata page's text, for tables of 500 columns
// with 50 indices and 1,000 columns with 100 indices, through the embedded engine. The time should grow
// linearly with the table (ratio about 2.0; at most 2.3). Prints the best of fifteen runs (the machine may be busy) of each and the
// ratio.
#include <QCoreApplication>
#include <cstdio>
#include <memory>

#include "BenchSupport.h"
#include "core/DataM.h"
#include "core/SQLUtils.h"
#include "editors/TableChanges.h"
#include "model/SQLTable.h"

namespace {

void Generate(TIBDatabase& db, int columns)
{
    QStringList defs;
    for (int c = 0; c < columns; ++c) {
        switch (c % 4) {
        case 0: defs << QStringLiteral("C%1 integer not null").arg(c); break;
        case 1: defs << QStringLiteral("C%1 varchar(20) default 'x'").arg(c); break;
        case 2: defs << QStringLiteral("C%1 numeric(15,2)").arg(c); break;
        default: defs << QStringLiteral("C%1 timestamp").arg(c); break;
        }
    }
    QStringList ddl{"create table WIDE (" + defs.join(',') + ", constraint PK_WIDE primary key (C0))"};
    for (int i = 0; i < columns / 10; ++i)
        ddl << QStringLiteral("create index IX_WIDE_%1 on WIDE (C%2, C%3)").arg(i).arg(i * 4 + 1).arg(i * 4 + 2);
    ksnbench::ExecBatches(db, ddl);
}

// Seconds of the four steps: load the definition, fill the rows, store them back, write the text.
struct Steps {
    double load = 0, rows = 0, store = 0, text = 0;
    double Total() const { return load + rows + store + text; }
};

Steps TimeOnce(int columns, int* textSize)
{
    Steps s;
    ksnbench::Stopwatch timer;
    TSQLTable table("WIDE");
    table.ShowDomainTypes = true;
    table.LoadFromDB();
    s.load = timer.Lap();
    TTableChanges changes(&table);
    changes.Load();
    s.rows = timer.Lap();
    changes.StoreToObject("WIDE");
    s.store = timer.Lap();
    QString text;
    table.GetDDL(text);
    s.text = timer.Lap();
    *textSize = int(text.size());
    if (changes.MT->RecordCount() != columns || changes.ITable->RecordCount() != columns / 10)
        std::fprintf(stderr, "unexpected row counts\n");
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const ksnbench::BenchHome dir;
    double previous = 0;
    for (int columns : {500, 1000}) {
        TIBDatabase db;
        db.SetDatabaseName(dir.FilePath(QStringLiteral("wide%1.fdb").arg(columns)));
        db.SetParams({"user_name=SYSDBA", "lc_ctype=UTF8", "page_size=16384"});
        db.CreateDatabase();
        Generate(db, columns);
        TDM dm;
        ksnbench::BindDataModule(dm, db);
        int size = 0;
        const Steps best = ksnbench::BestRun(15, [&] { return TimeOnce(columns, &size); });
        std::printf("%d columns, %d indices: %.4f s (load %.4f, rows %.4f, store %.4f, text %.4f; Metadata text %d "
                    "characters)\n",
                    columns, columns / 10, best.Total(), best.load, best.rows, best.store, best.text, size);
        if (previous > 0)
            ksnbench::PrintRatio("1000/500", best.Total() / previous, "linear: 2.0, goal: at most 2.3");
        previous = best.Total();
        dm.Query->Close();
        dm.Query2->Close();
        dm.IBDs->Close();
        if (dm.IBTran->Active())
            dm.IBTran->Commit();
        db.Close();
    }
    return 0;
}
