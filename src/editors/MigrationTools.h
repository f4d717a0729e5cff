#pragma once
// The script that changes columns of a table while keeping their data ("Keep data" in the table
// editor). ALTER TABLE cannot change such a column in place, so the script finds every object that
// depends on the changed columns, takes those objects away, adds a temporary column TEMP$<old name>
// with the new definition, copies the data into it, renames the old column OLD$<old name>, gives the
// temporary column the column's (new) name, recreates the dependent objects from their loaded
// definitions, with their privileges and descriptions, and drops the old column last.
//
// Every statement of the script knows how it is undone. A run that fails anywhere before its end
// undoes what it did, in reverse order: the old column gets its name back with its values and its
// whole definition untouched, and the dependents come back on it.
//
// TMigrator reads the database current in the data module (the caller selects it); it holds the data
// module's transaction only inside each of its steps. The script is reviewed by the user before it runs.
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/clx/MessageError.h"

class TSQLObject;
class TSQLTable;

// A dependent object the script cannot take away and recreate (an expression index, a function, a
// package), or one the server refuses on the new definitions of the columns: preparing the script is
// refused with a message that names them.
class EMigrationError : public EMessageError {
public:
    using EMessageError::EMessageError;
};

// Kind codes of dependent objects: the server's rdb$dependent_type codes, and our own for constraints.
enum TMigrationKind : int {
    mkView = 1, mkTrigger = 2, mkComputedField = 3, mkProcedure = 5, mkExpressionIndex = 6, mkIndex = 10,
    mkFunction = 15, mkPackageHeader = 18, mkPackageBody = 19,
    mkCheck = 102, mkPrimaryKey = 200, mkForeignKey = 201, mkUnique = 202, mkCheckConstraint = 203,
};

// One dependent object with its definition (owned; none for a kind the script does not recreate).
class TSQLItem {
public:
    TSQLItem(const QString& Name, int Kind);
    ~TSQLItem();
    TSQLItem(const TSQLItem&) = delete;
    TSQLItem& operator=(const TSQLItem&) = delete;

    QString Name;
    int DependencyType = 0;
    TSQLObject* SQLObject = nullptr;
    // Privileges granted on the object and to it: a dropped view or trigger loses them.
    QStringList Grants;
    // COMMENT ON text of the object's description; empty when it has none.
    QString CommentDDL;
};

// The definition class of a kind: a new empty definition, nullptr for other kinds.
TSQLObject* NewDefinitionOfKind(int Kind);

// Owning, ordered list of dependent objects. Each object is in the list once.
class TSQLItems {
public:
    TSQLItems() = default;
    ~TSQLItems() { Clear(); }
    TSQLItems(const TSQLItems&) = delete;
    TSQLItems& operator=(const TSQLItems&) = delete;

    int Count() const { return int(m_items.size()); }
    TSQLItem* operator[](int Index) const { return m_items.at(Index); }
    TSQLItem* Items(int Index) const { return m_items.at(Index); }

    // The index of the item with that name (exact comparison) and kind class; otherwise a new item with
    // an empty definition of the kind's class, appended.
    int AddItem(const QString& Name, int Kind);
    // As AddItem, and the item is moved to position Index (an existing one too: it must come before
    // what is inserted behind it). Returns Index.
    int InsertItem(int Index, const QString& Name, int Kind);
    // -1 when none.
    int IndexOf(const QString& Name, int Kind) const;
    void Delete(int Index);
    // Takes the item out without freeing it.
    TSQLItem* Extract(int Index);
    void Move(int From, int To);
    void Clear();

private:
    QList<TSQLItem*> m_items;
};

class TMigrator {
public:
    TMigrator();
    ~TMigrator();
    TMigrator(const TMigrator&) = delete;
    TMigrator& operator=(const TMigrator&) = delete;

    // A table with the columns to migrate.
    struct TField {
        QString OldName;
        QString NewName;
        QString Definition;     // the computed-column marker for a computed column of the table
    };
    struct TTable {
        QString Name;
        QList<TField> Fields;
    };

    // One step of a section, run and committed on its own: what it works on ("name (kind)", or the
    // table), its statements, and the statements that undo it (empty: nothing to undo, such as a copy
    // into a column that the undo drops).
    struct TPart {
        QString Object;
        QString Text;
        QString Undo;
    };
    struct TSection {
        QString Title;
        QString Text;
        QList<TPart> Parts;
    };
    static const QString CopySection;
    static const QString DropOldFieldsSection;

    // The script being built.
    QString Script;
    // Sections of the script in order (title, text); the script is the header and these texts joined.
    // The old columns are dropped by the last section only.
    QList<TSection> Sections;
    QString Header;
    // "table.column" of every migrated column, for the result of a run.
    QStringList Fields;
    // The same columns under the names they end with (stored names), in the order of Fields.
    QStringList NewFields;
    // Makes the migrated tables' update triggers active again. The script makes them inactive for the
    // copy (it must change no other column and no other table) and active right after it; the runner
    // runs this whenever a run ended otherwise, so that they never stay off.
    QString TriggersBack;
    TSQLItems Dependents;
    int DBIndex = -1;
    QStringList RenamedFields;
    bool RenamedFieldsFound = false;
    // Called at the points where the window lets pending events be processed.
    std::function<void()> ProcessEvents;

    // Registers one column to migrate. NewDefinition is the column definition without the name.
    void AddField(const QString& Table, const QString& OldName, const QString& NewDefinition, const QString& NewName);
    void ClearTables();

    void CollectDependencies();
    // Items of kind 1 in Items: what depends on those views, deeper dependents first, added to Found.
    void CollectViewDependents(TSQLItems& Items, TSQLItems& Found);
    void LoadDependentObjects();
    void LoadTables();
    void BuildScript();
    // Whether a trigger of that rdb$trigger_type fires on UPDATE (alone or with other actions).
    static bool FiresOnUpdate(qint64 TriggerType);
    // The dependents that the server refuses to create on the new definitions of the columns, each with
    // its kind and the server's message; found in a transaction that is rolled back. Empty when all of
    // them can be created, and when the trial cannot tell (the change itself fails, a lock conflict).
    QStringList UnrecreatableObjects() const;
    // Raises EMigrationError naming them when there are any.
    void RefuseUnrecreatable() const;

    // The registered tables in order.
    const QList<TTable>& Tables() const { return m_tables; }

    static QString ComputedFieldMarker() { return QStringLiteral("$$$COMPUTED_FIELD$$$"); }
    // The name of the temporary column of a column (within 31 characters).
    static QString TempName(const QString& Name);
    // The name the old column has while the change goes through (within 31 characters).
    static QString KeepName(const QString& Name);

private:
    TTable* FindTable(const QString& Name);
    bool IsMigratedField(const QString& Table, const QString& Field) const;
    void CollectComputedFields();
    void CollectDirectDependents();
    void ReplaceConstraintTriggers();
    void CollectIndices();
    void CollectKeys(TSQLItems& Keys);
    void MoveForeignKeys(TSQLItems& Keys);
    void CollectReferencingKeys(TSQLItems& Keys);
    void MergeKeys(TSQLItems& Keys);
    void AddViewDependents();
    void ComputedFieldsLast();
    void RefuseUnsupported(const QList<QPair<QString, int>>& Found);
    void LoadUpdateTriggers();
    QString TriggerStatements(const QString& State) const;
    void LoadGrants(TSQLItem* Item);
    void LoadComment(TSQLItem* Item);
    const TSQLTable* LoadedTable(const QString& Name) const;

    QString DropText(TSQLItem* Item) const;
    QString RestoreText(TSQLItem* Item) const;
    QString DropRecreatedText(TSQLItem* Item) const;
    QString TempDefinition(const TTable& Table, const TField& Field) const;
    QString LoadedDefinition(const TTable& Table, const TField& Field) const;
    void LoadNewDomains();
    void AddSection(const QString& Title, const QList<TPart>& Parts, const QString& Heading = QString());
    // The migrated columns that get a temporary column (not computed, present in the table).
    QList<TField> CopiedFields(const TTable& Table) const;
    void BuildDropDependents();
    void BuildAddTemporary();
    void BuildCopy(int Dialect);
    void BuildKeepOld();
    void BuildMoveBack(int Dialect);
    // Statements that give every column of the table from the first one the script moved its place
    // as loaded, in order.
    QString FieldPositions(const TTable& Table) const;
    void BuildRestore();
    void BuildDropOld(int Dialect);
    void MarkRenamedFields();

    QList<TTable> m_tables;
    QList<std::shared_ptr<TSQLTable>> m_loaded;
    // Per migrated table, "table.column" of the columns that are NOT NULL themselves (a domain-based
    // column's loaded definition merges its domain's NOT NULL in).
    QSet<QString> m_ownNotNull;
    // "table.column" of the columns whose new definition is a NOT NULL domain without a default of the
    // column's own: the value their temporary column is added with (the table's rows need one), and
    // whose default goes again once the data is in.
    QMap<QString, QString> m_placeholders;
    // The active triggers of the migrated tables that fire on UPDATE and stay during the copy (a
    // trigger that depends on a migrated column is dropped before it), in firing order.
    QStringList m_updateTriggers;
};

// The definition text of a column without NOT NULL and without its CHECK clause: what the temporary
// column gets (a NOT NULL column cannot be added to a table with rows; the check names the old column).
QString StripNotNullAndCheck(const QString& Definition, bool* HadNotNull = nullptr);
