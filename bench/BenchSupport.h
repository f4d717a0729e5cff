#pragma once
// What the benchmarks share: a temporary HOME with the process's options store and frame registry, a
// database registered in a list, statements run in their own transactions, a stopwatch, the best of
// several runs and the ratio line each benchmark prints at the end.
//
// Header-only: each bench_*.cpp is a program of its own and links the libraries it needs.
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "core/DBList.h"
#include "core/DataM.h"
#include "core/FrameRegistry.h"
#include "core/Options.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBSQL.h"

namespace ksnbench {

// A temporary HOME for the run: the options store reads and writes below it (the system-wide folder
// does not exist) and the frame registry is empty. Everything goes when the object does.
class BenchHome {
public:
    BenchHome()
    {
        qputenv("HOME", m_dir.path().toUtf8());
        m_frames = std::make_unique<TFrameRegistry>();
        TOptionsStore::Locations where;
        where.Home = m_dir.path();
        where.ExecutableDir = m_dir.path();
        where.SystemDir = FilePath(QStringLiteral("no-system-config"));
        m_store = std::make_unique<TOptionsStore>(where);
    }
    ~BenchHome()
    {
        m_store.reset();
        m_frames.reset();
    }
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;

    QString Path() const { return m_dir.path(); }
    QString FilePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TFrameRegistry> m_frames;
    std::unique_ptr<TOptionsStore> m_store;
};

// Points the data module's queries, transaction and dataset at `db` (what selecting a database does).
inline void BindDataModule(TDM& dm, TIBDatabase& db)
{
    dm.IBTran->SetDefaultDatabase(&db);
    for (TIBSQL* q : {dm.Query, dm.Query2}) {
        q->SetDatabase(&db);
        q->SetTransaction(dm.IBTran);
    }
    dm.IBDs->SetDatabase(&db);
    dm.IBDs->SetTransaction(dm.IBTran);
}

// The script of the INSERT benchmarks: SET SQL DIALECT 3, CREATE DATABASE, a table, SET AUTODDL OFF,
// `rows` INSERTs and one COMMIT. The dialect is set because the script engine creates a database of
// dialect 1 without it (isql-fb one of dialect 3), and the two would not make the same table.
inline QByteArray InsertScript(const QString& database, int rows)
{
    QByteArray s = "set sql dialect 3;\ncreate database '" + database.toUtf8() + "' user 'SYSDBA' password 'masterkey';\n"
                   "create table t (id integer not null primary key, name varchar(40), amount numeric(15,2));\n"
                   "commit;\nSET AUTODDL OFF;\n";
    for (int i = 0; i < rows; ++i)
        s += "insert into t (id, name, amount) values (" + QByteArray::number(i) + ", 'name " + QByteArray::number(i)
             + "', " + QByteArray::number(i) + ".25);\n";
    s += "COMMIT;\n";
    return s;
}

// Adds the database at `path` to `list` as SYSDBA, dialect 3; returns its index.
inline int RegisterDatabase(TDBList& list, const QString& name, const QString& path)
{
    const int index = list.Add(name);
    list.SetDBPath(index, path);
    list.SetUserName(index, QStringLiteral("SYSDBA"));
    list.SetUserPassword(index, QStringLiteral("masterkey"));
    list.SetSQLDialect(index, 3);
    return index;
}

// Runs the statements in transactions of `perTransaction` statements each, committing each.
inline void ExecBatches(TIBDatabase& db, const QStringList& statements, int perTransaction = 1)
{
    for (int from = 0; from < statements.size(); from += perTransaction) {
        TIBTransaction tr(&db);
        tr.StartTransaction();
        for (int i = from; i < qMin(from + perTransaction, int(statements.size())); ++i)
            TIBSQL::ExecuteImmediate(&db, &tr, statements[i].toUtf8());
        tr.Commit();
    }
}

// Runs one statement (PSQL blocks too: no parameter check) in a transaction of its own.
inline void ExecOne(TIBDatabase& db, const QString& sql)
{
    TIBTransaction tr(&db);
    tr.StartTransaction();
    TIBSQL q(&db);
    q.SetTransaction(&tr);
    q.SetParamCheck(false);
    q.SetSQL(sql);
    q.ExecQuery();
    q.Close();
    tr.Commit();
}

// Runs from its creation; Lap() gives the seconds since the start or the last lap and starts again.
class Stopwatch {
public:
    Stopwatch() { m_timer.start(); }
    double Seconds() const { return m_timer.nsecsElapsed() / 1e9; }
    double Ms() const { return m_timer.nsecsElapsed() / 1e6; }
    double Lap()
    {
        const double s = Seconds();
        m_timer.restart();
        return s;
    }
    double LapMs() { return Lap() * 1e3; }

private:
    QElapsedTimer m_timer;
};

// Runs `run` `runs` times (the machine may be busy) and keeps the result of least Total().
template <class F>
auto BestRun(int runs, F&& run) -> decltype(run())
{
    auto best = run();
    for (int i = 1; i < runs; ++i) {
        auto next = run();
        if (next.Total() < best.Total())
            best = next;
    }
    return best;
}

// "ratio <label>: <ratio> (<note>)"
inline void PrintRatio(const char* label, double ratio, const char* note)
{
    std::printf("ratio %s: %.2f (%s)\n", label, ratio, note);
}

} // namespace ksnbench
