/*
 * Holds the behaviour shared by the model's objects and the parts they are built from. TSQLObject
 * keeps Name, Source and Description. It saves them to XML, reads them back from XML or a stream
 * through the virtual SetName, and duplicates itself by loading, renaming and executing its own
 * DDL. TSQLField, TSQLFieldList and TSQLParamList carry columns and parameters; both lists own the
 * pointers they hold and deep-copy on Assign. TStoredRoutineSource keeps a routine's stored text
 * only for as long as its locals and body stay unchanged. The description functions either write a
 * description as a comment inside the DDL or, while GetScriptDDL collects them, turn it into a
 * COMMENT ON statement appended after the DDL.
 */
#include "model/SQLObject.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include "model/ModelSupport.h"
#include "platform/ibx/IBSQL.h"

using namespace model;

namespace {

// Returns the first n characters, or the whole string when it is shorter.
QString Cut(const QString& s, int n) { return s.left(n); }

} // namespace

// ---------------------------------------------------------------------------------------------------
// TSQLObject

TSQLObject::TSQLObject() = default;
TSQLObject::~TSQLObject() = default;

// Virtual: LoadFromXML and LoadFromStream go through it, so a subclass such as TSQLDomain also
// updates its own copy of the name.
void TSQLObject::SetName(const QString& NewName) { Name = NewName; }

// The default DDL is the stored Source as it stands.
void TSQLObject::GetDDL(QString& Text) { Text = Source; }

// Does nothing here; subclasses that read from a database override it.
void TSQLObject::LoadFromDB(QString& ErrorText) {}

void TSQLObject::SaveToXML(TqelXMLNode* Node) const
{
    XAdd(Node, "ObjectName", Name);
    XAdd(Node, "ObjectSource", Source, true);
    XAdd(Node, "ObjectDescription", Description, true);
}

void TSQLObject::LoadFromXML(TqelXMLNode* Node)
{
    // Each child is found by name, so the order of the children does not matter here, unlike in
    // LoadFromStream.
    SetName(XChildValue(Node, "ObjectName"));
    Source = XChildValue(Node, "ObjectSource");
    Description = XChildValue(Node, "ObjectDescription");
}

void TSQLObject::LoadFromStream(QIODevice* Stream)
{
    // The stream holds three strings in a fixed order: name, source, description.
    SetName(SReadString(Stream));
    Source = SReadString(Stream);
    Description = SReadString(Stream);
}

void TSQLObject::DuplicateAs(const QString& NewName)
{
    QString ignored;
    // The object is loaded under its current name first, so the DDL below is that of the object
    // being copied. The error text is not looked at.
    LoadFromDB(ignored);
    SetName(NewName);
    QString text;
    GetDDL(text);
    TIBSQL& q = DMQuery();
    q.SetSQL(text);
    // A body holds ":name" references that are no parameters of this statement.
    const bool check = q.ParamCheck();
    q.SetParamCheck(false);
    try {
        // The parameter check is restored on the success path and on the failure path. The
        // statement is logged only when it ran.
        q.ExecQuery();
        q.Close();
    } catch (...) {
        q.SetParamCheck(check);
        throw;
    }
    q.SetParamCheck(check);
    // The statement is logged with ^ as its terminator.
    LogStatement(text, "^");
}

void TSQLObject::Assign(const TSQLObject* Other)
{
    // A null Other changes nothing.
    if (!Other)
        return;
    Source = Other->Source;
    CallerOwnsTransaction = Other->CallerOwnsTransaction;
    // Name is copied directly, not through SetName, so a subclass's own name fields are left to
    // that subclass's Assign.
    Name = Other->Name;
    Description = Other->Description;
}

// ---------------------------------------------------------------------------------------------------
// TSQLField

void TSQLField::Assign(const TSQLField& Other)
{
    // Copies member by member, the stored default and check texts included, so the copy writes the
    // same clauses as the original.
    FieldName = Other.FieldName;
    DataType = Other.DataType;
    ArrayString = Other.ArrayString;
    IBDataTypeCode = Other.IBDataTypeCode;
    BDEDataTypeCode = Other.BDEDataTypeCode;
    BlobSegmentLength = Other.BlobSegmentLength;
    IsNull = Other.IsNull;
    DefaultSource = Other.DefaultSource;
    ComputedSource = Other.ComputedSource;
    CheckSource = Other.CheckSource;
    CollationID = Other.CollationID;
    CharsetID = Other.CharsetID;
    CollationName = Other.CollationName;
    CharsetName = Other.CharsetName;
    Description = Other.Description;
    IsDomainBased = Other.IsDomainBased;
    CharLength = Other.CharLength;
    FieldScale = Other.FieldScale;
    IsIdentity = Other.IsIdentity;
    BaseDataType = Other.BaseDataType;
    StoredDefault = Other.StoredDefault;
    StoredCheck = Other.StoredCheck;
}

void TSQLField::SaveToXML(TqelXMLNode* Node) const
{
    QString type = DataType;
    // '<' and '>' in the type text are stored as --- and ===, and LoadFromXML maps them back; for
    // example, a<b is saved as a---b.
    type.replace('<', "---").replace('>', "===");
    XAttr(Node, "FieldName", FieldName);
    XAttr(Node, "DataType", type);
    XAttr(Node, "IBDataTypeCode", QString::number(IBDataTypeCode));
    XAttr(Node, "BDEDataTypeCode", QString::number(BDEDataTypeCode));
    XAttr(Node, "BlobSegmentLength", BlobSegmentLength);
    XAttr(Node, "ArrayString", ArrayString);
    XAttr(Node, "IsNull", IsNull);
    XAdd(Node, "DefaultSource", DefaultSource, true);
    XAdd(Node, "ComputedSource", ComputedSource, true);
    XAdd(Node, "CheckSource", CheckSource, true);
    XAttr(Node, "CharsetID", CharsetID);
    XAttr(Node, "CollationID", CollationID);
    XAttr(Node, "CharsetName", CharsetName);
    XAttr(Node, "CollationName", CollationName);
    XAdd(Node, "Description", Description, true);
    // Additions of this version; older readers ignore them.
    if (IsDomainBased)
        XAttr(Node, "IsDomainBased", true);
    if (IsIdentity)
        XAttr(Node, "IsIdentity", true);
    if (!BaseDataType.isEmpty())
        XAttr(Node, "BaseDataType", BaseDataType);
    if (!StoredDefault.isEmpty())
        XAdd(Node, "StoredDefault", StoredDefault, true);
    if (!StoredCheck.isEmpty())
        XAdd(Node, "StoredCheck", StoredCheck, true);
}

void TSQLField::LoadFromXML(TqelXMLNode* Node)
{
    FieldName = XAttrText(Node, "FieldName");
    // Reverses the mapping done in SaveToXML.
    DataType = XAttrText(Node, "DataType").replace("---", "<").replace("===", ">");
    IBDataTypeCode = XAttrInt(Node, "IBDataTypeCode");
    // The code is narrowed to qint8, as AddField does.
    BDEDataTypeCode = qint8(XAttrInt(Node, "BDEDataTypeCode"));
    BlobSegmentLength = XAttrInt(Node, "BlobSegmentLength");
    ArrayString = XAttrText(Node, "ArrayString");
    IsNull = XAttrBool(Node, "IsNull");
    DefaultSource = XChildValue(Node, "DefaultSource");
    ComputedSource = XChildValue(Node, "ComputedSource");
    CheckSource = XChildValue(Node, "CheckSource");
    CharsetID = XAttrInt(Node, "CharsetID");
    CollationID = XAttrInt(Node, "CollationID");
    CharsetName = XAttrText(Node, "CharsetName");
    CollationName = XAttrText(Node, "CollationName");
    Description = XChildValue(Node, "Description");
    IsDomainBased = XAttrBool(Node, "IsDomainBased");
    IsIdentity = XAttrBool(Node, "IsIdentity");
    BaseDataType = XAttrText(Node, "BaseDataType");
    StoredDefault = XChildValue(Node, "StoredDefault");
    StoredCheck = XChildValue(Node, "StoredCheck");
}

// ---------------------------------------------------------------------------------------------------
// TSQLFieldList

TSQLFieldList::~TSQLFieldList() { Clear(); }

int TSQLFieldList::AddField(const QString& Name, const QString& TypeText, int IBTypeCode, int BDETypeCode)
{
    auto* f = new TSQLField;
    // The name is trimmed before the cut, so leading blanks do not count toward the 31 characters.
    f->FieldName = Cut(Name.trimmed(), 31);
    f->DataType = TypeText.trimmed();
    f->IBDataTypeCode = IBTypeCode;
    f->BDEDataTypeCode = qint8(BDETypeCode);
    // The list takes ownership, and the return value is the new item's index.
    return Add(f);
}

int TSQLFieldList::AddFieldWithDescription(const QString& Name, const QString& TypeText,
                                           const QString& Description)
{
    // Codes -1 and 0 mark a field that is known only by its text.
    const int i = AddField(Name, TypeText, -1, 0);
    m_items[i]->Description = Description;
    return i;
}

int TSQLFieldList::Add(TSQLField* Field)
{
    m_items.append(Field);
    return m_items.size() - 1;
}

void TSQLFieldList::Insert(int Index, TSQLField* Field) { m_items.insert(Index, Field); }

// Delete frees the item. Extract below hands the item to the caller, who then owns it.
void TSQLFieldList::Delete(int Index) { delete m_items.takeAt(Index); }

TSQLField* TSQLFieldList::Extract(int Index) { return m_items.takeAt(Index); }

void TSQLFieldList::Move(int From, int To) { m_items.move(From, To); }

void TSQLFieldList::Exchange(int A, int B) { m_items.swapItemsAt(A, B); }

int TSQLFieldList::IndexOfName(const QString& Name) const
{
    // Exact, case-sensitive comparison. With duplicates the first match wins, and -1 means there
    // is none.
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i]->FieldName == Name)
            return i;
    return -1;
}

void TSQLFieldList::CopyFrom(const TSQLFieldList& Other)
{
    // Self-copy is skipped, because Clear would free the source's own items.
    if (&Other == this)
        return;
    Clear();
    for (const TSQLField* f : Other.m_items) {
        auto* n = new TSQLField;
        // Each field is a new object filled through TSQLField::Assign.
        n->Assign(*f);
        m_items.append(n);
    }
}

void TSQLFieldList::Assign(const TSQLFieldList& Other)
{
    if (&Other == this)
        return;
    Clear();
    CopyFrom(Other);
}

void TSQLFieldList::Clear()
{
    // Every item is freed before the pointers are dropped.
    qDeleteAll(m_items);
    m_items.clear();
}

void TSQLFieldList::SaveToXML(TqelXMLNode* Node) const
{
    // The fields go under a single "Fields" child, each carrying its position as Index; ItemCount
    // records their number.
    TqelXMLNode* fields = XAdd(Node, "Fields");
    XAttr(fields, "ItemCount", int(m_items.size()));
    for (int i = 0; i < m_items.size(); ++i) {
        TqelXMLNode* n = XAdd(fields, "Field");
        XAttr(n, "Index", QString::number(i));
        m_items[i]->SaveToXML(n);
    }
}

void TSQLFieldList::LoadFromXML(TqelXMLNode* Node)
{
    Clear();
    // Without a "Fields" child the list stays empty.
    TqelXMLNode* fields = XFind(Node, "Fields");
    if (!fields)
        return;
    for (TqelXMLNode* n = XFirst(fields); n; n = XNext(n)) {
        // Each child becomes a new field whose placeholder values, the second code 3 included, are
        // then replaced by TSQLField::LoadFromXML. ItemCount and Index are not read; the order of
        // the children gives the order of the fields.
        const int i = AddField(QString(), QString(), 0, 3);
        m_items[i]->LoadFromXML(n);
    }
}

void TSQLFieldList::LoadFromStream(QIODevice* Stream)
{
    Clear();
    // The count comes first, then each field as fifteen values in this fixed order. Members that
    // are not in the stream keep their defaults.
    const int count = SReadCount(Stream);
    for (int i = 0; i < count; ++i) {
        auto* f = new TSQLField;
        f->FieldName = Cut(SReadString(Stream), 31);
        f->DataType = SReadString(Stream);
        f->IBDataTypeCode = SReadInt(Stream);
        f->BDEDataTypeCode = qint8(SReadInt(Stream));
        f->BlobSegmentLength = SReadInt(Stream);
        f->ArrayString = SReadString(Stream);
        // Any nonzero value sets IsNull.
        f->IsNull = SReadInt(Stream) != 0;
        f->DefaultSource = SReadString(Stream);
        f->ComputedSource = SReadString(Stream);
        f->CheckSource = SReadString(Stream);
        f->CharsetID = SReadInt(Stream);
        f->CollationID = SReadInt(Stream);
        f->CharsetName = SReadString(Stream);
        f->CollationName = SReadString(Stream);
        f->Description = SReadString(Stream);
        m_items.append(f);
    }
}

// ---------------------------------------------------------------------------------------------------
// TSQLParamList

TSQLParamList::~TSQLParamList() { Clear(); }

int TSQLParamList::AddParam(const QString& Name, const QString& TypeText, int TypeCode)
{
    auto* p = new TSQLParam;
    // Both the name and the type are cut to 31 characters.
    p->ParameterName = Cut(Name, 31);
    p->DataType = Cut(TypeText, 31);
    p->DataTypeCode = TypeCode;
    return Add(p);
}

int TSQLParamList::AddParamWithDescription(const QString& Name, const QString& TypeText,
                                           const QString& Description)
{
    // Code -1 marks a parameter known only by its text, and the description is cut to 1024
    // characters.
    const int i = AddParam(Name, TypeText, -1);
    m_items[i]->Description = Cut(Description, 1024);
    return i;
}

int TSQLParamList::Add(TSQLParam* Param)
{
    m_items.append(Param);
    return m_items.size() - 1;
}

void TSQLParamList::Insert(int Index, TSQLParam* Param) { m_items.insert(Index, Param); }

void TSQLParamList::Delete(int Index) { delete m_items.takeAt(Index); }

void TSQLParamList::Move(int From, int To) { m_items.move(From, To); }

void TSQLParamList::Exchange(int A, int B) { m_items.swapItemsAt(A, B); }

int TSQLParamList::IndexOfName(const QString& Name) const
{
    // Exact match; the first one wins, and -1 means the name is absent.
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i]->ParameterName == Name)
            return i;
    return -1;
}

void TSQLParamList::Assign(const TSQLParamList& Other)
{
    if (&Other == this)
        return;
    Clear();
    for (const TSQLParam* p : Other.m_items)
        m_items.append(new TSQLParam(*p));
}

void TSQLParamList::Clear()
{
    qDeleteAll(m_items);
    m_items.clear();
}

void TSQLParamList::SaveToXML(TqelXMLNode* Node) const
{
    // Unlike the field list, parameters are written straight under Node, with no wrapping child.
    XAttr(Node, "ItemCount", int(m_items.size()));
    for (int i = 0; i < m_items.size(); ++i) {
        const TSQLParam* p = m_items[i];
        TqelXMLNode* n = XAdd(Node, "Parameter");
        XAttr(n, "Index", QString::number(i));
        XAttr(n, "ParameterName", p->ParameterName);
        XAttr(n, "DataType", p->DataType);
        XAttr(n, "DataTypeCode", QString::number(p->DataTypeCode));
        XAdd(n, "Description", p->Description, true);
        // Additions of this version: without them a local variable's character set, a parameter's
        // NOT NULL and default and a declaration kept as written would be lost on the way.
        if (!p->Charset.isEmpty())
            XAttr(n, "Charset", p->Charset);
        if (p->NotNull)
            XAttr(n, "NotNull", true);
        if (!p->DefaultSource.isEmpty())
            XAttr(n, "DefaultSource", p->DefaultSource);
        if (!p->Declaration.isEmpty())
            XAdd(n, "Declaration", p->Declaration, true);
    }
}

void TSQLParamList::LoadFromXML(TqelXMLNode* Node)
{
    Clear();
    // A null Node leaves the list empty.
    if (!Node)
        return;
    // Every child of Node is taken as a parameter, in order.
    for (TqelXMLNode* n = XFirst(Node); n; n = XNext(n)) {
        const int i = AddParam(XAttrText(n, "ParameterName"), XAttrText(n, "DataType"),
                               XAttrInt(n, "DataTypeCode"));
        TSQLParam* p = m_items[i];
        // A domain or TYPE OF COLUMN declaration may be longer than a formatted type.
        p->DataType = XAttrText(n, "DataType");
        p->Description = Cut(XChildValue(n, "Description"), 1024);
        // Charset is cut to 31 characters and the description to 1024, as in
        // AddParamWithDescription.
        p->Charset = Cut(XAttrText(n, "Charset"), 31);
        p->NotNull = XAttrBool(n, "NotNull");
        p->DefaultSource = XAttrText(n, "DefaultSource");
        p->Declaration = XChildValue(n, "Declaration");
    }
}

void TSQLParamList::LoadFromStream(QIODevice* Stream)
{
    // The count is read before the list is cleared. Each parameter then takes four values: name,
    // type, code and description. Charset, NotNull, the default and the declaration are not read
    // from the stream.
    const int count = SReadCount(Stream);
    Clear();
    for (int i = 0; i < count; ++i) {
        const QString name = SReadString(Stream);
        const QString type = SReadString(Stream);
        const int code = SReadInt(Stream);
        const int k = AddParam(name, type, code);
        m_items[k]->Description = Cut(SReadString(Stream), 1024);
    }
}

// ---------------------------------------------------------------------------------------------------
// Free functions

static bool IsTextType(int code) { return code == 14 || code == 37 || code == 261; }

QString TStoredRoutineSource::Parts(const TSQLParamList& Locals, const QString& Body)
{
    // The NUL separator keeps the locals and the body apart; without it, "ab"+"c" and "a"+"bc"
    // would compare equal.
    return LocalDeclarationsText(Locals, Body) + QChar(0) + Body;
}

void TStoredRoutineSource::Keep(const QString& Stored, const TSQLParamList& Locals, const QString& Body)
{
    m_stored = Stored;
    // The parts are taken from the locals and the body as they are now; TextFor compares against
    // them later.
    m_parts = Parts(Locals, Body);
}

void TStoredRoutineSource::Clear()
{
    m_stored.clear();
    m_parts.clear();
}

QString TStoredRoutineSource::TextFor(const TSQLParamList& Locals, const QString& Body) const
{
    // The stored text is returned only when it is not blank and neither the locals nor the body
    // have changed since Keep. An empty result tells the caller to build the text anew.
    if (m_stored.trimmed().isEmpty() || Parts(Locals, Body) != m_parts)
        return QString();
    return m_stored;
}

void TStoredRoutineSource::SaveToXML(TqelXMLNode* Node) const
{
    // Nothing is written when no text is kept.
    if (!m_stored.isEmpty())
        XAdd(Node, "StoredSource", m_stored, true);
}

void TStoredRoutineSource::LoadFromXML(TqelXMLNode* Node, const TSQLParamList& Locals, const QString& Body)
{
    // Locals and Body must already hold the loaded values, because Keep takes its snapshot from
    // them. Called before they are loaded, it would record parts that TextFor later compares
    // against wrongly.
    Clear();
    const QString stored = XChildValue(Node, "StoredSource");
    if (!stored.isEmpty())
        Keep(stored, Locals, Body);
}

void BuildFieldDomainDDL(const TSQLField* Field, QString& Text)
{
    // Firebird 3 refuses a domain as the type of a domain: a domain-based column is written with the
    // base type it was loaded with, when that is known.
    QString type = Field->DataType;
    // When the base type is known, it replaces the domain name as the type.
    if (Field->IsDomainBased && !Field->BaseDataType.isEmpty())
        type = Field->BaseDataType;
    Text = "CREATE DOMAIN " + Q(Field->FieldName) + " " + type;
    // A domain-based field without a known base type gets only its name and type: no array, set,
    // default, NOT NULL, check or collation.
    if (Field->IsDomainBased && Field->BaseDataType.isEmpty())
        return;
    Text += Field->ArrayString;
    const QString cs = Field->CharsetName;
    // Only the three codes that IsTextType accepts get a CHARACTER SET, and only when the set is
    // named and is not NONE.
    if (IsTextType(Field->IBDataTypeCode) && !cs.isEmpty() && cs != "NONE")
        Text += " CHARACTER SET " + cs;
    if (!Field->DefaultSource.isEmpty())
        Text += DefaultClause(Field->StoredDefault, Field->DefaultSource);
    if (!Field->IsNull)
        Text += " NOT NULL";
    // Firebird 3 wants CHECK before COLLATE.
    if (!Field->CheckSource.isEmpty())
        Text += CheckClause(Field->StoredCheck, Field->CheckSource);
    const QString coll = Field->CollationName;
    // COLLATE needs a named set, since this function has no fallback to the database's set. A
    // collation that IsDefaultCollation reports as the set's default is left out.
    if (IsTextType(Field->IBDataTypeCode) && !cs.isEmpty() && cs != "NONE" && !coll.isEmpty()
        && coll != "NONE" && !IsDefaultCollation(cs, coll))
        Text += " COLLATE " + coll;
}

bool CommentCarries(const QString& Description, bool Inline)
{
    // A description holding a comment marker or a line break never goes into a comment.
    if (Description.isEmpty() || Description.contains(QLatin1String("*/")) || Description.contains(QLatin1String("/*"))
        || Description.contains(QLatin1Char('\n')) || Description.contains(QLatin1Char('\r')))
        return false;
    // An inline comment needs nothing more. A comment on its own line must also have no
    // surrounding blanks and must not start with '*' or '$'. Its first word, in any case, must not
    // be one of the words below; for example, "Tables of orders" is refused.
    if (Inline)
        return true;
    if (Description != Description.trimmed())
        return false;
    if (Description.startsWith(QLatin1Char('*')) || Description.startsWith(QLatin1Char('$')))
        return false;
    static const char* const kSectionWords[] = {"create", "generators,", "tables", "domains", "procedures", "triggers", "check"};
    const QString first = Description.section(QLatin1Char(' '), 0, 0).toLower();
    for (const char* w : kSectionWords)
        if (first == QLatin1String(w))
            return false;
    return true;
}

QString TSQLObject::DescriptionComment(const QString& Open, const QString& Description, const QString& Close,
                                       bool Inline, const QString& Target, const QString& QuotedName) const
{
    // While WithoutDescriptionComments runs, nothing is written or queued.
    if (m_noDescriptionComments)
        return QString();
    // Without a collecting list the comment is always written inline. With one, only a description
    // that CommentCarries refuses is queued.
    if (!m_lateDescriptions || CommentCarries(Description, Inline))
        return SQLComment(Open, Description, Close);
    // Quotes are doubled for the literal: it's becomes 'it''s'.
    m_lateDescriptions->append("COMMENT ON " + Target + " " + QuotedName + " IS '"
                               + QString(Description).replace('\'', "''") + "'");
    return QString();
}

QString TSQLObject::DescriptionLine(const QString& Open, const QString& Description, const QString& Close,
                                    const QString& Target, const QString& QuotedName) const
{
    // A blank description yields nothing.
    if (Description.trimmed().isEmpty())
        return QString();
    const QString comment = DescriptionComment(Open, Description, Close, false, Target, QuotedName);
    // The line break is added only when a comment was produced, so a queued description leaves no
    // empty line.
    return comment.isEmpty() ? QString() : comment + "\r\n";
}

void TSQLObject::WithoutDescriptionComments(const std::function<void()>& Build) const
{
    // The scope guard restores the previous value even when Build throws, so nested calls leave
    // the outer setting in place.
    const bool outer = std::exchange(m_noDescriptionComments, true);
    const auto restore = qScopeGuard([&] { m_noDescriptionComments = outer; });
    Build();
}

void TSQLObject::CollectingDescriptions(QStringList& Late, const std::function<void()>& Build)
{
    // As above, the outer list is restored on every exit, so nested collections return to the
    // caller's list.
    QStringList* outer = std::exchange(m_lateDescriptions, &Late);
    const auto restore = qScopeGuard([&] { m_lateDescriptions = outer; });
    Build();
}

void TSQLObject::GetScriptDDL(QString& Text)
{
    QStringList late;
    CollectingDescriptions(late, [&] { GetDDL(Text); });
    if (late.isEmpty())
        return;
    const int kind = GetObjectKind();
    // Procedures and triggers end with ^; every other kind ends with ;.
    const QString term = kind == okProcedure || kind == okTrigger ? QStringLiteral("^") : QStringLiteral(";");
    // Example: Text "CREATE DOMAIN D AS INTEGER" with one queued COMMENT ON gives Text, ";", a
    // blank line, and then the COMMENT ON with no closing terminator. When Text already ends in
    // ";", the statements follow it directly, and the last one gets ";" and a line break.
    const bool terminated = Text.trimmed().endsWith(term);
    if (!terminated)
        Text += term + "\r\n\r\n";
    Text += late.join(term + "\r\n\r\n");
    if (terminated)
        Text += term + "\r\n";
}

QString CommentSafe(const QString& Text)
{
    QString t = Text;
    // "*/" would close the comment; a blank between the two characters keeps it readable.
    while (t.contains("*/"))
        t.replace("*/", "* /");
    return t;
}

QString SQLComment(const QString& Open, const QString& Text, const QString& Close)
{
    return Open + CommentSafe(Text) + Close;
}

bool IsDefaultCollation(const QString& Charset, const QString& Collation)
{
    const QString cs = Charset.toUpper();
    // When ListedDefaultCollation names a default for the upper-cased set, only that collation
    // counts as the default. Otherwise a collation named like the set counts, compared without
    // regard to case: with none listed for UTF8, the collation utf8 is the default.
    const QString listed = ListedDefaultCollation(cs);
    if (!listed.isEmpty())
        return listed == Collation.toUpper();
    return cs == Collation.toUpper();
}
