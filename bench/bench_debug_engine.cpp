// The procedure debugger's engine:
//   parse - ParseProcedureBody on bodies of 2,000 and 20,000 lines; the goal is linear time, so the
//           ratio of the two should be near 10;
//   run   - a 1,000-turn loop run to its end in the Fast mode (direct queries) and in the Slow mode (one
//           ALTER PROCEDURE, commit and call per statement), on a fresh embedded database; prints both
//           times and their ratio.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "core/Dialogs.h"
#include "platform/ibx/IBSQL.h"
#include "sqltools/DebugEngine.h"

namespace {

// Answers every question with Yes (the Slow mode asks once whether its commits may go on).
class YesToAll : public TUserDialogs {
public:
    int Message(const TMessageRequest& r) override
    {
        if (r.Type == TMsgDlgType::Error)
            std::fprintf(stderr, "error: %s\n", qPrintable(r.Text));
        return mrYes;
    }
    bool Password(TPasswordRequest&) override { return false; }
};

QStringList Body(int lines)
{
    QStringList body{"begin"};
    while (body.size() < lines - 1) {
        const int n = int(body.size());
        body << QStringLiteral("  x = x + %1; /* step %1 ; end */").arg(n);
        body << QStringLiteral("  if (x > %1) then").arg(n);
        body << QStringLiteral("    y = y - 1;");
        body << QStringLiteral("  else");
        body << QStringLiteral("    insert into t values (:x, 'a;b'); -- end");
    }
    body << "end";
    return body;
}

double ParseSeconds(int lines)
{
    const QStringList body = Body(lines);
    TSQLText list;
    // The best of five runs: the first one also pays for loading and warming up.
    double s = 1e9;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        ParseProcedureBody(list, body);
        s = qMin(s, t.nsecsElapsed() / 1e9);
    }
    std::printf("parse %6d lines: %8.4f s, %d nodes\n", int(body.size()), s, list.Count());
    return s;
}

double RunSeconds(TIBDatabase& db, int mode, int turns)
{
    TDebugEngine e(&db);
    e.SetSQLDialect(3);
    e.ExecMode = mode;
    e.Vars.AddDebugVariable("N", "integer", vkInput);
    e.Vars.AddDebugVariable("R", "integer", vkOutput);
    e.Vars.AddDebugVariable("I", "integer", vkLocal, "= 0");
    e.SetInitialValue("N", QString::number(turns), false);
    e.ParseProcedureBody({"begin", "  r = 0;", "  while (i < n) do", "  begin", "    i = i + 1;", "    r = r + i;", "  end", "end"});
    QElapsedTimer t;
    t.start();
    e.Run();
    const double s = t.nsecsElapsed() / 1e9;
    std::printf("run %d turns in mode %d: %8.3f s (r = %s)\n", turns, mode, s, qPrintable(e.Vars.Lookup("R")->Value));
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    YesToAll answers;
    SetUserDialogs(&answers);
    const double small = ParseSeconds(2000);
    const double large = ParseSeconds(20000);
    std::printf("parse ratio 20,000 / 2,000 lines: %.1f (linear: near 10)\n", large / small);

    const int turns = argc > 1 ? atoi(argv[1]) : 1000;
    QTemporaryDir dir;
    TIBDatabase db;
    db.SetDatabaseName(dir.filePath("bench.fdb"));
    db.SetParams({"user_name=SYSDBA", "lc_ctype=UTF8", "page_size=8192"});
    db.CreateDatabase();
    const double fast = RunSeconds(db, emFast, turns);
    const double slow = RunSeconds(db, emSlow, turns);
    std::printf("run ratio slow / fast: %.1f\n", slow / fast);
    db.DropDatabase();
    SetUserDialogs(nullptr);
    return 0;
}
