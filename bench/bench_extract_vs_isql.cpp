// Metadata extraction by the engine against Firebird's own isql-fb -x, on the same embedded databases in
// one run; prints the times and the ratio (engine time / isql-fb time; goal <= 1.0):
//   generated - 500 tables with keys and indices, 300 views, 300 procedures, 500 triggers
//               (scaled by the first argument, a percentage);
//   oltp      - the OLTP emulation schema of the shared test data (second argument: its path);
//   data      - 20000 rows with text and binary BLOBs (scaled as the generated schema): the engine's
//               data-only extract against isql-fb reading the same rows with their BLOBs, which is
//               the least any tool that writes them must do.
// Each tool runs twice, alternating; the better time counts.
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "GeneratedSchema.h"
#include "platform/ibx/IBDatabase.h"
#include "tools/ExtractClass.h"

namespace {

double TimeEngine(const QString& db)
{
    QElapsedTimer t;
    t.start();
    EngineExtract(db, eoMetadata | eoIndices | eoKeys | eoNoConnect);
    return t.elapsed() / 1000.0;
}

double TimeIsql(const QString& db)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start("isql-fb", {"-x", db, "-user", "SYSDBA"});
    p.waitForFinished(-1);
    return t.elapsed() / 1000.0;
}

void Compare(const char* label, const QString& db)
{
    double engine = 1e9, isql = 1e9;
    for (int round = 0; round < 2; ++round) {
        engine = std::min(engine, TimeEngine(db));
        isql = std::min(isql, TimeIsql(db));
    }
    std::printf("%-10s engine %.3f s  isql-fb -x %.3f s  ratio %.2f\n", label, engine, isql, engine / isql);
}

void CompareData(const QString& folder, const QString& db, int rows)
{
    const QByteArray build = "create database '" + db.toUtf8() + "' user 'SYSDBA' default character set UTF8;\n"
        "create table B (ID integer not null primary key, NAME varchar(40), TXT blob sub_type 1, BIN blob sub_type 0);\n"
        "set term ^;\nexecute block as declare i integer = 0; begin while (i < " + QByteArray::number(rows) + ") do begin\n"
        "insert into B values (:i, 'row ' || :i, lpad('', 500, 'text ä '), cast(lpad(cast('' as varchar(1) character set octets), 200, x'00FF') as blob sub_type 0));\n"
        "i = i + 1; end end^\nset term ;^\ncommit;\n";
    if (!RunIsql(folder, build)) {
        std::fprintf(stderr, "the data table could not be built\n");
        return;
    }
    const QString select = folder + "/select.sql";
    QFile f(select);
    f.open(QIODevice::WriteOnly);
    f.write("set blob all;\nselect * from B;\n");
    f.close();
    double engine = 1e9, isql = 1e9;
    for (int round = 0; round < 2; ++round) {
        QElapsedTimer t;
        t.start();
        EngineExtract(db, eoDataOnly | eoNoConnect);
        engine = std::min(engine, t.elapsed() / 1000.0);
        t.restart();
        QProcess p;
        p.start("isql-fb", {"-q", "-user", "SYSDBA", "-i", select, db});
        p.waitForFinished(-1);
        isql = std::min(isql, t.elapsed() / 1000.0);
    }
    std::printf("%-10s engine %.3f s  isql-fb select %.3f s  ratio %.2f\n", "data", engine, isql, engine / isql);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int percent = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    QTemporaryDir dir;
    const QString generated = dir.filePath("generated.fdb");
    if (!RunIsql(dir.path(), GeneratedSchema(generated, percent))) {
        std::fprintf(stderr, "the generated schema could not be built\n");
        return 1;
    }
    Compare("generated", generated);
    CompareData(dir.path(), dir.filePath("data.fdb"), 200 * percent);
    if (argc > 2) {
        const QString oltp = dir.filePath("oltp.fdb");
        QFile ddl(QString::fromLocal8Bit(argv[2]));
        if (ddl.open(QIODevice::ReadOnly)
            && RunIsql(dir.path(), "create database '" + oltp.toUtf8() + "' user 'SYSDBA' default character set NONE;\n"
                                       + ddl.readAll(), {"-nod"}))
            Compare("oltp", oltp);
        else
            std::fprintf(stderr, "the OLTP schema could not be built\n");
    }
    return 0;
}
