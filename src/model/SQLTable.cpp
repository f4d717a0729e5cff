#include "model/SQLTable.h"

#include <memory>

#include "model/ModelSupport.h"
#include "platform/ibx/IBDataSet.h"
#include "platform/ibx/IBSQL.h"

using namespace model;

namespace {

const char* const kMainQuery =
    "select a.rdb$relation_name,a.rdb$field_name,a.rdb$field_source,a.rdb$default_source,"
    "a.rdb$null_flag RawFieldNullFlag,b.*,c.rdb$description Table_description,b.rdb$null_flag NULL_FLAG,"
    "a.rdb$Description field_description,c.rdb$External_file,a.rdb$collation_id collation_id,"
    "cs.rdb$character_set_name,col.rdb$collation_name RelationFieldsCollation%1 "
    "from rdb$relations c left join RDB$relation_Fields a on a.rdb$relation_name=c.rdb$relation_name "
    "left join rdb$fields b on a.rdb$field_source=b.rdb$field_name "
    "left join rdb$character_sets cs on b.rdb$character_set_ID=cs.rdb$character_set_ID "
    "left join rdb$collations col on a.rdb$collation_id=col.rdb$collation_id and "
    "b.rdb$character_set_ID=col.rdb$character_set_ID "
    "where not (a.RDB$Field_Name starting with 'RDB$') and  a.rdb$base_field is null and "
    "c.rdb$relation_name=:ObjectName  order by c.rdb$relation_name,a.RDB$FIELD_POSITION";

// Firebird 3 columns: identity columns and the relation type (global temporary tables).
const char* const kFirebird3Columns = ",a.rdb$identity_type RawIdentityType,c.rdb$relation_type RawRelationType";

QString JoinLines(const QStringList& names) { return names.join("\r\n"); }


} // namespace

TSQLTable::TSQLTable(const QString& Name) { SetName(Name); }

TSQLTable::~TSQLTable() = default;

void TSQLTable::SetPrimaryKeyName(const QString& NewName)
{
    if (!NewName.isEmpty())
        Old_PrimaryKeyName = PrimaryKeyName;
    PrimaryKeyName = NewName;
}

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

void TSQLTable::LoadFromDB(QString& ErrorText)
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
    Old_PrimaryKeyName.clear();
    RelationType = 0;
    KeywordsHold keywords;

    LoadTransaction tr(CallerOwnsTransaction);
    const bool fb3 = HasSystemColumn("RDB$RELATION_FIELDS", "RDB$IDENTITY_TYPE");
    TIBDataSet& ds = DMDataSet();
    TIBSQL& q = DMQuery();
    ds.Close();
    q.Close();
    ds.SetSelectSQL(QString(kMainQuery).arg(fb3 ? kFirebird3Columns : ""));

    auto open = [&] {
        ds.Close();
        ds.Params().ByName("ObjectName").SetAsString(Name);
        ds.Open();
        ds.First();
    };
    open();
    if (ds.Eof() && IsPlainIdentifier(Name)) {
        SetName(Name.toUpper());
        open();
    }
    if (ds.Eof()) {
        ds.Close();
        RaiseNotFound("Table", Name);
    }

    Description = DsRawText(ds, "Table_description");
    ExternalFile = DsRawText(ds, "rdb$External_file").trimmed();
    if (fb3)
        RelationType = DsInt(ds, "RawRelationType");
    const bool hasPrecision = DsHasField(ds, "rdb$field_precision");
    const int dialect = ds.Database() ? ds.Database()->SQLDialect() : SQLDialect();

    for (; !ds.Eof() && DsText(ds, "rdb$relation_name") == Name; ds.Next()) {
        int length = DsInt(ds, "rdb$character_length");
        if (length == 0)
            length = DsInt(ds, "rdb$field_length");
        const int type = DsInt(ds, "rdb$field_type");
        const QString name = DsText(ds, "rdb$field_name").trimmed();
        const QString typeText = TypeText(dialect, type, hasPrecision ? DsInt(ds, "rdb$field_precision") : -1,
                                          DsInt(ds, "rdb$field_sub_type"), length, DsInt(ds, "rdb$field_scale"));
        int i = Fields.IndexOfName(name);
        if (i < 0) {
            i = Fields.AddField(name, typeText, type, 3);
        } else {
            Fields[i]->DataType = typeText;
            Fields[i]->IBDataTypeCode = type;
        }
        TSQLField* f = Fields[i];
        f->CharLength = qint16(DsInt(ds, "rdb$character_length"));
        f->FieldScale = DsInt(ds, "rdb$field_scale");
        f->CharacterLength = DsInt(ds, "rdb$character_length");
        f->ComputedSource = DsRawText(ds, "rdb$computed_source");
        f->IsNull = DsInt(ds, "RawFieldNullFlag") == 0;
        const QString source = DsText(ds, "rdb$field_source");
        f->BaseDataType.clear();
        if (source.contains("RDB$")) {
            f->IsDomainBased = false;
        } else {
            f->IsDomainBased = true;
            if (DsInt(ds, "NULL_FLAG") == 1)
                f->IsNull = false;
            f->BaseDataType = typeText;
            f->DataType = ShowDomainTypes ? source + " <" + typeText.toLower() + ">" : source;
        }
        f->DefaultSource = StripDefault(DsRawText(ds, "rdb$default_source"));
        f->IsIdentity = fb3 && !DsIsNull(ds, "RawIdentityType");
        f->BlobSegmentLength = DsInt(ds, "rdb$segment_length");
        if (type == 261 && !f->IsDomainBased && f->BlobSegmentLength != 80)
            f->DataType += " SEGMENT SIZE " + QString::number(f->BlobSegmentLength);
        f->CharsetID = DsInt(ds, "rdb$character_set_id");
        f->CollationID = DsInt(ds, "collation_id");
        f->CharsetName = DsText(ds, "rdb$character_set_name").trimmed();
        f->CollationName = DsText(ds, "RelationFieldsCollation").trimmed();
        f->Description = DsRawText(ds, "field_description");
        f->ArrayString.clear();
        if (!DsIsNull(ds, "rdb$dimensions"))
            f->ArrayString = LoadArrayBounds(source.trimmed());
    }
    ds.Close();

    // Primary key.
    q.SetSQL("select * from rdb$relation_constraints where rdb$constraint_type='PRIMARY KEY' and "
             "rdb$relation_name=:TableName");
    q.ParamByName("TableName").SetAsString(Name);
    q.ExecQuery();
    if (!q.Eof()) {
        const QString index = QText(q, "rdb$index_name").trimmed();
        PrimaryKeyName = QText(q, "rdb$constraint_name").trimmed();
        PrimaryKeyIndexName = KeptIndexName(PrimaryKeyName, index);
        Old_PrimaryKeyName = PrimaryKeyName;
        q.Close();
        q.SetSQL("select * from rdb$index_segments where rdb$index_name=:IndexName order by rdb$field_position");
        q.ParamByName("IndexName").SetAsString(index);
        q.ExecQuery();
        for (; !q.Eof(); q.Next())
            PrimaryKeyFields.append(QText(q, "rdb$field_name"));
        Old_PrimaryKeyFields = PrimaryKeyFields;
    }
    q.Close();

    // Unique constraints: consecutive rows of one constraint form one.
    q.SetSQL("select a.rdb$constraint_name,a.rdb$index_name,b.rdb$field_name from rdb$relation_constraints a "
             "join rdb$index_segments b on a.rdb$index_name=b.rdb$index_name "
             "where a.rdb$relation_name=:TableName and a.rdb$constraint_type='UNIQUE' "
             "order by a.rdb$constraint_name,b.rdb$field_position");
    q.ParamByName("TableName").SetAsString(Name);
    q.ExecQuery();
    {
        QString current, currentIndex;
        QStringList fields;
        auto flush = [&] {
            if (!current.isEmpty()) {
                const int u = UniqueConstraints.AddUnique(current, JoinLines(fields));
                UniqueConstraints[u]->IndexName = KeptIndexName(current, currentIndex);
            }
            fields.clear();
        };
        for (; !q.Eof(); q.Next()) {
            const QString c = QText(q, "rdb$constraint_name");
            if (c != current) {
                flush();
                current = c;
                currentIndex = QText(q, "rdb$index_name");
            }
            fields.append(QText(q, "rdb$field_name"));
        }
        flush();
    }
    q.Close();

    // Check constraints: the source of the BEFORE INSERT trigger that enforces each.
    ds.SetSelectSQL("select a.rdb$constraint_name,c.rdb$trigger_source from rdb$relation_constraints a,"
                    "rdb$check_constraints b,rdb$triggers c where a.rdb$constraint_type='CHECK' and "
                    "a.rdb$constraint_name=b.rdb$constraint_name and b.rdb$trigger_name=c.rdb$trigger_name "
                    "and c.rdb$trigger_type=1 and a.rdb$relation_name=:TableName order by a.rdb$constraint_name");
    ds.Params().ByName("TableName").SetAsString(Name);
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const QString src = DsRawText(ds, "rdb$trigger_source");
        const int at = src.toUpper().indexOf("CHECK");
        const QString check = at >= 0 ? src.mid(at + 5).trimmed() : src.trimmed();
        CheckConstraints.AddCheck(DsText(ds, "rdb$constraint_name"), ToCRLF(check));
    }
    ds.Close();

    // Indices. An index that backs a constraint is created by the constraint itself; a CREATE INDEX
    // of the same name would fail, so such indices are not part of the table's index list.
    q.SetSQL("select a.rdb$index_name,a.rdb$index_type,a.rdb$unique_flag,a.rdb$index_inactive,"
             "a.rdb$expression_source,a.rdb$description,b.rdb$field_name from rdb$indices a "
             "left join rdb$index_segments b on a.rdb$index_name=b.rdb$index_name "
             "where a.rdb$relation_name=:TableName and not (a.rdb$index_name starting with 'RDB$') "
             "and not exists (select 1 from rdb$relation_constraints r where r.rdb$index_name=a.rdb$index_name) "
             "order by a.rdb$index_name,b.rdb$field_position");
    q.ParamByName("TableName").SetAsString(Name);
    q.ExecQuery();
    {
        QString current;
        QStringList fields;
        bool asc = true, unique = false, active = true;
        QString expression, description;
        auto flush = [&] {
            if (!current.isEmpty()) {
                const int i = Indices.AddIndex(current, JoinLines(fields), asc, unique, active);
                Indices[i]->ExpressionSource = expression;
                Indices[i]->IndexDescription = description;
                Indices[i]->Description = Name;
            }
            fields.clear();
        };
        for (; !q.Eof(); q.Next()) {
            const QString n = QText(q, "rdb$index_name");
            if (n != current) {
                flush();
                current = n;
                asc = QInt(q, "rdb$index_type") == 0;
                unique = QInt(q, "rdb$unique_flag") == 1;
                active = QInt(q, "rdb$index_inactive") == 0;
                expression = QRawText(q, "rdb$expression_source").trimmed();
                description = QRawText(q, "rdb$description");
            }
            if (!QIsNull(q, "rdb$field_name"))
                fields.append(QText(q, "rdb$field_name"));
        }
        flush();
    }
    q.Close();

    // Foreign keys, then per key its referenced columns in their position order.
    ds.SetSelectSQL("select b.rdb$constraint_name,a.rdb$index_name,a.rdb$foreign_key,d.rdb$update_rule,"
                    "d.rdb$delete_rule,c.rdb$field_name from rdb$indices a,rdb$relation_constraints b,"
                    "rdb$index_segments c,rdb$ref_constraints d where b.rdb$index_name=a.rdb$index_name and "
                    "b.rdb$constraint_type='FOREIGN KEY' and c.rdb$index_name=a.rdb$index_name and "
                    "b.rdb$constraint_name=d.rdb$constraint_name and a.rdb$relation_name=:TableName "
                    "order by b.rdb$constraint_name,c.rdb$field_position");
    ds.Params().ByName("TableName").SetAsString(Name);
    ds.Open();
    struct Key {
        QString name, refIndex, update, del, index;
        QStringList fields;
    };
    QList<Key> keys;
    QString currentIndex;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const QString index = DsText(ds, "rdb$index_name");
        if (keys.isEmpty() || index != currentIndex) {
            currentIndex = index;
            keys.append({DsText(ds, "rdb$constraint_name"), DsText(ds, "rdb$foreign_key"),
                         DsText(ds, "rdb$update_rule"), DsText(ds, "rdb$delete_rule"), index, {}});
        }
        keys.last().fields.append(DsText(ds, "rdb$field_name"));
    }
    ds.Close();
    for (const Key& k : keys) {
        const int i = ForeignKeys.AddForeignKey(k.name, JoinLines(k.fields), Name, QString(), QString(),
                                                QString(), QString());
        TSQLForeignKey* f = ForeignKeys[i];
        f->IndexName = KeptIndexName(k.name, k.index);
        q.SetSQL("select a.rdb$relation_name,c.rdb$constraint_name,b.rdb$field_name from rdb$indices a,"
                 "rdb$index_segments b,rdb$relation_constraints c where a.rdb$index_name=b.rdb$index_name "
                 "and a.rdb$index_name=:RefIndex and a.rdb$index_name=c.rdb$index_name "
                 "order by b.rdb$field_position");
        q.ParamByName("RefIndex").SetAsString(k.refIndex);
        q.ExecQuery();
        QStringList ref;
        for (; !q.Eof(); q.Next()) {
            ref.append(QText(q, "rdb$field_name"));
            f->ReferencedTable = QText(q, "rdb$relation_name");
            f->ReferencedConstraint = QText(q, "rdb$constraint_name");
        }
        q.Close();
        f->RefFields = ref.join(',');
        f->UpdateAction = k.update;
        f->DeleteAction = k.del;
    }

    tr.Commit();
    Loaded = true;
}

void TSQLTable::GetCreateTableDDL(QString& Text)
{
    const bool temporary = RelationType == 4 || RelationType == 5;
    Text = (temporary ? "CREATE GLOBAL TEMPORARY TABLE " : "CREATE TABLE ") + Q(Name);
    if (!ExternalFile.isEmpty()) {
        QString file = ExternalFile;
        if (file.size() >= 2 && file.startsWith('"') && file.endsWith('"'))
            file = file.mid(1, file.size() - 2);
        Text += " EXTERNAL FILE '" + file.replace('\'', "''") + "' ";
    }
    Text += " (\r\n";
    const QString dbCharset = DBCharset();
    const bool keysFollow = !PrimaryKeyFields.isEmpty() || !UniqueConstraints.IsEmpty();
    for (int n = 0; n < Fields.Count(); ++n) {
        const TSQLField* f = Fields[n];
        QString line = "       " + Q(f->FieldName);
        if (!f->ComputedSource.isEmpty()) {
            line += " COMPUTED BY " + StoredText(f->ComputedSource);
        } else {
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
            if (!byDomain && (upper.contains("CHAR") || upper.contains("BLOB"))) {
                if (!f->CharsetName.isEmpty() && f->CharsetName != "NONE" && f->CharsetName != dbCharset)
                    line += " CHARACTER SET " + f->CharsetName;
                else if (upper.contains("CHAR") && f->CharsetName.isEmpty() && !dbCharset.isEmpty())
                    line += " CHARACTER SET " + dbCharset;
            }
            if (f->IsIdentity)
                line += " GENERATED BY DEFAULT AS IDENTITY";
            else if (!f->DefaultSource.isEmpty())
                line += " DEFAULT " + StoredText(f->DefaultSource);
            if (!f->IsNull && (d < 0 || DomainList->GetField(d)->IsNull))
                line += " NOT NULL";
            if (!f->CheckSource.isEmpty())
                line += " CHECK (" + StoredText(f->CheckSource) + ")";
            // A domain-based column's own COLLATE is written whether or not the domain list is known.
            if ((upper.contains("CHAR") || upper.contains("BLOB") || d >= 0 || f->IsDomainBased)
                && f->CharsetName != "NONE"
                && !f->CollationName.isEmpty()) {
                if (f->IsDomainBased)
                    line += " COLLATE " + f->CollationName;
                else if (!IsDefaultCollation(f->CharsetName, f->CollationName))
                    line += " COLLATE " + f->CollationName;
            }
        }
        if (n < Fields.Count() - 1 || keysFollow)
            line += ",";
        if (!f->Description.isEmpty())
            line += "    " + SQLComment("/*", f->Description, "*/");
        Text += line + "\r\n";
    }
    if (!PrimaryKeyFields.isEmpty()) {
        const QString k = JoinQ(PrimaryKeyFields);
        if (IsSystemConstraintName(PrimaryKeyName) && ShowSystemConstraintName)
            Text += "      PRIMARY KEY (" + k + ")";
        else
            Text += "      CONSTRAINT " + Q(PrimaryKeyName) + " PRIMARY KEY (" + k + ")";
        Text += UsingIndexText(PrimaryKeyName, PrimaryKeyIndexName) + ",\r\n";
    }
    for (const TSQLUnique* u : UniqueConstraints) {
        if (IsSystemConstraintName(u->Name) && ShowSystemConstraintName)
            Text += "      UNIQUE (" + JoinQ(u->Fields) + ")";
        else
            Text += "      CONSTRAINT " + Q(u->Name) + " UNIQUE (" + JoinQ(u->Fields) + ")";
        Text += UsingIndexText(u->Name, u->IndexName) + ",\r\n";
    }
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
    Text.clear();
    if (!Description.trimmed().isEmpty())
        Text += SQLComment("/* ", Description, "*/") + "\r\n";
    QString create;
    GetCreateTableDDL(create);
    Text += create;
    if (OnlyTableDDL)
        return;
    for (TSQLForeignKey* f : ForeignKeys) {
        if (!f->Description.isEmpty())
            Text += SQLComment("/*", f->Description, "*/") + "\r\n";
        f->RefFields.replace("\r\n", ",");
        if (f->RefFields.endsWith(','))
            f->RefFields.chop(1);
        Text += ForeignKeyText(*f, Name, ShowSystemConstraintName);
        Text += ";\r\n";
    }
    for (const TSQLCheck* c : CheckConstraints) {
        if (IsSystemConstraintName(c->Name) && ShowSystemConstraintName)
            Text += "ALTER TABLE " + Q(Name) + " ADD CHECK " + StoredText(c->CheckSource) + ";\r\n";
        else
            Text += "ALTER TABLE " + Q(Name) + " ADD CONSTRAINT " + Q(c->Name) + " CHECK " + StoredText(c->CheckSource) + ";\r\n";
    }
    for (const TSQLIndex* i : Indices) {
        Text += TableIndexDDL(*i, Name) + ";\r\n";
        const QString comment = IndexCommentDDL(*i);
        if (!comment.isEmpty())
            Text += comment + ";\r\n";
    }
}

void TSQLTable::DuplicateAs(const QString& NewName)
{
    QString ignored;
    LoadFromDB(ignored);
    SetName(NewName);
    if (!PrimaryKeyName.isEmpty())
        SetPrimaryKeyName(NewName + "_PK");
    int n = 0;
    for (TSQLUnique* u : UniqueConstraints)
        u->SetName(NewName + "_UC" + QString::number(++n));
    n = 0;
    for (TSQLCheck* c : CheckConstraints)
        c->SetName(NewName + "_CHECK_" + QString::number(++n));
    n = 0;
    for (TSQLIndex* i : Indices)
        i->SetName(NewName + "_IDX_" + QString::number(++n));
    n = 0;
    for (TSQLForeignKey* f : ForeignKeys)
        f->SetName(NewName + "_FK_" + QString::number(++n));
    QString text;
    GetDDL(text);
    RunScript(text);
    LogStatement(text, ";");
}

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
