#pragma once
// What a compile of the table editor does to the database, worked out from the change states of the
// editor's rows (0 unchanged, 1 new, 2 changed, 3 dropped, 4 changed keeping the data, 5 description
// only): the constraints to drop, the constraints to create, and one CREATE TABLE or ALTER TABLE
// statement for the columns. The compilation wizard executes the work; nothing here touches the
// database.
//
// A changed column becomes ALTER COLUMN clauses (TO, TYPE, SET/DROP DEFAULT, SET/DROP NOT NULL,
// COMPUTED BY) in the one ALTER TABLE. A change ALTER cannot carry (a type change the conversion rule
// refuses, a character set, a collation, array bounds, a column check) is never left out silently: it
// is listed in Uncarriable, and the caller decides per column to keep the data (state 4, the migration
// script) or to drop the column and add it again (DropAndReAdd), or to run nothing.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "platform/clx/MessageError.h"

class TdxMemData;
class TSQLFieldList;
class TSQLTable;

// One row of the editor's column dataset (MT), read as text.
struct TFieldRow {
    int State = 0;
    QString FieldName, OldFieldName;
    QString DataType, OldDataType;
    QString ArrayString;
    bool IsNull = true;
    bool OldNotNull = false;
    QString DefaultString, OldDefaultString;
    QString ComputedBy;
    QString CheckString;
    QString CharsetName, OldCharsetName;
    QString CollationName, OldCollationName;
    QString Description;
    int FieldPos = 0, FieldNewPos = 0;

    static TFieldRow FromCurrent(const TdxMemData& MT);
};

struct TCompileConstraint {
    QString CType;
    QString CName;
};

struct TUncarriableChange {
    QString FieldName;      // the row's FieldName
    QString Reason;         // what ALTER TABLE cannot do, for the question to the user
};

// Input refused before anything runs (the server would refuse it after CREATE TABLE committed).
class ETableCompileError : public EMessageError {
public:
    using EMessageError::EMessageError;
};

class TTableCompileBuilder {
public:
    // The editor's datasets and definition (not owned). The constraint datasets may be null.
    TdxMemData* MT = nullptr;
    TdxMemData* FKTable = nullptr;
    TdxMemData* ITable = nullptr;
    TdxMemData* UTable = nullptr;
    TdxMemData* CTable = nullptr;
    TSQLTable* Table = nullptr;             // PrimaryKeyFields, PrimaryKeyName ...
    // The columns as the database has them now (checks, computed expressions and array bounds, which
    // the rows do not keep); Table's columns when not given.
    const TSQLTable* Loaded = nullptr;
    const TSQLFieldList* Domains = nullptr; // the database's domains
    QString TableName;
    bool IsNew = false;
    bool HadNoPrimaryKey = false;
    int SQLDialect = 3;
    // The database's default character set: a column that names none has this one.
    QString DatabaseCharset;
    // Columns (by FieldName) whose uncarriable change the user accepted as a drop and an add.
    QSet<QString> DropAndReAdd;

    // Results of Build.
    QList<TCompileConstraint> Drops;
    QList<TCompileConstraint> Creates;
    QString Statement;
    QList<TUncarriableChange> Uncarriable;

    // Raises ETableCompileError for input the server refuses later: a primary key on a column that
    // accepts NULL, a constraint name longer than 31 characters.
    void Validate();
    // Fills the results. Raises what the conversion rule raises for a type text it cannot read.
    void Build();

    // Asks per listed column: keep its data (the row goes to state 4), or drop and add it again, which
    // must be confirmed as a loss of its data (the default answer is No). False when the user declined
    // or cancelled: then nothing may run.
    bool ResolveUncarriable();

    // The definition of a column: name (when WithName), type or COMPUTED BY, character set, and with the
    // name also default, NOT NULL, check and collation.
    static QString BuildFieldDefinition(const TFieldRow& Row, const TSQLFieldList* Domains, bool WithName);
    // The collation that definition names (after a built-in text type or a text domain); empty when none.
    static QString Collation(const TFieldRow& Row, const TSQLFieldList* Domains);
    // The domain a type text names ("D" or the loaded form "D <base type>"); empty when none.
    static QString DomainOf(const QString& TypeText, const QSet<QString>& DomainNames);
    // The stored form of a typed name (what the server keeps after CREATE or ALTER).
    static QString StoredName(const QString& TypedName);

private:
    void CollectConstraints();
    void CollectDataset(TdxMemData* Data, const QString& Type);
    void BuildColumns();
    QStringList AlterClauses(const TFieldRow& Row, bool& DropAndAdd);
    QString BaseType(const QString& TypeText) const;
    QString EffectiveCharset(const QString& Name) const;
    QString HeldPrimaryKeyName() const;
    QSet<QString> m_domainNames;
};
