#pragma once
// What the server-tool windows share: setting a service up from a registered database, running a
// started service to the end of its output while the windows keep answering, the login the services
// ask for, file requests that tests can answer, and small texts (database entries, sizes).
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class QComboBox;
class TIBCustomService;
class TdxMemData;

// The hourglass for the lifetime of the object.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// "3125.00 Mb": page size times pages in megabytes, two decimals (64-bit arithmetic).
QString DatabaseSizeText(qint64 pageSize, qint64 pages);

// Server, protocol, user, password and role of a registered database (the database's own path is for
// the caller to set: ExtractDatabasePath of the registered path), with the login hook installed.
void SetupRegisteredService(int dbIndex, TIBCustomService& service);
// Lets the service ask for a login (TServerLogin) when it has no password.
void InstallServiceLogin(TIBCustomService& service);

// Reads a started service's output to its end, handing every line to `each` and letting pending
// events run between lines; raises EIBError when the service failed.
QStringList RunServiceLines(TIBCustomService& service, const std::function<void(const QString&)>& each = {});

// "alias<separator>(path)" for every registered database, in registry order, into a list whose item data
// is the registered index.
void FillRegisteredDatabases(QComboBox* box, const QString& separator);

// File requests of the server tools. Tests install an answer (empty = cancelled).
struct TFileRequest {
    QString Caption;
    QStringList Filters;   // "Backup Files (*.gbk)", "All Files (*)"
    QString DefaultSuffix;
    bool Save = false;
    bool MustExist = false;
};
using TFileRequestHook = std::function<QString(const TFileRequest&)>;
void SetServerToolsFileHook(TFileRequestHook hook);
QString AskServerToolsFile(QWidget* parent, const TFileRequest& request);

// File lines of the grids: "name=size" when a size is given, else "name"; and back.
QStringList FileTableLines(TdxMemData& table, bool withSize);
void FillFileTable(TdxMemData& table, const QString& text, bool withSize);

// Writes lines to a file (LF after each); false when it cannot.
bool SaveLines(const QString& fileName, const QStringList& lines);

// The answer of the login a service asks for; tests install one (false = cancelled).
using TServiceLoginHook = std::function<bool(QString& user, QString& password)>;
void SetServiceLoginHook(TServiceLoginHook hook);
