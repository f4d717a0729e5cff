/*
 * Turns the table editor's datasets into compile work without touching the database. Build clears
 * the results, switches quoting to the editor's dialect, collects constraint drops and creates
 * from the primary key and the four constraint datasets, validates them, then walks MT into one
 * CREATE TABLE or ALTER TABLE statement. A changed column goes through AlterClauses, which either
 * gives ALTER COLUMN clauses or, for a refused change, lists it in Uncarriable unless the column
 * is in DropAndReAdd. ResolveUncarriable fills DropAndReAdd or moves rows to state 4, and only a
 * later Build turns those answers into the statement.
 */
#include "editors/TableCompileBuilder.h"

#include <QRegularExpression>

#include "core/Dialogs.h"
#include "core/SQLUtils.h"
#include "model/SQLObject.h"
#include "model/SQLTable.h"
#include "model/ScriptModel.h"
#include "platform/memdata/MemData.h"

namespace {

// Separator for joining the old and new primary key field lists before they are compared.
const QString kBuilderCRLF = QStringLiteral("\r\n");

// Stored quoting names objects as the database holds them (old column names, domains, the altered
// table); Typed quoting is used where a name is written anew (new column names, TO, CREATE TABLE).
QString Stored(const QString& name) { return QuoteIdentifier(name, TNameKind::Stored); }
QString Typed(const QString& name) { return QuoteIdentifier(name, TNameKind::Typed); }

// Empty text when the dataset has no such field, so rows of a dataset without an optional column
// read as empty.
QString MemText(const TdxMemData& d, const char* field)
{
    return d.FieldIndex(QLatin1String(field)) >= 0 ? d.AsString(QLatin1String(field)) : QString();
}

// CHAR, VARCHAR, NCHAR and text blobs: the types that take a character set and a collation.
bool IsBuiltInTextType(const QString& type)
{
    // Anchored at the start and closed by a word boundary: "varchar(20)" matches, a domain named
    // CHAR_CODE does not, as the underscore continues the word.
    static const QRegularExpression re(QStringLiteral("^\\s*(VARCHAR|CHAR|CHARACTER|NCHAR|NATIONAL|BLOB)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(type).hasMatch();
}

// simplified() collapses runs of white space, so "a  >  0" equals "a > 0"; letter case still
// counts.
bool SameText(const QString& a, const QString& b) { return a.simplified() == b.simplified(); }

// An empty character set or collation means the default one.
bool SameSetOrCollation(const QString& a, const QString& b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

const TSQLField* LoadedField(const TSQLTable* table, const QString& name)
{
    if (!table)
        return nullptr;
    // Null for a column the table does not have, such as one added in the editor.
    const int i = table->Fields.IndexOfName(name);
    return i < 0 ? nullptr : table->Fields[i];
}

// Quoting follows the editor's database while the work is built.
class DialectScope {
public:
    // The global dialect is put back when the scope ends, also when Validate throws inside Build.
    explicit DialectScope(int dialect) : m_saved(CurrentSQLDialect) { CurrentSQLDialect = dialect; }
    ~DialectScope() { CurrentSQLDialect = m_saved; }
    DialectScope(const DialectScope&) = delete;
    DialectScope& operator=(const DialectScope&) = delete;

private:
    int m_saved;
};

} // namespace

// Reads the dataset's current record. State, IsNull, FieldPos and FieldNewPos are read without a
// presence check; OldNotNull is false when the dataset lacks that field.
TFieldRow TFieldRow::FromCurrent(const TdxMemData& d)
{
    TFieldRow r;
    r.State = int(d.AsInteger(QStringLiteral("State")));
    r.FieldName = MemText(d, "FieldName");
    r.OldFieldName = MemText(d, "OldFieldName");
    r.DataType = MemText(d, "DataType");
    r.OldDataType = MemText(d, "OldDataType");
    r.ArrayString = MemText(d, "ArrayString");
    r.IsNull = d.AsBoolean(QStringLiteral("IsNull"));
    r.OldNotNull = d.FieldIndex(QStringLiteral("OldNotNull")) >= 0 && d.AsBoolean(QStringLiteral("OldNotNull"));
    r.DefaultString = MemText(d, "DefaultString");
    r.OldDefaultString = MemText(d, "OldDefaultString");
    r.ComputedBy = MemText(d, "ComputedBy");
    r.CheckString = MemText(d, "CheckString");
    r.CharsetName = MemText(d, "CharsetName");
    r.OldCharsetName = MemText(d, "OldCharsetName");
    r.CollationName = MemText(d, "CollationName");
    r.OldCollationName = MemText(d, "OldCollationName");
    r.Description = MemText(d, "Description");
    r.FieldPos = int(d.AsInteger(QStringLiteral("FieldPos")));
    r.FieldNewPos = int(d.AsInteger(QStringLiteral("FieldNewPos")));
    return r;
}

// Quoted as typed, then unquoted to the form the server stores; Validate measures name lengths on
// this form.
QString TTableCompileBuilder::StoredName(const QString& TypedName) { return UnquoteScriptName(Typed(TypedName)); }

// An exact match of the trimmed text wins; otherwise the loaded form must have text before " <"
// and end with '>': "D_NAME <char(1)>" gives "D_NAME" when D_NAME is a known domain.
QString TTableCompileBuilder::DomainOf(const QString& TypeText, const QSet<QString>& DomainNames)
{
    if (DomainNames.contains(TypeText.trimmed()))
        return TypeText.trimmed();
    // A loaded domain-based column: "D_NAME <char(1)>".
    const int open = TypeText.indexOf(QStringLiteral(" <"));
    if (open > 0 && TypeText.endsWith('>') && DomainNames.contains(TypeText.left(open)))
        return TypeText.left(open);
    return QString();
}

// A computed column returns early: no type, character set, default, NOT NULL, check or collation.
// Otherwise a domain is written by its quoted stored name, a built-in type as typed, then the
// array bounds. Example: VARCHAR(20), UTF8, IsNull false gives roughly "NAME VARCHAR(20) CHARACTER
// SET UTF8 NOT NULL".
QString TTableCompileBuilder::BuildFieldDefinition(const TFieldRow& Row, const TSQLFieldList* Domains, bool WithName)
{
    QString t;
    if (WithName)
        t = Typed(Row.FieldName) + " ";
    if (!Row.ComputedBy.isEmpty())
        return t + "COMPUTED BY " + Row.ComputedBy;
    QSet<QString> names;
    if (Domains)
        for (const TSQLField* f : *Domains)
            names.insert(f->FieldName);
    const QString domain = DomainOf(Row.DataType, names);
    t += domain.isEmpty() ? Row.DataType : Stored(domain);
    t += Row.ArrayString;
    // A character set only after a built-in text type: a domain carries its own.
    const bool text = domain.isEmpty() && IsBuiltInTextType(Row.DataType);
    // NONE and an empty set are both left out, so the column takes the default set.
    const bool charset = text && !Row.CharsetName.isEmpty() && Row.CharsetName.compare("NONE", Qt::CaseInsensitive) != 0;
    if (charset)
        t += " CHARACTER SET " + Row.CharsetName;
    if (WithName) {
        if (!Row.DefaultString.isEmpty())
            t += " DEFAULT " + Row.DefaultString;
        if (!Row.IsNull)
            t += " NOT NULL";
        if (!Row.CheckString.isEmpty())
            t += " CHECK (" + Row.CheckString + ")";
        const QString collation = Collation(Row, Domains);
        if (!collation.isEmpty())
            t += " COLLATE " + collation;
    }
    return t;
}

// For a built-in text type an empty character set still lets the collation through; only NONE
// suppresses it.
QString TTableCompileBuilder::Collation(const TFieldRow& Row, const TSQLFieldList* Domains)
{
    if (!Row.ComputedBy.isEmpty())
        return QString();
    QSet<QString> names;
    if (Domains)
        for (const TSQLField* f : *Domains)
            names.insert(f->FieldName);
    const QString domain = DomainOf(Row.DataType, names);
    if (domain.isEmpty()) {
        const bool text = IsBuiltInTextType(Row.DataType);
        return text && Row.CharsetName.compare("NONE", Qt::CaseInsensitive) != 0 ? Row.CollationName : QString();
    }
    // A column on a text domain may have a collation of its own (the domain's character set is the
    // column's): a change back to the domain keeps it, or a foreign key over the column no longer pairs.
    for (const TSQLField* f : *Domains)
        if (f->FieldName == domain)
            return IsBuiltInTextType(f->DataType) && !f->CharsetName.isEmpty() &&
                           f->CharsetName.compare("NONE", Qt::CaseInsensitive) != 0
                       ? Row.CollationName
                       : QString();
    return QString();
}

// For the loaded form the text between "<" and ">": in "D <char(1)>" open is 1 and mid(3, 7) gives
// "char(1)". A bare domain name gives the domain's own DataType; any other text comes back
// unchanged.
QString TTableCompileBuilder::BaseType(const QString& TypeText) const
{
    const int open = TypeText.indexOf(QStringLiteral(" <"));
    if (open > 0 && TypeText.endsWith('>') && m_domainNames.contains(TypeText.left(open)))
        return TypeText.mid(open + 2, TypeText.size() - open - 3);
    if (m_domainNames.contains(TypeText) && Domains)
        for (const TSQLField* f : *Domains)
            if (f->FieldName == TypeText)
                return f->DataType;
    return TypeText;
}

QString TTableCompileBuilder::HeldPrimaryKeyName() const
{
    // The key the database holds now. The definition's old name is the name before the last rename in
    // the editor: a key emptied and then given columns again has an empty old name there, and a second
    // primary key is refused by the server.
    if (Loaded)
        return Loaded->PrimaryKeyName;
    return HadNoPrimaryKey ? QString() : Table->Old_PrimaryKeyName;
}

QString TTableCompileBuilder::EffectiveCharset(const QString& Name) const
{
    // The field dialog shows the database's own character set as "Database Default" and gives it back
    // as no name: both mean the same set.
    return Name.trimmed().isEmpty() ? DatabaseCharset.trimmed() : Name.trimmed();
}

// Reads rows by index through RecordValue and restores the cursor only when it was positioned
// (RecNo > 0). A changed row (state 2) both drops its old name and creates its new one, so the
// constraint is recreated.
void TTableCompileBuilder::CollectDataset(TdxMemData* Data, const QString& Type)
{
    if (!Data || !Data->Active())
        return;
    const int keep = Data->RecNo();
    for (int row = 0; row < Data->RecordCount(); ++row) {
        const int state = Data->RecordValue(row, Data->CheckedFieldIndex("State")).toInt();
        if (state == 2 || state == 3)
            Drops.append({Type, Data->RecordValue(row, Data->CheckedFieldIndex("OldName")).toString()});
        if (state == 1 || state == 2)
            Creates.append({Type, Data->RecordValue(row, Data->CheckedFieldIndex("Name")).toString()});
    }
    if (keep > 0)
        Data->SetRecNo(keep);
}

void TTableCompileBuilder::CollectConstraints()
{
    if (!Table)
        return;
    // A key with fields but no name is named after the table: table T gets "T_PK".
    if (!Table->PrimaryKeyFields.isEmpty() && Table->PrimaryKeyName.isEmpty())
        Table->SetPrimaryKeyName(TableName + "_PK");
    // Joined lists compare in order, so reordering key fields also counts as a change: old [ID]
    // and new [ID, CODE] drop the held key and create the current name. An emptied key drops only,
    // and its name is cleared.
    if (Table->Old_PrimaryKeyFields.join(kBuilderCRLF) != Table->PrimaryKeyFields.join(kBuilderCRLF) && Table->PrimaryKeyChanged) {
        const QString held = HeldPrimaryKeyName();
        if (!held.isEmpty())
            Drops.append({"PRIMARY KEY", held});
        if (!Table->PrimaryKeyFields.isEmpty())
            Creates.append({"PRIMARY KEY", Table->PrimaryKeyName});
        else
            Table->SetPrimaryKeyName(QString());
    }
    CollectDataset(FKTable, "FOREIGN KEY");
    CollectDataset(ITable, "INDEX");
    CollectDataset(UTable, "UNIQUE");
    CollectDataset(CTable, "CHECK");
}

void TTableCompileBuilder::Validate()
{
    for (const TCompileConstraint& c : Creates)
        if (StoredName(c.CName).toUtf8().size() > 31)
            throw ETableCompileError("The name of the " + c.CType.toLower() + " " + c.CName +
                                     " is longer than 31 characters. Give it a shorter name.");
    const bool keyCreated = std::any_of(Creates.begin(), Creates.end(),
                                        [](const TCompileConstraint& c) { return c.CType == "PRIMARY KEY"; });
    // The NULL check runs only when a primary key is created or the table is new; rows being
    // dropped (state 3) are skipped, and key fields match without regard to case.
    if (!Table || !MT || (!keyCreated && !IsNew))
        return;
    for (int row = 0; row < MT->RecordCount(); ++row) {
        const QString name = MT->RecordValue(row, MT->CheckedFieldIndex("FieldName")).toString();
        const int state = MT->RecordValue(row, MT->CheckedFieldIndex("State")).toInt();
        if (state != 3 && Table->PrimaryKeyFields.contains(name, Qt::CaseInsensitive) &&
            MT->RecordValue(row, MT->CheckedFieldIndex("IsNull")).toBool())
            throw ETableCompileError("The primary key field " + name +
                                     " accepts NULL. Make it NOT NULL before the key is created.");
    }
}

QStringList TTableCompileBuilder::AlterClauses(const TFieldRow& r, bool& DropAndAdd)
{
    DropAndAdd = false;
    // Every clause names the column by its old stored name, as the rename comes last.
    const QString col = "ALTER COLUMN " + Stored(r.OldFieldName);
    // Looked up by the old name, since the database still holds that one.
    const TSQLField* loaded = LoadedField(Loaded ? Loaded : Table, r.OldFieldName);
    QStringList clauses, refused;

    const QString oldComputed = loaded ? loaded->ComputedSource : QString();
    const bool computed = !r.ComputedBy.isEmpty() || !oldComputed.isEmpty();
    if (computed) {
        // Switching between computed and stored is refused; two computed texts differing only in
        // white space give no clause.
        if (r.ComputedBy.isEmpty() || oldComputed.isEmpty())
            refused.append("a computed field and a stored one");
        else if (!SameText(r.ComputedBy, oldComputed))
            clauses.append(col + " COMPUTED BY " + r.ComputedBy);
    } else {
        const QString newDomain = DomainOf(r.DataType, m_domainNames);
        const QString oldDomain = DomainOf(r.OldDataType, m_domainNames);
        // A loaded domain-based column reads "D <base type>"; editing it with the domain kept gives "D".
        const int open = r.OldDataType.indexOf(QStringLiteral(" <"));
        const QString loadedDomain = open > 0 && r.OldDataType.endsWith('>') ? r.OldDataType.left(open) : QString();
        // Example: OldDataType "D_NAME <char(1)>" and DataType "D_NAME" match through
        // loadedDomain, so no TYPE clause is written.
        const bool sameType = r.DataType.compare(r.OldDataType, Qt::CaseInsensitive) == 0 ||
                              (!newDomain.isEmpty() && newDomain == oldDomain) ||
                              (!loadedDomain.isEmpty() && r.DataType.trimmed() == loadedDomain);
        const bool text = newDomain.isEmpty() && IsBuiltInTextType(BaseType(r.DataType));
        const bool wasText = IsBuiltInTextType(BaseType(r.OldDataType));
        const QString charset = EffectiveCharset(r.CharsetName);
        // Firebird 3 gives a column that becomes text through ALTER COLUMN ... TYPE the character set
        // NONE, whatever set the clause names; only a new column gets the one asked for.
        const bool textWithCharset = text && !wasText && !charset.isEmpty() && !SameSetOrCollation(charset, "NONE");
        // Refusals are tried in order: array columns first, then the conversion rule on the base
        // types, then a new text type with a character set.
        if (!sameType) {
            if (!r.ArrayString.isEmpty())
                refused.append("the type of an array");
            else if (!CanAlterColumnType(BaseType(r.OldDataType), BaseType(r.DataType)))
                refused.append("the type " + r.OldDataType + " to " + r.DataType);
            else if (textWithCharset)
                refused.append("the type " + r.OldDataType + " to " + r.DataType + " CHARACTER SET " + charset);
            else
                clauses.append(col + " TYPE " + (newDomain.isEmpty() ? r.DataType : Stored(newDomain)));
        }
        if (text && wasText && !SameSetOrCollation(charset, EffectiveCharset(r.OldCharsetName)))
            refused.append("the character set");
        if (text && !SameSetOrCollation(r.CollationName, r.OldCollationName))
            refused.append("the collation");
        if (loaded && loaded->ArrayString.trimmed() != r.ArrayString.trimmed())
            refused.append("the array bounds");
        if (loaded && !SameText(loaded->CheckSource, r.CheckString))
            refused.append("the check");
        if (r.DefaultString.trimmed() != r.OldDefaultString.trimmed())
            clauses.append(r.DefaultString.trimmed().isEmpty() ? col + " DROP DEFAULT"
                                                               : col + " SET DEFAULT " + r.DefaultString.trimmed());
        // OldNotNull differs from !IsNull exactly when the NOT NULL setting changed.
        if (r.OldNotNull != !r.IsNull)
            clauses.append(col + (r.IsNull ? " DROP NOT NULL" : " SET NOT NULL"));
    }
    // Any refusal discards every clause of the column, so a column is never half altered;
    // DropAndReAdd is looked up by the new FieldName.
    if (!refused.isEmpty()) {
        if (DropAndReAdd.contains(r.FieldName)) {
            DropAndAdd = true;
            return {};
        }
        Uncarriable.append({r.FieldName, "ALTER TABLE cannot change " + refused.join(", ") + " of the field " +
                                             r.FieldName + "."});
        return {};
    }
    // The new name last: every clause before it names the column as it is stored.
    if (r.FieldName != r.OldFieldName)
        clauses.append(col + " TO " + Typed(r.FieldName));
    return clauses;
}

// Drops collect in d and additions or ALTER COLUMN clauses in a, each entry ended by ",\r\n". Rows
// are visited through SetRecNo from 1 and the cursor is put back afterwards. In a CREATE TABLE the
// definitions go without the " add " prefix.
void TTableCompileBuilder::BuildColumns()
{
    QString d, a;
    const int keep = MT->RecNo();
    const QString add = IsNew ? QString() : QStringLiteral(" add ");
    for (int row = 1; row <= MT->RecordCount(); ++row) {
        MT->SetRecNo(row);
        const TFieldRow r = TFieldRow::FromCurrent(*MT);
        switch (r.State) {
        case 1:
            a += add + BuildFieldDefinition(r, Domains, true) + ",\r\n";
            break;
        case 2: {
            bool dropAndAdd = false;
            const QStringList clauses = AlterClauses(r, dropAndAdd);
            if (dropAndAdd) {
                d += " drop " + Stored(r.OldFieldName) + ",\r\n";
                a += add + BuildFieldDefinition(r, Domains, true) + ",\r\n";
            }
            for (const QString& c : clauses)
                a += c + ",\r\n";
            break;
        }
        case 3:
            // A dropped row of a new table never existed in the database, so it adds nothing.
            if (!IsNew)
                d += " drop " + Stored(r.OldFieldName) + ",\r\n";
            break;
        default:
            break;   // 4: the migration script; 5: descriptions only
        }
    }
    if (keep > 0)
        MT->SetRecNo(keep);
    // Removes the trailing ",\r\n" of the last entry in each list.
    d.chop(3);
    a.chop(3);
    d = d.trimmed();
    a = a.trimmed();
    // No column work: Statement stays empty even when constraints were collected.
    if (d.isEmpty() && a.isEmpty()) {
        Statement.clear();
        return;
    }
    Statement = IsNew ? "CREATE TABLE " + Typed(TableName) + "(" : "ALTER TABLE " + Stored(TableName);
    Statement += kBuilderCRLF + d;
    // Drops come before additions, so a column that is dropped and added again is dropped first.
    if (!d.isEmpty() && !a.isEmpty())
        Statement += ",\r\n" + a;
    else if (d.isEmpty())
        Statement += a;
    if (IsNew)
        Statement += ")";
}

// Each call starts from empty results. If Validate throws, Drops and Creates are filled but
// Statement stays empty; with MT null or inactive no statement is built.
void TTableCompileBuilder::Build()
{
    Drops.clear();
    Creates.clear();
    Statement.clear();
    Uncarriable.clear();
    m_domainNames.clear();
    if (Domains)
        for (const TSQLField* f : *Domains)
            m_domainNames.insert(f->FieldName);
    DialectScope dialect(SQLDialect);
    CollectConstraints();
    Validate();
    if (MT && MT->Active())
        BuildColumns();
}

// With an empty Uncarriable this returns true without asking. Yes moves the first state-2 row with
// that FieldName to state 4 (setting SaveData when the dataset has it) and posts it. No leads to a
// second question whose default is No; any answer but Yes returns false. Cancel also returns
// false. Answers already given stay applied in both cases.
bool TTableCompileBuilder::ResolveUncarriable()
{
    for (const TUncarriableChange& u : Uncarriable) {
        const int keep = MessageDlg(u.Reason + "\r\n\r\nKeep the data of the field " + u.FieldName +
                                        "? A script will copy it to the new definition (\"Keep Data\").",
                                    TMsgDlgType::Confirmation, mbYesNoCancel, mbYes);
        if (keep == mrCancel)
            return false;
        if (keep == mrYes) {
            for (int row = 1; row <= MT->RecordCount(); ++row) {
                MT->SetRecNo(row);
                if (MT->AsString("FieldName") == u.FieldName && MT->AsInteger("State") == 2) {
                    MT->SetValue("State", 4);
                    if (MT->FieldIndex("SaveData") >= 0)
                        MT->SetValue("SaveData", true);
                    MT->Post();
                    break;
                }
            }
            continue;
        }
        const int drop = MessageDlg("Drop the field " + u.FieldName + " and add it again?\r\n"
                                    "All data of this field will be lost.",
                                    TMsgDlgType::Warning, mbYesNo, mbNo);
        if (drop != mrYes)
            return false;
        DropAndReAdd.insert(u.FieldName);
    }
    return true;
}
