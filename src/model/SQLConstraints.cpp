#include "model/SQLConstraints.h"

#include <QRegularExpression>

#include "model/ModelSupport.h"
#include "platform/ibx/IBDataSet.h"
#include "platform/ibx/IBError.h"

using namespace model;

namespace {

QStringList FieldsFromText(const QString& text)
{
    QStringList out = SplitLines(text);
    // A text that ends with a line break has no further (empty) line.
    if (!out.isEmpty() && out.last().isEmpty() && (text.endsWith('\n') || text.endsWith('\r')))
        out.removeLast();
    return out;
}

void SaveFieldNames(TqelXMLNode* node, const QStringList& fields, const char* child, bool asAttribute)
{
    XAttr(node, "FieldsCount", int(fields.size()));
    TqelXMLNode* list = XAdd(node, "Fields");
    for (int i = 0; i < fields.size(); ++i) {
        if (asAttribute) {
            TqelXMLNode* f = XAdd(list, child);
            XAttr(f, "Name", fields[i]);
            XAttr(f, "Index", QString::number(i));
        } else {
            XAdd(list, child, fields[i]);
        }
    }
}

void LoadFieldNames(TqelXMLNode* node, QStringList& fields, bool fromAttribute)
{
    fields.clear();
    TqelXMLNode* list = XFind(node, "Fields");
    for (TqelXMLNode* f = list ? XFirst(list) : nullptr; f; f = XNext(f))
        fields.append(fromAttribute ? XAttrText(f, "Name") : XValue(f));
}

// The list form: element with "ItemsCount", one item element with "Index" per item.
template <class L, class Save>
void SaveList(TqelXMLNode* node, const L& list, const char* element, const char* item, Save save)
{
    TqelXMLNode* e = XAdd(node, element);
    XAttr(e, "ItemsCount", list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        TqelXMLNode* n = XAdd(e, item);
        XAttr(n, "Index", QString::number(i));
        save(list[i], n);
    }
}

} // namespace

QStringList RefFieldList(const QString& RefFields)
{
    QStringList out;
    for (const QString& part : RefFields.split(QRegularExpression("[,\r\n]+"), Qt::SkipEmptyParts)) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Items

void TSQLUnique::Assign(const TSQLObject* Other)
{
    TSQLObject::Assign(Other);
    if (auto* u = dynamic_cast<const TSQLUnique*>(Other)) {
        TableName = u->TableName;
        Fields = u->Fields;
    }
}

void TSQLUnique::SaveToXML(TqelXMLNode* Node) const
{
    TSQLObject::SaveToXML(Node);
    XAttr(Node, "TableName", TableName);
    SaveFieldNames(Node, Fields, "Field", true);
}

void TSQLUnique::LoadFromXML(TqelXMLNode* Node)
{
    TSQLObject::LoadFromXML(Node);
    TableName = XAttrText(Node, "TableName");
    LoadFieldNames(Node, Fields, true);
}

void TSQLUnique::LoadFromStream(QIODevice* Stream)
{
    TSQLObject::LoadFromStream(Stream);
    TableName = SReadString(Stream);
    SReadStrings(Stream, Fields);
}

void TSQLIndex::LoadFromDB(QString& ErrorText)
{
    TIBDataSet& ds = DMDataSet();
    ds.Close();
    ds.SetSelectSQL("select * from rdb$indices a left join rdb$index_segments b on "
                    "a.rdb$index_name=b.rdb$index_name where a.rdb$index_name=:IndexName "
                    "order by b.rdb$field_position");
    LoadTransaction tr(CallerOwnsTransaction);
    try {
        ds.Params().ByName("IndexName").SetAsString(Name);
        ds.Open();
    } catch (const EIBError& e) {
        tr.Commit();
        ErrorText = e.Message();
        return;
    }
    ds.First();
    if (ds.Eof()) {
        ds.Close();
        RaiseNotFound("Index", Name);
    }
    Ascending = DsIsNull(ds, "rdb$index_type") || DsInt(ds, "rdb$index_type") == 0;
    Unique = DsInt(ds, "rdb$unique_flag") == 1;
    Active = DsIsNull(ds, "rdb$index_inactive") || DsInt(ds, "rdb$index_inactive") == 0;
    Description = DsText(ds, "rdb$relation_name");
    ExpressionSource = DsRawText(ds, "rdb$expression_source").trimmed();
    Fields.clear();
    for (; !ds.Eof(); ds.Next())
        if (!DsIsNull(ds, "rdb$field_name"))
            Fields.append(DsText(ds, "rdb$field_name"));
    ds.Close();
    tr.Commit();
}

static QString IndexDDL(const TSQLIndex& i, const QString& table)
{
    QString t = "CREATE ";
    if (i.Unique)
        t += "UNIQUE ";
    if (!i.Ascending)
        t += "DESCENDING ";
    t += "INDEX " + Q(i.Name) + " ON " + Q(table);
    if (!i.ExpressionSource.isEmpty()) {
        // Firebird stores the expression with the parentheses it was written with.
        const QString e = i.ExpressionSource.trimmed();
        t += " COMPUTED BY " + (e.startsWith('(') && e.endsWith(')') ? e : "(" + e + ")");
    } else {
        t += "(" + JoinQ(i.Fields) + ")";
    }
    return t;
}

void TSQLIndex::GetDDL(QString& Text) { Text = IndexDDL(*this, Description); }

QString TableIndexDDL(const TSQLIndex& Index, const QString& Table) { return IndexDDL(Index, Table); }

void TSQLIndex::Assign(const TSQLObject* Other)
{
    TSQLObject::Assign(Other);
    if (auto* i = dynamic_cast<const TSQLIndex*>(Other)) {
        Fields = i->Fields;
        Ascending = i->Ascending;
        Unique = i->Unique;
        Active = i->Active;
        ExpressionSource = i->ExpressionSource;
    }
}

void TSQLIndex::SaveToXML(TqelXMLNode* Node) const
{
    TSQLObject::SaveToXML(Node);
    XAttr(Node, "Ascending", Ascending);
    XAttr(Node, "Unique", Unique);
    XAttr(Node, "Active", Active);
    SaveFieldNames(Node, Fields, "Index_Field", false);
    if (!ExpressionSource.isEmpty())
        XAdd(Node, "ExpressionSource", ExpressionSource, true);
}

void TSQLIndex::LoadFromXML(TqelXMLNode* Node)
{
    TSQLObject::LoadFromXML(Node);
    Ascending = XAttrBool(Node, "Ascending");
    Unique = XAttrBool(Node, "Unique");
    Active = XAttrBool(Node, "Active");
    LoadFieldNames(Node, Fields, false);
    ExpressionSource = XChildValue(Node, "ExpressionSource");
}

void TSQLIndex::LoadFromStream(QIODevice* Stream)
{
    TSQLObject::LoadFromStream(Stream);
    Ascending = SReadInt(Stream) != 0;
    Unique = SReadInt(Stream) != 0;
    Active = SReadInt(Stream) != 0;
    SReadStrings(Stream, Fields);
}

void TSQLForeignKey::GetDDL(QString& Text)
{
    Text = "ALTER TABLE " + Q(TableName);
    if (IsSystemConstraintName(Name))
        Text += " ADD FOREIGN KEY (" + JoinQ(Fields) + ")";
    else
        Text += " ADD CONSTRAINT " + Q(Name) + " FOREIGN KEY (" + JoinQ(Fields) + ")";
    Text += " REFERENCES " + Q(ReferencedTable) + "(" + JoinQ(RefFieldList(RefFields)) + ")";
    if (!UpdateAction.isEmpty() && UpdateAction != "NO ACTION" && UpdateAction != "RESTRICT")
        Text += " ON UPDATE " + UpdateAction;
    if (!DeleteAction.isEmpty() && DeleteAction != "NO ACTION" && DeleteAction != "RESTRICT")
        Text += " ON DELETE " + DeleteAction;
}

void TSQLForeignKey::Assign(const TSQLObject* Other)
{
    TSQLUnique::Assign(Other);
    if (auto* f = dynamic_cast<const TSQLForeignKey*>(Other)) {
        ReferencedTable = f->ReferencedTable;
        ReferencedConstraint = f->ReferencedConstraint;
        UpdateAction = f->UpdateAction;
        DeleteAction = f->DeleteAction;
        RefFields = f->RefFields;
    }
}

void TSQLForeignKey::SaveToXML(TqelXMLNode* Node) const
{
    TSQLUnique::SaveToXML(Node);
    XAttr(Node, "ReferencedTable", ReferencedTable);
    XAttr(Node, "ReferencedConstraint", ReferencedConstraint);
    XAttr(Node, "UpdateAction", UpdateAction);
    XAttr(Node, "DeleteAction", DeleteAction);
    XAttr(Node, "RefFields", RefFields);
}

void TSQLForeignKey::LoadFromXML(TqelXMLNode* Node)
{
    TSQLUnique::LoadFromXML(Node);
    ReferencedTable = XAttrText(Node, "ReferencedTable");
    ReferencedConstraint = XAttrText(Node, "ReferencedConstraint");
    UpdateAction = XAttrText(Node, "UpdateAction");
    DeleteAction = XAttrText(Node, "DeleteAction");
    RefFields = XAttrText(Node, "RefFields");
}

void TSQLForeignKey::LoadFromStream(QIODevice* Stream)
{
    TSQLUnique::LoadFromStream(Stream);
    ReferencedTable = SReadString(Stream);
    ReferencedConstraint = SReadString(Stream);
    UpdateAction = SReadString(Stream);
    DeleteAction = SReadString(Stream);
    RefFields = SReadString(Stream);
}

// ---------------------------------------------------------------------------------------------------
// Lists

int TSQLUniqueList::AddUnique(const QString& Name, const QString& FieldsText)
{
    auto* u = new TSQLUnique;
    u->SetName(Name);
    u->Fields = FieldsFromText(FieldsText);
    return Add(u);
}

void TSQLUniqueList::Assign(const TSQLUniqueList& Other)
{
    if (&Other == this)
        return;
    Clear();
    for (const TSQLUnique* u : Other) {
        auto* n = new TSQLUnique;
        n->Assign(u);
        Add(n);
    }
}

void TSQLUniqueList::SaveToXML(TqelXMLNode* Node) const
{
    SaveList(Node, *this, "UniqueConstraints", "Unique", [](const TSQLUnique* u, TqelXMLNode* n) {
        u->SaveToXML(n);
    });
}

void TSQLUniqueList::LoadFromXML(TqelXMLNode* Node)
{
    Clear();
    TqelXMLNode* e = XFind(Node, "UniqueConstraints");
    for (TqelXMLNode* n = e ? XFirst(e) : nullptr; n; n = XNext(n)) {
        auto* u = new TSQLUnique;
        u->LoadFromXML(n);
        Add(u);
    }
}

void TSQLUniqueList::LoadFromStream(QIODevice* Stream)
{
    const int count = SReadInt(Stream);
    Clear();
    for (int i = 0; i < count; ++i) {
        auto* u = new TSQLUnique;
        u->LoadFromStream(Stream);
        Add(u);
    }
}

int TSQLCheckList::AddCheck(const QString& Name, const QString& CheckSource)
{
    auto* c = new TSQLCheck;
    c->SetName(Name);
    c->CheckSource = CheckSource;
    return Add(c);
}

void TSQLCheckList::Assign(const TSQLCheckList& Other)
{
    if (&Other == this)
        return;
    Clear();
    for (const TSQLCheck* c : Other) {
        auto* n = new TSQLCheck;
        n->Assign(c);
        n->CheckSource = c->CheckSource;
        Add(n);
    }
}

void TSQLCheckList::SaveToXML(TqelXMLNode* Node) const
{
    SaveList(Node, *this, "CheckConstraints", "CheckConstraint", [](const TSQLCheck* c, TqelXMLNode* n) {
        c->SaveToXML(n);
        XAdd(n, "CheckSource", c->CheckSource, true);
    });
}

void TSQLCheckList::LoadFromXML(TqelXMLNode* Node)
{
    Clear();
    TqelXMLNode* e = XFind(Node, "CheckConstraints");
    for (TqelXMLNode* n = e ? XFirst(e) : nullptr; n; n = XNext(n)) {
        auto* c = new TSQLCheck;
        c->LoadFromXML(n);
        c->CheckSource = XChildValue(n, "CheckSource");
        Add(c);
    }
}

void TSQLCheckList::LoadFromStream(QIODevice* Stream)
{
    const int count = SReadInt(Stream);
    Clear();
    for (int i = 0; i < count; ++i) {
        auto* c = new TSQLCheck;
        c->LoadFromStream(Stream);
        c->CheckSource = SReadString(Stream);
        Add(c);
    }
}

int TSQLIndexList::AddIndex(const QString& Name, const QString& FieldsText, bool Ascending, bool Unique,
                            bool Active)
{
    auto* i = new TSQLIndex;
    i->SetName(Name);
    i->Fields = FieldsFromText(FieldsText);
    i->Ascending = Ascending;
    i->Unique = Unique;
    i->Active = Active;
    return Add(i);
}

void TSQLIndexList::Assign(const TSQLIndexList& Other)
{
    if (&Other == this)
        return;
    Clear();
    for (const TSQLIndex* i : Other) {
        auto* n = new TSQLIndex;
        n->Assign(i);
        Add(n);
    }
}

void TSQLIndexList::SaveToXML(TqelXMLNode* Node) const
{
    SaveList(Node, *this, "Indicies", "Table_Index", [](const TSQLIndex* i, TqelXMLNode* n) {
        i->SaveToXML(n);
    });
}

void TSQLIndexList::LoadFromXML(TqelXMLNode* Node)
{
    Clear();
    TqelXMLNode* e = XFind(Node, "Indicies");
    for (TqelXMLNode* n = e ? XFirst(e) : nullptr; n; n = XNext(n)) {
        auto* i = new TSQLIndex;
        i->LoadFromXML(n);
        Add(i);
    }
}

void TSQLIndexList::LoadFromStream(QIODevice* Stream)
{
    const int count = SReadInt(Stream);
    Clear();
    for (int k = 0; k < count; ++k) {
        auto* i = new TSQLIndex;
        i->LoadFromStream(Stream);
        Add(i);
    }
}

int TSQLFKList::AddForeignKey(const QString& Name, const QString& FieldsText, const QString& TableName,
                              const QString& ReferencedTable, const QString& RefFields,
                              const QString& UpdateAction, const QString& DeleteAction)
{
    auto* f = new TSQLForeignKey;
    f->SetName(Name);
    f->Fields = FieldsFromText(FieldsText);
    f->TableName = TableName;
    f->ReferencedTable = ReferencedTable;
    f->RefFields = RefFields;
    f->UpdateAction = UpdateAction;
    f->DeleteAction = DeleteAction;
    return Add(f);
}

void TSQLFKList::Assign(const TSQLFKList& Other)
{
    if (&Other == this)
        return;
    Clear();
    for (const TSQLForeignKey* f : Other) {
        auto* n = new TSQLForeignKey;
        n->Assign(f);
        Add(n);
    }
}

void TSQLFKList::SaveToXML(TqelXMLNode* Node) const
{
    SaveList(Node, *this, "ForeignKeys", "Foreign_Key", [](const TSQLForeignKey* f, TqelXMLNode* n) {
        f->SaveToXML(n);
    });
}

void TSQLFKList::LoadFromXML(TqelXMLNode* Node)
{
    Clear();
    TqelXMLNode* e = XFind(Node, "ForeignKeys");
    for (TqelXMLNode* n = e ? XFirst(e) : nullptr; n; n = XNext(n)) {
        auto* f = new TSQLForeignKey;
        f->LoadFromXML(n);
        Add(f);
    }
}

void TSQLFKList::LoadFromStream(QIODevice* Stream)
{
    const int count = SReadInt(Stream);
    Clear();
    for (int i = 0; i < count; ++i) {
        auto* f = new TSQLForeignKey;
        f->LoadFromStream(Stream);
        Add(f);
    }
}
