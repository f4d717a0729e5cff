#include "model/SQLDomainList.h"

#include "model/ModelSupport.h"
#include "platform/ibx/IBDataSet.h"
#include "platform/ibx/IBSQL.h"

using namespace model;


void TSQLDomainList::LoadFromDB(QString& ErrorText)
{
    Fields.Clear();
    KeywordsHold keywords;
    TIBDataSet& ds = DMDataSet();
    ds.Close();
    // System domains of newer servers (SEC$, MON$ ...) carry a system flag. Every column of every table
    // has a domain of its own named RDB$..., so the two ranges around those names are read through the
    // index on the name: the list then costs the same whatever the number of columns in the database
    // (a table editor loads it each time it opens).
    ds.SetSelectSQL("Select b.*,cr.rdb$character_set_name,col.rdb$collation_name from rdb$fields b "
                    "left join rdb$character_sets cr on b.rdb$character_set_id=cr.rdb$character_set_id "
                    "left join rdb$collations col on b.rdb$collation_id=col.rdb$collation_id and "
                    "b.rdb$character_set_id=col.rdb$character_set_id "
                    "where (b.rdb$field_name < 'RDB$' or b.rdb$field_name >= 'RDB%') "
                    "and b.rdb$field_name not starting with 'RDB$' and coalesce(b.rdb$system_flag,0)=0 "
                    "order by b.rdb$field_name||''");
    LoadTransaction tr(CallerOwnsTransaction);
    ds.Open();
    const bool hasPrecision = DsHasField(ds, "rdb$field_precision");
    const int dialect = ds.Database() ? ds.Database()->SQLDialect() : SQLDialect();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int type = DsInt(ds, "rdb$field_type");
        const int i = Fields.AddField(
            DsText(ds, "rdb$field_name").trimmed(),
            TypeText(dialect, type, hasPrecision ? DsInt(ds, "rdb$field_precision") : -1,
                     DsInt(ds, "rdb$field_sub_type"), DsInt(ds, "rdb$character_length"),
                     DsInt(ds, "rdb$field_scale")),
            type, 0);
        TSQLField* f = Fields[i];
        f->BlobSegmentLength = DsInt(ds, "rdb$segment_length");
        if (type == 261)
            f->DataType += " SEGMENT SIZE " + QString::number(f->BlobSegmentLength);
        f->CharsetName = DsText(ds, "rdb$character_set_name").trimmed();
        f->CollationName = DsText(ds, "rdb$collation_name").trimmed();
        f->CharsetID = DsInt(ds, "rdb$character_set_id");
        f->CollationID = DsInt(ds, "rdb$collation_id");
        f->StoredDefault = DsRawText(ds, "rdb$default_source");
        f->DefaultSource = StripDefault(f->StoredDefault);
        f->ComputedSource = DsRawText(ds, "rdb$computed_source");
        f->IsNull = DsInt(ds, "rdb$null_flag") != 1;
        f->Description = DsRawText(ds, "rdb$description");
        f->StoredCheck = DsRawText(ds, "rdb$validation_source");
        f->CheckSource = StoredCheckCondition(f->StoredCheck);
        if (!DsIsNull(ds, "rdb$dimensions"))
            f->ArrayString = LoadArrayBounds(f->FieldName);
    }
    ds.Close();
    tr.Commit();
    Loaded = true;
}

int TTableUniqueList::AddKeySegment(const QString& RelationName, const QString& ConstraintName,
                                    const QString& FieldName)
{
    auto* u = new TTableUnique;
    u->RelationName = RelationName;
    u->ConstraintName = ConstraintName;
    u->FieldName = FieldName;
    m_items.append(u);
    return m_items.size() - 1;
}

void TTableUniqueList::Delete(int Index)
{
    if (Index < 0 || Index >= m_items.size())
        throw std::out_of_range("List index out of bounds");
    delete m_items.takeAt(Index);
}

void TTableUniqueList::Clear()
{
    while (!m_items.isEmpty())
        delete m_items.takeFirst();
}

void TTableUniqueList::LoadFromDB()
{
    Clear();
    TIBSQL& q = DMQuery();
    q.Close();
    q.SetSQL("select * from rdb$relation_constraints a,rdb$index_segments b where "
             "a.rdb$index_name=b.rdb$index_name and (a.rdb$constraint_type='PRIMARY KEY' or "
             "a.rdb$constraint_type='UNIQUE') order by rdb$relation_name,b.rdb$index_name,b.rdb$field_position");
    LoadTransaction tr(CallerOwnsTransaction);
    q.ExecQuery();
    for (; !q.Eof(); q.Next())
        AddKeySegment(QText(q, "rdb$relation_name").trimmed(), QText(q, "rdb$constraint_name").trimmed(),
                      QText(q, "rdb$field_name").trimmed());
    q.Close();
    tr.Commit();
    Loaded = true;
}

void TTableUniqueList::Assign(const TTableUniqueList& Other)
{
    if (&Other == this)
        return;
    Clear();
    for (const TTableUnique* u : Other.m_items)
        m_items.append(new TTableUnique(*u));
}

void TSQLComputedField::LoadFromDB(QString& ErrorText)
{
    TIBSQL& q = DMQuery();
    q.Close();
    // A column name alone may name columns of several tables; the table, when known, decides.
    const bool byTable = !Description.isEmpty();
    q.SetSQL(QString("select b.rdb$computed_source,a.rdb$relation_name from rdb$relation_fields a "
                     "join rdb$fields b on a.rdb$field_source=b.rdb$field_name "
                     "where a.rdb$field_name=:FieldName%1")
                 .arg(byTable ? " and a.rdb$relation_name=:TableName" : ""));
    LoadTransaction tr(CallerOwnsTransaction);
    q.ParamByName("FieldName").SetAsString(Name);
    if (byTable)
        q.ParamByName("TableName").SetAsString(Description);
    q.ExecQuery();
    if (q.Eof()) {
        q.Close();
        RaiseNotFound("Column", Name);
    }
    Source = QRawText(q, "rdb$computed_source");
    Description = QText(q, "rdb$relation_name").trimmed();
    q.Close();
    tr.Commit();
}

void TSQLComputedField::GetDDL(QString& Text) { Text = Q(Name) + " COMPUTED BY " + Source; }

void GetObjectDescription(const QString& Name, int Kind, QString& Text)
{
    Text.clear();
    QString sql;
    switch (Kind) {
    case okTable:
    case okView:
        sql = "select rdb$description from rdb$relations where rdb$relation_name=:N";
        break;
    case okProcedure:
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
    default:
        return;
    }
    TIBSQL& q = DMQuery();
    q.Close();
    q.SetSQL(sql);
    LoadTransaction tr(false);
    q.ParamByName("N").SetAsString(Name);
    q.ExecQuery();
    if (!q.Eof())
        Text = QRawText(q, "rdb$description");
    q.Close();
    tr.Commit();
}
