#pragma once
// Checks of a table's rows before the table compile changes the table. The compile works in steps
// that are committed one by one (constraints dropped, the table altered, constraints created, the
// migration script section by section); a step the server refuses for the data would leave the steps
// before it done. So the data is read first, with nothing changed: a new primary key must find no
// NULL and no repeated values, a new foreign key a parent row for every row that has no NULL in it,
// a column changed with "Keep data" must take every value of the old one (conversion, length, NOT
// NULL), and the keys over it must still hold when its values are converted. Each problem is one
// sentence for the user that names the rows (by the table's primary key when it has one, else by the
// values) with the first few of them.
//
// Runs on the data module's current database and transaction; raises what the server raises.
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class TIBDatabase;

class TTableDataCheck {
public:
    // While it lives, the checks of this thread read on Database (an attachment of the thread's own)
    // instead of the data module's current database.
    class TOwnDatabase {
    public:
        explicit TOwnDatabase(TIBDatabase* Database);
        ~TOwnDatabase();
        TOwnDatabase(const TOwnDatabase&) = delete;
        TOwnDatabase& operator=(const TOwnDatabase&) = delete;

    private:
        TIBDatabase* m_previous;
    };
    // From any thread: every query of the checks that begins while it is on raises EMessageError
    // ("stopped"); a query under way is broken off by cancelling its attachment.
    static void RequestStop(bool On);
    // Tests only: called before each query of the checks (its text), on the thread that runs them.
    static std::function<void(const QString& sql)> BeforeQuery;

    // Table: the stored table name. RowKey: stored names of the columns that name a row in the
    // messages (the primary key the table has now); empty: rows are named by their values.
    TTableDataCheck(const QString& Table, const QStringList& RowKey) : m_table(Table), m_rowKey(RowKey) {}

    // The column Column (stored name) is to hold the type NewType (type text with character set, or a
    // domain; empty: no conversion check) and, when NotNull, no NULL. Shown is the name the user knows.
    QStringList CheckColumn(const QString& Column, const QString& Shown, const QString& NewType, bool NotNull);
    // A primary key KeyName over Columns (stored names): no NULL, no value twice.
    QStringList CheckKey(const QString& KeyName, const QStringList& Columns);
    // A foreign key KeyName over Columns referencing RefColumns of RefTable (stored names): every row
    // without a NULL in Columns has its parent, as the server checks when it creates the key.
    QStringList CheckForeignKey(const QString& KeyName, const QStringList& Columns, const QString& RefTable,
                                const QStringList& RefColumns);

    // How the values of a column are converted: the new type (type text with character set, or a
    // domain) and the collation that compares them after it (empty: the type's own).
    struct TConversion {
        QString Type;
        QString Collation;
    };
    // The primary key, unique constraints and unique indices of the table over a column of Converted
    // (stored name and its conversion): the rows whose values the conversion makes equal in one of them.
    QStringList CheckConvertedKeys(const QMap<QString, TConversion>& Converted);
    // The foreign keys over a column of Converted, the table's own and those of other tables that
    // reference it: the rows that would find no parent row once the values are converted.
    QStringList CheckConvertedForeignKeys(const QMap<QString, TConversion>& Converted);
    // The foreign keys over a column of Converted, the table's own and those of other tables that
    // reference it, whose two sides the server will no longer pair once converted: it refuses such a
    // key only when the key is created again at the end of the change.
    QStringList CheckConvertedKeyTypes(const QMap<QString, TConversion>& Converted);
    // The kind of index key of a column type (its rdb$field_type, character set id and collation name):
    // the server pairs two columns in a foreign key when their kinds are equal.
    static QString KeyKind(int FieldType, int CharsetId, const QString& Collation);
    // The checks of the table that name a column of Converted: the rows whose converted values break
    // them (the server does not read the rows when it creates a check again).
    QStringList CheckConvertedChecks(const QMap<QString, TConversion>& Converted);

    // The columns of the table's primary key now (stored names, in key order); empty when it has none.
    static QStringList PrimaryKeyColumns(const QString& Table);
    bool HasColumn(const QString& Column);

    // How many rows a message names at most.
    static constexpr int RowsShown = 5;

private:
    struct TForeignKey {
        QString Name, Child, Parent;
        QStringList Columns, RefColumns;
    };
    // The foreign keys of the table and those that reference it, with their columns in key order.
    QList<TForeignKey> ForeignKeysOverTable() const;
    // The kind of index key of a column (KeyKind) and its type as a message names it.
    struct TKeyType {
        QString Kind;
        QString Shown;
    };
    static TKeyType StoredKeyType(const QString& Table, const QString& Column);
    static TKeyType ConvertedKeyType(const TConversion& Conversion);
    QString RowKeyList() const;
    QString RowText(const QStringList& keyValues) const;
    QString NullRows(const QString& Condition, int& Count);
    // The rows that meet Condition: their number, and the first ones named by the row key, with the
    // values of Shown (stored column names) after it.
    QString RowsWhere(const QString& Condition, const QStringList& Shown, int& Count);
    // The query of the rows whose values collide in a key over Columns once converted.
    QString CollidingRowsBlock(const QStringList& Columns, const QMap<QString, TConversion>& Converted) const;
    // One key of CheckConvertedKeys: the sentence naming its colliding rows; empty when none collide.
    QStringList ConvertedKeyProblem(const QString& Key, const QStringList& Columns,
                                    const QMap<QString, TConversion>& Converted);

    // The value of Column (stored name) of Alias once converted: a cast to the new type in its
    // collation; the column itself when it is not converted.
    static QString ConvertedValue(const QString& Alias, const QString& Column, const QMap<QString, TConversion>& Converted);
    static QString OrphanCondition(const QString& ChildAlias, const QStringList& Columns, const QString& RefTable,
                                   const QStringList& RefColumns, const QMap<QString, TConversion>& Child,
                                   const QMap<QString, TConversion>& Parent, const QSet<QString>& BareParent = {});
    // Whether the cast of Column (stored name) of Table to the conversion's type keeps every value as it
    // is, so that comparing the column as stored gives the same answer as comparing the cast.
    static bool CastKeepsValue(const QString& Table, const QString& Column, const TConversion& Conversion);
    // The field type (and scale) of a cast to the conversion's type, as the server describes it.
    static int CastTypeOf(const TConversion& Conversion, int* Scale = nullptr);
    // "a, b and more" of the first rows of a query whose columns are the row key, then Shown values.
    QString NamedRows(const QList<QStringList>& Rows, const QStringList& Shown) const;

    QString m_table;
    QStringList m_rowKey;
};
