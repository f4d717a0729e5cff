// ksnscript against Firebird's own isql-fb on the same work, each on a fresh embedded database, in one
// run; prints the times and the ratio (ksnscript time / isql-fb time) beside its goal:
//   employee - the employee example script of Debian's firebird3.0-examples, without its first line
//              (a "--" comment neither tool needs); its CREATE DATABASE names the fresh file with USER and
//              PASSWORD, which ksnscript's CREATE DATABASE requires;
//   oltp     - the OLTP emulation DDL of the shared test data (390 KB of DDL and PSQL, SET AUTODDL OFF),
//              in a database whose default character set is NONE, without its isql output settings
//              (SET BAIL, SET LIST, SET ECHO and the SELECTs that print its start and end time), in dialect 3;
//   inserts  - 100,000 INSERT statements after SET AUTODDL OFF, ending with COMMIT, in dialect 3.
// Both tools make the same database (dialect, tables, character set). Each tool runs three times,
// alternating; the median counts.
//   bench_ksnscript_vs_isql [rows] [path of oltp-emul-01_initial_DDL.sql]   ($KSN_TESTDATA_DIR is looked at too)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"

namespace {

// The shared test material, as the tests find it: $KSN_TESTDATA_DIR or ../shared/testdata beside the checkout.
QString TestDataFile(const QString& name)
{
    const QString fromEnv = qEnvironmentVariable("KSN_TESTDATA_DIR");
    return QDir(!fromEnv.isEmpty() ? fromEnv : QStringLiteral(KSN_SOURCE_DIR "/../shared/testdata")).filePath(name);
}

QString g_oltpPath;

const char* const kEmployee = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz";

QByteArray EmployeeScript(const QString& database)
{
    QProcess gz;
    gz.start("gzip", {"-dc", kEmployee});
    gz.waitForFinished(60000);
    QByteArray text = gz.readAllStandardOutput();
    text = text.mid(text.indexOf('\n') + 1);
    text.replace("create database 'employee.fdb';",
                 "create database '" + database.toUtf8() + "' user 'SYSDBA' password 'masterkey';");
    return text;
}

// Runs one tool on a script in a fresh folder; returns seconds, or -1 on failure.
double RunTool(const QString& program, bool isql, QByteArray (*make)(const QString&, int), int rows)
{
    QTemporaryDir dir;
    const QString db = dir.filePath("bench.fdb");
    const QString script = dir.filePath("script.sql");
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write(make(db, rows));
    f.close();
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList args = isql ? QStringList{"-q", "-i", script} : QStringList{script};
    QElapsedTimer timer;
    timer.start();
    p.start(program, args);
    p.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const QByteArray out = p.readAll();
    if (p.exitCode() != 0 || !QFile::exists(db) || (isql && !out.trimmed().isEmpty())) {
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(program), out.left(2000).constData());
        return -1;
    }
    return seconds;
}

QByteArray Employee(const QString& db, int) { return EmployeeScript(db); }

// The OLTP DDL without the lines that only set isql's output (the engine sends them to the server).
QByteArray Oltp(const QString& db, int)
{
    QFile f(g_oltpPath);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    // Dialect 3 as isql-fb's default; the engine's default is 1, where the script's BIGINT is refused.
    QByteArray out = "set sql dialect 3;\ncreate database '" + db.toUtf8()
                     + "' user 'SYSDBA' password 'masterkey' default character set NONE;\n";
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QByteArray t = line.trimmed().toLower();
        if (t.startsWith("set bail") || t.startsWith("set list") || t.startsWith("set echo")
            || t.startsWith("select 'oltp30_ddl.sql "))
            continue;
        out += line + '\n';
    }
    return out;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Compare(const char* name, const QString& ksn, const QString& isql, QByteArray (*make)(const QString&, int), int rows,
             const char* goal)
{
    std::vector<double> ks, is;
    for (int round = 0; round < 3; ++round) {
        // Alternating which tool goes first, so that neither always meets the same state of the machine.
        const bool ksnFirst = round % 2 == 0;
        const double a = ksnFirst ? RunTool(ksn, false, make, rows) : RunTool(isql, true, make, rows);
        const double b = ksnFirst ? RunTool(isql, true, make, rows) : RunTool(ksn, false, make, rows);
        if (a < 0 || b < 0)
            return;
        ks.push_back(ksnFirst ? a : b);
        is.push_back(ksnFirst ? b : a);
    }
    const double k = Median(ks), i = Median(is);
    std::printf("%-9s ksnscript %7.2f s   isql-fb %7.2f s   ratio %.2f (goal: %s)", name, k, i, k / i, goal);
    if (rows > 0)
        std::printf("   ksnscript %.0f rows/s", rows / k);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;
    g_oltpPath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : TestDataFile(QStringLiteral("oltp-emul-01_initial_DDL.sql"));
    const QString ksn = QDir(app.applicationDirPath()).filePath("../src/ksnscript");
    const QString isql = QStandardPaths::findExecutable("isql-fb");
    if (isql.isEmpty() || !QFile::exists(ksn) || !QFile::exists(kEmployee)) {
        std::fprintf(stderr, "needs %s, isql-fb and %s\n", qPrintable(ksn), kEmployee);
        return 1;
    }
    Compare("employee", ksn, isql, Employee, 0, "at most 1.15");
    if (QFile::exists(g_oltpPath))
        Compare("oltp", ksn, isql, Oltp, 0, "at most 1.05");
    else
        std::fprintf(stderr, "oltp skipped: %s not found\n", qPrintable(g_oltpPath));
    Compare("inserts", ksn, isql, ksnbench::InsertScript, rows, "at most 0.85");
    return 0;
}
