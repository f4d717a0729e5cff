// The checks that a "Keep data" change of a referenced column makes before anything changes, on a parent
// of 201,000 rows referenced by 20,100 child rows through a unique key: BG.N changed from INTEGER to
// NUMERIC(9,2), BGC.BN referencing BG (N). The foreign-key check once cast the parent's column in its
// lookup, which no index serves (about twelve minutes here); it should now take well under a second,
// and all the checks of the change together a few seconds at most. Prints the seconds of each.
#include <QCoreApplication>
#include <cstdio>

#include "BenchSupport.h"
#include "core/DataM.h"
#include "editors/TableCompileChecks.h"

namespace {

constexpr int kParents = 201000;
constexpr int kChildren = 20100;

void Generate(const QString& path)
{
    TIBDatabase db;
    db.SetDatabaseName(path);
    db.SetParams({"user_name=SYSDBA", "lc_ctype=UTF8", "page_size=8192"});
    db.CreateDatabase();
    ksnbench::ExecBatches(
        db, {"CREATE TABLE BG (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER, NAME VARCHAR(20), CONSTRAINT BG_N UNIQUE (N))",
             "CREATE TABLE BGC (ID INTEGER NOT NULL PRIMARY KEY, BN INTEGER, "
             "CONSTRAINT BGC_BG FOREIGN KEY (BN) REFERENCES BG (N))",
             QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                            "INSERT INTO BG VALUES (:I, :I * 3, 'n' || :I); I = I + 1; END END")
                 .arg(kParents),
             QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                            "INSERT INTO BGC VALUES (:I, :I * 30); I = I + 1; END END")
                 .arg(kChildren)});
    db.Close();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const ksnbench::BenchHome dir;
    const QString path = dir.FilePath(QStringLiteral("precheck.fdb"));
    Generate(path);
    TDBList list(path + QStringLiteral(".dblist"));
    const int index = ksnbench::RegisterDatabase(list, QStringLiteral("bench"), path);
    TDM dm;
    list.Connect(index);
    dm.SelectDatabase(index);

    TTableDataCheck check(QStringLiteral("BG"), TTableDataCheck::PrimaryKeyColumns(QStringLiteral("BG")));
    const QMap<QString, TTableDataCheck::TConversion> converted{
        {QStringLiteral("N"), {QStringLiteral("NUMERIC(9,2)"), QString()}}};
    // The first read warms the engine's page cache; the second is measured.
    check.CheckConvertedForeignKeys(converted);
    const ksnbench::Stopwatch keys;
    const QStringList orphans = check.CheckConvertedForeignKeys(converted);
    const double keySeconds = keys.Seconds();
    std::printf("Foreign key of %d children onto %d parents, parent converted: %.3f s (%d problems)\n", kChildren,
                kParents, keySeconds, int(orphans.size()));

    const ksnbench::Stopwatch all;
    QStringList problems = check.CheckColumn(QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("NUMERIC(9,2)"), false);
    problems += check.CheckConvertedKeyTypes(converted);
    problems += check.CheckConvertedKeys(converted);
    problems += check.CheckConvertedForeignKeys(converted);
    problems += check.CheckConvertedChecks(converted);
    const double allSeconds = all.Seconds();
    std::printf("Every check of the change: %.3f s (%d problems)\n", allSeconds, int(problems.size()));
    ksnbench::PrintRatio("foreign key / every check", keySeconds / allSeconds, "the key is a small part");
    dm.ReleaseDatabase();
    list.Disconnect(index);
    return problems.isEmpty() ? 0 : 1;
}
