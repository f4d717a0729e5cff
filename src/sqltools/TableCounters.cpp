#include "TableCounters.h"

#include "platform/ibx/IBDatabaseInfo.h"

TTableCounters TTableCounters::Take(TIBDatabase* db)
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
