#pragma once
// The registry of databases: TDBList holds one TDatabaseInfo per registered alias, loads them from
// ConfigDir + ".kestrin_dblist" when created and writes the file back when freed, and opens and closes
// the connection of an entry. Every subsystem refers to a database by its registered index, the 0-based
// position in the list. Passwords are plain in memory and in the stored form in the file.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ibx/IBDatabase.h"

class TObjectGroupsStorage;

class TDatabaseInfo {
public:
    explicit TDatabaseInfo(bool withObjectGroups);
    ~TDatabaseInfo();
    TDatabaseInfo(const TDatabaseInfo&) = delete;
    TDatabaseInfo& operator=(const TDatabaseInfo&) = delete;

    TObjectGroupsStorage* ObjectGroups = nullptr;  // owned; present when HasObjectGroups
    QStringList Spare;
    bool HasObjectGroups = false;
    bool Opened = false;
    QString Alias;
    QString DBPath;
    QString UserName;
    QString UserPassword;  // plain; empty when none is stored
    QString UserRole;
    int SQLDialect = 3;
    QString DBCharset;     // empty or "NONE" for none
    TIBDatabase* Database = nullptr;  // owned; created on the first connect, kept closed after a disconnect
    QString ActualCharset; // cached default character set of the database
    int Index = -1;        // position in the registry when the entry was added
    quint64 Id = 0;        // never reused in a run, not even by a later registry: what a TDBRef holds
    int Users = 0;         // TDBRefs that hold this entry (the windows that work on the database)
    QString ObjectGroupsAlias;

    // The name under which the object groups are stored: the file-name form of ObjectGroupsAlias, or of
    // Alias when that is empty.
    QString GroupsStorageName() const;
};

class TDBList {
public:
    // Loads the registry file (ConfigDir + ".kestrin_dblist" when no name is given).
    explicit TDBList(const QString& fileName = QString());
    // Closes the connections and writes the file.
    ~TDBList();
    TDBList(const TDBList&) = delete;
    TDBList& operator=(const TDBList&) = delete;

    quint8 Mode = 1;   // read by the grant manager
    quint8 Flags = 3;  // bit 0: new entries keep object groups

    QString FileName() const { return m_fileName; }

    int Add(const QString& alias);
    // Raises std::runtime_error "Database not registered" for an unknown old alias, and refuses a new
    // alias that the file could not keep apart (see SetAlias).
    void Rename(const QString& oldAlias, const QString& newAlias);
    void Delete(int index);
    int IndexOf(const QString& alias) const;  // case-sensitive
    int Count() const { return int(m_items.size()); }

    QString GetAlias(int index) const;
    QString GetDBPath(int index) const;
    QString GetUserName(int index) const;
    QString GetUserPassword(int index) const;
    QString GetCharset(int index) const;
    int GetSQLDialect(int index) const;
    // Sets the alias; raises std::runtime_error when another entry's alias differs from it only in
    // letter case (both would share one INI section) or when it holds "[", "]" or a line break.
    void SetAlias(int index, const QString& alias);
    void SetDBPath(int index, const QString& value);
    void SetUserName(int index, const QString& value);
    void SetUserPassword(int index, const QString& value);
    void SetCharset(int index, const QString& value);
    void SetSQLDialect(int index, int value);

    TIBDatabase* GetDatabase(int index) const;
    void SetRole(int index, const QString& value);
    QString GetRole(int index) const;
    void SetObjectGroupsAlias(int index, const QString& value);
    QString GetObjectGroupsAlias(int index) const;
    TDatabaseInfo* GetInfo(int index) const;

    // True when connected (or already connected), false when the password prompt or the wait for the
    // server was cancelled.
    // Connection errors (EIBError) propagate.
    bool Connect(int index);
    // Closes the connection. One that turns out lost (EIBError::ConnectionLost) is forgotten as
    // TIBDatabase::ForceClose does: the database is closed either way. True when the connection was
    // found lost.
    bool Disconnect(int index);
    // The database's default character set ("NONE" when it has none); empty when not connected or when
    // the query fails (neither is cached).
    QString GetActualCharset(int index);

    // The current index of the entry with that identity; -1 when it is gone.
    int IndexOfId(quint64 id) const;
    // How many TDBRefs (windows) hold the entry.
    int UserCount(int index) const { return Valid(index) ? m_items[size_t(index)]->Users : 0; }

    // The reason SetAlias/Add would refuse an alias, or empty when it is acceptable (for dialogs).
    QString CheckAlias(const QString& alias, int exceptIndex = -1) const;

    void Load();
    void Save();

private:
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    TDatabaseInfo& At(int index) const;
    void DeleteGroupFiles(int index);
    int AddEntry(const QString& alias);
    void RenameFiles(const QString& oldAlias, const QString& newAlias);

    QString m_fileName;      // read
    QString m_saveFileName;  // written: the user's own folder, also when reading from the system-wide one
    std::vector<std::unique_ptr<TDatabaseInfo>> m_items;
};

// A window's hold on a registered database. It is set from a registered index and reads as the index
// the entry has now, so unregistering or dropping another database never moves a window onto the
// wrong one; once its own entry is gone it reads -1. The entry counts its holders (UserCount), which
// tells the explorer whether a window still works on a database it is asked to remove. An index that
// names no entry is kept as it is. Used on the graphical thread.
class TDBRef {
public:
    TDBRef() = default;
    TDBRef(int index) { *this = index; }
    TDBRef(const TDBRef& other) { *this = other; }
    TDBRef& operator=(const TDBRef& other);
    TDBRef& operator=(int index);
    ~TDBRef() { Release(); }
    operator int() const;

private:
    void Hold(quint64 id, int raw);
    void Release();
    quint64 m_id = 0;
    int m_raw = -1;   // the index as given, when it names no entry
};

// The registry, or nullptr when none exists.
TDBList* DBList();

// Called by TDBList::Connect once it has opened a database, on the thread that opened it; set by a
// higher layer at start (the debugger clears the database of the helper procedures a lost connection
// left in it). Empty: nothing is called.
void SetDatabaseOpenedHook(std::function<void(int index, TIBDatabase& database)> hook);
