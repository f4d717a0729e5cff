/*
 * Procedure definitions are loaded from the system tables, one by name or all user procedures
 * together, and written back as CREATE or ALTER text or as a stub. Both loaders run the parameter
 * and procedure queries and pass the rows to LoadFromRows. LoadFromRows fills the input and output
 * lists, splits the stored source into locals and body, and then keeps the stored text. While
 * those parts stay unchanged, BuildProcedureDDL writes that text back as it stands. The XML form,
 * the stream form and Assign carry the three lists, and all but the stream form carry the stored
 * source.
 */
#include "model/SQLProcedure.h"

#include <typeinfo>

#include "model/ModelData.h"
#include "model/ModelSupport.h"
#include "platform/ibx/IBDataSet.h"

using namespace model;

namespace {

// "RDB$" followed by digits: the domain the server made for a parameter declared with a plain type.
bool IsGeneratedDomainName(const QString& source)
{
    // A bare "RDB$" has no digits, so it is not a generated name. For example, "RDB$123" passes,
    // while "RDB$MESSAGE" fails at 'M'.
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

// GetDDL always gives the CREATE form; the ALTER form comes only from a direct BuildProcedureDDL
// call.
void TSQLProcedure::GetDDL(QString& Text) { BuildProcedureDDL(this, true, Text); }

namespace {

// One aligned parameter list of procedure P: names padded to the longest stored name, items separated by
// "," and a line break with the given indent.
QString ParameterList(const TSQLProcedure& P, const TSQLParamList& list)
{
    // The body is passed to RoutineParamName, which quotes a lower-case name only when the body
    // uses it in double quotes.
    const QString& body = P.Source;
    int width = 0;
    for (const TSQLParam* p : list)
        width = qMax(width, int(p->ParameterName.size()));
    const QString dbCharset = DBCharset();
    QStringList items;
    for (const TSQLParam* p : list) {
        if (p->ParameterName.isEmpty())
            continue;
        // The pad counts the stored name, not the quoted one: it is width minus length plus one,
        // at least one blank and at most 255. With names "A" and "ABC", width is 3, so "A" gets
        // three blanks and "ABC" one.
        QString item = RoutineParamName(p->ParameterName, body)
                       + QString(qMin(255, width - int(p->ParameterName.size()) + 1), ' ') + p->DataType;
        // The charset is set only for parameters with a plain type (see LoadFromRows). It is
        // written only when it differs from NONE and from the database's own character set.
        if (!p->Charset.isEmpty() && p->Charset != "NONE" && p->Charset != dbCharset)
            item += " CHARACTER SET " + p->Charset;
        if (p->NotNull)
            item += " NOT NULL";
        if (!p->DefaultSource.isEmpty())
            item += " " + StoredText(p->DefaultSource);
        if (!p->Description.isEmpty()) {
            const QString comment = P.DescriptionComment("/*", p->Description, "*/", true, "PROCEDURE PARAMETER",
                                                         Q(P.Name) + "." + Q(p->ParameterName));
            // The comment is empty while descriptions are collected as COMMENT ON statements or
            // suppressed; the item then has no trailing comment.
            if (!comment.isEmpty())
                item += " " + comment;
        }
        items.append(item);
    }
    return items.join(",\r\n         ");
}

// The stub form has only a quoted name and type per parameter: no padding, charset, NOT NULL,
// default or description.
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
    // Text is cleared first, so a reused buffer carries nothing over; the description line comes
    // before the statement, or is empty.
    Text += P->DescriptionLine("/* ", P->Description, " */", "PROCEDURE", Q(P->Name));
    Text += (Create ? "CREATE PROCEDURE " : "ALTER PROCEDURE ") + Q(P->Name) + " ";
    const QString in = ParameterList(*P, P->InputParameters);
    if (!in.isEmpty())
        Text += "(" + in + ")";
    const QString out = ParameterList(*P, P->OutputParameters);
    if (!out.isEmpty())
        Text += "\r\nreturns (" + out + ")";
    Text += "\r\nAS \r\n";
    // TextFor returns the stored text only while the locals and body equal the parts kept at load
    // time. Otherwise the declarations and body are rebuilt, with "end" appended right after
    // Source.
    const QString stored = P->StoredSource.TextFor(P->LocalParameters, P->Source);
    if (!stored.isEmpty()) {
        Text += StoredText(stored);
        return;
    }
    Text += LocalDeclarationsText(P->LocalParameters, P->Source);
    Text += "\r\nbegin\r\n" + P->Source + "end";
}

void TSQLProcedure::BuildProcedureStubDDL(const TSQLProcedure* P, QString& Text)
{
    // Text is assigned, not appended. The signature keeps the parameters, and the body becomes a
    // bare EXIT.
    Text = "ALTER PROCEDURE " + Q(P->Name) + " ";
    const QString in = StubList(P->InputParameters);
    if (!in.isEmpty())
        Text += "(" + in + ")";
    const QString out = StubList(P->OutputParameters);
    if (!out.isEmpty())
        Text += "\r\nreturns (" + out + ")";
    Text += "\r\nAS BEGIN EXIT; END\r\n";
}

void TSQLProcedure::SetSourceText(const QString& Text)
{
    // Clearing first makes TextFor return empty until Keep records new parts. If the text has no
    // non-blank line, SplitRoutineSource leaves LocalParameters and Source as they were.
    StoredSource.Clear();
    SplitRoutineSource(Text, LocalParameters, Source);
}

namespace {

// Parameters with what the loader reads of their domains; %1: the precision where the server has it,
// %2: which procedures. Packaged procedures share names with standalone ones; they are not read here.
const char* const kParameterQuery =
    "select a.rdb$procedure_name,a.rdb$parameter_name,a.rdb$parameter_type,a.rdb$description,"
    "a.rdb$field_source,a.rdb$parameter_mechanism,a.rdb$relation_name,a.rdb$field_name,a.rdb$null_flag,"
    "a.rdb$default_source,b.rdb$field_type,b.rdb$field_sub_type,b.rdb$character_length,b.rdb$field_scale%1,"
    "cs.rdb$character_set_name ParamCharset from rdb$procedure_parameters a "
    "join rdb$fields b on a.rdb$field_source=b.rdb$field_name "
    "left join rdb$character_sets cs on b.rdb$character_set_id=cs.rdb$character_set_id "
    "where a.rdb$package_name is null and %2 order by a.rdb$procedure_name,a.rdb$parameter_number";

// %1 selects the procedures; packaged procedures are left out, as in the parameter query.
const char* const kProcedureQuery =
    "select rdb$procedure_name,rdb$description,rdb$procedure_source from rdb$procedures "
    "where rdb$package_name is null and %1";

QString ParameterQuery(bool precision, const QString& which)
{
    // Without the precision column, %1 becomes empty, and LoadFromRows passes -1 as precision to
    // TypeText.
    return QString(kParameterQuery).arg(precision ? ",b.rdb$field_precision" : "", which);
}

} // namespace

void TSQLProcedure::LoadFromDB(QString& ErrorText)
{
    KeywordsHold keywords;
    LoadTransaction tr(CallerOwnsTransaction);
    const bool precision = HasSystemColumn("RDB$FIELDS", "RDB$FIELD_PRECISION");
    const TRowSet params =
        TRowSet::Run(ParameterQuery(precision, "a.rdb$procedure_name=:ProcName"), {{"ProcName", Name}});
    const TRowSet procedure =
        TRowSet::Run(QString(kProcedureQuery).arg("rdb$procedure_name=:ProcName"), {{"ProcName", Name}});
    // A missing procedure raises before any member is cleared. A procedure without parameters has
    // an empty params set, which is not an error.
    if (procedure.Count() == 0)
        RaiseNotFound("Procedure", Name);
    LoadFromRows(params, procedure, precision);
    tr.Commit();
}

std::vector<std::unique_ptr<TSQLProcedure>> TSQLProcedure::LoadAllFromDB()
{
    KeywordsHold keywords;
    // This always runs in its own transaction, whatever CallerOwnsTransaction says, since no
    // definition exists yet to carry the flag.
    LoadTransaction tr(false);
    const bool precision = HasSystemColumn("RDB$FIELDS", "RDB$FIELD_PRECISION");
    const QHash<QString, TRowSet> params =
        TRowSet::Run(ParameterQuery(precision, "coalesce(a.rdb$system_flag,0)=0")).SplitBy("rdb$procedure_name");
    const QHash<QString, TRowSet> procedures =
        TRowSet::Run(QString(kProcedureQuery).arg("coalesce(rdb$system_flag,0)=0")).SplitBy("rdb$procedure_name");
    auto result = LoadEachByName<TSQLProcedure>(procedures, [&](TSQLProcedure& p, const QString& name) {
        // A procedure with no parameters gets an empty set from value(); each procedure set holds
        // at least its own row, which LoadFromRows reads at index 0.
        p.LoadFromRows(params.value(name), procedures.value(name), precision);
    });
    tr.Commit();
    return result;
}

void TSQLProcedure::LoadFromRows(const TRowSet& params, const TRowSet& procedure, bool precision)
{
    InputParameters.Clear();
    OutputParameters.Clear();
    LocalParameters.Clear();
    const int dialect = ModelData::Dialect();
    // Rows come ordered by parameter number, so each list keeps the declared order. A nonzero
    // rdb$parameter_type sends the row to the output list.
    for (int r = 0; r < params.Count(); ++r) {
        const int type = params.Int(r, "rdb$field_type");
        const int subType = params.Int(r, "rdb$field_sub_type");
        const QString typeText = TypeText(dialect, type, precision ? params.Int(r, "rdb$field_precision") : -1, subType,
                                          params.Int(r, "rdb$character_length"), params.Int(r, "rdb$field_scale"));
        TSQLParamList& list = params.Int(r, "rdb$parameter_type") != 0 ? OutputParameters : InputParameters;
        TSQLParam* p = list[list.AddParam(params.Text(r, "rdb$parameter_name"), typeText, type)];
        p->Description = params.Raw(r, "rdb$description").left(1024);
        // Only a binary blob loses its SUB_TYPE: "BLOB " means sub-type 0 already, while dropping
        // the sub-type of a text blob would turn the parameter into a binary one.
        const int at = p->DataType.indexOf("SUB_TYPE", 0, Qt::CaseInsensitive);
        if (at >= 0 && subType == 0)
            p->DataType = p->DataType.left(at);
        // A parameter declared with a domain or TYPE OF keeps that declaration: the base type would
        // drop the domain's NOT NULL, default and check.
        const QString source = params.Text(r, "rdb$field_source");
        const bool typeOf = params.Int(r, "rdb$parameter_mechanism") == 1;
        // A TYPE OF COLUMN reference takes precedence. A non-generated field source then replaces
        // the type with the quoted domain name, with TYPE OF when the mechanism is 1. Only a
        // generated domain keeps the formatted type, and gets a charset for the listed type codes.
        if (typeOf && !params.IsNull(r, "rdb$relation_name") && !params.IsNull(r, "rdb$field_name"))
            p->DataType = "TYPE OF COLUMN " + Q(params.Text(r, "rdb$relation_name")) + "."
                          + Q(params.Text(r, "rdb$field_name"));
        else if (!IsGeneratedDomainName(source))
            // A system domain (RDB$MESSAGE) as well: its base type has no character length to show.
            p->DataType = (typeOf ? "TYPE OF " : "") + Q(source);
        else if (type == 14 || type == 37 || (type == 261 && subType == 1))
            p->Charset = params.Text(r, "ParamCharset").trimmed().left(31);
        p->NotNull = params.Int(r, "rdb$null_flag") == 1;
        // The stored default keeps its leading "=" or "DEFAULT"; ParameterList writes it as it
        // stands.
        p->DefaultSource = params.Raw(r, "rdb$default_source").trimmed();
    }
    Description = procedure.Raw(0, "rdb$description");
    // SetSourceText must run before Keep: it clears StoredSource, and Keep then records the parts
    // just split, which TextFor later compares against.
    const QString stored = procedure.Raw(0, "rdb$procedure_source");
    SetSourceText(stored);
    StoredSource.Keep(stored, LocalParameters, Source);
    Loaded = true;
}

void TSQLProcedure::SaveToXML(TqelXMLNode* Node) const
{
    TSQLObject::SaveToXML(Node);
    InputParameters.SaveToXML(XAdd(Node, "InputParameters"));
    OutputParameters.SaveToXML(XAdd(Node, "OutputParameters"));
    LocalParameters.SaveToXML(XAdd(Node, "LocalParameters"));
    // The stored source is written after the lists, and LoadFromXML reads it last, because it is
    // checked against the locals and body already read.
    StoredSource.SaveToXML(Node);
}

void TSQLProcedure::LoadFromXML(TqelXMLNode* Node)
{
    TSQLObject::LoadFromXML(Node);
    InputParameters.LoadFromXML(XFind(Node, "InputParameters"));
    OutputParameters.LoadFromXML(XFind(Node, "OutputParameters"));
    LocalParameters.LoadFromXML(XFind(Node, "LocalParameters"));
    StoredSource.LoadFromXML(Node, LocalParameters, Source);
}

void TSQLProcedure::LoadFromStream(QIODevice* Stream)
{
    // The stream form carries no stored source, and StoredSource is left untouched here.
    TSQLObject::LoadFromStream(Stream);
    InputParameters.LoadFromStream(Stream);
    OutputParameters.LoadFromStream(Stream);
    LocalParameters.LoadFromStream(Stream);
}

void TSQLProcedure::Assign(const TSQLObject* Other)
{
    auto* p = dynamic_cast<const TSQLProcedure*>(Other);
    // A null or foreign Other throws std::bad_cast before anything is copied.
    if (!p)
        throw std::bad_cast();
    TSQLObject::Assign(Other);
    // Every member of the records, the character set of local variables included: an editor works
    // on a copy and writes it back.
    InputParameters.Assign(p->InputParameters);
    OutputParameters.Assign(p->OutputParameters);
    LocalParameters.Assign(p->LocalParameters);
    // The stored text and its parts are copied together, so the copy writes back the same text
    // while its own parts are unchanged.
    StoredSource = p->StoredSource;
}
