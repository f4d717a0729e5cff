#pragma once
// The parts of a table that have names of their own: PRIMARY KEY and UNIQUE constraints, CHECK
// constraints, indices and foreign keys, and the four owning lists in which a table definition holds
// them. The table loader fills the lists, the table's DDL builder writes them, the table editor and its
// dialogs change them. An index also loads itself and writes its CREATE INDEX statement; a foreign key
// writes its ALTER TABLE statement.
#include <QList>
#include <QStringList>
#include <stdexcept>

#include "model/SQLObject.h"

// A named PRIMARY KEY or UNIQUE constraint; Name is the constraint name.
class TSQLUnique : public TSQLObject {
public:
    QStringList Fields;     // key columns in order
    QString TableName;      // set by the foreign-key loader and the editors
    // The index that backs the key when it was named apart from the constraint (USING INDEX); empty
    // when the server named it.
    QString IndexName;
    // The key's index is descending (USING DESC INDEX).
    bool IndexDescending = false;

    void Assign(const TSQLObject* Other) override;
    void SaveToXML(TqelXMLNode* Node) const override;
    void LoadFromXML(TqelXMLNode* Node) override;
    void LoadFromStream(QIODevice* Stream) override;
};

// A named CHECK constraint. CheckSource is the condition as it follows CHECK in the stored source,
// normally with its parentheses, CR LF line ends.
class TSQLCheck : public TSQLObject {
public:
    QString CheckSource;
    // The constraint as stored ("check (a > 0) -- note"); written as it stands while CheckSource is
    // what was taken from it.
    QString StoredSource;
    // "CHECK ..." of an ALTER TABLE ... ADD: the stored text or one written from CheckSource.
    QString CheckText() const;
    // What a loader takes from a stored constraint: the text after CHECK, line breaks made CR LF.
    static QString ConditionOf(const QString& stored);
};

// An index. Name is the index name; Description holds the name of the indexed table.
class TSQLIndex : public TSQLObject {
public:
    QStringList Fields;
    bool Ascending = true;
    bool Unique = false;
    bool Active = true;
    // Firebird expression index: the COMPUTED BY expression as stored; Fields is then empty.
    QString ExpressionSource;
    // The index's own description (Description holds the name of its table).
    QString IndexDescription;

    // Opening the query reports a failure through ErrorText and returns; an index that does not exist
    // raises "not found".
    void LoadFromDB(QString& ErrorText) override;
    using TSQLObject::LoadFromDB;
    void GetDDL(QString& Text) override;
    void Assign(const TSQLObject* Other) override;
    void SaveToXML(TqelXMLNode* Node) const override;
    void LoadFromXML(TqelXMLNode* Node) override;
    void LoadFromStream(QIODevice* Stream) override;
};

// A foreign key: Fields are the referencing columns, TableName the referencing table.
class TSQLForeignKey : public TSQLUnique {
public:
    QString ReferencedTable;
    QString ReferencedConstraint;
    QString UpdateAction;   // RESTRICT, NO ACTION, CASCADE, SET NULL, SET DEFAULT
    QString DeleteAction;
    QString RefFields;      // separated by "," (as loaded) or by line breaks (as an editor sets them)

    void GetDDL(QString& Text) override;
    void Assign(const TSQLObject* Other) override;
    void SaveToXML(TqelXMLNode* Node) const override;
    void LoadFromXML(TqelXMLNode* Node) override;
    void LoadFromStream(QIODevice* Stream) override;
};

// " USING INDEX name" for a key whose index was named apart from the constraint, " USING DESC INDEX name"
// for a key whose index is descending (named after the constraint when IndexName is empty); empty
// otherwise.
QString UsingIndexText(const QString& ConstraintName, const QString& IndexName, bool descending = false);
// The index name worth keeping for a key (empty when the server named it after the constraint).
QString KeptIndexName(const QString& ConstraintName, const QString& IndexName);

// CREATE INDEX text of an index on the given table (no terminator).
QString TableIndexDDL(const TSQLIndex& Index, const QString& Table);
// COMMENT ON INDEX for an index with a description of its own; empty without one.
QString IndexCommentDDL(const TSQLIndex& Index);

// ALTER TABLE ... ADD [CONSTRAINT name] FOREIGN KEY text of a key on the given table (no terminator); a
// name the server generated is left out when HideSystemName is set.
QString ForeignKeyText(const TSQLForeignKey& Key, const QString& Table, bool HideSystemName);

// The referenced columns of a foreign key as a list: RefFields split at "," and line breaks.
QStringList RefFieldList(const QString& RefFields);

// Owning list of definitions, deleting items from the front when cleared or freed.
template <class T>
class TSQLOwnedList {
public:
    TSQLOwnedList() = default;
    ~TSQLOwnedList() { Clear(); }
    TSQLOwnedList(const TSQLOwnedList&) = delete;
    TSQLOwnedList& operator=(const TSQLOwnedList&) = delete;

    int Count() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.isEmpty(); }
    T* operator[](int Index) const { return m_items.at(Index); }
    T* Items(int Index) const { return m_items.at(Index); }
    typename QList<T*>::const_iterator begin() const { return m_items.cbegin(); }
    typename QList<T*>::const_iterator end() const { return m_items.cend(); }

    // Takes ownership.
    int Add(T* Item)
    {
        m_items.append(Item);
        return m_items.size() - 1;
    }
    void Insert(int Index, T* Item) { m_items.insert(Index, Item); }
    // Frees the item; an index outside the list raises std::out_of_range.
    void Delete(int Index)
    {
        if (Index < 0 || Index >= m_items.size())
            throw std::out_of_range("List index out of bounds");
        delete m_items.takeAt(Index);
    }
    T* Extract(int Index) { return m_items.takeAt(Index); }
    void Move(int From, int To) { m_items.move(From, To); }
    int IndexOfName(const QString& Name) const
    {
        for (int i = 0; i < m_items.size(); ++i)
            if (m_items[i]->Name == Name)
                return i;
        return -1;
    }
    void Clear()
    {
        while (!m_items.isEmpty())
            delete m_items.takeFirst();
    }

protected:
    QList<T*> m_items;
};

class TSQLUniqueList : public TSQLOwnedList<TSQLUnique> {
public:
    // FieldsText: one name per line.
    int AddUnique(const QString& Name, const QString& FieldsText);
    void Assign(const TSQLUniqueList& Other);
    void SaveToXML(TqelXMLNode* Node) const;
    void LoadFromXML(TqelXMLNode* Node);
    void LoadFromStream(QIODevice* Stream);
};

class TSQLCheckList : public TSQLOwnedList<TSQLCheck> {
public:
    int AddCheck(const QString& Name, const QString& CheckSource);
    void Assign(const TSQLCheckList& Other);
    void SaveToXML(TqelXMLNode* Node) const;
    void LoadFromXML(TqelXMLNode* Node);
    void LoadFromStream(QIODevice* Stream);
};

class TSQLIndexList : public TSQLOwnedList<TSQLIndex> {
public:
    int AddIndex(const QString& Name, const QString& FieldsText, bool Ascending, bool Unique, bool Active);
    void Assign(const TSQLIndexList& Other);
    void SaveToXML(TqelXMLNode* Node) const;
    void LoadFromXML(TqelXMLNode* Node);
    void LoadFromStream(QIODevice* Stream);
};

class TSQLFKList : public TSQLOwnedList<TSQLForeignKey> {
public:
    int AddForeignKey(const QString& Name, const QString& FieldsText, const QString& TableName,
                      const QString& ReferencedTable, const QString& RefFields,
                      const QString& UpdateAction, const QString& DeleteAction);
    void Assign(const TSQLFKList& Other);
    void SaveToXML(TqelXMLNode* Node) const;
    void LoadFromXML(TqelXMLNode* Node);
    void LoadFromStream(QIODevice* Stream);
};
