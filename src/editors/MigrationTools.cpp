/*
 * Builds a script in sections that gives table columns, registered through AddField, a new
 * definition and possibly a new name, while keeping everything that uses them working. BuildScript
 * drives one run: CollectDependencies gathers the views, triggers, procedures, indices, keys,
 * checks and computed columns that use the columns into the ordered Dependents list.
 * LoadDependentObjects and LoadTables then read their definitions, grants, comments and the
 * tables. The Build* methods emit the sections in a fixed order: drop dependents, add TEMP$
 * columns, copy data, rename old columns to OLD$, give the new columns their final names, recreate
 * dependents and positions, and drop the old columns. Every section part pairs its statements with
 * a text that undoes them, and UnrecreatableObjects tries the change in a rolled-back transaction
 * to find dependents the server would refuse.
 */
#include "editors/MigrationTools.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "core/DataM.h"
#include "core/SQLUtils.h"
#include "editors/TableCompileBuilder.h"
#include "model/ModelSupport.h"
#include "model/ScriptModel.h"
#include "model/SQLConstraints.h"
#include "model/SQLDomainList.h"
#include "model/SQLProcedure.h"
#include "model/SQLTable.h"
#include "model/SQLTrigger.h"
#include "model/SQLView.h"
#include "platform/ibx/IBError.h"
#include "script/ScriptReader.h"

using model::Q;

namespace {

const QString CRLF = QStringLiteral("\r\n");
// Statement terminator of the script (SET TERM ^) followed by a blank line; every emitted
// statement ends with it.
const QString TERM = QStringLiteral("^\r\n\r\n");
// Ends a section or a statement that must be visible to later statements, such as a dropped key or
// a changed trigger state.
const QString COMMIT = QStringLiteral("COMMIT WORK ^\r\n\r\n");

// Runs a query of the system tables on its own statement in the data module's transaction (the
// definitions' loaders use the data module's query meanwhile) and gives every row as texts, trailing
// blanks removed, NULL as an empty text. Values go as parameters :P0, :P1 ...
QList<QStringList> Rows(const QString& sql, const QStringList& values = {})
{
    // A separate TIBSQL is used so this query does not disturb the data module's own query, while
    // still sharing its database and transaction.
    TDM* dm = DM();
    TIBSQL q(dm->Query->Database());
    q.SetTransaction(dm->IBTran);
    q.SetSQL(sql);
    // Parameters are bound by position: values[0] goes to :P0, values[1] to :P1, so the SQL must
    // use exactly these names.
    for (int i = 0; i < values.size(); ++i)
        q.ParamByName(QStringLiteral("P%1").arg(i)).SetAsString(values[i]);
    q.ExecQuery();
    QList<QStringList> rows;
    for (; !q.Eof(); q.Next()) {
        QStringList row;
        for (int i = 0; i < q.FieldCount(); ++i)
            row.append(q.Field(i).IsNull() ? QString() : model::TrimRight(q.Field(i).AsString()));
        rows.append(row);
    }
    q.Close();
    return rows;
}

// Starts the data module's transaction for one step; rolls it back when the step fails.
class StepTransaction {
public:
    // If the transaction is already running, the guard joins it, and Commit still commits it;
    // every collecting and loading step is bracketed by one guard.
    StepTransaction()
    {
        TIBTransaction* tr = DM()->IBTran;
        if (!tr->Active())
            tr->StartTransaction();
    }
    ~StepTransaction()
    {
        TIBTransaction* tr = DM()->IBTran;
        // Only a step that did not reach Commit is rolled back, so a thrown exception leaves no
        // half-read transaction open.
        if (!m_done && tr->Active()) {
            try {
                tr->Rollback();
            } catch (const EIBError&) {
                // The step's error is the one to report; the connection ends the transaction anyway.
            }
        }
    }
    void Commit()
    {
        DM()->IBTran->Commit();
        m_done = true;
    }

private:
    bool m_done = false;
};

// Makes an SQL string literal by doubling single quotes, so it's becomes 'it''s'.
QString Literal(const QString& text) { return "'" + QString(text).replace('\'', "''") + "'"; }

// Tells whether a stored definition object has the class that NewDefinitionOfKind creates for the
// kind; a foreign key is excluded from primary key and unique because it is tested as its own
// kind.
bool IsTextOfKind(const TSQLObject* o, int kind)
{
    switch (kind) {
    case mkView: return dynamic_cast<const TSQLView*>(o) != nullptr;
    case mkTrigger: return dynamic_cast<const TSQLTrigger*>(o) != nullptr;
    case mkComputedField: return dynamic_cast<const TSQLComputedField*>(o) != nullptr;
    case mkProcedure: return dynamic_cast<const TSQLProcedure*>(o) != nullptr;
    case mkIndex: return dynamic_cast<const TSQLIndex*>(o) != nullptr;
    case mkForeignKey: return dynamic_cast<const TSQLForeignKey*>(o) != nullptr;
    case mkPrimaryKey:
    case mkUnique:
        return dynamic_cast<const TSQLUnique*>(o) != nullptr && dynamic_cast<const TSQLForeignKey*>(o) == nullptr;
    case mkCheck:
    case mkCheckConstraint:
        return dynamic_cast<const TSQLCheck*>(o) != nullptr;
    default: return o == nullptr;
    }
}

// Human-readable kind names, used in part titles and error messages; unlisted kinds read "object".
QString KindCaption(int kind)
{
    switch (kind) {
    case mkView: return QStringLiteral("view");
    case mkTrigger: return QStringLiteral("trigger");
    case mkComputedField: return QStringLiteral("computed field");
    case mkProcedure: return QStringLiteral("procedure");
    case mkIndex: return QStringLiteral("index");
    case mkCheck:
    case mkCheckConstraint:
        return QStringLiteral("check");
    case mkPrimaryKey: return QStringLiteral("primary key");
    case mkForeignKey: return QStringLiteral("foreign key");
    case mkUnique: return QStringLiteral("unique constraint");
    case mkExpressionIndex: return QStringLiteral("expression index");
    case mkFunction: return QStringLiteral("function");
    case mkPackageHeader: return QStringLiteral("package");
    case mkPackageBody: return QStringLiteral("package body");
    default: return QStringLiteral("object");
    }
}

// Calls the optional event-pump callback during long loops; an empty function is simply skipped.
void Pump(const std::function<void()>& f)
{
    if (f)
        f();
}

// The name a migrated column ends with: the stored name when it keeps it, else the name as typed.
QString NewNameText(const TMigrator::TField& f)
{
    // An unchanged name is quoted as stored; a new one goes through QuoteIdentifier as typed by
    // the user, so its case rules apply.
    return f.NewName == f.OldName ? Q(f.OldName) : QuoteIdentifier(f.NewName, TNameKind::Typed);
}

// Clauses joined with ",\r\n"; empty when there are none.
QString Clauses(const QStringList& list) { return list.join(QStringLiteral(",\r\n")); }

const QString kTriggersOffSection = QStringLiteral("Making update triggers inactive");
const QString kRestoreSection = QStringLiteral("Restoring depended objects");
const QString kKeepOldSection = QStringLiteral("Keeping the old fields");

// The statements of a text of the script (terminator "^"), without its comments and COMMIT WORK.
QStringList ScriptStatements(const QString& text)
{
    // The reader splits the text on the "^" terminator; the loop ends when it returns neither a
    // statement nor its terminated form.
    TScriptReader reader;
    reader.Reset(TScriptReader::SplitLines(text.toUtf8()));
    reader.SetTerminator("^");
    QStringList out;
    for (;;) {
        QByteArray withEnd, statement;
        reader.GetNextStatement(withEnd, statement);
        if (withEnd.isEmpty() && statement.isEmpty())
            return out;
        const QString s = QString::fromUtf8(statement).trimmed();
        // Section headings and COMMIT WORK are dropped, so a trial run executes the statements
        // inside one transaction.
        if (!s.isEmpty() && !s.startsWith("/*") && !s.startsWith(QStringLiteral("COMMIT"), Qt::CaseInsensitive))
            out.append(s);
    }
}

// Another attachment holds what the statement needs: that says nothing about the statement itself.
bool IsLockConflict(const QString& message)
{
    // Matches the server's message by substring, case-insensitively; any of the three phrases
    // counts.
    return message.contains(QStringLiteral("lock conflict"), Qt::CaseInsensitive) ||
           message.contains(QStringLiteral("deadlock"), Qt::CaseInsensitive) ||
           message.contains(QStringLiteral("in use"), Qt::CaseInsensitive);
}

// Where the first word of a column definition ends: the type, or the name of a domain.
int TypeWordEnd(const QString& definition)
{
    // For a quoted name a doubled quote is part of the name, so "A""B" x ends after the fourth
    // quote; an unclosed quote runs to the end of the text.
    int i = 0;
    if (definition.startsWith('"')) {
        for (i = 1; i < definition.size(); ++i)
            if (definition[i] == '"') {
                if (i + 1 < definition.size() && definition[i + 1] == '"')
                    ++i;
                else
                    return i + 1;
            }
        return int(definition.size());
    }
    // An unquoted word ends at a blank or an opening parenthesis: VARCHAR(20) NOT NULL gives 7.
    while (i < definition.size() && !definition[i].isSpace() && definition[i] != '(')
        ++i;
    return i;
}

// The first word of a column definition as the server stores the name it would be of a domain.
QString TypeWord(const QString& definition)
{
    const QString word = definition.left(TypeWordEnd(definition));
    // A quoted word keeps its case with the outer quotes removed and doubled quotes made single;
    // an unquoted one is uppercased, as the server stores names.
    if (word.startsWith('"'))
        return word.mid(1, word.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return word.toUpper();
}

// Whether the definition has the word outside string literals and double-quoted names.
bool HasWordOutsideQuotes(const QString& text, const QString& word)
{
    // Quoted characters become blanks and the rest is uppercased, so the word passed in must be
    // uppercase.
    QString bare;
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            bare += ' ';
        } else if (c == '\'' || c == '"') {
            quote = c;
            bare += ' ';
        } else {
            bare += c.toUpper();
        }
    }
    // Only whole words count: DEFAULTS or MY_DEFAULT do not match DEFAULT.
    static const QRegularExpression words(QStringLiteral("[A-Z0-9_$]+"));
    for (auto it = words.globalMatch(bare); it.hasNext();)
        if (it.next().captured() == word)
            return true;
    return false;
}

// A value every row can hold for a while in a new column of that rdb$field_type; empty when there is
// none to write as a default.
QString StandInValue(int fieldType)
{
    // Returns 0, the current date, time or timestamp, an empty text literal or FALSE depending on
    // the code; every other code gets an empty result and is reported as impossible by
    // LoadNewDomains.
    switch (fieldType) {
    case 7: case 8: case 10: case 16: case 27: return QStringLiteral("0");
    case 12: return QStringLiteral("CURRENT_DATE");
    case 13: return QStringLiteral("CURRENT_TIME");
    case 35: return QStringLiteral("CURRENT_TIMESTAMP");
    case 14: case 37: case 261: return QStringLiteral("''");
    case 23: return QStringLiteral("FALSE");
    default: return QString();
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------

TSQLObject* NewDefinitionOfKind(int Kind)
{
    // Returns a new, caller-owned object for the kinds that have a definition class; others give
    // null, and their items carry no definition.
    switch (Kind) {
    case mkView: return new TSQLView;
    case mkTrigger: return new TSQLTrigger;
    case mkComputedField: return new TSQLComputedField;
    case mkProcedure: return new TSQLProcedure;
    case mkIndex: return new TSQLIndex;
    case mkCheck:
    case mkCheckConstraint:
        return new TSQLCheck;
    case mkPrimaryKey:
    case mkUnique:
        return new TSQLUnique;
    case mkForeignKey: return new TSQLForeignKey;
    default: return nullptr;
    }
}

// The item owns its definition object and deletes it in its destructor; the name is copied into
// the definition too.
TSQLItem::TSQLItem(const QString& name, int kind) : Name(name), DependencyType(kind)
{
    SQLObject = NewDefinitionOfKind(kind);
    if (SQLObject)
        SQLObject->SetName(name);
}

TSQLItem::~TSQLItem() { delete SQLObject; }

int TSQLItems::IndexOf(const QString& Name, int Kind) const
{
    // A view and a trigger never share a name with each other's kind in practice, but an index and a
    // key do (a named key's index carries the key's name): the kind's class tells them apart.
    const TSQLObject* probe = NewDefinitionOfKind(Kind);
    int found = -1;
    for (int i = 0; i < m_items.size() && found < 0; ++i) {
        const TSQLItem* it = m_items[i];
        if (it->Name != Name)
            continue;
        // A primary key and a unique constraint share a class, so under one name either kind finds
        // the other.
        if (!probe ? it->SQLObject == nullptr : IsTextOfKind(it->SQLObject, Kind))
            found = i;
    }
    delete probe;
    return found;
}

int TSQLItems::AddItem(const QString& Name, int Kind)
{
    // Adding an existing name and kind returns the existing index, so collection steps can add
    // freely without duplicates.
    const int i = IndexOf(Name, Kind);
    if (i >= 0)
        return i;
    m_items.append(new TSQLItem(Name, Kind));
    return int(m_items.size()) - 1;
}

int TSQLItems::InsertItem(int Index, const QString& Name, int Kind)
{
    // An existing item is moved rather than duplicated; InsertItem(0, ...) brings it to the front.
    const int i = AddItem(Name, Kind);
    m_items.move(i, Index);
    return Index;
}

// Delete frees the item, whereas Extract hands it and its ownership to the caller.
void TSQLItems::Delete(int Index) { delete m_items.takeAt(Index); }

TSQLItem* TSQLItems::Extract(int Index) { return m_items.takeAt(Index); }

void TSQLItems::Move(int From, int To) { m_items.move(From, To); }

void TSQLItems::Clear()
{
    while (!m_items.isEmpty())
        delete m_items.takeFirst();
}

// ---------------------------------------------------------------------------------------------------

TMigrator::TMigrator() = default;

TMigrator::~TMigrator() { ClearTables(); }

// Names are cut to 31 characters: a 30-character name keeps only its first 26 after the
// five-character prefix.
QString TMigrator::TempName(const QString& Name) { return (QStringLiteral("TEMP$") + Name).left(31); }

// OLD$ plus the name, cut to 31 characters, so a 30-character name keeps its first 27.
QString TMigrator::KeepName(const QString& Name) { return (QStringLiteral("OLD$") + Name).left(31); }

TMigrator::TTable* TMigrator::FindTable(const QString& Name)
{
    // Table names compare exactly, while IsMigratedField compares field names without regard to
    // case.
    for (TTable& t : m_tables)
        if (t.Name == Name)
            return &t;
    return nullptr;
}

bool TMigrator::IsMigratedField(const QString& Table, const QString& Field) const
{
    for (const TTable& t : m_tables)
        if (t.Name == Table)
            for (const TField& f : t.Fields)
                if (f.OldName.compare(Field, Qt::CaseInsensitive) == 0)
                    return true;
    return false;
}

const QString TMigrator::CopySection = QStringLiteral("Moving data to the new fields");
const QString TMigrator::DropOldFieldsSection = QStringLiteral("Dropping the old fields");

void TMigrator::AddField(const QString& Table, const QString& OldName, const QString& NewDefinition,
                         const QString& NewName)
{
    // The first field of a table creates its entry.
    TTable* t = FindTable(Table);
    if (!t) {
        m_tables.append(TTable{Table, {}});
        t = &m_tables.last();
    }
    auto it = std::find_if(t->Fields.begin(), t->Fields.end(), [&](const TField& f) {
        return f.OldName.compare(OldName, Qt::CaseInsensitive) == 0;
    });
    // Registering a field again replaces its new name and definition but keeps the old name as
    // first stored.
    if (it == t->Fields.end())
        t->Fields.append(TField{OldName, NewName, NewDefinition});
    else
        *it = TField{it->OldName, NewName, NewDefinition};
    // RenamedFields lists each renamed old name once; MarkRenamedFields later searches the script
    // for them.
    if (NewName != OldName && !RenamedFields.contains(OldName))
        RenamedFields.append(OldName);
}

void TMigrator::ClearTables()
{
    m_tables.clear();
    Dependents.Clear();
    m_loaded.clear();
}

// ---------------------------------------------------------------------------------------------------
// Collecting what depends on the columns

void TMigrator::CollectDependencies()
{
    // Steps run in one transaction; the order matters, since later steps read the Dependents and
    // keys that earlier ones added.
    DM()->SelectDatabase(DBIndex);
    StepTransaction tr;
    CollectComputedFields();
    CollectDirectDependents();
    ReplaceConstraintTriggers();
    CollectIndices();
    {
        TSQLItems keys;
        CollectKeys(keys);
        // Keys are gathered in a local list first, so that MergeKeys can give them their drop
        // order before they join Dependents.
        MoveForeignKeys(keys);
        CollectReferencingKeys(keys);
        MergeKeys(keys);
    }
    AddViewDependents();
    tr.Commit();
    // Runs after the commit because it only reorders the collected list.
    ComputedFieldsLast();
}

void TMigrator::CollectComputedFields()
{
    // A computed column of a migrated table that uses a migrated column (or another such computed
    // column) is dropped and recreated with it; it gets no temporary column.
    const QList<QStringList> rows =
        Rows("select d.rdb$depended_on_name, c.rdb$field_name, d.rdb$field_name "
             "from rdb$dependencies d join rdb$relation_fields c on c.rdb$field_source = d.rdb$dependent_name "
             "and c.rdb$relation_name = d.rdb$depended_on_name "
             "where d.rdb$depended_on_type = 0 and d.rdb$dependent_type = 3");
    // Repeats until a pass adds nothing, so chains are followed: if C2 uses C1 and C1 uses a
    // migrated column, C2 is found on the pass that adds C1 or on the next one.
    for (bool added = true; added;) {
        added = false;
        for (const QStringList& r : rows) {
            // Columns are r[0] table, r[1] computed column, r[2] column it uses; a computed column
            // already registered is skipped, which ends the loop.
            if (!FindTable(r[0]) || !IsMigratedField(r[0], r[2]) || IsMigratedField(r[0], r[1]))
                continue;
            // The marker definition makes it a migrated field with no temporary column; its
            // Description keeps the table name for DropText and RestoreText.
            AddField(r[0], r[1], ComputedFieldMarker(), r[1]);
            const int i = Dependents.AddItem(r[1], mkComputedField);
            Dependents[i]->SQLObject->Description = r[0];
            added = true;
        }
    }
}

void TMigrator::RefuseUnsupported(const QList<QPair<QString, int>>& Found)
{
    // Kinds the script cannot recreate (expression indices, functions, packages) abort the run
    // with one message listing each object once.
    QStringList names;
    for (const auto& [name, kind] : Found)
        if (kind == mkExpressionIndex || kind == mkFunction || kind == mkPackageHeader || kind == mkPackageBody) {
            const QString n = name + " (" + KindCaption(kind) + ")";
            if (!names.contains(n))
                names.append(n);
        }
    if (!names.isEmpty())
        throw EMigrationError("The update script cannot be prepared: these objects depend on the changed "
                              "fields and the script cannot recreate them:\r\n" + names.join(CRLF) +
                              "\r\nChange or drop them first.");
}

void TMigrator::CollectDirectDependents()
{
    const QList<QStringList> rows =
        Rows("select rdb$dependent_name, rdb$dependent_type, rdb$depended_on_name, rdb$field_name "
             "from rdb$dependencies where rdb$depended_on_type = 0 and rdb$dependent_type <> 3");
    QList<QPair<QString, int>> taken;
    for (const QStringList& r : rows) {
        Pump(ProcessEvents);
        if (!FindTable(r[2]))
            continue;
        const int kind = r[1].toInt();
        // A dependency with no field name and a view kind is taken whole, since such a view uses
        // the table itself.
        if (IsMigratedField(r[2], r[3]) || (r[3].isEmpty() && kind == mkView))
            taken.append({r[0], kind});
    }
    // Checked before anything is added, so a refusal leaves Dependents as it was.
    RefuseUnsupported(taken);
    for (const auto& [name, kind] : taken)
        Dependents.AddItem(name, kind);
}

void TMigrator::ReplaceConstraintTriggers()
{
    // i is only advanced when the item stays; after Delete the next item slides into position i.
    for (int i = 0; i < Dependents.Count();) {
        TSQLItem* item = Dependents[i];
        if (item->DependencyType != mkTrigger) {
            ++i;
            continue;
        }
        const QList<QStringList> check =
            Rows("select rdb$constraint_name from rdb$check_constraints where rdb$trigger_name = :P0", {item->Name});
        if (check.isEmpty()) {
            ++i;
            continue;
        }
        const QList<QStringList> rc =
            Rows("select rdb$constraint_type, rdb$relation_name from rdb$relation_constraints "
                 "where rdb$constraint_name = :P0", {check[0][0]});
        // The trigger is the server's own for a constraint, so the constraint itself replaces it;
        // an unknown constraint leaves the trigger out entirely.
        Dependents.Delete(i);
        if (rc.isEmpty())
            continue;
        static const QList<QPair<QString, int>> kinds = {
            {"PRIMARY KEY", mkPrimaryKey}, {"FOREIGN KEY", mkForeignKey}, {"UNIQUE", mkUnique}, {"CHECK", mkCheckConstraint}};
        for (const auto& [type, kind] : kinds)
            if (rc[0][0] == type) {
                const int k = Dependents.AddItem(check[0][0], kind);
                // The constraint's table is kept in Description, where DropText and RestoreText
                // read it.
                Dependents[k]->SQLObject->Description = rc[0][1];
            }
    }
}

void TMigrator::CollectIndices()
{
    // Indices that back a key come back with their key; an index of our own is recreated here.
    for (const TTable& t : m_tables) {
        // :P0 is the table and :P1... are the migrated fields; two fields give the list "in
        // (:P1,:P2)".
        QStringList params{t.Name};
        QStringList marks;
        for (const TField& f : t.Fields) {
            marks.append(QStringLiteral(":P%1").arg(params.size()));
            params.append(f.OldName);
        }
        const QList<QStringList> rows = Rows(
            "select distinct b.rdb$index_name from rdb$index_segments a join rdb$indices b on a.rdb$index_name = b.rdb$index_name "
            "where b.rdb$relation_name = :P0 and a.rdb$field_name in (" + marks.join(',') + ") "
            "and b.rdb$index_name not starting with 'RDB$' "
            "and not exists (select 1 from rdb$relation_constraints c where c.rdb$index_name = b.rdb$index_name)",
            params);
        for (const QStringList& r : rows)
            Dependents.AddItem(r[0], mkIndex);
    }
}

void TMigrator::CollectKeys(TSQLItems& Keys)
{
    for (const TTable& t : m_tables) {
        TSQLTable table(t.Name);
        // The table reads inside the guard's transaction instead of its own.
        table.CallerOwnsTransaction = true;
        table.LoadFromDB();
        Pump(ProcessEvents);
        // A key is affected when any of its fields is a migrated one.
        auto holds = [&](const QStringList& fields) {
            for (const TField& f : t.Fields)
                if (fields.contains(f.OldName, Qt::CaseInsensitive))
                    return true;
            return false;
        };
        if (!table.PrimaryKeyName.isEmpty() && holds(table.PrimaryKeyFields)) {
            // Only the name and fields are kept for a primary key; RestoreText rebuilds it from
            // these.
            auto* key = static_cast<TSQLUnique*>(Keys[Keys.AddItem(table.PrimaryKeyName, mkPrimaryKey)]->SQLObject);
            key->Fields = table.PrimaryKeyFields;
            key->TableName = t.Name;
        }
        for (TSQLForeignKey* fk : table.ForeignKeys)
            if (holds(fk->Fields)) {
                TSQLObject* o = Keys[Keys.AddItem(fk->Name, mkForeignKey)]->SQLObject;
                o->Assign(fk);
                static_cast<TSQLForeignKey*>(o)->TableName = t.Name;
            }
        for (TSQLUnique* u : table.UniqueConstraints)
            if (holds(u->Fields)) {
                TSQLObject* o = Keys[Keys.AddItem(u->Name, mkUnique)]->SQLObject;
                o->Assign(u);
                static_cast<TSQLUnique*>(o)->TableName = t.Name;
            }
    }
}

void TMigrator::MoveForeignKeys(TSQLItems& Keys)
{
    // Foreign keys found as direct dependents are moved into the key list with their full
    // definition, so they are dropped and restored with the other keys.
    for (int i = 0; i < Dependents.Count();) {
        TSQLItem* item = Dependents[i];
        if (item->DependencyType != mkForeignKey) {
            ++i;
            continue;
        }
        TSQLTable table(item->SQLObject->Description);
        table.CallerOwnsTransaction = true;
        table.LoadFromDB();
        const int k = table.ForeignKeys.IndexOfName(item->Name);
        // A key not found in its table stays among the dependents as it is.
        if (k < 0) {
            ++i;
            continue;
        }
        const QString name = item->Name;
        Dependents.Delete(i);
        TSQLObject* o = Keys[Keys.AddItem(name, mkForeignKey)]->SQLObject;
        o->Assign(table.ForeignKeys[k]);
        static_cast<TSQLForeignKey*>(o)->TableName = table.Name;
    }
}

void TMigrator::CollectReferencingKeys(TSQLItems& Keys)
{
    // The count is taken before the loop: the foreign keys added here are never scanned
    // themselves.
    const int count = Keys.Count();
    for (int i = 0; i < count; ++i) {
        Pump(ProcessEvents);
        const TSQLItem* key = Keys[i];
        if (key->DependencyType != mkPrimaryKey && key->DependencyType != mkUnique)
            continue;
        const QList<QStringList> rows =
            Rows("select a.rdb$constraint_name, b.rdb$relation_name from rdb$ref_constraints a "
                 "join rdb$relation_constraints b on a.rdb$constraint_name = b.rdb$constraint_name "
                 "where a.rdb$const_name_uq = :P0", {key->Name});
        for (const QStringList& r : rows) {
            // A foreign key that points at an affected primary or unique key must go before that
            // key can be dropped, even when its own table is not migrated.
            TSQLObject* o = Keys[Keys.AddItem(r[0], mkForeignKey)]->SQLObject;
            TSQLTable table(r[1]);
            table.CallerOwnsTransaction = true;
            table.LoadFromDB();
            const int k = table.ForeignKeys.IndexOfName(r[0]);
            if (k >= 0) {
                o->Assign(table.ForeignKeys[k]);
                static_cast<TSQLForeignKey*>(o)->TableName = r[1];
            }
        }
    }
}

void TMigrator::MergeKeys(TSQLItems& Keys)
{
    // From the last to the first: a foreign key found for a key is dropped before that key and comes
    // back after it.
    for (int i = Keys.Count() - 1; i >= 0; --i) {
        const TSQLItem* k = Keys[i];
        // AddItem appends, so walking backwards puts the referencing foreign keys, collected last,
        // ahead of the key they reference; the restore walks Dependents backwards and brings them
        // back after it.
        Dependents[Dependents.AddItem(k->Name, k->DependencyType)]->SQLObject->Assign(k->SQLObject);
    }
}

void TMigrator::CollectViewDependents(TSQLItems& Items, TSQLItems& Found)
{
    // Nothing to search for an empty list; this also ends the recursion.
    if (Items.Count() == 0)
        return;
    QList<QPair<QString, int>> seen;
    for (int i = 0; i < Items.Count(); ++i) {
        Pump(ProcessEvents);
        if (Items[i]->DependencyType != mkView)
            continue;
        const QList<QStringList> rows =
            Rows("select rdb$dependent_name, rdb$dependent_type from rdb$dependencies where rdb$depended_on_name = :P0",
                 {Items[i]->Name});
        for (const QStringList& r : rows)
            seen.append({r[0].trimmed(), r[1].toInt()});
    }
    RefuseUnsupported(seen);
    for (const auto& [name, kind] : seen)
        Found.AddItem(name, kind);
    TSQLItems deeper;
    // Objects found through the new ones are searched recursively and put in front, so the deepest
    // are dropped first and restored last.
    CollectViewDependents(Found, deeper);
    for (int i = 0; i < deeper.Count(); ++i) {
        Found.InsertItem(0, deeper[i]->Name, deeper[i]->DependencyType);
        if (deeper[i]->SQLObject)
            Found[0]->SQLObject->Assign(deeper[i]->SQLObject);
    }
}

void TMigrator::AddViewDependents()
{
    TSQLItems found;
    // The found objects go to the front of Dependents in their order, ahead of the views they use.
    CollectViewDependents(Dependents, found);
    for (int i = found.Count() - 1; i >= 0; --i) {
        Dependents.InsertItem(0, found[i]->Name, found[i]->DependencyType);
        if (found[i]->SQLObject)
            Dependents[0]->SQLObject->Assign(found[i]->SQLObject);
    }
}

void TMigrator::ComputedFieldsLast()
{
    // Computed columns may be used by every other dependent: dropped after them and recreated before
    // them. One that uses another computed column was found after it and is dropped before it.
    QList<TSQLItem*> computed;
    // i only advances for items left in place, since Extract shifts the rest down.
    for (int i = 0; i < Dependents.Count();)
        if (Dependents[i]->DependencyType == mkComputedField)
            computed.append(Dependents.Extract(i));
        else
            ++i;
    TSQLItems& d = Dependents;
    for (int i = computed.size() - 1; i >= 0; --i) {
        TSQLItem* c = computed[i];
        // Appended from the last to the first: computed columns end the list in reverse of their
        // found order; the extracted items are freed after their definitions are copied.
        const int at = d.AddItem(c->Name, mkComputedField);
        d[at]->SQLObject->Assign(c->SQLObject);
        delete c;
    }
}

// ---------------------------------------------------------------------------------------------------
// Loading

void TMigrator::LoadGrants(TSQLItem* Item)
{
    // Dropping a view or a trigger takes the privileges on it and granted to it with it.
    Item->Grants.clear();
    // 1 for a view and 2 otherwise, the codes the switch below writes as VIEW and TRIGGER, so the
    // grants held by the object are read.
    const int userType = Item->DependencyType == mkView ? 1 : 2;
    QString sql = "select p.rdb$privilege, p.rdb$relation_name, p.rdb$object_type, p.rdb$user, p.rdb$user_type, "
                  "p.rdb$field_name, p.rdb$grant_option from rdb$user_privileges p where (p.rdb$user = :P0 and "
                  "p.rdb$user_type = " + QString::number(userType) + ")";
    // For a view the privileges granted on it are also read, leaving out the owner's own grants to
    // a user.
    if (Item->DependencyType == mkView)
        sql += " or (p.rdb$relation_name = :P0 and p.rdb$object_type in (0, 1) and not exists (select 1 from "
               "rdb$relations r where r.rdb$relation_name = p.rdb$relation_name and r.rdb$owner_name = p.rdb$user "
               "and p.rdb$user_type = 8))";
    for (const QStringList& r : Rows(sql, {Item->Name})) {
        static const QHash<QString, QString> privileges = {{"S", "SELECT"}, {"I", "INSERT"}, {"U", "UPDATE"},
            {"D", "DELETE"}, {"R", "REFERENCES"}, {"X", "EXECUTE"}, {"G", "USAGE"}};
        if (!privileges.contains(r[0]))
            continue;
        QString priv = privileges.value(r[0]);
        // UPDATE and REFERENCES granted on a single column name that column.
        if (!r[5].isEmpty() && (r[0] == "U" || r[0] == "R"))
            priv += " (" + Q(r[5]) + ")";
        QString on;
        switch (r[2].toInt()) {
        case 0:
        case 1: on = Q(r[1]); break;
        case 5: on = "PROCEDURE " + Q(r[1]); break;
        case 7: on = "EXCEPTION " + Q(r[1]); break;
        case 14: on = "SEQUENCE " + Q(r[1]); break;
        case 15: on = "FUNCTION " + Q(r[1]); break;
        case 18: on = "PACKAGE " + Q(r[1]); break;
        // Object and grantee codes the switches do not list are skipped rather than written
        // wrongly.
        default: continue;
        }
        QString to;
        switch (r[4].toInt()) {
        case 8: to = r[3] == "PUBLIC" ? QStringLiteral("PUBLIC") : "USER " + Q(r[3]); break;
        case 13: to = "ROLE " + Q(r[3]); break;
        case 1: to = "VIEW " + Q(r[3]); break;
        case 2: to = "TRIGGER " + Q(r[3]); break;
        case 5: to = "PROCEDURE " + Q(r[3]); break;
        case 15: to = "FUNCTION " + Q(r[3]); break;
        case 18: to = "PACKAGE " + Q(r[3]); break;
        default: continue;
        }
        QString g = "GRANT " + priv + " ON " + on + " TO " + to;
        if (r[6].toInt() == 1)
            g += " WITH GRANT OPTION";
        // The same grant may come back in several rows, for example once per column; each text is
        // kept once.
        if (!Item->Grants.contains(g))
            Item->Grants.append(g);
    }
}

void TMigrator::LoadComment(TSQLItem* Item)
{
    // Descriptions come back as COMMENT ON: as a comment in front of the statement the script engine
    // would read them, and one that begins with "$include" would run as a directive.
    TSQLObject* o = Item->SQLObject;
    QString what, text;
    switch (Item->DependencyType) {
    // The description is taken off the object and given to CommentDDL, so RestoreText writes it as
    // a separate COMMENT ON statement.
    case mkView: what = "VIEW " + Q(o->Name); text = o->Description; o->Description.clear(); break;
    case mkTrigger: what = "TRIGGER " + Q(o->Name); text = o->Description; o->Description.clear(); break;
    case mkProcedure: o->Description.clear(); return;   // ALTER PROCEDURE keeps the description
    // For a computed column Description holds its table name, so the column's own description is
    // read from the system tables.
    case mkComputedField: {
        const QList<QStringList> r =
            Rows("select rdb$description from rdb$relation_fields where rdb$relation_name = :P0 and rdb$field_name = :P1",
                 {o->Description, o->Name});
        what = "COLUMN " + Q(o->Description) + "." + Q(o->Name);
        text = r.isEmpty() ? QString() : r[0][0];
        break;
    }
    case mkIndex: Item->CommentDDL = IndexCommentDDL(*static_cast<TSQLIndex*>(o)); return;
    default: return;
    }
    // An empty description gives no statement.
    Item->CommentDDL = text.isEmpty() ? QString() : "COMMENT ON " + what + " IS " + Literal(text);
}

void TMigrator::LoadDependentObjects()
{
    DM()->SelectDatabase(DBIndex);
    StepTransaction tr;
    for (int i = 0; i < Dependents.Count(); ++i) {
        TSQLItem* item = Dependents[i];
        // Items of kinds without a definition class are skipped.
        if (!item->SQLObject)
            continue;
        item->SQLObject->CallerOwnsTransaction = true;
        const int kind = item->DependencyType;
        // Keys already carry the definition copied from their tables in CollectKeys; only these
        // kinds read their own.
        if (kind == mkView || kind == mkTrigger || kind == mkComputedField || kind == mkProcedure || kind == mkIndex) {
            item->SQLObject->LoadFromDB();
            Pump(ProcessEvents);
        }
        if (kind == mkView || kind == mkTrigger)
            LoadGrants(item);
        LoadComment(item);
    }
    for (int i = 0; i < Dependents.Count(); ++i) {
        TSQLItem* item = Dependents[i];
        if (item->DependencyType != mkCheckConstraint)
            continue;
        // A check constraint's source is read from its trigger; its table goes into Description,
        // where DropText and RestoreText expect it.
        const QList<QStringList> r =
            Rows("select a.rdb$constraint_name, b.rdb$trigger_source, b.rdb$relation_name from rdb$check_constraints a "
                 "join rdb$triggers b on a.rdb$trigger_name = b.rdb$trigger_name where a.rdb$constraint_name = :P0",
                 {item->Name});
        auto* check = static_cast<TSQLCheck*>(item->SQLObject);
        if (!r.isEmpty()) {
            check->CheckSource = model::ToCRLF(r[0][1]);
            check->Description = r[0][2];
        }
    }
    tr.Commit();
}

void TMigrator::LoadTables()
{
    // Both caches are rebuilt, so repeated calls start from a clean state.
    m_loaded.clear();
    m_ownNotNull.clear();
    DM()->SelectDatabase(DBIndex);
    StepTransaction tr;
    for (const TTable& t : m_tables) {
        auto table = std::make_shared<TSQLTable>(t.Name);
        table->CallerOwnsTransaction = true;
        table->LoadFromDB();
        m_loaded.append(table);
        // Records TABLE.FIELD for columns that carry NOT NULL themselves, not through a domain;
        // LoadedDefinition adds NOT NULL only for these.
        for (const QStringList& r : Rows("select rdb$field_name from rdb$relation_fields where rdb$relation_name = :P0 "
                                         "and rdb$null_flag = 1", {t.Name}))
            m_ownNotNull.insert(t.Name + "." + r[0]);
        Pump(ProcessEvents);
    }
    // Both read within the same transaction as the tables.
    LoadUpdateTriggers();
    LoadNewDomains();
    tr.Commit();
}

void TMigrator::LoadNewDomains()
{
    // A column on a NOT NULL domain cannot be added to a table with rows unless it has a default: the
    // temporary column gets a stand-in one, dropped again once the data is in.
    m_placeholders.clear();
    QStringList impossible;
    for (const TTable& t : m_tables)
        for (const TField& f : t.Fields) {
            // Fields without a new definition keep the loaded one, and computed fields get no
            // temporary column.
            if (f.Definition.isEmpty() || f.Definition == ComputedFieldMarker())
                continue;
            const QString bare = StripNotNullAndCheck(f.Definition);
            if (HasWordOutsideQuotes(bare, QStringLiteral("DEFAULT")))
                continue;
            const QList<QStringList> r = Rows("select coalesce(rdb$null_flag, 0), rdb$field_type, coalesce(rdb$dimensions, 0) "
                                              "from rdb$fields where rdb$field_name = :P0", {TypeWord(bare)});
            // A type word that is not a domain, or a domain that allows NULL, needs nothing.
            if (r.isEmpty() || r[0][0] != "1")
                continue;
            const QString value = r[0][2] == "0" ? StandInValue(r[0][1].toInt()) : QString();
            if (value.isEmpty())
                impossible.append(t.Name + "." + f.OldName + " (" + TypeWord(bare) + ")");
            else
                m_placeholders.insert(t.Name + "." + f.OldName, value);
        }
    if (!impossible.isEmpty())
        throw EMigrationError("The update script cannot be prepared: the new domain of these fields is NOT NULL "
                              "without a default, and Firebird 3 adds a column of such a type to a table with "
                              "rows only with a default, which it cannot have:\r\n" + impossible.join(CRLF) +
                              "\r\nNothing was changed.");
}

bool TMigrator::FiresOnUpdate(qint64 TriggerType)
{
    // Up to three actions in two bits each (1 insert, 2 update, 3 delete) above the before/after bit.
    for (int slot = 1; slot <= 3; ++slot)
        if ((((TriggerType + 1) >> (slot * 2 - 1)) & 3) == 2)
            return true;
    return false;
}

void TMigrator::LoadUpdateTriggers()
{
    // The triggers of constraints are the server's own: it never lets them be switched off.
    m_updateTriggers.clear();
    for (const TTable& t : m_tables)
        for (const QStringList& r :
             Rows("select t.rdb$trigger_name, t.rdb$trigger_type from rdb$triggers t where t.rdb$relation_name = :P0 "
                  "and coalesce(t.rdb$trigger_inactive, 0) = 0 and coalesce(t.rdb$system_flag, 0) = 0 "
                  "and not exists (select 1 from rdb$check_constraints c "
                  "where c.rdb$trigger_name = t.rdb$trigger_name) "
                  "order by t.rdb$trigger_sequence, t.rdb$trigger_name",
                  {t.Name}))
            if (FiresOnUpdate(r[1].toLongLong()) && Dependents.IndexOf(r[0], mkTrigger) < 0 &&
                !m_updateTriggers.contains(r[0]))
                m_updateTriggers.append(r[0]);
}

QString TMigrator::TriggerStatements(const QString& State) const
{
    // Committed at once: a trigger's state counts for the statements of later transactions.
    QString s;
    for (const QString& name : m_updateTriggers)
        s += "ALTER TRIGGER " + Q(name) + " " + State + TERM;
    // No triggers gives an empty text, so callers can test emptiness to skip sections.
    return s.isEmpty() ? s : s + COMMIT;
}

const TSQLTable* TMigrator::LoadedTable(const QString& Name) const
{
    // Looked up by name, so sorting m_tables later does not affect it.
    for (const auto& t : m_loaded)
        if (t->Name == Name)
            return t.get();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Writing the script

QString StripNotNullAndCheck(const QString& Definition, bool* HadNotNull)
{
    // Walks the text outside string literals and double-quoted names.
    QString out;
    // Example: INTEGER DEFAULT 0 NOT NULL CHECK (VALUE > 0) yields INTEGER DEFAULT 0 and reports
    // NOT NULL.
    bool notNull = false;
    const QString upper = Definition.toUpper();
    auto wordAt = [&](int i, const QString& w) {
        if (!upper.mid(i).startsWith(w))
            return false;
        // The word must stand alone: a letter, digit, underscore or dollar sign on either side
        // means it is part of a longer name.
        const bool before = i == 0 || !(upper[i - 1].isLetterOrNumber() || upper[i - 1] == '_' || upper[i - 1] == '$');
        const int e = i + int(w.size());
        const bool after = e >= upper.size() || !(upper[e].isLetterOrNumber() || upper[e] == '_' || upper[e] == '$');
        return before && after;
    };
    for (int i = 0; i < Definition.size();) {
        const QChar c = Definition[i];
        // Literals and quoted names are copied unchanged, with doubled quote characters read as
        // part of them; an unclosed one runs to the end.
        if (c == '\'' || c == '"') {
            int j = i + 1;
            while (j < Definition.size()) {
                if (Definition[j] == c) {
                    if (j + 1 < Definition.size() && Definition[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += Definition.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        // NOT followed by anything other than NULL is kept.
        if (wordAt(i, QStringLiteral("NOT"))) {
            int j = i + 3;
            while (j < upper.size() && upper[j].isSpace())
                ++j;
            if (wordAt(j, QStringLiteral("NULL"))) {
                notNull = true;
                i = j + 4;
                continue;
            }
        }
        if (wordAt(i, QStringLiteral("CHECK"))) {
            int j = i + 5;
            while (j < upper.size() && upper[j].isSpace())
                ++j;
            if (j < upper.size() && upper[j] == '(') {
                // The condition is skipped up to its matching closing parenthesis, ignoring
                // parentheses inside quotes.
                int depth = 0;
                QChar quote;
                for (; j < Definition.size(); ++j) {
                    const QChar d = Definition[j];
                    if (!quote.isNull()) {
                        if (d == quote)
                            quote = QChar();
                    } else if (d == '\'' || d == '"') {
                        quote = d;
                    } else if (d == '(') {
                        ++depth;
                    } else if (d == ')' && --depth == 0) {
                        break;
                    }
                }
                i = j + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    if (HadNotNull)
        *HadNotNull = notNull;
    // simplified folds the blanks left behind by the removals.
    return out.simplified();
}

QString TMigrator::LoadedDefinition(const TTable& Table, const TField& Field) const
{
    const TSQLTable* loaded = LoadedTable(Table.Name);
    const int i = loaded ? loaded->Fields.IndexOfName(Field.OldName) : -1;
    // A field missing from the loaded table has no definition, and an empty text is returned.
    if (i < 0)
        return QString();
    const TSQLField* f = loaded->Fields[i];
    if (f->IsDomainBased && f->ComputedSource.isEmpty()) {
        // The column on its domain (which keeps its own default, check and NOT NULL), with what the
        // column itself adds to it.
        const int shown = f->DataType.indexOf('<');
        // Only the domain's name is kept; anything from '<' on in DataType is dropped.
        QString text = Q(shown < 0 ? f->DataType.trimmed() : f->DataType.left(shown).trimmed());
        if (!f->DefaultSource.isEmpty())
            text += model::DefaultClause(f->StoredDefault, f->DefaultSource);
        if (m_ownNotNull.contains(Table.Name + "." + f->FieldName))
            text += " NOT NULL";
        if (!f->CollationName.isEmpty())
            text += " COLLATE " + f->CollationName;
        return text;
    }
    QString text;
    BuildFieldDomainDDL(f, text);
    // The column's check is cut off with the character before it; the rest of the CREATE DOMAIN
    // text, minus its statement head and the name up to the first blank, is the type and its
    // clauses.
    const int check = FindWordOutsideComments(QStringLiteral("CHECK"), text);
    if (check > 0)
        text = text.left(check - 1);
    text.remove(0, QStringLiteral("CREATE DOMAIN ").size());
    const int blank = text.indexOf(' ');
    return blank < 0 ? QString() : text.mid(blank).trimmed();
}

QString TMigrator::TempDefinition(const TTable& Table, const TField& Field) const
{
    // NOT NULL and checks never go on the temporary column, so rows with no value can still take
    // it.
    const QString d = StripNotNullAndCheck(Field.Definition.isEmpty() ? LoadedDefinition(Table, Field) : Field.Definition);
    const auto standIn = m_placeholders.constFind(Table.Name + "." + Field.OldName);
    if (standIn == m_placeholders.constEnd())
        return d;
    const int end = TypeWordEnd(d);
    return d.left(end) + " DEFAULT " + *standIn + d.mid(end);
}

void TMigrator::AddSection(const QString& Title, const QList<TPart>& Parts, const QString& Heading)
{
    // The text the user reviews: the section's comment, its parts in order, then its commit.
    QString text = Heading;
    for (const TPart& p : Parts)
        text += p.Text;
    // Parts keep their own texts and undo texts so each can be run and rolled back on its own.
    Sections.append(TSection{Title, text + COMMIT, Parts});
}

QString TMigrator::DropText(TSQLItem* Item) const
{
    const QString name = Q(Item->Name);
    const TSQLObject* o = Item->SQLObject;
    switch (Item->DependencyType) {
    case mkView: return "DROP VIEW " + name + TERM;
    case mkTrigger: return "DROP TRIGGER " + name + TERM;
    // For a computed column Description holds the table name.
    case mkComputedField: return "ALTER TABLE " + Q(o->Description) + "\r\n  DROP " + name + TERM;
    case mkProcedure: {
        QString t;
        // A procedure is not dropped; its text is replaced with what BuildProcedureStubDDL writes.
        TSQLProcedure::BuildProcedureStubDDL(static_cast<const TSQLProcedure*>(o), t);
        return t + TERM;
    }
    case mkIndex: return "DROP INDEX " + name + TERM;
    case mkPrimaryKey:
    case mkForeignKey:
    case mkUnique:
        // Dropping a key is committed at once, so a key referenced by a foreign key dropped in an
        // earlier statement can go.
        return "ALTER TABLE " + Q(static_cast<const TSQLUnique*>(o)->TableName) + "\r\n  DROP CONSTRAINT " + name +
               TERM + COMMIT;
    case mkCheckConstraint: return "ALTER TABLE " + Q(o->Description) + "\r\n  DROP CONSTRAINT " + name + TERM;
    default: return QString();
    }
}

QString TMigrator::DropRecreatedText(TSQLItem* Item) const
{
    // A constraint the server named is recreated without a name and gets a new one: undoing its
    // recreation finds it by what it is (its table, type, fields or condition).
    const int kind = Item->DependencyType;
    // Named constraints, and kinds other than keys and checks, are dropped by their names.
    if (!model::IsSystemConstraintName(Item->Name) ||
        (kind != mkPrimaryKey && kind != mkUnique && kind != mkForeignKey && kind != mkCheckConstraint))
        return DropText(Item);
    const TSQLObject* o = Item->SQLObject;
    QString table, type, match;
    if (kind == mkCheckConstraint) {
        table = o->Description;
        type = QStringLiteral("CHECK");
        // Line breaks are removed on both sides of the comparison, so the stored source matches
        // however its lines end.
        const QString source = QString(static_cast<const TSQLCheck*>(o)->CheckSource).remove('\r').remove('\n');
        match = "EXISTS (SELECT 1 FROM RDB$CHECK_CONSTRAINTS CC JOIN RDB$TRIGGERS T ON T.RDB$TRIGGER_NAME = "
                "CC.RDB$TRIGGER_NAME WHERE CC.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME AND "
                "REPLACE(REPLACE(T.RDB$TRIGGER_SOURCE, ASCII_CHAR(13), ''), ASCII_CHAR(10), '') = " + Literal(source) + ")";
    } else {
        const auto* key = static_cast<const TSQLUnique*>(o);
        table = key->TableName;
        type = kind == mkPrimaryKey ? QStringLiteral("PRIMARY KEY") : kind == mkUnique ? QStringLiteral("UNIQUE")
                                                                                       : QStringLiteral("FOREIGN KEY");
        // For fields A and B: two segments in all, A at position 0 and B at position 1.
        match = "(SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS S WHERE S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME) = " +
                QString::number(key->Fields.size());
        for (int i = 0; i < key->Fields.size(); ++i)
            match += " AND EXISTS (SELECT 1 FROM RDB$INDEX_SEGMENTS S WHERE S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
                     "AND S.RDB$FIELD_NAME = " + Literal(key->Fields[i]) + " AND S.RDB$FIELD_POSITION = " +
                     QString::number(i) + ")";
    }
    // Every matching constraint is dropped through EXECUTE STATEMENT, with its name quoted and
    // inner quotes doubled.
    return "EXECUTE BLOCK AS\r\nDECLARE C VARCHAR(63);\r\nBEGIN\r\n"
           "  FOR SELECT TRIM(RC.RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS RC WHERE RC.RDB$RELATION_NAME = " +
           Literal(table) + " AND RC.RDB$CONSTRAINT_TYPE = '" + type + "' AND " + match + " INTO :C DO\r\n"
           "    EXECUTE STATEMENT 'ALTER TABLE ' || " + Literal(Q(table)) +
           " || ' DROP CONSTRAINT \"' || REPLACE(C, '\"', '\"\"') || '\"';\r\nEND" + TERM + COMMIT;
}

QString TMigrator::RestoreText(TSQLItem* Item) const
{
    TSQLObject* o = Item->SQLObject;
    const QString name = Q(Item->Name);
    QString t;
    switch (Item->DependencyType) {
    case mkView:
    case mkTrigger:
        t = o->DDL() + TERM;
        break;
    case mkIndex: {
        auto* index = static_cast<TSQLIndex*>(o);
        t = o->DDL() + TERM;
        // The index is recreated active and then switched off again if it was off.
        if (!index->Active)
            t += "ALTER INDEX " + name + " INACTIVE" + TERM;
        break;
    }
    case mkComputedField: {
        t = "ALTER TABLE " + Q(o->Description) + "\r\n  ADD " + o->DDL() + TERM;
        const TSQLTable* loaded = LoadedTable(o->Description);
        const int pos = loaded ? loaded->Fields.IndexOfName(o->Name) : -1;
        // Positions are 1-based: the column loaded at index 2 gets POSITION 3.
        if (pos >= 0)
            t += "ALTER TABLE " + Q(o->Description) + " ALTER COLUMN " + name + " POSITION " +
                 QString::number(pos + 1) + TERM;
        break;
    }
    case mkProcedure:
        TSQLProcedure::BuildProcedureDDL(static_cast<const TSQLProcedure*>(o), false, t);
        t += TERM;
        break;
    case mkPrimaryKey:
    case mkUnique: {
        auto* key = static_cast<const TSQLUnique*>(o);
        const QString word = Item->DependencyType == mkPrimaryKey ? "PRIMARY KEY" : "UNIQUE";
        t = "ALTER TABLE " + Q(key->TableName);
        // A server-named constraint is added without a name, so it gets a new one;
        // DropRecreatedText finds it by its contents.
        if (model::IsSystemConstraintName(Item->Name))
            t += "\r\n  ADD " + word + " (" + model::JoinQ(key->Fields) + ")\r\n^\r\n";
        else
            t += "\r\n  ADD CONSTRAINT " + name + " " + word + " (" + model::JoinQ(key->Fields) + ")\r\n^\r\n";
        break;
    }
    case mkForeignKey: t = o->DDL() + "\r\n^\r\n"; break;
    case mkCheckConstraint: {
        auto* check = static_cast<const TSQLCheck*>(o);
        t = "ALTER TABLE " + Q(o->Description);
        if (model::IsSystemConstraintName(Item->Name))
            t += "\r\n  ADD " + check->CheckSource + "\r\n^\r\n\r\n";
        else
            t += "\r\n  ADD CONSTRAINT " + name + " " + check->CheckSource + "\r\n^\r\n\r\n";
        break;
    }
    default: return QString();
    }
    // Comments and grants follow the object, since dropping it removed them.
    if (!Item->CommentDDL.isEmpty())
        t += Item->CommentDDL + TERM;
    for (const QString& g : Item->Grants)
        t += g + TERM;
    return t;
}

QList<TMigrator::TField> TMigrator::CopiedFields(const TTable& Table) const
{
    const TSQLTable* loaded = LoadedTable(Table.Name);
    QList<TField> out;
    for (const TField& f : Table.Fields)
        if (f.Definition != ComputedFieldMarker() && loaded && loaded->Fields.IndexOfName(f.OldName) >= 0)
            out.append(f);
    return out;
}

void TMigrator::BuildDropDependents()
{
    // Each dependent on its own: one the server will not drop leaves the others to be put back.
    QList<TPart> parts;
    for (int i = 0; i < Dependents.Count(); ++i) {
        TSQLItem* item = Dependents[i];
        // Kinds DropText does not know produce no part.
        const QString text = DropText(item);
        if (!text.isEmpty())
            parts.append(TPart{item->Name + " (" + KindCaption(item->DependencyType) + ")", text, RestoreText(item)});
    }
    AddSection(QStringLiteral("Dropping depended objects"), parts);
}

void TMigrator::BuildAddTemporary()
{
    QList<TPart> parts;
    for (const TTable& t : m_tables) {
        QStringList clauses, drops;
        for (const TField& f : CopiedFields(t)) {
            // Each table gets one ALTER TABLE with all its temporary columns; its undo drops them.
            clauses.append("   ADD " + Q(TempName(f.OldName)) + " " + TempDefinition(t, f));
            drops.append("   DROP " + Q(TempName(f.OldName)));
        }
        if (!clauses.isEmpty())
            parts.append(TPart{t.Name, "ALTER TABLE " + Q(t.Name) + CRLF + Clauses(clauses) + "\r\n ^\r\n",
                               "ALTER TABLE " + Q(t.Name) + CRLF + Clauses(drops) + "\r\n ^\r\n"});
    }
    AddSection(QStringLiteral("Adding temporary fields"), parts, QStringLiteral("/*  Addind temporary fields */\r\n"));
}

void TMigrator::BuildCopy(int Dialect)
{
    // The copy must change no other column and no other table: the update triggers are off for it. A
    // section of their own, so that no copy runs when one of them could not be switched off.
    const QString off = TriggerStatements(QStringLiteral("INACTIVE"));
    const QString on = TriggerStatements(QStringLiteral("ACTIVE"));
    if (!off.isEmpty())
        AddSection(kTriggersOffSection, {TPart{QStringLiteral("update triggers"), off, on}},
                   QStringLiteral("/*  The update triggers do not run for the copy */\r\n"));
    QList<TPart> parts;
    for (const TTable& t : m_tables) {
        QStringList clauses;
        for (const TField& f : CopiedFields(t))
            clauses.append("   " + Q(TempName(f.OldName)) + "=" + Q(f.OldName));
        if (!clauses.isEmpty())
            parts.append(TPart{t.Name, "UPDATE " + Q(t.Name) + "\r\n   SET \r\n" + Clauses(clauses) + "\r\n ^\r\n", {}});
    }
    // Dialect 1 copies the data back with another UPDATE.
    if (Dialect == 3 && !on.isEmpty())
        parts.append(TPart{QStringLiteral("update triggers"), on, {}});
    AddSection(TMigrator::CopySection, parts, QStringLiteral("/*  Moving data to the new fields !!!!*/\r\n"));
}

void TMigrator::BuildKeepOld()
{
    // The old column stays, under another name, until the change has gone through: undoing the run
    // gives it its name back with its values, definition, description and position untouched.
    QList<TPart> parts;
    for (const TTable& t : m_tables) {
        const TSQLTable* loaded = LoadedTable(t.Name);
        QStringList clauses, back;
        QString positions;
        for (const TField& f : CopiedFields(t)) {
            clauses.append("   ALTER COLUMN " + Q(f.OldName) + " TO " + Q(KeepName(f.OldName)));
            back.append("   ALTER COLUMN " + Q(KeepName(f.OldName)) + " TO " + Q(f.OldName));
            // The undo renames the column back and restores its 1-based position, which the rename
            // kept only while nothing else moved.
            positions += "ALTER TABLE " + Q(t.Name) + " ALTER COLUMN " + Q(f.OldName) + " POSITION " +
                         QString::number(loaded->Fields.IndexOfName(f.OldName) + 1) + TERM;
        }
        if (!clauses.isEmpty())
            parts.append(TPart{t.Name, "ALTER TABLE " + Q(t.Name) + CRLF + Clauses(clauses) + "\r\n ^\r\n",
                               "ALTER TABLE " + Q(t.Name) + CRLF + Clauses(back) + "\r\n ^\r\n" + positions});
    }
    AddSection(kKeepOldSection, parts,
               QStringLiteral("/*  The old fields keep their data under another name until the end */\r\n"));
}

void TMigrator::BuildMoveBack(int Dialect)
{
    QList<TPart> parts;
    auto perTable = [&](const TTable& t, const QString& head, const std::function<QString(const TField&)>& clause,
                        const QString& undoHead, const std::function<QString(const TField&)>& undo) {
        QStringList clauses, undos;
        for (const TField& f : CopiedFields(t)) {
            clauses.append(clause(f));
            if (undo)
                undos.append(undo(f));
        }
        if (!clauses.isEmpty())
            parts.append(TPart{t.Name, head + Clauses(clauses) + "\r\n ^\r\n",
                               undos.isEmpty() ? QString() : undoHead + Clauses(undos) + "\r\n ^\r\n"});
    };
    for (const TTable& t : m_tables) {
        const QString alter = "ALTER TABLE " + Q(t.Name) + CRLF;
        if (Dialect == 3) {
            // Dialect 3 renames the temporary column to the final name; its undo renames it back.
            perTable(t, alter, [](const TField& f) { return "   ALTER COLUMN " + Q(TempName(f.OldName)) + " TO " + NewNameText(f); },
                     alter, [](const TField& f) { return "   ALTER COLUMN " + NewNameText(f) + " TO " + Q(TempName(f.OldName)); });
        } else {
            // Other dialects add the new column and copy the data a second time; the temporary
            // column is dropped by BuildDropOld.
            perTable(t, alter, [&](const TField& f) { return "   ADD " + NewNameText(f) + " " + TempDefinition(t, f); },
                     alter, [](const TField& f) { return "   DROP " + NewNameText(f); });
            perTable(t, "/*  Moving data back */\r\nUPDATE " + Q(t.Name) + "\r\n   SET \r\n",
                     [](const TField& f) { return "   " + NewNameText(f) + "=" + Q(TempName(f.OldName)); }, {}, {});
        }
    }
    // The new column was added without NOT NULL (or with a stand-in default), at the end of the table,
    // without description; these go with the column when the run is undone. Its place is given once
    // every column is back (see FieldPositions).
    for (const TTable& t : m_tables) {
        const TSQLTable* loaded = LoadedTable(t.Name);
        QString s;
        for (const TField& f : CopiedFields(t)) {
            const QString col = NewNameText(f);
            const QString alter = "ALTER TABLE " + Q(t.Name) + " ALTER COLUMN " + col;
            bool notNull = false;
            // NOT NULL is read from the new definition, or from the loaded one when no new
            // definition was given.
            StripNotNullAndCheck(f.Definition.isEmpty() ? LoadedDefinition(t, f) : f.Definition, &notNull);
            if (notNull)
                s += alter + " SET NOT NULL" + TERM;
            if (m_placeholders.contains(t.Name + "." + f.OldName))
                s += alter + " DROP DEFAULT" + TERM;
            // CopiedFields only lists fields of the loaded table, so the index found here is never
            // negative.
            const int pos = loaded->Fields.IndexOfName(f.OldName);
            const QString d = loaded->Fields[pos]->Description;
            if (!d.isEmpty())
                s += "COMMENT ON COLUMN " + Q(t.Name) + "." + col + " IS " + Literal(d) + TERM;
        }
        if (!s.isEmpty())
            parts.append(TPart{t.Name, s, {}});
    }
    const QString on = TriggerStatements(QStringLiteral("ACTIVE"));
    // In these dialects the triggers stay off until the second copy is done.
    if (Dialect != 3 && !on.isEmpty())
        parts.append(TPart{QStringLiteral("update triggers"), on, {}});
    AddSection(QStringLiteral("Moving back to the old field names"), parts,
               QStringLiteral("/*  Moving back to the old field names */\r\n"));
}

QString TMigrator::FieldPositions(const TTable& Table) const
{
    // The new columns and the recreated computed ones were added at the end, and each old column still
    // holds a place under its other name: a place counted now would be one off once it is dropped.
    // Every column from the first one that moved is given its place in order, so the old columns end
    // up behind them all and the order is the one the table had.
    const TSQLTable* loaded = LoadedTable(Table.Name);
    if (!loaded)
        return QString();
    // The migrated columns and the computed columns recreated with them.
    QMap<QString, QString> names;   // loaded name -> the name the column ends with
    // first starts past the last column and ends at the smallest loaded index of a migrated
    // column.
    int first = loaded->Fields.Count();
    for (const TField& f : Table.Fields) {
        const int pos = loaded->Fields.IndexOfName(f.OldName);
        if (pos < 0)
            continue;
        names.insert(f.OldName, f.Definition == ComputedFieldMarker() ? Q(f.OldName) : NewNameText(f));
        first = std::min(first, pos);
    }
    QString s;
    // With columns A, B, C, D and only B migrated, first is 1 and B, C and D get positions 2, 3
    // and 4, pushing OLD$B behind them.
    for (int i = first; i < loaded->Fields.Count(); ++i) {
        const QString name = loaded->Fields[i]->FieldName;
        s += "ALTER TABLE " + Q(Table.Name) + " ALTER COLUMN " + names.value(name, Q(name)) + " POSITION " +
             QString::number(i + 1) + TERM;
    }
    return s;
}

void TMigrator::BuildRestore()
{
    QList<TPart> parts;
    // Walked backwards: the reverse of the drop order, so objects come back after what they use.
    for (int i = Dependents.Count() - 1; i >= 0; --i) {
        TSQLItem* item = Dependents[i];
        const QString text = RestoreText(item);
        if (!text.isEmpty())
            parts.append(TPart{item->Name + " (" + KindCaption(item->DependencyType) + ")", text, DropRecreatedText(item)});
    }
    // Undoing the run gives every column its place again with its own statements.
    for (const TTable& t : m_tables) {
        const QString positions = FieldPositions(t);
        if (!positions.isEmpty())
            parts.append(TPart{t.Name + " (field positions)", positions, {}});
    }
    AddSection(kRestoreSection, parts, QStringLiteral("/*  Restoring depended objects */\r\n"));
}

void TMigrator::BuildDropOld(int Dialect)
{
    QList<TPart> parts;
    for (const TTable& t : m_tables) {
        QStringList clauses;
        for (const TField& f : CopiedFields(t)) {
            clauses.append("   DROP " + Q(KeepName(f.OldName)));
            // Outside dialect 3 the temporary column remained after the second copy and is dropped
            // here too.
            if (Dialect != 3)
                clauses.append("   DROP " + Q(TempName(f.OldName)));
        }
        if (!clauses.isEmpty())
            parts.append(TPart{t.Name, "ALTER TABLE " + Q(t.Name) + CRLF + Clauses(clauses) + "\r\n ^\r\n", {}});
    }
    AddSection(DropOldFieldsSection, parts, QStringLiteral("/*  Dropping the old fields */\r\n"));
}


QStringList TMigrator::UnrecreatableObjects() const
{
    // The server compiles each definition only when it is created: the dropped objects are created on
    // the new columns in a transaction that is rolled back, before anything changes. The data is not
    // copied; no definition depends on it.
    if (Sections.isEmpty())
        return {};   // no script: nothing is dropped
    TIBDatabase* db = DM()->Query->Database();
    // nowait makes a lock held by another attachment fail at once instead of waiting.
    TIBTransaction tr(db);   // never committed: its destructor rolls the trial back
    tr.SetParams({QStringLiteral("nowait")});
    tr.StartTransaction();
    auto run = [&](const QString& sql, QString& error) {
        TIBSQL q(db);
        q.SetTransaction(&tr);
        // Parameter checking is off so texts such as :C in an EXECUTE BLOCK are sent as written.
        q.SetParamCheck(false);
        q.SetSQL(sql);
        try {
            q.ExecQuery();
            q.Close();
            return true;
        } catch (const EIBError& e) {
            error = e.Message();
            return false;
        }
    };
    for (const TSection& s : Sections) {
        // Only the sections before the restore run; the copy is skipped since data does not matter
        // here.
        if (s.Title == kRestoreSection)
            break;
        if (s.Title == TMigrator::CopySection)
            continue;
        QStringList statements = ScriptStatements(s.Text);
        if (s.Title == kKeepOldSection) {
            // In one transaction the server renames no column that a dependent dropped in it still
            // names: the trial drops the old columns instead (its rollback brings them back).
            statements.clear();
            for (const TTable& t : m_tables)
                for (const TField& f : CopiedFields(t))
                    statements.append("ALTER TABLE " + Q(t.Name) + " DROP " + Q(f.OldName));
        }
        for (const QString& sql : statements) {
            QString error;
            // Neither the data nor the triggers' states tell whether the objects can be created.
            if (!sql.startsWith(QStringLiteral("UPDATE "), Qt::CaseInsensitive) &&
                !sql.startsWith(QStringLiteral("ALTER TRIGGER "), Qt::CaseInsensitive) && !run(sql, error))
                return {};   // the change itself fails: the run stops there and puts the table back
        }
    }
    QStringList refused;
    // Dependents are recreated in restore order; each stops at its first failing statement and
    // reports that error.
    for (int i = Dependents.Count() - 1; i >= 0; --i) {
        TSQLItem* item = Dependents[i];
        QString error;
        for (const QString& sql : ScriptStatements(RestoreText(item)))
            if (!run(sql, error))
                break;
        if (error.isEmpty())
            continue;
        if (IsLockConflict(error))
            return {};   // no verdict while another attachment holds the objects
        refused.append(item->Name + " (" + KindCaption(item->DependencyType) + "): " +
                       error.split('\n', Qt::SkipEmptyParts).join(QStringLiteral(" ")));
    }
    tr.Rollback();
    return refused;
}

void TMigrator::RefuseUnrecreatable() const
{
    // An empty list, for a lock, a failing change or no script, lets preparation go on.
    const QStringList refused = UnrecreatableObjects();
    if (!refused.isEmpty())
        throw EMigrationError("The update script cannot be prepared: these objects depend on the changed "
                              "fields and cannot be recreated on their new definitions:\r\n" +
                              refused.join(CRLF) + "\r\nChange or drop them first. Nothing was changed.");
}

void TMigrator::MarkRenamedFields()
{
    // The search is case-sensitive and matches a name anywhere in the script text, including
    // inside longer names.
    for (const QString& name : RenamedFields)
        if (Script.contains(name)) {
            RenamedFieldsFound = true;
            const QString block =
                "/* ATTENTION !                                                        */\r\n"
                "/* You have selected several fields to rename.                        */\r\n"
                "/* Kestrin found, that this fields are used in the database metadata  */\r\n"
                "/* and this script cannot be executed without changes.                */\r\n"
                "/* You should to change this fields in the metadata manually.         */\r\n"
                "/* To help you to find field names Kestrin highlight it (blue color   */\r\n"
                "/* by default)...                                                     */\r\n"
                "\r\n";
            // The warning is put once at the head of both texts, however many renamed names match.
            Header = block + Header;
            Script = block + Script;
            break;
        }
}

void TMigrator::BuildScript()
{
    // Every output of a previous run is reset before anything is collected.
    Sections.clear();
    Fields.clear();
    NewFields.clear();
    TriggersBack.clear();
    RenamedFieldsFound = false;
    DM()->SelectDatabase(DBIndex);
    // Without a database the dialect falls back to CurrentSQLDialect.
    const int dialect = DM()->Query->Database() ? DM()->Query->Database()->SQLDialect() : CurrentSQLDialect;
    Header = "SET SQL DIALECT " + QString::number(dialect) + ";\r\n" + "SET TERM ^;\r\n\r\n";
    Script = Header;
    CollectDependencies();
    LoadDependentObjects();
    LoadTables();
    bool anyColumn = false;
    for (const auto& t : m_loaded)
        anyColumn = anyColumn || !t->Fields.IsEmpty();
    // When no loaded table has any column, the script keeps only its header and no section is
    // built.
    if (!anyColumn)
        return;

    // Tables are sorted after loading; LoadedTable finds them by name, so the cache needs no
    // sorting.
    std::sort(m_tables.begin(), m_tables.end(),
              [](const TTable& a, const TTable& b) { return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0; });
    for (const TTable& t : m_tables)
        for (const TField& f : CopiedFields(t)) {
            Fields.append(t.Name + "." + f.OldName);
            // NewFields lists the final names unquoted, in the same order as Fields.
            NewFields.append(t.Name + "." + UnquoteScriptName(NewNameText(f)));
        }
    // The sections are built in the order they must run; each step assumes the columns the
    // previous ones left.
    BuildDropDependents();
    BuildAddTemporary();
    BuildCopy(dialect);
    BuildKeepOld();
    BuildMoveBack(dialect);
    BuildRestore();
    BuildDropOld(dialect);
    // The statements that switch the update triggers back on are kept separately for use outside
    // the script.
    TriggersBack = TriggerStatements(QStringLiteral("ACTIVE"));
    for (const TSection& s : Sections)
        Script += s.Text;
    MarkRenamedFields();
}
