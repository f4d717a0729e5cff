// Opening and scrolling a 100,000-line script in the SQL editor control (offscreen): setting the
// text and painting the first screen, jumping to the last line (everything above it is cut by the
// highlighter on the way), and paging through the script at ten places.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>

#include "sqltools/SynEditKestrin.h"
#include "sqltools/SynKestrinSyn.h"

namespace {

QString Script(int lines)
{
    QString s;
    s.reserve(lines * 60);
    s += "set term ^ ;\n";
    for (int i = 1; i < lines; ++i) {
        switch (i % 5) {
        case 0: s += QString("insert into EMPLOYEE (ID, NAME) values (%1, 'name %1');\n").arg(i); break;
        case 1: s += "/* a comment\n"; break;
        case 2: s += "   over two lines */ select rdb$relation_name from rdb$relations where 1 = 1;\n"; break;
        case 3: s += QString("update EMPLOYEE set SALARY = SALARY * 1.5 where ID = %1;\n").arg(i); break;
        default: s += "execute procedure P_EMP(:x, 'text');\n"; break;
        }
    }
    return s;
}

TSynKestrinSyn& Highlighter()
{
    static TSynKestrinSyn* syn = [] {
        auto* s = new TSynKestrinSyn;
        s->SetSQLDialect(sqlInterbase6);
        s->SetInternalKeywordsText("SELECT\nFROM\nWHERE\nINSERT\nINTO\nVALUES\nUPDATE\nSET\nEXECUTE\nPROCEDURE\nTERM");
        s->ReloadKeywords();
        s->SetLinkwords({"EMPLOYEE", "RDB$RELATIONS"});
        return s;
    }();
    return *syn;
}

const QString& Text100k()
{
    static const QString t = Script(100000);
    return t;
}

// A shown editor with the highlighter and the whole script.
struct OpenEditor {
    TSynEditKestrin ed;
    OpenEditor()
    {
        ed.resize(1000, 800);
        ed.SetHighlighter(&Highlighter());
        ed.show();
        ed.SetText(Text100k());
    }
};

// The highlighter alone over every line of the script (what a jump to the end costs at most).
void CutEveryLine(benchmark::State& state)
{
    const QStringList lines = Text100k().split(u'\n');
    TSynKestrinSyn& syn = Highlighter();
    for (auto _ : state) {
        syn.ResetRange();
        int tokens = 0;
        for (int i = 0; i < lines.size(); ++i) {
            syn.SetLine(lines[i], i);
            while (!syn.GetEol()) {
                ++tokens;
                syn.Next();
            }
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}
BENCHMARK(CutEveryLine)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The first opening in a process, measured once: it also pays for growing the process's memory.
void FirstOpenInProcess(benchmark::State& state)
{
    for (auto _ : state) {
        OpenEditor o;
        o.ed.viewport()->repaint();
        benchmark::DoNotOptimize(o.ed.lines());
    }
}
BENCHMARK(FirstOpenInProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

void OpenAndPaintFirstScreen(benchmark::State& state)
{
    for (auto _ : state) {
        OpenEditor o;
        o.ed.viewport()->repaint();
        benchmark::DoNotOptimize(o.ed.lines());
    }
    state.counters["lines"] = 100000;
}
BENCHMARK(OpenAndPaintFirstScreen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void OpenAndJumpToLastLine(benchmark::State& state)
{
    for (auto _ : state) {
        OpenEditor o;
        o.ed.SetCaretY(o.ed.lines());
        o.ed.ensureLineVisible(o.ed.lines() - 1);
        o.ed.viewport()->repaint();
        benchmark::DoNotOptimize(o.ed.lines());
    }
}
BENCHMARK(OpenAndJumpToLastLine)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void PageAtTenPlaces(benchmark::State& state)
{
    OpenEditor o;
    TSynEditKestrin& ed = o.ed;
    for (auto _ : state) {
        // Restyling from the top each time is the worst case: colours changed, all is cut again.
        ed.Rehighlight();
        for (int k = 1; k <= 10; ++k) {
            ed.setFirstVisibleLine(k * 9999);
            ed.viewport()->repaint();
        }
    }
}
BENCHMARK(PageAtTenPlaces)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    (void)Text100k();   // the script is made before any timing
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
