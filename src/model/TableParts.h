#pragma once
// The parts of one table that the explorer lists under a table node: its columns with their type texts,
// its triggers, indices and foreign keys, read from the system tables of the data module's current
// database. The table name goes to the server as a parameter, so any name (one holding a quote
// included) is looked up exactly. Each load runs in a transaction of its own unless one is running.
#include <QList>
#include <QString>
#include <QStringList>

namespace model {

struct TTableFieldPart {
    QString Name;
    QString TypeText;       // FieldTypeToSQL of the column's domain, in the connection's dialect
    bool PrimaryKey = false;
};

struct TTableTriggerPart {
    QString Name;
    qint64 Type = 0;        // RDB$TRIGGER_TYPE
    bool Inactive = false;
    // The explorer's six action slots (0 Before Insert ... 5 After Delete) the trigger belongs to: one
    // per action of a multi-action trigger, none for a database or DDL trigger.
    QList<int> ActionSlots() const;
};

struct TTableIndexPart {
    QString Name;
    bool Inactive = false;
};

QList<TTableFieldPart> LoadTableFields(const QString& table);
// In name order; check-constraint triggers are left out.
QList<TTableTriggerPart> LoadTableTriggers(const QString& table);
QList<TTableIndexPart> LoadTableIndices(const QString& table);
QStringList LoadTableForeignKeys(const QString& table);

} // namespace model
