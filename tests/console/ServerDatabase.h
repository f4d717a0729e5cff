#pragma once
// A database of the console tests on the loopback server: made with table t (one integer column),
// read and changed through attachments of its own, dropped when the test ends.
#include <QTemporaryDir>

#include "platform/ibx/IBSQL.h"
#include "support/DbFixture.h"

namespace ksntest {

struct ServerDatabase {
    ServerInfo server;
    QTemporaryDir dir;
    QString name;

    // False (with the fixture's failure) when there is no server.
    bool Create(const QString& file = QStringLiteral("console.fdb"))
    {
        server = RequireServer();
        if (!server.valid())
            return false;
        name = server.ConnectionString(dir.filePath(file));
        TIBDatabase db;
        db.SetDatabaseName(name);
        // Without forced writes: with AUTODDL ksnscript commits after every statement, and on a slow disk a
        // synchronous write per commit made a run of a few hundred statements take seconds. Nothing
        // here outlives the server.
        db.SetParams(Login() + QStringList{"page_size=4096", "force_write=0"});
        db.CreateDatabase();
        TIBTransaction tr(&db);
        tr.StartTransaction();
        TIBSQL::ExecuteImmediate(&db, &tr, "create table t (a integer)");
        tr.Commit();
        db.Close();
        return true;
    }
    // The first column of the first row `sql` gives.
    QString Scalar(const QString& sql) const { return ScalarIn(name, sql, Login()); }
    void Exec(const QString& sql) const { ExecIn(name, sql, Login()); }
    // The values of t in order, separated by commas.
    QString Rows() const { return Scalar("select list(a) from (select a from t order by a)"); }
    ~ServerDatabase()
    {
        if (name.isEmpty())
            return;
        try {
            TIBDatabase db;
            db.SetDatabaseName(name);
            db.SetParams(Login());
            db.Open();
            db.DropDatabase();
        } catch (const std::exception&) {
            // The database lies in the temporary folder, which goes with the test.
        }
    }

private:
    QStringList Login() const { return {"user_name=" + server.user, "password=" + server.password}; }
};

} // namespace ksntest
