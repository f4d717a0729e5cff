/*
 * Builds the CREATE DOMAIN text for one domain and fills that domain from the system tables or
 * from XML. LoadFromDB reads a single rdb$fields row into DomainField, joined to the names of its
 * character set and collation, and keeps the stored default and check texts next to their stripped
 * forms. GetDDL writes from those pairs, so a loaded domain is written back with its clauses as
 * stored. SetName, Assign and the XML methods keep DomainField in step with the object's own
 * fields. LoadFromDB needs a database selected in the data module and raises when there is none.
 */
#include "model/SQLDomain.h"

#include <typeinfo>

#include "core/DataM.h"
#include "core/qelXMLTree.h"
#include "model/ModelData.h"
#include "model/ModelSupport.h"
#include "platform/ibx/IBDataSet.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"

namespace {

// Line break that GetDDL puts between the type clauses and the CHECK clause.
const QString CRLF = QStringLiteral("\r\n");

// True when the type text contains CHAR or BLOB in any case, so "varchar(20)" and "BLOB SUB_TYPE
// 1" both count. Only such types get CHARACTER SET and COLLATE in GetDDL.
bool IsCharacterType(const QString& dataType)
{
    const QString upper = dataType.toUpper();
    return upper.contains(QLatin1String("CHAR")) || upper.contains(QLatin1String("BLOB"));
}

// Firebird keeps a comment that stands between a domain's default and its check in both stored
// texts ("default 'a' -- note" and "-- note check (...)"). Written twice it would grow on every round
// trip; the two are then written as one: the default, and the check from where the comment ends.
// Empty when the clauses are not both as stored or do not share such a comment.
QString SharedCommentClauses(const TSQLField& f)
{
    // Only a nullable domain qualifies. With NOT NULL, that clause sits between the default and
    // the check, so the two texts are written apart.
    if (!f.IsNull)
        return QString();
    const QString def = model::KeptClause(f.StoredDefault, f.DefaultSource, model::StripDefault);
    const QString check = model::KeptClause(f.StoredCheck, f.CheckSource, model::StoredCheckCondition);
    if (def.isEmpty() || check.isEmpty())
        return QString();
    // The text before the CHECK keyword is the comment the check shares; when at is not above 0
    // there is none. Example: check "-- note check (value > 0)" gives shared "-- note". The
    // default "default 'a' -- note" ends with it, so the result is " default 'a' -- note" followed
    // by the stored form of " check (value > 0)".
    const int at = model::FindKeyword(check, QStringLiteral("CHECK"));
    const QString shared = at > 0 ? check.left(at).trimmed() : QString();
    if (shared.isEmpty() || !def.endsWith(shared))
        return QString();
    return QLatin1Char(' ') + def + model::StoredText(check.mid(check.indexOf(shared) + shared.size()));
}

} // namespace

TSQLDomain::TSQLDomain() = default;
TSQLDomain::~TSQLDomain() = default;

void TSQLDomain::SetName(const QString& NewName)
{
    TSQLObject::SetName(NewName);
    // Name keeps the full text, but FieldName is cut. A 40-character name leaves a 31-character
    // FieldName, which GetDDL and the XML use.
    DomainField.FieldName = NewName.left(31);
}

void TSQLDomain::GetDDL(QString& Text)
{
    const TSQLField& f = DomainField;
    Text.clear();
    // The description comment, if any, goes on its own line above the statement, or is held for a
    // later COMMENT ON while a script collects descriptions.
    Text += DescriptionLine(QStringLiteral("/* "), f.Description, QStringLiteral(" */"), QStringLiteral("DOMAIN"), model::Q(f.FieldName));
    Text += QStringLiteral("CREATE DOMAIN ") + model::Q(f.FieldName) + QStringLiteral(" AS ")
            + f.DataType + f.ArrayString;
    // CHARACTER SET is written only for a textual type whose set is named and is not NONE; an
    // empty name leaves the set implied.
    const bool textual = IsCharacterType(f.DataType);
    if (textual && !f.CharsetName.isEmpty() && f.CharsetName != QLatin1String("NONE"))
        Text += QStringLiteral(" CHARACTER SET ") + f.CharsetName;
    // When the default and the check share a stored comment, the combined text replaces all three
    // clauses. No NOT NULL is dropped, because SharedCommentClauses is empty for a NOT NULL
    // domain.
    const QString shared = SharedCommentClauses(f);
    if (!shared.isEmpty()) {
        Text += shared;
    } else {
        if (!f.DefaultSource.isEmpty())
            Text += model::DefaultClause(f.StoredDefault, f.DefaultSource);
        if (!f.IsNull)
            Text += QStringLiteral(" NOT NULL");
        if (!f.CheckSource.isEmpty())
            Text += CRLF + model::CheckClause(f.StoredCheck, f.CheckSource);
    }
    // Firebird wants COLLATE after CHECK.
    if (textual && f.CharsetName != QLatin1String("NONE") && !f.CollationName.isEmpty()) {
        // COLLATE is left out when it is the default of the set in force. That set is the domain's
        // own, or CurrentDBCharset when the domain names none; when neither is known, COLLATE is
        // left out too.
        const QString charset = f.CharsetName.isEmpty() ? CurrentDBCharset : f.CharsetName;
        if (!charset.isEmpty() && !IsDefaultCollation(charset.toUpper(), f.CollationName.toUpper()))
            Text += QStringLiteral(" COLLATE ") + f.CollationName;
    }
}

void TSQLDomain::LoadFromDB(QString& ErrorText)
{
    // The domain is read from the database the data module has selected; without one there is
    // nothing to read it from, which the caller must hear about.
    if (model::DMCurrentIndex() < 0 || !ModelData::Database())
        throw EIBError(QStringLiteral("No registered database is selected to load domain %1 from").arg(Name));
    model::KeywordsHold keywords;
    model::LoadTransaction tr(CallerOwnsTransaction);
    // rdb$field_precision is read only when the server's rdb$fields has that column; otherwise
    // TypeText is given -1 as the precision.
    const bool hasPrecision = model::HasSystemColumn(QStringLiteral("RDB$FIELDS"), QStringLiteral("RDB$FIELD_PRECISION"));
    const model::TRowSet rows = model::TRowSet::Run(
        QStringLiteral("select ") + model::DomainColumns(QStringLiteral("a"), hasPrecision)
            + QStringLiteral(", b.rdb$character_set_name, c.rdb$collation_name from rdb$fields a "
                             "left join rdb$character_sets b on a.rdb$character_set_id = b.rdb$character_set_id "
                             "left join rdb$collations c on a.rdb$collation_id = c.rdb$collation_id "
                             "and a.rdb$character_set_id = c.rdb$character_set_id "
                             "where a.rdb$field_name = :name"),
        {{QStringLiteral("name"), Name}});
    // With no row, RaiseNotFound reports the domain as missing.
    if (rows.Count() == 0)
        model::RaiseNotFound(QStringLiteral("Domain"), Name);
    const int precision = hasPrecision ? rows.Int(0, QStringLiteral("rdb$field_precision")) : -1;
    TSQLField& f = DomainField;
    // Resetting the field first means nothing survives from an earlier load. For example,
    // ArrayString stays empty for a domain without dimensions.
    f = TSQLField();
    f.FieldName = rows.Raw(0, QStringLiteral("rdb$field_name")).trimmed().left(31);
    f.IBDataTypeCode = rows.Int(0, QStringLiteral("rdb$field_type"));
    f.DataType = model::TypeText(ModelData::Dialect(), f.IBDataTypeCode, precision,
                                rows.Int(0, QStringLiteral("rdb$field_sub_type")),
                                rows.Int(0, QStringLiteral("rdb$character_length")),
                                rows.Int(0, QStringLiteral("rdb$field_scale")));
    f.StoredDefault = rows.Raw(0, QStringLiteral("rdb$default_source"));
    f.DefaultSource = model::StripDefault(f.StoredDefault);
    f.BlobSegmentLength = rows.Int(0, QStringLiteral("rdb$segment_length"));
    // IsNull means nullable: a flag of 0 makes it true, and any other value means NOT NULL.
    f.IsNull = rows.Int(0, QStringLiteral("rdb$null_flag")) == 0;
    f.CharsetID = rows.Int(0, QStringLiteral("rdb$character_set_id"));
    f.CollationID = rows.Int(0, QStringLiteral("rdb$collation_id"));
    f.CharsetName = rows.Raw(0, QStringLiteral("rdb$character_set_name")).trimmed();
    f.CollationName = rows.Raw(0, QStringLiteral("rdb$collation_name")).trimmed();
    f.Description = rows.Raw(0, QStringLiteral("rdb$description"));
    f.CharLength = qint16(rows.Int(0, QStringLiteral("rdb$character_length")));
    f.FieldScale = rows.Int(0, QStringLiteral("rdb$field_scale"));
    f.CharacterLength = rows.Int(0, QStringLiteral("rdb$character_length"));
    // The object's Description mirrors the field's, so both hold the same text after loading.
    Description = f.Description;
    f.StoredCheck = rows.Raw(0, QStringLiteral("rdb$validation_source"));
    f.CheckSource = model::StoredCheckCondition(f.StoredCheck);
    // Array bounds are fetched by a separate lookup, and only when rdb$dimensions is not NULL.
    if (!rows.IsNull(0, QStringLiteral("rdb$dimensions")))
        f.ArrayString = model::LoadArrayBounds(Name);
    // Loaded is set only after the commit, so any raise above leaves it as it was.
    tr.Commit();
    Loaded = true;
}

void TSQLDomain::Assign(const TSQLObject* Other)
{
    TSQLObject::Assign(Other);
    // The base fields are copied before the type check. A non-domain Other therefore raises
    // bad_cast after Name, Source and Description were taken. A null Other passes the base
    // unchanged and raises here.
    const auto* other = dynamic_cast<const TSQLDomain*>(Other);
    if (!other)
        throw std::bad_cast();
    DomainField.Assign(other->DomainField);
}

void TSQLDomain::SaveToXML(TqelXMLNode* Node) const
{
    TSQLObject::SaveToXML(Node);
    // The field goes into its own "Domain" child. LoadFromXML reads it only when that child
    // exists; otherwise DomainField keeps its current values.
    DomainField.SaveToXML(Node->AddChild(QStringLiteral("Domain"), QVariant()));
}

void TSQLDomain::LoadFromXML(TqelXMLNode* Node)
{
    TSQLObject::LoadFromXML(Node);
    if (TqelXMLNode* domain = Node->FindChild(QStringLiteral("Domain")))
        DomainField.LoadFromXML(domain);
}
