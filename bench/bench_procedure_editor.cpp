// The procedure editor on a large procedure: load (the definition read from the server, the three lists
// and the body filled), store (the controls back into the definition) and the compile text (CREATE or
// ALTER PROCEDURE and the COMMENT ON statements), for a procedure of 400 parameters with a 20,000-line
// body against one of half that. Goal: linear, so the ratio of the two should be at most 2.2.
//
//     bench_procedure_editor [parameters lines]      (default: 400 20000)
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "core/DBList.h"
#include "core/DataM.h"
#include "core/FrameRegistry.h"
#include "core/Options.h"
#include "editors/EditProcedure.h"
#include "editors/ObjectEditors.h"
#include "editors/ProcedureCompile.h"
#include "model/DBObjects.h"
#include "model/SQLProcedure.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBSQL.h"

namespace {

void Exec(TIBDatabase& db, const QString& sql)
{
    TIBTransaction tr(&db);
    tr.StartTransaction();
    TIBSQL q(&db);
    q.SetTransaction(&tr);
    q.SetParamCheck(false);
    q.SetSQL(sql);
    q.ExecQuery();
    q.Close();
    tr.Commit();
}

// A procedure of `params` parameters (a third input, a third output, a third locals) and a body of
// `lines` lines.
QString ProcedureText(const QString& name, int params, int lines)
{
    QStringList in, out, locals;
    for (int i = 0; i < params; ++i) {
        const QString decl = QStringLiteral("P%1 %2").arg(i).arg(i % 2 ? QStringLiteral("integer") : QStringLiteral("varchar(20)"));
        if (i % 3 == 0)
            in << decl;
        else if (i % 3 == 1)
            out << decl;
        else
            locals << QStringLiteral("declare variable ") + decl + QLatin1Char(';');
    }
    QString text = QStringLiteral("create procedure %1 (%2)\nreturns (%3)\nas\n%4\nbegin\n")
                       .arg(name, in.join(",\n  "), out.join(",\n  "), locals.join('\n'));
    for (int i = 0; i < lines - 2; ++i)
        text += QStringLiteral("  P1 = P1 + %1; /* line %1 */\n").arg(i);
    text += QStringLiteral("end");
    return text;
}

struct Times {
    double load = 0, store = 0, compile = 0;
    double definition = 0;   // of the load: the definition alone read from the server
    double Total() const { return load + store + compile; }
};

Times Measure(int dbIndex, const QString& name)
{
    // The best of three runs: the first one also pays for warming up.
    Times best{1e9, 1e9, 1e9, 1e9};
    for (int run = 0; run < 3; ++run) {
        TObjectEditorRequest request;
        request.ObjectName = name;
        request.DBIndex = dbIndex;
        request.SQLDialect = 3;
        QElapsedTimer t;
        t.start();
        {
            TSQLProcedure definition;
            definition.SetName(name);
            definition.LoadFromDB();
        }
        best.definition = qMin(best.definition, t.nsecsElapsed() / 1e6);
        t.restart();
        std::unique_ptr<TProcedureEditor> e(CreateEditorWindow<TProcedureEditor>(request));
        const double load = t.nsecsElapsed() / 1e6;
        t.restart();
        e->StoreToObject();
        const double store = t.nsecsElapsed() / 1e6;
        t.restart();
        const QStringList statements = ProcedureCompileStatements(*e->Procedure(), false);
        const double compile = t.nsecsElapsed() / 1e6;
        if (statements.isEmpty())
            std::fprintf(stderr, "no compile text\n");
        best.load = qMin(best.load, load);
        best.store = qMin(best.store, store);
        best.compile = qMin(best.compile, compile);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int params = argc > 1 ? atoi(argv[1]) : 400;
    const int lines = argc > 2 ? atoi(argv[2]) : 20000;
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    TFrameRegistry frames;
    TOptionsStore::Locations where;
    where.Home = home.path();
    where.ExecutableDir = home.path();
    where.SystemDir = home.path() + "/none";
    TOptionsStore store(where);

    const QString path = home.path() + QStringLiteral("/bench.fdb");
    {
        TIBDatabase db;
        db.SetDatabaseName(path);
        db.Params() << "user_name=SYSDBA" << "password=masterkey" << "lc_ctype=UTF8" << "page_size=8192"
                    << "set_db_charset=UTF8" << "sql_dialect=3";
        db.CreateDatabase();
        std::fprintf(stderr, "creating the procedures...\n");
        Exec(db, ProcedureText(QStringLiteral("PHALF"), params / 2, lines / 2));
        Exec(db, ProcedureText(QStringLiteral("PFULL"), params, lines));
        db.Close();
    }
    auto list = std::make_unique<TDBList>();
    const int index = list->Add(QStringLiteral("bench"));
    list->SetDBPath(index, path);
    list->SetUserName(index, "SYSDBA");
    list->SetUserPassword(index, "masterkey");
    auto dm = std::make_unique<TDM>();
    auto objects = std::make_unique<TDBObjects>();
    objects->OpenDatabase(index);
    dm->SelectDatabase(index);
    objects->SetCurrentDatabase(index);

    const Times half = Measure(index, QStringLiteral("PHALF"));
    const Times full = Measure(index, QStringLiteral("PFULL"));
    std::printf("%4d parameters, %6d lines: load %8.1f ms, store %7.1f ms, compile text %7.1f ms\n", params / 2,
                lines / 2, half.load, half.store, half.compile);
    std::printf("%4d parameters, %6d lines: load %8.1f ms, store %7.1f ms, compile text %7.1f ms\n", params, lines,
                full.load, full.store, full.compile);
    std::printf("of the loads, the definition alone: %.1f ms and %.1f ms\n", half.definition, full.definition);
    std::printf("ratio full / half: %.2f (linear: at most 2.2)\n", full.Total() / half.Total());
    objects.reset();
    dm.reset();
    list.reset();
    return 0;
}
