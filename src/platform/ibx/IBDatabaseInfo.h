#pragma once
// TIBDatabaseInfo: facts about an attached database and the operation counts of the attachment.
#include <QString>
#include <QStringList>

class TIBDatabase;

class TIBDatabaseInfo {
public:
    explicit TIBDatabaseInfo(TIBDatabase* db = nullptr) : m_database(db) {}
    TIBDatabase* Database() const { return m_database; }
    void SetDatabase(TIBDatabase* db) { m_database = db; }

    QString Version();          // e.g. "LI-V3.0.11.33637 Firebird 3.0"
    QString FirebirdVersion();  // e.g. "LI-V3.0.11.33637 Firebird 3.0"
    int ODSMajorVersion();
    int ODSMinorVersion();
    int PageSize();
    int DBSQLDialect();
    QString DBFileName();
    int Allocation();           // pages allocated
    int BaseLevel();
    bool ForcedWrites();
    int SweepInterval();
    bool ReadOnly();
    int NumBuffers();
    qint64 CurrentMemory();
    qint64 MaxMemory();
    // Pages allocated times the page size, in bytes (64-bit: databases pass 2 GB).
    qint64 DatabaseSize();
    // Page counters of this attachment: pages read from and written to disk, reads (fetches) and
    // writes (marks) of pages in the memory buffers.
    qint64 Reads();
    qint64 Writes();
    qint64 Fetches();
    qint64 Marks();

    // Per-table operation counts of this attachment, one line per table: "relation id=count".
    QStringList ReadIdxCount();
    QStringList ReadSeqCount();
    QStringList InsertCount();
    QStringList UpdateCount();
    QStringList DeleteCount();

private:
    QByteArray Request(char item);
    QStringList Counts(char item);
    TIBDatabase* m_database;
};
