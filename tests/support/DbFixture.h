#pragma once
// Fixtures over real databases.
//
// TempDir: a temporary folder removed afterwards.
// TempDatabase: a fresh empty database in a temporary folder, attached through the embedded engine as
//   SYSDBA (dialect 3, UTF8 unless asked otherwise); removed afterwards. It is a copy of an empty
//   database the engine created once with the same options for the whole build.
// ServerInfo: the loopback server started by scripts/fbserver (host, port, user, password from the
//   environment or from the file scripts/fbserver writes). A test that needs it calls RequireServer(),
//   which fails with a message that says how to start it.
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBSQL.h"

namespace ksntest {

struct DbOptions {
    int dialect = 3;
    QString charset = "UTF8";      // default character set of the database
    QString lcCtype = "UTF8";      // connection character set; empty for none
    int pageSize = 8192;
    // A database file to copy instead of creating one (a fixture made once for several tests).
    QString copyOf{};
};

class TempDatabase {
public:
    explicit TempDatabase(const DbOptions& options = DbOptions());
    ~TempDatabase();

    QString Path() const { return m_path; }
    QString Folder() const { return m_dir.path(); }
    TIBDatabase& Db() { return *m_db; }
    TIBTransaction& Tr() { return *m_tr; }

    // Runs statements, each in its own transaction (DDL and DML alike), raising on error.
    void Exec(const QString& sql);
    void ExecAll(const QStringList& statements);
    // First column of the first row as text (empty for no row / NULL).
    QString Scalar(const QString& sql);
    // Detaches (so another process or the embedded engine elsewhere can open the file) / re-attaches.
    void Detach();
    void Attach();

private:
    QTemporaryDir m_dir;
    QString m_path;
    DbOptions m_options;
    std::unique_ptr<TIBDatabase> m_db;
    std::unique_ptr<TIBTransaction> m_tr;
};

// Parameter lines for the embedded engine.
QStringList EmbeddedParams(const QString& lcCtype = "UTF8");

// First column of the first row of a query on a database made elsewhere (by the program under test),
// attached for this query only: through the embedded engine, or with `params` (a server's login).
QString ScalarIn(const QString& path, const QString& sql, const QStringList& params = {});
// The same, as the bytes the connection gets (blob contents, text in the UTF8 connection's set): with a
// cast to OCTETS in the query, the bytes the database keeps.
QByteArray BytesIn(const QString& path, const QString& sql);
// Runs one statement on a database through an attachment of its own, committed.
void ExecIn(const QString& path, const QString& sql, const QStringList& params = {});
// Restores the employee example of the shared test material (employee30.fbk) to `path` with gbak;
// gives gbak's output when the restore failed, an empty text when it succeeded.
QString RestoreEmployee(const QString& path);

struct ServerInfo {
    QString host;
    int port = 0;
    QString user;
    QString password;
    // "host/port:path" for a database path on the server's machine.
    QString ConnectionString(const QString& path) const;
    bool valid() const { return !host.isEmpty() && port > 0; }
};

// Reads the server's connection facts; empty ServerInfo when it is not running.
ServerInfo LoopbackServer();
// Fails the current test (ADD_FAILURE) with instructions when the server cannot be reached;
// returns the facts otherwise. Use: auto s = ksntest::RequireServer(); if (!s.valid()) return;
ServerInfo RequireServer();

// The database's name on the loopback server: detaches it here (the embedded engine would keep the file
// locked) and lets the server's process open the file.
QString ServedName(TempDatabase& db, const ServerInfo& server);

// Path of a file in the shared test material (../shared/testdata beside the checkout).
QString TestDataFile(const QString& name);

// A table T (ID 1..rows, VC 'café') whose row `bad` holds Ω instead: in a UTF8 database registered
// WIN1252 the server cannot give that row.
inline QStringList UngivenRowTable(int rows, int bad)
{
    return {QStringLiteral("create table T (ID integer not null primary key, VC varchar(20))"),
            QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                           "insert into T values (:i, iif(:i = %2, 'x' || _utf8 x'CEA9', 'caf' || _utf8 x'C3A9')); i = i + 1; end end")
                .arg(rows)
                .arg(bad)};
}

// The server's number of the attachment `db` holds (MON$ATTACHMENT_ID), read in a transaction of its own;
// a second attachment deletes that row of MON$ATTACHMENTS to end the connection as the server would.
inline QString AttachmentId(TIBDatabase* db)
{
    TIBTransaction tr(db);
    tr.StartTransaction();
    TIBSQL q(db);
    q.SetTransaction(&tr);
    q.SetSQL(QStringLiteral("select current_connection from rdb$database"));
    q.ExecQuery();
    const QString id = q.Field(0).AsString();
    q.Close();
    tr.Commit();
    return id;
}

// The table of a user's report: BIG (ID 1..rows, A, B, NOTE) whose A is 'row n café', but 'row n Ω 日本'
// in the rows listed in `bad` (ids in ascending order): in a UTF8 database registered WIN1252 the
// server cannot give those rows. Made by one statement on the server.
inline QStringList UngivenRowsBig(int rows, const QList<int>& bad)
{
    QStringList ids;
    for (int id : bad)
        ids << QString::number(id);
    return {QStringLiteral("create table BIG (ID integer not null primary key, A varchar(40), B varchar(40), NOTE varchar(20))"),
            QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                           "insert into BIG values (:i, 'row ' || :i || iif(:i in (%2), _utf8 x'20CEA920E697A5E69CAC', "
                           "_utf8 x'20636166C3A9'), 'b' || :i, 'n'); i = i + 1; end end")
                .arg(rows)
                .arg(ids.isEmpty() ? QStringLiteral("0") : ids.join(QLatin1Char(',')))};
}

// A table T whose descriptions, and a view V whose source, hold characters WIN1252 has no place for (in a
// UTF8 database, written over a UTF8 connection): under a WIN1252 registration the server cannot give that
// metadata text through the connection's character set.
inline QStringList ForeignMetadataFixture()
{
    return {QStringLiteral("create table T (ID integer not null primary key, N integer, C varchar(20))"),
            QStringLiteral("comment on table T is 'Omega \u00e9'"),
            QStringLiteral("comment on column T.N is 'Feld \u03a9'"),
            QStringLiteral("create view V (ID, TAG) as select ID, 'x \u03a9' from T"),
            QStringLiteral("comment on view V is 'Sicht \u03a9'"),
            QStringLiteral("insert into T values (1, 2, 'abc')")};
}

} // namespace ksntest
