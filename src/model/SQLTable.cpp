/*
 * Loads a table's definition from Firebird's system tables into fields, keys, checks, indices and
 * foreign keys, writes it back as a CREATE TABLE text followed by ALTER TABLE and CREATE INDEX
 * statements, duplicates it under a new name, and saves or reads it through XML and streams. Both
 * loaders run the same query texts, which differ only in their where clause, and hand a Rows
 * bundle to LoadFromRows. LoadFromRows clears the object and then fills it through LoadColumns,
 * LoadKeys, LoadIndicesAndChecks and LoadForeignKeys, in that order. BuildDDL splits the script
 * into the CREATE TABLE text and the rest, which DuplicateAs runs as two scripts. DuplicateAs
 * reloads, renames every constraint and index through RenameForCopy, and drops the copy again when
 * the second script fails.
 */
#include "model/SQLTable.h"

#include <QHash>
#include <memory>

#include "core/Dialogs.h"
#include "model/ModelData.h"
#include "model/ModelSupport.h"
#include "model/ScriptText.h"
#include "platform/ibx/IBDataSet.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"

using namespace model;

namespace {

// The columns of a table with what the loader reads of their domains. %1: the Firebird 3 columns,
// %2: the precision where the server has it, %3: which tables.
const char* const kMainQuery =
    "select a.rdb$relation_name,a.rdb$field_name,a.rdb$field_source,a.rdb$default_source,"
    "a.rdb$null_flag RawFieldNullFlag,b.rdb$field_type,b.rdb$field_sub_type,b.rdb$field_length,"
    "b.rdb$field_scale,b.rdb$character_length,b.rdb$segment_length,b.rdb$character_set_id,"
    "b.rdb$computed_source,b.rdb$dimensions%2,c.rdb$description Table_description,b.rdb$null_flag NULL_FLAG,"
    "a.rdb$Description field_description,c.rdb$External_file,a.rdb$collation_id collation_id,"
    "cs.rdb$character_set_name,col.rdb$collation_name RelationFieldsCollation%1 "
    "from rdb$relations c left join RDB$relation_Fields a on a.rdb$relation_name=c.rdb$relation_name "
    "left join rdb$fields b on a.rdb$field_source=b.rdb$field_name "
    "left join rdb$character_sets cs on b.rdb$character_set_ID=cs.rdb$character_set_ID "
    "left join rdb$collations col on a.rdb$collation_id=col.rdb$collation_id and "
    "b.rdb$character_set_ID=col.rdb$character_set_ID "
    "where not (a.RDB$Field_Name starting with 'RDB$') and a.rdb$base_field is null and %3 "
    "order by c.rdb$relation_name,a.RDB$FIELD_POSITION";

// Firebird 3 columns: identity columns and the relation type (global temporary tables).
const char* const kFirebird3Columns = ",a.rdb$identity_type RawIdentityType,c.rdb$relation_type RawRelationType";

// The key and check queries start from the table's constraints: written as inner joins, the optimizer
// began with a whole scan of rdb$index_segments (keys) or rdb$check_constraints (checks, which holds a
// row for every NOT NULL column of the database), so loading one table cost in proportion to the
// schema (6 ms a table at 250 tables, 13 ms at 500). A left join is executed in the order written;
// every key has index segments and every check its trigger, so no row is added, and the rows of a
// key without segments are skipped by the loader.

// Primary keys with their columns in key order; %1: which tables.
const char* const kPrimaryKeyQuery =
    "select a.rdb$relation_name,a.rdb$constraint_name,a.rdb$index_name,i.rdb$index_type,b.rdb$field_name "
    "from rdb$relation_constraints a left join rdb$index_segments b on a.rdb$index_name=b.rdb$index_name "
    "left join rdb$indices i on i.rdb$index_name=a.rdb$index_name "
    "where a.rdb$constraint_type='PRIMARY KEY' and %1 order by b.rdb$field_position";

// Unique constraints with their columns, ordered by constraint name and then column position, so
// that the rows of one constraint are consecutive, as the grouping loop in LoadKeys needs.
const char* const kUniqueQuery =
    "select a.rdb$relation_name,a.rdb$constraint_name,a.rdb$index_name,i.rdb$index_type,b.rdb$field_name "
    "from rdb$relation_constraints a left join rdb$index_segments b on a.rdb$index_name=b.rdb$index_name "
    "left join rdb$indices i on i.rdb$index_name=a.rdb$index_name "
    "where a.rdb$constraint_type='UNIQUE' and %1 order by a.rdb$constraint_name,b.rdb$field_position";

// Check constraints: the source of the BEFORE INSERT trigger that enforces each. Sorted on an
// expression: a sort of the table's few rows, where the optimizer would otherwise walk the index of
// every constraint name of the database to give the order.
const char* const kCheckQuery =
    "select a.rdb$relation_name,a.rdb$constraint_name,c.rdb$trigger_source from rdb$relation_constraints a "
    "left join rdb$check_constraints b on a.rdb$constraint_name=b.rdb$constraint_name "
    "left join rdb$triggers c on b.rdb$trigger_name=c.rdb$trigger_name "
    "where a.rdb$constraint_type='CHECK' and c.rdb$trigger_type=1 and %1 order by a.rdb$constraint_name||''";

// Indices. An index that backs a constraint is created by the constraint itself; a CREATE INDEX of the
// same name would fail, so such indices are not part of the table's index list.
const char* const kIndexQuery =
    "select a.rdb$relation_name,a.rdb$index_name,a.rdb$index_type,a.rdb$unique_flag,a.rdb$index_inactive,"
    "a.rdb$expression_source,a.rdb$description,b.rdb$field_name from rdb$indices a "
    "left join rdb$index_segments b on a.rdb$index_name=b.rdb$index_name "
    "where not (a.rdb$index_name starting with 'RDB$') and %1 "
    "and not exists (select 1 from rdb$relation_constraints r where r.rdb$index_name=a.rdb$index_name) "
    "order by a.rdb$index_name,b.rdb$field_position";

// Foreign keys with their update and delete rules and their columns, ordered by constraint and
// column position; rdb$foreign_key names the referenced index, whose rows kReferencedQuery
// supplies. These are inner joins, so a key without index segments yields no rows at all.
const char* const kForeignKeyQuery =
    "select a.rdb$relation_name,b.rdb$constraint_name,a.rdb$index_name,a.rdb$index_type,a.rdb$foreign_key,"
    "d.rdb$update_rule,"
    "d.rdb$delete_rule,c.rdb$field_name from rdb$indices a "
    "join rdb$relation_constraints b on b.rdb$index_name=a.rdb$index_name "
    "join rdb$index_segments c on c.rdb$index_name=a.rdb$index_name "
    "join rdb$ref_constraints d on b.rdb$constraint_name=d.rdb$constraint_name "
    "where b.rdb$constraint_type='FOREIGN KEY' and %1 order by b.rdb$constraint_name,c.rdb$field_position";

// The keys foreign keys reference: the table, constraint and columns of each index; %1: which indices.
const char* const kReferencedQuery =
    "select a.rdb$index_name,a.rdb$relation_name,c.rdb$constraint_name,b.rdb$field_name from rdb$indices a "
    "join rdb$index_segments b on a.rdb$index_name=b.rdb$index_name "
    "join rdb$relation_constraints c on a.rdb$index_name=c.rdb$index_name "
    "where %1 order by b.rdb$field_position";

// Key and index columns are carried as one string with CRLF between the names, for example
// ("A","B") becomes "A\r\nB", the form AddUnique, AddIndex and AddForeignKey receive here.
QString JoinLines(const QStringList& names) { return names.join("\r\n"); }

// Fills the three placeholders of kMainQuery; with fb3 false the identity and relation-type
// columns are absent, which is why LoadColumns reads them only when Rows.Firebird3 is set.
QString MainQuery(bool fb3, bool precision, const QString& which)
{
    return QString(kMainQuery).arg(fb3 ? kFirebird3Columns : "", precision ? ",b.rdb$field_precision" : "", which);
}

} // namespace

TSQLTable::TSQLTable(const QString& Name) { SetName(Name); }

TSQLTable::~TSQLTable() = default;

// The name being replaced is remembered in Old_PrimaryKeyName only for a non-empty new name:
// "PK_A" then "PK_B" leaves Old_PrimaryKeyName "PK_A", and a following "" still leaves "PK_A"
// while PrimaryKeyName becomes empty.
void TSQLTable::SetPrimaryKeyName(const QString& NewName)
{
    if (!NewName.isEmpty())
        Old_PrimaryKeyName = PrimaryKeyName;
    PrimaryKeyName = NewName;
}

// Renames the column only in the primary key, unique and foreign key column lists; indexOf means
// only the first occurrence in each list changes. The Fields entry, check sources and index
// columns are not touched here.
void TSQLTable::RenameField(const QString& OldName, const QString& NewName)
{
    if (OldName == NewName)
        return;
    auto rename = [&](QStringList& list) {
        const int i = list.indexOf(OldName);
        if (i >= 0)
            list[i] = NewName;
    };
    rename(PrimaryKeyFields);
    for (TSQLUnique* u : UniqueConstraints)
        rename(u->Fields);
    for (TSQLForeignKey* f : ForeignKeys)
        rename(f->Fields);
}

// The rows of the system tables that define one table.
struct TSQLTable::Rows {
    // Each set holds the rows of the matching query for this one table, in that query's order.
    TRowSet Main, PrimaryKey, Uniques, Checks, Indices, ForeignKeys;
    // Per referenced index: its table, constraint and columns.
    const QHash<QString, TRowSet>* Referenced = nullptr;
    // Whether Main carries RawIdentityType and RawRelationType.
    bool Firebird3 = false;
    // Whether Main carries rdb$field_precision.
    bool Precision = false;
};

void TSQLTable::LoadFromDB(QString& ErrorText)
{
    KeywordsHold keywords;
    // Referenced points at a hash local to this method, so it is valid only while LoadFromRows
    // runs.
    LoadTransaction tr(CallerOwnsTransaction);
    Rows rows;
    // Probing for these system columns lets the same query text work on servers that lack them.
    rows.Firebird3 = HasSystemColumn("RDB$RELATION_FIELDS", "RDB$IDENTITY_TYPE");
    rows.Precision = HasSystemColumn("RDB$FIELDS", "RDB$FIELD_PRECISION");
    auto byName = [&](const char* sql, const QString& which) {
        return TRowSet::Run(QString(sql).arg(which), {{"TableName", Name}});
    };
    const QString main = MainQuery(rows.Firebird3, rows.Precision, "c.rdb$relation_name=:TableName");
    rows.Main = TRowSet::Run(main, {{"TableName", Name}});
    // Unquoted names are stored in upper case, so "customer" with no rows is retried as
    // "CUSTOMER", and the object's own Name keeps the upper-case form.
    if (rows.Main.Count() == 0 && IsPlainIdentifier(Name)) {
        SetName(Name.toUpper());
        rows.Main = TRowSet::Run(main, {{"TableName", Name}});
    }
    // The where clause drops rows whose column name is null, so a table without user columns also
    // yields no rows and is reported as not found.
    if (rows.Main.Count() == 0)
        RaiseNotFound("Table", Name);
    rows.PrimaryKey = byName(kPrimaryKeyQuery, "a.rdb$relation_name=:TableName");
    rows.Uniques = byName(kUniqueQuery, "a.rdb$relation_name=:TableName");
    rows.Checks = byName(kCheckQuery, "a.rdb$relation_name=:TableName");
    rows.Indices = byName(kIndexQuery, "a.rdb$relation_name=:TableName");
    rows.ForeignKeys = byName(kForeignKeyQuery, "a.rdb$relation_name=:TableName");
    // Each distinct referenced index is queried once, so two foreign keys onto the same key share
    // a single query.
    QHash<QString, TRowSet> referenced;
    for (int r = 0; r < rows.ForeignKeys.Count(); ++r) {
        const QString index = rows.ForeignKeys.Text(r, "rdb$foreign_key");
        if (!referenced.contains(index))
            referenced.insert(index, TRowSet::Run(QString(kReferencedQuery).arg("a.rdb$index_name=:RefIndex"),
                                                  {{"RefIndex", index}}));
    }
    rows.Referenced = &referenced;
    LoadFromRows(rows);
    tr.Commit();
}

// Reads the whole database with one query for each kind of row and splits the results by relation;
// only relations without view BLR and with a system flag of 0 get a table object.
std::vector<std::unique_ptr<TSQLTable>> TSQLTable::LoadAllFromDB()
{
    KeywordsHold keywords;
    LoadTransaction tr(false);
    const bool fb3 = HasSystemColumn("RDB$RELATION_FIELDS", "RDB$IDENTITY_TYPE");
    const bool precision = HasSystemColumn("RDB$FIELDS", "RDB$FIELD_PRECISION");
    const QString tables = "c.rdb$view_blr is null and coalesce(c.rdb$system_flag,0)=0";
    TRowSet main = TRowSet::Run(MainQuery(fb3, precision, tables));
    // With "1=1" every relation's rows are fetched; only the slices of relations present in
    // columns are ever used.
    auto all = [](const char* sql) { return TRowSet::Run(QString(sql).arg("1=1")).SplitBy("rdb$relation_name"); };
    const QHash<QString, TRowSet> keys = all(kPrimaryKeyQuery), uniques = all(kUniqueQuery),
                                  checks = all(kCheckQuery), indices = all(kIndexQuery),
                                  foreign = all(kForeignKeyQuery);
    // The referenced rows are limited to indices of primary key and unique constraints and keyed
    // by index name; the one map is shared by every table.
    const QHash<QString, TRowSet> referenced =
        TRowSet::Run(QString(kReferencedQuery).arg("c.rdb$constraint_type in ('PRIMARY KEY','UNIQUE')"))
            .SplitBy("rdb$index_name");
    const QHash<QString, TRowSet> columns = main.SplitBy("rdb$relation_name");
    // Each relation in columns is loaded from its own slices; value() on a name with no rows gives
    // an empty set, so a table without checks simply gets none.
    auto result = LoadEachByName<TSQLTable>(columns, [&](TSQLTable& table, const QString& name) {
        Rows rows;
        rows.Firebird3 = fb3;
        rows.Precision = precision;
        rows.Main = columns.value(name);
        rows.PrimaryKey = keys.value(name);
        rows.Uniques = uniques.value(name);
        rows.Checks = checks.value(name);
        rows.Indices = indices.value(name);
        rows.ForeignKeys = foreign.value(name);
        rows.Referenced = &referenced;
        table.LoadFromRows(rows);
    });
    tr.Commit();
    return result;
}

// Everything is cleared first, so reloading an object that is already filled does not append
// duplicates; Loaded is set only after every step has finished.
void TSQLTable::LoadFromRows(const Rows& rows)
{
    Fields.Clear();
    UniqueConstraints.Clear();
    CheckConstraints.Clear();
    Indices.Clear();
    ForeignKeys.Clear();
    PrimaryKeyFields.clear();
    Old_PrimaryKeyFields.clear();
    PrimaryKeyName.clear();
    PrimaryKeyIndexName.clear();
    PrimaryKeyIndexDescending = false;
    Old_PrimaryKeyName.clear();
    RelationType = 0;
    LoadColumns(rows);
    LoadKeys(rows);
    LoadIndicesAndChecks(rows);
    LoadForeignKeys(rows);
    Loaded = true;
}

// The table-level values come from rdb$relations and repeat on every row, so row 0 serves; both
// callers pass at least one row.
void TSQLTable::LoadColumns(const Rows& rows)
{
    const TRowSet& m = rows.Main;
    Description = m.Raw(0, "Table_description");
    ExternalFile = m.Raw(0, "rdb$External_file").trimmed();
    if (rows.Firebird3)
        RelationType = m.Int(0, "RawRelationType");
    const int dialect = ModelData::Dialect();
    for (int r = 0; r < m.Count(); ++r) {
        // Character length is preferred to byte length, and 0 falls back to the byte length: a
        // VARCHAR(10) in UTF8 has a character length of 10 and a byte length of 40, so length is
        // 10.
        int length = m.Int(r, "rdb$character_length");
        if (length == 0)
            length = m.Int(r, "rdb$field_length");
        const int type = m.Int(r, "rdb$field_type");
        const QString name = m.Text(r, "rdb$field_name").trimmed();
        const QString typeText = TypeText(dialect, type, rows.Precision ? m.Int(r, "rdb$field_precision") : -1,
                                          m.Int(r, "rdb$field_sub_type"), length, m.Int(r, "rdb$field_scale"));
        // A name met twice in the rows updates the first entry rather than adding a second one.
        int i = Fields.IndexOfName(name);
        if (i < 0) {
            i = Fields.AddField(name, typeText, type, 3);
        } else {
            Fields[i]->DataType = typeText;
            Fields[i]->IBDataTypeCode = type;
        }
        TSQLField* f = Fields[i];
        f->CharLength = qint16(m.Int(r, "rdb$character_length"));
        f->FieldScale = m.Int(r, "rdb$field_scale");
        f->CharacterLength = m.Int(r, "rdb$character_length");
        f->ComputedSource = m.Raw(r, "rdb$computed_source");
        // IsNull means the column accepts nulls: it is true when the column's own null flag reads
        // 0.
        f->IsNull = m.Int(r, "RawFieldNullFlag") == 0;
        const QString source = m.Text(r, "rdb$field_source");
        f->BaseDataType.clear();
        // A source containing "RDB$" is the implicit domain the server creates for a plainly typed
        // column; any other source names a user domain, whose own NOT NULL (NULL_FLAG 1) also
        // makes the column not nullable.
        if (source.contains("RDB$")) {
            f->IsDomainBased = false;
        } else {
            f->IsDomainBased = true;
            if (m.Int(r, "NULL_FLAG") == 1)
                f->IsNull = false;
            f->BaseDataType = typeText;
            // With ShowDomainTypes the type reads, for example, "D_MONEY <numeric(15,2)>";
            // GetCreateTableDDL cuts the text at '<' to write only the domain name.
            f->DataType = ShowDomainTypes ? source + " <" + typeText.toLower() + ">" : source;
        }
        f->StoredDefault = m.Raw(r, "rdb$default_source");
        f->DefaultSource = StripDefault(f->StoredDefault);
        f->IsIdentity = rows.Firebird3 && !m.IsNull(r, "RawIdentityType");
        f->BlobSegmentLength = m.Int(r, "rdb$segment_length");
        // For a plain blob (type 261) a segment size other than the default 80 is appended to the
        // type text, since the source cannot rebuild it otherwise.
        if (type == 261 && !f->IsDomainBased && f->BlobSegmentLength != 80)
            f->DataType += " SEGMENT SIZE " + QString::number(f->BlobSegmentLength);
        f->CharsetID = m.Int(r, "rdb$character_set_id");
        f->CollationID = m.Int(r, "collation_id");
        f->CharsetName = m.Text(r, "rdb$character_set_name").trimmed();
        f->CollationName = m.Text(r, "RelationFieldsCollation").trimmed();
        f->Description = m.Raw(r, "field_description");
        f->ArrayString.clear();
        // Array bounds are looked up through the column's source domain name and cleared for
        // columns that are not arrays.
        if (!m.IsNull(r, "rdb$dimensions"))
            f->ArrayString = LoadArrayBounds(source.trimmed());
    }
}

// Name, index and direction come from the first row; rows with a null column name, which the left
// join gives for a key without segments, add no column.
void TSQLTable::LoadKeys(const Rows& rows)
{
    const TRowSet& k = rows.PrimaryKey;
    if (k.Count() > 0) {
        PrimaryKeyName = k.Text(0, "rdb$constraint_name").trimmed();
        PrimaryKeyIndexName = KeptIndexName(PrimaryKeyName, k.Text(0, "rdb$index_name").trimmed());
        // Index type 1 is read as descending, here and for the unique and foreign key indices
        // below.
        PrimaryKeyIndexDescending = k.Int(0, "rdb$index_type") == 1;
        Old_PrimaryKeyName = PrimaryKeyName;
        for (int r = 0; r < k.Count(); ++r)
            if (!k.IsNull(r, "rdb$field_name"))
                PrimaryKeyFields.append(k.Text(r, "rdb$field_name"));
        Old_PrimaryKeyFields = PrimaryKeyFields;
    }
    // Unique constraints: consecutive rows of one constraint form one.
    const TRowSet& u = rows.Uniques;
    // The outer loop has no increment of its own: the inner loop consumes every row of one
    // constraint, which works only because the rows arrive ordered by constraint name.
    for (int r = 0; r < u.Count();) {
        const QString name = u.Text(r, "rdb$constraint_name");
        const QString index = u.Text(r, "rdb$index_name");
        const bool descending = u.Int(r, "rdb$index_type") == 1;
        QStringList fields;
        for (; r < u.Count() && u.Text(r, "rdb$constraint_name") == name; ++r)
            if (!u.IsNull(r, "rdb$field_name"))
                fields.append(u.Text(r, "rdb$field_name"));
        const int i = UniqueConstraints.AddUnique(name, JoinLines(fields));
        UniqueConstraints[i]->IndexName = KeptIndexName(name, index);
        UniqueConstraints[i]->IndexDescending = descending;
    }
}

void TSQLTable::LoadIndicesAndChecks(const Rows& rows)
{
    // Each row is one check: ConditionOf gives the condition, and the whole trigger source is kept
    // in StoredSource.
    const TRowSet& c = rows.Checks;
    for (int r = 0; r < c.Count(); ++r) {
        const QString src = c.Raw(r, "rdb$trigger_source");
        const int i = CheckConstraints.AddCheck(c.Text(r, "rdb$constraint_name"), TSQLCheck::ConditionOf(src));
        CheckConstraints[i]->StoredSource = src;
    }
    const TRowSet& x = rows.Indices;
    // Rows are grouped by index name, as with the unique constraints; an expression index has no
    // segments, so its field list stays empty and the expression carries it.
    for (int r = 0; r < x.Count();) {
        const QString name = x.Text(r, "rdb$index_name");
        // Index type 0 is ascending, and the unique and inactive flags are compared with 1 and 0
        // as stored.
        const bool asc = x.Int(r, "rdb$index_type") == 0;
        const bool unique = x.Int(r, "rdb$unique_flag") == 1;
        const bool active = x.Int(r, "rdb$index_inactive") == 0;
        const QString expression = x.Raw(r, "rdb$expression_source").trimmed();
        const QString description = x.Raw(r, "rdb$description");
        QStringList fields;
        for (; r < x.Count() && x.Text(r, "rdb$index_name") == name; ++r)
            if (!x.IsNull(r, "rdb$field_name"))
                fields.append(x.Text(r, "rdb$field_name"));
        const int i = Indices.AddIndex(name, JoinLines(fields), asc, unique, active);
        Indices[i]->ExpressionSource = expression;
        Indices[i]->IndexDescription = description;
        Indices[i]->Description = Name;
    }
}

// Rows are grouped on the index name; kForeignKeyQuery orders them by constraint name, and each
// constraint has a single index, so the group stays consecutive.
void TSQLTable::LoadForeignKeys(const Rows& rows)
{
    const TRowSet& k = rows.ForeignKeys;
    for (int r = 0; r < k.Count();) {
        const QString index = k.Text(r, "rdb$index_name");
        const QString name = k.Text(r, "rdb$constraint_name");
        const bool descending = k.Int(r, "rdb$index_type") == 1;
        const QString refIndex = k.Text(r, "rdb$foreign_key");
        const QString update = k.Text(r, "rdb$update_rule");
        const QString del = k.Text(r, "rdb$delete_rule");
        QStringList fields;
        for (; r < k.Count() && k.Text(r, "rdb$index_name") == index; ++r)
            fields.append(k.Text(r, "rdb$field_name"));
        // The referenced table, constraint and columns are passed empty and filled in below from
        // the referenced rows.
        const int i = ForeignKeys.AddForeignKey(name, JoinLines(fields), Name, QString(), QString(), QString(),
                                                QString());
        TSQLForeignKey* f = ForeignKeys[i];
        f->IndexName = KeptIndexName(name, index);
        f->IndexDescending = descending;
        // Without a Referenced map, or without rows for refIndex, the key is left with an empty
        // RefFields and no referenced table.
        const TRowSet ref = rows.Referenced ? rows.Referenced->value(refIndex) : TRowSet();
        QStringList refFields;
        // Every row of one index repeats the same table and constraint, so the values of the last
        // row are the ones kept.
        for (int j = 0; j < ref.Count(); ++j) {
            refFields.append(ref.Text(j, "rdb$field_name"));
            f->ReferencedTable = ref.Text(j, "rdb$relation_name");
            f->ReferencedConstraint = ref.Text(j, "rdb$constraint_name");
        }
        // RefFields is comma-joined while Fields is CRLF-joined; AppendPartsDDL turns any CRLF in
        // RefFields into commas before writing.
        f->RefFields = refFields.join(',');
        f->UpdateAction = update;
        f->DeleteAction = del;
    }
}

// RelationType 4 and 5 both write a global temporary table, and they differ only in the ON COMMIT
// clause appended at the end.
void TSQLTable::GetCreateTableDDL(QString& Text)
{
    const bool temporary = RelationType == 4 || RelationType == 5;
    Text = (temporary ? "CREATE GLOBAL TEMPORARY TABLE " : "CREATE TABLE ") + Q(Name);
    if (!ExternalFile.isEmpty()) {
        QString file = ExternalFile;
        // Surrounding double quotes are removed and single quotes doubled for the SQL literal: a
        // stored file name a'b.dat is written as 'a''b.dat'.
        if (file.size() >= 2 && file.startsWith('"') && file.endsWith('"'))
            file = file.mid(1, file.size() - 2);
        Text += " EXTERNAL FILE '" + file.replace('\'', "''") + "' ";
    }
    Text += " (\r\n";
    const QString dbCharset = DBCharset();
    // When key clauses follow, the last column also needs a trailing comma.
    const bool keysFollow = !PrimaryKeyFields.isEmpty() || !UniqueConstraints.IsEmpty();
    for (int n = 0; n < Fields.Count(); ++n) {
        const TSQLField* f = Fields[n];
        QString line = "       " + Q(f->FieldName);
        if (!f->ComputedSource.isEmpty()) {
            line += " COMPUTED BY " + StoredText(f->ComputedSource);
        } else {
            // d is the domain's position in DomainList when the column's DataType names one, else
            // -1.
            const int d = DomainList ? DomainList->IndexOfName(f->DataType) : -1;
            const bool byDomain = d >= 0 || f->IsDomainBased || f->DataType.contains('<');
            const QString upper = f->DataType.toUpper();
            // A domain carries its own array bounds and character set; repeating them after the
            // domain name is a syntax error.
            if (f->DataType.contains('<'))
                line += " " + Q(f->DataType.left(f->DataType.indexOf('<')).trimmed());
            else if (d >= 0 || (!DomainList && f->IsDomainBased))
                line += " " + Q(f->DataType);
            else
                line += " " + f->DataType + f->ArrayString.trimmed();
            // A character set is written only for character and blob columns not tied to a domain,
            // and only when it is neither NONE nor the database default; a character column with
            // no set gets the database set written explicitly.
            if (!byDomain && (upper.contains("CHAR") || upper.contains("BLOB"))) {
                if (!f->CharsetName.isEmpty() && f->CharsetName != "NONE" && f->CharsetName != dbCharset)
                    line += " CHARACTER SET " + f->CharsetName;
                else if (upper.contains("CHAR") && f->CharsetName.isEmpty() && !dbCharset.isEmpty())
                    line += " CHARACTER SET " + dbCharset;
            }
            // An identity column gets no DEFAULT clause even when it has a default source.
            if (f->IsIdentity)
                line += " GENERATED BY DEFAULT AS IDENTITY";
            else if (!f->DefaultSource.isEmpty())
                line += DefaultClause(f->StoredDefault, f->DefaultSource);
            // With a known domain, NOT NULL is written only when the domain itself accepts nulls,
            // because a NOT NULL domain already enforces it.
            if (!f->IsNull && (d < 0 || DomainList->GetField(d)->IsNull))
                line += " NOT NULL";
            if (!f->CheckSource.isEmpty())
                line += CheckClause(f->StoredCheck, f->CheckSource);
            // A domain-based column's own COLLATE is written whether or not the domain list is known.
            if ((upper.contains("CHAR") || upper.contains("BLOB") || d >= 0 || f->IsDomainBased)
                && f->CharsetName != "NONE"
                && !f->CollationName.isEmpty()) {
                // Domain-based columns always write their collation; plainly typed ones write it
                // only when it is not the character set's default.
                if (f->IsDomainBased)
                    line += " COLLATE " + f->CollationName;
                else if (!IsDefaultCollation(f->CharsetName, f->CollationName))
                    line += " COLLATE " + f->CollationName;
            }
        }
        if (n < Fields.Count() - 1 || keysFollow)
            line += ",";
        if (!f->Description.isEmpty()) {
            const QString comment = DescriptionComment("/*", f->Description, "*/", true, "COLUMN", Q(Name) + "." + Q(f->FieldName));
            if (!comment.isEmpty())
                line += "    " + comment;
        }
        Text += line + "\r\n";
    }
    if (!PrimaryKeyFields.isEmpty()) {
        const QString k = JoinQ(PrimaryKeyFields);
        // With ShowSystemConstraintName set, a system-generated key name is left out, so the
        // server names the key afresh.
        if (IsSystemConstraintName(PrimaryKeyName) && ShowSystemConstraintName)
            Text += "      PRIMARY KEY (" + k + ")";
        else
            Text += "      CONSTRAINT " + Q(PrimaryKeyName) + " PRIMARY KEY (" + k + ")";
        Text += UsingIndexText(PrimaryKeyName, PrimaryKeyIndexName, PrimaryKeyIndexDescending) + ",\r\n";
    }
    for (const TSQLUnique* u : UniqueConstraints) {
        if (IsSystemConstraintName(u->Name) && ShowSystemConstraintName)
            Text += "      UNIQUE (" + JoinQ(u->Fields) + ")";
        else
            Text += "      CONSTRAINT " + Q(u->Name) + " UNIQUE (" + JoinQ(u->Fields) + ")";
        Text += UsingIndexText(u->Name, u->IndexName, u->IndexDescending) + ",\r\n";
    }
    // Each key clause ends in ",\r\n"; chopping the last line break and comma closes the list
    // whether it ends in a key or in a column. With no columns and no keys only the opening line
    // break is removed.
    if (Text.endsWith("\r\n"))
        Text.chop(2);
    if (Text.endsWith(','))
        Text.chop(1);
    Text += "\r\n)";
    if (RelationType == 4)
        Text += " ON COMMIT PRESERVE ROWS";
    else if (RelationType == 5)
        Text += " ON COMMIT DELETE ROWS";
    Text += ";\r\n\r\n";
}

void TSQLTable::GetDDL(QString& Text)
{
    // The CREATE TABLE text comes first and the dependent statements second, joined into one
    // script.
    QString rest;
    BuildDDL(Text, rest);
    Text += rest;
}

// Statements that CollectingDescriptions gathers in late while the lambda runs are appended after
// the parts, so they follow the objects they describe; with OnlyTableDDL, Rest holds only these.
void TSQLTable::BuildDDL(QString& Create, QString& Rest)
{
    Create.clear();
    Rest.clear();
    // The text is a script of its own: descriptions a comment cannot carry follow as COMMENT ON.
    QStringList late;
    CollectingDescriptions(late, [&] {
        Create += DescriptionLine("/* ", Description, "*/", "TABLE", Q(Name));
        QString create;
        GetCreateTableDDL(create);
        Create += create;
        if (!OnlyTableDDL)
            AppendPartsDDL(Rest);
    });
    for (const QString& statement : late)
        Rest += statement + ";\r\n";
}

// Foreign keys first, then checks, then indices, each index followed by its comment statement when
// one exists.
void TSQLTable::AppendPartsDDL(QString& Text)
{
    for (TSQLForeignKey* f : ForeignKeys) {
        if (!f->Description.isEmpty())
            Text += SQLComment("/*", f->Description, "*/") + "\r\n";
        // RefFields is rewritten on the object itself: "A\r\nB\r\n" becomes "A,B" and stays that
        // way after the call.
        f->RefFields.replace("\r\n", ",");
        if (f->RefFields.endsWith(','))
            f->RefFields.chop(1);
        Text += ForeignKeyText(*f, Name, ShowSystemConstraintName);
        Text += ";\r\n";
    }
    for (const TSQLCheck* c : CheckConstraints) {
        if (IsSystemConstraintName(c->Name) && ShowSystemConstraintName)
            Text += "ALTER TABLE " + Q(Name) + " ADD " + c->CheckText() + ";\r\n";
        else
            Text += "ALTER TABLE " + Q(Name) + " ADD CONSTRAINT " + Q(c->Name) + " " + c->CheckText() + ";\r\n";
    }
    for (const TSQLIndex* i : Indices) {
        Text += TableIndexDDL(*i, Name) + ";\r\n";
        const QString comment = IndexCommentDDL(*i);
        if (!comment.isEmpty())
            Text += comment + ";\r\n";
    }
}

// The stored definition is reloaded first, replacing any unsaved edits, and this object itself
// becomes the copy: its Name and every constraint name change.
void TSQLTable::DuplicateAs(const QString& NewName)
{
    QString ignored;
    LoadFromDB(ignored);
    const QString source = Name;
    RenameForCopy(NewName);
    QString create, rest;
    BuildDDL(create, rest);
    // The index states are appended after BuildDDL, so every index is created first and only then
    // made inactive.
    AppendIndexStates(rest);
    // The engine commits each statement (the server needs the table committed before some of what
    // follows), so a rollback cannot take back a copy that fails half-way: it is dropped again. The
    // CREATE TABLE runs alone, so that a refused one (the name taken) never leads to dropping a table
    // this copy did not make.
    RunScript(create);
    try {
        if (!rest.isEmpty())
            RunScript(rest);
    } catch (...) {
        DropBrokenCopy(source, std::current_exception());
    }
    // Reached only on success, since DropBrokenCopy always throws.
    LogStatement(create + rest, ";");
}

// CREATE INDEX makes an index active, so each inactive index gets an ALTER INDEX ... INACTIVE
// after it.
void TSQLTable::AppendIndexStates(QString& Text) const
{
    for (const TSQLIndex* i : Indices)
        if (!i->Active)
            Text += "ALTER INDEX " + Q(i->Name) + " INACTIVE;\r\n";
}

// For NewName "ORDERS2" the keys become ORDERS2_PK and ORDERS2_UC1, ORDERS2_UC2…, the indices
// ORDERS2_IDX_n, the foreign keys ORDERS2_FK_n and the checks ORDERS2_CHECK_n. keyNames maps each
// old key name to its new one.
void TSQLTable::RenameForCopy(const QString& NewName)
{
    const QString oldName = Name;
    // The copy's key of each key of the original, for a foreign key onto the table itself.
    QHash<QString, QString> keyNames;
    SetName(NewName);
    if (!PrimaryKeyName.isEmpty()) {
        const QString oldKey = PrimaryKeyName;
        // Going through SetPrimaryKeyName also stores the original key name in Old_PrimaryKeyName.
        SetPrimaryKeyName(NewName + "_PK");
        keyNames.insert(oldKey, PrimaryKeyName);
    }
    // Index names are unique in a database: the copy's keys cannot reuse the indices the original's keys
    // name (USING INDEX), so each new key's index takes the key's own new name, in the same direction.
    PrimaryKeyIndexName.clear();
    int n = 0;
    for (TSQLUnique* u : UniqueConstraints) {
        const QString oldKey = u->Name;
        u->SetName(NewName + "_UC" + QString::number(++n));
        u->IndexName.clear();
        keyNames.insert(oldKey, u->Name);
    }
    RenameChecksForCopy(oldName, NewName);
    n = 0;
    for (TSQLIndex* i : Indices)
        i->SetName(NewName + "_IDX_" + QString::number(++n));
    // A foreign key onto the table itself (a department's head department) is one onto the copy in the
    // copy; kept, it tied the copy's rows to the original's, and its actions reached across.
    n = 0;
    for (TSQLForeignKey* f : ForeignKeys) {
        f->SetName(NewName + "_FK_" + QString::number(++n));
        f->IndexName.clear();
        if (f->ReferencedTable == oldName) {
            f->ReferencedTable = NewName;
            // A referenced constraint that is not one of the renamed keys keeps its old name.
            f->ReferencedConstraint = keyNames.value(f->ReferencedConstraint, f->ReferencedConstraint);
        }
    }
}

// aliasClash is shared by both calls, so a clash in either source stops the copy. The throw comes
// before any script runs, but checks handled earlier in the loop are already renamed on this
// object.
void TSQLTable::RenameChecksForCopy(const QString& OldName, const QString& NewName)
{
    // A check that names the table (its columns as "SALES.CUST_NO", or the table a subquery reads)
    // means the copy in the copy; kept, it named the original, and the copy's rule differed from it.
    const QString quoted = Q(NewName);
    int n = 0;
    for (TSQLCheck* c : CheckConstraints) {
        bool aliasClash = false;
        const QString checkSource = scripttext::RenameRelation(c->CheckSource, OldName, quoted, &aliasClash);
        const QString storedSource = scripttext::RenameRelation(c->StoredSource, OldName, quoted, &aliasClash);
        if (aliasClash)
            throw EIBError(QStringLiteral("%1 cannot be duplicated: its check %2 uses the name %1 as an alias of "
                                          "a relation, so it cannot be told where the check means the table. "
                                          "Nothing was copied.")
                               .arg(OldName, c->Name));
        c->CheckSource = checkSource;
        c->StoredSource = storedSource;
        c->SetName(NewName + "_CHECK_" + QString::number(++n));
    }
}

// Rethrowing Failure is how its details are read: an EIBError contributes its message and SQL and
// engine codes, and any other exception only its text. The method always ends by throwing.
void TSQLTable::DropBrokenCopy(const QString& Source, std::exception_ptr Failure)
{
    QString reason;
    long sqlCode = 0, gdsCode = 0;
    try {
        std::rethrow_exception(Failure);
    } catch (const EIBError& e) {
        reason = e.Message();
        sqlCode = e.SQLCode();
        gdsCode = e.IBErrorCode();
    } catch (...) {
        reason = CurrentExceptionText();
    }
    QString lead;
    try {
        // What the failed statement left open is not committed by the drop.
        TIBTransaction& tr = DMTransaction();
        // The transaction the failed statement left active is rolled back first, so the drop runs
        // in a transaction of its own.
        if (tr.Active())
            tr.Rollback();
        LoadTransaction drop(false);
        TIBSQL& q = DMQuery();
        q.Close();
        q.SetSQL("DROP TABLE " + Q(Name));
        q.ExecQuery();
        q.Close();
        drop.Commit();
        lead = QStringLiteral("Duplicating %1 as %2 failed; nothing of the copy was kept: the table %2 was "
                              "dropped again.").arg(Source, Name);
    } catch (...) {
        // When the drop fails too, the message says the half-made table remains and adds the
        // drop's error, ahead of the original reason.
        lead = QStringLiteral("Duplicating %1 as %2 failed half-way, and dropping the table %2 again failed "
                              "too: it is left half-made in the database.\n%3").arg(Source, Name, CurrentExceptionText());
    }
    throw EIBError(lead + "\n\n" + reason, sqlCode, gdsCode);
}

// The base part is always assigned; when Other is not a table the method returns with only that
// part copied, raising nothing.
void TSQLTable::Assign(const TSQLObject* Other)
{
    TSQLObject::Assign(Other);
    auto* t = dynamic_cast<const TSQLTable*>(Other);
    if (!t)
        return;
    Fields.Assign(t->Fields);
    PrimaryKeyFields = t->PrimaryKeyFields;
    Old_PrimaryKeyFields = t->Old_PrimaryKeyFields;
    PrimaryKeyName = t->PrimaryKeyName;
    PrimaryKeyIndexName = t->PrimaryKeyIndexName;
    PrimaryKeyIndexDescending = t->PrimaryKeyIndexDescending;
    UniqueConstraints.Assign(t->UniqueConstraints);
    CheckConstraints.Assign(t->CheckConstraints);
    Indices.Assign(t->Indices);
    ForeignKeys.Assign(t->ForeignKeys);
    OnlyTableDDL = t->OnlyTableDDL;
    ShowSystemConstraintName = t->ShowSystemConstraintName;
    PrimaryKeyChanged = t->PrimaryKeyChanged;
    Old_PrimaryKeyName = t->Old_PrimaryKeyName;
    RelationType = t->RelationType;
}

// RelationType is written only when it is non-zero.
void TSQLTable::SaveToXML(TqelXMLNode* Node) const
{
    TSQLObject::SaveToXML(Node);
    Fields.SaveToXML(Node);
    XSaveStrings(XAdd(Node, "PrimaryKeyFields"), PrimaryKeyFields);
    XSaveStrings(XAdd(Node, "Old_PrimaryKeyFields"), Old_PrimaryKeyFields);
    XAttr(Node, "PrimaryKeyName", PrimaryKeyName);
    UniqueConstraints.SaveToXML(Node);
    CheckConstraints.SaveToXML(Node);
    Indices.SaveToXML(Node);
    ForeignKeys.SaveToXML(Node);
    XAttr(Node, "OnlyTableDDL", OnlyTableDDL);
    XAttr(Node, "ShowSystemConstraintName", ShowSystemConstraintName);
    XAttr(Node, "ExternalFile", ExternalFile);
    if (RelationType != 0)
        XAttr(Node, "RelationType", RelationType);
}

void TSQLTable::LoadFromXML(TqelXMLNode* Node)
{
    TSQLObject::LoadFromXML(Node);
    Fields.LoadFromXML(Node);
    XLoadStrings(XFind(Node, "PrimaryKeyFields"), PrimaryKeyFields);
    XLoadStrings(XFind(Node, "Old_PrimaryKeyFields"), Old_PrimaryKeyFields);
    // Going through the setter, a non-empty loaded name moves the name held before loading into
    // Old_PrimaryKeyName.
    SetPrimaryKeyName(XAttrText(Node, "PrimaryKeyName"));
    UniqueConstraints.LoadFromXML(Node);
    CheckConstraints.LoadFromXML(Node);
    Indices.LoadFromXML(Node);
    ForeignKeys.LoadFromXML(Node);
    OnlyTableDDL = XAttrBool(Node, "OnlyTableDDL");
    ShowSystemConstraintName = XAttrBool(Node, "ShowSystemConstraintName");
    ExternalFile = XAttrText(Node, "ExternalFile");
    RelationType = XAttrInt(Node, "RelationType");
}

// Parts are read in a fixed order, and a stream does not carry ExternalFile or RelationType, so
// both keep the values they had before the call.
void TSQLTable::LoadFromStream(QIODevice* Stream)
{
    TSQLObject::LoadFromStream(Stream);
    Fields.LoadFromStream(Stream);
    SReadStrings(Stream, PrimaryKeyFields);
    SReadStrings(Stream, Old_PrimaryKeyFields);
    SetPrimaryKeyName(SReadString(Stream));
    UniqueConstraints.LoadFromStream(Stream);
    CheckConstraints.LoadFromStream(Stream);
    Indices.LoadFromStream(Stream);
    ForeignKeys.LoadFromStream(Stream);
    OnlyTableDDL = SReadInt(Stream) != 0;
    ShowSystemConstraintName = SReadInt(Stream) != 0;
}
