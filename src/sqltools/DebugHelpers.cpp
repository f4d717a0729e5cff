#include "DebugHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QUrl>
#include <cerrno>
#include <signal.h>

#include "core/DBList.h"
#include "core/Dialogs.h"
#include "core/Options.h"
#include "platform/clx/IniFiles.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"

namespace {

const char* const kHelpersFileName = ".kestrin_debug_helpers";

// Helpers of the sessions running in this process: "key|NAME". Databases may be opened on a worker
// (the comparer connects on its own thread), so the set is locked.
QMutex& LiveLock()
{
    static QMutex lock;
    return lock;
}

QSet<QString>& Live()
{
    static QSet<QString> live;
    return live;
}

QString LiveName(const QString& databaseKey, const QString& procedure)
{
    return databaseKey + QLatin1Char('|') + procedure.toUpper();
}

// A section name that the INI file keeps apart and whole: "[", "]", "=" and line breaks of a path are
// percent-encoded.
QString SectionOf(const QString& databaseKey)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(databaseKey, "/\\:|. -_"));
}

// The owner of an entry: the process that wrote it down, on this machine.
QString ThisProcess()
{
    return QString::number(QCoreApplication::applicationPid()) + QLatin1Char('@') + QSysInfo::machineHostName();
}

// Only names of the debugger's own helpers are acted on: the file is the user's and may have been
// edited, and the name goes into a DROP statement.
bool IsHelperName(const QString& name)
{
    static const QRegularExpression form(QStringLiteral("^MMM\\$[0-9]{1,6}$"));
    return form.match(name).hasMatch();
}

bool ProcedureExists(TIBDatabase& db, TIBTransaction& tr, const QString& name)
{
    TIBSQL q(&db);
    q.SetTransaction(&tr);
    q.SetSQL(QStringLiteral("select 1 from rdb$procedures where rdb$procedure_name = :name"));
    q.Prepare();
    q.ParamByName(QStringLiteral("name")).SetAsString(name);
    q.ExecQuery();
    const bool found = !q.Eof();
    q.Close();
    return found;
}

} // namespace

QString TDebugHelperRegistry::DefaultFileName()
{
    const QString folder = UserConfigDir();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QLatin1String(kHelpersFileName));
}

TDebugHelperRegistry::TDebugHelperRegistry(const QString& fileName)
    : m_fileName(fileName)
{
}

QString TDebugHelperRegistry::DatabaseKey(TIBDatabase& database)
{
    TIBTransaction tr(&database);
    tr.SetParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    tr.StartTransaction();
    try {
        TIBSQL q(&database);
        q.SetTransaction(&tr);
        q.SetSQL(QStringLiteral("select mon$database_name, mon$creation_date from mon$database"));
        q.ExecQuery();
        const QString key = q.Field(0).AsString().trimmed() + QLatin1Char('|') + q.Field(1).AsString();
        q.Close();
        tr.Commit();
        return key;
    } catch (const EIBError&) {
        if (tr.Active())
            tr.Rollback();
        throw;
    }
}

void TDebugHelperRegistry::Remember(const QString& databaseKey, const QString& procedure)
{
    if (m_fileName.isEmpty())
        return;
    {
        QMutexLocker lock(&LiveLock());
        Live().insert(LiveName(databaseKey, procedure));
    }
    TMemIniFile ini(m_fileName);
    ini.WriteString(SectionOf(databaseKey), procedure.toUpper(), ThisProcess());
    ini.UpdateFile();
}

void TDebugHelperRegistry::Forget(const QString& databaseKey, const QString& procedure)
{
    if (m_fileName.isEmpty())
        return;
    SessionEnded(databaseKey, procedure);
    TMemIniFile ini(m_fileName);
    const QString section = SectionOf(databaseKey);
    if (!ini.ValueExists(section, procedure.toUpper()))
        return;
    ini.DeleteKey(section, procedure.toUpper());
    if (ini.ReadSection(section).isEmpty())
        ini.EraseSection(section);
    ini.UpdateFile();
}

void TDebugHelperRegistry::SessionEnded(const QString& databaseKey, const QString& procedure)
{
    QMutexLocker lock(&LiveLock());
    Live().remove(LiveName(databaseKey, procedure));
}

QStringList TDebugHelperRegistry::Remembered(const QString& databaseKey) const
{
    if (m_fileName.isEmpty())
        return {};
    return TMemIniFile(m_fileName).ReadSection(SectionOf(databaseKey));
}

bool TDebugHelperRegistry::UsedByARunningSession(const QString& databaseKey, const QString& procedure,
                                                 const QString& owner) const
{
    if (owner == ThisProcess()) {
        QMutexLocker lock(&LiveLock());
        return Live().contains(LiveName(databaseKey, procedure));
    }
    const qsizetype at = owner.indexOf(QLatin1Char('@'));
    bool ok = false;
    const qint64 pid = owner.left(at).toLongLong(&ok);
    // Another machine's workbench (a settings folder shared over the network): only it can tell.
    if (!ok || at < 0 || owner.mid(at + 1) != QSysInfo::machineHostName())
        return true;
    // Another workbench of this user here: its session may still run while the process lives.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QStringList TDebugHelperRegistry::DropLeftHelpers(TIBDatabase& database)
{
    if (m_fileName.isEmpty() || TMemIniFile(m_fileName).ReadSections().isEmpty())
        return {};
    const QString key = DatabaseKey(database);
    const QString section = SectionOf(key);
    const TMemIniFile ini(m_fileName);
    QStringList messages;
    for (const QString& name : ini.ReadSection(section)) {
        if (!IsHelperName(name) || UsedByARunningSession(key, name, ini.ReadString(section, name, QString())))
            continue;
        TIBTransaction tr(&database);
        tr.StartTransaction();
        try {
            if (ProcedureExists(database, tr, name))
                // Unquoted (a dialect-1 database reads double quotes as a string): the name is a
                // helper's, checked above.
                TIBSQL::ExecuteImmediate(&database, &tr, QByteArray("drop procedure ") + name.toLatin1());
            tr.Commit();
        } catch (const EIBError& e) {
            if (tr.Active())
                tr.Rollback();
            messages << QStringLiteral("The debugger's helper procedure %1 was left in the database by a debug session "
                                       "that ended without its connection, and it could not be dropped:\r\n%2\r\n"
                                       "It is tried again the next time the database is opened; you may also drop it "
                                       "yourself.")
                            .arg(name, e.Message());
            continue;
        }
        Forget(key, name);
    }
    return messages;
}

void InstallDebugHelperCleanup()
{
    SetDatabaseOpenedHook([](int, TIBDatabase& database) {
        QStringList messages;
        try {
            messages = TDebugHelperRegistry().DropLeftHelpers(database);
        } catch (const EIBError& e) {
            messages << QStringLiteral("The debugger's helper procedures left in this database could not be looked "
                                       "for:\r\n")
                            + e.Message();
        } catch (const EMessageError& e) {
            messages << e.Message();
        }
        if (!messages.isEmpty())
            MessageDlg(messages.join(QStringLiteral("\r\n\r\n")), TMsgDlgType::Warning, mbOK);
    });
}

void RemoveDebugHelperCleanup() { SetDatabaseOpenedHook({}); }
