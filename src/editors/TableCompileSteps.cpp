#include "editors/TableCompileSteps.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <utility>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>

#include "core/DBList.h"
#include "core/DataM.h"
#include "core/Logger.h"
#include "core/SQLUtils.h"
#include "editors/MigrationJournal.h"
#include "editors/MigrationTools.h"
#include "editors/StatementSteps.h"
#include "editors/TableCompileChecks.h"
#include "editors/TableCompileBuilder.h"
#include "model/SQLConstraints.h"
#include "model/SQLTable.h"
#include "platform/ibx/IBError.h"
#include "platform/memdata/MemData.h"

namespace {

QString StoredId(const QString& name) { return QuoteIdentifier(name, TNameKind::Stored); }
QString TypedId(const QString& name) { return QuoteIdentifier(name, TNameKind::Typed); }

int StateOf(const TdxMemData* d, int row) { return d->RecordValue(row, d->CheckedFieldIndex("State")).toInt(); }
QString TextOf(const TdxMemData* d, int row, const char* field)
{
    const int f = d->FieldIndex(QLatin1String(field));
    return f < 0 ? QString() : d->RecordValue(row, f).toString();
}

// Sets a field of a record, keeping the dataset's current record.
void SetRecordValue(TdxMemData* d, int row, const QString& field, const QVariant& value)
{
    const int keep = d->RecNo();
    d->SetRecNo(row + 1);
    d->SetValue(field, value);
    d->Post();
    if (keep > 0 && keep <= d->RecordCount())
        d->SetRecNo(keep);
}

void DeleteRecord(TdxMemData* d, int row)
{
    const int keep = d->RecNo();
    d->SetRecNo(row + 1);
    d->Delete();
    if (keep > 0 && keep <= d->RecordCount())
        d->SetRecNo(keep > row + 1 ? keep - 1 : keep);
}

QStringList SplitNames(const QString& text)
{
    QStringList out;
    for (QString s : QString(text).replace("\r", "").split(QRegularExpression("[,\n]"), Qt::SkipEmptyParts))
        if (!(s = s.trimmed()).isEmpty())
            out.append(s);
    return out;
}

void PumpIfSet(const std::function<void()>& f)
{
    if (f)
        f();
}

// Every text a run of the migration script may send: the script, the undo of each part, the triggers
// back on.
QStringList MigrationSentTexts(const TMigrator& Migrator)
{
    QStringList texts{Migrator.Script, Migrator.TriggersBack};
    for (const TMigrator::TSection& s : Migrator.Sections)
        for (const TMigrator::TPart& p : s.Parts)
            texts.append(p.Undo);
    return texts;
}

} // namespace

// ---------------------------------------------------------------------------------------------------

QString TTableCompileSteps::StoredTableName() const
{
    // A table made by this compile has the name the server made of the typed one.
    return IsNew || m_createdHere ? TTableCompileBuilder::StoredName(TableName) : TableName;
}

QString TTableCompileSteps::ColumnRef(const QString& Name) const
{
    // Applied and loaded rows know the stored name of their column.
    if (MT)
        for (int row = 0; row < MT->RecordCount(); ++row)
            if (TextOf(MT, row, "FieldName") == Name && StateOf(MT, row) != 3) {
                const QString old = TextOf(MT, row, "OldFieldName");
                const int state = StateOf(MT, row);
                return old.isEmpty() || state == 1 || state == 2 ? TypedId(Name) : StoredId(old);
            }
    return TypedId(Name);
}

QString TTableCompileSteps::FieldList(const QStringList& Names) const
{
    QStringList out;
    for (const QString& n : Names)
        out.append(ColumnRef(n));
    return out.join(',');
}

QString TTableCompileSteps::ConstraintRef(const QString& Name, const QString& OldName) const
{
    return Name == OldName ? StoredId(Name) : TypedId(Name);
}

TdxMemData* TTableCompileSteps::DatasetOfType(const QString& Type) const
{
    if (Type == "FOREIGN KEY")
        return FKTable;
    if (Type == "INDEX")
        return ITable;
    if (Type == "UNIQUE")
        return UTable;
    if (Type == "CHECK")
        return CTable;
    return nullptr;
}

bool TTableCompileSteps::RunStatement(const QString& Sql, QString& Error)
{
    TDM* dm = DM();
    TIBSQL* q = dm->Query;
    TIBTransaction* tr = dm->IBTran;
    // The work was checked before the first step; the table statement may have been edited since.
    if (const QString refused = UnsendableObjectText(q->Database(), {Sql}); !refused.isEmpty()) {
        Error = refused;
        return false;
    }
    try {
        if (!tr->Active())
            tr->StartTransaction();
        q->SetParamCheck(false);
        q->SetSQL(Sql);
        q->ExecQuery();
        q->Close();
        q->SetParamCheck(true);
        tr->Commit();
    } catch (const std::exception& e) {
        q->SetParamCheck(true);
        try {
            if (tr->Active())
                tr->Rollback();
        } catch (const EIBError&) {
            // The statement's error is what the user must see; the connection ends the transaction.
        }
        const auto* ib = dynamic_cast<const EIBError*>(&e);
        Error = ib ? ib->Message() : QString::fromUtf8(e.what());
        return false;
    }
    if (TActionLogger* logger = ActionLogger())
        logger->LogStatement(DBIndex, Sql, QStringLiteral(";"));
    return true;
}

bool TTableCompileSteps::Execute(const QString& Sql, const QString& Caption)
{
    QString error;
    if (RunStatement(Sql, error)) {
        m_applied.append(Sql);
        return true;
    }
    QString text = "Error Message:" + error + "\r\n\r\n" + "DDL Statement:" + "\r\n" + Sql;
    const QString restored = PutBackDroppedKeys();
    if (!restored.isEmpty())
        text += "\r\n\r\n" + restored;
    if (OnStepError)
        OnStepError(Caption, text);
    return false;
}

void TTableCompileSteps::RememberDroppedKey(const QString& Type, const QString& Name, const QString& NewName)
{
    TDroppedKey key{Type, Name, NewName, {}, {}, nullptr, {}};
    const TSQLTable* loaded = Loaded ? Loaded : Table;
    if (Type == "PRIMARY KEY") {
        key.Fields = Loaded ? Loaded->PrimaryKeyFields : Table ? Table->Old_PrimaryKeyFields : QStringList();
    } else if (const int i = loaded ? loaded->ForeignKeys.IndexOfName(Name) : -1; i >= 0) {
        auto fk = std::make_shared<TSQLForeignKey>();
        fk->Assign(loaded->ForeignKeys[i]);
        key.Fields = fk->Fields;
        key.RefFields = RefFieldList(fk->RefFields);
        key.Loaded = std::move(fk);
    }
    if (!key.Fields.isEmpty())
        m_droppedKeys.append(key);
}

void TTableCompileSteps::KeyCreated(const QString& Type, const QString& Name)
{
    // A primary key has one replacement whatever its name; a foreign key the one it was changed into.
    m_droppedKeys.removeIf([&](const TDroppedKey& k) {
        return k.Type == Type && (Type == "PRIMARY KEY" || k.NewName == Name);
    });
}

void TTableCompileSteps::FollowRenamedKeyColumn(int Row, const QString& NewName)
{
    const QString old = TextOf(MT, Row, "OldFieldName");
    const bool dropped = StateOf(MT, Row) == 3;
    const QString table = StoredTableName();
    for (TDroppedKey& k : m_droppedKeys) {
        QList<QStringList*> lists{&k.Fields};
        if (k.Loaded && k.Loaded->ReferencedTable == table)
            lists.append(&k.RefFields);
        for (QStringList* list : lists) {
            const int i = list->indexOf(old);
            if (i < 0)
                continue;
            if (dropped && k.Lost.isEmpty())
                k.Lost = "its field " + old + " was dropped";
            else if (!dropped)
                (*list)[i] = NewName;
        }
    }
}

QString TTableCompileSteps::RestoreStatement(const TDroppedKey& Key) const
{
    if (!Key.Loaded)
        return "ALTER TABLE " + StoredId(StoredTableName()) + "\r\n" + "   ADD CONSTRAINT " + StoredId(Key.Name) +
               " PRIMARY KEY (" + JoinQuotedNames(Key.Fields, TNameKind::Stored) + ")";
    TSQLForeignKey fk;
    fk.Assign(Key.Loaded.get());
    fk.Fields = Key.Fields;
    fk.RefFields = Key.RefFields.join(',');
    return ForeignKeyText(fk, StoredTableName(), false);
}

bool TTableCompileSteps::PutBack(const TDroppedKey& Key, QString& Said)
{
    const QString kind = Key.Type == "PRIMARY KEY" ? QStringLiteral("primary key") : QStringLiteral("foreign key");
    const QString left = "\r\nThe table is without it now; compile again to create the new key " + Key.NewName + ".";
    if (!Key.Lost.isEmpty()) {
        Said = "The " + kind + " " + Key.Name + " dropped before cannot be put back: " + Key.Lost + "." + left;
        return false;
    }
    QString error;
    if (!RunStatement(RestoreStatement(Key), error)) {
        Said = "The " + kind + " " + Key.Name + " dropped before could not be put back:\r\n" + error + left;
        return false;
    }
    if (Key.Type == "PRIMARY KEY") {
        HadNoPrimaryKey = false;
        if (OnPrimaryKeyState)
            OnPrimaryKeyState(false);
    } else if (FKTable) {
        // The editor's row is a change again: the next compile drops the old key before it creates the new.
        for (int row = 0; row < FKTable->RecordCount(); ++row)
            if (StateOf(FKTable, row) == 1 && TextOf(FKTable, row, "OldName") == Key.Name &&
                TextOf(FKTable, row, "Name") == Key.NewName) {
                SetRecordValue(FKTable, row, "State", 2);
                break;
            }
    }
    Said = "The " + kind + " " + Key.Name + " (" + Key.Fields.join(", ") + ") was put back as it was.";
    return true;
}

QString TTableCompileSteps::PutBackDroppedKeys(bool* AllPutBack)
{
    if (AllPutBack)
        *AllPutBack = true;
    if (m_droppedKeys.isEmpty())
        return QString();
    DM()->SelectDatabase(DBIndex);
    // Last dropped first: a key that another one needs is dropped after it and comes back before it.
    QStringList said;
    const QList<TDroppedKey> keys = m_droppedKeys;
    m_droppedKeys.clear();
    for (auto k = keys.crbegin(); k != keys.crend(); ++k) {
        QString text;
        const bool back = PutBack(*k, text);
        if (AllPutBack)
            *AllPutBack = *AllPutBack && back;
        said.append(text);
    }
    return said.join("\r\n");
}

void TTableCompileSteps::MarkConstraintApplied(const QString& Name, TdxMemData* Dataset, int State,
                                               const QString& NameField)
{
    if (!Dataset)
        return;
    const int f = Dataset->CheckedFieldIndex(NameField);
    for (int row = 0; row < Dataset->RecordCount(); ++row)
        if (Dataset->RecordValue(row, f).toString() == Name && StateOf(Dataset, row) == State) {
            if (State == 1 || State == 2)
                SetRecordValue(Dataset, row, "State", 0);
            else
                DeleteRecord(Dataset, row);
            return;
        }
}

void TTableCompileSteps::MarkDropApplied(const QString& Type, const QString& Name)
{
    if (Type == "PRIMARY KEY") {
        HadNoPrimaryKey = true;
        if (OnPrimaryKeyState)
            OnPrimaryKeyState(true);
        // A key removed on purpose is not put back.
        for (int row = 0; MT3 && row < MT3->RecordCount(); ++row)
            if (TextOf(MT3, row, "CType") == "PRIMARY KEY")
                RememberDroppedKey(Type, Name, TextOf(MT3, row, "CName"));
        return;
    }
    // A dropped row goes; a changed row now has to be created only.
    TdxMemData* d = DatasetOfType(Type);
    if (!d)
        return;
    for (int row = 0; row < d->RecordCount(); ++row) {
        if (TextOf(d, row, "OldName") != Name)
            continue;
        const int state = StateOf(d, row);
        if (state == 3) {
            DeleteRecord(d, row);
            return;
        }
        if (state == 2) {
            // OldName stays: an unchanged name is still the stored one.
            SetRecordValue(d, row, "State", 1);
            if (Type == "FOREIGN KEY")
                RememberDroppedKey(Type, Name, TextOf(d, row, "Name"));
            return;
        }
    }
}

QString TTableCompileSteps::DropStatement(const QString& Type, const QString& Name) const
{
    if (Type == "INDEX")
        return "DROP INDEX " + StoredId(Name);
    return "ALTER TABLE " + StoredId(StoredTableName()) + " DROP CONSTRAINT " + StoredId(Name);
}

QString TTableCompileSteps::CreateStatement(const QString& Type, const QString& Name, QStringList* After)
{
    const QString t = StoredId(StoredTableName());
    const QString head = "ALTER TABLE " + t + "\r\n" + "   ADD CONSTRAINT ";
    if (Type == "PRIMARY KEY") {
        const QString c = ConstraintRef(Name, Table ? Table->Old_PrimaryKeyName : QString());
        return head + c + " PRIMARY KEY (" + FieldList(Table ? Table->PrimaryKeyFields : QStringList()) + ")";
    }
    TdxMemData* d = DatasetOfType(Type);
    int row = -1;
    if (d)
        for (int i = 0; i < d->RecordCount() && row < 0; ++i)
            if (TextOf(d, i, "Name") == Name)
                row = i;
    if (row < 0)
        return QString();
    const QString c = ConstraintRef(Name, TextOf(d, row, "OldName"));
    if (Type == "FOREIGN KEY") {
        QString s = head + c + " FOREIGN KEY (" + FieldList(SplitNames(TextOf(d, row, "FKFields"))) + ")" +
                    " REFERENCES " + StoredId(TextOf(d, row, "RefTable")) + "(" +
                    JoinQuotedNames(SplitNames(TextOf(d, row, "RefFields")), TNameKind::Stored) + ")";
        if (BaseLevel && BaseLevel() > 4) {
            if (!TextOf(d, row, "UpdateAction").isEmpty())
                s += " ON UPDATE " + TextOf(d, row, "UpdateAction");
            if (!TextOf(d, row, "DeleteAction").isEmpty())
                s += " ON DELETE " + TextOf(d, row, "DeleteAction");
        }
        return s;
    }
    if (Type == "UNIQUE")
        return head + c + " UNIQUE (" + FieldList(SplitNames(TextOf(d, row, "Fields"))) + ")";
    if (Type == "CHECK")
        return head + c + " CHECK (" + TextOf(d, row, "Text") + ")";
    // INDEX
    const bool unique = d->RecordValue(row, d->CheckedFieldIndex("Unique")).toBool();
    const bool desc = d->RecordValue(row, d->CheckedFieldIndex("Desc")).toBool();
    const QVariant active = d->RecordValue(row, d->CheckedFieldIndex("Active"));
    if (After && !active.isNull() && !active.toBool())
        After->append("ALTER INDEX " + c + " INACTIVE");
    return QStringLiteral("CREATE") + (unique ? " UNIQUE" : "") + (desc ? " DESC" : "") + " INDEX " + c + " ON " + t +
           "(" + FieldList(SplitNames(TextOf(d, row, "Fields"))) + ")";
}

void TTableCompileSteps::MarkRowApplied(int Row)
{
    QString name = TextOf(MT, Row, "FieldName");
    // A name the user typed is kept as the server stored it.
    if (StateOf(MT, Row) == 1 || name != TextOf(MT, Row, "OldFieldName"))
        name = TTableCompileBuilder::StoredName(name);
    FollowRenamedKeyColumn(Row, name);
    SetRecordValue(MT, Row, "FieldName", name);
    SetRecordValue(MT, Row, "OldFieldName", name);
    SetRecordValue(MT, Row, "OldDataType", TextOf(MT, Row, "DataType"));
    SetRecordValue(MT, Row, "OldNotNull", !MT->RecordValue(Row, MT->CheckedFieldIndex("IsNull")).toBool());
    SetRecordValue(MT, Row, "OldDefaultString", TextOf(MT, Row, "DefaultString"));
    SetRecordValue(MT, Row, "OldCharsetName", TextOf(MT, Row, "CharsetName"));
    SetRecordValue(MT, Row, "OldCollationName", TextOf(MT, Row, "CollationName"));
    SetRecordValue(MT, Row, "State", 0);
}

void TTableCompileSteps::ApplyColumnRows()
{
    for (int row = MT->RecordCount() - 1; row >= 0; --row) {
        const int state = StateOf(MT, row);
        if (state == 3) {
            FollowRenamedKeyColumn(row, QString());
            DeleteRecord(MT, row);
        } else if (state == 1 || state == 2 || state == 5)
            MarkRowApplied(row);
    }
}

bool TTableCompileSteps::RunStep(int Step)
{
    DM()->SelectDatabase(DBIndex);
    RememberStoredDescriptions();
    switch (Step) {
    case 0:
        for (int row = 0; MT1 && row < MT1->RecordCount(); ++row) {
            const QString type = TextOf(MT1, row, "CType");
            const QString name = TextOf(MT1, row, "CName");
            if (!Execute(DropStatement(type, name), "Can't drop constraint " + name))
                return false;
            MarkDropApplied(type, name);
            PumpIfSet(ProcessEvents);
        }
        return true;
    case 1:
        if (!DDL.trimmed().isEmpty()) {
            if (!Execute(DDL, QStringLiteral("Can't modify table")))
                return false;
            if (IsNew) {
                // From here on the table exists: a resumed compile alters it.
                m_createdHere = true;
                IsNew = false;
                if (OnTableCreated)
                    OnTableCreated();
            }
        }
        if (MT)
            ApplyColumnRows();
        return true;
    case 2:
        for (int row = 0; MT3 && row < MT3->RecordCount(); ++row) {
            const QString type = TextOf(MT3, row, "CType");
            const QString name = TextOf(MT3, row, "CName");
            QStringList after;
            const QString sql = CreateStatement(type, name, &after);
            if (sql.isEmpty())
                continue;
            if (!Execute(sql, "Unable to create constraint " + name))
                return false;
            for (const QString& s : after)
                if (!Execute(s, "Unable to create constraint " + name))
                    return false;
            KeyCreated(type, name);
            if (type == "PRIMARY KEY") {
                if (Table) {
                    Table->Old_PrimaryKeyFields = Table->PrimaryKeyFields;
                    Table->Old_PrimaryKeyName = TTableCompileBuilder::StoredName(Table->PrimaryKeyName);
                    Table->PrimaryKeyChanged = false;
                }
                HadNoPrimaryKey = false;
                if (OnPrimaryKeyState)
                    OnPrimaryKeyState(false);
            } else if (TdxMemData* d = DatasetOfType(type)) {
                for (int i = 0; i < d->RecordCount(); ++i)
                    if (TextOf(d, i, "Name") == name && (StateOf(d, i) == 1 || StateOf(d, i) == 2)) {
                        const QString stored =
                            name == TextOf(d, i, "OldName") ? name : TTableCompileBuilder::StoredName(name);
                        SetRecordValue(d, i, "State", 0);
                        SetRecordValue(d, i, "OldName", stored);
                        break;
                    }
            }
            PumpIfSet(ProcessEvents);
        }
        m_droppedKeys.clear();
        return true;
    case 4:
    case 5:
        return true;
    default:
        return false;
    }
}

void TTableCompileSteps::SavePositions()
{
    struct Pos {
        int newPos;
        int row;
    };
    QList<Pos> order;
    bool moved = false;
    for (int row = 0; row < MT->RecordCount(); ++row) {
        if (StateOf(MT, row) == 3)
            continue;
        const int oldPos = MT->RecordValue(row, MT->CheckedFieldIndex("FieldPos")).toInt();
        const int newPos = MT->RecordValue(row, MT->CheckedFieldIndex("FieldNewPos")).toInt();
        moved = moved || oldPos != newPos;
        order.append({newPos, row});
    }
    if (!moved)
        return;
    // Every column in the grid's order: moving one column shifts the others.
    std::stable_sort(order.begin(), order.end(), [](const Pos& a, const Pos& b) { return a.newPos < b.newPos; });
    const QString t = StoredId(StoredTableName());
    for (int i = 0; i < order.size(); ++i) {
        const int row = order[i].row;
        const QString sql = "ALTER TABLE " + t + " ALTER COLUMN " + ColumnRef(TextOf(MT, row, "FieldName")) +
                            " POSITION " + QString::number(i + 1);
        Execute(sql, QStringLiteral("Can't change field position"));
    }
    for (int i = 0; i < order.size(); ++i)
        SetRecordValue(MT, order[i].row, "FieldPos", order[i].newPos);
}

QString TTableCompileSteps::ColumnKey(int Row) const
{
    const QString name = TextOf(MT, Row, "FieldName");
    const QString old = TextOf(MT, Row, "OldFieldName");
    return StateOf(MT, Row) == 1 || name != old ? TTableCompileBuilder::StoredName(name) : old;
}

void TTableCompileSteps::RememberStoredDescriptions()
{
    // Once, before the first step: the steps change the rows (and a new table stops being new).
    if (m_stored.Known)
        return;
    m_stored.Known = true;
    const TSQLTable* loaded = IsNew ? nullptr : Loaded ? Loaded : Table;
    m_stored.Table = loaded ? loaded->Description : QString();
    for (int row = 0; MT && row < MT->RecordCount(); ++row) {
        const int state = StateOf(MT, row);
        if (state == 3)
            continue;
        QString description;
        const int i = loaded ? loaded->Fields.IndexOfName(TextOf(MT, row, "OldFieldName")) : -1;
        if (state != 1 && i >= 0 && !Recreated.contains(TextOf(MT, row, "FieldName")))
            description = loaded->Fields[i]->Description;
        m_stored.Columns.insert(ColumnKey(row), description);
    }
}

QList<TTableCompileSteps::TCaptionedStatement> TTableCompileSteps::DescriptionStatements()
{
    RememberStoredDescriptions();
    QList<TCaptionedStatement> out;
    const QString t = StoredId(StoredTableName());
    // Firebird 3 refuses updates of the system tables: descriptions go through COMMENT ON.
    if (!SameDescription(m_stored.Table, TableDescription))
        out.append({CommentStatement(QStringLiteral("TABLE"), t, TableDescription),
                    QStringLiteral("Can't save the table description")});
    // A column changed with "Keep data" is added anew by the script, which writes again the description
    // it finds then: only a changed one goes here.
    for (int row = 0; MT && row < MT->RecordCount(); ++row) {
        if (StateOf(MT, row) == 3)
            continue;
        const QString description = TextOf(MT, row, "Description");
        if (SameDescription(m_stored.Columns.value(ColumnKey(row)), description))
            continue;
        out.append({CommentStatement(QStringLiteral("COLUMN"), t + "." + ColumnRef(TextOf(MT, row, "FieldName")), description),
                    QStringLiteral("Can't save the field description")});
    }
    return out;
}

QStringList TTableCompileSteps::SaveDescriptions()
{
    DM()->SelectDatabase(DBIndex);
    QStringList errors;
    const auto keep = OnStepError;
    OnStepError = [&](const QString&, const QString& text) { errors.append(text); };
    const QList<TCaptionedStatement> comments = DescriptionStatements();
    if (MT)
        SavePositions();
    for (const TCaptionedStatement& c : comments)
        Execute(c.Sql, c.Caption);
    OnStepError = keep;
    return errors;
}

QString TTableCompileSteps::RefuseUnsendable()
{
    DM()->SelectDatabase(DBIndex);
    RememberStoredDescriptions();
    QStringList texts;
    for (int row = 0; MT1 && row < MT1->RecordCount(); ++row)
        texts.append(DropStatement(TextOf(MT1, row, "CType"), TextOf(MT1, row, "CName")));
    texts.append(DDL);
    for (int row = 0; MT3 && row < MT3->RecordCount(); ++row) {
        QStringList after;
        texts.append(CreateStatement(TextOf(MT3, row, "CType"), TextOf(MT3, row, "CName"), &after));
        texts.append(after);
    }
    for (const TCaptionedStatement& c : DescriptionStatements())
        texts.append(c.Sql);
    if (NeedsMigration() && !IsNew) {
        // The script re-creates the kept columns with their descriptions, and the objects that depend on
        // them from their stored text: that text is sent too.
        TMigrator migrator;
        migrator.DBIndex = DBIndex;
        AddMigratedFields(migrator);
        try {
            migrator.BuildScript();
            texts.append(MigrationSentTexts(migrator));
        } catch (const std::exception&) {
            // Prepare Script meets the same error and shows it; the run checks its own script again.
        }
    }
    return UnsendableObjectText(DM()->Query->Database(), texts);
}

QString TTableCompileSteps::NothingChangedNote() const
{
    if (m_applied.isEmpty())
        return QStringLiteral("Nothing was changed.");
    return "The update script changed nothing, but the steps before it had applied:\r\n" + m_applied.join(";\r\n") + ";";
}

bool TTableCompileSteps::NeedsMigration() const
{
    for (int row = 0; MT && row < MT->RecordCount(); ++row)
        if (StateOf(MT, row) == 4)
            return true;
    return false;
}

QString TTableCompileSteps::StoredColumnOf(const QString& FieldName, bool* IsNewColumn) const
{
    for (int row = 0; MT && row < MT->RecordCount(); ++row)
        if (TextOf(MT, row, "FieldName") == FieldName && StateOf(MT, row) != 3) {
            const bool isNew = StateOf(MT, row) == 1;
            if (IsNewColumn)
                *IsNewColumn = isNew;
            return isNew ? TTableCompileBuilder::StoredName(FieldName) : TextOf(MT, row, "OldFieldName");
        }
    if (IsNewColumn)
        *IsNewColumn = true;
    return TTableCompileBuilder::StoredName(FieldName);
}

QStringList TTableCompileSteps::CheckData(bool CreatesKey)
{
    QStringList problems;
    if (IsNew || m_createdHere)
        return problems;   // no rows yet
    DM()->SelectDatabase(DBIndex);
    // The editor's rows are read here, on the window's thread: its grid follows the current row.
    const QList<TFieldRow> migrated = MigrationRows();
    return RunChecks([&] {
        if (CreatesKey && Table) {
            TTableDataCheck check(StoredTableName(), TTableDataCheck::PrimaryKeyColumns(StoredTableName()));
            QStringList columns;
            bool anyNew = false;
            for (const QString& f : Table->PrimaryKeyFields) {
                bool isNew = false;
                columns.append(StoredColumnOf(f, &isNew));
                anyNew = anyNew || isNew;
            }
            // A column added by this compile has no values yet to read; a refusal then puts the old key back.
            if (!anyNew)
                problems += check.CheckKey(Table->PrimaryKeyName, columns);
        }
        problems += CheckForeignKeyData();
        problems += CheckMigrationRows(migrated);
        return problems;
    });
}

QStringList TTableCompileSteps::RunChecks(const std::function<QStringList()>& Work)
{
    return RunCheck ? RunCheck(Work) : Work();
}

QStringList TTableCompileSteps::CheckForeignKeyData()
{
    QStringList problems;
    if (!FKTable || !MT3)
        return problems;
    const QString table = StoredTableName();
    std::optional<TTableDataCheck> check;   // the row key is read only when a key is to be checked
    for (int work = 0; work < MT3->RecordCount(); ++work) {
        if (TextOf(MT3, work, "CType") != "FOREIGN KEY")
            continue;
        const QString name = TextOf(MT3, work, "CName");
        for (int row = 0; row < FKTable->RecordCount(); ++row) {
            if (TextOf(FKTable, row, "Name") != name || StateOf(FKTable, row) == 3)
                continue;
            const QString refTable = TextOf(FKTable, row, "RefTable");
            QStringList columns, refColumns;
            bool anyNew = false;
            for (const QString& f : SplitNames(TextOf(FKTable, row, "FKFields"))) {
                bool isNew = false;
                columns.append(StoredColumnOf(f, &isNew));
                anyNew = anyNew || isNew;
            }
            for (const QString& f : SplitNames(TextOf(FKTable, row, "RefFields"))) {
                bool isNew = false;
                refColumns.append(refTable == table ? StoredColumnOf(f, &isNew) : f);
                anyNew = anyNew || isNew;
            }
            // A column added by this compile has no values yet to read; a refusal then puts the old key back.
            if (anyNew)
                break;
            if (!check)
                check.emplace(table, TTableDataCheck::PrimaryKeyColumns(table));
            problems += check->CheckForeignKey(name, columns, refTable, refColumns);
            break;
        }
    }
    return problems;
}

QStringList TTableCompileSteps::CheckMigrationData()
{
    if (!MT || IsNew || !NeedsMigration())
        return {};
    DM()->SelectDatabase(DBIndex);
    const QList<TFieldRow> rows = MigrationRows();
    return RunChecks([&] { return CheckMigrationRows(rows); });
}

QList<TFieldRow> TTableCompileSteps::MigrationRows() const
{
    QList<TFieldRow> rows;
    if (!MT || IsNew || m_createdHere)
        return rows;
    const int keep = MT->RecNo();
    for (int row = 1; row <= MT->RecordCount(); ++row) {
        MT->SetRecNo(row);
        const TFieldRow r = TFieldRow::FromCurrent(*MT);
        if (r.State == 4 && r.ComputedBy.isEmpty())
            rows.append(r);
    }
    if (keep > 0)
        MT->SetRecNo(keep);
    return rows;
}

QStringList TTableCompileSteps::CheckMigrationRows(const QList<TFieldRow>& Rows)
{
    QStringList problems;
    if (Rows.isEmpty())
        return problems;
    const QString table = StoredTableName();
    TTableDataCheck check(table, TTableDataCheck::PrimaryKeyColumns(table));
    QMap<QString, TTableDataCheck::TConversion> converted;
    for (const TFieldRow& r : Rows) {
        if (!check.HasColumn(r.OldFieldName))
            continue;
        for (const QString& name : {TMigrator::TempName(r.OldFieldName), TMigrator::KeepName(r.OldFieldName)})
            if (check.HasColumn(name))
                problems.append("The table already has a field " + name + ", a name the script needs for the field " +
                                r.OldFieldName + " while it changes.");
        // Array elements cannot be assigned one by one here: only their NULLs are checked.
        const QString type =
            r.ArrayString.isEmpty() ? TTableCompileBuilder::BuildFieldDefinition(r, Domains, false) : QString();
        problems += check.CheckColumn(r.OldFieldName, r.FieldName, type, !r.IsNull);
        if (!type.isEmpty())
            converted.insert(r.OldFieldName, {type, TTableCompileBuilder::Collation(r, Domains)});
    }
    // A foreign key the server would refuse for its types, whatever the data.
    problems += check.CheckConvertedKeyTypes(converted);
    // Values that do not convert at all are named above; the keys are read on values that do.
    if (problems.isEmpty()) {
        problems += check.CheckConvertedKeys(converted);
        problems += check.CheckConvertedForeignKeys(converted);
        problems += check.CheckConvertedChecks(converted);
    }
    return problems;
}

void TTableCompileSteps::PrepareScript(TMigrator& Migrator)
{
    DM()->SelectDatabase(DBIndex);
    Migrator.ProcessEvents = ProcessEvents;
    AddMigratedFields(Migrator);
    PumpIfSet(ProcessEvents);
    try {
        Migrator.BuildScript();
        // A renamed field still named in the definitions is the user's to correct (the attention block).
        if (!Migrator.RenamedFieldsFound)
            Migrator.RefuseUnrecreatable();
    } catch (const EMigrationError& e) {
        // Its message ends saying nothing was changed, which holds only when no step before it did.
        static const QString nothing = QStringLiteral("Nothing was changed.");
        if (m_applied.isEmpty() || !e.Message().endsWith(nothing))
            throw;
        throw EMigrationError(e.Message().chopped(nothing.size()) + NothingChangedNote());
    }
}

void TTableCompileSteps::AddMigratedFields(TMigrator& Migrator)
{
    Migrator.DBIndex = DBIndex;
    const int keep = MT->RecNo();
    for (int row = 1; row <= MT->RecordCount(); ++row) {
        MT->SetRecNo(row);
        const TFieldRow r = TFieldRow::FromCurrent(*MT);
        if (r.State != 4)
            continue;
        const QString withName = TTableCompileBuilder::BuildFieldDefinition(r, Domains, true);
        const QString name = TypedId(r.FieldName);
        const QString definition = withName.mid(name.size()).trimmed();
        Migrator.AddField(StoredTableName(), r.OldFieldName, definition, r.FieldName);
    }
    if (keep > 0)
        MT->SetRecNo(keep);
}

namespace {

// One run of a prepared migration script on the script engine. Each part runs and is committed on its
// own, and the parts that went through are remembered: a run that does not reach its end undoes them
// in reverse order, so the old columns (kept under another name until the end) come back with their
// values and definitions, and the dependents with them.
//
// The way back outlives the program: before each part the undo of what went through so far (with the
// part about to run) is written to the database's journal file, which goes once the run has ended or
// has been undone. What the program cannot undo (the connection lost, the program killed, the end
// on a signal running out of time) is put back from that file when the database is opened again.
class TMigrationRun {
public:
    TMigrationRun(const TTableCompileSteps& Steps, const TMigrator& Migrator, TTableCompileSteps::TRunResult& Result)
        : m_steps(Steps), m_migrator(Migrator), m_result(Result), m_script(DM()->Query->Database())
    {
        m_script.SetTransaction(DM()->IBTran);
        m_script.SetUseExistingDBConnection(true);
        m_script.SetParamCheck(false);
        m_script.SetShowParams(false);
        // Section comments would otherwise become descriptions of the table.
        m_script.SetUseComment(false);
        m_headerLines = int(Migrator.Header.count("\r\n"));
        m_offset = m_headerLines;
        m_script.OnProcessStatement = [this](const QByteArray& line, int lineNumber) {
            // The statements go in the connection's character set (RunText).
            const QString text = m_script.Database()->Decode(line);
            m_result.Log += "\r\n" + text;
            if (m_steps.OnScriptStatement)
                m_steps.OnScriptStatement(text, m_offset + lineNumber - m_headerLines);
        };
        m_script.OnError = [this](const QString& text) { Error(text); };
        m_journal.Database = DBList() ? DBList()->GetDBPath(Steps.DBIndex) : QString();
        m_journal.Fields = Migrator.Fields;
        m_journal.NewFields = Migrator.NewFields;
        m_journal.Header = Migrator.Header;
        m_journal.TriggersBack = Migrator.TriggersBack;
        m_journal.Started = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        s_active = this;
    }
    ~TMigrationRun()
    {
        s_active = nullptr;
        // The program's end waits for the run: it goes on once the run has wound down.
        if (m_whenEnded)
            QMetaObject::invokeMethod(qApp, m_whenEnded, Qt::QueuedConnection);
    }
    TMigrationRun(const TMigrationRun&) = delete;
    TMigrationRun& operator=(const TMigrationRun&) = delete;

    // The run under way, if any.
    static TMigrationRun* Active() { return s_active; }
    // The program ends: the part under way is finished, the rest is not run, what went through is undone
    // within Ms milliseconds (what is left then stays in the journal), and WhenEnded is called from the
    // event loop once the run has ended.
    void EndProgram(int Ms, std::function<void()> WhenEnded)
    {
        m_endRequested = true;
        m_endDeadline = QDeadlineTimer(Ms);
        m_whenEnded = std::move(WhenEnded);
    }
    bool EndRequested() const { return m_endRequested; }

    // The data check before the run refused it: reported as an error of the run, nothing ran.
    void Refuse(const QString& Text)
    {
        Error(Text);
        m_result.Stopped = true;
    }

    // Every text the run may send (the script, the undo of each part, the triggers back on) in the
    // connection's character set: one holding a character that set cannot hold (or, without a
    // character set, one beyond ASCII) is refused before anything runs, since a substitute byte would
    // be compiled into the objects re-created. Empty when each can be sent.
    QString RefuseUnsendable() const
    {
        const QString refused = UnsendableObjectText(m_script.Database(), MigrationSentTexts(m_migrator));
        return refused.isEmpty() ? refused : refused + "\r\n" + m_steps.NothingChangedNote();
    }

    // An earlier run on this database left a way back that has not run yet: no second one begins over
    // it. Otherwise the journal file is written before anything changes. Empty when the run may begin.
    QString OpenJournal()
    {
        if (TMigrationJournal::Exists(m_journal.Database))
            return "An earlier change with \"Keep data\" on this database was cut off and is not undone yet; its "
                   "statements are in " + TMigrationJournal::FileFor(m_journal.Database) +
                   ".\r\nOpen the database again to put its tables back first. " + m_steps.NothingChangedNote();
        m_journal.CutOffAt = QStringLiteral("the start, before anything was changed");
        try {
            m_journal.Save();
        } catch (const EMessageError& e) {
            return e.Message() + "\r\n" + m_steps.NothingChangedNote();
        }
        return QString();
    }

    // The sections in order; after a section with an error no other runs. True when all went.
    bool Forward()
    {
        for (const TMigrator::TSection& s : m_migrator.Sections) {
            m_section = &s;
            const bool finishing = s.Title == TMigrator::DropOldFieldsSection;
            if (m_endRequested && !finishing) {
                // Only the drop of the old fields goes on: it is short, and nothing undoes it.
                Stop(QStringLiteral("The program was ending: the script stopped before ") + s.Title + ".");
                return false;
            }
            for (const TMigrator::TPart& p : s.Parts) {
                m_current = &p;
                if (!SaveJournal(JournalSteps()))
                    return false;
                if (RunPart(s.Title, p)) {
                    m_done.append(&p);
                    m_current = nullptr;
                } else {
                    m_failed.append(p.Object);
                    // A part refused by the server did not run; one cut off with the connection may have.
                    if (!m_lost)
                        m_current = nullptr;
                }
                if (m_result.Stopped || m_lost)
                    break;   // the user said Stop, or there is no way on
                if (m_endRequested && !finishing && m_result.Errors == 0) {
                    m_result.SectionsRun.append(s.Title);
                    Stop("The program was ending: the script stopped after " + s.Title + ": " + p.Object + ".");
                    return false;
                }
            }
            m_result.SectionsRun.append(s.Title);
            if (m_result.Errors > 0 || m_lost)
                return false;
        }
        return true;
    }

    // The run reached its end: nothing is left to undo.
    void Ended()
    {
        try {
            m_journal.Remove();
        } catch (const EMessageError& e) {
            m_result.Log += "\r\n/* " + e.Message() + " */";
        }
    }

    // Undoes the parts that went through, last first; the errors of the undo are logged, not asked.
    void Undo()
    {
        m_undoing = true;
        if (m_lost) {
            LeaveToJournal();
            return;
        }
        // Nothing of the old fields was dropped when a drop fails: the way back is open.
        m_journal.Mode = TMigrationJournal::TMode::Undo;
        QList<const TMigrator::TPart*> pending;
        for (int i = int(m_done.size()) - 1; i >= 0; --i)
            if (!m_done[i]->Undo.isEmpty())
                pending.append(m_done[i]);
        QList<const TMigrator::TPart*> failed;
        QStringList notUndone;
        bool outOfTime = false;
        while (!pending.isEmpty()) {
            if (m_endRequested && m_endDeadline.hasExpired()) {
                outOfTime = true;
                break;
            }
            const TMigrator::TPart* p = pending.takeFirst();
            if (RunText(p->Undo) > 0) {
                notUndone.append(p->Object);
                failed.append(p);
                if (ConnectionLost(m_script.Database())) {
                    m_lost = true;
                    break;
                }
            } else if (!m_journal.StepsRun.contains(p->Object)) {
                // What it brought back is looked for when the rest is put back from the file.
                m_journal.StepsRun.append(p->Object);
            }
            SaveJournal(UndoSteps(failed + pending));
        }
        // The update triggers the script switched off for the copy are on again, whatever stopped it.
        bool triggersBack = true;
        if (!m_migrator.TriggersBack.isEmpty() && !m_lost && !outOfTime)
            triggersBack = RunText(m_migrator.TriggersBack) == 0;
        if (triggersBack && !m_lost && !outOfTime)
            m_journal.TriggersBack.clear();
        m_result.Stopped = true;
        if (failed.isEmpty() && pending.isEmpty() && m_journal.TriggersBack.isEmpty()) {
            Ended();
            m_result.Note = UndoNote(notUndone);
        } else {
            SaveJournal(UndoSteps(failed + pending));
            m_result.Note = m_lost || outOfTime ? LeftNote(m_lost ? QStringLiteral("The connection to the database was lost.")
                                                                  : QStringLiteral("The program ended before the undo was done."))
                                                : UndoNote(notUndone) + "\r\n" + JournalNote();
        }
        m_result.Log += "\r\n/*\r\n" + QString(m_result.Note).replace("*/", "* /") + "\r\n*/";
    }

    // Ends the data module's transaction: the engine committed each part; what is left is not ours.
    void Finish()
    {
        TIBTransaction* tr = DM()->IBTran;
        // A lost connection ended the transaction with it: nothing more goes to the dead attachment.
        if (!tr->Active() || m_lost)
            return;
        try {
            if (m_result.Errors == 0)
                tr->Commit();
            else
                tr->Rollback();
        } catch (const std::exception&) {
            // A lost connection ends the transaction with it.
        }
    }

private:
    void Error(const QString& Text)
    {
        ++m_result.Errors;
        m_result.Log += "\r\n/* Error:\r\n";
        for (const QString& l : QString(Text).split('\n'))
            m_result.Log += "\r\n" + QString(l).remove('\r');
        m_result.Log += "\r\n*/";
        // One answer ends the run: what fails after it (the engine ending the part on an attachment
        // that is gone) is logged, never asked again.
        if (m_undoing || m_result.Stopped)
            return;
        // Nothing more can run once the connection is gone, whatever the answer.
        m_lost = m_lost || ConnectionLost(m_script.Database());
        const bool goOn = m_steps.OnScriptError ? m_steps.OnScriptError(Text) : false;
        if (!goOn || m_lost) {
            m_script.Terminated = true;
            m_result.Stopped = true;
        }
    }

    void Stop(const QString& Why)
    {
        ++m_result.Errors;
        m_result.Stopped = true;
        m_failed.append(Why);
        m_result.Log += "\r\n/* " + Why + " */";
    }

    // Runs a text of the script; gives the number of errors it met.
    int RunText(const QString& Text)
    {
        const int before = m_result.Errors;
        m_script.Terminated = false;
        try {
            // The script is built from the object model's text: it goes in the connection's character
            // set, as the object editors' own compile sends it.
            m_script.SetScriptText(m_script.Database()->EncodeStatement(m_migrator.Header + Text, 1, true));
            m_script.InitExecution(false);
            m_script.ExecuteScript();
        } catch (const std::exception& e) {
            // The engine raises what it meets outside a statement (a transaction it cannot start on a
            // lost connection): an error of the part like any other.
            const auto* ib = dynamic_cast<const EIBError*>(&e);
            Error(ib ? ib->Message() : QString::fromUtf8(e.what()));
        }
        m_offset += int(Text.count("\r\n"));
        PumpIfSet(m_steps.ProcessEvents);
        return m_result.Errors - before;
    }

    bool RunPart(const QString& Section, const TMigrator::TPart& Part)
    {
        const QString refused = m_steps.BeforeScriptPart ? m_steps.BeforeScriptPart(Section, Part.Object) : QString();
        if (!refused.isEmpty()) {
            Error(refused);
            return false;
        }
        return RunText(Part.Text) == 0;
    }

    // The way back from where the run is: the part under way (it may have gone through) and the parts
    // that went through, last first; in the drop of the old fields, the drops not known to be done.
    QList<TMigrationJournal::TStep> JournalSteps()
    {
        QList<TMigrationJournal::TStep> steps;
        m_journal.CutOffAt = m_section ? m_section->Title + (m_current ? ": " + m_current->Object : QString())
                                       : m_journal.CutOffAt;
        if (m_section && m_section->Title == TMigrator::DropOldFieldsSection) {
            m_journal.Mode = TMigrationJournal::TMode::Finish;
            for (const TMigrator::TPart& p : m_section->Parts)
                if (!m_done.contains(&p))
                    steps.append({p.Object, p.Text, &p == m_current});
            return steps;
        }
        if (m_current && !m_current->Undo.isEmpty())
            steps.append({m_current->Object, m_current->Undo, true});
        QList<const TMigrator::TPart*> done;
        for (int i = int(m_done.size()) - 1; i >= 0; --i)
            done.append(m_done[i]);
        return steps + UndoSteps(done);
    }

    static QList<TMigrationJournal::TStep> UndoSteps(const QList<const TMigrator::TPart*>& Parts)
    {
        QList<TMigrationJournal::TStep> steps;
        for (const TMigrator::TPart* p : Parts)
            if (!p->Undo.isEmpty())
                steps.append({p->Object, p->Undo, false});
        return steps;
    }

    bool SaveJournal(const QList<TMigrationJournal::TStep>& Steps)
    {
        m_journal.Steps = Steps;
        try {
            m_journal.Save();
            return true;
        } catch (const EMessageError& e) {
            // Without its way back on disk the run must not go on.
            if (!m_undoing)
                Stop(e.Message());
            else
                m_result.Log += "\r\n/* " + e.Message() + " */";
            return false;
        }
    }

    // The connection is lost: the journal keeps what is left.
    void LeaveToJournal()
    {
        m_result.Stopped = true;
        SaveJournal(JournalSteps());
        m_result.Note = LeftNote(QStringLiteral("The connection to the database was lost."));
        m_result.Log += "\r\n/*\r\n" + QString(m_result.Note).replace("*/", "* /") + "\r\n*/";
    }

    QString JournalNote() const
    {
        const QString what = m_journal.Mode == TMigrationJournal::TMode::Finish ? QStringLiteral("the change is finished")
                                                                                : QStringLiteral("the table is put back");
        return "When the database is opened again, " + what + " (you are asked first); the statements are kept in " +
               TMigrationJournal::FileFor(m_journal.Database) + ".";
    }

    // What was done, what is left, and what becomes of it.
    QString LeftNote(const QString& Why) const
    {
        QStringList done, left;
        for (const TMigrator::TSection& s : m_migrator.Sections)
            for (const TMigrator::TPart& p : s.Parts) {
                const QString name = s.Title + ": " + p.Object;
                if (m_done.contains(&p))
                    done.append(name);
                else
                    left.append(name + (&p == m_current ? QStringLiteral(" (cut off, may have gone through)") : QString()));
            }
        return Why + " The change was not finished.\r\nDone:\r\n- " +
               (done.isEmpty() ? QStringLiteral("nothing") : done.join("\r\n- ")) + "\r\nLeft:\r\n- " +
               (left.isEmpty() ? QStringLiteral("nothing") : left.join("\r\n- ")) + "\r\n" + JournalNote();
    }

    QString UndoNote(const QStringList& NotUndone) const
    {
        QString note = "The change was not made: the script stopped at\r\n- " + m_failed.join("\r\n- ") + "\r\n";
        if (NotUndone.isEmpty())
            return note + "What it had done was undone: the fields " + m_migrator.Fields.join(", ") +
                   " are back as they were, with their values, and so is every object that depends on them.";
        QStringList kept;
        for (const QString& f : m_migrator.Fields) {
            const int dot = int(f.indexOf('.'));
            kept.append(f.left(dot + 1) + TMigrator::KeepName(f.mid(dot + 1)));
        }
        return note + "Undoing what it had done failed for\r\n- " + NotUndone.join("\r\n- ") +
               "\r\nTheir statements and the errors are in the results. An old field that is not back under its "
               "name keeps its values as " + kept.join(", ") + ".";
    }

    const TTableCompileSteps& m_steps;
    const TMigrator& m_migrator;
    TTableCompileSteps::TRunResult& m_result;
    TKSNScript m_script;
    int m_headerLines = 0;
    int m_offset = 0;
    bool m_undoing = false;
    bool m_lost = false;
    QList<const TMigrator::TPart*> m_done;
    QStringList m_failed;
    const TMigrator::TSection* m_section = nullptr;
    const TMigrator::TPart* m_current = nullptr;
    TMigrationJournal m_journal;
    bool m_endRequested = false;
    QDeadlineTimer m_endDeadline;
    std::function<void()> m_whenEnded;
    static TMigrationRun* s_active;
};

TMigrationRun* TMigrationRun::s_active = nullptr;

} // namespace

bool TTableCompileSteps::MigrationRunning()
{
    return TMigrationRun::Active() != nullptr;
}

bool TTableCompileSteps::MigrationEndRequested()
{
    return TMigrationRun::Active() && TMigrationRun::Active()->EndRequested();
}

bool TTableCompileSteps::EndMigrationRun(int WithinMs, std::function<void()> WhenEnded)
{
    TMigrationRun* run = TMigrationRun::Active();
    if (!run)
        return false;
    run->EndProgram(WithinMs, std::move(WhenEnded));
    return true;
}

TTableCompileSteps::TRunResult TTableCompileSteps::RunMigration(const TMigrator& Migrator)
{
    TRunResult result;
    DM()->SelectDatabase(DBIndex);
    TMigrationRun run(*this, Migrator, result);
    // The rows are read first: a run the server would refuse halfway changes nothing at all.
    QStringList problems;
    try {
        problems = CheckMigrationData();
    } catch (const EIBError& e) {
        problems.append("The data could not be checked: " + e.Message());
    } catch (const EMessageError& e) {
        problems.append(e.Message());
    }
    if (!problems.isEmpty()) {
        run.Refuse(problems.join("\r\n") + "\r\n" + NothingChangedNote());
        return result;
    }
    if (const QString refused = run.RefuseUnsendable(); !refused.isEmpty()) {
        run.Refuse(refused);
        return result;
    }
    if (const QString refused = run.OpenJournal(); !refused.isEmpty()) {
        run.Refuse(refused);
        return result;
    }
    if (run.Forward())
        run.Ended();
    else
        run.Undo();
    run.Finish();
    return result;
}

void TTableCompileSteps::MarkMigrationApplied()
{
    for (int row = 0; MT && row < MT->RecordCount(); ++row)
        if (StateOf(MT, row) == 4)
            MarkRowApplied(row);
}
