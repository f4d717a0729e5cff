// The registry of databases is read at start and written at the end of every run of the workbench.
// Each entry asks the INI file for seven keys on loading and writes seven on saving, and saving first
// drops the sections of unregistered aliases; with sections and keys found by hash the time per entry
// stays flat from 2,500 to 20,000 entries (compare ns_per_entry), and 20,000 entries load and save in
// well under a second.
#include <benchmark/benchmark.h>

#include <QFile>
#include <stdexcept>

#include "BenchSupport.h"
#include "core/DBList.h"
#include "core/StoredPassword.h"

namespace {

// A registry of n entries as the workbench writes it, one in five with a stored password.
void WriteRegistry(const QString& fileName, int n)
{
    const QByteArray password = EncipherPassword(QStringLiteral("masterkey")).toUtf8();
    QByteArray data;
    for (int i = 0; i < n; ++i) {
        const QByteArray number = QByteArray::number(i);
        data += "[Database " + number + "]\nDBPath=server" + QByteArray::number(i % 7) + ":/data/base" + number
                + ".fdb\nUserName=SYSDBA\nUserPassword=" + (i % 5 == 0 ? password : QByteArray("====="))
                + "\nUserRole=\nDBCharset=UTF8\nSQLDialect=3\nObjectGroupsAlias=\n\n";
    }
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        throw std::runtime_error("cannot write the registry");
}

void BM_RegistryLoadSave(benchmark::State& state)
{
    const int n = int(state.range(0));
    ksnbench::BenchHome home;
    const QString fileName = home.FilePath(QStringLiteral("bench_dblist"));
    WriteRegistry(fileName, n);
    for (auto _ : state) {
        TDBList list(fileName);   // loads; saving happens when it goes
        if (list.Count() != n)
            throw std::runtime_error("registry not read whole");
        benchmark::DoNotOptimize(list.GetDBPath(n - 1));
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
    state.counters["ns_per_entry"] =
        benchmark::Counter(double(state.iterations() * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_RegistryLoadSave)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_MAIN();
