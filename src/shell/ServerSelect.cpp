/*
 * Server choice and login for the server windows. FillServers lists the server part of each
 * registered path. GetLogin then works out user, password and protocol for the chosen server:
 * first from defaults, then from the first registered database on that server, and finally by
 * asking through the login hook or a TServerLogin dialog. SetupService copies that result into a
 * service component, so GetLogin must run first, because SetupService only reads the members
 * GetLogin set. The login hook is one process-wide function shared by every frame.
 */
#include "shell/ServerSelect.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/DBList.h"
#include "core/SQLUtils.h"
#include "platform/ibx/IBServices.h"

namespace {

// List position <-> service protocol: "LOCAL" local, "TCP/IP" TCP, "NetBEUI" named pipe, "SPX" SPX.
constexpr int ProtocolOfPosition[] = {ptLocal, ptTCP, ptNamedPipe, ptSPX};

// A function-local static, so every TServerSelect shares one hook; while it is empty, GetLogin
// shows the dialog instead.
std::function<bool(QString&, QString&, int&)>& LoginHook()
{
    static std::function<bool(QString&, QString&, int&)> hook;
    return hook;
}

} // namespace

TServerLogin::TServerLogin(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TServerLogin"));
    setWindowTitle(QStringLiteral("Server Login"));
    auto* form = new QFormLayout;
    Login = new QLineEdit(this);
    Login->setObjectName(QStringLiteral("Login"));
    Passwd = new QLineEdit(this);
    Passwd->setObjectName(QStringLiteral("Passwd"));
    Passwd->setEchoMode(QLineEdit::Password);
    NetProtocol = new QComboBox(this);
    NetProtocol->setObjectName(QStringLiteral("NetProtocol"));
    // The item order must match ProtocolOfPosition, since positions are translated through it in
    // both directions.
    NetProtocol->addItems({QStringLiteral("LOCAL"), QStringLiteral("TCP/IP"), QStringLiteral("NetBEUI"), QStringLiteral("SPX")});
    form->addRow(QStringLiteral("Login:"), Login);
    form->addRow(QStringLiteral("Password:"), Passwd);
    form->addRow(QStringLiteral("Network Protocol:"), NetProtocol);
    auto* buttons = new QDialogButtonBox(this);
    OkBtn = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("CancelBtn"));
    // Help has no command.
    buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole)->setObjectName(QStringLiteral("HelpBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Login, &QLineEdit::textChanged, this, &TServerLogin::UpdateOk);
    connect(Passwd, &QLineEdit::textChanged, this, &TServerLogin::UpdateOk);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Called so OK starts disabled until both login and password have text.
    UpdateOk();
}

void TServerLogin::SetLogin(const QString& user, const QString& password, int protocol)
{
    Login->setText(user);
    Passwd->setText(password);
    // Selects the item whose mapped protocol equals the given code; a code not in the table leaves
    // the current selection unchanged.
    for (int i = 0; i < 4; ++i)
        if (ProtocolOfPosition[i] == protocol)
            NetProtocol->setCurrentIndex(i);
    UpdateOk();
}

QString TServerLogin::LoginName() const { return Login->text(); }
QString TServerLogin::Password() const { return Passwd->text(); }
// The index is clamped into 0..3, so a combo with no selection (index -1) reads as position 0,
// ptLocal.
int TServerLogin::Protocol() const { return ProtocolOfPosition[qBound(0, NetProtocol->currentIndex(), 3)]; }

void TServerLogin::UpdateOk() { OkBtn->setEnabled(!Login->text().isEmpty() && !Passwd->text().isEmpty()); }

TServerSelect::TServerSelect(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TServerSelect"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->addWidget(new QLabel(QStringLiteral("Server:"), this));
    ServerList = new QComboBox(this);
    ServerList->setObjectName(QStringLiteral("ServerList"));
    ServerList->setEditable(true);
    ServerList->setMinimumWidth(220);
    row->addWidget(ServerList, 1);
}

void TServerSelect::SetLoginHook(std::function<bool(QString&, QString&, int&)> hook) { LoginHook() = std::move(hook); }

void TServerSelect::FillServers()
{
    ServerList->clear();
    TDBList* list = DBList();
    // A missing list leaves the combo empty.
    for (int i = 0; list && i < list->Count(); ++i) {
        const QString server = ExtractServerName(list->GetDBPath(i));
        // Duplicates are dropped only by exact, case-sensitive match, so "srv" and "SRV" both
        // appear.
        if (ServerList->findText(server, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            ServerList->addItem(server);
    }
    if (ServerList->count() > 0)
        ServerList->setCurrentIndex(0);
}

bool TServerSelect::GetLogin()
{
    // Defaults are SYSDBA with no password, so a server without a registered entry always leads to
    // asking.
    m_user = QStringLiteral("SYSDBA");
    m_password.clear();
    m_server = ServerList->currentText().trimmed();
    // A typed server name is reached over the network: local would ignore the name and ask this
    // machine's server instead.
    const bool local = m_server.isEmpty() || m_server == QLatin1String(LocalServerName);
    m_protocol = local ? ptLocal : ptTCP;
    TDBList* list = DBList();
    // Only a name that is one of the listed servers is looked up; a typed name not in the list
    // keeps the defaults. The first registered database on that server supplies user, password and
    // protocol.
    if (list && ServerList->findText(m_server, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
        for (int i = 0; i < list->Count(); ++i) {
            const QString path = list->GetDBPath(i);
            if (ExtractServerName(path) != m_server)
                continue;
            m_user = list->GetUserName(i);
            m_password = list->GetUserPassword(i);
            m_protocol = GetServerProtocol(m_server, path);
            break;
        }
    }
    // A missing credential, including a registered entry with an empty password, means asking; the
    // dialog starts filled with what is known.
    if (m_user.isEmpty() || m_password.isEmpty()) {
        bool ok;
        if (LoginHook()) {
            ok = LoginHook()(m_user, m_password, m_protocol);
        } else {
            TServerLogin dlg(window());
            dlg.SetLogin(m_user, m_password, m_protocol);
            ok = dlg.exec() == QDialog::Accepted;
            if (ok) {
                m_user = dlg.LoginName();
                m_password = dlg.Password();
                m_protocol = dlg.Protocol();
            }
        }
        if (!ok)
            return false;
    }
    // Even after OK or a hook returning true, an empty user or password yields false.
    return !m_user.isEmpty() && !m_password.isEmpty();
}

void TServerSelect::SetupService(TIBCustomService& service) const
{
    // The service is local when the protocol says so or the server name is empty or the local
    // name; a local service gets no server name.
    const bool local = m_protocol == ptLocal || m_server.isEmpty() || m_server == QLatin1String(LocalServerName);
    service.SetProtocol(local ? int(ptLocal) : m_protocol);
    service.SetParams({QStringLiteral("user_name=") + m_user, QStringLiteral("password=") + m_password});
    service.SetServerName(local ? QString() : m_server);
    service.SetLoginPrompt(false);
}
