#pragma once
// The work of the table compilation wizard, without its window: drop the changed or removed
// constraints, execute the table statement, create the changed or new constraints, write the
// descriptions and column positions, and prepare and run the migration script of the columns changed
// with "Keep data".
//
// Every statement runs in a transaction of its own on the data module and goes to the macro recorder.
// As each statement succeeds the editor's rows it applied return to the unchanged state (a dropped
// constraint as soon as its own drop committed), so a compile that stops halfway resumes with what is
// left. A failing statement is reported through OnStepError with its text and the server's message.
// A primary or foreign key dropped to be created anew is the one thing such a stop would lose for
// good: it is put back under its old name when the work stops before the new key exists.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "editors/MigrationTools.h"

class TdxMemData;
class TSQLTable;
class TSQLFieldList;
class TSQLForeignKey;
class TMigrator;
struct TFieldRow;

class TTableCompileSteps {
public:
    // The editor's state (not owned).
    int DBIndex = -1;
    TdxMemData* MT = nullptr;
    TdxMemData* FKTable = nullptr;
    TdxMemData* ITable = nullptr;
    TdxMemData* UTable = nullptr;
    TdxMemData* CTable = nullptr;
    TSQLTable* Table = nullptr;
    // The columns as the database had them before this compile (descriptions); Table's when not given.
    const TSQLTable* Loaded = nullptr;
    const TSQLFieldList* Domains = nullptr;
    QString TableName;
    bool IsNew = false;
    bool HadNoPrimaryKey = false;
    // The work (filled by the editor's compile): constraints to drop and to create (CType, CName), and
    // the table statement.
    TdxMemData* MT1 = nullptr;
    TdxMemData* MT3 = nullptr;
    QString DDL;
    QString TableDescription;
    // Columns (as the editor names them) the table statement drops and adds again: they lose their
    // descriptions there.
    QSet<QString> Recreated;

    // The server's base level (foreign-key actions need more than 4).
    std::function<int()> BaseLevel;
    // A statement failed: the caption of the step and the text "Error Message:..." with the statement.
    std::function<void(const QString& caption, const QString& text)> OnStepError;
    // The table was created (the editor's IsNew becomes false), HadNoPrimaryKey changed.
    std::function<void()> OnTableCreated;
    std::function<void(bool hadNoPrimaryKey)> OnPrimaryKeyState;
    // Where the window lets pending events be processed.
    std::function<void()> ProcessEvents;

    // Steps 0 (drop constraints), 1 (table statement), 2 (create constraints); false when a statement
    // failed (reported), true otherwise.
    bool RunStep(int Step);
    // Column positions, and the table and column descriptions that differ from what the database held
    // before the first step (a description the user did not change is not sent). Returns the errors
    // (empty when all went).
    QStringList SaveDescriptions();
    // Every text the compile would send, before the first step: the constraints to drop, the table
    // statement, the constraints to create, the descriptions that changed and the migration script of
    // the "Keep data" columns (prepared here, to be read only). The refusal of the first character the
    // connection cannot carry in them (UnsendableObjectText), or empty when all can be sent.
    QString RefuseUnsendable();
    // "Nothing was changed." while no statement of this compile went through, otherwise the statements
    // that did: what a refusal after the first steps says about the database.
    QString NothingChangedNote() const;
    // True when columns wait for the migration script (state 4).
    bool NeedsMigration() const;

    // Reads the rows, changing nothing, for what the work would have the server refuse halfway: a new
    // primary key over NULL or repeated values (CreatesKey: the work creates one), a foreign key to
    // create over values its parent table does not have, data of a column changed with "Keep data"
    // that its new definition cannot take or makes equal in a primary key, unique constraint or
    // unique index, a temporary column name the table already uses. One sentence per problem; empty
    // when the data fits. Raises what the server raises.
    QStringList CheckData(bool CreatesKey);
    QStringList CheckMigrationData();
    // Where the reading of the rows runs (the editor's rows are read before, on the calling thread):
    // the window runs it on a thread of its own, with a Stop, and raises EMessageError when stopped.
    // Unset: on the calling thread.
    std::function<QStringList(const std::function<QStringList()>& work)> RunCheck;

    // The work stops before its end (Cancel, a failed statement): the keys this compile dropped to
    // create them anew, and has not created yet, are put back under their old names. One sentence
    // per key: put back, or why not and what is left to do; empty when no key waited. AllPutBack:
    // every key came back.
    QString PutBackDroppedKeys(bool* AllPutBack = nullptr);

    // The migration script of the state-4 columns; raises what the migrator raises.
    void PrepareScript(TMigrator& Migrator);

    // Running the migration script: one callback per statement (text, line number in the whole script),
    // one per error (the answer: true to go on with the section). A run with an error goes no further
    // than its section and is undone, whatever the answer was: the table is as it was before.
    struct TRunResult {
        int Errors = 0;
        bool Stopped = false;           // the user said Stop, or the run was undone
        QStringList SectionsRun;        // titles of the sections that were executed
        QString Log;
        // What stopped the run and what became of its undo; empty after a run without errors.
        QString Note;
    };
    std::function<void(const QString& line, int lineNumber)> OnScriptStatement;
    std::function<bool(const QString& errorText)> OnScriptError;
    // Tests only: called before each part of the script runs (section title, what the part works on),
    // a point where a test holds the run. A text it gives is taken as the server's refusal of the part,
    // which then does not run.
    std::function<QString(const QString& section, const QString& object)> BeforeScriptPart;
    // Before its first change the run writes its way back to the database's journal file
    // (MigrationJournal.h) and keeps it up to date part by part; the file goes when the run ended or was
    // undone. A lost connection stops the run at once: the journal keeps what is left to undo, and the
    // note says so. A run is refused while an earlier run's journal waits on the database.
    TRunResult RunMigration(const TMigrator& Migrator);
    // The program's end during a run (a signal): the part under way is finished, no other is started
    // (but the drop of the old fields, which nothing undoes, is finished), what went through is undone
    // within WithinMs (what is left then stays in the journal), and WhenEnded is called from the event
    // loop once the run has ended. False when no run is under way.
    static bool EndMigrationRun(int WithinMs, std::function<void()> WhenEnded);
    static bool MigrationRunning();
    // The end was asked for while a run is under way (a test's hold lets the run go on then).
    static bool MigrationEndRequested();
    // After a clean run: the migrated rows are unchanged from now on.
    void MarkMigrationApplied();

    // The first row of Dataset with that name (in column NameField) and state: state 1 or 2 become 0,
    // others are deleted.
    static void MarkConstraintApplied(const QString& Name, TdxMemData* Dataset, int State,
                                      const QString& NameField = QStringLiteral("Name"));

    // Statement texts (for tests and the log).
    QString DropStatement(const QString& Type, const QString& Name) const;
    QString CreateStatement(const QString& Type, const QString& Name, QStringList* After = nullptr);

private:
    bool Execute(const QString& Sql, const QString& Caption);
    // The descriptions the database holds before the first step: the table's, and each column's under
    // the name the column has once the table statement went through (none for a new or re-added one).
    struct TStoredDescriptions {
        bool Known = false;
        QString Table;
        QHash<QString, QString> Columns;
    };
    void RememberStoredDescriptions();
    QString ColumnKey(int Row) const;
    struct TCaptionedStatement {
        QString Sql;
        QString Caption;
    };
    QList<TCaptionedStatement> DescriptionStatements();
    void AddMigratedFields(TMigrator& Migrator);
    TStoredDescriptions m_stored;
    // The statements of this compile that went through, in order.
    QStringList m_applied;
    void MarkDropApplied(const QString& Type, const QString& Name);
    void ApplyColumnRows();
    void MarkRowApplied(int Row);
    TdxMemData* DatasetOfType(const QString& Type) const;
    QString StoredTableName() const;
    QString ColumnRef(const QString& Name) const;
    QString ConstraintRef(const QString& Name, const QString& OldName) const;
    QString FieldList(const QStringList& Names) const;
    void SavePositions();
    bool RunStatement(const QString& Sql, QString& Error);
    QStringList CheckForeignKeyData();
    QStringList RunChecks(const std::function<QStringList()>& Work);
    // The rows of columns changed with "Keep data" that have data to check (not computed).
    QList<TFieldRow> MigrationRows() const;
    QStringList CheckMigrationRows(const QList<TFieldRow>& Rows);
    void RememberDroppedKey(const QString& Type, const QString& Name, const QString& NewName);
    void KeyCreated(const QString& Type, const QString& Name);
    void FollowRenamedKeyColumn(int Row, const QString& NewName);
    QStringList RowKey() const;
    QString StoredColumnOf(const QString& FieldName, bool* IsNewColumn = nullptr) const;
    bool m_createdHere = false;
    // A primary or foreign key this compile dropped to create it anew (moved, changed or renamed):
    // put back while the new one does not exist yet.
    struct TDroppedKey {
        QString Type;           // "PRIMARY KEY" or "FOREIGN KEY"
        QString Name;           // stored name
        QString NewName;        // the key that replaces it
        QStringList Fields;     // stored names, following renames of step 1
        QStringList RefFields;  // a foreign key's parent columns, following renames when it is this table
        std::shared_ptr<const TSQLForeignKey> Loaded;   // the rest of a foreign key, as loaded
        QString Lost;           // why it cannot come back
    };
    QString RestoreStatement(const TDroppedKey& Key) const;
    bool PutBack(const TDroppedKey& Key, QString& Said);
    QList<TDroppedKey> m_droppedKeys;
};
