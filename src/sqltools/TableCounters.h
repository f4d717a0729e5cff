#pragma once
// A snapshot of the attachment's per-table operation counters (sequential and indexed reads, inserts,
// updates, deletes), as the server keeps them for each table. Two snapshots taken around a statement
// give what it did: the SQL editor's statistics and the procedure debugger's per-statement counts both
// read them here.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <array>

class TIBDatabase;

enum TTableCounterKind { tcSeqReads = 0, tcIdxReads = 1, tcInserts = 2, tcUpdates = 3, tcDeletes = 4 };

struct TTableCounters {
    // Per kind: table id -> count.
    std::array<QHash<int, qint64>, 5> Counts;

    // Reads the five counter lists of the attachment (raises EIBError when it cannot).
    static TTableCounters Take(TIBDatabase* db);
    qint64 Sum(int kind) const;
    qint64 Count(int kind, int tableId) const { return Counts[kind].value(tableId); }
};

// Sum of the "after" counts of a kind minus the sum of the "before" counts.
qint64 CounterDelta(const TTableCounters& before, const TTableCounters& after, int kind);

// One table's counter that changed between two snapshots.
struct TCounterChange {
    int Kind = 0;
    int TableId = 0;
    qint64 Value = 0;
};
// The per-table counters of `after` that differ from `before`, by kind, then by table id: a table
// missing from `before` gives its whole count, an equal count gives nothing.
QList<TCounterChange> CounterChanges(const TTableCounters& before, const TTableCounters& after);

// Everything a statement's statistics need, read once before and once after it: the per-table
// counters, the attachment's page counters and the moment it was taken.
struct TStatisticsSnapshot {
    TTableCounters Tables;
    qint64 PageReads = 0;
    qint64 PageWrites = 0;
    qint64 Fetches = 0;
    qint64 Marks = 0;
    QDateTime Time;

    // Before a statement the time is taken last, after it first, so the counters' own reading stays
    // out of the measured time. Raises EIBError when the counters cannot be read.
    static TStatisticsSnapshot Before(TIBDatabase* db);
    static TStatisticsSnapshot After(TIBDatabase* db);
};

// Milliseconds from one snapshot to the next (over midnight too).
qint64 ElapsedMs(const TStatisticsSnapshot& before, const TStatisticsSnapshot& after);

// The name of a table by its relation id, in a short transaction of its own; empty when there is none.
QString RelationNameById(TIBDatabase* db, int relationId);
