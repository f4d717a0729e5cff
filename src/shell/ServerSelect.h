#pragma once
// TServerSelect: the one-row frame ("Server:" and the editable list ServerList) that every server window
// embeds. It finds the user, password and network protocol for the chosen server (from the registry, or
// by asking with TServerLogin) and sets a service component up with them.
// TServerLogin ("Server Login"): login, password and network protocol of a server.
#include <QDialog>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class TIBCustomService;

class TServerLogin : public QDialog {
    Q_OBJECT
public:
    explicit TServerLogin(QWidget* parent = nullptr);
    // Fills the fields; protocol in the services' codes (0 TCP, 1 SPX, 2 named pipe, 3 local).
    void SetLogin(const QString& user, const QString& password, int protocol);
    QString LoginName() const;
    QString Password() const;
    int Protocol() const;

    QLineEdit* Login;
    QLineEdit* Passwd;
    QComboBox* NetProtocol;
    QPushButton* OkBtn;

private:
    void UpdateOk();
};

class TServerSelect : public QWidget {
    Q_OBJECT
public:
    explicit TServerSelect(QWidget* parent = nullptr);

    // The server part of every registered database path, in registry order, without repetition; the
    // first selected.
    void FillServers();
    // True when user name and password are known (asking with TServerLogin when they are not).
    bool GetLogin();
    // Protocol, "user_name=" and "password=", server name (none for the local protocol), no prompt.
    void SetupService(TIBCustomService& service) const;

    QString UserName() const { return m_user; }
    QString Password() const { return m_password; }
    int Protocol() const { return m_protocol; }
    QString ServerName() const { return m_server; }

    QComboBox* ServerList;

    // Tests answer the login dialog here: called with user, password and protocol filled; false = Cancel.
    static void SetLoginHook(std::function<bool(QString& user, QString& password, int& protocol)> hook);

private:
    QString m_user, m_password, m_server;
    int m_protocol = 3;
};
