#pragma once
// TIBTable: the rows of one table or view, read-only, as a Qt item model for grids. It reads on demand
// (TIBDataSet::FetchChunk rows at a time as a view scrolls), so opening a large table costs one chunk.
// The caller gives the database and a transaction, which must stay active while the table is open.
#include <QString>

#include "IBDataSet.h"

class TIBTable : public TIBDataSet {
    Q_OBJECT
public:
    explicit TIBTable(QObject* parent = nullptr);

    // The name as the system tables store it (exact letter case, no quotes).
    QString TableName() const { return m_tableName; }
    void SetTableName(const QString& name);
    bool ReadOnly() const { return true; }

    // Selects every column of the table; raises EIBError when the table is missing or unreadable.
    void Open();
    void Close() { TIBDataSet::Close(); }

    // The SELECT text for a stored name: double-quoted (inner quotes doubled) in dialect 3, where a
    // quoted name means exactly the stored one; bare in dialect 1, which has no quoted names.
    static QString SelectText(const QString& tableName, int dialect);

    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QString m_tableName;
};
