/*
 * Builds, loads and copies the declaration of one legacy external function. LoadFromDB reads the
 * function's row joined to its argument rows in position order. It turns each argument's stored
 * type, length, scale, character set and passing mechanism into declaration text, and works out
 * which row is the result. GetDDL then writes DECLARE EXTERNAL FUNCTION from UDFParameters,
 * OutputType, CallingMechanizm, FreeIt, EntryPoint and ModuleName. Assign, the XML pair and
 * LoadFromStream carry the same members after the base TSQLObject members, and the stream reader
 * takes them in a fixed order after the parameter list.
 */
#include "model/SQLUDF.h"

#include <QIODevice>
#include <typeinfo>

#include "core/DataM.h"
#include "platform/ibx/IBCharset.h"
#include "core/qelXMLTree.h"
#include "core/StreamProcs.h"
#include "model/ModelData.h"
#include "model/ModelSupport.h"
#include "platform/ibx/IBSQL.h"

namespace {

const QString kUdfCRLF = QStringLiteral("\r\n");

// Wraps text in single quotes and doubles each quote inside it, so "a'b" becomes "'a''b'". The
// replace works on the by-value copy, so the caller's string is left as it was.
QString Literal(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// Argument passing as RDB$MECHANISM stores it; by reference (1) and the blob structure (3) are what
// a declaration without a keyword gives.
QString MechanismSuffix(int mechanism)
{
    switch (mechanism) {
    case 0: return QStringLiteral(" BY VALUE");
    case 2: return QStringLiteral(" BY DESCRIPTOR");
    case 4: return QStringLiteral(" BY SCALAR_ARRAY");
    case 5: return QStringLiteral(" NULL");
    // Any other value gets no keyword, including 1 and 3 and the negative values the result row
    // may carry.
    default: return QString();
    }
}

} // namespace

TSQLUDF::TSQLUDF() = default;
TSQLUDF::~TSQLUDF() = default;

void TSQLUDF::GetDDL(QString& Text)
{
    // Any earlier content of Text is dropped, so the result holds only this declaration.
    Text.clear();
    Text += DescriptionLine(QStringLiteral("/*"), Description, QStringLiteral("*/"), QStringLiteral("EXTERNAL FUNCTION"), model::Q(Name));
    Text += QStringLiteral("DECLARE EXTERNAL FUNCTION ") + model::Q(Name);
    QStringList args;
    // Arguments are written in UDFParameters order, which LoadFromDB fills in position order. Each
    // DataType already carries its mechanism suffix.
    for (const TSQLParam* p : UDFParameters)
        args << p->DataType;
    const QString joined = args.join(QLatin1Char(','));
    // A function without listed arguments gets no argument line. With "INTEGER" and "CSTRING(10)
    // NULL" the line is " INTEGER,CSTRING(10) NULL".
    if (!joined.isEmpty())
        Text += kUdfCRLF + QLatin1Char(' ') + joined;
    // OutputType is either a type text, possibly ending in " BY DESCRIPTOR", or "PARAMETER n" for
    // a function that returns one of its arguments.
    Text += kUdfCRLF + QStringLiteral("  RETURNS ") + OutputType;
    // CallingMechanizm is 1 only when the result row's stored mechanism was 0.
    if (CallingMechanizm == 1)
        Text += QStringLiteral(" BY VALUE ");
    if (FreeIt)
        Text += QStringLiteral(" FREE_IT ");
    Text += kUdfCRLF + QStringLiteral("  ENTRY_POINT ") + Literal(EntryPoint) + kUdfCRLF + QStringLiteral("  MODULE_NAME ")
            + Literal(ModuleName);
}

void TSQLUDF::LoadFromDB(QString& ErrorText)
{
    // Every member filled below is reset first, so a reload does not keep arguments or flags from
    // an earlier load.
    model::KeywordsHold keywords;
    UDFParameters.Clear();
    OutputType.clear();
    CallingMechanizm = 0;
    FreeIt = false;
    model::LoadTransaction tr(CallerOwnsTransaction);
    // Firebird 3 keeps PSQL and packaged functions in the same tables; only legacy functions are
    // external functions. Arguments come in their position order, so that the declaration written
    // back passes them in the same places.
    const QString fb3 = ModelData::IsODS12()
        ? QStringLiteral(" and a.rdb$legacy_flag = 1 and a.rdb$package_name is null and b.rdb$package_name is null")
        : QString();
    // The optional columns are asked for only where the system table has them, so the same query
    // text runs on servers with and without them.
    const bool hasPrecision = model::HasSystemColumn(QStringLiteral("RDB$FUNCTION_ARGUMENTS"), QStringLiteral("RDB$FIELD_PRECISION"));
    const bool hasCharLength =
        model::HasSystemColumn(QStringLiteral("RDB$FUNCTION_ARGUMENTS"), QStringLiteral("RDB$CHARACTER_LENGTH"));
    const model::TRowSet rows = model::TRowSet::Run(
        QStringLiteral("select a.rdb$description, a.rdb$module_name, a.rdb$entrypoint, a.rdb$return_argument, "
                       "b.rdb$argument_position, b.rdb$mechanism, b.rdb$field_type, b.rdb$field_scale, "
                       "b.rdb$field_length, b.rdb$character_set_id")
            + (hasPrecision ? QStringLiteral(", b.rdb$field_precision") : QString())
            + (hasCharLength ? QStringLiteral(", b.rdb$character_length") : QString())
            + QStringLiteral(" from rdb$functions a join rdb$function_arguments b "
                             "on a.rdb$function_name = b.rdb$function_name "
                             "where a.rdb$function_name = :name") + fb3
            + QStringLiteral(" order by b.rdb$argument_position"),
        {{QStringLiteral("name"), Name}});
    // Function-level columns repeat on every joined row, so row 0 supplies the description, module
    // and entry point.
    if (rows.Count() == 0)
        model::RaiseNotFound(QStringLiteral("External function"), Name);
    Description = rows.Raw(0, QStringLiteral("rdb$description"));
    ModuleName = rows.Raw(0, QStringLiteral("rdb$module_name")).trimmed();
    EntryPoint = rows.Raw(0, QStringLiteral("rdb$entrypoint")).trimmed();
    const int dialect = ModelData::Dialect();
    for (int r = 0; r < rows.Count(); ++r) {
        auto integer = [&](const char* column) { return rows.Int(r, QLatin1String(column)); };
        const int type = integer("rdb$field_type");
        // The length of text arguments in characters: in a multi-byte character set the byte
        // length would declare an argument several times as long.
        int length = integer("rdb$field_length");
        // The character length is used when the column exists and is not null. Otherwise the byte
        // length stands.
        if (hasCharLength && !rows.IsNull(r, QStringLiteral("rdb$character_length")))
            length = integer("rdb$character_length");
        // Precision is passed as -1 when the server has no precision column.
        QString typeText = model::TypeText(dialect, type, hasPrecision ? integer("rdb$field_precision") : -1,
                                           -1000000, length, integer("rdb$field_scale"));
        // A text argument in another character set than the database's own keeps it.
        if ((type == 14 || type == 37 || type == 40) && !rows.IsNull(r, QStringLiteral("rdb$character_set_id"))) {
            const QString charset = IBCharset::NameOfId(integer("rdb$character_set_id"));
            if (!charset.isEmpty() && charset.compare(CurrentDBCharset, Qt::CaseInsensitive) != 0)
                typeText += QStringLiteral(" CHARACTER SET ") + charset;
        }
        const int position = integer("rdb$argument_position");
        const int returnArgument = integer("rdb$return_argument");
        const int mechanism = integer("rdb$mechanism");
        // A return argument of 0 means a separate result row, which sits at position 0 and is not
        // listed among the arguments.
        if (position == returnArgument && returnArgument == 0) {
            // For example, a stored mechanism of -1 gives CallingMechanizm 0 and FreeIt true. A
            // stored mechanism of -2 gives FreeIt and also the " BY DESCRIPTOR" suffix.
            CallingMechanizm = mechanism == 0 ? 1 : 0;
            FreeIt = mechanism < 0;
            OutputType = typeText;
            if (mechanism == 2 || mechanism == -2)
                OutputType += QStringLiteral(" BY DESCRIPTOR");
        } else {
            // Parameters are named by their 1-based place in the list, so the third argument added
            // is named "3".
            const int i = UDFParameters.AddParam(QString::number(UDFParameters.Count() + 1), QString(), type);
            // Whole: a type text cut at the old 31-character limit would declare another function.
            UDFParameters.GetParam(i)->DataType = typeText + MechanismSuffix(mechanism);
            // When the return argument is not 0, that argument stays in the list and is also the
            // result. A return argument of 2 gives OutputType "PARAMETER 2".
            if (position == returnArgument)
                OutputType = QStringLiteral("PARAMETER ") + QString::number(position);
        }
    }
    tr.Commit();
    // Loaded is set only after the commit. When no row is found, RaiseNotFound is called earlier
    // and this line is not reached.
    Loaded = true;
}

void TSQLUDF::Assign(const TSQLObject* Other)
{
    // The base members are copied before the type check, so a failed Assign still leaves them
    // overwritten.
    TSQLObject::Assign(Other);
    const auto* other = dynamic_cast<const TSQLUDF*>(Other);
    if (!other)
        throw std::bad_cast();
    UDFParameters.Assign(other->UDFParameters);
    CallingMechanizm = other->CallingMechanizm;
    OutputType = other->OutputType;
    FreeIt = other->FreeIt;
    ModuleName = other->ModuleName;
    EntryPoint = other->EntryPoint;
}

void TSQLUDF::SaveToXML(TqelXMLNode* Node) const
{
    // The attribute names written here are the ones LoadFromXML reads back.
    TSQLObject::SaveToXML(Node);
    UDFParameters.SaveToXML(Node->AddChild(QStringLiteral("UDFParameters"), QVariant()));
    Node->AddAttribute(QStringLiteral("OutputType"), OutputType);
    Node->AddAttribute(QStringLiteral("CallingMechanizm"), int(CallingMechanizm));
    Node->AddAttribute(QStringLiteral("FreeIt"), FreeIt);
    Node->AddAttribute(QStringLiteral("ModuleName"), ModuleName);
    Node->AddAttribute(QStringLiteral("EntryPoint"), EntryPoint);
}

void TSQLUDF::LoadFromXML(TqelXMLNode* Node)
{
    TSQLObject::LoadFromXML(Node);
    // A node without a UDFParameters child leaves the list empty rather than keeping old entries.
    // Missing attributes fall back to the defaults given below.
    UDFParameters.Clear();
    if (TqelXMLNode* params = Node->FindChild(QStringLiteral("UDFParameters")))
        UDFParameters.LoadFromXML(params);
    OutputType = Node->GetAttributeValue(QStringLiteral("OutputType"), QString()).toString();
    // The stored integer is cut to quint8, the width of CallingMechanizm.
    CallingMechanizm = quint8(Node->GetAttributeValue(QStringLiteral("CallingMechanizm"), 0).toInt());
    FreeIt = Node->GetAttributeValue(QStringLiteral("FreeIt"), false).toBool();
    ModuleName = Node->GetAttributeValue(QStringLiteral("ModuleName"), QString()).toString();
    EntryPoint = Node->GetAttributeValue(QStringLiteral("EntryPoint"), QString()).toString();
}

void TSQLUDF::LoadFromStream(QIODevice* Stream)
{
    // The order of these reads is the stream layout: base members, parameter list, OutputType,
    // CallingMechanizm, FreeIt as an integer where any nonzero value is true, ModuleName,
    // EntryPoint.
    TSQLObject::LoadFromStream(Stream);
    UDFParameters.LoadFromStream(Stream);
    OutputType = ReadStreamString(*Stream);
    CallingMechanizm = quint8(ReadStreamInteger(*Stream));
    FreeIt = ReadStreamInteger(*Stream) != 0;
    ModuleName = ReadStreamString(*Stream);
    EntryPoint = ReadStreamString(*Stream);
}
