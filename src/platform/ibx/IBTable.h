#pragma once
// TIBTable: the rows of one table or view as a Qt item model for grids. It reads on demand
// (TIBDataSet::FetchChunk rows at a time as a view scrolls), so opening a large table costs one chunk.
// The caller gives the database and a transaction, which must stay active while the table is open.
//
// Read-only by default. Made writable (SetReadOnly(false)), it also reads each row's RDB$DB_KEY (a last
// column that views do not show) and writes changes back: an insert by INSERT, an update and a delete
// by the row's RDB$DB_KEY, every value as a parameter. After a write the row is read again from the
// server (defaults, triggers and computed columns included); a write the server refuses raises
// EIBError and leaves the buffered row as it was. Committing is the caller's: the transaction's
// CommitRetaining keeps the open cursor.
//
// A row written here while the cursor still has rows to read may come again from the cursor: the
// transaction sees its own rows, and a new row stored behind the rows read so far is read once the
// cursor gets there. Such a row is already shown (where the user entered it), so it is dropped from
// what the cursor brings, by its RDB$DB_KEY.
//
// The sort is (column, descending) pairs, sent to the server as ORDER BY when the table opens.
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>

#include "IBDataSet.h"

class TIBTable : public TIBDataSet {
    Q_OBJECT
public:
    using TSortField = QPair<QString, bool>;   // stored column name, descending

    explicit TIBTable(QObject* parent = nullptr);

    // The name as the system tables store it (exact letter case, no quotes).
    QString TableName() const { return m_tableName; }
    void SetTableName(const QString& name);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    const QList<TSortField>& SortFields() const { return m_sort; }
    // Takes effect at the next Open (Reopen applies it at once).
    void SetSortFields(const QList<TSortField>& fields) { m_sort = fields; }

    // Selects every column of the table; raises EIBError when the table is missing or unreadable. A
    // row the server cannot give ends the rows: the rows before it are shown, and FetchError tells.
    void Open();
    void Close();
    void Reopen();

    // Columns the grid shows (the row key is not one of them).
    int DataFieldCount() const;

    // Writes the changed columns of a row (column index -> value; a null QVariant writes NULL).
    void UpdateRow(int row, const QMap<int, QVariant>& changes);
    // Inserts a row with the given columns; returns its index (it is appended to the buffer).
    int InsertRow(const QMap<int, QVariant>& values);
    // Deletes the row; the pending new row (below) is only dropped.
    void DeleteRow(int row);

    // A new row as the user enters it: BeginInsert shows an empty row at `row` (0..RecordCount) that is
    // not written yet; edits of it (setData, UpdateRow) are kept with it. PostInsert writes it by one
    // INSERT and shows the row as the server stored it; when the server refuses, it raises EIBError
    // and the row stays pending with every value entered. CancelInsert drops it. One at a time: a
    // second BeginInsert while one is pending returns the pending row.
    int BeginInsert(int row);
    bool Inserting() const { return m_insertRow >= 0; }
    int InsertingRow() const { return m_insertRow; }
    // True once a value was entered into the pending new row (a NULL entered counts).
    bool InsertEdited() const { return m_insertRow >= 0 && !m_insertValues.isEmpty(); }
    void PostInsert();
    void CancelInsert();

    // The SELECT text for a stored name: double-quoted (inner quotes doubled) in dialect 3, where a
    // quoted name means exactly the stored one; bare in dialect 1, which has no quoted names.
    static QString SelectText(const QString& tableName, int dialect);
    static QString QuotedName(const QString& name, int dialect);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

protected:
    void TakeFetchedRows(QList<QList<QVariant>>& rows, QList<QStringList>& texts, QList<QList<int>>& undecodable) override;

private:
    int Dialect() const;
    QByteArray RowKey(int row) const;
    // Reads the row of that key: values and texts of every column, key included.
    bool ReadRow(const QByteArray& key, QList<QVariant>& values, QStringList& texts, QList<int>& undecodable);
    void RequireWritable() const;
    // Runs the INSERT of those columns and reads the new row back; false when it cannot be read.
    bool WriteInsert(const QMap<int, QVariant>& values, QList<QVariant>& rowValues, QStringList& texts,
                     QList<int>& undecodable);

    QString m_tableName;
    bool m_readOnly = true;
    QList<TSortField> m_sort;
    int m_insertRow = -1;
    QMap<int, QVariant> m_insertValues;
    // Keys of the rows inserted here that the open cursor may still bring (see the class comment).
    QSet<QByteArray> m_insertedKeys;
};
