#include "model/SQLProcedure.h"

#include <typeinfo>

#include "model/ModelSupport.h"
#include "platform/ibx/IBDataSet.h"

using namespace model;

namespace {

// "RDB$" followed by digits: the domain the server made for a parameter declared with a plain type.
bool IsGeneratedDomainName(const QString& source)
{
    if (!source.startsWith("RDB$") || source.size() == 4)
        return false;
    for (int i = 4; i < source.size(); ++i)
        if (!source[i].isDigit())
            return false;
    return true;
}

} // namespace

TSQLProcedure::TSQLProcedure() = default;
TSQLProcedure::~TSQLProcedure() = default;

void TSQLProcedure::GetDDL(QString& Text) { BuildProcedureDDL(this, true, Text); }

namespace {

// One aligned parameter list: names padded to the longest stored name, items separated by "," and a
// line break with the given indent.
QString ParameterList(const TSQLParamList& list, const QString& body)
{
    int width = 0;
    for (const TSQLParam* p : list)
        width = qMax(width, int(p->ParameterName.size()));
    const QString dbCharset = DBCharset();
    QStringList items;
    for (const TSQLParam* p : list) {
        if (p->ParameterName.isEmpty())
            continue;
        QString item = RoutineParamName(p->ParameterName, body)
                       + QString(qMin(255, width - int(p->ParameterName.size()) + 1), ' ') + p->DataType;
        if (!p->Charset.isEmpty() && p->Charset != "NONE" && p->Charset != dbCharset)
            item += " CHARACTER SET " + p->Charset;
        if (p->NotNull)
            item += " NOT NULL";
        if (!p->DefaultSource.isEmpty())
            item += " " + StoredText(p->DefaultSource);
        if (!p->Description.isEmpty())
            item += " " + SQLComment("/*", p->Description, "*/");
        items.append(item);
    }
    return items.join(",\r\n         ");
}

QString StubList(const TSQLParamList& list)
{
    QString text;
    for (int i = 0; i < list.Count(); ++i) {
        if (i > 0)
            text += ",\r\n     ";
        text += Q(list[i]->ParameterName) + " " + list[i]->DataType;
    }
    return text;
}

} // namespace

void TSQLProcedure::BuildProcedureDDL(const TSQLProcedure* P, bool Create, QString& Text)
{
    Text.clear();
    if (!P->Description.trimmed().isEmpty())
        Text += SQLComment("/* ", P->Description, " */") + "\r\n";
    Text += (Create ? "CREATE PROCEDURE " : "ALTER PROCEDURE ") + Q(P->Name) + " ";
    const QString in = ParameterList(P->InputParameters, P->Source);
    if (!in.isEmpty())
        Text += "(" + in + ")";
    const QString out = ParameterList(P->OutputParameters, P->Source);
    if (!out.isEmpty())
        Text += "\r\nreturns (" + out + ")";
    Text += "\r\nAS \r\n";
    Text += LocalDeclarationsText(P->LocalParameters, P->Source);
    Text += "\r\nbegin\r\n" + P->Source + "end";
}

void TSQLProcedure::BuildProcedureStubDDL(const TSQLProcedure* P, QString& Text)
{
    Text = "ALTER PROCEDURE " + Q(P->Name) + " ";
    const QString in = StubList(P->InputParameters);
    if (!in.isEmpty())
        Text += "(" + in + ")";
    const QString out = StubList(P->OutputParameters);
    if (!out.isEmpty())
        Text += "\r\nreturns (" + out + ")";
    Text += "\r\nAS BEGIN EXIT; END\r\n";
}

void TSQLProcedure::SetSourceText(const QString& Text) { SplitRoutineSource(Text, LocalParameters, Source); }

void TSQLProcedure::LoadFromDB(QString& ErrorText)
{
    InputParameters.Clear();
    OutputParameters.Clear();
    LocalParameters.Clear();
    KeywordsHold keywords;
    TIBDataSet& ds = DMDataSet();
    ds.Close();
    // Packaged procedures share names with standalone ones; they are not this procedure's rows.
    ds.SetSelectSQL("select a.*,b.*,cs.rdb$character_set_name ParamCharset from rdb$procedure_parameters a "
                    "join rdb$fields b on a.rdb$field_source=b.rdb$field_name "
                    "left join rdb$character_sets cs on b.rdb$character_set_id=cs.rdb$character_set_id "
                    "where a.rdb$procedure_name=:ProcName and a.rdb$package_name is null "
                    "order by a.rdb$procedure_name,a.rdb$parameter_number");
    LoadTransaction tr(CallerOwnsTransaction);
    ds.Params().ByName("ProcName").SetAsString(Name);
    ds.Open();
    const bool hasPrecision = DsHasField(ds, "rdb$field_precision");
    const int dialect = ds.Database() ? ds.Database()->SQLDialect() : SQLDialect();
    for (ds.First(); !ds.Eof() && DsText(ds, "rdb$procedure_name") == Name; ds.Next()) {
        const int type = DsInt(ds, "rdb$field_type");
        const int subType = DsInt(ds, "rdb$field_sub_type");
        const QString typeText = TypeText(dialect, type, hasPrecision ? DsInt(ds, "rdb$field_precision") : -1,
                                          subType, DsInt(ds, "rdb$character_length"), DsInt(ds, "rdb$field_scale"));
        TSQLParamList& list = DsInt(ds, "rdb$parameter_type") != 0 ? OutputParameters : InputParameters;
        TSQLParam* p = list[list.AddParam(DsText(ds, "rdb$parameter_name"), typeText, type)];
        p->Description = DsRawText(ds, "rdb$description").left(1024);
        // Only a binary blob loses its SUB_TYPE: "BLOB " means sub-type 0 already, while dropping
        // the sub-type of a text blob would turn the parameter into a binary one.
        const int at = p->DataType.indexOf("SUB_TYPE", 0, Qt::CaseInsensitive);
        if (at >= 0 && subType == 0)
            p->DataType = p->DataType.left(at);
        // A parameter declared with a domain or TYPE OF keeps that declaration: the base type would
        // drop the domain's NOT NULL, default and check.
        const QString source = DsText(ds, "rdb$field_source");
        const bool typeOf = DsInt(ds, "rdb$parameter_mechanism") == 1;
        if (typeOf && !DsIsNull(ds, "rdb$relation_name") && !DsIsNull(ds, "rdb$field_name"))
            p->DataType = "TYPE OF COLUMN " + Q(DsText(ds, "rdb$relation_name")) + "." + Q(DsText(ds, "rdb$field_name"));
        else if (!IsGeneratedDomainName(source))
            // A system domain (RDB$MESSAGE) as well: its base type has no character length to show.
            p->DataType = (typeOf ? "TYPE OF " : "") + Q(source);
        else if (type == 14 || type == 37 || (type == 261 && subType == 1))
            p->Charset = DsText(ds, "ParamCharset").trimmed().left(31);
        p->NotNull = DsInt(ds, "rdb$null_flag") == 1;
        p->DefaultSource = DsRawText(ds, "rdb$default_source").trimmed();
    }
    ds.Close();

    ds.SetSelectSQL("select * from rdb$procedures where rdb$procedure_name=:ProcName and rdb$package_name is null");
    ds.Params().ByName("ProcName").SetAsString(Name);
    ds.Open();
    if (ds.Eof()) {
        ds.Close();
        RaiseNotFound("Procedure", Name);
    }
    Description = DsRawText(ds, "rdb$description");
    SetSourceText(DsRawText(ds, "rdb$procedure_source"));
    ds.Close();
    tr.Commit();
    Loaded = true;
}

void TSQLProcedure::SaveToXML(TqelXMLNode* Node) const
{
    TSQLObject::SaveToXML(Node);
    InputParameters.SaveToXML(XAdd(Node, "InputParameters"));
    OutputParameters.SaveToXML(XAdd(Node, "OutputParameters"));
    LocalParameters.SaveToXML(XAdd(Node, "LocalParameters"));
}

void TSQLProcedure::LoadFromXML(TqelXMLNode* Node)
{
    TSQLObject::LoadFromXML(Node);
    InputParameters.LoadFromXML(XFind(Node, "InputParameters"));
    OutputParameters.LoadFromXML(XFind(Node, "OutputParameters"));
    LocalParameters.LoadFromXML(XFind(Node, "LocalParameters"));
}

void TSQLProcedure::LoadFromStream(QIODevice* Stream)
{
    TSQLObject::LoadFromStream(Stream);
    InputParameters.LoadFromStream(Stream);
    OutputParameters.LoadFromStream(Stream);
    LocalParameters.LoadFromStream(Stream);
}

void TSQLProcedure::Assign(const TSQLObject* Other)
{
    auto* p = dynamic_cast<const TSQLProcedure*>(Other);
    if (!p)
        throw std::bad_cast();
    TSQLObject::Assign(Other);
    // Every member of the records, the character set of local variables included: an editor works
    // on a copy and writes it back.
    InputParameters.Assign(p->InputParameters);
    OutputParameters.Assign(p->OutputParameters);
    LocalParameters.Assign(p->LocalParameters);
}
