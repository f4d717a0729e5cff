/*
 * Turns Firebird trigger rows into TSQLTrigger objects and writes them back as DDL. LoadFromDB and
 * LoadAllFromDB run the same query with different conditions and pass each row to LoadFromRow.
 * LoadFromRow splits the source with SetSourceText and decodes the stored type with SetTriggerType
 * into TriggerStyle, UTStyles or DBTriggerType. BuildTriggerDDL writes the event clause through
 * TriggerTypeText, which goes to SpecialTypeText for database and DDL triggers. It writes the
 * loaded source as it stands when StoredSource gives it back. Assign, XML and stream copy the
 * fields between objects and files.
 */
#include "model/SQLTrigger.h"

#include <QIODevice>
#include <typeinfo>

#include "core/qelXMLTree.h"
#include "core/StreamProcs.h"
#include "model/ModelData.h"
#include "model/ModelSupport.h"
#include "platform/ibx/IBDataSet.h"
#include "platform/ibx/IBSQL.h"

namespace {

const QString kTriggerCRLF = QStringLiteral("\r\n");

// Firebird keeps the kind of a trigger in bits 13 and 14 of its type: 0 table, 1 database, 2 DDL.
constexpr qint64 kTypeMask = 0x6000;
constexpr qint64 kDatabaseType = 0x2000;
constexpr qint64 kDDLType = 0x4000;
// Every event bit of a DDL trigger set: ANY DDL STATEMENT (bit 0 is BEFORE/AFTER).
constexpr qint64 kAnyDDL = 0x7FFFFFFFFFFFDFFELL;

// Indexed by the low 13 bits of a database trigger's type: 0x2000 gives index 0, "CONNECT", and
// 0x2001 gives "DISCONNECT".
const char* const kDatabaseEvents[] = {
    "CONNECT", "DISCONNECT", "TRANSACTION START", "TRANSACTION COMMIT", "TRANSACTION ROLLBACK"};

// Event bit N of a DDL trigger is the N-th entry; bits 13 to 15 carry no event.
const char* const kDDLEvents[] = {
    nullptr, "CREATE TABLE", "ALTER TABLE", "DROP TABLE", "CREATE PROCEDURE", "ALTER PROCEDURE",
    "DROP PROCEDURE", "CREATE FUNCTION", "ALTER FUNCTION", "DROP FUNCTION", "CREATE TRIGGER",
    "ALTER TRIGGER", "DROP TRIGGER", nullptr, nullptr, nullptr, "CREATE EXCEPTION", "ALTER EXCEPTION",
    "DROP EXCEPTION", "CREATE VIEW", "ALTER VIEW", "DROP VIEW", "CREATE DOMAIN", "ALTER DOMAIN",
    "DROP DOMAIN", "CREATE ROLE", "ALTER ROLE", "DROP ROLE", "CREATE INDEX", "ALTER INDEX",
    "DROP INDEX", "CREATE SEQUENCE", "ALTER SEQUENCE", "DROP SEQUENCE", "CREATE USER", "ALTER USER",
    "DROP USER", "CREATE COLLATION", "DROP COLLATION", "ALTER CHARACTER SET", "CREATE PACKAGE",
    "ALTER PACKAGE", "DROP PACKAGE", "CREATE PACKAGE BODY", "DROP PACKAGE BODY", "CREATE MAPPING",
    "ALTER MAPPING", "DROP MAPPING"};
// Bounds the bit scan in SpecialTypeText, so event bits past the table's end are ignored.
constexpr int kDDLEventCount = int(sizeof(kDDLEvents) / sizeof(kDDLEvents[0]));

bool IsDatabaseType(qint64 type) { return (type & kTypeMask) == kDatabaseType; }
bool IsDDLType(qint64 type) { return (type & kTypeMask) == kDDLType; }

// The clause of a database or DDL trigger in upper case ("ON CONNECT", "BEFORE CREATE TABLE OR
// DROP TABLE", "AFTER ANY DDL STATEMENT"); empty for an unknown type.
QString SpecialTypeText(qint64 type)
{
    if (IsDatabaseType(type)) {
        // Example: 0x2003 gives event 3, "ON TRANSACTION COMMIT". An index past the table, such as
        // 0x2005, gives empty text.
        const qint64 event = type & 0x1FFF;
        if (event < 0 || event >= qint64(sizeof(kDatabaseEvents) / sizeof(kDatabaseEvents[0])))
            return QString();
        return QStringLiteral("ON ") + QLatin1String(kDatabaseEvents[event]);
    }
    if (!IsDDLType(type))
        return QString();
    const QString when = (type & 1) ? QStringLiteral("AFTER ") : QStringLiteral("BEFORE ");
    // Bit 0 is masked off, so both BEFORE and AFTER match the all-events value. Any other set of
    // bits is listed event by event.
    if ((type & ~qint64(1)) == kAnyDDL)
        return when + QStringLiteral("ANY DDL STATEMENT");
    QStringList events;
    // Starts at bit 1 because bit 0 is BEFORE/AFTER, and null entries are skipped. Example: 0x400B
    // is a DDL type with bits 0, 1 and 3 set, so it gives "AFTER CREATE TABLE OR DROP TABLE".
    for (int bit = 1; bit < kDDLEventCount; ++bit)
        if (kDDLEvents[bit] && (type & (qint64(1) << bit)))
            events << QLatin1String(kDDLEvents[bit]);
    // A DDL type with no known event bit counts as unknown.
    if (events.isEmpty())
        return QString();
    return when + events.join(QStringLiteral(" OR "));
}

// "BEFORE CREATE TABLE" -> "Before Create Table".
QString Caption(const QString& upper)
{
    // SkipEmptyParts makes sure each word has a first character for w[0].
    QStringList words = upper.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& w : words)
        w[0] = w[0].toUpper();
    return words.join(QLatin1Char(' '));
}

} // namespace

TSQLTrigger::TSQLTrigger() = default;
TSQLTrigger::~TSQLTrigger() = default;

bool TSQLTrigger::IsDatabaseTrigger() const { return IsDatabaseType(DBTriggerType); }
bool TSQLTrigger::IsDDLTrigger() const { return IsDDLType(DBTriggerType); }

void TSQLTrigger::GetDDL(QString& Text) { BuildTriggerDDL(this, true, Text); }

void TSQLTrigger::TriggerTypeText(const TSQLTrigger* Trigger, QString& Text)
{
    Text.clear();
    // Three cases in order: a database or DDL type, then a multi-event set, then the single
    // TriggerStyle.
    if (Trigger->DBTriggerType != 0) {
        Text = SpecialTypeText(Trigger->DBTriggerType);
        return;
    }
    if (!Trigger->UTStyles.isEmpty()) {
        // One leading word serves every event, so the trigger is BEFORE as soon as any BEFORE
        // style is in the set.
        const bool before = Trigger->UTStyles.contains(tsBeforeInsert)
                            || Trigger->UTStyles.contains(tsBeforeUpdate)
                            || Trigger->UTStyles.contains(tsBeforeDelete);
        Text = before ? QStringLiteral("BEFORE ") : QStringLiteral("AFTER ");
        for (int style = 0; style <= 5; ++style) {
            if (!Trigger->UTStyles.contains(style))
                continue;
            if (style <= 1)
                Text += QStringLiteral(" INSERT OR");
            else if (style <= 3)
                Text += QStringLiteral(" UPDATE OR");
            else
                Text += QStringLiteral(" DELETE OR");
        }
        // Removes the " OR" left after the last event. Example: {tsAfterInsert, tsAfterUpdate}
        // appends INSERT OR and UPDATE OR, and the chop leaves "... INSERT OR UPDATE".
        Text.chop(3);
        return;
    }
    static const char* const single[] = {"BEFORE INSERT", "AFTER INSERT", "BEFORE UPDATE",
                                         "AFTER UPDATE", "BEFORE DELETE", "AFTER DELETE"};
    // A style above 5, such as the 255 set by TriggerTypeCaption's probe, leaves Text empty.
    if (Trigger->TriggerStyle <= 5)
        Text = QLatin1String(single[Trigger->TriggerStyle]);
}

void TSQLTrigger::BuildTriggerDDL(const TSQLTrigger* Trigger, bool Create, QString& Text)
{
    Text.clear();
    Text += Trigger->DescriptionLine(QStringLiteral("/* "), Trigger->Description, QStringLiteral(" */"),
                                     QStringLiteral("TRIGGER"), model::Q(Trigger->Name));
    const QString name = model::Q(Trigger->Name);
    // Create chooses between CREATE TRIGGER ... FOR and ALTER TRIGGER.
    if (Create) {
        Text += QStringLiteral("CREATE TRIGGER ") + name;
        // Database and DDL triggers belong to no table.
        if (Trigger->DBTriggerType == 0)
            Text += QStringLiteral(" FOR ") + model::Q(Trigger->TableName);
    } else {
        Text += QStringLiteral("ALTER TRIGGER ") + name;
    }
    Text += kTriggerCRLF;
    QString typeText;
    TriggerTypeText(Trigger, typeText);
    // Gives a head such as "ACTIVE BEFORE INSERT POSITION 0".
    Text += Trigger->IsActive ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE");
    // Firebird's ALTER TRIGGER takes no database or DDL event: such a trigger keeps the events it was
    // created with.
    if (Create || Trigger->DBTriggerType == 0)
        Text += QLatin1Char(' ') + typeText;
    Text += QStringLiteral(" POSITION ") + QString::number(Trigger->TriggerSequence);
    // A non-empty result is written as the body in place of text rebuilt from LocalParameters and
    // Source.
    const QString stored = Trigger->StoredSource.TextFor(Trigger->LocalParameters, Trigger->Source);
    if (!stored.isEmpty()) {
        // Firebird keeps a trigger's AS with its source.
        Text += kTriggerCRLF;
        const QString head = stored.trimmed();
        // The text begins with the word AS only if "as" is followed by its end or by a character
        // that cannot go on an identifier. "AS\r\nbegin" counts, but "ascii" does not, and then AS
        // is added.
        const bool hasAs = head.startsWith(QLatin1String("as"), Qt::CaseInsensitive)
                           && (head.size() == 2 || !(head[2].isLetterOrNumber() || head[2] == u'_' || head[2] == u'$'));
        if (!hasAs)
            Text += QStringLiteral("AS") + kTriggerCRLF;
        Text += model::StoredText(stored);
        return;
    }
    Text += kTriggerCRLF + QStringLiteral("AS") + kTriggerCRLF;
    Text += LocalDeclarationsText(Trigger->LocalParameters, Trigger->Source);
    Text += kTriggerCRLF + QStringLiteral("begin") + kTriggerCRLF + Trigger->Source + kTriggerCRLF + QStringLiteral("end");
}

void TSQLTrigger::SetSourceText(const QString& Text)
{
    StoredSource.Clear();
    // A source that begins with CHECK goes whole into Source, with no split and LocalParameters
    // untouched.
    if (Text.trimmed().toUpper().startsWith(QLatin1String("CHECK"))) {
        Source = Text;
        return;
    }
    SplitRoutineSource(Text, LocalParameters, Source, true);
}

void TSQLTrigger::SetTriggerType(qint64 Type)
{
    UTStyles.clear();
    DBTriggerType = 0;
    // A kind bit keeps the whole type in DBTriggerType and leaves TriggerStyle unchanged.
    if (Type & kTypeMask) {
        DBTriggerType = Type;
        return;
    }
    // Types 1 to 6 become styles 0 to 5 (1 is tsBeforeInsert, 6 is tsAfterDelete). Type 0 wraps to
    // style 255.
    if (Type < 7) {
        TriggerStyle = quint8(Type - 1);
        return;
    }
    // Multi-event table trigger: bit pairs above the BEFORE/AFTER bit give up to three actions
    // (1 insert, 2 update, 3 delete).
    const qint64 t = Type + 1;
    const int when = int(t % 2);
    for (int n = 1; n <= 3; ++n) {
        const int action = int((t >> (2 * n - 1)) & 3);
        if (action != 0)
            UTStyles.insert((action - 1) * 2 + when);
    }
}

QString TSQLTrigger::TriggerTypeCaption(qint64 Type)
{
    if (Type & kTypeMask) {
        const QString text = SpecialTypeText(Type);
        return text.isEmpty() ? QString() : Caption(text);
    }
    // A probe reuses SetTriggerType and TriggerTypeText. Style 255 makes a type that sets no style
    // or event come out empty instead of as the default style 0, BEFORE INSERT.
    TSQLTrigger probe;
    probe.TriggerStyle = 255;
    probe.SetTriggerType(Type);
    QString text;
    TriggerTypeText(&probe, text);
    return text.isEmpty() ? QString() : Caption(text);
}

QString UserTriggerCondition(const QString& alias)
{
    return QStringLiteral("coalesce(%1.rdb$system_flag,0)=0 and not exists (select 1 from rdb$check_constraints chk "
                          "join rdb$relation_constraints con on con.rdb$constraint_name = chk.rdb$constraint_name "
                          "where chk.rdb$trigger_name = %1.rdb$trigger_name and con.rdb$constraint_type = 'CHECK')")
        .arg(alias);
}

namespace {
// %1 is the WHERE condition. LoadFromDB puts a :name match there, which does not filter system
// triggers, and LoadAllFromDB puts the user-trigger condition.
const char* const kTriggerQuery =
    "select rdb$trigger_name,rdb$description,rdb$trigger_source,rdb$trigger_sequence,rdb$trigger_type,"
    "rdb$relation_name,rdb$trigger_inactive from rdb$triggers t where %1 order by rdb$trigger_name";
}

void TSQLTrigger::LoadFromDB(QString& ErrorText)
{
    ErrorText.clear();
    model::LoadTransaction tr(CallerOwnsTransaction);
    const model::TRowSet rows = model::TRowSet::Run(QString::fromLatin1(kTriggerQuery).arg(QStringLiteral("rdb$trigger_name = :name")),
                                                    {{QStringLiteral("name"), Name}});
    // No row means the name is unknown, and RaiseNotFound reports it.
    if (rows.Count() == 0)
        model::RaiseNotFound(QStringLiteral("Trigger"), Name);
    LoadFromRow(rows, 0);
    tr.Commit();
}

std::vector<std::unique_ptr<TSQLTrigger>> TSQLTrigger::LoadAllFromDB()
{
    model::LoadTransaction tr(false);
    const model::TRowSet rows =
        model::TRowSet::Run(QString::fromLatin1(kTriggerQuery).arg(UserTriggerCondition(QStringLiteral("t"))));
    std::vector<std::unique_ptr<TSQLTrigger>> result;
    for (int r = 0; r < rows.Count(); ++r) {
        auto t = std::make_unique<TSQLTrigger>();
        // LoadFromRow does not read the name, so each new object takes it from its row.
        t->SetName(rows.Text(r, QStringLiteral("rdb$trigger_name")));
        t->LoadFromRow(rows, r);
        result.push_back(std::move(t));
    }
    tr.Commit();
    return result;
}

void TSQLTrigger::LoadFromRow(const model::TRowSet& rows, int r)
{
    // Cleared here because SetSourceText's CHECK path leaves LocalParameters as they are.
    LocalParameters.Clear();
    Description = rows.Raw(r, QStringLiteral("rdb$description"));
    const QString stored = rows.Raw(r, QStringLiteral("rdb$trigger_source"));
    SetSourceText(stored);
    // Must come after SetSourceText, which clears StoredSource and would otherwise wipe what Keep
    // records.
    StoredSource.Keep(stored, LocalParameters, Source);
    TriggerSequence = rows.Int(r, QStringLiteral("rdb$trigger_sequence"));
    SetTriggerType(rows.Int64(r, QStringLiteral("rdb$trigger_type")));
    // Trimmed of the padding of the fixed-length system column.
    TableName = rows.Text(r, QStringLiteral("rdb$relation_name")).trimmed();
    // rdb$trigger_inactive is 0 for an active trigger.
    IsActive = rows.Int(r, QStringLiteral("rdb$trigger_inactive")) == 0;
    Loaded = true;
}

void TSQLTrigger::Assign(const TSQLObject* Other)
{
    // The base members are already copied when the cast fails and bad_cast is raised.
    TSQLObject::Assign(Other);
    const auto* other = dynamic_cast<const TSQLTrigger*>(Other);
    if (!other)
        throw std::bad_cast();
    IsActive = other->IsActive;
    TriggerSequence = other->TriggerSequence;
    TriggerStyle = other->TriggerStyle;
    TableName = other->TableName;
    // A copy without its events or its database-trigger type would be written as another trigger;
    // a local variable without its character set would change type.
    UTStyles = other->UTStyles;
    DBTriggerType = other->DBTriggerType;
    StoredSource = other->StoredSource;
    LocalParameters.Assign(other->LocalParameters);
}

void TSQLTrigger::SaveToXML(TqelXMLNode* Node) const
{
    TSQLObject::SaveToXML(Node);
    LocalParameters.SaveToXML(Node->AddChild(QStringLiteral("LocalParameters"), QVariant()));
    Node->AddAttribute(QStringLiteral("IsActive"), IsActive);
    Node->AddAttribute(QStringLiteral("TriggerStyle"), int(TriggerStyle));
    Node->AddAttribute(QStringLiteral("TriggerSequence"), TriggerSequence);
    Node->AddAttribute(QStringLiteral("TableName"), TableName);
    if (DBTriggerType != 0)
        Node->AddAttribute(QStringLiteral("DBTriggerType"), QString::number(DBTriggerType));
    if (!UTStyles.isEmpty()) {
        TqelXMLNode* styles = Node->AddChild(QStringLiteral("UTStyles"), QVariant());
        // Each of the six styles is stored as a boolean attribute, Style0 to Style5.
        for (int style = 0; style <= 5; ++style)
            styles->AddAttribute(QStringLiteral("Style") + QString::number(style), UTStyles.contains(style));
    }
    StoredSource.SaveToXML(Node);
}

void TSQLTrigger::LoadFromXML(TqelXMLNode* Node)
{
    TSQLObject::LoadFromXML(Node);
    LocalParameters.Clear();
    if (TqelXMLNode* locals = Node->FindChild(QStringLiteral("LocalParameters")))
        LocalParameters.LoadFromXML(locals);
    IsActive = Node->GetAttributeValue(QStringLiteral("IsActive"), false).toBool();
    TriggerStyle = quint8(Node->GetAttributeValue(QStringLiteral("TriggerStyle"), 0).toInt());
    TriggerSequence = Node->GetAttributeValue(QStringLiteral("TriggerSequence"), 0).toInt();
    TableName = Node->GetAttributeValue(QStringLiteral("TableName"), QString()).toString();
    DBTriggerType = Node->GetAttributeValue(QStringLiteral("DBTriggerType"), 0).toLongLong();
    UTStyles.clear();
    if (TqelXMLNode* styles = Node->FindChild(QStringLiteral("UTStyles"))) {
        for (int style = 0; style <= 5; ++style)
            if (styles->GetAttributeValue(QStringLiteral("Style") + QString::number(style), false).toBool())
                UTStyles.insert(style);
    }
    // Read last because it takes the LocalParameters and Source loaded before it.
    StoredSource.LoadFromXML(Node, LocalParameters, Source);
}

void TSQLTrigger::LoadFromStream(QIODevice* Stream)
{
    // The stream form reads no UTStyles, DBTriggerType or StoredSource, so those keep their
    // current values.
    TSQLObject::LoadFromStream(Stream);
    LocalParameters.LoadFromStream(Stream);
    IsActive = ReadStreamInteger(*Stream) != 0;
    TriggerStyle = quint8(ReadStreamInteger(*Stream));
    TriggerSequence = ReadStreamInteger(*Stream);
    TableName = ReadStreamString(*Stream);
}
