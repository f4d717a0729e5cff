#pragma once
// A snapshot of the attachment's per-table operation counters (sequential and indexed reads, inserts,
// updates, deletes), as the server keeps them for each table. Two snapshots taken around a statement
// give what it did: the SQL editor's statistics and the procedure debugger's per-statement counts both
// read them here.
#include <QHash>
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
