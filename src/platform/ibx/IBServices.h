#pragma once
// Services of the server's service manager. TIBCustomService attaches to the service manager of a
// server with the user, password and role of its parameter lines ("user_name=", "password=",
// "sql_role_name=", also with the "isc_spb_"/"isc_dpb_" prefix) and reads a running service's output.
// TIBConfigService changes database properties (sweep interval, buffers, write mode, access mode,
// dialect, reserve space) and shuts a database down or brings it back online.
//
// Protocols (the services' codes): 0 TCP, 1 SPX, 2 named pipe, 3 local. TCP attaches to
// "server:service_mgr" (the server name may carry "/port"), local to "service_mgr".
#include <cstdio>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "IBError.h"

enum TIBProtocol : int { ptTCP = 0, ptSPX = 1, ptNamedPipe = 2, ptLocal = 3 };

class TIBCustomService {
public:
    TIBCustomService();
    virtual ~TIBCustomService();
    TIBCustomService(const TIBCustomService&) = delete;
    TIBCustomService& operator=(const TIBCustomService&) = delete;

    QString ServerName() const { return m_serverName; }
    void SetServerName(const QString& name);
    int Protocol() const { return m_protocol; }
    void SetProtocol(int protocol);
    QStringList& Params() { return m_params; }
    const QStringList& Params() const { return m_params; }
    void SetParams(const QStringList& params) { m_params = params; }
    QString ParamValue(const QString& name) const;

    // When LoginPrompt is on and no password was given, OnLogin (when set) fills the parameter lines;
    // returning false cancels the attach.
    bool LoginPrompt() const { return m_loginPrompt; }
    void SetLoginPrompt(bool on) { m_loginPrompt = on; }
    std::function<bool(TIBCustomService&, QStringList& params)> OnLogin;

    bool Active() const { return m_handle != 0; }
    void SetActive(bool on) { on ? Attach() : Detach(); }
    // Detaches, dropping any error (for clean-up after a failure).
    void DetachQuietly() noexcept;
    void Attach();
    void Detach();
    // The service manager name the attach uses.
    QString ServiceManagerName() const;
    // The attach's parameter block (user, password, role), as sent. Holds the password: never log it.
    QByteArray BuildSPB() const;

    // Called with every request a service of this component starts (a seam for counting requests).
    std::function<void(const QByteArray& request)> OnServiceStart;

    // True while the service started on this attachment still runs.
    bool IsServiceRunning();
    // One line of the running service's output; Eof() after the last. A service that failed reports its
    // error with the end of its output: the read that meets it raises EIBError.
    QString GetNextLine();
    // Every remaining line; `each` (when given) gets them as they come, e.g. to keep a window answering.
    QStringList ReadAllLines(const std::function<void(const QString& line)>& each = {});
    // Every remaining line, read in pieces of up to 64 KB rather than one request per line (a statistics
    // of a large database has tens of thousands of lines); `batch` gets the whole lines of each piece as
    // it arrives. Errors arrive as with GetNextLine.
    void ReadOutputInPieces(const std::function<void(const QStringList& lines)>& batch);
    bool Eof() const { return m_eof; }

protected:
    void CheckActive() const;
    void StartService(const QByteArray& request);
    static void AddString(QByteArray& spb, char item, const QByteArray& value);
    static void AddInt(QByteArray& spb, char item, int value);

    // An item with a 2-byte length (names and paths of service requests).
    static void AddString2(QByteArray& spb, char item, const QByteArray& value);
    // Raw answer of a service query for the items.
    QByteArray QueryInfo(const QByteArray& items, int size = 64 * 1024);
    // Called once when the output has ended without an error status; a service that finds out
    // otherwise that it failed raises EIBError here.
    virtual void OutputEnded() {}

private:
    QString m_serverName;
    int m_protocol = ptLocal;
    QStringList m_params;
    bool m_loginPrompt = false;
    unsigned int m_handle = 0;
    bool m_eof = true;
};

// The embedded engine's backup and restore run inside this process and, wanting the next volume of a
// backup file that ends too soon, ask on the process's own console and read its standard input: a
// program started from a terminal would hang there, its windows frozen, until someone typed a line.
// A program that gives those services no console calls this once at start: standard input then reads
// as empty, and the restore gives up at once (and fails, see TIBRestoreService).
inline void DetachServicesFromConsole()
{
    if (!std::freopen("/dev/null", "r", stdin))
        std::fclose(stdin);
}

enum TShutdownMode : int { smForced = 0, smDenyTransaction = 1, smDenyAttachment = 2 };

class TIBConfigService : public TIBCustomService {
public:
    // The database (path on the server) the changes apply to.
    QString DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString& name) { m_databaseName = name; }

    void SetSweepInterval(int value);
    void SetPageBuffers(int value);
    void SetAsyncMode(bool on);     // forced writes off
    void SetReadOnly(bool on);
    void SetReserveSpace(bool on);
    void SetDBSqlDialect(int dialect);
    void ShutdownDatabase(TShutdownMode mode, int waitSeconds);
    void BringDatabaseOnline();

private:
    QByteArray Request() const;
    void Run(const QByteArray& request);

    QString m_databaseName;
};

// ---------------------------------------------------------------------------------------------------------
// Options of backup, restore and statistics, as sets of bits. The bit order is the one the backup and
// restore aliases store in their option byte, and must not change.
namespace BackupOption {
enum : unsigned {
    IgnoreChecksums = 1u << 0, IgnoreLimbo = 1u << 1, MetadataOnly = 1u << 2, NoGarbageCollection = 1u << 3,
    OldMetadataDesc = 1u << 4, NonTransportable = 1u << 5, ConvertExtTables = 1u << 6,
};
}
namespace RestoreOption {
enum : unsigned {
    DeactivateIndexes = 1u << 0, NoShadow = 1u << 1, NoValidityCheck = 1u << 2, OneRelationAtATime = 1u << 3,
    Replace = 1u << 4, CreateNewDB = 1u << 5, UseAllSpace = 1u << 6,
};
}
namespace StatOption {
enum : unsigned { DataPages = 1u << 0, DbLog = 1u << 1, HeaderPages = 1u << 2, IndexPages = 1u << 3, SystemRelations = 1u << 4 };
}

enum class TServiceOptionKind { Backup, Restore, Statistics };

// One row of the option table: the option's name, its bit in the set above and the service flag
// (isc_spb_bkp_*, isc_spb_res_*, isc_spb_sts_*) it becomes.
struct TServiceOptionInfo {
    TServiceOptionKind Kind;
    const char* Name;
    unsigned Bit;
    unsigned Flag;
};
const QList<TServiceOptionInfo>& ServiceOptionTable();
// The bit of an option name (letter case ignored); 0 for an unknown name.
unsigned ServiceOptionBit(TServiceOptionKind kind, const QString& name);
// The service flags of an option set.
unsigned ServiceOptionFlags(TServiceOptionKind kind, unsigned options);

// A database or backup file with an optional size: "name" or "name=size".
struct TServiceFile {
    QString Name;
    qint64 Size = 0;  // 0: none
};
TServiceFile ParseServiceFile(const QString& line);

// Backup: the database (path on the server) into one or more files ("name" or "name=bytes"; every file
// but the last may have a size).
class TIBBackupService : public TIBCustomService {
public:
    QString DatabaseName;
    QStringList BackupFile;
    unsigned Options = 0;   // BackupOption bits
    bool Verbose = false;

    QByteArray Request() const;
    void ServiceStart();
};

// Restore: one or more backup files into a database ("name" or "name=pages" per database file).
//
// The server makes the database shut down (single-user maintenance) and brings it online as the last
// step. Some failures stop the restore without an error status: a backup file that ends too soon has the
// program ask for the next volume on the server's console and give up, and the output simply ends. So
// when the output has ended, the database is looked at: one still shut down raises EIBError.
class TIBRestoreService : public TIBCustomService {
public:
    QStringList DatabaseName;
    QStringList BackupFile;
    int PageSize = 4096;
    int PageBuffers = 0;    // 0: the server's default
    unsigned Options = RestoreOption::CreateNewDB;
    bool Verbose = false;

    QByteArray Request() const;
    void ServiceStart();
    // The restored database: the path of its first file, and its connection string on this service's
    // server.
    QString TargetPath() const;
    QString TargetConnectionString() const;

protected:
    void OutputEnded() override;
};

class TIBStatisticalService : public TIBCustomService {
public:
    QString DatabaseName;
    unsigned Options = 0;   // StatOption bits

    QByteArray Request() const;
    void ServiceStart();
};

// The server's log file.
class TIBLogService : public TIBCustomService {
public:
    void ServiceStart();
};

struct TVersionInfo {
    QString ServerVersion;
    QString ServerImplementation;
    int ServiceVersion = 0;
};

struct TDatabaseInfoSvc {
    int NoOfAttachments = 0;
    int NoOfDatabases = 0;
    QStringList DbName;
};

class TIBServerProperties : public TIBCustomService {
public:
    const TVersionInfo& VersionInfo() const { return m_version; }
    const TDatabaseInfoSvc& DatabaseInfo() const { return m_databases; }
    void FetchVersionInfo();
    void FetchDatabaseInfo();
    // Parses an isc_info_svc_svr_db_info answer (exposed for tests).
    static TDatabaseInfoSvc ParseDatabaseInfo(const QByteArray& answer);

private:
    QByteArray Query(const QByteArray& items, int size = 32 * 1024);
    TVersionInfo m_version;
    TDatabaseInfoSvc m_databases;
};

struct TUserInfo {
    QString UserName;
    QString FirstName;
    QString MiddleName;
    QString LastName;
    int UserID = 0;
    int GroupID = 0;
};

// Users of the server's security database. Set the fields, then call the action; ModifyUser sends only
// the fields set since the last action (a password is changed only when one was set).
class TIBSecurityService : public TIBCustomService {
public:
    void SetUserName(const QString& v) { m_userName = v; }
    void SetPassword(const QString& v) { m_password = v; m_set |= 1; }
    void SetFirstName(const QString& v) { m_firstName = v; m_set |= 2; }
    void SetMiddleName(const QString& v) { m_middleName = v; m_set |= 4; }
    void SetLastName(const QString& v) { m_lastName = v; m_set |= 8; }
    QString UserName() const { return m_userName; }

    void DisplayUsers();
    void DisplayUser(const QString& name);
    const QList<TUserInfo>& UserInfo() const { return m_users; }
    void AddUser();
    void ModifyUser();
    void DeleteUser();

    QByteArray UserRequest(char action) const;
    // Parses the user records of isc_info_svc_get_users data (exposed for tests).
    static QList<TUserInfo> ParseUsers(const QByteArray& data);

private:
    void RunAction(const QByteArray& request);
    void FetchUsers();
    QString m_userName, m_password, m_firstName, m_middleName, m_lastName;
    unsigned m_set = 0;
    QList<TUserInfo> m_users;
};
