#pragma once
// The Dependencies page's content: the objects that depend on a table and the objects the table depends
// on, read from the system tables of the data module's current database, grouped by kind as the two
// trees show them. The table name goes to the server as a parameter.
//
// Firebird 3 also records expression indices (type 6), functions (15) and packages (18, 19): they get
// groups of their own. A computed column (type 3) counts for the table that holds it; it says nothing
// about the table itself. Column nodes hang only under the object of their own row.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct TDependencyObject {
    QString Name;
    QStringList Columns;
};

struct TDependencyGroup {
    QString Caption;
    int ImageIndex = -1;
    QList<TDependencyObject> Objects;
};

struct TTableDependencies {
    QList<TDependencyGroup> Dependents;     // objects that depend on the table
    QList<TDependencyGroup> DependsOn;      // objects the table depends on
};

// Raises the server's error; the transaction it started is rolled back. betweenQueries, when given, runs
// after each of the six queries (the window processes its pending paint events there).
TTableDependencies LoadTableDependencies(const QString& tableName,
                                         const std::function<void()>& betweenQueries = {});
