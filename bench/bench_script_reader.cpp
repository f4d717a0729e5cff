// The statement reader over generated scripts of growing size: time per line must stay flat (linear
// reading). Scripts: one-line INSERTs; a procedure-heavy script with "^" terminators, comments and
// quoted strings over several lines; the same INSERTs all on one line beside one a line (time per
// statement must stay flat in the line's length too).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>

#include "script/ScriptReader.h"

namespace {

QList<QByteArray> InsertScript(int lines)
{
    QList<QByteArray> s;
    s.reserve(lines);
    for (int i = 0; i < lines; ++i)
        s.append("insert into t (id, name) values (" + QByteArray::number(i) + ", 'name; " + QByteArray::number(i) + "');");
    return s;
}

QList<QByteArray> ProcedureScript(int lines)
{
    QList<QByteArray> s;
    s.reserve(lines + 16);
    s.append("set term ^ ;");
    while (s.size() < lines) {
        s.append("/* a procedure; its body holds ';' */");
        s.append("create procedure p" + QByteArray::number(s.size()) + " (a integer) returns (b integer) as");
        s.append("begin");
        for (int k = 0; k < 10; ++k)
            s.append("  b = :a + " + QByteArray::number(k) + "; /* step; */ b = b * 2;");
        s.append("  b = 'text over");
        s.append("   two lines;';");
        s.append("end^");
    }
    return s;
}

// Reads the whole script; gives the number of statements.
int CountStatements(const QList<QByteArray>& script, const QByteArray& terminator)
{
    TScriptReader reader;
    reader.Reset(script);
    reader.SetTerminator(terminator);
    QByteArray withEnd, stmt;
    int n = 0;
    for (;;) {
        reader.GetNextStatement(withEnd, stmt);
        if (withEnd.isEmpty())
            return n;
        ++n;
    }
}

void Read(benchmark::State& state, QList<QByteArray> (*make)(int), const QByteArray& terminator)
{
    const QList<QByteArray> script = make(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CountStatements(script, terminator));
    state.SetItemsProcessed(state.iterations() * script.size());
    state.counters["ns_per_line"] = benchmark::Counter(double(state.iterations() * script.size()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The INSERTs of InsertScript, all on one line.
QList<QByteArray> OneLineScript(int statements)
{
    QByteArray line;
    for (const QByteArray& s : InsertScript(statements))
        line += s + ' ';
    return {line};
}

void ReadStatements(benchmark::State& state, QList<QByteArray> (*make)(int))
{
    const int statements = int(state.range(0));
    const QList<QByteArray> script = make(statements);
    for (auto _ : state)
        if (CountStatements(script, ";") != statements)
            state.SkipWithError("statement count differs");
    state.counters["ns_per_statement"] = benchmark::Counter(double(state.iterations()) * statements,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReadInserts(benchmark::State& state) { Read(state, InsertScript, ";"); }
void BM_ReadStatementsOneALine(benchmark::State& state) { ReadStatements(state, InsertScript); }
void BM_ReadStatementsOnOneLine(benchmark::State& state) { ReadStatements(state, OneLineScript); }
void BM_ReadProcedures(benchmark::State& state) { Read(state, ProcedureScript, "^"); }

} // namespace

BENCHMARK(BM_ReadInserts)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadProcedures)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStatementsOneALine)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStatementsOnOneLine)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
