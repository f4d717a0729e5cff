#pragma once
// Helpers of the object model that load whole sets of definitions or single facts: every user domain
// of a database (which the table DDL builder consults and the object lists show), every primary-key
// and unique-key column (offered as referenced keys by the foreign-key dialog), one computed column,
// and the description of any object.
#include <QList>
#include <QString>

#include "model/SQLObject.h"

// Every user domain of the current database, one TSQLField per domain in name order (FieldName is the
// domain name).
class TSQLDomainList : public TSQLObject {
public:
    TSQLFieldList Fields;

    void LoadFromDB(QString& ErrorText) override;
    using TSQLObject::LoadFromDB;
};

// One column of one key.
class TTableUnique {
public:
    QString RelationName;
    QString ConstraintName;
    QString FieldName;
};

// Every primary-key and unique-key column of the current database, ordered by table, index and
// position. Owns its items.
class TTableUniqueList {
public:
    TTableUniqueList() = default;
    ~TTableUniqueList() { Clear(); }
    TTableUniqueList(const TTableUniqueList&) = delete;
    TTableUniqueList& operator=(const TTableUniqueList&) = delete;

    bool CallerOwnsTransaction = false;
    bool Loaded = false;

    int Count() const { return m_items.size(); }
    TTableUnique* operator[](int Index) const { return m_items.at(Index); }
    QList<TTableUnique*>::const_iterator begin() const { return m_items.cbegin(); }
    QList<TTableUnique*>::const_iterator end() const { return m_items.cend(); }

    int AddKeySegment(const QString& RelationName, const QString& ConstraintName, const QString& FieldName);
    void Delete(int Index);
    void Clear();
    void LoadFromDB();
    void Assign(const TTableUniqueList& Other);

private:
    QList<TTableUnique*> m_items;
};

// One computed column: Name is the column name, Source the COMPUTED BY expression as stored (with its
// parentheses), Description the name of the table that holds the column. When Description is set
// before loading, the column is looked up in that table only.
class TSQLComputedField : public TSQLObject {
public:
    void LoadFromDB(QString& ErrorText) override;
    using TSQLObject::LoadFromDB;
    void GetDDL(QString& Text) override;
};

// The description of an object of the given kind (object kind codes); empty when it has none.
void GetObjectDescription(const QString& Name, int Kind, QString& Text);
