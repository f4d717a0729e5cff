// Parses a generated metadata script (tables with keys and indices, procedures, triggers, in the form
// the metadata extractor writes) at several sizes and prints the times and their growth per doubling
// of the script. Both the parser and the script object index over the same lines must grow linearly
// with the script: 2.00 per doubling is linear, the goal is at most 2.2. Both are also timed on the
// same script written on one line (as a file with other line ends than LF reaches the index), where
// every statement shares its line with all that follow it.
//   bench_ddl_script_parser [--runs N] [tables ...]
// Each size is given by its tables (procedures are two fifths of them, triggers as many as tables);
// the default sizes are 250, 500, 1000, 2000 and 4000 tables. The sizes are timed in turn, N times
// (default 9), and the median of each counts: the machine may be busy.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/DDLScriptParser.h"
#include "model/ScriptModel.h"

namespace {

QStringList MakeScript(int tables, int procedures, int triggers)
{
    QStringList lines;
    lines << "SET SQL DIALECT 3;" << "SET NAMES UTF8;" << "CONNECT 'localhost:/db/big.fdb' USER 'SYSDBA';" << "";
    lines << "/* Domains */" << "CREATE DOMAIN \"D_Money\" AS NUMERIC(15,2) DEFAULT 0 NOT NULL CHECK (VALUE >= 0);" << "";
    for (int i = 0; i < tables; ++i) {
        const QString t = QStringLiteral("TABLE_%1").arg(i);
        lines << QStringLiteral("/* Table number %1 */").arg(i);
        lines << QStringLiteral("CREATE TABLE %1 (").arg(t);
        lines << "  ID INTEGER NOT NULL, /* Key */";
        lines << "  NAME VARCHAR(40) CHARACTER SET UTF8 COLLATE UNICODE_CI,";
        lines << "  AMOUNT \"D_Money\",";
        lines << "  CREATED TIMESTAMP DEFAULT CURRENT_TIMESTAMP,";
        lines << "  PARENT INTEGER,";
        lines << QStringLiteral("  CONSTRAINT PK_%1 PRIMARY KEY (ID),").arg(i);
        lines << "  CHECK (AMOUNT < 1000000));";
        lines << QStringLiteral("CREATE INDEX IX_%1 ON %2 (NAME, CREATED);").arg(i).arg(t);
        lines << QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT FK_%2 FOREIGN KEY (PARENT) REFERENCES %1 (ID) ON DELETE CASCADE;")
                     .arg(t).arg(i);
        lines << QStringLiteral("CREATE GENERATOR GEN_%1;").arg(i);
        lines << QStringLiteral("SET GENERATOR GEN_%1 TO %2;").arg(i).arg(i * 10);
        lines << "";
    }
    lines << "SET TERM ^ ;";
    for (int i = 0; i < procedures; ++i) {
        lines << QStringLiteral("CREATE PROCEDURE PROC_%1 (A INTEGER, B VARCHAR(20))").arg(i);
        lines << "RETURNS (C INTEGER, D VARCHAR(40))";
        lines << "AS";
        lines << "DECLARE VARIABLE X INTEGER;";
        lines << "BEGIN";
        lines << QStringLiteral("  FOR SELECT ID, NAME FROM TABLE_%1 WHERE ID > :A INTO :C, :D DO").arg(i % qMax(1, tables));
        lines << "  BEGIN";
        lines << "    X = C * 2; /* doubled; not a terminator */";
        lines << "    D = D || ' ; ' || B;";
        lines << "    SUSPEND;";
        lines << "  END";
        lines << "END^";
        lines << "";
    }
    for (int i = 0; i < triggers; ++i) {
        lines << QStringLiteral("CREATE TRIGGER TRG_%1 FOR TABLE_%2 ACTIVE BEFORE INSERT OR UPDATE POSITION %3")
                     .arg(i).arg(i % qMax(1, tables)).arg(i % 10);
        lines << "AS";
        lines << "BEGIN";
        lines << QStringLiteral("  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_%1, 1);").arg(i % qMax(1, tables));
        lines << "END^";
        lines << "";
    }
    lines << "SET TERM ; ^" << "COMMIT WORK;";
    return lines;
}

double Seconds(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e9;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Growth for twice the script between two sizes (the sizes need not be a doubling apart).
double PerDoubling(double t0, double t1, int n0, int n1)
{
    return std::pow(t1 / t0, 1.0 / std::log2(double(n1) / n0));
}

// What is timed at each size.
const char* const kSeries[] = {"parser", "object index", "parser, one line", "object index, one line"};
constexpr int kSeriesCount = int(std::size(kSeries));

struct TSize
{
    explicit TSize(int tables) : Tables(tables) {}

    int Tables = 0;
    QStringList Script;
    QStringList OneLine;
    qint64 Bytes = 0;
    int Counts[4] = {};
    std::vector<double> Times[kSeriesCount];

    double MedianOf(int series) const { return Median(Times[series]); }
};

// Times one run of every series at `size`.
void TimeRun(TSize& size)
{
    for (int oneLine = 0; oneLine < 2; ++oneLine) {
        const QStringList& script = oneLine ? size.OneLine : size.Script;
        QElapsedTimer timer;
        timer.start();
        {
            TBaseRecord schema;
            ParseDDLScript(script, schema);
            size.Counts[0] = schema.Tables.Count();
            size.Counts[1] = schema.Procedures.Count();
            size.Counts[2] = schema.Triggers.Count();
        }
        size.Times[2 * oneLine].push_back(Seconds(timer));
        timer.restart();
        size.Counts[3] = int(BuildScriptObjectIndex(script).size());
        size.Times[2 * oneLine + 1].push_back(Seconds(timer));
    }
}

void PrintGrowth(const TSize& a, const TSize& b, const char* note)
{
    std::printf("%5d -> %5d tables, per doubling:", a.Tables, b.Tables);
    for (int series = 0; series < kSeriesCount; ++series)
        std::printf("%s %s %.2f", series ? "," : "", kSeries[series],
                    PerDoubling(a.MedianOf(series), b.MedianOf(series), a.Tables, b.Tables));
    std::printf(" (%s)\n", note);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 9;
    std::vector<TSize> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::atoi(argv[i]) > 0)
            sizes.emplace_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        for (int tables : {250, 500, 1000, 2000, 4000})
            sizes.emplace_back(tables);
    std::sort(sizes.begin(), sizes.end(), [](const TSize& a, const TSize& b) { return a.Tables < b.Tables; });
    for (TSize& size : sizes) {
        size.Script = MakeScript(size.Tables, size.Tables * 2 / 5, size.Tables);
        size.OneLine = QStringList{size.Script.join(u' ')};  // the script has no "--" comments
        for (const QString& l : size.Script)
            size.Bytes += l.size() + 2;
    }
    for (int run = 0; run < runs; ++run)
        for (TSize& size : sizes)
            TimeRun(size);
    for (const TSize& size : sizes) {
        std::printf("%5d tables: %lld lines, %.2f MB; %d tables, %d procedures, %d triggers, %d objects;",
                    size.Tables, static_cast<long long>(size.Script.size()), size.Bytes / 1e6, size.Counts[0],
                    size.Counts[1], size.Counts[2], size.Counts[3]);
        for (int series = 0; series < kSeriesCount; ++series)
            std::printf("%s %s %.4f s", series ? "," : "", kSeries[series], size.MedianOf(series));
        std::printf(" (parser %.1f MB/s)\n", size.Bytes / 1e6 / size.MedianOf(0));
    }
    for (size_t k = 1; k < sizes.size(); ++k)
        PrintGrowth(sizes[k - 1], sizes[k], "goal <= 2.2");
    if (sizes.size() > 2)
        PrintGrowth(sizes.front(), sizes.back(), "goal <= 2.2; 2.00 is linear");
    return 0;
}
