// The comparer's work on the generated schema of the extraction benchmark against a copy changed in a
// few objects, at two sizes (the first argument is the smaller size as a percentage, default 20; the
// second size is twice it). Prints the time of the two extractions, of parsing both scripts and of the
// difference generation (normal mode), so that growth with the schema can be read off: the goal is
// linear growth.
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "GeneratedSchema.h"
#include "model/CompareShared.h"
#include "model/DDLScriptParser.h"
#include "model/DifferenceScript.h"
#include "platform/ibx/IBDatabase.h"
#include "tools/ExtractClass.h"

namespace {

// The changes of the copy: a dropped and an added table, a new column, a changed view, procedure and
// trigger body.
QByteArray Changes(int percent)
{
    const int tables = 500 * percent / 100;
    const QByteArray last = QByteArray::number(tables - 1);
    return "alter table T1 add EXTRA integer;\n"
           "create table T_NEW (ID integer not null primary key);\n"
           "drop table T" + last + ";\n"
           "recreate view V0 as select ID from T0 where AMOUNT > 1;\n"
           "set term ^;\n"
           "alter procedure P0 (A integer, B varchar(20)) returns (C integer) as begin c = a * 2; suspend; end^\n"
           "alter trigger TR0 as begin new.AMOUNT = coalesce(new.AMOUNT, 1); end^\n"
           "set term ;^\ncommit;\n";
}

QStringList Lines(const QByteArray& script)
{
    return QString::fromLatin1(script).split(QStringLiteral("\r\n"));
}

bool Measure(int percent)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.fdb"), b = dir.filePath("b.fdb");
    if (!RunIsql(dir.path(), GeneratedSchema(a, percent))
        || !RunIsql(dir.path(), GeneratedSchema(b, percent) + Changes(percent))) {
        std::fprintf(stderr, "the generated schemas could not be built\n");
        return false;
    }
    QElapsedTimer t;
    t.start();
    const quint16 options = eoIndices | eoKeys | eoPasswords | eoMetadata;
    QByteArray sa = EngineExtract(a, options), sb = EngineExtract(b, options);
    const double extraction = t.elapsed() / 1000.0;

    // The fastest of three runs each, so that a busy machine disturbs the figures less; the generation
    // is the whole run less the parsing it includes.
    double parsing = 1e9, whole = 1e9;
    QByteArray result;
    for (int run = 0; run < 3; ++run) {
        t.restart();
        TBaseRecord ra, rb;
        ParseDDLScript(Lines(sa), ra);
        ParseDDLScript(Lines(sb), rb);
        parsing = std::min(parsing, t.nsecsElapsed() / 1e9);

        ResetCompareShared();
        result.clear();
        QBuffer source(&sa), target(&sb), output(&result);
        source.open(QIODevice::ReadOnly);
        target.open(QIODevice::ReadOnly);
        output.open(QIODevice::WriteOnly);
        t.restart();
        MakeDifferenceScript(source, target, output, false);
        whole = std::min(whole, t.nsecsElapsed() / 1e9);
    }
    std::printf("size %3d%%  extractions %.3f s  parsing %.3f s  generation %.3f s  (script %lld bytes)\n", percent,
                extraction, parsing, std::max(0.0, whole - parsing), static_cast<long long>(result.size()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int percent = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    return Measure(percent) && Measure(2 * percent) ? 0 : 1;
}
