#pragma once
// Services of the server's service manager. TIBCustomService attaches to the service manager of a
// server with the user, password and role of its parameter lines ("user_name=", "password=",
// "sql_role_name=", also with the "isc_spb_"/"isc_dpb_" prefix) and reads a running service's output.
// TIBConfigService changes database properties (sweep interval, buffers, write mode, access mode,
// dialect, reserve space) and shuts a database down or brings it back online.
//
// Protocols (the services' codes): 0 TCP, 1 SPX, 2 named pipe, 3 local. TCP attaches to
// "server:service_mgr" (the server name may carry "/port"), local to "service_mgr".
#include <QByteArray>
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
    void Attach();
    void Detach();
    // The service manager name the attach uses.
    QString ServiceManagerName() const;

    // True while the service started on this attachment still runs.
    bool IsServiceRunning();
    // One line of the running service's output; Eof() after the last.
    QString GetNextLine();
    bool Eof() const { return m_eof; }

protected:
    void CheckActive() const;
    void StartService(const QByteArray& request);
    static void AddString(QByteArray& spb, char item, const QByteArray& value);
    static void AddInt(QByteArray& spb, char item, int value);

private:
    QByteArray BuildSPB() const;

    QString m_serverName;
    int m_protocol = ptLocal;
    QStringList m_params;
    bool m_loginPrompt = false;
    unsigned int m_handle = 0;
    bool m_eof = true;
};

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
