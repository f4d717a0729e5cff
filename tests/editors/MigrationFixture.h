#pragma once
// For the Keep-data tests: the steps of one table whose columns are changed with "Keep data", prepared
// and run as the wizard does, with the answers to the run's errors given by the test.
#include "CompileFixture.h"
#include "editors/MigrationTools.h"
#include "editors/TableCompileSteps.h"
#include "model/SQLTable.h"

namespace compiletest {

// What a kept column has beside its old and new types; unset parts stay as they were.
struct KeptColumn {
    QString newName{};     // renamed as well
    QString collation{};   // of a text column
    QString def{};         // its own default, before and after
};

struct Migration {
    RegisteredDatabase& rdb;
    EditorData data;
    TSQLTable table;
    TTableCompileSteps steps;
    TMigrator migrator;
    QStringList errors;
    bool answer = false;   // the answer to an error: go on or stop

    Migration(RegisteredDatabase& r, const QString& tableName) : rdb(r)
    {
        steps.DBIndex = r.index;
        steps.MT = &data.MT;
        steps.Table = &table;
        steps.TableName = tableName;
        steps.OnScriptError = [this](const QString& text) {
            errors.append(text);
            return answer;
        };
    }
    void Keep(const QString& name, const QString& oldType, const QString& newType, bool notNull,
              const KeptColumn& kept = {})
    {
        EditorData::Column c;
        c.state = 4;
        c.name = kept.newName.isEmpty() ? name : kept.newName;
        c.oldName = name;
        c.type = newType;
        c.oldType = oldType;
        c.isNull = !notNull;
        c.oldNotNull = notNull;
        c.collation = kept.collation;
        // The editor shows a text column's character set (the database's) with its collation.
        if (!kept.collation.isEmpty())
            c.charset = QStringLiteral("UTF8");
        c.def = c.oldDef = kept.def;
        data.AddColumn(c);
    }
    TTableCompileSteps::TRunResult Run()
    {
        steps.PrepareScript(migrator);
        return steps.RunMigration(migrator);
    }
    // What a second attachment reads.
    QString Read(const QString& sql) { return ksntest::ScalarIn(rdb.db.Path(), sql); }
};

} // namespace compiletest
