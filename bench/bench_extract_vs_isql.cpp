// Metadata extraction by the engine against Firebird's own isql-fb -x, on the same embedded databases in
// one run; prints the times and the ratio (engine time / isql-fb time; goal <= 1.0):
//   generated - 500 tables with keys and indices, 300 views, 300 procedures, 500 triggers
//               (scaled by the first argument, a percentage);
//   oltp      - the OLTP emulation schema of the shared test data (second argument: its path).
// Metadata only. Each tool runs twice, alternating; the better time counts.
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "platform/ibx/IBDatabase.h"
#include "tools/ExtractClass.h"

namespace {

QByteArray GeneratedSchema(const QString& db, int percent)
{
    const int tables = 500 * percent / 100, views = 300 * percent / 100, procs = 300 * percent / 100,
              triggers = 500 * percent / 100;
    QByteArray s = "create database '" + db.toUtf8() + "' user 'SYSDBA' password 'masterkey';\n";
    for (int i = 0; i < tables; ++i) {
        const QByteArray n = QByteArray::number(i);
        s += "create table T" + n + " (ID integer not null primary key, PARENT integer, NAME varchar(40), AMOUNT numeric(15,2), CREATED timestamp);\n";
        s += "create index IX_T" + n + "_NAME on T" + n + " (NAME);\n";
        if (i > 0)
            s += "alter table T" + n + " add constraint FK_T" + n + " foreign key (PARENT) references T" + QByteArray::number(i - 1) + "(ID);\n";
    }
    for (int i = 0; i < views; ++i)
        s += "create view V" + QByteArray::number(i) + " as select ID, NAME from T" + QByteArray::number(i % std::max(tables, 1)) + " where AMOUNT > 0;\n";
    s += "set term ^;\n";
    for (int i = 0; i < procs; ++i)
        s += "create procedure P" + QByteArray::number(i) + " (A integer, B varchar(20)) returns (C integer) as begin c = a + "
             + QByteArray::number(i) + "; suspend; end^\n";
    for (int i = 0; i < triggers; ++i)
        s += "create trigger TR" + QByteArray::number(i) + " for T" + QByteArray::number(i % std::max(tables, 1))
             + " active before insert position " + QByteArray::number(i / std::max(tables, 1)) + " as begin new.AMOUNT = coalesce(new.AMOUNT, 0); end^\n";
    s += "set term ;^\ncommit;\n";
    return s;
}

bool RunIsql(const QString& folder, const QByteArray& script, const QStringList& extra = {})
{
    const QString file = folder + "/schema.sql";
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(script);
    f.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("isql-fb", QStringList{"-q", "-user", "SYSDBA"} + extra + QStringList{"-i", file});
    p.waitForFinished(-1);
    return p.exitCode() == 0;
}

double TimeEngine(const QString& db)
{
    QElapsedTimer t;
    t.start();
    TIBDatabase d;
    d.SetDatabaseName(db);
    d.SetParams({"user_name=SYSDBA"});
    d.SetLoginPrompt(false);
    d.Open();
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    TExtractMetadata e(&out);
    e.ExtractOptions = eoMetadata | eoIndices | eoKeys | eoNoConnect;
    TExtractSource s;
    s.ConnectionString = db;
    e.SetSource(&d, s);
    e.LoadObjectList();
    e.Extract(";", 3, TKeywords());
    d.Close();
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
