#pragma once
// TTableChanges: what the table editor records while the user edits a table, without a widget. Five
// in-memory row sets hold the columns (MT) and the foreign keys, indices, unique and check constraints
// (FKTable, ITable, UTable, CTable); every row carries a change state that the compile turns into DDL.
// The constraint commands keep the table definition (SQLObject, not owned) in step, so that its DDL
// shows the table as edited; the column commands leave the definition's column list to StoreToObject.
//
// Rows also carry what the dialogs cannot show and hand it back unchanged: a column's identity flag
// and an index's COMPUTED BY expression. An expression index can be dropped but not edited.
//
// The window asks its questions (drop? activate?) and calls the command afterwards; every command that
// changes something emits Modified.
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/memdata/MemData.h"

class TSQLTable;
class TSQLObject;

// Values of the State column.
enum TTableRowState : int {
    trsUnchanged = 0,
    trsNew = 1,
    trsChanged = 2,
    trsDropped = 3,
    trsKeepData = 4,        // column changed with "Keep data" (column rows only)
    trsDescription = 5      // only the description changed (column rows only)
};

// The field dialog's values for one column.
struct TFieldValues {
    QString FieldName;
    QString DataType;       // composed type text or domain name; ignored for a computed column
    bool IsNull = true;
    QString DefaultString;
    QString CheckString;
    QString ArrayString;
    QString CharsetName;
    QString CollationName;
    QString ComputedBy;
    QString Description;
    bool KeepData = false;
};

struct TForeignKeyValues {
    QString Name;
    QStringList Fields;     // referencing columns in order
    QString RefTable;
    QString RefConstraint;
    QStringList RefFields;
    QString UpdateAction;
    QString DeleteAction;
};

struct TIndexValues {
    QString Name;
    QStringList Fields;
    bool Unique = false;
    bool Desc = false;
    bool Active = true;
};

struct TUniqueValues {
    QString Name;
    QStringList Fields;
};

struct TCheckValues {
    QString Name;
    QString Text;
};

enum class TConstraintKind { ForeignKey, Index, Unique, Check };

// Rows waiting for a compile, over the five row sets: Fields counts the columns that stay (not
// dropped); Changed takes the states 2, 4 and 5.
struct TChangeCounts {
    int Fields = 0;
    int New = 0;
    int Changed = 0;
    int Dropped = 0;
};

class TTableChanges : public QObject {
    Q_OBJECT
public:
    explicit TTableChanges(TSQLTable* table, QObject* parent = nullptr);
    ~TTableChanges() override;

    TSQLTable* SQLObject;
    TdxMemData* MT;
    TdxMemData* FKTable;
    TdxMemData* ITable;
    TdxMemData* UTable;
    TdxMemData* CTable;
    TdxMemData* CopyMT;
    // The table had no primary key columns when it was loaded.
    bool HadNoPrimaryKey = true;

    // State of the current row of a row set (an empty state counts as 0).
    static int RowState(const TdxMemData* set);
    TdxMemData* ConstraintSet(TConstraintKind kind) const;

    // Empties every row set and fills them from SQLObject (states 0).
    void Load();
    TChangeCounts CountChanges() const;
    // Column names of MT in row order, dropped rows included; the current row is kept.
    QStringList ListFieldNames() const;

    // Columns ---------------------------------------------------------------------------------------
    // New Field: a name equal to a row's name, ignoring letter case.
    bool NewFieldNameTaken(const QString& name) const;
    // Duplicate Field: a name equal (exactly) to a column of SQLObject or to a row's name.
    bool DuplicateNameTaken(const QString& name) const;
    // Appends a row in state 1 (the caller checked the name).
    void NewField(const TFieldValues& values);
    // The current row as the field dialog shows it (a domain type is cut before its "<").
    TFieldValues FieldValues() const;
    // Takes the dialog's result into the current row by the two change flags; false when nothing changed.
    bool EditField(const TFieldValues& values, bool definitionChanged, bool descriptionChanged);
    // Drop Field after the question: a new row is deleted, any other gets state 3.
    void DropField();
    // Undoes the drop of a row in state 3 (no question); false when the row is not dropped.
    bool UndoDropField();
    // Copies the current row under a new name (state 1); the caller checked the name.
    void DuplicateField(const QString& newName);
    void MoveFieldUp();
    void MoveFieldDown();
    // Add/Remove the current column to the primary key.
    void TogglePrimaryKey();
    // Reorder Primary Key: new column order and key name.
    void SetPrimaryKey(const QStringList& fields, const QString& name);
    // Rebuilds SQLObject's column list from MT (dropped rows left out) and names the table.
    void StoreToObject(const QString& tableName);

    // Constraints -----------------------------------------------------------------------------------
    void CreateForeignKey(const TForeignKeyValues& values, const QString& tableName);
    TForeignKeyValues ForeignKeyValues() const;
    // Takes the dialog's values into the current row (state 0 becomes 2) and the definition.
    void EditForeignKey(const TForeignKeyValues& values, const QString& tableName);

    void CreateIndex(const TIndexValues& values);
    TIndexValues IndexValues() const;
    // An expression index can be dropped, not edited.
    bool IndexEditable() const;
    // True when only Active differs from the current row (the change the editor executes at once).
    bool OnlyActiveChanged(const TIndexValues& values) const;
    // Takes the values into the current row and the definition; markChanged: state 0 becomes 2 and
    // Modified is emitted (false after an executed activation).
    void EditIndex(const TIndexValues& values, bool markChanged);

    void CreateUnique(const TUniqueValues& values);
    TUniqueValues UniqueValues() const;
    void EditUnique(const TUniqueValues& values);

    void CreateCheck(const TCheckValues& values);
    TCheckValues CheckValues() const;
    void EditCheck(const TCheckValues& values);

    // Drop after the question: the definition leaves SQLObject's list (kept for an undo); a new row is
    // deleted, any other gets state 3.
    void DropConstraint(TConstraintKind kind);
    // Undoes the drop of a row in state 3: state 0 and its definition back in SQLObject's list; false
    // when the row is not dropped.
    bool UndoDropConstraint(TConstraintKind kind);

signals:
    void Modified();

private:
    void SetupFields();
    void LoadFields();
    void LoadConstraints();
    void WriteFieldRow(const TFieldValues& values);
    void MarkRowChanged(TdxMemData* set);
    void CopyRowToBuffer();
    void AppendBufferRow();
    void InsertBufferRow();
    void MoveField(int step);
    TSQLObject* TakeDefinition(TConstraintKind kind, const QString& name, int& position);
    void RestoreDefinition(TConstraintKind kind);

    struct TDroppedDefinition {
        std::shared_ptr<TSQLObject> Definition;
        int Position = 0;
    };
    // Definitions of dropped constraints by kind and name, for an undo.
    QHash<QString, TDroppedDefinition> m_dropped;
};

// What the fields grid shows in the DataType cell of a row of MT: the type text, or for a computed
// column the type the server gave it (when known) and "COMPUTED BY" with its expression on one line.
QString FieldTypeDisplayText(const TdxMemData* mt, int row);
// What a constraint grid shows in its State column: the change ("unchanged", "new", "changed",
// "dropped"); for an index, first whether it is active ("active", "inactive, dropped").
QString ConstraintStateText(TConstraintKind kind, int state, bool active);

// Runs "ALTER INDEX name ACTIVE|INACTIVE" on the data module's current database in a transaction of its
// own; raises the server's error after rolling back.
void SetIndexActive(const QString& indexName, bool active);
