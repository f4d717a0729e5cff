#pragma once
// TSQLTable: a database table in memory: its columns, primary key, unique and check constraints,
// indices and foreign keys. It loads them from the system tables, writes the table's full DDL
// (CREATE TABLE followed by ALTER TABLE and CREATE INDEX statements), duplicates the table under a new
// name with new constraint names through the script engine, and carries the XML and stream forms.
// The table editor edits it; the metadata cache, the migration and the data modeller load it.
#include <QStringList>
#include <exception>
#include <memory>
#include <vector>

#include "model/SQLConstraints.h"
#include "model/SQLObject.h"

class TSQLTable : public TSQLObject {
public:
    explicit TSQLTable(const QString& Name = QString());
    ~TSQLTable() override;

    TSQLFieldList Fields;
    QStringList PrimaryKeyFields;
    QStringList Old_PrimaryKeyFields;
    QString PrimaryKeyName;
    // The primary key's index when it was named apart from the key (USING INDEX); empty otherwise.
    QString PrimaryKeyIndexName;
    bool PrimaryKeyIndexDescending = false;
    TSQLUniqueList UniqueConstraints;
    TSQLCheckList CheckConstraints;
    TSQLIndexList Indices;
    TSQLFKList ForeignKeys;
    bool OnlyTableDDL = false;
    // While true, a constraint whose name the server generated (INTEG_n) is written without its name.
    bool ShowSystemConstraintName = true;
    bool PrimaryKeyChanged = false;
    QString Old_PrimaryKeyName;
    // The loader writes a domain-based column's type as "DOMAIN <base type>".
    bool ShowDomainTypes = false;
    // Every domain of the database (not owned); the DDL builder consults it when set.
    TSQLFieldList* DomainList = nullptr;
    QString ExternalFile;
    // Firebird's RDB$RELATION_TYPE: 0 persistent, 2 external, 4 global temporary (ON COMMIT PRESERVE
    // ROWS), 5 global temporary (ON COMMIT DELETE ROWS).
    int RelationType = 0;

    void SetPrimaryKeyName(const QString& NewName);
    void RenameField(const QString& OldName, const QString& NewName);
    void GetCreateTableDDL(QString& Text);

    void GetDDL(QString& Text) override;
    void LoadFromDB(QString& ErrorText) override;
    using TSQLObject::LoadFromDB;
    // Every user table of the data module's current database, each as LoadFromDB loads it, read with
    // one query per kind of row for all of them (not one set of queries per table); in name order.
    static std::vector<std::unique_ptr<TSQLTable>> LoadAllFromDB();
    void SaveToXML(TqelXMLNode* Node) const override;
    void LoadFromXML(TqelXMLNode* Node) override;
    void LoadFromStream(QIODevice* Stream) override;
    void DuplicateAs(const QString& NewName) override;
    void Assign(const TSQLObject* Other) override;
    int GetObjectKind() const override { return okTable; }

private:
    struct Rows;
    void LoadFromRows(const Rows& rows);
    void LoadColumns(const Rows& rows);
    void LoadKeys(const Rows& rows);
    void LoadIndicesAndChecks(const Rows& rows);
    void LoadForeignKeys(const Rows& rows);
    // GetDDL's text in two parts: the description and CREATE TABLE; the keys, checks, indices and
    // descriptions that follow it.
    void BuildDDL(QString& Create, QString& Rest);
    void AppendPartsDDL(QString& Text);
    // The copy's names: the table's, its constraints' and indices', the table's own name where a check
    // names it and where a foreign key references the table itself.
    void RenameForCopy(const QString& NewName);
    // The checks' names and texts for the copy; raises, before anything is made, for a check whose
    // text cannot be made to name the copy.
    void RenameChecksForCopy(const QString& OldName, const QString& NewName);
    // ALTER INDEX ... INACTIVE for each index that is not active, so that a copy keeps the state.
    void AppendIndexStates(QString& Text) const;
    // After a statement of a copy failed: drops the copy again and raises the failure with a lead line
    // that says whether nothing of it stayed or it was left half-made.
    [[noreturn]] void DropBrokenCopy(const QString& Source, std::exception_ptr Failure);
};
