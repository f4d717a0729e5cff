/*
 * Keeps an editable in-memory copy of a table's columns and constraints for the table editor.
 * There are five memory datasets: MT for columns, and FKTable, ITable, UTable and CTable for
 * constraints, each with a State field the compile reads; CopyMT is a one-row buffer. Load fills
 * them from SQLObject. Edits write the grid row and also the matching definition in SQLObject, so
 * the definition follows the edits. Dropping a loaded row only marks it and parks its removed
 * definition in m_dropped, where undo can reinsert it; a new row is deleted outright.
 * StoreToObject rebuilds SQLObject's column list from the rows not dropped.
 */
#include "editors/TableChanges.h"

#include "core/DataM.h"
#include "core/SQLUtils.h"
#include "model/SQLTable.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBSQL.h"

#include <QSet>

namespace {

QString DomainTypeCut(const QString& type)
{
    // Everything from the first '<' is cut off and the rest trimmed. Example: "D_ID <INTEGER>"
    // gives "D_ID"; a type without '<' is returned untouched.
    const int lt = type.indexOf('<');
    return lt >= 0 ? type.left(lt).trimmed() : type;
}

// The non-empty items of a text split at a separator, trimmed.
QStringList Items(const QString& text, QChar separator)
{
    QStringList result;
    for (const QString& item : text.split(separator)) {
        const QString t = item.trimmed();
        if (!t.isEmpty())
            result << t;
    }
    return result;
}

QStringList Lines(const QString& text)
{
    // Index and unique column lists are stored one per line, foreign-key lists with commas; each
    // reader splits with the matching separator.
    return Items(text, '\n');
}

QStringList CommaItems(const QString& text)
{
    return Items(text, ',');
}

QStringList Trimmed(const QStringList& list)
{
    QStringList result;
    for (const QString& s : list)
        result << s.trimmed();
    return result;
}

QString KindKey(TConstraintKind kind, const QString& name)
{
    // The kind's number comes first, so constraints of different kinds with the same name get
    // different keys in m_dropped.
    return QString::number(int(kind)) + ':' + name;
}

template <class List>
int FindByNames(const List& list, const QString& name, const QString& oldName)
{
    int i = list.IndexOfName(name);
    // The old name is tried only when it is non-empty, so an empty fallback never matches a
    // nameless entry.
    if (i < 0 && !oldName.isEmpty())
        i = list.IndexOfName(oldName);
    return i;
}

} // namespace

TTableChanges::TTableChanges(TSQLTable* table, QObject* parent)
    : QObject(parent),
      SQLObject(table),
      MT(new TdxMemData(this)),
      FKTable(new TdxMemData(this)),
      ITable(new TdxMemData(this)),
      UTable(new TdxMemData(this)),
      CTable(new TdxMemData(this)),
      CopyMT(new TdxMemData(this))
{
    // Fields are defined before the datasets are opened. CopyMT is left closed because each copy
    // rebuilds it from MT's structure.
    SetupFields();
    for (TdxMemData* set : {MT, FKTable, ITable, UTable, CTable})
        set->Open();
}

TTableChanges::~TTableChanges() = default;

void TTableChanges::SetupFields()
{
    using T = TMemFieldType;
    MT->AddField("State", T::Integer, 0, " ");
    MT->AddField("PK", T::Boolean, 0, " ");
    MT->AddField("FieldName", T::String, 31, "FieldName");
    MT->AddField("DataType", T::String, 64, "DataType");
    const int isNull = MT->AddField("IsNull", T::Boolean, 0, "Nullable");
    // The check column shows Yes or No instead of the stored boolean.
    MT->SetDisplayValues(isNull, "Yes;No");
    MT->AddField("DefaultString", T::String, 255, "Default Value");
    MT->AddField("IBDataType", T::Integer, 0, QString(), false);
    MT->AddField("ComputedBy", T::Memo, 0, QString(), false);
    MT->AddField("CheckString", T::Memo, 0, QString(), false);
    MT->AddField("CollationName", T::String, 31, "Collation");
    MT->AddField("CharsetName", T::String, 31, "Charset");
    MT->AddField("CharsetID", T::Integer, 0, QString(), false);
    MT->AddField("CollationID", T::Integer, 0, QString(), false);
    MT->AddField("Description", T::Memo, 0, QString(), false);
    MT->AddField("ArrayString", T::String, 31, QString(), false);
    MT->AddField("FieldPos", T::Integer, 0, QString(), false);
    MT->AddField("FieldNewPos", T::Integer, 0, QString(), false);
    MT->AddField("SaveData", T::Boolean, 0, QString(), false);
    // The Old* fields hold the values as loaded, so later code can compare them with the edited
    // ones.
    MT->AddField("OldFieldName", T::String, 31, QString(), false);
    MT->AddField("OldDataType", T::String, 64, QString(), false);
    MT->AddField("OldNotNull", T::Boolean, 0, QString(), false);
    MT->AddField("OldCharsetName", T::String, 31, QString(), false);
    MT->AddField("OldCollationName", T::String, 31, QString(), false);
    MT->AddField("OldDefaultString", T::String, 255, QString(), false);
    // Not shown by the field dialog: written back unchanged.
    MT->AddField("IsIdentity", T::Boolean, 0, QString(), false);
    // The type the server gave a loaded computed column (shown, never compiled): empty once its
    // expression is edited.
    MT->AddField("ComputedType", T::String, 64, QString(), false);

    // The constraint grids show the state and the name only.
    auto common = [](TdxMemData* set) {
        set->AddField("State", T::Integer, 0, "State");
        set->AddField("Name", T::String, 31, "Name");
    };
    common(FKTable);
    FKTable->AddField("RefTable", T::String, 31, QString(), false);
    FKTable->AddField("FKFields", T::Memo, 0, QString(), false);
    FKTable->AddField("RefFields", T::Memo, 0, QString(), false);
    FKTable->AddField("UpdateAction", T::String, 16, QString(), false);
    FKTable->AddField("DeleteAction", T::String, 16, QString(), false);
    FKTable->AddField("RefConstraint", T::String, 255, QString(), false);
    FKTable->AddField("OldName", T::String, 31, QString(), false);

    common(ITable);
    ITable->AddField("Fields", T::Memo, 0, QString(), false);
    ITable->AddField("Unique", T::Boolean, 0, QString(), false);
    ITable->AddField("Active", T::Boolean, 0, QString(), false);
    ITable->AddField("Desc", T::Boolean, 0, QString(), false);
    ITable->AddField("OldName", T::String, 31, QString(), false);
    ITable->AddField("ExpressionSource", T::Memo, 0, QString(), false);

    common(UTable);
    UTable->AddField("Fields", T::Memo, 0, QString(), false);
    UTable->AddField("OldName", T::String, 31, QString(), false);

    common(CTable);
    CTable->AddField("Text", T::Memo, 0, QString(), false);
    CTable->AddField("OldName", T::String, 31, QString(), false);
}

QString FieldTypeDisplayText(const TdxMemData* mt, int row)
{
    const QString computed = mt->RecordValue(row, mt->FieldIndex("ComputedBy")).toString();
    if (computed.trimmed().isEmpty())
        return mt->RecordValue(row, mt->FieldIndex("DataType")).toString();
    const QString type = mt->RecordValue(row, mt->FieldIndex("ComputedType")).toString();
    // Example: ComputedType INTEGER and ComputedBy "(a +\n b)" show as "INTEGER COMPUTED BY (a +
    // b)"; simplified() collapses the line break.
    return (type.isEmpty() ? QString() : type + ' ') + "COMPUTED BY " + computed.simplified();
}

QString ConstraintStateText(TConstraintKind kind, int state, bool active)
{
    static const char* const changes[] = {"unchanged", "new", "changed", "dropped"};
    // A state outside 0..3 gives an empty change word.
    const QString change = state >= 0 && state <= 3 ? QString::fromLatin1(changes[state]) : QString();
    if (kind != TConstraintKind::Index)
        return change;
    const QString activity = active ? "active" : "inactive";
    // Only indexes show their activity. Example: an unchanged active index shows "active", and a
    // new inactive one shows "inactive, new".
    return state == trsUnchanged ? activity : activity + ", " + change;
}

TChangeCounts TTableChanges::CountChanges() const
{
    TChangeCounts counts;
    for (TdxMemData* set : {MT, FKTable, ITable, UTable, CTable}) {
        const int state = set->FieldIndex("State");
        for (int row = 0; row < set->RecordCount(); ++row) {
            switch (set->RecordValue(row, state).toInt()) {
            case trsNew: ++counts.New; break;
            case trsChanged:
            case trsKeepData:
            // Keep-data and description-only edits both count as changed.
            case trsDescription: ++counts.Changed; break;
            // continue skips the column count, so Fields counts the column rows that are not
            // dropped.
            case trsDropped: ++counts.Dropped; continue;
            default: break;
            }
            if (set == MT)
                ++counts.Fields;
        }
    }
    return counts;
}

int TTableChanges::RowState(const TdxMemData* set)
{
    // With no rows, or no current record, the row is treated as unchanged, so callers never read
    // State from a missing record.
    if (set->IsEmpty() || set->RecNo() < 1)
        return trsUnchanged;
    return int(set->Value("State").toInt());
}

TdxMemData* TTableChanges::ConstraintSet(TConstraintKind kind) const
{
    switch (kind) {
    case TConstraintKind::ForeignKey: return FKTable;
    case TConstraintKind::Index: return ITable;
    case TConstraintKind::Unique: return UTable;
    case TConstraintKind::Check: return CTable;
    }
    // Reached only for a value outside the four kinds.
    return nullptr;
}

// Loading ---------------------------------------------------------------------------------------------

void TTableChanges::Load()
{
    // Parked definitions belong to the previous load and are thrown away.
    m_dropped.clear();
    // Recorded before the grid is filled, so it describes the table as it was loaded.
    HadNoPrimaryKey = SQLObject->PrimaryKeyFields.isEmpty();
    LoadFields();
    LoadConstraints();
}

void TTableChanges::LoadFields()
{
    MT->EmptyTable();
    const QSet<QString> pk(SQLObject->PrimaryKeyFields.begin(), SQLObject->PrimaryKeyFields.end());
    const int n = SQLObject->Fields.Count();
    for (int i = 0; i < n; ++i) {
        const TSQLField* f = SQLObject->Fields[i];
        MT->Append();
        MT->SetValue("State", trsUnchanged);
        MT->SetValue("FieldPos", i);
        MT->SetValue("FieldNewPos", i);
        MT->SetValue("FieldName", f->FieldName);
        // A computed column gets an empty DataType and OldDataType; the server's type goes to
        // ComputedType instead.
        const QString type = f->ComputedSource.isEmpty() ? f->DataType : QString();
        MT->SetValue("DataType", type);
        MT->SetValue("OldDataType", type);
        MT->SetValue("IsNull", f->IsNull);
        // OldNotNull holds the opposite of IsNull.
        MT->SetValue("OldNotNull", !f->IsNull);
        MT->SetValue("DefaultString", f->DefaultSource);
        MT->SetValue("OldDefaultString", f->DefaultSource);
        MT->SetValue("ComputedBy", f->ComputedSource);
        MT->SetValue("CheckString", f->CheckSource);
        MT->SetValue("CollationID", f->CollationID);
        MT->SetValue("CharsetID", f->CharsetID);
        MT->SetValue("CollationName", f->CollationName);
        MT->SetValue("OldCollationName", f->CollationName);
        MT->SetValue("CharsetName", f->CharsetName);
        MT->SetValue("OldCharsetName", f->CharsetName);
        MT->SetValue("ArrayString", f->ArrayString);
        MT->SetValue("OldFieldName", f->FieldName);
        MT->SetValue("Description", f->Description);
        MT->SetValue("PK", pk.contains(f->FieldName));
        MT->SetValue("IsIdentity", f->IsIdentity);
        MT->SetValue("ComputedType", f->ComputedSource.isEmpty() ? QString() : f->DataType);
        MT->SetValue("SaveData", false);
        MT->Post();
    }
    // The cursor is put on the first row for the grid.
    MT->First();
}

void TTableChanges::LoadConstraints()
{
    FKTable->EmptyTable();
    for (const TSQLForeignKey* k : SQLObject->ForeignKeys) {
        FKTable->Append();
        // Foreign-key rows are loaded without a state, which counts as unchanged.
        FKTable->SetValue("Name", k->Name);
        FKTable->SetValue("OldName", k->Name);
        FKTable->SetValue("FKFields", k->Fields.join(','));
        FKTable->SetValue("RefFields", RefFieldList(k->RefFields).join(','));
        FKTable->SetValue("RefTable", k->ReferencedTable);
        FKTable->SetValue("RefConstraint", k->ReferencedConstraint);
        FKTable->SetValue("UpdateAction", k->UpdateAction);
        FKTable->SetValue("DeleteAction", k->DeleteAction);
        FKTable->Post();
    }
    ITable->EmptyTable();
    for (const TSQLIndex* x : SQLObject->Indices) {
        ITable->Append();
        ITable->SetValue("State", trsUnchanged);
        ITable->SetValue("Name", x->Name);
        ITable->SetValue("OldName", x->Name);
        // Index and unique column lists are joined with line feeds, which Lines splits again when
        // the row is read back.
        ITable->SetValue("Fields", x->Fields.join('\n'));
        ITable->SetValue("Unique", x->Unique);
        // Desc is the opposite of the definition's Ascending.
        ITable->SetValue("Desc", !x->Ascending);
        ITable->SetValue("Active", x->Active);
        ITable->SetValue("ExpressionSource", x->ExpressionSource);
        ITable->Post();
    }
    UTable->EmptyTable();
    for (const TSQLUnique* u : SQLObject->UniqueConstraints) {
        UTable->Append();
        UTable->SetValue("State", trsUnchanged);
        UTable->SetValue("Name", u->Name);
        UTable->SetValue("OldName", u->Name);
        UTable->SetValue("Fields", u->Fields.join('\n'));
        UTable->Post();
    }
    CTable->EmptyTable();
    for (const TSQLCheck* c : SQLObject->CheckConstraints) {
        CTable->Append();
        CTable->SetValue("State", trsUnchanged);
        CTable->SetValue("Name", c->Name);
        CTable->SetValue("OldName", c->Name);
        CTable->SetValue("Text", c->CheckSource);
        CTable->Post();
    }
    for (TdxMemData* set : {FKTable, ITable, UTable, CTable})
        set->First();
}

QStringList TTableChanges::ListFieldNames() const
{
    QStringList names;
    const int field = MT->FieldIndex("FieldName");
    for (int r = 0; r < MT->RecordCount(); ++r)
        names << MT->RecordValue(r, field).toString();
    return names;
}

// Columns ---------------------------------------------------------------------------------------------

bool TTableChanges::NewFieldNameTaken(const QString& name) const
{
    // Case-insensitive, and only over the grid's names, including dropped rows.
    return ListFieldNames().contains(name, Qt::CaseInsensitive);
}

bool TTableChanges::DuplicateNameTaken(const QString& name) const
{
    // Also looks in the table definition, and compares the grid's names case-sensitively, unlike
    // NewFieldNameTaken.
    return SQLObject->Fields.IndexOfName(name) >= 0 || ListFieldNames().contains(name, Qt::CaseSensitive);
}

void TTableChanges::WriteFieldRow(const TFieldValues& v)
{
    MT->SetValue("FieldName", v.FieldName);
    MT->SetValue("DataType", v.DataType);
    MT->SetValue("DefaultString", v.DefaultString);
    MT->SetValue("IsNull", v.IsNull);
    MT->SetValue("CheckString", v.CheckString);
    MT->SetValue("ArrayString", v.ArrayString);
    MT->SetValue("CharsetName", v.CharsetName);
    MT->SetValue("CollationName", v.CollationName);
    QString computed = v.ComputedBy;
    // A computed expression is wrapped in parentheses unless it already starts with one. Example:
    // a*b becomes (a*b).
    if (!computed.isEmpty() && !computed.startsWith('('))
        computed = '(' + computed + ')';
    if (computed != MT->AsString("ComputedBy"))
        MT->SetValue("ComputedType", QString());
    MT->SetValue("ComputedBy", computed);
    if (!computed.isEmpty())
        MT->SetValue("DataType", QString());
    MT->SetValue("Description", v.Description.trimmed());
}

void TTableChanges::NewField(const TFieldValues& values)
{
    MT->Append();
    WriteFieldRow(values);
    MT->SetValue("PK", false);
    MT->SetValue("SaveData", false);
    MT->SetValue("IsIdentity", false);
    MT->SetValue("State", trsNew);
    // FieldPos -1 marks a column with no loaded position; its new position is the last row index.
    MT->SetValue("FieldPos", -1);
    MT->SetValue("FieldNewPos", MT->RecordCount() - 1);
    MT->Post();
    emit Modified();
}

TFieldValues TTableChanges::FieldValues() const
{
    TFieldValues v;
    if (MT->IsEmpty())
        return v;
    v.FieldName = MT->AsString("FieldName");
    v.DataType = DomainTypeCut(MT->AsString("DataType"));
    v.IsNull = MT->AsBoolean("IsNull");
    v.DefaultString = MT->AsString("DefaultString");
    v.CheckString = MT->AsString("CheckString");
    v.ArrayString = MT->AsString("ArrayString");
    v.CharsetName = MT->AsString("CharsetName");
    v.CollationName = MT->AsString("CollationName");
    v.ComputedBy = MT->AsString("ComputedBy");
    v.Description = MT->AsString("Description");
    v.KeepData = MT->AsBoolean("SaveData");
    return v;
}

// A definition change wins over a description change, and with neither the row is left alone,
// false is returned and nothing is emitted.
bool TTableChanges::EditField(const TFieldValues& values, bool definitionChanged, bool descriptionChanged)
{
    if (MT->IsEmpty())
        return false;
    if (definitionChanged) {
        // Read before WriteFieldRow overwrites it, so a rename can be applied to the definition.
        const QString oldName = MT->AsString("FieldName");
        MT->Edit();
        WriteFieldRow(values);
        int state = RowState(MT);
        // Unchanged and description-only rows become changed, and a changed row asking to keep its
        // data becomes keep-data; a new row stays new.
        if (state == trsUnchanged || state == trsDescription)
            state = trsChanged;
        MT->SetValue("SaveData", values.KeepData);
        if (values.KeepData && state == trsChanged)
            state = trsKeepData;
        MT->SetValue("State", state);
        MT->Post();
        // The definition in SQLObject follows the rename, so later lookups by the new name find
        // it.
        if (oldName != values.FieldName)
            SQLObject->RenameField(oldName, values.FieldName);
        emit Modified();
        return true;
    }
    if (descriptionChanged) {
        MT->Edit();
        // Only an unchanged row becomes description-only; a changed or new row keeps its state.
        if (RowState(MT) == trsUnchanged)
            MT->SetValue("State", trsDescription);
        MT->SetValue("Description", values.Description.trimmed());
        MT->Post();
        emit Modified();
        return true;
    }
    return false;
}

void TTableChanges::DropField()
{
    if (MT->IsEmpty())
        return;
    // A new row exists only here, so it is deleted; a loaded row is kept and marked so the compile
    // can drop the column.
    if (RowState(MT) == trsNew) {
        MT->Delete();
    } else {
        MT->SetValue("State", trsDropped);
        MT->Post();
    }
    emit Modified();
}

bool TTableChanges::UndoDropField()
{
    // Only a dropped row can be restored; it goes back to unchanged.
    if (MT->IsEmpty() || RowState(MT) != trsDropped)
        return false;
    MT->SetValue("State", trsUnchanged);
    MT->Post();
    return true;
}

void TTableChanges::CopyRowToBuffer()
{
    CopyMT->Close();
    // CopyMT gets MT's structure on each copy, so the field-by-field copy by index lines up.
    CopyMT->CopyStructure(*MT);
    CopyMT->Open();
    CopyMT->Append();
    for (int f = 0; f < MT->FieldCount(); ++f)
        CopyMT->SetValue(f, MT->Value(f));
    CopyMT->Post();
}

void TTableChanges::AppendBufferRow()
{
    MT->Append();
    // The appended row is left in edit mode; callers set more values and Post.
    for (int f = 0; f < MT->FieldCount(); ++f)
        MT->SetValue(f, CopyMT->Value(f));
}

void TTableChanges::InsertBufferRow()
{
    MT->Insert();
    for (int f = 0; f < MT->FieldCount(); ++f)
        MT->SetValue(f, CopyMT->Value(f));
}

void TTableChanges::DuplicateField(const QString& newName)
{
    if (MT->IsEmpty())
        return;
    CopyRowToBuffer();
    AppendBufferRow();
    MT->SetValue("State", trsNew);
    // The duplicate records its source column as its old name, and is never part of the primary
    // key.
    MT->SetValue("OldFieldName", CopyMT->Value(MT->FieldIndex("FieldName")));
    MT->SetValue("FieldName", newName);
    MT->SetValue("DataType", DomainTypeCut(MT->AsString("DataType")));
    MT->SetValue("PK", false);
    MT->Post();
    CopyMT->Close();
    emit Modified();
}

void TTableChanges::MoveField(int step)
{
    const int row = MT->RecNo();
    const int neighbour = row + step;
    // A move past either end changes nothing but still emits Modified.
    if (MT->IsEmpty() || neighbour < 1 || neighbour > MT->RecordCount()) {
        emit Modified();
        return;
    }
    // The table definition's order follows only when the column is in it and the neighbouring
    // index exists; a new column not in the list is skipped.
    const int i = SQLObject->Fields.IndexOfName(MT->AsString("FieldName"));
    if (i >= 0 && i + step >= 0 && i + step < SQLObject->Fields.Count()) {
        TSQLField* moved = SQLObject->Fields.Extract(i);
        SQLObject->Fields.Insert(i + step, moved);
    }
    // The row goes to the buffer and is deleted, then reinserted next to its neighbour, whose
    // FieldNewPos moves one step the other way.
    CopyRowToBuffer();
    MT->Delete();
    const int pos = MT->FieldIndex("FieldNewPos");
    const int copyPos = CopyMT->Value(pos).toInt();
    if (step < 0) {
        // Example: moving row 3 up, row 2 gets FieldNewPos + 1 and the copy is inserted before it
        // with its own FieldNewPos - 1, ending at row 2.
        MT->SetRecNo(neighbour);
        MT->SetValue(pos, MT->Value(pos).toInt() + 1);
        MT->Post();
        InsertBufferRow();
        MT->SetValue(pos, copyPos - 1);
    } else {
        // After the delete the neighbour stands where the row stood.
        MT->SetRecNo(row);
        MT->SetValue(pos, MT->Value(pos).toInt() - 1);
        MT->Post();
        // Example: moving row 2 down in four rows, the old row 3 now sits at 2 and gets
        // FieldNewPos - 1. The copy is inserted before row 3, or appended when the moved row was
        // second to last.
        if (row == MT->RecordCount()) {
            AppendBufferRow();
        } else {
            MT->SetRecNo(row + 1);
            InsertBufferRow();
        }
        MT->SetValue(pos, copyPos + 1);
    }
    MT->Post();
    CopyMT->Close();
    emit Modified();
}

void TTableChanges::MoveFieldUp()
{
    MoveField(-1);
}

void TTableChanges::MoveFieldDown()
{
    MoveField(1);
}

void TTableChanges::TogglePrimaryKey()
{
    if (MT->IsEmpty())
        return;
    const bool pk = !MT->AsBoolean("PK");
    const QString name = MT->AsString("FieldName");
    MT->SetValue("PK", pk);
    QStringList& keys = SQLObject->PrimaryKeyFields;
    // A key column is added at the end, so the key's column order is the order of the toggles.
    if (pk) {
        if (!keys.contains(name))
            keys << name;
    } else if (keys.removeAll(name) > 0 && keys.isEmpty()) {
        // Removing the last key column also clears the key's name.
        SQLObject->SetPrimaryKeyName(QString());
    }
    // Set for both adding and removing.
    SQLObject->PrimaryKeyChanged = true;
    MT->Post();
    emit Modified();
}

void TTableChanges::SetPrimaryKey(const QStringList& fields, const QString& name)
{
    SQLObject->PrimaryKeyFields = fields;
    SQLObject->PrimaryKeyChanged = true;
    SQLObject->SetPrimaryKeyName(name);
    // A new key order is a change to compile: closing without asking would lose it.
    emit Modified();
}

void TTableChanges::StoreToObject(const QString& tableName)
{
    // The definition's columns are rebuilt in grid order from the non-dropped rows; only the
    // attributes copied below are set.
    SQLObject->Fields.Clear();
    const int n = MT->RecordCount();
    const auto at = [this](const char* name) { return MT->FieldIndex(name); };
    const int fState = at("State"), fName = at("FieldName"), fType = at("DataType"), fNull = at("IsNull"),
              fDefault = at("DefaultString"), fComputed = at("ComputedBy"), fCheck = at("CheckString"),
              fCollation = at("CollationName"), fCharset = at("CharsetName"), fArray = at("ArrayString"),
              fIdentity = at("IsIdentity"), fDescription = at("Description");
    for (int r = 0; r < n; ++r) {
        if (MT->RecordValue(r, fState).toInt() == trsDropped)
            continue;
        const int i = SQLObject->Fields.AddField(MT->RecordValue(r, fName).toString(),
                                                 MT->RecordValue(r, fType).toString(), 3, 0);
        TSQLField* f = SQLObject->Fields[i];
        f->IsNull = MT->RecordValue(r, fNull).toBool();
        f->DefaultSource = MT->RecordValue(r, fDefault).toString();
        f->ComputedSource = MT->RecordValue(r, fComputed).toString();
        f->CheckSource = MT->RecordValue(r, fCheck).toString();
        f->CollationName = MT->RecordValue(r, fCollation).toString();
        f->CharsetName = MT->RecordValue(r, fCharset).toString();
        f->ArrayString = MT->RecordValue(r, fArray).toString();
        f->IsIdentity = MT->RecordValue(r, fIdentity).toBool();
        f->Description = MT->RecordValue(r, fDescription).toString();
    }
    SQLObject->SetName(tableName);
}

// Constraints -----------------------------------------------------------------------------------------

void TTableChanges::MarkRowChanged(TdxMemData* set)
{
    // Only unchanged becomes changed; new, keep-data and other states stay. The dataset must
    // already be in edit mode.
    if (RowState(set) == trsUnchanged)
        set->SetValue("State", trsChanged);
}

void TTableChanges::CreateForeignKey(const TForeignKeyValues& v, const QString& tableName)
{
    FKTable->Append();
    FKTable->SetValue("State", trsNew);
    FKTable->SetValue("Name", v.Name);
    FKTable->SetValue("FKFields", v.Fields.join(','));
    FKTable->SetValue("RefTable", v.RefTable);
    FKTable->SetValue("RefFields", v.RefFields.join(','));
    FKTable->SetValue("UpdateAction", v.UpdateAction);
    FKTable->SetValue("DeleteAction", v.DeleteAction);
    FKTable->Post();
    // The grid keeps the columns comma-joined, while the definition receives them joined with line
    // feeds.
    SQLObject->ForeignKeys.AddForeignKey(v.Name, v.Fields.join('\n'), tableName, v.RefTable, v.RefFields.join(','),
                                         v.UpdateAction, v.DeleteAction);
    emit Modified();
}

TForeignKeyValues TTableChanges::ForeignKeyValues() const
{
    TForeignKeyValues v;
    if (FKTable->IsEmpty())
        return v;
    v.Name = FKTable->AsString("Name");
    v.Fields = CommaItems(FKTable->AsString("FKFields"));
    v.RefTable = FKTable->AsString("RefTable");
    v.RefConstraint = FKTable->AsString("RefConstraint");
    v.RefFields = CommaItems(FKTable->AsString("RefFields"));
    v.UpdateAction = FKTable->AsString("UpdateAction");
    v.DeleteAction = FKTable->AsString("DeleteAction");
    return v;
}

void TTableChanges::EditForeignKey(const TForeignKeyValues& v, const QString& tableName)
{
    if (FKTable->IsEmpty())
        return;
    const QString oldName = FKTable->AsString("OldName");
    const QString rowName = FKTable->AsString("Name");
    FKTable->Edit();
    MarkRowChanged(FKTable);
    FKTable->SetValue("Name", v.Name);
    FKTable->SetValue("FKFields", v.Fields.join(','));
    FKTable->SetValue("RefTable", v.RefTable);
    FKTable->SetValue("RefFields", v.RefFields.join(','));
    FKTable->SetValue("RefConstraint", v.RefConstraint);
    FKTable->SetValue("UpdateAction", v.UpdateAction);
    FKTable->SetValue("DeleteAction", v.DeleteAction);
    FKTable->Post();
    // The definition is looked up by the new name, then the row's current name, then the name it
    // was loaded with, and added when none matches. Example: loaded as FK_A, renamed to FK_B, now
    // renamed to FK_C: the search for FK_C falls back to FK_B.
    TSQLFKList& list = SQLObject->ForeignKeys;
    int i = FindByNames(list, v.Name, rowName);
    if (i < 0)
        i = FindByNames(list, oldName, QString());
    if (i < 0)
        i = list.AddForeignKey(v.Name, QString(), tableName, QString(), QString(), QString(), QString());
    TSQLForeignKey* k = list[i];
    // A renamed key keeps its definition under the new name, so the Metadata page shows what is edited.
    k->Name = v.Name;
    k->Fields = v.Fields;
    k->ReferencedTable = v.RefTable;
    k->ReferencedConstraint = v.RefConstraint;
    k->RefFields = v.RefFields.join(',');
    k->UpdateAction = v.UpdateAction;
    k->DeleteAction = v.DeleteAction;
    emit Modified();
}

void TTableChanges::CreateIndex(const TIndexValues& v)
{
    const QStringList fields = Trimmed(v.Fields);
    ITable->Append();
    ITable->SetValue("State", trsNew);
    ITable->SetValue("Name", v.Name);
    ITable->SetValue("Fields", fields.join('\n'));
    ITable->SetValue("Unique", v.Unique);
    ITable->SetValue("Desc", v.Desc);
    ITable->SetValue("Active", v.Active);
    ITable->Post();
    SQLObject->Indices.AddIndex(v.Name, fields.join('\n'), !v.Desc, v.Unique, v.Active);
    emit Modified();
}

TIndexValues TTableChanges::IndexValues() const
{
    TIndexValues v;
    if (ITable->IsEmpty())
        return v;
    v.Name = ITable->AsString("Name");
    v.Fields = Lines(ITable->AsString("Fields"));
    v.Unique = ITable->AsBoolean("Unique");
    v.Desc = ITable->AsBoolean("Desc");
    v.Active = ITable->AsBoolean("Active");
    return v;
}

bool TTableChanges::IndexEditable() const
{
    // An index defined by an expression has no column list to edit, so it is never editable here.
    return !ITable->IsEmpty() && ITable->AsString("ExpressionSource").trimmed().isEmpty();
}

bool TTableChanges::OnlyActiveChanged(const TIndexValues& v) const
{
    const TIndexValues row = IndexValues();
    // True only when every value but Active is the same as the current row.
    return row.Name == v.Name && row.Fields == Trimmed(v.Fields) && row.Unique == v.Unique && row.Desc == v.Desc
           && row.Active != v.Active;
}

void TTableChanges::EditIndex(const TIndexValues& v, bool markChanged)
{
    if (!IndexEditable())
        return;
    const QString rowName = ITable->AsString("Name");
    const QString oldName = ITable->AsString("OldName");
    const QStringList fields = Trimmed(v.Fields);
    ITable->Edit();
    // With markChanged false the row keeps its state and no Modified is emitted, so the change is
    // not counted as pending work.
    if (markChanged)
        MarkRowChanged(ITable);
    ITable->SetValue("Name", v.Name);
    ITable->SetValue("Fields", fields.join('\n'));
    ITable->SetValue("Unique", v.Unique);
    ITable->SetValue("Desc", v.Desc);
    ITable->SetValue("Active", v.Active);
    ITable->Post();
    TSQLIndexList& list = SQLObject->Indices;
    int i = FindByNames(list, v.Name, rowName);
    if (i < 0)
        i = FindByNames(list, oldName, QString());
    if (i < 0)
        i = list.AddIndex(v.Name, QString(), true, false, true);
    TSQLIndex* x = list[i];
    x->SetName(v.Name);
    x->Fields = fields;
    x->Active = v.Active;
    x->Unique = v.Unique;
    // The definition stores Ascending, the opposite of the grid's Desc.
    x->Ascending = !v.Desc;
    if (markChanged)
        emit Modified();
}

void TTableChanges::CreateUnique(const TUniqueValues& v)
{
    const QStringList fields = Trimmed(v.Fields);
    UTable->Append();
    UTable->SetValue("State", trsNew);
    UTable->SetValue("Name", v.Name);
    UTable->SetValue("Fields", fields.join('\n'));
    UTable->Post();
    SQLObject->UniqueConstraints.AddUnique(v.Name, fields.join('\n'));
    emit Modified();
}

TUniqueValues TTableChanges::UniqueValues() const
{
    TUniqueValues v;
    if (UTable->IsEmpty())
        return v;
    v.Name = UTable->AsString("Name");
    v.Fields = Lines(UTable->AsString("Fields"));
    return v;
}

void TTableChanges::EditUnique(const TUniqueValues& v)
{
    if (UTable->IsEmpty())
        return;
    const QString rowName = UTable->AsString("Name");
    const QString oldName = UTable->AsString("OldName");
    const QStringList fields = Trimmed(v.Fields);
    UTable->Edit();
    MarkRowChanged(UTable);
    UTable->SetValue("Name", v.Name);
    UTable->SetValue("Fields", fields.join('\n'));
    UTable->Post();
    TSQLUniqueList& list = SQLObject->UniqueConstraints;
    int i = FindByNames(list, v.Name, rowName);
    if (i < 0)
        i = FindByNames(list, oldName, QString());
    if (i < 0)
        i = list.AddUnique(v.Name, QString());
    list[i]->SetName(v.Name);
    list[i]->Fields = fields;
    emit Modified();
}

void TTableChanges::CreateCheck(const TCheckValues& v)
{
    CTable->Append();
    CTable->SetValue("State", trsNew);
    CTable->SetValue("Name", v.Name);
    CTable->SetValue("Text", v.Text);
    CTable->Post();
    SQLObject->CheckConstraints.AddCheck(v.Name, v.Text);
    emit Modified();
}

TCheckValues TTableChanges::CheckValues() const
{
    TCheckValues v;
    if (CTable->IsEmpty())
        return v;
    v.Name = CTable->AsString("Name");
    v.Text = CTable->AsString("Text");
    return v;
}

void TTableChanges::EditCheck(const TCheckValues& v)
{
    if (CTable->IsEmpty())
        return;
    const QString rowName = CTable->AsString("Name");
    const QString oldName = CTable->AsString("OldName");
    CTable->Edit();
    MarkRowChanged(CTable);
    CTable->SetValue("Name", v.Name);
    CTable->SetValue("Text", v.Text);
    CTable->Post();
    TSQLCheckList& list = SQLObject->CheckConstraints;
    int i = FindByNames(list, v.Name, rowName);
    if (i < 0)
        i = FindByNames(list, oldName, QString());
    if (i < 0)
        i = list.AddCheck(v.Name, QString());
    list[i]->SetName(v.Name);
    list[i]->CheckSource = v.Text;
    emit Modified();
}

TSQLObject* TTableChanges::TakeDefinition(TConstraintKind kind, const QString& name, int& position)
{
    auto take = [&](auto& list) -> TSQLObject* {
        // The definition is taken out of its list and its ownership passes to the caller; position
        // is -1 and the result null when the name is missing.
        position = list.IndexOfName(name);
        return position >= 0 ? list.Extract(position) : nullptr;
    };
    switch (kind) {
    case TConstraintKind::ForeignKey: return take(SQLObject->ForeignKeys);
    case TConstraintKind::Index: return take(SQLObject->Indices);
    case TConstraintKind::Unique: return take(SQLObject->UniqueConstraints);
    case TConstraintKind::Check: return take(SQLObject->CheckConstraints);
    }
    return nullptr;
}

void TTableChanges::DropConstraint(TConstraintKind kind)
{
    TdxMemData* set = ConstraintSet(kind);
    if (set->IsEmpty())
        return;
    const QString name = set->AsString("Name");
    int position = 0;
    // The shared pointer owns the extracted definition. For a new row nothing parks it, so it is
    // freed when this function returns.
    std::shared_ptr<TSQLObject> definition(TakeDefinition(kind, name, position));
    if (RowState(set) == trsNew) {
        set->Delete();
    } else {
        // Parked with its list position under the kind and name, for UndoDropConstraint.
        if (definition)
            m_dropped.insert(KindKey(kind, name), {definition, position});
        set->SetValue("State", trsDropped);
        set->Post();
    }
    emit Modified();
}

void TTableChanges::RestoreDefinition(TConstraintKind kind)
{
    TdxMemData* set = ConstraintSet(kind);
    const QString name = set->AsString("Name");
    // Looked up by the row's current name, the name it was parked under.
    const auto found = m_dropped.constFind(KindKey(kind, name));
    if (found == m_dropped.constEnd())
        return;
    const TDroppedDefinition dropped = found.value();
    m_dropped.erase(found);
    // The list owns its items: hand the definition over and let the holder forget it.
    auto put = [&](auto& list, auto* item) {
        // qBound clamps the position to the list's current size. Example: position 5 in a list of
        // 3 items goes in at 3, the end.
        list.Insert(qBound(0, dropped.Position, list.Count()), item);
    };
    // A new copy goes into the list, which owns it. The parked definition is freed when dropped,
    // the last holder, goes out of scope.
    TSQLObject* item = dropped.Definition.get();
    switch (kind) {
    case TConstraintKind::ForeignKey: {
        auto* k = new TSQLForeignKey;
        k->Assign(item);
        put(SQLObject->ForeignKeys, k);
        break;
    }
    case TConstraintKind::Index: {
        auto* x = new TSQLIndex;
        x->Assign(item);
        put(SQLObject->Indices, x);
        break;
    }
    case TConstraintKind::Unique: {
        auto* u = new TSQLUnique;
        u->Assign(item);
        put(SQLObject->UniqueConstraints, u);
        break;
    }
    case TConstraintKind::Check: {
        auto* c = new TSQLCheck;
        // A check is copied field by field: Name, Description, CheckSource and StoredSource.
        c->Name = item->Name;
        c->Description = item->Description;
        c->CheckSource = static_cast<TSQLCheck*>(item)->CheckSource;
        c->StoredSource = static_cast<TSQLCheck*>(item)->StoredSource;
        put(SQLObject->CheckConstraints, c);
        break;
    }
    }
}

bool TTableChanges::UndoDropConstraint(TConstraintKind kind)
{
    TdxMemData* set = ConstraintSet(kind);
    // Only a dropped row can be restored: its definition goes back and the row returns to
    // unchanged.
    if (set->IsEmpty() || RowState(set) != trsDropped)
        return false;
    RestoreDefinition(kind);
    set->SetValue("State", trsUnchanged);
    set->Post();
    return true;
}

void SetIndexActive(const QString& indexName, bool active)
{
    // A transaction of its own: the data module's may hold other work that this must not commit.
    TIBDatabase* db = DM()->Query->Database();
    TIBTransaction tr(db);
    TIBSQL query(db);
    query.SetTransaction(&tr);
    query.SetSQL("ALTER INDEX " + QuoteIdentifier(indexName, TNameKind::Stored)
                 + (active ? " ACTIVE" : " INACTIVE"));
    tr.StartTransaction();
    try {
        query.ExecQuery();
        query.Close();
        tr.Commit();
    } catch (...) {
        query.Close();
        if (tr.Active())
            tr.Rollback();
        throw;
    }
}
