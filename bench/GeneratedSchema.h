#pragma once
// The generated schema of the extraction benchmarks: 500 tables with keys and indices, 300 views,
// 300 procedures and 500 triggers at 100 percent, the isql-fb run that builds it, and the engine's
// extraction of a database file.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QBuffer>
#include <algorithm>

#include "platform/ibx/IBDatabase.h"
#include "tools/ExtractClass.h"

inline QByteArray GeneratedSchema(const QString& db, int percent)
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

inline bool RunIsql(const QString& folder, const QByteArray& script, const QStringList& extra = {})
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

// Builds the generated schema at `percent` in a fresh database at `path` without forced writes (which
// only makes building it quicker: a schema of 5,000 tables takes minutes otherwise).
inline bool BuildGeneratedSchema(const QString& folder, const QString& path, int percent)
{
    const QByteArray script = GeneratedSchema(path, percent);
    const qsizetype firstLine = script.indexOf('\n') + 1;
    return RunIsql(folder, script.left(firstLine))
           && QProcess::execute(QStringLiteral("gfix"), {"-write", "async", "-user", "SYSDBA", path}) == 0
           && RunIsql(folder, script.mid(firstLine), {path});
}

// The engine's script of a database file (embedded, SYSDBA) with the given options.
inline QByteArray EngineExtract(const QString& db, quint16 options)
{
    TIBDatabase d;
    d.SetDatabaseName(db);
    d.SetParams({"user_name=SYSDBA"});
    d.SetLoginPrompt(false);
    d.Open();
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    TExtractMetadata e(&out);
    e.ExtractOptions = options;
    TExtractSource s;
    s.ConnectionString = db;
    e.SetSource(&d, s);
    e.LoadObjectList();
    e.Extract(";", 3, TKeywords());
    d.Close();
    return out.data();
}
