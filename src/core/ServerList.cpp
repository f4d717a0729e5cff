/*
 * Keeps two registries in memory, each backed by INI files: the servers the user logs in to, and
 * the backup and restore aliases. Each constructor publishes its object through a process-wide
 * pointer and loads at once, and each destructor saves, so edits made by dialogs in between reach
 * disk only on Save or when the list is freed. Items are owned through unique_ptr, so a pointer
 * from a getter stays valid until that item is deleted, Load runs or the list is freed.
 * SetupConfigService fills a service from the database registry.
 */
#include "ServerList.h"

#include <QSet>
#include <stdexcept>

#include "DBList.h"
#include "Options.h"
#include "RegistryNames.h"
#include "SQLUtils.h"
#include "StoredPassword.h"
#include "platform/clx/IniFiles.h"
#include "platform/ibx/IBServices.h"

namespace {

// Set by the most recent constructor; a destructor clears it only while it still points to that
// object, so freeing an older list never unsets a newer one.
TServerList* g_serverList = nullptr;
TBRAliasList* g_brAliasList = nullptr;

// A given name is used for both reading and writing; an empty one reads from ConfigDir() and
// writes to UserConfigDir(), e.g. TServerList() reads ConfigDir() + ".kestrin_serverlist" and
// saves to UserConfigDir() + ".kestrin_serverlist".
QString ReadName(const QString& given, const char* file)
{
    return given.isEmpty() ? ConfigDir() + QLatin1String(file) : given;
}
QString SaveName(const QString& given, const char* file)
{
    return given.isEmpty() ? UserConfigDir() + QLatin1String(file) : given;
}

// Leaves out the entry at exceptIndex, so renaming an entry to its own name is not reported as a
// clash; -1 leaves out nothing.
template <class List>
QStringList NamesOf(const List& items, int exceptIndex, QString (*name)(const typename List::value_type&))
{
    QStringList names;
    for (int i = 0; i < int(items.size()); ++i)
        if (i != exceptIndex)
            names << name(items[size_t(i)]);
    return names;
}

// Exact, case-sensitive comparison; the first match wins, and -1 means none.
template <class List>
int IndexOfName(const List& items, const QString& name, QString (*get)(const typename List::value_type&))
{
    for (int i = 0; i < int(items.size()); ++i)
        if (get(items[size_t(i)]) == name)
            return i;
    return -1;
}

QString ServerNameOf(const std::unique_ptr<TServerInfo>& s) { return s->ServerName; }
QString BackupNameOf(const std::unique_ptr<TBackupAlias>& a) { return a->Name; }
QString RestoreNameOf(const std::unique_ptr<TRestoreAlias>& a) { return a->Name; }

// An empty reason means the name may be used; any other text becomes the exception message.
void Refuse(const QString& reason)
{
    if (!reason.isEmpty())
        throw std::invalid_argument(reason.toStdString());
}

} // namespace

TServerList* ServerList() { return g_serverList; }
TBRAliasList* BRAliasList() { return g_brAliasList; }

// ---------------------------------------------------------------------------------------------------------

TServerList::TServerList(const QString& fileName)
    : m_fileName(ReadName(fileName, ".kestrin_serverlist")), m_saveFileName(SaveName(fileName, ".kestrin_serverlist"))
{
    g_serverList = this;
    Load();
}

// An exception leaving a destructor would end the program, so a failed save is dropped here.
TServerList::~TServerList()
{
    try {
        Save();
    } catch (...) {
        // Nothing can be shown at the end of the program; the file keeps its previous content.
    }
    if (g_serverList == this)
        g_serverList = nullptr;
}

QString TServerList::CheckName(const QString& serverName, int exceptIndex) const
{
    return SectionNameConflict(serverName, NamesOf(m_items, exceptIndex, ServerNameOf), true);
}

int TServerList::Add(const QString& serverName)
{
    // Throws before anything is appended, so a refused name leaves the list unchanged.
    Refuse(CheckName(serverName));
    auto s = std::make_unique<TServerInfo>();
    s->ServerName = serverName;
    m_items.push_back(std::move(s));
    // The new item is always last: with three servers the result is 3.
    return Count() - 1;
}

TServerInfo* TServerList::Get(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

int TServerList::IndexOf(const QString& serverName) const { return IndexOfName(m_items, serverName, ServerNameOf); }

void TServerList::Delete(int index)
{
    // Erasing frees that TServerInfo, so earlier pointers to it dangle, and later items shift down
    // by one index.
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

void TServerList::Load()
{
    // Replaces the whole list, so unsaved edits are lost.
    m_items.clear();
    TMemIniFile ini(m_fileName);
    QStringList sections = ini.ReadSections();
    // Items end up in case-insensitive alphabetical order of their sections, whatever the order in
    // the file.
    sections.sort(Qt::CaseInsensitive);
    for (const QString& section : sections) {
        auto s = std::make_unique<TServerInfo>();
        s->ServerName = SectionToName(section);
        s->UserName = ini.ReadString(section, QStringLiteral("UserName"), QString());
        // DecipherPassword returns values not in the stored form unchanged, so both plain and
        // enciphered entries load.
        s->UserPassword = DecipherPassword(ini.ReadString(section, QStringLiteral("UserPassword"), QString()));
        s->Protocol = quint8(ini.ReadInteger(section, QStringLiteral("Protocol"), 0));
        // Remembering is derived: an entry that has a password in the file is taken as one whose
        // password is to be kept.
        s->RememberPassword = !s->UserPassword.isEmpty();
        m_items.push_back(std::move(s));
    }
}

void TServerList::Save()
{
    // Sections of servers still listed are kept and overwritten key by key, so other keys in them
    // survive; sections of deleted servers are erased.
    TMemIniFile ini(m_saveFileName);
    QSet<QString> names;
    for (const auto& s : m_items)
        names.insert(s->ServerName);
    for (const QString& section : ini.ReadSections())
        if (!names.contains(SectionToName(section)))
            ini.EraseSection(section);
    for (const auto& s : m_items) {
        const QString section = NameToSection(s->ServerName);
        ini.WriteString(section, QStringLiteral("UserName"), s->UserName);
        // A password the user did not ask to remember never reaches the file.
        ini.WriteString(section, QStringLiteral("UserPassword"),
                        EncipherPassword(s->RememberPassword ? s->UserPassword : QString()));
        ini.WriteInteger(section, QStringLiteral("Protocol"), s->Protocol);
    }
    ini.UpdateFile();
}

// ---------------------------------------------------------------------------------------------------------

TBRAliasList::TBRAliasList(const QString& backupFile, const QString& restoreFile)
    : m_backupFile(ReadName(backupFile, ".kestrin_backupaliases")),
      m_restoreFile(ReadName(restoreFile, ".kestrin_restorealiases")),
      m_backupSave(SaveName(backupFile, ".kestrin_backupaliases")),
      m_restoreSave(SaveName(restoreFile, ".kestrin_restorealiases"))
{
    g_brAliasList = this;
    Load();
}

TBRAliasList::~TBRAliasList()
{
    try {
        Save();
    } catch (...) {
    }
    if (g_brAliasList == this)
        g_brAliasList = nullptr;
}

// Backup and restore names are checked only against their own list, so one name may be used once
// in each.
QString TBRAliasList::CheckBackupAliasName(const QString& name, int exceptIndex) const
{
    return SectionNameConflict(name, NamesOf(m_backup, exceptIndex, BackupNameOf), false);
}

QString TBRAliasList::CheckRestoreAliasName(const QString& name, int exceptIndex) const
{
    return SectionNameConflict(name, NamesOf(m_restore, exceptIndex, RestoreNameOf), false);
}

int TBRAliasList::AddBackupAlias(const QString& name)
{
    Refuse(CheckBackupAliasName(name));
    auto a = std::make_unique<TBackupAlias>();
    a->Name = name;
    m_backup.push_back(std::move(a));
    return BackupAliasCount() - 1;
}

int TBRAliasList::AddRestoreAlias(const QString& name)
{
    Refuse(CheckRestoreAliasName(name));
    auto a = std::make_unique<TRestoreAlias>();
    a->Name = name;
    m_restore.push_back(std::move(a));
    return RestoreAliasCount() - 1;
}

TBackupAlias* TBRAliasList::GetBackupAlias(int index) const
{
    return index >= 0 && index < BackupAliasCount() ? m_backup[size_t(index)].get() : nullptr;
}

TRestoreAlias* TBRAliasList::GetRestoreAlias(int index) const
{
    return index >= 0 && index < RestoreAliasCount() ? m_restore[size_t(index)].get() : nullptr;
}

int TBRAliasList::IndexOfBackupAlias(const QString& name) const { return IndexOfName(m_backup, name, BackupNameOf); }
int TBRAliasList::IndexOfRestoreAlias(const QString& name) const { return IndexOfName(m_restore, name, RestoreNameOf); }

void TBRAliasList::DeleteBackupAlias(int index)
{
    // GetBackupAlias serves as the bounds check; an out-of-range index does nothing.
    if (GetBackupAlias(index))
        m_backup.erase(m_backup.begin() + index);
}

void TBRAliasList::DeleteRestoreAlias(int index)
{
    if (GetRestoreAlias(index))
        m_restore.erase(m_restore.begin() + index);
}

void TBRAliasList::Load()
{
    // Unlike the server list, aliases keep file order and use section names directly as alias
    // names.
    m_backup.clear();
    m_restore.clear();
    const TMemIniFile backup(m_backupFile);
    for (const QString& section : backup.ReadSections()) {
        auto a = std::make_unique<TBackupAlias>();
        a->Name = section;
        a->DatabaseName = backup.ReadString(section, QStringLiteral("DatabaseName"), QString());
        // Files sits on one INI line; DecodeLineBreaks undoes the EncodeLineBreaks applied in
        // Save.
        a->Files = DecodeLineBreaks(backup.ReadString(section, QStringLiteral("Files"), QString()));
        a->Options = quint8(backup.ReadInteger(section, QStringLiteral("Options"), 0));
        a->Verbose = backup.ReadBool(section, QStringLiteral("VerboseOutput"), false);
        m_backup.push_back(std::move(a));
    }
    const TMemIniFile restore(m_restoreFile);
    for (const QString& section : restore.ReadSections()) {
        auto a = std::make_unique<TRestoreAlias>();
        a->Name = section;
        a->DatabaseName = restore.ReadString(section, QStringLiteral("DatabaseName"), QString());
        a->Files = DecodeLineBreaks(restore.ReadString(section, QStringLiteral("Files"), QString()));
        // A missing PageSize key gives 1024, the same as a new TRestoreAlias.
        a->PageSize = restore.ReadInteger(section, QStringLiteral("PageSize"), 1024);
        a->Options = quint8(restore.ReadInteger(section, QStringLiteral("Options"), 0));
        a->Verbose = restore.ReadBool(section, QStringLiteral("VerboseOutput"), false);
        m_restore.push_back(std::move(a));
    }
}

void TBRAliasList::Save()
{
    TMemIniFile backup(m_backupSave);
    // Clearing drops everything read from the save file, so it ends up holding exactly the current
    // aliases.
    backup.Clear();
    for (const auto& a : m_backup) {
        backup.WriteString(a->Name, QStringLiteral("ServerName"), a->ServerName);
        backup.WriteString(a->Name, QStringLiteral("DatabaseName"), a->DatabaseName);
        backup.WriteString(a->Name, QStringLiteral("Files"), EncodeLineBreaks(a->Files));
        backup.WriteInteger(a->Name, QStringLiteral("Options"), a->Options);
        backup.WriteBool(a->Name, QStringLiteral("VerboseOutput"), a->Verbose);
    }
    TMemIniFile restore(m_restoreSave);
    restore.Clear();
    for (const auto& a : m_restore) {
        restore.WriteString(a->Name, QStringLiteral("AliasName"), a->Name);
        restore.WriteString(a->Name, QStringLiteral("DatabaseName"), a->DatabaseName);
        restore.WriteString(a->Name, QStringLiteral("ServerName"), a->ServerName);
        restore.WriteString(a->Name, QStringLiteral("Files"), EncodeLineBreaks(a->Files));
        restore.WriteInteger(a->Name, QStringLiteral("PageSize"), a->PageSize);
        restore.WriteInteger(a->Name, QStringLiteral("Options"), a->Options);
        restore.WriteBool(a->Name, QStringLiteral("VerboseOutput"), a->Verbose);
    }
    // Both are written before either fails the program's end.
    std::exception_ptr error;
    // The backup file's write error is held until the restore file has been written, so one
    // failing file does not stop the other from being saved; the held error is then rethrown.
    try {
        backup.UpdateFile();
    } catch (...) {
        error = std::current_exception();
    }
    restore.UpdateFile();
    if (error)
        std::rethrow_exception(error);
}

// ---------------------------------------------------------------------------------------------------------

void SetupConfigService(int dbIndex, TIBCustomService& service)
{
    TDBList* list = DBList();
    // Throws both when no database registry exists and when dbIndex names no registered database.
    if (!list || !list->GetInfo(dbIndex))
        throw std::out_of_range("Database index out of range");
    const QString path = list->GetDBPath(dbIndex);
    const QString server = ExtractServerName(path);
    const int protocol = GetServerProtocol(server, path);
    service.SetProtocol(protocol);
    // A local protocol leaves the server name empty, so the service does not connect through a
    // server name.
    service.SetServerName(protocol == spLocal ? QString() : server);
    const QString password = list->GetUserPassword(dbIndex);
    // Example: user U with password P gives user_name=U and password=P, and a role R adds
    // sql_role_name=R.
    QStringList params{QStringLiteral("user_name=") + list->GetUserName(dbIndex),
                       QStringLiteral("password=") + password};
    // The role too: a service run without it acts with fewer rights than the user has in the database.
    if (!list->GetRole(dbIndex).isEmpty())
        params << QStringLiteral("sql_role_name=") + list->GetRole(dbIndex);
    service.SetParams(params);
    // With no password registered, the service prompts at login and sends a bare password=
    // parameter.
    service.SetLoginPrompt(password.isEmpty());
}
