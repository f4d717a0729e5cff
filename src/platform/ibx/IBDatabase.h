#pragma once
// TIBDatabase: one attachment to a database through the client library. TIBTransaction: a transaction
// on one database. A path without a host opens the file through the embedded engine; "host:path" and
// "host/port:path" reach a server over TCP.
//
// Params are parameter lines as users write them: "user_name=SYSDBA", "password=...", "lc_ctype=UTF8",
// "sql_role_name=R", also spelled with the "isc_dpb_" prefix. For CreateDatabase also "page_size=8192",
// "set_db_charset=WIN1252" (alias "default_character_set=") and "sql_dialect=3".
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "IBError.h"

class TIBTransaction;
class TIBSQL;
namespace Firebird {
class IAttachment;
class ITransaction;
} // namespace Firebird

class TIBDatabase {
public:
    TIBDatabase();
    virtual ~TIBDatabase();
    TIBDatabase(const TIBDatabase&) = delete;
    TIBDatabase& operator=(const TIBDatabase&) = delete;

    QString DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString& name);
    QStringList& Params() { return m_params; }
    const QStringList& Params() const { return m_params; }
    void SetParams(const QStringList& params) { m_params = params; }
    // The value of a parameter line ("user_name" finds "user_name=" and "isc_dpb_user_name=").
    QString ParamValue(const QString& name) const;
    void SetParamValue(const QString& name, const QString& value);

    // The program has no login window at this level: when LoginPrompt is on and no password was
    // given, OnLogin (when set) is asked to fill the parameter lines; returning false cancels.
    bool LoginPrompt() const { return m_loginPrompt; }
    void SetLoginPrompt(bool on) { m_loginPrompt = on; }
    std::function<bool(TIBDatabase&, QStringList& params)> OnLogin;

    // The dialect for statements. After attaching it is lowered to the database's own dialect when the
    // requested one is higher (the client library does not do that).
    int SQLDialect() const { return m_sqlDialect; }
    void SetSQLDialect(int dialect);
    int DBSQLDialect() const { return m_dbSqlDialect; }

    bool Connected() const { return m_handle != 0; }
    void SetConnected(bool on) { on ? Open() : Close(); }
    void Open();
    // Rolls back the active transactions and detaches.
    void Close();
    // Detaches even when the server cannot be reached; never raises.
    void ForceClose();
    // Breaks off the statement running on this connection (it fails with "operation was cancelled").
    // The one call that may come from another thread than the connection's user.
    void CancelOperation();
    // The client library ends its own work on SIGINT and SIGTERM; a program that handles these
    // signals itself (rolling back and detaching first) calls this once at start.
    static void LeaveSignalsToProgram();
    // Detaches as Close does at the end of the program, waiting at most `ms` milliseconds for the
    // client library; false when the detach goes on alone on a worker (the connection counts as closed
    // here either way: see IBWait::RunWithin).
    bool CloseWithin(int ms);
    // Creates the database named DatabaseName from the parameter lines and stays attached.
    void CreateDatabase();
    // Executes a CREATE DATABASE (or CREATE SCHEMA) statement as written, in the given dialect, and keeps
    // the attachment it opens; DatabaseName is set to the file named in the statement.
    void ExecuteCreateDatabase(const QByteArray& statement, int dialect);
    // Drops the attached database and detaches.
    void DropDatabase();

    // The character set of the attachment (lc_ctype) used to convert text; "NONE" when none was given.
    QString CharacterSet() const;
    QString Decode(const QByteArray& bytes) const;
    QByteArray Encode(const QString& text) const;
    // Encodes statement text that a person wrote or reads (a script shown in a window, SQL built from
    // the object model) for this connection. A character its character set cannot hold would go as a
    // substitute byte and be stored without a word: it is refused instead (EIBError naming it and the
    // line it stands on, counted from firstLine), before anything is sent. With `definitions` the text
    // defines objects (their sources and descriptions): over a connection without a character set
    // (NONE) the server keeps such text in ASCII only, putting "?" for every other byte, so a
    // character beyond ASCII is refused there too.
    QByteArray EncodeStatement(const QString& text, int firstLine = 1, bool definitions = false) const;

    TIBTransaction* DefaultTransaction() const { return m_defaultTransaction; }
    void SetDefaultTransaction(TIBTransaction* tr) { m_defaultTransaction = tr; }

    // The client library's handle (isc_db_handle), 0 when not connected.
    unsigned int* HandlePtr() { return &m_handle; }
    unsigned int Handle() const { return m_handle; }
    // The attachment of the client library's object interface (the same as the handle's), nullptr when
    // not connected.
    Firebird::IAttachment* Attachment() const { return m_attachment; }

    // Statements and transactions register here: beforeClose runs before the database detaches (they close
    // themselves); forget runs when the database object is destroyed (they drop their pointer to it).
    void AddClient(void* client, std::function<void()> beforeClose, std::function<void()> forget = {});
    void RemoveClient(void* client);

private:
    QByteArray BuildDPB(bool forCreate) const;
    void AfterAttach();
    void NotifyClose();

    QString m_databaseName;
    QStringList m_params;
    bool m_loginPrompt = false;
    int m_sqlDialect = 3;
    int m_dbSqlDialect = 3;
    unsigned int m_handle = 0;
    Firebird::IAttachment* m_attachment = nullptr;
    TIBTransaction* m_defaultTransaction = nullptr;
    struct Client {
        void* client;
        std::function<void()> beforeClose;
        std::function<void()> forget;
    };
    QList<Client> m_clients;
};

class TIBTransaction {
public:
    explicit TIBTransaction(TIBDatabase* db = nullptr);
    virtual ~TIBTransaction();
    TIBTransaction(const TIBTransaction&) = delete;
    TIBTransaction& operator=(const TIBTransaction&) = delete;

    TIBDatabase* DefaultDatabase() const { return m_database; }
    void SetDefaultDatabase(TIBDatabase* db);

    // Transaction parameter lines: "read_committed", "rec_version", "no_rec_version", "nowait", "wait",
    // "read", "write", "concurrency", "consistency" (also with the "isc_tpb_" prefix). Empty: the
    // server's default (concurrency, write, wait).
    QStringList& Params() { return m_params; }
    void SetParams(const QStringList& params) { m_params = params; }

    bool Active() const { return m_handle != 0; }
    bool InTransaction() const { return Active(); }
    void StartTransaction();
    void Start() { StartTransaction(); }
    // A commit the server refuses rolls the transaction back before the server's error is raised:
    // what was refused never stays pending. Firebird keeps refused work (a drop that objects still
    // depend on) in the transaction, holding its locks and hiding the object from every other
    // attachment, and the same commit meets the same refusal again; work that runs by itself has no
    // one to correct it. CommitRetaining leaves that to its caller, who keeps the transaction.
    void Commit();
    // Off for a transaction whose end a person decides (the SQL editor's): a refused commit leaves it
    // open, so that the cause can be corrected in the same transaction and committed, or rolled back.
    void SetRollbackOnRefusedCommit(bool on) { m_rollbackOnRefusedCommit = on; }
    bool RollbackOnRefusedCommit() const { return m_rollbackOnRefusedCommit; }
    void Rollback();
    void CommitRetaining();
    void RollbackRetaining();
    // Starts the transaction a SET TRANSACTION statement describes: the server reads its options
    // (isolation, wait, lock timeout, access mode, reservations ...) and hands back the started
    // transaction, which this one then holds as if StartTransaction had started it. The statement
    // goes as written, in the database's dialect; Params are not used.
    void StartFromStatement(const QByteArray& sql);
    // Takes over the active transaction of another TIBTransaction on the same database, which is left
    // inactive. This one must be inactive.
    void TakeOver(TIBTransaction& other);

    unsigned int* HandlePtr() { return &m_handle; }
    unsigned int Handle() const { return m_handle; }
    // The transaction of the client library's object interface (the same as the handle's), nullptr when
    // not active.
    Firebird::ITransaction* Interface() const { return m_transaction; }
    // A statement of this transaction has run: `result` is the transaction the client library gives back,
    // nullptr when the statement ended this one (a COMMIT or ROLLBACK sent as SQL).
    void AfterStatement(Firebird::ITransaction* result);
    // Closes the cursors open in this transaction. Done before it ends in any way: the client library frees
    // what is open in a transaction that ends, and a query that closed its cursor later would touch it.
    void CloseCursors();

private:
    friend class TIBSQL;
    // A query opens or closes a cursor in this transaction.
    void AddCursor(TIBSQL* query);
    void RemoveCursor(TIBSQL* query);

    QByteArray BuildTPB() const;
    // The transaction ended (or went with its connection): handle and object are no use any more.
    void Forget();
    void Detach();
    void End(bool commit);
    void RollbackAfterRefusedCommit();

    TIBDatabase* m_database = nullptr;
    QStringList m_params;
    unsigned int m_handle = 0;
    Firebird::ITransaction* m_transaction = nullptr;
    bool m_rollbackOnRefusedCommit = true;
    QList<TIBSQL*> m_cursors;
};
