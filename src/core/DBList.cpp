/*
 * Keeps the registry of databases: TDBList owns one TDatabaseInfo per alias, read from an ini file
 * by Load at construction and written back by Save at destruction, and publishes itself through
 * DBList(). Connect builds and opens an entry's TIBDatabase from its fields and loads its object
 * groups. Disconnect saves the groups, ends the data module's hold when it uses the entry, and
 * closes the connection. Deleting or renaming an entry also removes or moves its groups and to-do
 * files. TDBRef names an entry by its Id rather than its index, so a reference follows the entry
 * when earlier ones are deleted, and it counts in Users while held.
 */
#include "DBList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <stdexcept>

#include "Dialogs.h"
#include "DataM.h"
#include "ObjectGroups.h"
#include "RegistryNames.h"
#include "Options.h"
#include "SQLUtils.h"
#include "StoredPassword.h"
#include "platform/clx/IniFiles.h"
#include "platform/ibx/IBDatabaseInfo.h"
#include "platform/ibx/IBSQL.h"
#include "platform/ibx/IBWait.h"

namespace {

// The registry the constructor registered; DBList() returns it, and TDBRef reaches entries through
// it.
TDBList* g_dbList = nullptr;

// Alias conflicts reach callers as std::invalid_argument carrying the reason text.
[[noreturn]] void Refuse(const QString& reason) { throw std::invalid_argument(reason.toStdString()); }

// Set once at start, before any database is opened, and cleared at the end.
std::function<void(int, TIBDatabase&)>& OpenedHook()
{
    // One function serves every list; when it is set, Connect calls it after each successful open
    // with the entry's index.
    static std::function<void(int, TIBDatabase&)> hook;
    return hook;
}

} // namespace

TDBList* DBList() { return g_dbList; }

void SetDatabaseOpenedHook(std::function<void(int, TIBDatabase&)> hook) { OpenedHook() = std::move(hook); }

TDatabaseInfo::TDatabaseInfo(bool withObjectGroups) : HasObjectGroups(withObjectGroups)
{
    if (HasObjectGroups)
        ObjectGroups = new TObjectGroupsStorage;
}

TDatabaseInfo::~TDatabaseInfo()
{
    // A failed orderly close still ends with a forced one, so the connection object is deleted
    // without an exception leaving the destructor.
    if (Database) {
        try {
            if (Database->Connected())
                Database->Close();
        } catch (...) {
            Database->ForceClose();
        }
        delete Database;
    }
    delete ObjectGroups;
}

QString TDatabaseInfo::GroupsStorageName() const
{
    // The groups file follows the shared groups alias when one is set, else the entry's own alias,
    // cleaned for use as a file name.
    return MakeValidFileName(ObjectGroupsAlias.isEmpty() ? Alias : ObjectGroupsAlias);
}

// Without a file name the list is read from the configuration folder but saved to the user's one;
// a given name serves both.
TDBList::TDBList(const QString& fileName)
    : m_fileName(fileName.isEmpty() ? ConfigDir() + QLatin1String(".kestrin_dblist") : fileName),
      m_saveFileName(fileName.isEmpty() ? UserConfigDir() + QLatin1String(".kestrin_dblist") : fileName)
{
    // The newest list becomes the global one; the destructor clears it only if it still is this
    // list.
    g_dbList = this;
    Load();
}

TDBList::~TDBList()
{
    // Entries still open keep their object groups: close them as the explorer would.
    for (int i = 0; i < Count(); ++i) {
        try {
            Disconnect(i);
        } catch (...) {
        }
    }
    try {
        Save();
    } catch (...) {
        // Nothing can be shown at the end of the program; the file keeps its previous content.
    }
    // Entries are freed only after Save, each closing its own connection in its destructor.
    m_items.clear();
    if (g_dbList == this)
        g_dbList = nullptr;
}

TDatabaseInfo& TDBList::At(int index) const
{
    // Every index-taking accessor and setter below goes through here, so an invalid index throws
    // std::out_of_range.
    if (!Valid(index))
        throw std::out_of_range("Database index out of range");
    return *m_items[size_t(index)];
}

QString TDBList::CheckAlias(const QString& alias, int exceptIndex) const
{
    // Every alias but the one at exceptIndex, so an entry keeping its own alias does not conflict
    // with itself.
    QStringList others;
    for (int i = 0; i < Count(); ++i)
        if (i != exceptIndex)
            others << m_items[size_t(i)]->Alias;
    return SectionNameConflict(alias, others, true);
}

int TDBList::AddEntry(const QString& alias)
{
    // Bit 1 of Flags decides whether the new entry gets an object-groups storage. There is no
    // alias check here; Load and Add both come through, and only Add checks.
    auto info = std::make_unique<TDatabaseInfo>((Flags & 1) != 0);
    info->Alias = alias;
    info->Index = Count();
    // Ids come from one counter shared by every list and start at 1, so no entry has Id 0, which
    // TDBRef takes as holding no entry.
    static quint64 lastId = 0;
    info->Id = ++lastId;
    m_items.push_back(std::move(info));
    return Count() - 1;
}

int TDBList::Add(const QString& alias)
{
    const QString reason = CheckAlias(alias);
    if (!reason.isEmpty())
        Refuse(reason);
    return AddEntry(alias);
}

int TDBList::IndexOfId(quint64 id) const
{
    // Id 0 matches nothing: the loop does not run and the result is -1.
    for (int i = 0; id != 0 && i < Count(); ++i)
        if (m_items[size_t(i)]->Id == id)
            return i;
    return -1;
}

int TDBList::IndexOf(const QString& alias) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->Alias == alias)
            return i;
    return -1;
}

QString TDBList::GetAlias(int index) const { return At(index).Alias; }
QString TDBList::GetDBPath(int index) const { return At(index).DBPath; }
QString TDBList::GetUserName(int index) const { return At(index).UserName; }
QString TDBList::GetUserPassword(int index) const { return At(index).UserPassword; }
QString TDBList::GetCharset(int index) const { return At(index).DBCharset; }
int TDBList::GetSQLDialect(int index) const { return At(index).SQLDialect; }
QString TDBList::GetRole(int index) const { return At(index).UserRole; }
QString TDBList::GetObjectGroupsAlias(int index) const { return At(index).ObjectGroupsAlias; }
void TDBList::SetDBPath(int index, const QString& v) { At(index).DBPath = v; }
void TDBList::SetUserName(int index, const QString& v) { At(index).UserName = v; }
void TDBList::SetUserPassword(int index, const QString& v) { At(index).UserPassword = v; }
void TDBList::SetCharset(int index, const QString& v) { At(index).DBCharset = v; }
void TDBList::SetSQLDialect(int index, int v) { At(index).SQLDialect = v; }
void TDBList::SetRole(int index, const QString& v) { At(index).UserRole = v; }
void TDBList::SetObjectGroupsAlias(int index, const QString& v) { At(index).ObjectGroupsAlias = v; }

void TDBList::SetAlias(int index, const QString& alias)
{
    // At comes first, so an invalid index throws before the alias is checked; the entry's own
    // alias is left out of the check, so setting it again succeeds.
    TDatabaseInfo& e = At(index);
    const QString reason = CheckAlias(alias, index);
    if (!reason.isEmpty())
        Refuse(reason);
    e.Alias = alias;
}

TIBDatabase* TDBList::GetDatabase(int index) const
{
    // Unlike At, an invalid index yields null instead of throwing.
    return Valid(index) ? m_items[size_t(index)]->Database : nullptr;
}

TDatabaseInfo* TDBList::GetInfo(int index) const
{
    return Valid(index) ? m_items[size_t(index)].get() : nullptr;
}

void TDBList::Rename(const QString& oldAlias, const QString& newAlias)
{
    const int index = IndexOf(oldAlias);
    // The existence check comes before the equality test, so renaming an unknown alias to itself
    // still throws.
    if (index == -1)
        throw std::runtime_error("Database not registered");
    if (oldAlias == newAlias)
        return;
    // SetAlias throws on a conflicting alias before any file is moved.
    SetAlias(index, newAlias);
    RenameFiles(oldAlias, newAlias);
}

void TDBList::RenameFiles(const QString& oldAlias, const QString& newAlias)
{
    const QString oldName = MakeValidFileName(oldAlias);
    const QString newName = MakeValidFileName(newAlias);
    // Aliases that clean to the same file name, e.g. "a:b" and "ab", already share their files, so
    // nothing moves.
    if (oldName == newName)
        return;
    // A file is carried only inside its own folder and never over an existing one. The groups file
    // moves only when it is this entry's own: another entry that names the old alias as its groups
    // alias still reads it under that name.
    auto move = [](const QString& folder, const QString& from, const QString& to, const char* ext) {
        if (folder.isEmpty() || from.isEmpty() || to.isEmpty())
            return;
        const QString src = folder + u'/' + from + QLatin1String(ext);
        const QString dst = folder + u'/' + to + QLatin1String(ext);
        if (QFileInfo::exists(src) && !QFileInfo::exists(dst))
            QFile::rename(src, dst);
    };
    // SetAlias has already run, so the entry is found under its new alias.
    const int index = IndexOf(newAlias);
    // An entry with its own groups alias keeps its groups under that alias, not under the old one.
    bool groupsShared = !At(index).ObjectGroupsAlias.isEmpty();
    for (int i = 0; i < Count(); ++i)
        if (i != index && m_items[size_t(i)]->ObjectGroupsAlias == oldAlias)
            groupsShared = true;
    // With the settings database the groups are not moved as files; the to-do file moves either
    // way.
    if (!groupsShared && !Options().Storage.UseSettingsDB)
        move(Options().Storage.DataFolder, oldName, newName, ".grp");
    move(Options().ToDoListPath, oldName, newName, ".todo");
}

void TDBList::DeleteGroupFiles(int index)
{
    if (Options().Storage.UseSettingsDB)
        return;
    const QString folder = Options().Storage.DataFolder;
    // Nothing is removed when groups live in the settings database or the data folder does not
    // exist.
    if (!QFileInfo(folder).isDir())
        return;
    const TDatabaseInfo& e = At(index);
    // A groups file stays while another entry still reads it: the alias file if another names this
    // alias as its groups alias, the groups-alias file if another shares that groups alias or has
    // it as its own alias.
    bool aliasUsed = false, groupsAliasUsed = false;
    for (int i = 0; i < Count(); ++i) {
        if (i == index)
            continue;
        const TDatabaseInfo& o = *m_items[size_t(i)];
        if (o.ObjectGroupsAlias == e.Alias)
            aliasUsed = true;
        if (!e.ObjectGroupsAlias.isEmpty() &&
            (o.ObjectGroupsAlias == e.ObjectGroupsAlias || o.Alias == e.ObjectGroupsAlias))
            groupsAliasUsed = true;
    }
    auto remove = [&](const QString& name) {
        const QString file = TObjectGroupsStorage::GroupsFileName(folder, MakeValidFileName(name));
        if (!MakeValidFileName(name).isEmpty() && QFileInfo::exists(file))
            QFile::remove(file);
    };
    if (!aliasUsed)
        remove(e.Alias);
    if (!e.ObjectGroupsAlias.isEmpty() && !groupsAliasUsed)
        remove(e.ObjectGroupsAlias);
}

void TDBList::Delete(int index)
{
    // Validates the index, throwing before any file is removed.
    At(index);
    DeleteGroupFiles(index);
    // The data module must not keep pointing at a connection that is about to be freed, and the
    // indexes after this one move down by one.
    if (TDM* dm = DM())
        dm->RegistryEntryRemoved(index, m_items[size_t(index)].get() == GetInfo(dm->CurrentIndex()));
    // Erasing frees the entry, whose destructor closes and deletes its connection and groups
    // storage.
    m_items.erase(m_items.begin() + index);
}

bool TDBList::Connect(int index)
{
    TDatabaseInfo& e = At(index);
    // The connection object is made once and reused by later Connects.
    if (!e.Database)
        e.Database = new TIBDatabase;
    TIBDatabase* db = e.Database;
    // An open connection is kept as it is; the entry's fields are not applied again.
    if (db->Connected())
        return true;

    // Params are rebuilt from the entry on each open, so edited fields take effect on the next
    // Connect.
    db->Params().clear();
    db->SetDatabaseName(e.DBPath);
    db->SetLoginPrompt(false);
    QStringList params;
    params << QStringLiteral("user_name=") + e.UserName;
    QString password = e.UserPassword;
    bool remember = false;
    // Without a stored password the user is asked; a cancelled prompt returns false with nothing
    // opened.
    if (password.isEmpty()) {
        TPasswordRequest request;
        request.UserName = e.UserName;
        if (!AskDBPassword(request))
            return false;
        password = request.Password;
        remember = request.RememberPassword;
    }
    params << QStringLiteral("password=") + password;
    if (!e.UserRole.isEmpty())
        params << QStringLiteral("sql_role_name=") + e.UserRole;
    // NONE, in any letter case, and an empty charset send no lc_ctype.
    if (!e.DBCharset.isEmpty() && e.DBCharset.compare(QLatin1String("NONE"), Qt::CaseInsensitive) != 0)
        params << QStringLiteral("lc_ctype=") + e.DBCharset;
    db->SetParams(params);
    db->SetSQLDialect(e.SQLDialect);
    try {
        // Errors other than a cancelled wait go to the caller with the entry not marked opened.
        db->Open();
    } catch (const EIBCancelled&) {
        // The user stopped waiting for the server: as a cancelled password prompt.
        return false;
    }
    // A password is remembered only once it proved right.
    if (remember)
        e.UserPassword = password;
    // The entry takes the dialect the open connection reports.
    e.SQLDialect = db->SQLDialect();
    e.Opened = true;
    // Groups are loaded only after a successful open, under the storage name.
    if (e.HasObjectGroups && e.ObjectGroups)
        e.ObjectGroups->Load(e.GroupsStorageName());
    if (OpenedHook())
        OpenedHook()(index, *db);
    return true;
}

namespace {
// The server ended the attachment (deleted, shut down) or the network went. A detach of such an
// attachment goes through without a word, so one question to the server tells.
bool ConnectionGone(TIBDatabase& db)
{
    try {
        // A lost connection shows as an EIBError flagged ConnectionLost; other EIBErrors count as
        // alive, other exceptions pass on.
        TIBDatabaseInfo(&db).PageSize();
        return false;
    } catch (const EIBError& e) {
        return e.ConnectionLost();
    }
}
} // namespace

bool TDBList::Disconnect(int index)
{
    TDatabaseInfo& e = At(index);
    TIBDatabase* db = e.Database;
    // An entry never opened or already closed returns false, and nothing is saved.
    if (!db || !db->Connected())
        return false;

    // A failed groups save is held back and rethrown only after the connection is closed, so the
    // entry ends closed either way.
    std::exception_ptr groupsError;
    if (e.HasObjectGroups && e.ObjectGroups) {
        try {
            e.ObjectGroups->Save(e.GroupsStorageName());
        } catch (...) {
            groupsError = std::current_exception();
        }
    }

    TDM* dm = DM();
    // The entry, not a stored index: indexes move when entries are deleted.
    const bool current = dm && (GetInfo(dm->CurrentIndex()) == &e || dm->Query->Database() == db);
    if (current) {
        // The data module's transaction is ended and its hold released before closing, so it keeps
        // no work on a closed connection.
        CommitOrRollback(dm->IBTran);
        dm->ReleaseDatabase();
    }

    // Closing rolls back what other windows left open on the connection. The connection object itself
    // stays until the entry is freed: statements and transactions of windows still point at it, and
    // freeing it here would leave them dangling. The next Connect reuses it.
    bool lost = ConnectionGone(*db);
    try {
        // A connection the server has ended is only forgotten: nothing more goes to it.
        lost ? db->ForceClose() : db->Close();
    } catch (const EIBError& error) {
        // A close that fails on a lost connection reports the connection as lost; either way it is
        // forced closed.
        lost = error.ConnectionLost();
        db->ForceClose();
    } catch (...) {
        db->ForceClose();
    }
    // The cached charset is cleared, so GetActualCharset asks the server again after the next
    // Connect.
    e.Opened = false;
    e.ActualCharset.clear();
    if (groupsError)
        std::rethrow_exception(groupsError);
    // True tells the caller the server had already ended the attachment.
    return lost;
}

QString TDBList::GetActualCharset(int index)
{
    TDatabaseInfo& e = At(index);
    // The answer is cached until Disconnect; an empty result (not connected, query failed) is not
    // cached.
    if (!e.ActualCharset.isEmpty())
        return e.ActualCharset;
    TIBDatabase* db = e.Database;
    if (!db || !db->Connected())
        return QString();
    // A transaction of its own, so the transactions of other windows are not touched.
    TIBTransaction tr(db);
    TIBSQL q(db);
    q.SetTransaction(&tr);
    // This short-lived transaction must not stay behind as the connection's default one.
    struct ResetDefault {
        TIBDatabase* db;
        TIBTransaction* tr;
        ~ResetDefault()
        {
            // Runs as the function leaves by any path, before tr and q are destroyed, since it was
            // declared after them; it clears the default only if tr became it.
            if (db->DefaultTransaction() == tr)
                db->SetDefaultTransaction(nullptr);
        }
    } resetDefault{db, &tr};
    try {
        tr.StartTransaction();
        q.SetSQL(QStringLiteral("select rdb$character_set_name from rdb$database"));
        q.ExecQuery();
        // A null value is reported as NONE; CHAR padding is trimmed, e.g. "UTF8   " becomes
        // "UTF8".
        QString value = q.Field(0).IsNull() ? QStringLiteral("NONE") : q.Field(0).AsString();
        while (value.endsWith(u' '))
            value.chop(1);
        q.Close();
        tr.Commit();
        e.ActualCharset = value;
        return value;
    } catch (const EIBError&) {
        try {
            if (tr.Active())
                tr.Rollback();
        } catch (const EIBError&) {
        }
        // After a server error the transaction is rolled back, a failing rollback is ignored, and
        // the empty result means the charset is unknown.
        return QString();
    }
}

void TDBList::Load()
{
    // Load replaces the whole list; entries dropped here free their connections.
    m_items.clear();
    TMemIniFile ini(m_fileName);
    QStringList sections = ini.ReadSections();
    // Entries come in case-insensitive alias order, whatever order the file has.
    sections.sort(Qt::CaseInsensitive);
    for (const QString& section : sections) {
        // Loaded aliases skip CheckAlias, so the file's section names are taken as they are.
        const int i = AddEntry(SectionToName(section));
        TDatabaseInfo& e = *m_items[size_t(i)];
        e.DBPath = ini.ReadString(section, QStringLiteral("DBPath"), QString());
        e.UserName = ini.ReadString(section, QStringLiteral("UserName"), QString());
        // Passwords are enciphered in the file and kept plain in memory.
        e.UserPassword = DecipherPassword(ini.ReadString(section, QStringLiteral("UserPassword"), QString()));
        e.UserRole = ini.ReadString(section, QStringLiteral("UserRole"), QString());
        e.DBCharset = ini.ReadString(section, QStringLiteral("DBCharset"), QString());
        // A section without SQLDialect gets dialect 3.
        e.SQLDialect = ini.ReadInteger(section, QStringLiteral("SQLDialect"), 3);
        e.ObjectGroupsAlias = ini.ReadString(section, QStringLiteral("ObjectGroupsAlias"), QString());
    }
}

void TDBList::Save()
{
    TMemIniFile ini(m_saveFileName);
    // A set, not IndexOf per section: registries of tens of thousands of entries are saved at once.
    QSet<QString> aliases;
    aliases.reserve(Count());
    for (const auto& e : m_items)
        aliases.insert(e->Alias);
    // Sections whose alias is no longer listed are erased; each listed entry's seven keys are then
    // rewritten.
    for (const QString& section : ini.ReadSections())
        if (!aliases.contains(SectionToName(section)))
            ini.EraseSection(section);
    for (const auto& e : m_items) {
        const QString section = NameToSection(e->Alias);
        ini.WriteString(section, QStringLiteral("DBPath"), e->DBPath);
        ini.WriteString(section, QStringLiteral("UserName"), e->UserName);
        ini.WriteString(section, QStringLiteral("UserPassword"), EncipherPassword(e->UserPassword));
        ini.WriteString(section, QStringLiteral("UserRole"), e->UserRole);
        ini.WriteString(section, QStringLiteral("DBCharset"), e->DBCharset);
        ini.WriteInteger(section, QStringLiteral("SQLDialect"), e->SQLDialect);
        ini.WriteString(section, QStringLiteral("ObjectGroupsAlias"), e->ObjectGroupsAlias);
    }
    // The file is written once, here, after all the changes.
    ini.UpdateFile();
}

// ---------------------------------------------------------------------------------------------------------

TDBRef& TDBRef::operator=(const TDBRef& other)
{
    // Self-assignment is skipped so that the entry's Users count is not dropped and raised again.
    if (this != &other)
        Hold(other.m_id, other.m_raw);
    return *this;
}

TDBRef& TDBRef::operator=(int index)
{
    // A valid index is held by the entry's Id; otherwise the plain number is kept, e.g. 5 in a
    // list of 3 leaves m_id 0 and m_raw 5.
    TDatabaseInfo* info = DBList() ? DBList()->GetInfo(index) : nullptr;
    Hold(info ? info->Id : 0, info ? -1 : index);
    return *this;
}

TDBRef::operator int() const
{
    // A number that named no entry is returned unchanged; a held entry gives its current index, or
    // -1 once deleted or when there is no list.
    if (m_id == 0)
        return m_raw;
    return DBList() ? DBList()->IndexOfId(m_id) : -1;
}

void TDBRef::Hold(quint64 id, int raw)
{
    // The previous entry's count drops before the new one's rises, so holding the same entry again
    // leaves Users as it was.
    Release();
    m_id = id;
    m_raw = raw;
    // Users is counted only while the entry exists in the current list.
    if (TDatabaseInfo* info = DBList() ? DBList()->GetInfo(DBList()->IndexOfId(id)) : nullptr)
        ++info->Users;
}

void TDBRef::Release()
{
    // A deleted entry is not counted down; the reference is emptied either way.
    if (TDatabaseInfo* info = m_id && DBList() ? DBList()->GetInfo(DBList()->IndexOfId(m_id)) : nullptr)
        --info->Users;
    m_id = 0;
    m_raw = -1;
}
