#pragma once
// The checks the field, key, index, unique and check dialogs run on OK, and the foreign-key dialog's
// candidate lists, without widgets. A check returns the message of the first rule that fails, or an
// empty text when the values pass.
#include <QString>
#include <QStringList>

class TTableUniqueList;

// What the field dialog's OK check looks at. TypePosition is the selected position of the type list
// (-1 for none); positions 2 and 3 take a size, 4 and 5 a precision and a scale.
struct TFieldDialogInput {
    QString Name;
    int TypePosition = -1;
    bool DomainSelected = false;
    QString Size = {};
    QString Precision = {};
    QString Scale = {};
    // The computed-by memo holds an expression: the column takes its type from it.
    bool Computed = false;
};

QString CheckFieldDialog(const TFieldDialogInput& input);

enum class TNamedDialog { ForeignKey, Index, Unique, Check };

// The name rules of the four constraint dialogs: an empty name (blanks ignored), then, outside
// dialect 3, a name that is not a plain identifier.
QString CheckConstraintName(TNamedDialog dialog, const QString& name, int sqlDialect);

// The foreign-key dialog's further checks (after the name): a referenced table and at least one column.
QString CheckForeignKeySelection(const QString& refTable, const QStringList& fields);

// The foreign-key dialog's OK button: name, columns, referenced table and constraint all set.
bool ForeignKeyComplete(const QString& name, const QStringList& fields, const QString& refTable,
                        const QString& refConstraint);

// Candidate lists from the database's key segments, each distinct and in the order of the keys; the
// referenced tables leave out the server's own (RDB$, MON$, SEC$).
QStringList KeyTables(const TTableUniqueList& keys);
QStringList KeyConstraints(const TTableUniqueList& keys, const QString& table);
QStringList KeyColumns(const TTableUniqueList& keys, const QString& table, const QString& constraint);

// Keeps the digits of a text (what the size fields accept, typed or pasted).
QString DigitsOnly(const QString& text);
