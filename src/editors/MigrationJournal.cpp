/*
 * Keeps the way back of a "Keep data" column change in one JSON file per database under the user's
 * settings folder, and replays it. Save writes the whole journal at once, and Load reads it back
 * only after MissingParts finds every part the program writes. Run executes the steps one by one
 * on the data module's connection, committing each one and saving the file again with only what is
 * left. Verify then reads the system tables through TTableLook to see whether the tables ended as
 * expected, and the file goes only when all of that holds. OfferUnfinishedChange chains these for
 * a registered database: load, check for a live run elsewhere, ask, run, report.
 */
#include "editors/MigrationJournal.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

#include "core/DBList.h"
#include "core/DataM.h"
#include "core/Dialogs.h"
#include "core/Options.h"
#include "editors/MigrationTools.h"
#include "model/ScriptModel.h"
#include "platform/clx/MessageError.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"
#include "script/KSNScript.h"

// Empty unless a test sets it; Run calls it with each step's object before that step's statements
// execute.
std::function<void(const QString& object)> TMigrationJournal::BeforeStep;

namespace {

const QString kPrefix = QStringLiteral(".kestrin_unfinished_");
const QString kCaption = QStringLiteral("Unfinished table change");

// Only Finish writes "finish" and everything else writes "undo"; Load reads anything but "finish"
// as Undo, after MissingParts has refused other values.
QString ModeName(TMigrationJournal::TMode m)
{
    return m == TMigrationJournal::TMode::Finish ? QStringLiteral("finish") : QStringLiteral("undo");
}

// Items that are not strings become empty strings, and a value that is not an array gives an empty
// list.
QStringList Strings(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& item : v.toArray())
        out.append(item.toString());
    return out;
}

// "table.column", both named.
bool IsFieldName(const QJsonValue& v)
{
    // The dot must be neither first nor last, so ".C" and "T." are refused; "T.C" has its dot at 1
    // with size 3, and 1 < 2 holds.
    const QString f = v.toString();
    const qsizetype dot = f.indexOf('.');
    return v.isString() && dot > 0 && dot < f.size() - 1;
}

// What a file lacks of what the program writes, in words; empty when it has it all.
QStringList MissingParts(const QJsonObject& o, const QString& Database)
{
    // Each failed check adds one phrase, and the checks are independent, so one file can lack
    // several parts and Load lists them all.
    QStringList lacks;
    // The recorded database must equal the one asked for exactly; an empty value and a different
    // one get different wording.
    if (o.value("database").toString() != Database)
        lacks.append(o.value("database").toString().isEmpty() ? QStringLiteral("the database")
                                                               : QStringLiteral("this database (it names another)"));
    const QJsonArray fields = o.value("fields").toArray();
    // An empty fields array fails like a malformed entry, since a journal must name at least one
    // changed column.
    if (fields.isEmpty() || !std::all_of(fields.begin(), fields.end(), IsFieldName))
        lacks.append(QStringLiteral("the changed fields"));
    const QString mode = o.value("mode").toString();
    if (mode != ModeName(TMigrationJournal::TMode::Undo) && mode != ModeName(TMigrationJournal::TMode::Finish))
        lacks.append(QStringLiteral("what its statements do (undo or finish)"));
    // The way back of a run cut off before its first change has no step: what matters is that the
    // file says so, and the tables are looked at after it.
    const QJsonArray steps = o.value("steps").toArray();
    // all_of over an empty array is true, so an empty steps array passes here; only a step without
    // an object or text fails.
    const bool stepsWhole = std::all_of(steps.begin(), steps.end(), [](const QJsonValue& s) {
        return s.isObject() && !s.toObject().value("object").toString().trimmed().isEmpty() &&
               !s.toObject().value("text").toString().trimmed().isEmpty();
    });
    // isArray separates an absent key, which toArray turned into an empty passing array, from a
    // present empty one.
    if (!o.value("steps").isArray() || !stepsWhole)
        lacks.append(QStringLiteral("the steps (each with what it works on and its statements)"));
    // The header runs before every step, and the steps use the "^" terminator, so a header without
    // SET TERM is refused; only the presence of those words is checked.
    if (!o.value("header").toString().contains(QLatin1String("SET TERM"), Qt::CaseInsensitive))
        lacks.append(QStringLiteral("the statements the steps run after (dialect and terminator)"));
    return lacks;
}

} // namespace

QString TMigrationJournal::FileFor(const QString& Database)
{
    // Without a settings folder there is nowhere to keep the file, and callers read the empty path
    // as no journal.
    const QString folder = UserConfigDir();
    if (folder.isEmpty())
        return QString();
    // Readable, and apart from every other database whatever characters their names share.
    QString readable = QFileInfo(Database).fileName();
    // Example: "/data/My DB.fdb" gives the readable part "My_DB.fdb".
    readable.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    // Twelve hex digits of the SHA-1 of the full registered string keep two databases apart even
    // when their readable parts match after the 60-character cut.
    const QByteArray hash = QCryptographicHash::hash(Database.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QDir(folder).filePath(kPrefix + readable.left(60) + "_" + QString::fromLatin1(hash) + ".json");
}

bool TMigrationJournal::Exists(const QString& Database)
{
    const QString file = FileFor(Database);
    return !file.isEmpty() && QFile::exists(file);
}

bool TMigrationJournal::Load(const QString& DatabaseName)
{
    const QString file = FileFor(DatabaseName);
    // Returning false means only that no file exists; every other problem throws.
    if (file.isEmpty() || !QFile::exists(file))
        return false;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw EMessageError("The unfinished table change in " + file + " cannot be read: " + f.errorString());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    // A document that parses but is not an object, such as an array, is refused here as well.
    if (!doc.isObject())
        throw EMessageError("The unfinished table change in " + file + " cannot be read: " + error.errorString());
    const QJsonObject o = doc.object();
    // A file without what the program writes would otherwise pass for a way back with nothing left to
    // do, and an empty way back for a finished one.
    const QStringList lacks = MissingParts(o, DatabaseName);
    if (!lacks.isEmpty())
        throw EMessageError("The unfinished table change in " + file + " cannot be used: it lacks " +
                            lacks.join(", ") + ". Nothing was run, and the file stays where it is: see to the "
                            "tables by hand, then remove the file.");
    // The members are overwritten only after every check has passed, so a Load that throws leaves
    // the object as it was.
    Database = o.value("database").toString();
    Fields = Strings(o.value("fields"));
    NewFields = Strings(o.value("newFields"));
    Header = o.value("header").toString();
    Started = o.value("started").toString();
    // A missing process reads as 0, which RunsElsewhere treats as no other run.
    Process = o.value("process").toInteger();
    CutOffAt = o.value("cutOffAt").toString();
    Mode = o.value("mode").toString() == ModeName(TMode::Finish) ? TMode::Finish : TMode::Undo;
    // Cleared first, so loading into a journal already in use does not append to its old steps.
    Steps.clear();
    for (const QJsonValue& v : o.value("steps").toArray()) {
        const QJsonObject s = v.toObject();
        // A missing underWay reads as false.
        Steps.append(TStep{s.value("object").toString(), s.value("text").toString(), s.value("underWay").toBool()});
    }
    TriggersBack = o.value("triggersBack").toString();
    StepsRun = Strings(o.value("stepsRun"));
    return true;
}

void TMigrationJournal::Save() const
{
    // The file name comes from Database, so a journal needs Database set before Save; the copies
    // Run saves keep it.
    const QString file = FileFor(Database);
    if (file.isEmpty())
        throw EMessageError(QStringLiteral("There is no settings folder to keep the way back of the change in."));
    QJsonArray fields, newFields, steps;
    for (const QString& f : Fields)
        fields.append(f);
    for (const QString& f : NewFields)
        newFields.append(f);
    for (const TStep& s : Steps)
        steps.append(QJsonObject{{"object", s.Object}, {"text", s.Text}, {"underWay", s.UnderWay}});
    // process is this process's id, not the loaded Process, so a recovery that saves claims the
    // file for itself.
    const QJsonObject o{{"database", Database}, {"fields", fields},         {"header", Header},
                        {"started", Started},   {"cutOffAt", CutOffAt},     {"mode", ModeName(Mode)},
                        {"steps", steps},       {"triggersBack", TriggersBack},
                        {"newFields", newFields}, {"stepsRun", QJsonArray::fromStringList(StepsRun)},
                        {"process", QCoreApplication::applicationPid()}};
    // Written whole under another name, synced and renamed into place: a crash meanwhile leaves the
    // file as it was before this step, never half of it.
    QSaveFile f(file);
    // Set before anything goes in, also over a file of an older version that others could read.
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        f.write(QJsonDocument(o).toJson()) < 0 || !f.commit())
        throw EMessageError("The way back of the change cannot be written to " + file + ": " + f.errorString());
}

void TMigrationJournal::Remove() const
{
    const QString file = FileFor(Database);
    // A file that is already gone is no error; only an existing file that stays throws.
    if (!file.isEmpty() && QFile::exists(file) && !QFile::remove(file))
        throw EMessageError("The file " + file + " of the finished table change cannot be removed.");
}

bool TMigrationJournal::RunsElsewhere() const
{
    // A process of 0 (none recorded) is never another run, and neither is this one, whose id Run's
    // saves write into the file.
    if (Process <= 0 || Process == QCoreApplication::applicationPid())
        return false;
    // A process of another program that got the number since is no run.
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(Process)).symLinkTarget();
    // The executable behind the id is read from /proc, so where that link cannot be read the
    // target is empty and the run does not count as elsewhere.
    return !exe.isEmpty() && exe == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
}

QStringList TMigrationJournal::Tables() const
{
    QStringList out;
    for (const QString& f : Fields) {
        // Each table is the text before the field's first dot, kept once in first-seen order: A.X,
        // B.Y, A.Z gives A, B.
        const QString t = f.left(f.indexOf('.'));
        if (!out.contains(t))
            out.append(t);
    }
    return out;
}

QString TMigrationJournal::Script() const
{
    QString s = Header;
    for (const TStep& step : Steps)
        s += "/* " + QString(step.Object).replace("*/", "* /") + (step.UnderWay ? " (may not have run)" : "") +
             " */\r\n" + step.Text + "\r\n";
    // Trigger reactivation comes last, as Run runs it after the steps.
    if (!TriggersBack.isEmpty())
        s += "/* update triggers */\r\n" + TriggersBack;
    return s;
}

QString TMigrationJournal::Description() const
{
    QString text = "A change of the fields " + Fields.join(", ") + " with \"Keep data\", begun " + Started +
                   ", was cut off before its end (the program ended, or the connection was lost) at\r\n- " +
                   CutOffAt + "\r\n";
    // In Finish mode the tables are not named, since only drops were left.
    if (Mode == TMode::Finish)
        return text + "Everything but the drop of the old fields had been done. These statements finish the change:";
    return text + "The tables " + Tables().join(", ") +
           " may lack objects that depend on these fields, or hold their temporary fields. These statements put "
           "them back as they were, with their values:";
}

TMigrationJournal::TRecovery TMigrationJournal::Run()
{
    TRecovery result;
    TDM* dm = DM();
    // The script uses the data module's connection and transaction, which is why
    // OfferUnfinishedChange selects the database first.
    TKSNScript script(dm->Query->Database());
    script.SetTransaction(dm->IBTran);
    script.SetUseExistingDBConnection(true);
    script.SetParamCheck(false);
    script.SetShowParams(false);
    script.SetUseComment(false);
    int errors = 0;
    // The statements go in the connection's character set, as the wizard's run sent them.
    script.OnProcessStatement = [&](const QByteArray& line, int) { result.Log += "\r\n" + script.Database()->Decode(line); };
    // Errors are counted, and the count decides commit or rollback in run below.
    script.OnError = [&](const QString& text) {
        ++errors;
        result.Log += "\r\n/* Error:\r\n" + QString(text).replace("*/", "* /") + "\r\n*/";
    };
    // Runs the header plus one text as its own unit of work; true only when no statement and no
    // commit or rollback failed.
    auto run = [&](const QString& text) {
        // The counter and Terminated are reset on each call, so one failed step does not mark the
        // next one as failed.
        errors = 0;
        script.Terminated = false;
        try {
            script.SetScriptText(script.Database()->EncodeStatement(Header + text, 1, true));
            script.InitExecution(false);
            script.ExecuteScript();
        } catch (const std::exception& e) {
            const auto* ib = dynamic_cast<const EIBError*>(&e);
            script.OnError(ib ? ib->Message() : QString::fromUtf8(e.what()));
        }
        TIBTransaction* tr = dm->IBTran;
        try {
            // After any error the transaction is rolled back, so a step that ran partly leaves
            // none of its work committed.
            if (tr->Active())
                errors == 0 ? tr->Commit() : tr->Rollback();
        } catch (const EIBError& e) {
            ++errors;
            result.Log += "\r\n/* Error:\r\n" + e.Message() + "\r\n*/";
        }
        return errors == 0;
    };
    QList<TStep> left;
    for (int i = 0; i < Steps.size(); ++i) {
        const TStep step = Steps[i];
        if (BeforeStep)
            BeforeStep(step.Object);
        if (!run(step.Text)) {
            // On a lost connection this step and all after it stay, and no further step is tried.
            if (ConnectionLost(dm->Query->Database())) {
                result.Lost = true;
                left += Steps.mid(i);
                break;
            }
            // The step under way may not have run: its undo then finds nothing to undo.
            if (!step.UnderWay) {
                // Failed steps stay in their order in left and are named in Failed; the loop goes
                // on with the next step.
                left.append(step);
                result.Failed.append(step.Object);
            }
        }
        // A step counts as run when it went through, or when it was the step under way and failed;
        // StepsRun keeps its object once, for Verify in a later recovery.
        if (!left.contains(step) && !StepsRun.contains(step.Object))
            StepsRun.append(step.Object);
        // What went through leaves the file at once: a second break-off does not run it twice.
        TMigrationJournal rest = *this;
        // The saved copy holds the failed steps so far plus those not yet tried: with steps A, B,
        // C and B failing, the file holds B, C after B and just B after C.
        rest.Steps = left + Steps.mid(i + 1);
        rest.Save();
    }
    Steps = left;
    // Making the triggers active again may be repeated: they stay in the file until the tables are back.
    if (!result.Lost && !TriggersBack.isEmpty() && !run(TriggersBack))
        result.Failed.append(QStringLiteral("update triggers"));
    // Verify runs only when every step and the triggers went through, since otherwise the tables
    // are known not to be right yet.
    if (!result.Lost && result.Failed.isEmpty()) {
        try {
            result.Found = Verify();
        } catch (const std::exception& e) {
            const auto* ib = dynamic_cast<const EIBError*>(&e);
            // Being unable to read the tables counts as a finding, so the file stays.
            result.Found.append("The tables could not be looked at: " + (ib ? ib->Message() : QString::fromUtf8(e.what())));
        }
    }
    result.Done = !result.Lost && result.Failed.isEmpty() && result.Found.isEmpty();
    // On success the file is removed; otherwise it is saved again with the steps left, StepsRun
    // and this process as owner.
    if (result.Done)
        Remove();
    else
        Save();
    return result;
}

QStringList TMigrationJournal::ActivatedTriggers(const QString& Text)
{
    // Captures a quoted name, which may contain doubled quotes, or an unquoted run of characters
    // other than spaces and quotes; ALTER TRIGGER x INACTIVE does not match.
    static const QRegularExpression statement(QStringLiteral(R"(ALTER\s+TRIGGER\s+("(?:[^"]|"")+"|[^\s"]+)\s+ACTIVE\b)"),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (auto m = statement.globalMatch(Text); m.hasNext();) {
        // UnquoteScriptName turns the captured text into the stored name; each name is kept once,
        // in first-seen order.
        const QString name = UnquoteScriptName(m.next().captured(1));
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

namespace {

// Reads the system tables on the data module's database in a transaction of its own, rolled back.
class TTableLook {
public:
    // Its own transaction keeps these reads apart from the data module's transaction, which Run
    // commits or rolls back.
    TTableLook() : m_tr(DM()->Query->Database()), m_q(DM()->Query->Database())
    {
        m_tr.StartTransaction();
        m_q.SetTransaction(&m_tr);
    }
    ~TTableLook()
    {
        try {
            if (m_tr.Active())
                m_tr.Rollback();
        } catch (const std::exception&) {
            // Only read: a rollback that fails loses nothing.
        }
    }
    TTableLook(const TTableLook&) = delete;
    TTableLook& operator=(const TTableLook&) = delete;

    // The first column of the first row; empty when there is none. Values go as :P0, :P1 ...
    QString Value(const QString& Sql, const QStringList& Values)
    {
        m_q.SetSQL(Sql);
        for (int i = 0; i < Values.size(); ++i)
            m_q.ParamByName(QStringLiteral("P%1").arg(i)).SetAsString(Values[i]);
        m_q.ExecQuery();
        // No row, NULL and a blank value all give empty, which Any reads as not found.
        const QString v = m_q.Eof() || m_q.Field(0).IsNull() ? QString() : m_q.Field(0).AsString().trimmed();
        m_q.Close();
        return v;
    }
    // True only for a non-empty value, which is why the lookups select the constant 1.
    bool Any(const QString& Sql, const QStringList& Values) { return !Value(Sql, Values).isEmpty(); }
    bool HasTable(const QString& Table)
    {
        return Any(QStringLiteral("select 1 from rdb$relations where rdb$relation_name = :P0"), {Table});
    }
    bool HasField(const QString& Table, const QString& Field)
    {
        return Any(QStringLiteral("select 1 from rdb$relation_fields where rdb$relation_name = :P0 and "
                                  "rdb$field_name = :P1"),
                   {Table, Field});
    }

private:
    TIBTransaction m_tr;
    TIBSQL m_q;
};

// The query that finds an object of a kind a step names ("name (kind)"); empty for kinds not looked for.
QString ObjectQuery(const QString& Kind)
{
    // Every constraint kind shares rdb$relation_constraints and both package kinds share
    // rdb$packages; kinds missing here, such as "computed field", give an empty query and are not
    // looked for.
    static const QMap<QString, QString> queries{
        {"view", "select 1 from rdb$relations where rdb$relation_name = :P0 and rdb$view_blr is not null"},
        {"trigger", "select 1 from rdb$triggers where rdb$trigger_name = :P0"},
        {"procedure", "select 1 from rdb$procedures where rdb$procedure_name = :P0"},
        {"index", "select 1 from rdb$indices where rdb$index_name = :P0"},
        {"expression index", "select 1 from rdb$indices where rdb$index_name = :P0"},
        {"check", "select 1 from rdb$relation_constraints where rdb$constraint_name = :P0"},
        {"primary key", "select 1 from rdb$relation_constraints where rdb$constraint_name = :P0"},
        {"foreign key", "select 1 from rdb$relation_constraints where rdb$constraint_name = :P0"},
        {"unique constraint", "select 1 from rdb$relation_constraints where rdb$constraint_name = :P0"},
        {"function", "select 1 from rdb$functions where rdb$function_name = :P0"},
        {"package", "select 1 from rdb$packages where rdb$package_name = :P0"},
        {"package body", "select 1 from rdb$packages where rdb$package_name = :P0"},
    };
    return queries.value(Kind);
}

} // namespace

QStringList TMigrationJournal::Verify() const
{
    QStringList found;
    TTableLook look;
    const QStringList tables = Tables();
    // Every table of the changed fields must exist.
    for (const QString& t : tables)
        if (!look.HasTable(t))
            found.append("The table " + t + " is not there.");
    for (int i = 0; i < Fields.size(); ++i) {
        const QString table = Fields[i].left(Fields[i].indexOf('.'));
        const QString field = Fields[i].mid(Fields[i].indexOf('.') + 1);
        // A missing table was already reported, so its fields are skipped rather than reported
        // again.
        if (!tables.contains(table) || !look.HasTable(table))
            continue;
        // Undone, a field has its old name again; finished, the name it was changed to.
        const QString name = Mode == TMode::Undo ? field : NewFields.value(i).mid(NewFields.value(i).indexOf('.') + 1);
        // Undoing T.A looks for A, and finishing with NewFields T.B looks for B; an empty name
        // skips this check, and only the names set aside are looked for.
        if (!name.isEmpty() && !look.HasField(table, name))
            found.append("The table " + table + " has no field " + name + ".");
        // Neither the temporary name nor the kept-aside name may remain, unless it is the very
        // name expected.
        for (const QString& aside : {TMigrator::TempName(field), TMigrator::KeepName(field)})
            if (aside != name && look.HasField(table, aside))
                found.append("The table " + table + " still has the field " + aside + ".");
    }
    // Step objects read "name (kind)" with a lowercase kind: "IDX_A (index)" gives the name IDX_A
    // and the kind index.
    static const QRegularExpression named(QStringLiteral(R"(^(.+) \(([a-z ]+)\)$)"));
    // Objects of steps run in earlier recoveries are checked along with the steps still in the
    // journal.
    QStringList objects = StepsRun;
    for (const TStep& step : Steps)
        objects.append(step.Object);
    for (const QString& object : objects) {
        const auto m = named.match(object);
        if (!m.hasMatch()) {
            // A part of a table is named by the table ("update triggers" by no object).
            if (!tables.contains(object) && !object.contains(' ') && !look.HasTable(object))
                found.append("The table " + object + " is not there.");
            continue;
        }
        const QString name = m.captured(1), kind = m.captured(2);
        if (kind == QLatin1String("computed field")) {
            // A computed field counts as found when any of the changed tables has it.
            if (!std::any_of(tables.begin(), tables.end(), [&](const QString& t) { return look.HasField(t, name); }))
                found.append("The computed field " + name + " is not there.");
            continue;
        }
        const QString query = ObjectQuery(kind);
        if (!query.isEmpty() && !look.Any(query, {name}))
            found.append("The " + kind + " " + name + " is not there.");
    }
    for (const QString& t : ActivatedTriggers(TriggersBack)) {
        // coalesce turns a NULL flag into 0, so only an empty result means the trigger is missing.
        const QString inactive =
            look.Value(QStringLiteral("select coalesce(rdb$trigger_inactive, 0) from rdb$triggers where "
                                      "rdb$trigger_name = :P0"),
                       {t});
        if (inactive.isEmpty())
            found.append("The trigger " + t + " is not there.");
        else if (inactive != QLatin1String("0"))
            found.append("The trigger " + t + " is inactive.");
    }
    // The same finding can come from several checks, such as a missing table named by both Fields
    // and a step, so duplicates are dropped.
    found.removeDuplicates();
    return found;
}

bool ConnectionLost(TIBDatabase* db)
{
    // A null or disconnected database counts as lost; otherwise a trivial query in its own
    // transaction probes the server, and any exception means lost.
    if (!db || !db->Connected())
        return true;
    try {
        TIBTransaction tr(db);
        tr.StartTransaction();
        TIBSQL q(db);
        q.SetTransaction(&tr);
        q.SetSQL(QStringLiteral("select 1 from rdb$database"));
        q.ExecQuery();
        q.Close();
        tr.Rollback();
        return false;
    } catch (const std::exception&) {
        return true;
    }
}

bool OfferUnfinishedChange(int DBIndex, const QString& Table)
{
    TDBList* list = DBList();
    // Without a valid entry there is no journal to offer, so nothing counts as left.
    if (!list || DBIndex < 0 || DBIndex >= list->Count())
        return true;
    TMigrationJournal journal;
    try {
        if (!journal.Load(list->GetDBPath(DBIndex)))
            return true;
    } catch (const EMessageError& e) {
        MessageBox(e.Message(), kCaption, TMsgDlgType::Error, mbOK);
        return false;
    }
    // A journal of other tables is not offered to this table's editor, and that editor may go on.
    if (!Table.isEmpty() && !journal.Tables().contains(Table))
        return true;
    // While another live copy owns the file it is not offered, and false keeps the caller from
    // changing these tables.
    if (journal.RunsElsewhere()) {
        MessageBox("A change of the fields " + journal.Fields.join(", ") + " with \"Keep data\" is under way in "
                   "another running copy of this program (process " + QString::number(journal.Process) +
                   "). Wait for its end before you change these tables.",
                   kCaption, TMsgDlgType::Warning, mbOK);
        return false;
    }
    const QString action =
        journal.Mode == TMigrationJournal::TMode::Finish ? QStringLiteral("Finish the change now?")
                                                          : QStringLiteral("Put the tables back now?");
    const QString later = "\r\n\r\nOtherwise the statements stay in " + TMigrationJournal::FileFor(journal.Database) +
                          " and you are asked again when the database is opened.";
    // The statements go to an area of their own that scrolls: however many there are, the question and
    // Yes/No stay on the screen.
    TMessageRequest ask;
    ask.Text = journal.Description() + "\r\n\r\n" + action + later;
    ask.Details = journal.Script();
    ask.Caption = kCaption;
    ask.Type = TMsgDlgType::Warning;
    ask.Buttons = mbYesNo;
    ask.DefaultButton = mbYes;
    if (MessageBox(ask) != mrYes)
        return false;
    // Run works on the data module's current database, so the registered one is selected first.
    DM()->SelectDatabase(DBIndex);
    TMigrationJournal::TRecovery r;
    try {
        r = journal.Run();
    } catch (const std::exception& e) {
        // Errors that escape Run, such as a failed Save, are shown with their own message.
        const auto* m = dynamic_cast<const EMessageError*>(&e);
        const auto* ib = dynamic_cast<const EIBError*>(&e);
        MessageBox(m ? m->Message() : ib ? ib->Message() : QString::fromUtf8(e.what()), kCaption, TMsgDlgType::Error,
                   mbOK);
        return false;
    }
    if (r.Done) {
        MessageBox(journal.Mode == TMigrationJournal::TMode::Finish
                       ? "The change of the fields " + journal.Fields.join(", ") + " was finished."
                       : "The tables " + journal.Tables().join(", ") + " are back as they were.",
                   kCaption, TMsgDlgType::Information, mbOK);
        return true;
    }
    // Lost comes before Failed and Failed before Found, so the first that applies heads the
    // message, followed by the log.
    QString text = r.Lost              ? QStringLiteral("The connection to the database was lost.")
                   : !r.Failed.isEmpty() ? "These steps failed:\r\n- " + r.Failed.join("\r\n- ")
                                         : "The statements ran, but the tables are not as they should be:\r\n- " +
                                               r.Found.join("\r\n- ");
    MessageBox(text + "\r\nWhat is left stays in " + TMigrationJournal::FileFor(journal.Database) +
                   "; you are asked again when the database is opened.\r\n" + r.Log,
               kCaption, TMsgDlgType::Error, mbOK);
    return false;
}
