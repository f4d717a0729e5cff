/*
 * Turns the difference between a domain as stored and as edited into ALTER DOMAIN statements and a
 * COMMENT. Build clears Statements, then AddDefault, AddNullable and AddCheck collect clauses, and
 * AddType adds the type clause. AcceptUnchangeable then looks at the character set, collation and
 * array bounds. A change the code will not make goes to the ask callback; a "no" makes Build
 * return false with Statements still empty. The clauses share one statement, except the ADD of a
 * replaced check, which goes into a second.
 */
#include "editors/DomainAlter.h"

#include "core/SQLUtils.h"
#include "editors/StatementSteps.h"
#include "model/DataTypeCodec.h"
#include "model/SQLObject.h"
#include "model/ScriptModel.h"

namespace {

// Texts compare without regard to line ends and surrounding blanks.
QString Comparable(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.trimmed();
}

bool SameName(const QString& a, const QString& b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

QString NoBlanks(QString text) { return text.remove(QLatin1Char(' ')); }

QString CannotChange(const char* what, const QString& from, const QString& to)
{
    return QStringLiteral("You can't change domain %1 from \"%2\" to \"%3\". Do you want to continue without "
                          "change domain %4 ?")
        .arg(QLatin1String(what), from, to, QLatin1String(what));
}

} // namespace

TDomainAlter::TDomainAlter(int dialect, TAsk ask) : m_dialect(dialect), m_ask(std::move(ask)) {}

// Parses the stored type and puts the field's own blob segment length into the parts, so the text
// AddType compares includes that segment size.
QString TDomainAlter::StoredTypeText(int dialect, const TSQLField& field)
{
    const TDataTypeCodec codec(dialect);
    TDataTypeParts parts = codec.Parse(field.DataType);
    if (parts.TypeIndex >= 0 && parts.TypeIndex == codec.BlobIndex() && field.BlobSegmentLength > 0)
        parts.SegmentSize = QString::number(field.BlobSegmentLength);
    return codec.Compose(parts);
}

bool TDomainAlter::Build(const QString& originalName, const TSQLField& stored, const TSQLField& edited)
{
    Statements.clear();
    QString first;
    QString second;
    AddDefault(stored, edited, first);
    AddNullable(stored, edited, first);
    AddCheck(stored, edited, first, second);
    if (!AddType(stored, edited, first) || !AcceptUnchangeable(stored, edited))
        return false;
    const QString name = QuoteIdentifier(originalName, TNameKind::Stored, m_dialect);
    if (!first.isEmpty())
        Statements << QStringLiteral("ALTER DOMAIN ") + name + first;
    if (!second.isEmpty())
        Statements << QStringLiteral("ALTER DOMAIN ") + name + second;
    if (!SameDescription(stored.Description, edited.Description))
        Statements << CommentStatement(QStringLiteral("DOMAIN"), name, edited.Description);
    return true;
}

void TDomainAlter::AddDefault(const TSQLField& stored, const TSQLField& edited, QString& first)
{
    const QString before = Comparable(stored.DefaultSource);
    const QString after = Comparable(edited.DefaultSource);
    // A new or changed default is SET, and an emptied one is dropped. For example, "0" stored and
    // "0 " edited are equal after trimming, so no clause is added.
    if (!after.isEmpty() && after != before)
        first += QStringLiteral(" SET DEFAULT ") + after;
    else if (after.isEmpty() && !before.isEmpty())
        first += QStringLiteral(" DROP DEFAULT");
}

void TDomainAlter::AddNullable(const TSQLField& stored, const TSQLField& edited, QString& first)
{
    // The server refuses SET NOT NULL while a column of the domain holds NULLs; its message says so.
    if (stored.IsNull != edited.IsNull)
        first += edited.IsNull ? QStringLiteral(" DROP NOT NULL") : QStringLiteral(" SET NOT NULL");
}

void TDomainAlter::AddCheck(const TSQLField& stored, const TSQLField& edited, QString& first, QString& second)
{
    const QString before = Comparable(stored.CheckSource);
    const QString after = Comparable(edited.CheckSource);
    if (before == after)
        return;
    // A check is added only when none stood before and dropped when it is emptied. Line ends are
    // normalised before comparing, so "a\r\nb" and "a\nb" count as the same check.
    if (before.isEmpty()) {
        first += QStringLiteral(" ADD CHECK (") + edited.CheckSource.trimmed() + QLatin1Char(')');
    } else if (after.isEmpty()) {
        first += QStringLiteral(" DROP CONSTRAINT");
    } else {
        // The new check cannot be added while the old one is there: it goes into a second statement.
        first += QStringLiteral(" DROP CONSTRAINT");
        second = QStringLiteral(" ADD CHECK (") + edited.CheckSource.trimmed() + QLatin1Char(')');
    }
}

bool TDomainAlter::AddType(const TSQLField& stored, const TSQLField& edited, QString& first)
{
    const TDataTypeCodec codec(m_dialect);
    const QString before = StoredTypeText(m_dialect, stored);
    const TDataTypeParts parts = codec.Parse(edited.DataType);
    const QString after = codec.Compose(parts);
    // Types compare with blanks collapsed and case ignored, so "varchar(10)" and "VARCHAR(10)"
    // give no TYPE clause.
    if (before.simplified().compare(after.simplified(), Qt::CaseInsensitive) == 0)
        return true;
    const TDataTypeParts old = codec.Parse(before);
    const bool wasText = codec.ExtraPage(old.TypeIndex) == TDataTypeCodec::epSize;
    const bool isText = codec.ExtraPage(parts.TypeIndex) == TDataTypeCodec::epSize;
    // An array domain never gets a TYPE clause, and neither does a change that CanAlterColumnType
    // rejects or cannot convert. The user then chooses to go on without the type change (true) or
    // to give up the whole alter (false).
    bool allowed = stored.ArrayString.isEmpty();
    try {
        allowed = allowed && CanAlterColumnType(before, after);
    } catch (const EScriptConvertError&) {
        allowed = false;
    }
    // TYPE gives a text domain the default collation of its set: a chosen collation would be lost.
    if (wasText && isText && stored.CollationID != 0)
        allowed = false;
    if (!allowed)
        return m_ask(QStringLiteral("You can't change domain type from \"%1\" to \"%2\". Do you want to continue "
                                    "without change domain datatype ?")
                         .arg(before, after));
    first += QStringLiteral(" TYPE ") + after;
    // Without CHARACTER SET the server gives the domain the database's set.
    const QString charset = wasText ? stored.CharsetName : edited.CharsetName;
    if (isText && !charset.isEmpty())
        first += QStringLiteral(" CHARACTER SET ") + charset;
    return true;
}

bool TDomainAlter::AcceptUnchangeable(const TSQLField& stored, const TSQLField& edited)
{
    const TDataTypeCodec codec(m_dialect);
    const bool bothText = codec.HasCharset(codec.Parse(stored.DataType).TypeIndex)
                          && codec.HasCharset(codec.Parse(edited.DataType).TypeIndex);
    // At most one of set and collation is asked about: the collation is checked only when the set
    // is unchanged or left blank in the edit. Names compare trimmed and case-insensitive.
    if (bothText && !edited.CharsetName.isEmpty() && !SameName(stored.CharsetName, edited.CharsetName)) {
        if (!m_ask(CannotChange("character set", stored.CharsetName, edited.CharsetName)))
            return false;
    } else if (bothText && !edited.CollationName.isEmpty() && !SameName(stored.CollationName, edited.CollationName)) {
        if (!m_ask(CannotChange("collation", stored.CollationName, edited.CollationName)))
            return false;
    }
    // Array bounds compare with every blank removed, so "[1:10]" and "[1 : 10]" are equal. A
    // difference is only asked about and never altered.
    if (NoBlanks(stored.ArrayString) != NoBlanks(edited.ArrayString.trimmed())) {
        if (!m_ask(CannotChange("array bounds", stored.ArrayString, edited.ArrayString.trimmed())))
            return false;
    }
    return true;
}
