#include "editors/MigrationJournal.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include "core/DBList.h"
#include "core/DataM.h"
#include "core/Dialogs.h"
#include "core/Options.h"
#include "platform/clx/MessageError.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"
#include "script/KSNScript.h"

std::function<void(const QString& object)> TMigrationJournal::BeforeStep;

namespace {

const QString kPrefix = QStringLiteral(".kestrin_unfinished_");
const QString kCaption = QStringLiteral("Unfinished table change");

QString ModeName(TMigrationJournal::TMode m)
{
    return m == TMigrationJournal::TMode::Finish ? QStringLiteral("finish") : QStringLiteral("undo");
}

} // namespace

QString TMigrationJournal::FileFor(const QString& Database)
{
    const QString folder = UserConfigDir();
    if (folder.isEmpty())
        return QString();
    // Readable, and apart from every other database whatever characters their names share.
    QString readable = QFileInfo(Database).fileName();
    readable.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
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
    if (file.isEmpty() || !QFile::exists(file))
        return false;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw EMessageError("The unfinished table change in " + file + " cannot be read: " + f.errorString());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (!doc.isObject())
        throw EMessageError("The unfinished table change in " + file + " cannot be read: " + error.errorString());
    const QJsonObject o = doc.object();
    Database = o.value("database").toString();
    Fields.clear();
    for (const QJsonValue& v : o.value("fields").toArray())
        Fields.append(v.toString());
    Header = o.value("header").toString();
    Started = o.value("started").toString();
    Process = o.value("process").toInteger();
    CutOffAt = o.value("cutOffAt").toString();
    Mode = o.value("mode").toString() == ModeName(TMode::Finish) ? TMode::Finish : TMode::Undo;
    Steps.clear();
    for (const QJsonValue& v : o.value("steps").toArray()) {
        const QJsonObject s = v.toObject();
        Steps.append(TStep{s.value("object").toString(), s.value("text").toString(), s.value("underWay").toBool()});
    }
    TriggersBack = o.value("triggersBack").toString();
    return true;
}

void TMigrationJournal::Save() const
{
    const QString file = FileFor(Database);
    if (file.isEmpty())
        throw EMessageError(QStringLiteral("There is no settings folder to keep the way back of the change in."));
    QJsonArray fields, steps;
    for (const QString& f : Fields)
        fields.append(f);
    for (const TStep& s : Steps)
        steps.append(QJsonObject{{"object", s.Object}, {"text", s.Text}, {"underWay", s.UnderWay}});
    const QJsonObject o{{"database", Database}, {"fields", fields},         {"header", Header},
                        {"started", Started},   {"cutOffAt", CutOffAt},     {"mode", ModeName(Mode)},
                        {"steps", steps},       {"triggersBack", TriggersBack},
                        {"process", QCoreApplication::applicationPid()}};
    // Written whole under another name, synced and renamed into place: a crash meanwhile leaves the
    // file as it was before this step, never half of it.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(o).toJson()) < 0 || !f.commit())
        throw EMessageError("The way back of the change cannot be written to " + file + ": " + f.errorString());
}

void TMigrationJournal::Remove() const
{
    const QString file = FileFor(Database);
    if (!file.isEmpty() && QFile::exists(file) && !QFile::remove(file))
        throw EMessageError("The file " + file + " of the finished table change cannot be removed.");
}

bool TMigrationJournal::RunsElsewhere() const
{
    if (Process <= 0 || Process == QCoreApplication::applicationPid())
        return false;
    // A process of another program that got the number since is no run.
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(Process)).symLinkTarget();
    return !exe.isEmpty() && exe == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
}

QStringList TMigrationJournal::Tables() const
{
    QStringList out;
    for (const QString& f : Fields) {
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
    if (!TriggersBack.isEmpty())
        s += "/* update triggers */\r\n" + TriggersBack;
    return s;
}

QString TMigrationJournal::Description() const
{
    QString text = "A change of the fields " + Fields.join(", ") + " with \"Keep data\", begun " + Started +
                   ", was cut off before its end (the program ended, or the connection was lost) at\r\n- " +
                   CutOffAt + "\r\n";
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
    TKSNScript script(dm->Query->Database());
    script.SetTransaction(dm->IBTran);
    script.SetUseExistingDBConnection(true);
    script.SetParamCheck(false);
    script.SetShowParams(false);
    script.SetUseComment(false);
    int errors = 0;
    script.OnProcessStatement = [&](const QByteArray& line, int) { result.Log += "\r\n" + QString::fromUtf8(line); };
    script.OnError = [&](const QString& text) {
        ++errors;
        result.Log += "\r\n/* Error:\r\n" + QString(text).replace("*/", "* /") + "\r\n*/";
    };
    auto run = [&](const QString& text) {
        errors = 0;
        script.Terminated = false;
        script.SetScriptText((Header + text).toUtf8());
        try {
            script.InitExecution(false);
            script.ExecuteScript();
        } catch (const std::exception& e) {
            const auto* ib = dynamic_cast<const EIBError*>(&e);
            script.OnError(ib ? ib->Message() : QString::fromUtf8(e.what()));
        }
        TIBTransaction* tr = dm->IBTran;
        try {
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
            if (ConnectionLost(dm->Query->Database())) {
                result.Lost = true;
                left += Steps.mid(i);
                break;
            }
            // The step under way may not have run: its undo then finds nothing to undo.
            if (!step.UnderWay) {
                left.append(step);
                result.Failed.append(step.Object);
            }
        }
        // What went through leaves the file at once: a second break-off does not run it twice.
        TMigrationJournal rest = *this;
        rest.Steps = left + Steps.mid(i + 1);
        rest.Save();
    }
    Steps = left;
    if (!result.Lost && !TriggersBack.isEmpty() && run(TriggersBack))
        TriggersBack.clear();
    if (!TriggersBack.isEmpty() && !result.Lost)
        result.Failed.append(QStringLiteral("update triggers"));
    result.Done = !result.Lost && result.Failed.isEmpty();
    if (result.Done)
        Remove();
    else
        Save();
    return result;
}

bool ConnectionLost(TIBDatabase* db)
{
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
    if (!Table.isEmpty() && !journal.Tables().contains(Table))
        return true;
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
    DM()->SelectDatabase(DBIndex);
    TMigrationJournal::TRecovery r;
    try {
        r = journal.Run();
    } catch (const std::exception& e) {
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
    QString text = r.Lost ? QStringLiteral("The connection to the database was lost.")
                          : "These steps failed:\r\n- " + r.Failed.join("\r\n- ");
    MessageBox(text + "\r\nWhat is left stays in " + TMigrationJournal::FileFor(journal.Database) +
                   "; you are asked again when the database is opened.\r\n" + r.Log,
               kCaption, TMsgDlgType::Error, mbOK);
    return false;
}
