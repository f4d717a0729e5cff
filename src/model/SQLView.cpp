#include "model/SQLView.h"

#include <QRegularExpression>
#include <typeinfo>

#include "model/ModelSupport.h"
#include "platform/ibx/IBDataSet.h"

using namespace model;

TSQLView::TSQLView() = default;
TSQLView::~TSQLView() = default;

void TSQLView::GetDDL(QString& Text)
{
    QStringList names;
    for (const TSQLField* f : ViewFields)
        names.append(Q(f->FieldName));
    const QString columns = names.join(',');
    Text = "CREATE VIEW " + Q(Name);
    if (!columns.trimmed().isEmpty())
        Text += "(" + columns + ")";
    Text += "\r\nAS\r\n" + Source;
    if (!Description.isEmpty())
        Text = SQLComment("/*", Description, "*/") + "\r\n" + Text;
}

void TSQLView::LoadFromDB(QString& ErrorText)
{
    ViewFields.Clear();
    TIBDataSet& ds = DMDataSet();
    ds.Close();
    ds.SetSelectSQL("select * from rdb$relations where rdb$relation_name=:ViewName and rdb$view_blr is not null");
    LoadTransaction tr(CallerOwnsTransaction);
    ds.Params().ByName("ViewName").SetAsString(Name);
    ds.Open();
    if (ds.Eof()) {
        ds.Close();
        RaiseNotFound("View", Name);
    }
    const QString select = ToCRLF(DsRawText(ds, "rdb$view_source").trimmed());
    Description = DsRawText(ds, "rdb$description");
    ds.Close();

    ds.SetSelectSQL("select * from rdb$relation_fields a join rdb$fields b on a.rdb$field_source=b.rdb$field_name "
                    "where a.rdb$relation_name=:ViewName order by a.rdb$field_position");
    ds.Params().ByName("ViewName").SetAsString(Name);
    ds.Open();
    const bool hasPrecision = DsHasField(ds, "rdb$field_precision");
    const int dialect = ds.Database() ? ds.Database()->SQLDialect() : SQLDialect();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int type = DsInt(ds, "rdb$field_type");
        ViewFields.AddField(DsText(ds, "rdb$field_name"),
                            TypeText(dialect, type, hasPrecision ? DsInt(ds, "rdb$field_precision") : -1,
                                     DsInt(ds, "rdb$field_sub_type"), DsInt(ds, "rdb$character_length"),
                                     DsInt(ds, "rdb$field_scale")),
                            type, 3);
    }
    ds.Close();
    tr.Commit();
    Source = select;
    Loaded = true;
}

void TSQLView::ParseCreateStatement(const QString& Text)
{
    const int as = FindKeyword(Text, "AS");
    const QString head = as >= 0 ? Text.left(as) : Text;
    // Words of the head; LF, CR, blank and "(" separate them outside double-quoted names.
    QStringList words;
    QString word;
    bool quoted = false;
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
    if (!word.isEmpty() && listStart < 0)
        words.append(word);
    // Normally CREATE VIEW name; CREATE OR ALTER VIEW and RECREATE VIEW name the view after VIEW.
    QString name = words.value(2);
    const int view = words.indexOf(QRegularExpression("^view$", QRegularExpression::CaseInsensitiveOption));
    if (view >= 0 && view + 1 < words.size())
        name = words[view + 1];
    SetName(name);
    ViewFields.Clear();
    if (listStart >= 0) {
        const int close = head.lastIndexOf(')');
        const QString list = head.mid(listStart + 1, (close > listStart ? close : head.size()) - listStart - 1);
        for (const QString& part : list.split(',')) {
            const QString item = part.trimmed();
            if (item.isEmpty())
                continue;
            const int blank = item.indexOf(QRegularExpression("\\s"));
            if (blank > 0)
                ViewFields.AddFieldWithDescription(item.left(blank), item.mid(blank + 1).trimmed(), QString());
            else
                ViewFields.AddFieldWithDescription(item, QString(), QString());
        }
    }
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
