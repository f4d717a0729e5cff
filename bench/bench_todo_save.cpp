// Saving a to-do list merges the file into the list and rewrites it. The merge finds each record's
// item by ID, so the time per item stays flat from 5,000 to 10,000 items (compare ns_per_item).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "sqltools/ToDoFile.h"

namespace {

// A file of n records written directly (adding them one by one would save n times).
void WriteList(const QString& fileName, int n)
{
    QByteArray data;
    data.reserve(qsizetype(n) * ToDoRecord::Size);
    for (int i = 0; i < n; ++i) {
        ToDoItem item;
        item.ObjectType = quint8(i % 9);
        item.ObjectName = QStringLiteral("OBJECT_%1").arg(i);
        item.Priority = quint8(i % 256);
        item.Owner = QStringLiteral("owner %1").arg(i % 17);
        item.Category = QStringLiteral("category %1").arg(i % 5);
        item.Text = QStringLiteral("Something to do about object %1, written by a benchmark").arg(i);
        data += ToDoRecord::Encode(item, i * 7 + 3);
    }
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        throw std::runtime_error("cannot write the list");
}

void BM_ToDoSave(benchmark::State& state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    const QString fileName = dir.path() + QStringLiteral("/bench.todo");
    WriteList(fileName, n);
    TTDObject list(fileName, 0);
    // One item changed here, as after an edit.
    ToDoItem changed = list.ItemAt(n / 2);
    changed.Text = QStringLiteral("changed");
    for (auto _ : state) {
        list.UpdateItem(list.IdAt(n / 2), changed);
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
    state.counters["ns_per_item"] =
        benchmark::Counter(double(state.iterations() * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_ToDoSave)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK_MAIN();
