/*
 * Helpers shared by the server-tool windows. Two process-wide hooks, one for file dialogs and one
 * for service logins, let callers replace a modal dialog with a function. Each hook is empty until
 * set, and once set it is used instead of the dialog. The remaining functions set services up from
 * a registered database, pump events while reading service output, and convert file grids to and
 * from "name=size" lines.
 */
#include "shell/ServerTools.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QSaveFile>

#include "core/DBList.h"
#include "core/SQLUtils.h"
#include "core/ServerList.h"
#include "platform/ibx/IBParamLines.h"
#include "platform/ibx/IBServices.h"
#include "platform/memdata/MemData.h"
#include "shell/ServerSelect.h"

namespace {

TFileRequestHook& FileHook()
{
    static TFileRequestHook hook;
    return hook;
}

TServiceLoginHook& ServiceLoginHook()
{
    static TServiceLoginHook hook;
    return hook;
}

} // namespace

// QApplication keeps a stack of override cursors, so nested TWaitCursor objects restore in reverse
// order.
TWaitCursor::TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TWaitCursor::~TWaitCursor() { QApplication::restoreOverrideCursor(); }

QString DatabaseSizeText(qint64 pageSize, qint64 pages)
{
    // For example, pageSize 4096 and 800000 pages give 3276800000 bytes; divided by 1048576 that
    // is 3125.00.
    const double mb = double(pageSize) * double(pages) / 1048576.0;
    // "%15.2f" pads to fifteen characters, and trimmed removes the leading spaces.
    return QString::asprintf("%15.2f Mb", mb).trimmed();
}

void InstallServiceLogin(TIBCustomService& service)
{
    // The callback takes the user from the "user_name" parameter, defaulting to SYSDBA, and always
    // starts with an empty password. On success it writes both back into the parameters; false
    // means cancelled.
    service.OnLogin = [](TIBCustomService& s, QStringList& params) {
        QString user = IBParamLines::Value(params, QStringLiteral("user_name"));
        if (user.isEmpty())
            user = QStringLiteral("SYSDBA");
        QString password;
        bool ok;
        if (ServiceLoginHook()) {
            ok = ServiceLoginHook()(user, password);
        } else {
            TServerLogin dlg(QApplication::activeWindow());
            dlg.SetLogin(user, password, s.Protocol());
            ok = dlg.exec() == QDialog::Accepted;
            user = dlg.LoginName();
            password = dlg.Password();
        }
        if (!ok)
            return false;
        IBParamLines::SetValue(params, QStringLiteral("user_name"), user);
        IBParamLines::SetValue(params, QStringLiteral("password"), password);
        return true;
    };
}

void SetServiceLoginHook(TServiceLoginHook hook) { ServiceLoginHook() = std::move(hook); }

void SetupRegisteredService(int dbIndex, TIBCustomService& service)
{
    SetupConfigService(dbIndex, service);
    // The login callback is installed after the registered settings are applied to the service.
    InstallServiceLogin(service);
}

QStringList RunServiceLines(TIBCustomService& service, const std::function<void(const QString&)>& each)
{
    return service.ReadAllLines([&](const QString& line) {
        if (each)
            each(line);
        // Events are processed after every line so windows repaint and respond during long output.
        QCoreApplication::processEvents();
    });
}

void FillRegisteredDatabases(QComboBox* box, const QString& separator)
{
    box->clear();
    TDBList* list = DBList();
    for (int i = 0; list && i < list->Count(); ++i)
        box->addItem(list->GetAlias(i) + separator + QLatin1Char('(') + list->GetDBPath(i) + QLatin1Char(')'), i);
}

void SetServerToolsFileHook(TFileRequestHook hook) { FileHook() = std::move(hook); }

QString AskServerToolsFile(QWidget* parent, const TFileRequest& request)
{
    // An installed hook answers instead of the dialog; its empty result means cancelled, as the
    // dialog's does.
    if (FileHook())
        return FileHook()(request);
    QFileDialog dlg(parent, request.Caption);
    dlg.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(request.MustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dlg.setNameFilters(request.Filters);
    if (!request.DefaultSuffix.isEmpty())
        dlg.setDefaultSuffix(request.DefaultSuffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}

QStringList FileTableLines(TdxMemData& table, bool withSize)
{
    QStringList lines;
    // A row still being edited or inserted is posted first so its values are included.
    if (table.State() == TMemDataState::Edit || table.State() == TMemDataState::Insert)
        table.Post();
    for (int row = 0; row < table.RecordCount(); ++row) {
        const QString name = table.RecordValue(row, 0).toString().trimmed();
        if (name.isEmpty())
            continue;
        const QVariant size = withSize ? table.RecordValue(row, 1) : QVariant();
        // A null or non-positive size is dropped: "a.gbk" with 2048 gives "a.gbk=2048", and with 0
        // just "a.gbk".
        lines << (size.isNull() || size.toLongLong() <= 0 ? name : name + QLatin1Char('=') + QString::number(size.toLongLong()));
    }
    return lines;
}

void FillFileTable(TdxMemData& table, const QString& text, bool withSize)
{
    // The table is emptied first, so the text replaces its contents; blank lines and lines without
    // a parsed name are skipped.
    table.EmptyTable();
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const TServiceFile f = ParseServiceFile(line.trimmed());
        if (f.Name.isEmpty())
            continue;
        table.Append();
        table.SetValue(0, f.Name);
        if (withSize && f.Size > 0)
            table.SetValue(1, f.Size);
        table.Post();
    }
}

bool SaveLines(const QString& fileName, const QStringList& lines)
{
    // QSaveFile writes to a temporary file and only commit replaces the target, so a failed write
    // leaves an existing file as it was.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const QString& line : lines) {
        f.write(line.toUtf8());
        f.write("\n");
    }
    return f.commit();
}
