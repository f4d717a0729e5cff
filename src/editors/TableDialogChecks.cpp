/*
 * Checks the values of the field and constraint dialogs and builds the foreign-key dialog's
 * candidate lists from plain values. Each check tests its rules in order and returns at the first
 * one that fails, so the order of the ifs decides which message the user sees. The three list
 * functions share the Distinct helper, which filters the key segments and keeps each value's first
 * occurrence.
 */
#include "editors/TableDialogChecks.h"

#include "core/SQLUtils.h"
#include "model/SQLDomainList.h"

QString CheckFieldDialog(const TFieldDialogInput& in)
{
    if (in.Name.trimmed().isEmpty())
        return "Field name cannot be empty !";
    // A domain or a computed-by expression supplies the type, so no type position is needed in
    // those cases.
    if (in.TypePosition < 0 && !in.DomainSelected && !in.Computed)
        return "Please select field datatype !";
    if (in.TypePosition == 2 || in.TypePosition == 3) {
        if (in.Size.trimmed().isEmpty())
            return "Field size not specified !";
        // Size text that toLongLong cannot parse, such as a number too large for 64 bits, also
        // yields 0 and gets this message.
        if (in.Size.trimmed().toLongLong() == 0)
            return "Field size must be greater than zero !";
    }
    if (in.TypePosition == 4 || in.TypePosition == 5) {
        if (in.Precision.trimmed().isEmpty() || in.Scale.trimmed().isEmpty())
            return "Field size not specified !";
        const qlonglong precision = in.Precision.trimmed().toLongLong();
        // This test runs before the zero test, so precision 0 with scale 2 reports the
        // precision-versus-scale message, not the zero one.
        if (precision < in.Scale.trimmed().toLongLong())
            return "Field precision cannot be less than scale !";
        if (precision == 0)
            return "Field precision must be greater than zero !";
    }
    return QString();
}

QString CheckConstraintName(TNamedDialog dialog, const QString& name, int sqlDialect)
{
    struct Texts {
        const char* empty;
        const char* invalid;
    };
    // The table is indexed by the enum's value, so its rows must stay in the order ForeignKey,
    // Index, Unique, Check.
    static const Texts texts[] = {
        {"Empty Foreign Key Name !", " is not valid Foreign Key Name !"},
        {"Index name cannot be empty !", " is not valid index name !"},
        {"Constraint name cannot be empty !", " is not valid constraint name !"},
        {"Check Constraint name cannot be empty !", " is not valid check name"},
    };
    const Texts& t = texts[int(dialog)];
    if (name.trimmed().isEmpty())
        return t.empty;
    // Dialect 3 accepts quoted names, so only the other dialects require a plain identifier. The
    // message quotes the name as typed, with its blanks.
    if (sqlDialect != 3 && !IsValidIdentifier(name))
        return '"' + name + '"' + t.invalid;
    return QString();
}

QString CheckForeignKeySelection(const QString& refTable, const QStringList& fields)
{
    if (refTable.isEmpty())
        return "Referenced Table not selected !";
    if (fields.isEmpty())
        return "None of fields selected !";
    return QString();
}

bool ForeignKeyComplete(const QString& name, const QStringList& fields, const QString& refTable,
                        const QString& refConstraint)
{
    return !name.trimmed().isEmpty() && !fields.isEmpty() && !refTable.isEmpty() && !refConstraint.isEmpty();
}

namespace {

template <class Pick, class Take>
QStringList Distinct(const TTableUniqueList& keys, Pick pick, Take take)
{
    QStringList result;
    // The contains test keeps only the first occurrence of each value, so the result follows the
    // order of the keys.
    for (const TTableUnique* k : keys)
        if (pick(*k) && !result.contains(take(*k)))
            result << take(*k);
    return result;
}

} // namespace

QStringList KeyTables(const TTableUniqueList& keys)
{
    // The server's own tables carry keys too (Firebird 3); a user's key does not reference them.
    const auto userTable = [](const TTableUnique& k) {
        // This is a prefix test only: a user table whose name starts with one of these prefixes is
        // also left out.
        return !k.RelationName.startsWith("RDB$") && !k.RelationName.startsWith("MON$")
               && !k.RelationName.startsWith("SEC$");
    };
    return Distinct(keys, userTable,
                    [](const TTableUnique& k) { return k.RelationName; });
}

QStringList KeyConstraints(const TTableUniqueList& keys, const QString& table)
{
    return Distinct(keys, [&](const TTableUnique& k) { return k.RelationName == table; },
                    [](const TTableUnique& k) { return k.ConstraintName; });
}

QStringList KeyColumns(const TTableUniqueList& keys, const QString& table, const QString& constraint)
{
    return Distinct(keys,
                    [&](const TTableUnique& k) { return k.RelationName == table && k.ConstraintName == constraint; },
                    [](const TTableUnique& k) { return k.FieldName; });
}

QString DigitsOnly(const QString& text)
{
    QString result;
    // isDigit also accepts digits of other scripts, and the code-point bound keeps only 0-9. For
    // example, full-width digits give an empty text.
    for (const QChar c : text)
        if (c.isDigit() && c.unicode() < 128)
            result += c;
    return result;
}
