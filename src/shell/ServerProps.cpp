/*
 * Two MDI windows that query a server through the data module's shared service objects. Each
 * embeds a TServerSelect frame and one toolbar action. Running the action first asks the frame for
 * a login, then has the frame set the service up; the window attaches, fetches and shows the
 * results, and detaches. TServerProps reads version and database information into read-only
 * fields, while TServerLog starts the log service and streams its lines into a text view. Server
 * errors are reported in a dialog, and a cancelled wait ends without a message.
 */
#include "shell/ServerProps.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/DataM.h"
#include "core/Dialogs.h"
#include "platform/ibx/IBWait.h"
#include "shell/ServerSelect.h"
#include "shell/ServerTools.h"
#include "windowbase/ImageList.h"

namespace {

// Builds a named, read-only line edit, used for every result field.
QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    return e;
}

// Creates an action owned by the form, registers it with the form's actions and puts it on the
// toolbar; the image index picks its icon from the main image list.
QAction* ToolAction(TBaseMDIForm* form, const char* name, const QString& caption, const QString& hint, int image)
{
    auto* a = new QAction(MainImages::Icon(image), caption, form);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    form->AddAction(a);
    form->ToolBar()->addAction(a);
    return a;
}

} // namespace

TServerProps::TServerProps(QWidget* parent) : TBaseMDIForm(parent)
{
    setObjectName(QStringLiteral("TServerProps"));
    setWindowTitle(QStringLiteral("Server Properties"));
    BasePropertiesAction()->setEnabled(false);
    GetServerProps = ToolAction(this, "GetServerProps", QStringLiteral("GetServerProps"),
                                QStringLiteral("Get Server Properties"), 55);
    connect(GetServerProps, &QAction::triggered, this, &TServerProps::GetServerPropsExecute);

    auto* layout = new QVBoxLayout(ClientArea());
    Frame = new TServerSelect(ClientArea());
    layout->addWidget(Frame);
    auto* dbBox = new QGroupBox(QStringLiteral("Databases Info"), ClientArea());
    auto* dbForm = new QFormLayout(dbBox);
    NoDB = ReadOnlyEdit(dbBox, "NoDB");
    NoA = ReadOnlyEdit(dbBox, "NoA");
    DBlistMemo = new QPlainTextEdit(dbBox);
    DBlistMemo->setObjectName(QStringLiteral("DBlistMemo"));
    DBlistMemo->setReadOnly(true);
    dbForm->addRow(QStringLiteral("Number of Databases:"), NoDB);
    dbForm->addRow(QStringLiteral("Number of Attachments:"), NoA);
    dbForm->addRow(QStringLiteral("Attached Databases:"), DBlistMemo);
    // The databases box gets stretch factor 1, so extra height goes to the attached-database list.
    layout->addWidget(dbBox, 1);
    auto* srvBox = new QGroupBox(QStringLiteral("Server Info"), ClientArea());
    auto* srvForm = new QFormLayout(srvBox);
    SVersion = ReadOnlyEdit(srvBox, "SVersion");
    SImplem = ReadOnlyEdit(srvBox, "SImplem");
    srvForm->addRow(QStringLiteral("Server Version:"), SVersion);
    srvForm->addRow(QStringLiteral("Server Implementation:"), SImplem);
    layout->addWidget(srvBox);
}

void TServerProps::GetServerPropsExecute()
{
    // Without a known user and password nothing is queried.
    if (!Frame->GetLogin())
        return;
    // SRVInfo belongs to the data module and is shared, so SetupService overwrites its protocol,
    // params and server name on each run.
    TIBServerProperties& info = *DM()->SRVInfo;
    Frame->SetupService(info);
    try {
        // The wait cursor lives inside the try block, so it is restored on the way out, also
        // before an error dialog appears.
        TWaitCursor wait;
        info.Attach();
        info.FetchVersionInfo();
        // Version fields are filled before the database query, so they stay updated even if that
        // query fails.
        SVersion->setText(info.VersionInfo().ServerVersion);
        SImplem->setText(info.VersionInfo().ServerImplementation);
        info.FetchDatabaseInfo();
        NoDB->setText(QString::number(info.DatabaseInfo().NoOfDatabases));
        NoA->setText(QString::number(info.DatabaseInfo().NoOfAttachments));
        // One attached database name per line.
        DBlistMemo->setPlainText(info.DatabaseInfo().DbName.join(QLatin1Char('\n')));
        info.Detach();
    } catch (const EIBCancelled&) {
        // The user stopped waiting for the server.
    } catch (const EIBError& e) {
        info.DetachQuietly();
        MessageDlg(QStringLiteral("Unable to connect to the requested server:\r\n") + e.Message(), TMsgDlgType::Error, mbOK);
    }
}

TServerLog::TServerLog(QWidget* parent) : TBaseMDIForm(parent)
{
    setObjectName(QStringLiteral("TServerLog"));
    setWindowTitle(QStringLiteral("ServerLog"));
    GetServerLog = ToolAction(this, "GetServerLog", QStringLiteral("Get Log"), QStringLiteral("Get Server Log"), 55);
    connect(GetServerLog, &QAction::triggered, this, &TServerLog::GetServerLogExecute);
    auto* layout = new QVBoxLayout(ClientArea());
    Frame = new TServerSelect(ClientArea());
    layout->addWidget(Frame);
    layout->addWidget(new QLabel(QStringLiteral("Server Log:"), ClientArea()));
    Log = new QPlainTextEdit(ClientArea());
    Log->setObjectName(QStringLiteral("Log"));
    Log->setReadOnly(true);
    // Log lines are not wrapped, so each server log line stays on one row.
    Log->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(Log, 1);
}

void TServerLog::FormShow()
{
    TBaseMDIForm::FormShow();
    // The server list is refilled from the registry each time the window is shown, after the base
    // class's own show handling.
    Frame->FillServers();
}

void TServerLog::GetServerLogExecute()
{
    if (!Frame->GetLogin())
        return;
    TIBLogService& log = *DM()->SRVLog;
    try {
        TWaitCursor wait;
        Frame->SetupService(log);
        log.Attach();
        // The service is started before reading; RunServiceLines then reads its output to the end
        // while events keep running.
        log.ServiceStart();
        // The old log is cleared only once the service has started, so a failed attach or start
        // leaves the previous log visible.
        Log->clear();
        QStringList lines = RunServiceLines(log);
        Log->setPlainText(lines.join(QLatin1Char('\n')));
        log.Detach();
    } catch (const EIBCancelled&) {
        // The user stopped waiting for the server.
    } catch (const EIBError& e) {
        log.DetachQuietly();
        MessageDlg(e.Message(), TMsgDlgType::Error, mbOK);
    }
    // Focus returns to the window on every path, including after a cancel or an error dialog.
    setFocus();
}
