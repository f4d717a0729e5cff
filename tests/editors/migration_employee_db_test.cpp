// The migration script on the employee example database: real dependents (views, triggers, table
// checks, procedures) of real columns.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "CompileFixture.h"
#include "editors/MigrationTools.h"
#include "editors/TableCompileSteps.h"
#include "model/SQLTable.h"

namespace {

// Each test restores the example database from its backup into a temporary directory, connects to
// it through the registered-database list, and runs one column change through the same migrator
// and compile steps the editor uses.
class EmployeeMigration : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file lives in the temporary directory, so each test starts from a fresh restore that
        // is removed with it.
        path = dir.path() + "/employee.fdb";
        QProcess gbak;
        gbak.start("gbak", {"-c", ksntest::TestDataFile("employee30.fbk"), path, "-user", "SYSDBA"});
        // Two minutes are allowed for the restore. If gbak exits with a non-zero code, its error
        // output is shown with the failure.
        ASSERT_TRUE(gbak.waitForFinished(120000));
        ASSERT_EQ(gbak.exitCode(), 0) << gbak.readAllStandardError().constData();
        list = std::make_unique<TDBList>();
        index = list->Add("employee");
        list->SetDBPath(index, path);
        list->SetUserName(index, "SYSDBA");
        list->SetUserPassword(index, "any");
        list->SetSQLDialect(index, 3);
        dm = std::make_unique<TDM>();
        ASSERT_TRUE(list->Connect(index));
        dm->SelectDatabase(index);
    }
    void TearDown() override
    {
        // Released in the reverse order of creation: the data module goes before the list that
        // holds the connection.
        dm.reset();
        list.reset();
    }
    QString Scalar(const QString& sql)
    {
        // The query runs in a transaction of its own that is committed, so it sees what the
        // migration committed.
        TIBTransaction tr(list->GetDatabase(index));
        tr.StartTransaction();
        TIBSQL q(list->GetDatabase(index));
        q.SetTransaction(&tr);
        q.SetSQL(sql);
        q.ExecQuery();
        // An empty string means no row or a null first field. Otherwise the first field is given
        // as trimmed text, for example "8".
        const QString v = q.Eof() || q.Field(0).IsNull() ? QString() : q.Field(0).AsString().trimmed();
        q.Close();
        tr.Commit();
        return v;
    }
    // Runs the migration of one column and gives the errors.
    QStringList Migrate(const QString& table, const QString& column, const QString& definition, QString* script = nullptr)
    {
        TMigrator migrator;
        migrator.DBIndex = index;
        // The last argument repeats the column, so the column keeps its name.
        migrator.AddField(table, column, definition, column);
        migrator.BuildScript();
        if (script)
            *script = migrator.Script;
        TTableCompileSteps steps;
        steps.DBIndex = index;
        QStringList errors;
        // Each error is collected, and every error gets the same answer, false.
        steps.OnScriptError = [&](const QString& text) {
            errors.append(text);
            return false;
        };
        steps.RunMigration(migrator);
        return errors;
    }

    ksntest::TempHome home;
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TDBList> list;
    std::unique_ptr<TDM> dm;
    int index = -1;
};

TEST_F(EmployeeMigration, APhoneExtensionUsedByAViewIsWidened)
{
    // The row count and summed extension lengths read through the view are joined as "count:sum",
    // so one string compares both before and after the change.
    const QString before = Scalar("select count(*) || ':' || sum(char_length(phone_ext)) from phone_list");
    QString script;
    const QStringList errors = Migrate("EMPLOYEE", "PHONE_EXT", "VARCHAR(8)", &script);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString() << script.toStdString();
    // The view reads the column, so the script has to drop it and create it again.
    EXPECT_TRUE(script.contains("DROP VIEW PHONE_LIST"));
    EXPECT_EQ(Scalar("select count(*) || ':' || sum(char_length(phone_ext)) from phone_list"), before);
    // The length is read from the column's domain in the system tables; 8 shows the new VARCHAR(8)
    // is in place.
    EXPECT_EQ(Scalar("select rdb$field_length from rdb$relation_fields r join rdb$fields f on f.rdb$field_name = "
                     "r.rdb$field_source where r.rdb$relation_name = 'EMPLOYEE' and r.rdb$field_name = 'PHONE_EXT'"),
              "8");
}

TEST_F(EmployeeMigration, ASalaryWithTriggersAndATableCheckIsWidened)
{
    const QString before = Scalar("select count(*) || ':' || sum(salary) from employee");
    QString script;
    const QStringList errors = Migrate("EMPLOYEE", "SALARY", "NUMERIC(15, 2) DEFAULT 0 NOT NULL", &script);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString() << script.toStdString();
    EXPECT_EQ(Scalar("select count(*) || ':' || sum(salary) from employee"), before);
    // The salary-change trigger and the table's one check constraint must both exist again after
    // the change.
    EXPECT_EQ(Scalar("select count(*) from rdb$triggers where rdb$trigger_name = 'SAVE_SALARY_CHANGE'"), "1");
    EXPECT_EQ(Scalar("select count(*) from rdb$relation_constraints where rdb$relation_name = 'EMPLOYEE' "
                     "and rdb$constraint_type = 'CHECK'"),
              "1");
}

} // namespace
