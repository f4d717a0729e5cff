#pragma once
// A fresh data module for each test, pointed directly at a test database (the registry is not
// involved), with the process-wide dialect and default character set of that database.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "QtPrint.h"
#include "support/DbFixture.h"
#include "core/DataM.h"
#include "core/SQLUtils.h"
#include "model/SQLObject.h"
#include "script/KSNScript.h"

namespace modeltest {

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CurrentSQLDialect = 3;
        CurrentDBCharset = "UTF8";
        dm = std::make_unique<TDM>();
    }
    void TearDown() override
    {
        if (dm->IBTran->Active())
            dm->IBTran->Rollback();
        dm.reset();
    }

    // Points the data module's query, second query, dataset and transaction at the database.
    void Use(ksntest::TempDatabase& db)
    {
        if (dm->IBTran->Active())
            dm->IBTran->Commit();
        dm->Query->Close();
        dm->IBDs->Close();
        TIBDatabase* d = &db.Db();
        if (!d->Connected())
            db.Attach();
        dm->IBTran->SetDefaultDatabase(d);
        for (TIBSQL* q : {dm->Query, dm->Query2}) {
            q->SetDatabase(d);
            q->SetTransaction(dm->IBTran);
        }
        dm->IBDs->SetDatabase(d);
        dm->IBDs->SetTransaction(dm->IBTran);
    }

    // Runs a definition's DDL on the current database as one statement (parameters not scanned).
    void ExecDDL(const QString& text)
    {
        dm->IBTran->StartTransaction();
        try {
            dm->Query->SetParamCheck(false);
            dm->Query->SetSQL(text);
            dm->Query->ExecQuery();
            dm->Query->Close();
            dm->Query->SetParamCheck(true);
            dm->IBTran->Commit();
        } catch (...) {
            dm->Query->SetParamCheck(true);
            dm->IBTran->Rollback();
            throw;
        }
    }

    // A further database that lives as long as the test (after the data module is gone).
    ksntest::TempDatabase& NewDatabase(const ksntest::DbOptions& options = ksntest::DbOptions())
    {
        extra.push_back(std::make_unique<ksntest::TempDatabase>(options));
        return *extra.back();
    }

    std::vector<std::unique_ptr<ksntest::TempDatabase>> extra;
    std::unique_ptr<TDM> dm;
};

// Runs a script on the database through the script engine; the first statement error propagates.
inline void RunScriptOn(ksntest::TempDatabase& db, const QString& text)
{
    if (!db.Db().Connected())
        db.Attach();
    TIBTransaction tr(&db.Db());
    TKSNScript script(&db.Db());
    script.SetTransaction(&tr);
    script.SetUseExistingDBConnection(true);
    script.RaiseErrors = true;
    script.SetScriptText(text.toUtf8());
    script.InitExecution(false);
    script.ExecuteScript();
    if (tr.Active())
        tr.Commit();
}

} // namespace modeltest

