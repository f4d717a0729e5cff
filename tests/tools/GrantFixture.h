#pragma once
// The grant manager's world on the loopback server: a fresh database with tables (one of mixed case,
// a view, procedures, a trigger and two roles (one with a blank in its
// name), two users of the server created for the test program and dropped at its end, and the
// process-wide objects the engine and the window work with (temporary HOME, answering dialogs, the
// registry with the database registered, the data module and the object lists).
#include <QCoreApplication>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "core/DBList.h"
#include "core/DataM.h"
#include "model/DBObjects.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBSQL.h"
#include "support/DbFixture.h"
#include "support/DialogAnswers.h"
#include "support/TempHome.h"

namespace granttest {

inline const char* const kSchema[] = {
    "create table T1 (A integer, B varchar(10))",
    "create table \"Mixed\" (\"Col\" integer, C2 integer)",
    "create table T9 (X integer)",
    "create view V1 as select A from T1",
    "create procedure P1 returns (R integer) as begin R = 1; suspend; end",
    "create procedure \"Proc Mixed\" as begin end",
    "create trigger TR1 for T1 before insert as begin end",
    "create role R1",
    "create role \"Sales Team\"",
};

// The two users of the server, named per test program so that programs running side by side never
// share one; created once, dropped when the program ends.
class ServerUsers : public ::testing::Environment {
public:
    static QString U1() { return Name(1); }
    static QString U2() { return Name(2); }

    void TearDown() override
    {
        if (!s_created)
            return;
        const ksntest::ServerInfo s = ksntest::LoopbackServer();
        if (!s.valid())
            return;
        QTemporaryDir dir;
        TIBDatabase db;
        db.SetDatabaseName(s.ConnectionString(dir.filePath("users.fdb")));
        db.SetParams({"user_name=" + s.user, "password=" + s.password});
        try {
            db.CreateDatabase();
            for (const QString& u : {U1(), U2()}) {
                TIBTransaction tr(&db);
                tr.StartTransaction();
                TIBSQL::ExecuteImmediate(&db, &tr, ("drop user " + u + " using plugin Srp").toUtf8());
                tr.Commit();
            }
            db.DropDatabase();
        } catch (const EIBError& e) {
            ADD_FAILURE() << "test users not dropped: " << e.Message().toStdString();
        }
    }

    // Creates the users (once) through the given SYSDBA connection.
    static void Ensure(TIBDatabase& db)
    {
        if (s_created)
            return;
        for (const QString& u : {U1(), U2()}) {
            TIBTransaction tr(&db);
            tr.StartTransaction();
            TIBSQL::ExecuteImmediate(&db, &tr,
                                     ("create user " + u + " password 'gm-test' using plugin Srp").toUtf8());
            tr.Commit();
        }
        s_created = true;
    }

private:
    static QString Name(int n)
    {
        return QStringLiteral("GMU%1_%2").arg(n).arg(QCoreApplication::applicationPid());
    }
    static inline bool s_created = false;
};

// A test database on the server with the schema, registered in a fresh registry.
class GrantWorld {
public:
    GrantWorld()
    {
        server = ksntest::RequireServer();
        if (!server.valid())
            return;
        path = server.ConnectionString(dir.filePath("grants.fdb"));
        admin = std::make_unique<TIBDatabase>();
        admin->SetDatabaseName(path);
        admin->SetParams({"user_name=" + server.user, "password=" + server.password});
        admin->CreateDatabase();
        for (const char* sql : kSchema)
            Exec(sql);
        ServerUsers::Ensure(*admin);
        dbList = std::make_unique<TDBList>(home.Home() + "/.kestrin_dblist");
        dbIndex = dbList->Add("grants");
        dbList->SetDBPath(dbIndex, path);
        dbList->SetUserName(dbIndex, server.user);
        dbList->SetUserPassword(dbIndex, server.password);
        dm = std::make_unique<TDM>();
        objects = std::make_unique<TDBObjects>();
    }
    ~GrantWorld()
    {
        objects.reset();
        if (dm)
            dm->ReleaseDatabase();
        if (dbList)
            for (int i = 0; i < dbList->Count(); ++i)
                dbList->Disconnect(i);
        dm.reset();
        dbList.reset();
        if (admin && admin->Connected()) {
            try {
                admin->DropDatabase();
            } catch (const EIBError&) {
            }
        }
    }
    bool Valid() const { return server.valid(); }

    // A statement on the second (administrator's) connection, committed.
    void Exec(const QString& sql)
    {
        TIBTransaction tr(admin.get());
        tr.StartTransaction();
        TIBSQL::ExecuteImmediate(admin.get(), &tr, sql.toUtf8());
        tr.Commit();
    }

    // The rows of rdb$user_privileges of a grantee on an object as the second connection reads them:
    // "<privilege> <grant option> <field or -> <user type>".
    QSet<QString> Rows(const QString& grantee, const QString& object)
    {
        QSet<QString> rows;
        TIBTransaction tr(admin.get());
        tr.StartTransaction();
        TIBSQL q(admin.get());
        q.SetTransaction(&tr);
        q.SetSQL("select rdb$privilege, rdb$grant_option, rdb$field_name, rdb$user_type from rdb$user_privileges "
                 "where rdb$user = :u and rdb$relation_name = :o");
        q.ParamByName("u").SetAsString(grantee);
        q.ParamByName("o").SetAsString(object);
        for (q.ExecQuery(); !q.Eof(); q.Next())
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(q.Field(0).AsString().trimmed())
                        .arg(q.Field(1).IsNull() ? 0 : q.Field(1).AsInteger())
                        .arg(q.Field(2).IsNull() ? QStringLiteral("-") : q.Field(2).AsString().trimmed())
                        .arg(q.Field(3).AsInteger());
        q.Close();
        tr.Commit();
        return rows;
    }

    ksntest::TempHome home;
    ksntest::DialogAnswers answers;
    ksntest::ServerInfo server;
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TIBDatabase> admin;
    std::unique_ptr<TDBList> dbList;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TDBObjects> objects;
    int dbIndex = -1;
};

} // namespace granttest
