// The explorer's Details list of a database node and of its Tables folder, for generated databases of
// 1,000 and 5,000 tables: the first fill (object lists and summaries read from the server) and a
// repeated fill (from the lists and the summary cache), with the number of statements each runs.
// Goal: time grows linearly with the number of tables, and a repeated fill runs no statement.
//
//     bench_explorer_details [tables...]      (default: 1000 5000)
#include <QApplication>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

#include "BenchSupport.h"
#include "core/DataM.h"
#include "platform/eltree/ElTree.h"
#include "shell/DBExplorer.h"
#include "shell/MainForm.h"

namespace {

int g_statements = 0;

// A database of `tables` tables of three columns, each with a description.
QString MakeDatabase(const QString& folder, int tables)
{
    const QString path = folder + QStringLiteral("/t%1.fdb").arg(tables);
    TIBDatabase db;
    db.SetDatabaseName(path);
    db.Params() << "user_name=SYSDBA" << "password=masterkey" << "lc_ctype=UTF8" << "page_size=8192"
                << "set_db_charset=UTF8" << "sql_dialect=3";
    db.CreateDatabase();
    for (int first = 0; first < tables; first += 250) {
        QString block = QStringLiteral("execute block as begin\n");
        for (int i = first; i < qMin(tables, first + 250); ++i) {
            block += QStringLiteral("execute statement 'create table T%1 (ID integer not null primary key, "
                                    "NAME varchar(40), AMOUNT numeric(12,2))';\n").arg(i, 5, 10, QLatin1Char('0'));
            block += QStringLiteral("execute statement 'comment on table T%1 is ''table %1''';\n")
                         .arg(i, 5, 10, QLatin1Char('0'));
        }
        block += QStringLiteral("end");
        ksnbench::ExecOne(db, block);
    }
    db.Close();
    return path;
}

double FillMs(TDBExplorer& explorer, QTreeWidgetItem* node, int& statements)
{
    explorer.DBTree()->setCurrentItem(nullptr);
    const int before = g_statements;
    const ksnbench::Stopwatch t;
    explorer.DBTree()->setCurrentItem(node);
    const double ms = t.Ms();
    statements = g_statements - before;
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {1000, 5000};

    const ksnbench::BenchHome home;
    TIBSQL::BeforeExecuteHook = [](TIBSQL&) { ++g_statements; };

    QList<double> firstDb;
    for (int n : sizes) {
        std::fprintf(stderr, "building %d tables...\n", n);
        const QString path = MakeDatabase(home.Path(), n);
        auto list = std::make_unique<TDBList>();
        ksnbench::RegisterDatabase(*list, QStringLiteral("DB%1").arg(n), path);
        auto main = std::make_unique<TMainForm>();
        auto dm = std::make_unique<TDM>();
        auto* explorer = new TDBExplorer(main.get());
        main->show();
        main->SetExplorer(explorer);
        explorer->parentWidget()->show();
        QCoreApplication::processEvents();
        explorer->ViewDetailsActionExecute();
        QTreeWidgetItem* dbNode = explorer->RootNode()->child(0);
        dbNode->setExpanded(true);
        QTreeWidgetItem* tables = dbNode->child(0);
        tables->setExpanded(true);

        int s1 = 0, s2 = 0, s3 = 0, s4 = 0;
        const double dbFirst = FillMs(*explorer, dbNode, s1);
        const double dbAgain = FillMs(*explorer, dbNode, s2);
        const double folderFirst = FillMs(*explorer, tables, s3);
        const double folderAgain = FillMs(*explorer, tables, s4);
        std::printf("%5d tables: database node %8.1f ms (%d statements), again %8.1f ms (%d statements); "
                    "Tables folder %8.1f ms (%d), again %8.1f ms (%d)\n",
                    n, dbFirst, s1, dbAgain, s2, folderFirst, s3, folderAgain, s4);
        firstDb << dbFirst;
        delete explorer->parentWidget();
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dm.reset();
        list.reset();
    }
    TIBSQL::BeforeExecuteHook = nullptr;
    if (sizes.size() >= 2 && firstDb[0] > 0)
        std::printf("ratio of first fills (%d/%d tables): %.2f for a size ratio of %.2f\n", sizes.last(),
                    sizes.first(), firstDb.last() / firstDb.first(), double(sizes.last()) / sizes.first());
    return 0;
}
