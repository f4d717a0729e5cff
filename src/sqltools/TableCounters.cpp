#include "TableCounters.h"

#include "platform/ibx/IBDatabaseInfo.h"
#include "platform/ibx/IBSQL.h"

#include <algorithm>

namespace {
TTableCounters ReadTableCounters(TIBDatabase* db)
{
    TIBDatabaseInfo info(db);
    const QStringList lists[5] = {info.ReadSeqCount(), info.ReadIdxCount(), info.InsertCount(), info.UpdateCount(),
                                  info.DeleteCount()};
    TTableCounters c;
    for (int kind = 0; kind < 5; ++kind)
        for (const QString& line : lists[kind]) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq > 0)
                c.Counts[kind][line.left(eq).toInt()] = line.mid(eq + 1).toLongLong();
        }
    return c;
}
} // namespace

TTableCounters TTableCounters::Take(TIBDatabase* db)
{
    // Over the network the client library takes an open cursor's read-ahead in before it sends the
    // next request for information on the attachment. When that read-ahead ended in an error of the
    // server (a row the connection's character set cannot carry), the request fails with a made-up
    // "Invalid clumplet buffer structure" (measured on Firebird 3, with the row 500 rows past the
    // request); the read-ahead is taken in by then, so the next request is answered, and the cursor
    // still reports its own error at its row.
    try {
        return ReadTableCounters(db);
    } catch (const EIBError&) {
        return ReadTableCounters(db);
    }
}

qint64 TTableCounters::Sum(int kind) const
{
    qint64 s = 0;
    for (qint64 v : Counts[kind])
        s += v;
    return s;
}

qint64 CounterDelta(const TTableCounters& before, const TTableCounters& after, int kind)
{
    return after.Sum(kind) - before.Sum(kind);
}

QList<TCounterChange> CounterChanges(const TTableCounters& before, const TTableCounters& after)
{
    QList<TCounterChange> changes;
    for (int kind = 0; kind < 5; ++kind) {
        QList<int> ids = after.Counts[kind].keys();
        std::sort(ids.begin(), ids.end());
        for (int id : ids) {
            const qint64 now = after.Counts[kind].value(id);
            const auto was = before.Counts[kind].constFind(id);
            const qint64 value = was == before.Counts[kind].cend() ? now : now - *was;
            if (value != 0 || was == before.Counts[kind].cend())
                changes.append({kind, id, value});
        }
    }
    return changes;
}

namespace {
void ReadPageCounters(TIBDatabase* db, TStatisticsSnapshot& s)
{
    TIBDatabaseInfo info(db);
    s.Tables = TTableCounters::Take(db);
    s.PageReads = info.Reads();
    s.PageWrites = info.Writes();
    s.Fetches = info.Fetches();
    s.Marks = info.Marks();
}
} // namespace

TStatisticsSnapshot TStatisticsSnapshot::Before(TIBDatabase* db)
{
    TStatisticsSnapshot s;
    ReadPageCounters(db, s);
    s.Time = QDateTime::currentDateTime();
    return s;
}

TStatisticsSnapshot TStatisticsSnapshot::After(TIBDatabase* db)
{
    TStatisticsSnapshot s;
    s.Time = QDateTime::currentDateTime();
    ReadPageCounters(db, s);
    return s;
}

qint64 ElapsedMs(const TStatisticsSnapshot& before, const TStatisticsSnapshot& after)
{
    if (!before.Time.isValid() || !after.Time.isValid())
        return 0;
    return before.Time.msecsTo(after.Time);
}

QString RelationNameById(TIBDatabase* db, int relationId)
{
    TIBTransaction tr(db);
    tr.StartTransaction();
    QString name;
    try {
        TIBSQL q(db);
        q.SetTransaction(&tr);
        q.SetSQL(QStringLiteral("select rdb$relation_name from rdb$relations where rdb$relation_id = :id"));
        q.ParamByName(QStringLiteral("id")).SetAsInteger(relationId);
        q.ExecQuery();
        if (!q.Eof())
            name = q.Field(0).AsString().trimmed();
        q.Close();
    } catch (...) {
        tr.Rollback();
        throw;
    }
    tr.Commit();
    return name;
}
