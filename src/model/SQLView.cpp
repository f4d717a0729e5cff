/*
 * Loads views from the system tables, one by name or all user views at once, and writes CREATE
 * VIEW from the loaded members. LoadFromDB and LoadAllFromDB share the two query texts and
 * LoadFromRows, so a view read either way gets the same Source, Description and ViewFields.
 * ParseCreateStatement works on statement text alone: it sets the name, the column list and Source
 * without touching the database. Assign copies each field into a new TSQLField, and the XML and
 * stream methods add only the field list to what TSQLObject keeps.
 */
#include "model/SQLView.h"

#include <QRegularExpression>
#include <typeinfo>

#include "model/ModelData.h"
#include "model/ModelSupport.h"
#include "platform/ibx/IBDataSet.h"

using namespace model;

TSQLView::TSQLView() = default;
TSQLView::~TSQLView() = default;

void TSQLView::GetDDL(QString& Text)
{
    QStringList names;
    // Column names are quoted through Q in ViewFields order. A view with no fields gets no column
    // list at all.
    for (const TSQLField* f : ViewFields)
        names.append(Q(f->FieldName));
    const QString columns = names.join(',');
    Text = "CREATE VIEW " + Q(Name);
    if (!columns.trimmed().isEmpty())
        Text += "(" + columns + ")";
    Text += "\r\nAS\r\n" + StoredText(Source);
    // The description comment is built last and placed in front, so it precedes CREATE VIEW in the
    // text.
    Text = DescriptionLine("/*", Description, "*/", "VIEW", Q(Name)) + Text;
}

namespace {

// rdb$view_blr is not null keeps only views among the relations. %1 is the filter that picks which
// ones.
const char* const kViewQuery =
    "select rdb$relation_name,rdb$view_source,rdb$description from rdb$relations "
    "where rdb$view_blr is not null and %1";

// %1: the precision where the server has it, %2: which views.
const char* const kColumnQuery =
    "select a.rdb$relation_name,a.rdb$field_name,b.rdb$field_type,b.rdb$field_sub_type,"
    "b.rdb$character_length,b.rdb$field_scale%1 from rdb$relation_fields a "
    "join rdb$fields b on a.rdb$field_source=b.rdb$field_name where %2 order by a.rdb$field_position";

// With precision true, ",b.rdb$field_precision" follows b.rdb$field_scale in the select list. With
// false, nothing is inserted.
QString ColumnQuery(bool precision, const QString& which)
{
    return QString(kColumnQuery).arg(precision ? ",b.rdb$field_precision" : "", which);
}

} // namespace

void TSQLView::LoadFromDB(QString& ErrorText)
{
    LoadTransaction tr(CallerOwnsTransaction);
    // The name is bound as the ViewName parameter, not pasted into the query text.
    const TRowSet view = TRowSet::Run(QString(kViewQuery).arg("rdb$relation_name=:ViewName"), {{"ViewName", Name}});
    if (view.Count() == 0)
        RaiseNotFound("View", Name);
    // The precision column is checked once and passed on, so the query and LoadFromRows agree on
    // whether it is read.
    const bool precision = HasSystemColumn("RDB$FIELDS", "RDB$FIELD_PRECISION");
    const TRowSet columns =
        TRowSet::Run(ColumnQuery(precision, "a.rdb$relation_name=:ViewName"), {{"ViewName", Name}});
    LoadFromRows(view, columns, precision);
    tr.Commit();
}

std::vector<std::unique_ptr<TSQLView>> TSQLView::LoadAllFromDB()
{
    LoadTransaction tr(false);
    const QHash<QString, TRowSet> views =
        TRowSet::Run(QString(kViewQuery).arg("coalesce(rdb$system_flag,0)=0")).SplitBy("rdb$relation_name");
    const bool precision = HasSystemColumn("RDB$FIELDS", "RDB$FIELD_PRECISION");
    // The exists clause repeats the view query's test for user views, so columns are read only for
    // the views listed in views. Both result sets are grouped by relation name.
    const QHash<QString, TRowSet> columns =
        TRowSet::Run(ColumnQuery(precision, "exists (select 1 from rdb$relations v where v.rdb$relation_name="
                                            "a.rdb$relation_name and v.rdb$view_blr is not null "
                                            "and coalesce(v.rdb$system_flag,0)=0)"))
            .SplitBy("rdb$relation_name");
    auto result = LoadEachByName<TSQLView>(views, [&](TSQLView& v, const QString& name) {
        // A view without column rows gets an empty row set from value(), which leaves ViewFields
        // empty.
        v.LoadFromRows(views.value(name), columns.value(name), precision);
    });
    tr.Commit();
    return result;
}

void TSQLView::LoadFromRows(const TRowSet& view, const TRowSet& columns, bool precision)
{
    // Fields are cleared first, so reloading does not append a second set.
    ViewFields.Clear();
    // The select as stored: line ends, letter case and comments as the view was created with.
    Source = view.Raw(0, "rdb$view_source");
    Description = view.Raw(0, "rdb$description");
    const int dialect = ModelData::Dialect();
    for (int r = 0; r < columns.Count(); ++r) {
        const int type = columns.Int(r, "rdb$field_type");
        // Fields are added in the column query's rdb$field_position order, so they keep the view's
        // column order.
        ViewFields.AddField(columns.Text(r, "rdb$field_name"),
                            TypeText(dialect, type, precision ? columns.Int(r, "rdb$field_precision") : -1,
                                     columns.Int(r, "rdb$field_sub_type"), columns.Int(r, "rdb$character_length"),
                                     columns.Int(r, "rdb$field_scale")),
                            type, 3);
    }
    Loaded = true;
}

void TSQLView::ParseCreateStatement(const QString& Text)
{
    // The head is the text before AS and holds the view name and any column list. Without AS, the
    // whole text is the head and Source ends up empty.
    const int as = FindKeyword(Text, "AS");
    const QString head = as >= 0 ? Text.left(as) : Text;
    // Words of the head; LF, CR, blank and "(" separate them outside double-quoted names.
    QStringList words;
    QString word;
    bool quoted = false;
    // listStart records the first "(" outside quotes. Word splitting stops there, since the column
    // list is parsed separately below.
    int listStart = -1;
    for (int i = 0; i < head.size(); ++i) {
        const QChar c = head[i];
        if (c == '"')
            quoted = !quoted;
        if (!quoted && (c == '\n' || c == '\r' || c == ' ' || c == '\t' || c == '(')) {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
            if (c == '(' && listStart < 0) {
                listStart = i;
                break;
            }
            continue;
        }
        word += c;
    }
    // A trailing word is kept only when splitting ran to the end of the head. After a "(" the word
    // before it has already been appended.
    if (!word.isEmpty() && listStart < 0)
        words.append(word);
    // Normally CREATE VIEW name; CREATE OR ALTER VIEW and RECREATE VIEW name the view after VIEW.
    QString name = words.value(2);
    // The match is whole-word and case-insensitive. "CREATE OR ALTER VIEW V1" gives index 3 and
    // name "V1", and "CREATE VIEW \"My View\" (A, B)" gives "\"My View\"". Fewer than three words
    // and no VIEW leave the name empty.
    const int view = words.indexOf(QRegularExpression("^view$", QRegularExpression::CaseInsensitiveOption));
    if (view >= 0 && view + 1 < words.size())
        name = words[view + 1];
    SetName(name);
    ViewFields.Clear();
    if (listStart >= 0) {
        // The list runs to the last ")" of the head, or to the end of the head when none follows
        // the "(". For "(A, B)" the list is "A, B".
        const int close = head.lastIndexOf(')');
        const QString list = head.mid(listStart + 1, (close > listStart ? close : head.size()) - listStart - 1);
        for (const QString& part : list.split(',')) {
            const QString item = part.trimmed();
            if (item.isEmpty())
                continue;
            // Each item is split at its first whitespace: the part before it is the field name and
            // the rest is passed as the second argument. An item without whitespace is a bare
            // name.
            const int blank = item.indexOf(QRegularExpression("\\s"));
            if (blank > 0)
                ViewFields.AddFieldWithDescription(item.left(blank), item.mid(blank + 1).trimmed(), QString());
            else
                ViewFields.AddFieldWithDescription(item, QString(), QString());
        }
    }
    // The offset of 2 skips the letters of AS, and the remaining select is trimmed.
    Source = as >= 0 ? Text.mid(as + 2).trimmed() : QString();
}

void TSQLView::SaveToXML(TqelXMLNode* Node) const
{
    TSQLObject::SaveToXML(Node);
    ViewFields.SaveToXML(XAdd(Node, "ViewFields"));
}

void TSQLView::LoadFromXML(TqelXMLNode* Node)
{
    TSQLObject::LoadFromXML(Node);
    TqelXMLNode* fields = XFind(Node, "ViewFields");
    // A node without ViewFields clears the list rather than keeping old fields.
    if (fields)
        ViewFields.LoadFromXML(fields);
    else
        ViewFields.Clear();
}

void TSQLView::LoadFromStream(QIODevice* Stream)
{
    TSQLObject::LoadFromStream(Stream);
    ViewFields.LoadFromStream(Stream);
}

void TSQLView::Assign(const TSQLObject* Other)
{
    TSQLObject::Assign(Other);
    auto* v = dynamic_cast<const TSQLView*>(Other);
    if (!v)
        throw std::bad_cast();
    // Each field is copied into a newly allocated TSQLField added to ViewFields, so the two views
    // share no field objects.
    ViewFields.Clear();
    for (const TSQLField* s : v->ViewFields) {
        auto* f = new TSQLField;
        f->FieldName = s->FieldName;
        f->DataType = s->DataType;
        f->IBDataTypeCode = s->IBDataTypeCode;
        f->BDEDataTypeCode = s->BDEDataTypeCode;
        f->IsNull = s->IsNull;
        f->DefaultSource = s->DefaultSource;
        f->ComputedSource = s->ComputedSource;
        f->CollationID = s->CollationID;
        f->CharsetID = s->CharsetID;
        f->Description = s->Description;
        ViewFields.Add(f);
    }
}
