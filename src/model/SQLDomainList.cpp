/*
 * Loads whole lists and single facts from the current database's system tables: every user domain,
 * every primary-key and unique-key column, one computed column's expression, and the description
 * of an object of a given kind. Each loader opens a LoadTransaction, runs one query through
 * TRowSet, copies the rows out and then commits. The list loaders clear first and set Loaded last,
 * so a load that raises leaves Loaded as it was. TTableUniqueList owns the TTableUnique items it
 * allocates and frees them on Delete, on Clear and on destruction.
 */
#include "model/SQLDomainList.h"

#include "model/ModelSupport.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBSQL.h"

using namespace model;


void TSQLDomainList::LoadFromDB(QString& ErrorText)
{
    // Clearing first makes a reload replace the list instead of adding to it.
    Fields.Clear();
    KeywordsHold keywords;
    // System domains of newer servers (SEC$, MON$ ...) carry a system flag. Every column of every table
    // has a domain of its own named RDB$..., so the two ranges around those names are read through the
    // index on the name: the list then costs the same whatever the number of columns in the database
    // (a table editor loads it each time it opens).
    LoadTransaction tr(CallerOwnsTransaction);
    const bool hasPrecision = HasSystemColumn("RDB$FIELDS", "RDB$FIELD_PRECISION");
    // Names starting with RDB$ fall in the range from 'RDB$' up to but not including 'RDB%',
    // because '%' follows '$' in character order. The two comparisons keep everything outside that
    // range.
    const TRowSet rows = TRowSet::Run(
        "select " + DomainColumns("b", hasPrecision)
        + ",cr.rdb$character_set_name,col.rdb$collation_name from rdb$fields b "
          "left join rdb$character_sets cr on b.rdb$character_set_id=cr.rdb$character_set_id "
          "left join rdb$collations col on b.rdb$collation_id=col.rdb$collation_id and "
          "b.rdb$character_set_id=col.rdb$character_set_id "
          "where (b.rdb$field_name < 'RDB$' or b.rdb$field_name >= 'RDB%') "
          "and b.rdb$field_name not starting with 'RDB$' and coalesce(b.rdb$system_flag,0)=0 "
          "order by b.rdb$field_name||''");
    const TIBDatabase* db = DMQuery().Database();
    // The dialect comes from the database DMQuery is attached to, or from this object's
    // SQLDialect() when there is none.
    const int dialect = db ? db->SQLDialect() : SQLDialect();
    for (int r = 0; r < rows.Count(); ++r) {
        const int type = rows.Int(r, "rdb$field_type");
        // AddField trims the name, cuts it to 31 characters and returns the new item's index. The
        // second code is 0 for every domain.
        const int i = Fields.AddField(
            rows.Text(r, "rdb$field_name").trimmed(),
            TypeText(dialect, type, hasPrecision ? rows.Int(r, "rdb$field_precision") : -1,
                     rows.Int(r, "rdb$field_sub_type"), rows.Int(r, "rdb$character_length"),
                     rows.Int(r, "rdb$field_scale")),
            type, 0);
        TSQLField* f = Fields[i];
        f->BlobSegmentLength = rows.Int(r, "rdb$segment_length");
        // Type code 261 gets its segment length appended. For example, a segment length of 80 adds
        // " SEGMENT SIZE 80" after the type text.
        if (type == 261)
            f->DataType += " SEGMENT SIZE " + QString::number(f->BlobSegmentLength);
        f->CharsetName = rows.Text(r, "rdb$character_set_name").trimmed();
        f->CollationName = rows.Text(r, "rdb$collation_name").trimmed();
        f->CharsetID = rows.Int(r, "rdb$character_set_id");
        f->CollationID = rows.Int(r, "rdb$collation_id");
        f->StoredDefault = rows.Raw(r, "rdb$default_source");
        f->DefaultSource = StripDefault(f->StoredDefault);
        f->ComputedSource = rows.Raw(r, "rdb$computed_source");
        // The domain counts as nullable unless the flag is exactly 1.
        f->IsNull = rows.Int(r, "rdb$null_flag") != 1;
        f->Description = rows.Raw(r, "rdb$description");
        f->StoredCheck = rows.Raw(r, "rdb$validation_source");
        f->CheckSource = StoredCheckCondition(f->StoredCheck);
        if (!rows.IsNull(r, "rdb$dimensions"))
            f->ArrayString = LoadArrayBounds(f->FieldName);
    }
    tr.Commit();
    Loaded = true;
}

int TTableUniqueList::AddKeySegment(const QString& RelationName, const QString& ConstraintName,
                                    const QString& FieldName)
{
    // The list owns the new item, and the returned index is its position at the end.
    auto* u = new TTableUnique;
    u->RelationName = RelationName;
    u->ConstraintName = ConstraintName;
    u->FieldName = FieldName;
    m_items.append(u);
    return m_items.size() - 1;
}

void TTableUniqueList::Delete(int Index)
{
    // A bad index raises std::out_of_range and nothing is deleted.
    if (Index < 0 || Index >= m_items.size())
        throw std::out_of_range("List index out of bounds");
    delete m_items.takeAt(Index);
}

void TTableUniqueList::Clear()
{
    // Items are freed one by one as they are taken out.
    while (!m_items.isEmpty())
        delete m_items.takeFirst();
}

void TTableUniqueList::LoadFromDB()
{
    Clear();
    LoadTransaction tr(CallerOwnsTransaction);
    // The ordering keeps the columns of each key together and in position order, table by table.
    // Each column of a composite key is its own item: a key on (A,B) gives two items with the same
    // ConstraintName.
    const TRowSet rows = TRowSet::Run(
        "select a.rdb$relation_name,a.rdb$constraint_name,b.rdb$field_name "
        "from rdb$relation_constraints a,rdb$index_segments b where "
        "a.rdb$index_name=b.rdb$index_name and (a.rdb$constraint_type='PRIMARY KEY' or "
        "a.rdb$constraint_type='UNIQUE') order by a.rdb$relation_name,b.rdb$index_name,b.rdb$field_position");
    for (int r = 0; r < rows.Count(); ++r)
        AddKeySegment(rows.Text(r, "rdb$relation_name").trimmed(), rows.Text(r, "rdb$constraint_name").trimmed(),
                      rows.Text(r, "rdb$field_name").trimmed());
    tr.Commit();
    Loaded = true;
}

void TTableUniqueList::Assign(const TTableUniqueList& Other)
{
    // Self-assignment is skipped, because Clear would free the items about to be copied.
    if (&Other == this)
        return;
    Clear();
    for (const TTableUnique* u : Other.m_items)
        m_items.append(new TTableUnique(*u));
}

void TSQLComputedField::LoadFromDB(QString& ErrorText)
{
    // A column name alone may name columns of several tables; the table, when known, decides.
    const bool byTable = !Description.isEmpty();
    // FieldName is always bound. TableName is bound only when Description names a table, and the
    // %1 below adds the matching condition or nothing.
    QList<QPair<QString, QString>> params{{"FieldName", Name}};
    if (byTable)
        params.append({"TableName", Description});
    LoadTransaction tr(CallerOwnsTransaction);
    const TRowSet rows = TRowSet::Run(QString("select b.rdb$computed_source,a.rdb$relation_name from rdb$relation_fields a "
                                              "join rdb$fields b on a.rdb$field_source=b.rdb$field_name "
                                              "where a.rdb$field_name=:FieldName%1")
                                          .arg(byTable ? " and a.rdb$relation_name=:TableName" : ""),
                                      params);
    // No matching column raises through RaiseNotFound.
    if (rows.Count() == 0)
        RaiseNotFound("Column", Name);
    Source = rows.Raw(0, "rdb$computed_source");
    // Description is replaced by the table of the first row returned. A lookup by column name
    // alone therefore ends up naming one table that holds that column.
    Description = rows.Text(0, "rdb$relation_name").trimmed();
    tr.Commit();
}

// Example: Name TOTAL with Source "(A + B)" gives the quoted name followed by " COMPUTED BY (A +
// B)". Source is used as loaded, parentheses included.
void TSQLComputedField::GetDDL(QString& Text) { Text = Q(Name) + " COMPUTED BY " + Source; }

void GetObjectDescription(const QString& Name, int Kind, QString& Text)
{
    // Text starts empty, so an unlisted kind or a missing row yields an empty description.
    Text.clear();
    QString sql;
    switch (Kind) {
    // Tables and views are both rows of rdb$relations, so one query serves both kinds.
    case okTable:
    case okView:
        sql = "select rdb$description from rdb$relations where rdb$relation_name=:N";
        break;
    case okProcedure:
        // Only routines outside packages are matched, so a packaged routine with the same name is
        // not taken. The same holds for functions below.
        sql = "select rdb$description from rdb$procedures where rdb$procedure_name=:N and rdb$package_name is null";
        break;
    case okTrigger:
        sql = "select rdb$description from rdb$triggers where rdb$trigger_name=:N";
        break;
    case okDomain:
        sql = "select rdb$description from rdb$fields where rdb$field_name=:N";
        break;
    case okGenerator:
        // Firebird keeps descriptions of generators too (COMMENT ON SEQUENCE).
        sql = "select rdb$description from rdb$generators where rdb$generator_name=:N";
        break;
    case okUDF:
        sql = "select rdb$description from rdb$functions where rdb$function_name=:N and rdb$package_name is null";
        break;
    case okException:
        sql = "select rdb$description from rdb$exceptions where rdb$exception_name=:N";
        break;
    // Any other kind returns before a transaction is opened.
    default:
        return;
    }
    // This free function belongs to no object, so it passes false instead of a
    // CallerOwnsTransaction flag.
    LoadTransaction tr(false);
    const TRowSet rows = TRowSet::Run(sql, {{"N", Name}});
    if (rows.Count() > 0)
        Text = rows.Raw(0, "rdb$description");
    tr.Commit();
}
