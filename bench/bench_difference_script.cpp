// The difference generator alone, without a database: the schema of the extraction benchmark written
// as a script (tables with keys, foreign keys and indices, views, procedures, triggers) against a copy
// changed in a few objects, at three sizes (the first argument is the smallest as a percentage,
// default 100; then twice and four times it). Each size is run three times and the fastest run is
// printed, so that a busy machine disturbs the figures less. Goal: time grows linearly with the schema.
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

#include "model/CompareShared.h"
#include "model/DifferenceScript.h"

namespace {

QByteArray Schema(int percent, bool changed)
{
    const int tables = std::max(2, 500 * percent / 100), views = 300 * percent / 100, procs = 300 * percent / 100,
              triggers = 500 * percent / 100;
    QByteArray s = "SET SQL DIALECT 3;\n";
    for (int i = 0; i < tables; ++i) {
        if (changed && i == tables - 1)
            continue;  // a dropped table
        const QByteArray n = QByteArray::number(i);
        s += "create table T" + n + " (ID integer not null, PARENT integer, NAME varchar(40), AMOUNT numeric(15,2), "
             "CREATED timestamp" + (changed && i == 1 ? ", EXTRA integer" : "") + ", primary key (ID));\n";
        s += "create index IX_T" + n + "_NAME on T" + n + " (NAME);\n";
        if (i > 0)
            s += "alter table T" + n + " add constraint FK_T" + n + " foreign key (PARENT) references T"
                 + QByteArray::number(i - 1) + "(ID);\n";
    }
    if (changed)
        s += "create table T_NEW (ID integer not null primary key);\n";
    for (int i = 0; i < views; ++i)
        s += "create view V" + QByteArray::number(i) + " as select ID, NAME from T" + QByteArray::number(i % tables)
             + " where AMOUNT > " + (changed && i == 0 ? "1" : "0") + ";\n";
    s += "set term ^;\n";
    for (int i = 0; i < procs; ++i)
        s += "create procedure P" + QByteArray::number(i) + " (A integer, B varchar(20)) returns (C integer) as "
             "begin c = a + " + QByteArray::number(i + (changed && i == 0 ? 1 : 0)) + "; suspend; end^\n";
    for (int i = 0; i < triggers; ++i)
        s += "create trigger TR" + QByteArray::number(i) + " for T" + QByteArray::number(i % tables)
             + " active before insert position " + QByteArray::number(i / tables) + " as begin new.AMOUNT = "
             "coalesce(new.AMOUNT, " + (changed && i == 0 ? "1" : "0") + "); end^\n";
    s += "set term ;^\n";
    return s;
}

double Fastest(const QByteArray& a, const QByteArray& b, bool paranoia, qsizetype* size)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        ResetCompareShared();
        QByteArray sa = a, sb = b, out;
        QBuffer source(&sa), target(&sb), output(&out);
        source.open(QIODevice::ReadOnly);
        target.open(QIODevice::ReadOnly);
        output.open(QIODevice::WriteOnly);
        QElapsedTimer t;
        t.start();
        if (paranoia)
            MakeParanoiaDifferenceScript(source, target, output, false);
        else
            MakeDifferenceScript(source, target, output, false);
        best = std::min(best, t.nsecsElapsed() / 1e9);
        *size = out.size();
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int percent = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    for (const int p : {percent, 2 * percent, 4 * percent}) {
        const QByteArray a = Schema(p, false), b = Schema(p, true);
        qsizetype normalSize = 0, paranoiaSize = 0;
        const double normal = Fastest(a, b, false, &normalSize);
        const double paranoia = Fastest(a, b, true, &paranoiaSize);
        std::printf("size %4d%%  scripts %lld bytes  normal %.3f s  paranoia %.3f s  (results %lld / %lld bytes)\n", p,
                    static_cast<long long>(a.size()), normal, paranoia, static_cast<long long>(normalSize),
                    static_cast<long long>(paranoiaSize));
    }
    return 0;
}
