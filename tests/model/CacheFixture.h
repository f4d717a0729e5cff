#pragma once
// A fresh set of the process-wide objects the object lists and the cache work with: a registry in a
// temporary folder, the data module and, on request, the object lists. Databases are fresh embedded
// ones (ksntest::TempDatabase), registered under aliases and connected through the registry.
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "QtPrint.h"
#include "support/DbFixture.h"
#include "support/TempHome.h"
#include "core/DBList.h"
#include "core/DataM.h"
#include "core/Options.h"
#include "model/DBObjects.h"

namespace modeltest {

class Environment {
public:
    Environment()
    {
        m_dbList = std::make_unique<TDBList>(m_home.Home() + QStringLiteral("/.kestrin_dblist"));
        m_dm = std::make_unique<TDM>();
    }
    ~Environment()
    {
        m_objects.reset();
        if (m_dm)
            m_dm->ReleaseDatabase();
        for (int i = 0; i < m_dbList->Count(); ++i)
            m_dbList->Disconnect(i);
        m_dm.reset();
        m_dbList.reset();
        m_databases.clear();
    }

    // A fresh database registered at the end of the registry (not yet connected); its index.
    int AddDatabase(const QString& alias, const ksntest::DbOptions& options = ksntest::DbOptions(),
                    const QString& user = QStringLiteral("SYSDBA"))
    {
        m_databases.push_back(std::make_unique<ksntest::TempDatabase>(options));
        ksntest::TempDatabase& db = *m_databases.back();
        const int i = m_dbList->Add(alias);
        m_dbList->SetDBPath(i, db.Path());
        m_dbList->SetUserName(i, user);
        m_dbList->SetUserPassword(i, QStringLiteral("masterkey"));
        m_dbList->SetCharset(i, options.lcCtype);
        m_dbList->SetSQLDialect(i, options.dialect);
        return i;
    }
    // A fresh database holding `statements`, registered under the alias over the loopback server with
    // the given connection character set; -1 (with the fixture's failure) when there is no server.
    int AddServedDatabase(const QString& alias, const QStringList& statements, const QString& charset)
    {
        const ksntest::ServerInfo server = ksntest::RequireServer();
        if (!server.valid())
            return -1;
        m_databases.push_back(std::make_unique<ksntest::TempDatabase>());
        ksntest::TempDatabase& db = *m_databases.back();
        db.ExecAll(statements);
        const int i = m_dbList->Add(alias);
        m_dbList->SetDBPath(i, ksntest::ServedName(db, server));
        m_dbList->SetUserName(i, server.user);
        m_dbList->SetUserPassword(i, server.password);
        m_dbList->SetCharset(i, charset);
        return i;
    }
    ksntest::TempDatabase& Db(int i) { return *m_databases.at(i); }
    // Connects the registered database and makes it the data module's current one.
    void Select(int index)
    {
        m_dbList->Connect(index);
        m_dm->SelectDatabase(index);
    }
    TDBObjects& Objects()
    {
        if (!m_objects)
            m_objects = std::make_unique<TDBObjects>();
        return *m_objects;
    }
    void DropObjects() { m_objects.reset(); }
    TDBList& List() { return *m_dbList; }
    TDM& Module() { return *m_dm; }

private:
    ksntest::TempHome m_home;
    std::vector<std::unique_ptr<ksntest::TempDatabase>> m_databases;
    std::unique_ptr<TDBList> m_dbList;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TDBObjects> m_objects;
};

} // namespace modeltest
