// The procedure editor on a large procedure: load (the definition read from the server, the three lists
// and the body filled), store (the controls back into the definition) and the compile text (CREATE or
// ALTER PROCEDURE and the COMMENT ON statements), for a procedure of 400 parameters with a 20,000-line
// body against one of half that. Goal: linear, so the ratio of the two should be at most 2.2.
//
//     bench_procedure_editor [parameters lines]      (default: 400 20000)
#include <QApplication>
#include <cstdio>
#include <memory>

#include "BenchSupport.h"
#include "core/DataM.h"
#include "editors/EditProcedure.h"
#include "editors/ObjectEditors.h"
#include "editors/ProcedureCompile.h"
#include "model/DBObjects.h"
#include "model/SQLProcedure.h"

namespace {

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
        ksnbench::Stopwatch t;
        {
            TSQLProcedure definition;
            definition.SetName(name);
            definition.LoadFromDB();
        }
        best.definition = qMin(best.definition, t.LapMs());
        std::unique_ptr<TProcedureEditor> e(CreateEditorWindow<TProcedureEditor>(request));
        const double load = t.LapMs();
        e->StoreToObject();
        const double store = t.LapMs();
        const QStringList statements = ProcedureCompileStatements(*e->Procedure(), false);
        const double compile = t.LapMs();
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
    const ksnbench::BenchHome home;

    const QString path = home.FilePath(QStringLiteral("bench.fdb"));
    {
        TIBDatabase db;
        db.SetDatabaseName(path);
        db.Params() << "user_name=SYSDBA" << "password=masterkey" << "lc_ctype=UTF8" << "page_size=8192"
                    << "set_db_charset=UTF8" << "sql_dialect=3";
        db.CreateDatabase();
        std::fprintf(stderr, "creating the procedures...\n");
        ksnbench::ExecOne(db, ProcedureText(QStringLiteral("PHALF"), params / 2, lines / 2));
        ksnbench::ExecOne(db, ProcedureText(QStringLiteral("PFULL"), params, lines));
        db.Close();
    }
    auto list = std::make_unique<TDBList>();
    const int index = ksnbench::RegisterDatabase(*list, QStringLiteral("bench"), path);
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
    ksnbench::PrintRatio("full / half", full.Total() / half.Total(), "linear: at most 2.2");
    objects.reset();
    dm.reset();
    list.reset();
    return 0;
}
