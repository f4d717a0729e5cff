/*
 * Holds the copy, persistence and DDL-text code for a table's keys, CHECK constraints, indices and
 * foreign keys. Each item method handles the TSQLObject part first and then its own fields, in
 * Assign, XML and stream reads alike. TSQLForeignKey chains through TSQLUnique, so it also carries
 * the key's table and fields. The four owning lists send Assign, XML save and load, and stream
 * reads through shared templates that create items of the list's own type and handle the CHECK
 * source texts apart. An index can also fill itself from rdb$indices and rdb$index_segments, and
 * standalone builders assemble CREATE INDEX, foreign-key, USING INDEX and COMMENT ON INDEX text
 * from item fields.
 */
#include "model/SQLConstraints.h"

#include <QRegularExpression>
#include <type_traits>

#include "model/ModelSupport.h"
#include "platform/ibx/IBDataSet.h"
#include "platform/ibx/IBError.h"

using namespace model;

namespace {

// Turns editor text with one field name per line into the list the Add* methods store, dropping
// only a final empty line.
QStringList FieldsFromText(const QString& text)
{
    QStringList out = SplitLines(text);
    // A text that ends with a line break has no further (empty) line.
    if (!out.isEmpty() && out.last().isEmpty() && (text.endsWith('\n') || text.endsWith('\r')))
        out.removeLast();
    return out;
}

// Writes FieldsCount, then a Fields node with one child per name, in list order. asAttribute picks
// Name and Index attributes (keys) or the name as the element value (indices), so LoadFieldNames
// must be called with the same flag.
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

// Clears first, so a node without Fields gives an empty list. Children are read in document order,
// and FieldsCount is not consulted.
void LoadFieldNames(TqelXMLNode* node, QStringList& fields, bool fromAttribute)
{
    fields.clear();
    TqelXMLNode* list = XFind(node, "Fields");
    for (TqelXMLNode* f = list ? XFirst(list) : nullptr; f; f = XNext(f))
        fields.append(fromAttribute ? XAttrText(f, "Name") : XValue(f));
}

} // namespace

// Splits at runs of commas, CR and LF, then trims and drops blanks: "A, B\r\nC" gives [A, B, C],
// and "A,,  ,B" gives [A, B] because the "  " part trims to empty.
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
    // The own fields are copied only when Other is a TSQLUnique or derived from it; any other
    // TSQLObject gives just the base fields.
    TSQLObject::Assign(Other);
    if (auto* u = dynamic_cast<const TSQLUnique*>(Other)) {
        TableName = u->TableName;
        Fields = u->Fields;
        IndexName = u->IndexName;
        IndexDescending = u->IndexDescending;
    }
}

void TSQLUnique::SaveToXML(TqelXMLNode* Node) const
{
    TSQLObject::SaveToXML(Node);
    XAttr(Node, "TableName", TableName);
    // Keys store field names as Field children with Name and Index attributes; LoadFromXML reads
    // them back with fromAttribute set.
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
    // Stream order is fixed: the base part, then TableName, then the field list.
    TSQLObject::LoadFromStream(Stream);
    TableName = SReadString(Stream);
    SReadStrings(Stream, Fields);
}

void TSQLIndex::LoadFromDB(QString& ErrorText)
{
    LoadTransaction tr(CallerOwnsTransaction);
    TRowSet rows;
    try {
        // The left join gives one row per segment, ordered by field position, so Fields keeps key
        // order. An expression index has no segments, so it comes back as one row whose field name
        // is null.
        rows = TRowSet::Run("select a.rdb$relation_name,a.rdb$index_type,a.rdb$unique_flag,a.rdb$index_inactive,"
                            "a.rdb$expression_source,a.rdb$description,b.rdb$field_name "
                            "from rdb$indices a left join rdb$index_segments b on "
                            "a.rdb$index_name=b.rdb$index_name where a.rdb$index_name=:IndexName "
                            "order by b.rdb$field_position",
                            {{"IndexName", Name}});
    } catch (const EIBError& e) {
        // The transaction is committed before the message is handed back, even on a failed query.
        tr.Commit();
        ErrorText = e.Message();
        return;
    }
    if (rows.Count() == 0)
        RaiseNotFound("Index", Name);
    // The index-level columns are the same on every joined row, so row 0 serves. In Firebird,
    // index_type 0 is ascending, unique_flag 1 is unique, and index_inactive 0 is active.
    Ascending = rows.Int(0, "rdb$index_type") == 0;
    Unique = rows.Int(0, "rdb$unique_flag") == 1;
    Active = rows.Int(0, "rdb$index_inactive") == 0;
    // By this class's convention, Description receives the table name, which GetDDL later uses.
    Description = rows.Text(0, "rdb$relation_name");
    ExpressionSource = rows.Raw(0, "rdb$expression_source").trimmed();
    IndexDescription = rows.Raw(0, "rdb$description");
    // Null field names are skipped, so an expression index ends with empty Fields.
    Fields.clear();
    for (int r = 0; r < rows.Count(); ++r)
        if (!rows.IsNull(r, "rdb$field_name"))
            Fields.append(rows.Text(r, "rdb$field_name"));
    tr.Commit();
}

static QString IndexDDL(const TSQLIndex& i, const QString& table)
{
    // Example: a unique, descending index IX with fields A and B on table T gives "CREATE UNIQUE
    // DESCENDING INDEX IX ON T(A, B)", with names passed through Q and JoinQ.
    QString t = "CREATE ";
    if (i.Unique)
        t += "UNIQUE ";
    if (!i.Ascending)
        t += "DESCENDING ";
    t += "INDEX " + Q(i.Name) + " ON " + Q(table);
    if (!i.ExpressionSource.isEmpty()) {
        // Firebird stores the expression with the parentheses it was written with.
        const QString e = i.ExpressionSource.trimmed();
        // "a+b" is written as "COMPUTED BY (a+b)", while "(a+b)" is kept as it is.
        t += " COMPUTED BY " + (e.startsWith('(') && e.endsWith(')') ? e : "(" + e + ")");
    } else {
        t += "(" + JoinQ(i.Fields) + ")";
    }
    return t;
}

void TSQLIndex::GetDDL(QString& Text) { Text = IndexDDL(*this, Description); }

QString TableIndexDDL(const TSQLIndex& Index, const QString& Table) { return IndexDDL(Index, Table); }

QString KeptIndexName(const QString& ConstraintName, const QString& IndexName)
{
    // Both sides are trimmed, and the comparison is case-sensitive. ("PK_T", "PK_T") and ("PK_T",
    // "RDB$PRIMARY3") give empty; ("PK_T", "IX_T") gives "IX_T".
    const QString index = IndexName.trimmed();
    if (index.isEmpty() || index == ConstraintName.trimmed() || index.startsWith("RDB$"))
        return QString();
    return index;
}

QString UsingIndexText(const QString& ConstraintName, const QString& IndexName, bool descending)
{
    const QString index = KeptIndexName(ConstraintName, IndexName);
    // A descending key always gets a clause, falling back to the constraint name: ("FK1",
    // "RDB$FOREIGN5", true) gives " USING DESC INDEX FK1". An ascending key gets one only for a
    // kept name.
    if (descending)
        return " USING DESC INDEX " + Q(index.isEmpty() ? ConstraintName.trimmed() : index);
    return index.isEmpty() ? QString() : " USING INDEX " + Q(index);
}

QString IndexCommentDDL(const TSQLIndex& Index)
{
    if (Index.IndexDescription.isEmpty())
        return QString();
    // Single quotes are doubled for the SQL literal: it's becomes 'it''s'.
    return "COMMENT ON INDEX " + Q(Index.Name) + " IS '" + QString(Index.IndexDescription).replace('\'', "''") + "'";
}

void TSQLIndex::Assign(const TSQLObject* Other)
{
    TSQLObject::Assign(Other);
    // The index fields are copied only when Other is a TSQLIndex; the base part is already handled
    // above.
    if (auto* i = dynamic_cast<const TSQLIndex*>(Other)) {
        Fields = i->Fields;
        Ascending = i->Ascending;
        Unique = i->Unique;
        Active = i->Active;
        ExpressionSource = i->ExpressionSource;
        IndexDescription = i->IndexDescription;
    }
}

void TSQLIndex::SaveToXML(TqelXMLNode* Node) const
{
    TSQLObject::SaveToXML(Node);
    // The flags go in as attributes and the fields as element values of Index_Field children.
    // ExpressionSource gets its own child only when it is set.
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
    // The flags are read as integers, each nonzero value meaning true, in the order Ascending,
    // Unique, Active, then the fields.
    Ascending = SReadInt(Stream) != 0;
    Unique = SReadInt(Stream) != 0;
    Active = SReadInt(Stream) != 0;
    SReadStrings(Stream, Fields);
}

QString ForeignKeyText(const TSQLForeignKey& Key, const QString& Table, bool HideSystemName)
{
    QString t = "ALTER TABLE " + Q(Table);
    // With HideSystemName, a name judged system-generated is left out, and the server names the
    // constraint.
    if (HideSystemName && IsSystemConstraintName(Key.Name))
        t += " ADD FOREIGN KEY (" + JoinQ(Key.Fields) + ")";
    else
        t += " ADD CONSTRAINT " + Q(Key.Name) + " FOREIGN KEY (" + JoinQ(Key.Fields) + ")";
    // Example: key FK1 on A of table T, referencing P with RefFields "ID" and DeleteAction
    // CASCADE, gives "ALTER TABLE T ADD CONSTRAINT FK1 FOREIGN KEY (A) REFERENCES P(ID) ON DELETE
    // CASCADE".
    t += " REFERENCES " + Q(Key.ReferencedTable) + "(" + JoinQ(RefFieldList(Key.RefFields)) + ")";
    // Empty, "NO ACTION" and "RESTRICT" add no clause. Matching is case-sensitive, and other
    // actions are appended verbatim.
    auto rule = [](const QString& r) { return !r.isEmpty() && r != "NO ACTION" && r != "RESTRICT"; };
    if (rule(Key.UpdateAction))
        t += " ON UPDATE " + Key.UpdateAction;
    if (rule(Key.DeleteAction))
        t += " ON DELETE " + Key.DeleteAction;
    return t + UsingIndexText(Key.Name, Key.IndexName, Key.IndexDescending);
}

// Uses the key's own TableName and always hides a system-generated name.
void TSQLForeignKey::GetDDL(QString& Text) { Text = ForeignKeyText(*this, TableName, true); }

void TSQLForeignKey::Assign(const TSQLObject* Other)
{
    // Chains through TSQLUnique::Assign, so the base part, the key fields, IndexName and
    // IndexDescending are copied too.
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
    // Continues the stream after the TSQLUnique part: four strings, then RefFields as one string.
    TSQLUnique::LoadFromStream(Stream);
    ReferencedTable = SReadString(Stream);
    ReferencedConstraint = SReadString(Stream);
    UpdateAction = SReadString(Stream);
    DeleteAction = SReadString(Stream);
    RefFields = SReadString(Stream);
}

// ---------------------------------------------------------------------------------------------------
// Lists

namespace {

// Clears the list, then appends a copy of every item of the other (the item's Assign and, for
// checks, the condition).
template <class T>
void CopyItems(TSQLOwnedList<T>& to, const TSQLOwnedList<T>& from)
{
    // Without this guard, Clear would free the source items before they could be copied.
    if (&to == &from)
        return;
    to.Clear();
    for (const T* item : from) {
        auto* n = new T;
        n->Assign(item);
        // TSQLCheck declares no Assign of its own, so its two source texts are copied here.
        if constexpr (std::is_same_v<T, TSQLCheck>) {
            n->CheckSource = item->CheckSource;
            n->StoredSource = item->StoredSource;
        }
        to.Add(n);
    }
}

template <class T>
void SaveItems(const TSQLOwnedList<T>& list, TqelXMLNode* node, const char* element, const char* item)
{
    // Each item gets an indexed child under one element carrying ItemsCount. A check always writes
    // CheckSource, and writes StoredSource only when it is non-empty.
    TqelXMLNode* e = XAdd(node, element);
    XAttr(e, "ItemsCount", list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        TqelXMLNode* n = XAdd(e, item);
        XAttr(n, "Index", QString::number(i));
        list[i]->SaveToXML(n);
        if constexpr (std::is_same_v<T, TSQLCheck>) {
            XAdd(n, "CheckSource", list[i]->CheckSource, true);
            if (!list[i]->StoredSource.isEmpty())
                XAdd(n, "StoredSource", list[i]->StoredSource, true);
        }
    }
}

template <class T>
void LoadItems(TSQLOwnedList<T>& list, TqelXMLNode* node, const char* element)
{
    // Clears first, then builds one item per child of the element, in order. ItemsCount and Index
    // are not consulted, and a missing element leaves the list empty.
    list.Clear();
    TqelXMLNode* e = XFind(node, element);
    for (TqelXMLNode* n = e ? XFirst(e) : nullptr; n; n = XNext(n)) {
        auto* item = new T;
        item->LoadFromXML(n);
        if constexpr (std::is_same_v<T, TSQLCheck>) {
            item->CheckSource = XChildValue(n, "CheckSource");
            item->StoredSource = XChildValue(n, "StoredSource");
        }
        list.Add(item);
    }
}

template <class T>
void ReadItems(TSQLOwnedList<T>& list, QIODevice* stream)
{
    // The count is read before anything else. For checks, only CheckSource follows each item's
    // base part in the stream.
    const int count = SReadCount(stream);
    list.Clear();
    for (int i = 0; i < count; ++i) {
        auto* item = new T;
        item->LoadFromStream(stream);
        if constexpr (std::is_same_v<T, TSQLCheck>)
            item->CheckSource = SReadString(stream);
        list.Add(item);
    }
}

} // namespace

int TSQLUniqueList::AddUnique(const QString& Name, const QString& FieldsText)
{
    // The list takes ownership, and the return value is the new item's position.
    auto* u = new TSQLUnique;
    u->SetName(Name);
    u->Fields = FieldsFromText(FieldsText);
    return Add(u);
}

void TSQLUniqueList::Assign(const TSQLUniqueList& Other) { CopyItems(*this, Other); }
void TSQLUniqueList::SaveToXML(TqelXMLNode* Node) const { SaveItems(*this, Node, "UniqueConstraints", "Unique"); }
void TSQLUniqueList::LoadFromXML(TqelXMLNode* Node) { LoadItems(*this, Node, "UniqueConstraints"); }
void TSQLUniqueList::LoadFromStream(QIODevice* Stream) { ReadItems(*this, Stream); }

QString TSQLCheck::ConditionOf(const QString& stored)
{
    // Takes the text after the first CHECK, found regardless of case: "check (a > 0)" gives "(a >
    // 0)". Without CHECK, the whole trimmed text is used.
    const int at = stored.toUpper().indexOf("CHECK");
    return ToCRLF(at >= 0 ? stored.mid(at + 5).trimmed() : stored.trimmed());
}

QString TSQLCheck::CheckText() const
{
    const QString kept = KeptClause(StoredSource, CheckSource, ConditionOf);
    // Whatever KeptClause yields from the stored text is written through StoredText. When it
    // yields nothing, "CHECK " is put before CheckSource.
    return kept.isEmpty() ? "CHECK " + StoredText(CheckSource) : StoredText(kept);
}

int TSQLCheckList::AddCheck(const QString& Name, const QString& CheckSource)
{
    auto* c = new TSQLCheck;
    c->SetName(Name);
    c->CheckSource = CheckSource;
    return Add(c);
}

void TSQLCheckList::Assign(const TSQLCheckList& Other) { CopyItems(*this, Other); }
void TSQLCheckList::SaveToXML(TqelXMLNode* Node) const { SaveItems(*this, Node, "CheckConstraints", "CheckConstraint"); }
void TSQLCheckList::LoadFromXML(TqelXMLNode* Node) { LoadItems(*this, Node, "CheckConstraints"); }
void TSQLCheckList::LoadFromStream(QIODevice* Stream) { ReadItems(*this, Stream); }

int TSQLIndexList::AddIndex(const QString& Name, const QString& FieldsText, bool Ascending, bool Unique,
                            bool Active)
{
    // Builds an index from one-field-per-line text. ExpressionSource and IndexDescription stay
    // empty.
    auto* i = new TSQLIndex;
    i->SetName(Name);
    i->Fields = FieldsFromText(FieldsText);
    i->Ascending = Ascending;
    i->Unique = Unique;
    i->Active = Active;
    return Add(i);
}

void TSQLIndexList::Assign(const TSQLIndexList& Other) { CopyItems(*this, Other); }
void TSQLIndexList::SaveToXML(TqelXMLNode* Node) const { SaveItems(*this, Node, "Indicies", "Table_Index"); }
void TSQLIndexList::LoadFromXML(TqelXMLNode* Node) { LoadItems(*this, Node, "Indicies"); }
void TSQLIndexList::LoadFromStream(QIODevice* Stream) { ReadItems(*this, Stream); }

int TSQLFKList::AddForeignKey(const QString& Name, const QString& FieldsText, const QString& TableName,
                              const QString& ReferencedTable, const QString& RefFields,
                              const QString& UpdateAction, const QString& DeleteAction)
{
    // RefFields is stored as given; RefFieldList splits it only when the DDL is written.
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

void TSQLFKList::Assign(const TSQLFKList& Other) { CopyItems(*this, Other); }
void TSQLFKList::SaveToXML(TqelXMLNode* Node) const { SaveItems(*this, Node, "ForeignKeys", "Foreign_Key"); }
void TSQLFKList::LoadFromXML(TqelXMLNode* Node) { LoadItems(*this, Node, "ForeignKeys"); }
void TSQLFKList::LoadFromStream(QIODevice* Stream) { ReadItems(*this, Stream); }
