#pragma once
// The servers the user logged in to (TServerList, ConfigDir + ".kestrin_serverlist") and the named
// settings of the backup and restore services (TBRAliasList, ".kestrin_backupaliases" and
// ".kestrin_restorealiases"). Each loads its files when created and writes them when freed; the server
// and service dialogs read and change them in between. Files are read from the configuration folder
// and written into the user's own.
//
// A Files value (one backup file per line) is kept on one INI line with the line-break encoding of
// the SQL text helpers; values written by older versions, on one line without it, read as they are.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TIBCustomService;

struct TServerInfo {
    QString ServerName;        // host name, or "Local Server"
    quint8 Protocol = 0;       // 0 TCP, 1 SPX, 2 named pipe, 3 local
    QString UserName;
    QString UserPassword;      // plain in memory
    bool RememberPassword = false;  // the password is written to the file only when set
};

class TServerList {
public:
    explicit TServerList(const QString& fileName = QString());
    ~TServerList();
    TServerList(const TServerList&) = delete;
    TServerList& operator=(const TServerList&) = delete;

    // Appends a server; raises std::invalid_argument for a name the file could not keep apart.
    int Add(const QString& serverName);
    TServerInfo* Get(int index) const;
    int IndexOf(const QString& serverName) const;  // case-sensitive
    int Count() const { return int(m_items.size()); }
    void Delete(int index);
    QString CheckName(const QString& serverName, int exceptIndex = -1) const;

    void Load();
    void Save();
    QString FileName() const { return m_fileName; }

private:
    QString m_fileName, m_saveFileName;
    std::vector<std::unique_ptr<TServerInfo>> m_items;
};

struct TBackupAlias {
    QString Name;
    QString DatabaseName;   // the registered alias of the database to back up
    QString ServerName;     // never filled; written empty
    QString Files;          // the backup file lines
    bool Verbose = false;
    quint8 Options = 0;     // the backup service's option set
};

struct TRestoreAlias {
    QString Name;
    QString DatabaseName;   // the database file or files to restore into
    QString ServerName;     // never filled; written empty
    int PageSize = 1024;
    QString Files;
    bool Verbose = false;
    quint8 Options = 0;     // the restore service's option set
};

class TBRAliasList {
public:
    // Empty names: ConfigDir + ".kestrin_backupaliases" / ".kestrin_restorealiases".
    explicit TBRAliasList(const QString& backupFile = QString(), const QString& restoreFile = QString());
    ~TBRAliasList();
    TBRAliasList(const TBRAliasList&) = delete;
    TBRAliasList& operator=(const TBRAliasList&) = delete;

    // Raise std::invalid_argument for a name the file could not keep apart from another alias.
    int AddBackupAlias(const QString& name);
    int AddRestoreAlias(const QString& name);
    TBackupAlias* GetBackupAlias(int index) const;
    TRestoreAlias* GetRestoreAlias(int index) const;
    int BackupAliasCount() const { return int(m_backup.size()); }
    int RestoreAliasCount() const { return int(m_restore.size()); }
    int IndexOfBackupAlias(const QString& name) const;   // case-sensitive
    int IndexOfRestoreAlias(const QString& name) const;
    void DeleteBackupAlias(int index);
    void DeleteRestoreAlias(int index);
    QString CheckBackupAliasName(const QString& name, int exceptIndex = -1) const;
    QString CheckRestoreAliasName(const QString& name, int exceptIndex = -1) const;

    void Load();
    void Save();

private:
    QString m_backupFile, m_restoreFile, m_backupSave, m_restoreSave;
    std::vector<std::unique_ptr<TBackupAlias>> m_backup;
    std::vector<std::unique_ptr<TRestoreAlias>> m_restore;
};

// The process-wide lists, or nullptr when none exists.
TServerList* ServerList();
TBRAliasList* BRAliasList();

// Fills a configuration (or any other) service from a registered database: server name and protocol from its
// connection string (an empty server name for a local one), user, password and role of the registry; the
// service's login prompt is on exactly when no password is registered.
void SetupConfigService(int dbIndex, TIBCustomService& service);
