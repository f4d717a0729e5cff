#pragma once
// An engine on a test database with its events recorded.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "script/KSNScript.h"
#include "support/DbFixture.h"

namespace ksntest {

struct Statistic {
    int inserts, updates, deletes, reads, time;
};

struct ScriptHarness {
    TKSNScript engine;
    QList<QByteArray> statements;   // OnProcessStatement texts
    QList<int> lineNumbers;
    QStringList errors;             // OnError texts
    QList<Statistic> statistics;
    int executed = 0;               // OnExecuteSQL calls

    ScriptHarness()
    {
        engine.OnProcessStatement = [this](const QByteArray& s, int line) {
            statements.append(s);
            lineNumbers.append(line);
        };
        engine.OnError = [this](const QString& e) { errors.append(e); };
        engine.OnExecuteSQL = [this](TKSNScript&) { ++executed; };
        engine.OnStatistic = [this](int& i, int& u, int& d, int& r, int& t) { statistics.append({i, u, d, r, t}); };
    }

    // Runs on an existing connection (the engine neither connects nor disconnects).
    void RunOn(TempDatabase& db, const QByteArray& script)
    {
        engine.SetDatabase(&db.Db());
        engine.SetTransaction(&db.Tr());
        engine.SetUseExistingDBConnection(true);
        Run(script);
    }

    // Runs with the engine's own connection: the script connects itself.
    void Run(const QByteArray& script)
    {
        engine.SetScriptText(script);
        engine.InitExecution(false);
        engine.ExecuteScript();
    }
};

} // namespace ksntest
