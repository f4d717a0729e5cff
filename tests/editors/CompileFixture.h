/*
 * Sets up the table compile tests. RegisteredDatabase builds a temporary database from DDL,
 * registers it in a TDBList with fixed credentials, the dialect and an optional charset, connects
 * through that registry and selects it in the data module. Column, Scalar and Exec each run one
 * statement on the registered connection in a transaction of their own. EditorData defines and
 * opens seven in-memory datasets laid out like the table editor's. AddColumn, AddConstraint and
 * AddWork append rows to those datasets, and AddColumn fills unset old values from the current
 * ones.
 */
#pragma once
// For the table compile tests: a temporary HOME with the options store, the registry with one
// registered fresh database (connected through the registry, as the editors use it), the data module
// switched to it, and the table editor's datasets with their columns.
#include <gtest/gtest.h>
#include <memory>

#include "core/DBList.h"
#include "core/DataM.h"
#include "platform/memdata/MemData.h"
#include "support/DbFixture.h"
#include "support/TempHome.h"

namespace compiletest {

class RegisteredDatabase {
public:
    // `registeredCharset`: the registration's connection character set (none by default).
    explicit RegisteredDatabase(const QStringList& ddl = {}, const ksntest::DbOptions& options = ksntest::DbOptions(),
                                const QString& registeredCharset = QString())
        : db(options)
    {
        // The DDL runs on the fixture's own attachment, which is detached before the registry
        // opens its connection to the same file.
        db.ExecAll(ddl);
        db.Detach();
        list = std::make_unique<TDBList>();
        index = list->Add("test");
        list->SetDBPath(index, db.Path());
        list->SetUserName(index, "SYSDBA");
        list->SetUserPassword(index, "any");   // the embedded engine checks none
        list->SetSQLDialect(index, options.dialect);
        list->SetCharset(index, registeredCharset);
        dm = std::make_unique<TDM>();
        // A failed connection is only recorded as a non-fatal failure, and construction goes on to
        // select the database anyway.
        if (!list->Connect(index))
            ADD_FAILURE() << "cannot connect the registered database";
        dm->SelectDatabase(index);
    }
    // The data module is released before the registry that holds its connection. The temporary
    // database and HOME are destroyed after this body, in reverse declaration order.
    ~RegisteredDatabase()
    {
        dm.reset();
        list.reset();
    }

    // The first column of every row, in order (NULL as "<null>"), read on the registered connection in a
    // transaction of its own.
    QStringList Column(const QString& sql) { return Run(sql, true); }
    // The first column of the first row; empty for none or NULL.
    QString Scalar(const QString& sql)
    {
        // Run writes the marker <null> for SQL NULL, so a text value that is literally <null> also
        // comes back empty.
        const QStringList rows = Run(sql, true);
        return rows.isEmpty() || rows[0] == "<null>" ? QString() : rows[0];
    }
    // With read false, Run still executes and commits the statement but fetches no rows.
    void Exec(const QString& sql) { Run(sql, false); }

    // Members are built in declaration order, so the temporary HOME exists before the database,
    // registry and data module are made.
    ksntest::TempHome home;
    ksntest::TempDatabase db;
    std::unique_ptr<TDBList> list;
    std::unique_ptr<TDM> dm;
    int index = -1;

private:
    // Each call opens a fresh transaction and commits it, even after a read, so nothing stays open
    // between calls. Parameter checking is off, so a colon in the SQL passes as written. Values
    // are trimmed, so a CHAR(5) holding 'ab' reads as "ab".
    QStringList Run(const QString& sql, bool read)
    {
        TIBTransaction tr(list->GetDatabase(index));
        tr.StartTransaction();
        TIBSQL q(list->GetDatabase(index));
        q.SetTransaction(&tr);
        q.SetParamCheck(false);
        q.SetSQL(sql);
        q.ExecQuery();
        QStringList out;
        for (; read && !q.Eof(); q.Next())
            out.append(q.Field(0).IsNull() ? QString("<null>") : q.Field(0).AsString().trimmed());
        q.Close();
        tr.Commit();
        return out;
    }
};

// The table editor's column dataset MT and its four constraint datasets, with the editor's columns.
struct EditorData {
    // MT takes one row per column. The four constraint datasets share State, Name and OldName. MT1
    // and MT3 carry only CType and CName, which AddWork fills.
    TdxMemData MT, FKTable, ITable, UTable, CTable, MT1, MT3;
    EditorData()
    {
        using T = TMemFieldType;
        MT.AddField("State", T::Integer);
        MT.AddField("PK", T::Boolean);
        MT.AddField("FieldName", T::String, 31);
        MT.AddField("DataType", T::String, 64);
        MT.AddField("IsNull", T::Boolean);
        MT.AddField("DefaultString", T::String, 255);
        MT.AddField("ComputedBy", T::Memo);
        MT.AddField("CheckString", T::Memo);
        MT.AddField("CollationName", T::String, 31);
        MT.AddField("CharsetName", T::String, 31);
        MT.AddField("Description", T::Memo);
        MT.AddField("ArrayString", T::String, 31);
        MT.AddField("FieldPos", T::Integer);
        MT.AddField("FieldNewPos", T::Integer);
        MT.AddField("SaveData", T::Boolean);
        MT.AddField("OldFieldName", T::String, 31);
        MT.AddField("OldDataType", T::String, 64);
        MT.AddField("OldNotNull", T::Boolean);
        MT.AddField("OldCharsetName", T::String, 31);
        MT.AddField("OldCollationName", T::String, 31);
        MT.AddField("OldDefaultString", T::String, 255);
        for (TdxMemData* d : {&FKTable, &ITable, &UTable, &CTable}) {
            d->AddField("State", T::Integer);
            d->AddField("Name", T::String, 31);
            d->AddField("OldName", T::String, 31);
        }
        FKTable.AddField("RefTable", T::String, 31);
        FKTable.AddField("FKFields", T::Memo);
        FKTable.AddField("RefFields", T::Memo);
        FKTable.AddField("UpdateAction", T::String, 16);
        FKTable.AddField("DeleteAction", T::String, 16);
        ITable.AddField("Fields", T::Memo);
        ITable.AddField("Unique", T::Boolean);
        ITable.AddField("Active", T::Boolean);
        ITable.AddField("Desc", T::Boolean);
        UTable.AddField("Fields", T::Memo);
        CTable.AddField("Text", T::Memo);
        for (TdxMemData* d : {&MT1, &MT3}) {
            d->AddField("CType", T::String, 31);
            d->AddField("CName", T::String, 31);
        }
        for (TdxMemData* d : {&MT, &FKTable, &ITable, &UTable, &CTable, &MT1, &MT3})
            d->Open();
    }

    // The forward declaration lets NewColumn be declared here; its definition comes after the
    // class, where Column is complete.
    struct Column;
    // A new column (state 1).
    static Column NewColumn(const QString& name, const QString& type, bool notNull);
    struct Column {
        int state = 0;
        QString name, type;
        bool isNull = true;
        QString def;
        QString oldName, oldType;
        bool oldNotNull = false;
        QString oldDef;
        QString computed, check, charset, oldCharset, collation, oldCollation, description, array;
        int pos = -1, newPos = -1;
    };
    // The checks use QString::isNull, not isEmpty, so an old value set to "" is kept empty. A new
    // column (state 1) keeps its null old name, type and default, and its OldNotNull is false.
    // Other states take OldNotNull from !isNull when neither old name nor old type is set, and
    // from oldNotNull otherwise.
    void AddColumn(const Column& c)
    {
        // n is read before Append, so it is the zero-based position of the new row. With two rows
        // present, an unset pos gives FieldPos 2 and FieldNewPos 2.
        const int n = MT.RecordCount();
        MT.Append();
        MT.SetValue("State", c.state);
        MT.SetValue("FieldName", c.name);
        MT.SetValue("DataType", c.type);
        MT.SetValue("IsNull", c.isNull);
        MT.SetValue("DefaultString", c.def);
        MT.SetValue("OldFieldName", c.oldName.isNull() && c.state != 1 ? c.name : c.oldName);
        MT.SetValue("OldDataType", c.oldType.isNull() && c.state != 1 ? c.type : c.oldType);
        MT.SetValue("OldNotNull", c.state == 1 ? false : (c.oldName.isNull() && c.oldType.isNull() ? !c.isNull : c.oldNotNull));
        MT.SetValue("OldDefaultString", c.oldDef.isNull() && c.state != 1 ? c.def : c.oldDef);
        MT.SetValue("ComputedBy", c.computed);
        MT.SetValue("CheckString", c.check);
        MT.SetValue("CharsetName", c.charset);
        MT.SetValue("OldCharsetName", c.oldCharset.isNull() ? c.charset : c.oldCharset);
        MT.SetValue("CollationName", c.collation);
        MT.SetValue("OldCollationName", c.oldCollation.isNull() ? c.collation : c.oldCollation);
        MT.SetValue("Description", c.description);
        MT.SetValue("ArrayString", c.array);
        MT.SetValue("FieldPos", c.pos < 0 ? n : c.pos);
        MT.SetValue("FieldNewPos", c.newPos < 0 ? (c.pos < 0 ? n : c.pos) : c.newPos);
        MT.Post();
    }
    // The pairs are set after the shared fields, so a pair naming State, Name or OldName overrides
    // them.
    static void AddConstraint(TdxMemData& d, int state, const QString& name, const QString& oldName,
                              const QList<QPair<QString, QVariant>>& values = {})
    {
        d.Append();
        d.SetValue("State", state);
        d.SetValue("Name", name);
        d.SetValue("OldName", oldName);
        for (const auto& [f, v] : values)
            d.SetValue(f, v);
        d.Post();
    }
    static void AddWork(TdxMemData& d, const QString& type, const QString& name)
    {
        d.Append();
        d.SetValue("CType", type);
        d.SetValue("CName", name);
        d.Post();
    }
};

// Only state, name and nullability are set, so AddColumn gives the row null old name, type and
// default, and OldNotNull false.
inline EditorData::Column EditorData::NewColumn(const QString& name, const QString& type, bool notNull)
{
    Column c;
    c.state = 1;
    c.name = name;
    c.type = type;
    c.isNull = !notNull;
    return c;
}

// X of the Keep-data tests' table (keepdata::kTable) changed from its domain D_AMT to NUMERIC(9,4), its
// default and NOT NULL kept: a change the table compilation wizard runs with Keep data.
inline void ChangeXToNumeric(EditorData& data)
{
    // oldName and oldType are both set, so AddColumn takes OldNotNull from oldNotNull (true). pos
    // stays -1, so the row goes to the end of MT.
    EditorData::Column c;
    c.state = 4;
    c.name = c.oldName = "X";
    c.type = "NUMERIC(9,4)";
    c.oldType = "D_AMT";
    c.isNull = false;
    c.oldNotNull = true;
    c.def = c.oldDef = "1.50";
    data.AddColumn(c);
}

} // namespace compiletest
