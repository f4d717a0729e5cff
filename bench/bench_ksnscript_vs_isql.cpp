// ksnscript against Firebird's own isql-fb on the same work, each on a fresh embedded database, in one
// run; prints the times and the ratio (ksnscript time / isql-fb time; goal <= 1.0):
//   employee - the employee example script of Debian's firebird3.0-examples, without its first line
//              (a "--" comment neither tool needs); its CREATE DATABASE names the fresh file with USER and
//              PASSWORD, which ksnscript's CREATE DATABASE requires;
//   inserts  - 100,000 INSERT statements after SET AUTODDL OFF, ending with COMMIT.
// Each tool runs twice, alternating; the better time counts.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "BenchSupport.h"

namespace {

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

void Compare(const char* name, const QString& ksn, const QString& isql, QByteArray (*make)(const QString&, int), int rows)
{
    double k = 1e99, i = 1e99;
    for (int round = 0; round < 2; ++round) {
        const double a = round == 0 ? RunTool(ksn, false, make, rows) : RunTool(isql, true, make, rows);
        const double b = round == 0 ? RunTool(isql, true, make, rows) : RunTool(ksn, false, make, rows);
        if (a < 0 || b < 0)
            return;
        (round == 0 ? k : i) = std::min(round == 0 ? k : i, a);
        (round == 0 ? i : k) = std::min(round == 0 ? i : k, b);
    }
    std::printf("%-9s ksnscript %7.2f s   isql-fb %7.2f s   ratio %.2f", name, k, i, k / i);
    if (rows > 0)
        std::printf("   ksnscript %.0f rows/s", rows / k);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;
    const QString ksn = QDir(app.applicationDirPath()).filePath("../src/ksnscript");
    const QString isql = QStandardPaths::findExecutable("isql-fb");
    if (isql.isEmpty() || !QFile::exists(ksn) || !QFile::exists(kEmployee)) {
        std::fprintf(stderr, "needs %s, isql-fb and %s\n", qPrintable(ksn), kEmployee);
        return 1;
    }
    Compare("employee", ksn, isql, Employee, 0);
    Compare("inserts", ksn, isql, ksnbench::InsertScript, rows);
    return 0;
}
