#pragma once
// For the sqltools tests over a real database: a temporary HOME with the options store, the registry
// with one registered fresh database (detached from the fixture, connected through the registry), the
// data module and the shared highlighter connected to it.
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

#include "core/DBList.h"
#include "core/DataM.h"
#include "sqltools/SynKestrinSyn.h"
#include "support/DbFixture.h"
#include "support/TempHome.h"

namespace sqltoolstest {

class RegisteredDatabase {
public:
    // `options` make the database (or copy a fixture file); `charset` is the registration's connection
    // character set (none by default).
    explicit RegisteredDatabase(const QStringList& ddl = {}, const ksntest::DbOptions& options = {},
                                const QString& charset = {})
        : db(options)
    {
        db.ExecAll(ddl);
        db.Detach();
        list = std::make_unique<TDBList>();
        index = list->Add("test");
        list->SetDBPath(index, db.Path());
        list->SetUserName(index, "SYSDBA");
        list->SetUserPassword(index, "any");   // the embedded engine checks none
        list->SetSQLDialect(index, 3);
        list->SetCharset(index, charset);
        dm = std::make_unique<TDM>();
        CreateSharedSyntax();
    }
    ~RegisteredDatabase()
    {
        DestroySharedSyntax();
        dm.reset();
        list.reset();
    }
    // Registers the database through the loopback server (with its login) instead of the embedded
    // engine; call before Select. False, after a failure that says how to start the server, when it
    // is not running.
    bool OverServer()
    {
        const ksntest::ServerInfo s = ksntest::RequireServer();
        if (!s.valid())
            return false;
        QFile::setPermissions(db.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
        list->SetDBPath(index, s.ConnectionString(db.Path()));
        list->SetUserName(index, s.user);
        list->SetUserPassword(index, s.password);
        return true;
    }
    // Connects through the registry and switches the data module to the database.
    void Select()
    {
        ASSERT_TRUE(list->Connect(index));
        dm->SelectDatabase(index);
    }

    ksntest::TempHome home;
    ksntest::TempDatabase db;
    std::unique_ptr<TDBList> list;
    std::unique_ptr<TDM> dm;
    int index = -1;
};

// A table of `rows` rows (ID 1..rows, NAME) built by one statement on the server: enough rows for a
// result that is read in many chunks, made in a fraction of a second.
inline QStringList ManyRowsTable(const QString& table, int rows)
{
    return {QStringLiteral("create table %1 (ID integer not null primary key, NAME varchar(20))").arg(table),
            QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                           "insert into %2 values (:i, 'row ' || :i); i = i + 1; end end")
                .arg(rows)
                .arg(table)};
}

} // namespace sqltoolstest
