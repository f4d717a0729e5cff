// Duplicate Object on a table of the employee example: the copy is made whole (its check that names
// SALES by name refers to the copy) and shown, or nothing of it stays and the message says so.
#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/Logger.h"
#include "platform/ibx/IBError.h"
#include "platform/ibx/IBSQL.h"
#include "sqltools/InputQuery.h"
#include "support/DbFixture.h"
#include "ShellFixture.h"

namespace {

using shelltest::Workbench;

class ExplorerDuplicate : public ::testing::Test {
protected:
    // One restore of the example for the suite; each test works on a copy of the file.
    static void SetUpTestSuite()
    {
        restoreDir = new QTemporaryDir;
        restoreError = ksntest::RestoreEmployee(Restored());
    }
    static void TearDownTestSuite()
    {
        delete restoreDir;
        restoreDir = nullptr;
    }
    static QString Restored() { return restoreDir->filePath("employee.fdb"); }

    void SetUp() override
    {
        ASSERT_TRUE(restoreError.isEmpty()) << qPrintable(restoreError);
        ASSERT_TRUE(QFile::copy(Restored(), Path()));
        QFile::setPermissions(Path(), QFile::ReadOwner | QFile::WriteOwner);
    }
    void TearDown() override
    {
        TIBSQL::BeforeExecuteHook = nullptr;
        if (started)
            SetInputQueryHandler(previousHandler);
    }

    QString Path() const { return dir.filePath("employee.fdb"); }
    // Read from an attachment of its own, not the workbench's.
    QString Scalar(const QString& sql) const { return ksntest::ScalarIn(Path(), sql); }

    void ExecElsewhere(const QString& sql) const { ksntest::ExecIn(Path(), sql); }

    void Start()
    {
        wb.Register("Employee", Path());
        wb.Start();
        wb.Expand(wb.DatabaseNode("Employee"));
        QTreeWidgetItem* tables = wb.Expand(Workbench::Child(wb.DatabaseNode("Employee"), "Tables"));
        wb.Tree()->setCurrentItem(tables);
        ActionLogger()->StartRecording(0);
        previousHandler = SetInputQueryHandler([this](const QString&, const QString&, QString& value) {
            value = newName;
            return true;
        });
        started = true;
    }
    QListWidget* Icons() const { return wb.Icons(); }
    QStringList ViewCaptions() const { return wb.ViewCaptions(); }
    // Selects the table in the right-hand view and duplicates it under the name, as the user does.
    void Duplicate(const QString& source, const QString& name)
    {
        const auto found = Icons()->findItems(source, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << qPrintable(source);
        Icons()->setCurrentItem(found.first());
        newName = name;
        wb.explorer->Action("DuplicateObjectAction")->trigger();
    }
    // What the database holds of a table: its columns in order, its constraints by kind, its indices.
    std::string Shape(const QString& table) const
    {
        return Scalar(QStringLiteral(
            "select (select list(trim(rdb$field_name), ',') from (select rdb$field_name from rdb$relation_fields"
            "   where rdb$relation_name = '%1' order by rdb$field_position))"
            " || ' | ' || coalesce((select list(k || '=' || n, ',') from (select trim(rdb$constraint_type) k,"
            "   count(*) n from rdb$relation_constraints where rdb$relation_name = '%1'"
            "   group by rdb$constraint_type order by 1)), '')"
            " || ' | ' || (select count(*) from rdb$indices where rdb$relation_name = '%1')"
            " from rdb$database").arg(table)).toStdString();
    }

    static QTemporaryDir* restoreDir;
    static QString restoreError;
    QTemporaryDir dir;
    TInputQueryHandler previousHandler;
    bool started = false;
    QString newName;
    Workbench wb;
};

QTemporaryDir* ExplorerDuplicate::restoreDir = nullptr;
QString ExplorerDuplicate::restoreError;

TEST_F(ExplorerDuplicate, SalesIsCopiedWholeAndItsCheckNamesTheCopy)
{
    Start();
    Duplicate("SALES", "SALES2");
    EXPECT_TRUE(wb.answers.Messages().isEmpty()) << qPrintable(wb.answers.Messages().value(0).Text);

    const std::string shape = Shape("SALES");
    EXPECT_EQ(Shape("SALES2"), shape);
    EXPECT_NE(shape.find("CHECK=9,FOREIGN KEY=2,NOT NULL="), std::string::npos) << shape;
    EXPECT_TRUE(shape.ends_with("| 6")) << "key, two foreign keys and three indices: " << shape;
    const QString checks = "select list(t.rdb$trigger_source, ' ; ') from rdb$relation_constraints r "
                           "join rdb$check_constraints k on k.rdb$constraint_name = r.rdb$constraint_name "
                           "join rdb$triggers t on t.rdb$trigger_name = k.rdb$trigger_name and t.rdb$trigger_type = 1 "
                           "where r.rdb$relation_name = '%1' and r.rdb$constraint_type = 'CHECK'";
    const QString copied = Scalar(checks.arg("SALES2"));
    EXPECT_TRUE(copied.contains("customer.cust_no = SALES2.cust_no")) << qPrintable(copied);
    EXPECT_FALSE(copied.contains("sales.", Qt::CaseInsensitive)) << qPrintable(copied);
    EXPECT_TRUE(Scalar(checks.arg("SALES")).contains("customer.cust_no = sales.cust_no"));

    EXPECT_TRUE(ViewCaptions().contains("SALES2"));
    EXPECT_TRUE(ActionLogger()->GetScript(0).join("\n").contains("CREATE TABLE SALES2"));
}

// DEPARTMENT's head department is a department: in the copy, one of the copy's. Kept onto the original,
// the copy refused its own departments as heads and took the original's.
TEST_F(ExplorerDuplicate, DepartmentsHeadDepartmentIsOneOfTheCopy)
{
    Start();
    Duplicate("DEPARTMENT", "DEPARTMENT2");
    EXPECT_TRUE(wb.answers.Messages().isEmpty()) << qPrintable(wb.answers.Messages().value(0).Text);
    EXPECT_EQ(Shape("DEPARTMENT2"), Shape("DEPARTMENT"));

    const QString targets = "select list(c || '=' || r, ',') from (select trim(s.rdb$field_name) c, "
                            "trim(u.rdb$relation_name) r from rdb$relation_constraints k "
                            "join rdb$index_segments s on s.rdb$index_name = k.rdb$index_name "
                            "join rdb$ref_constraints f on f.rdb$constraint_name = k.rdb$constraint_name "
                            "join rdb$relation_constraints u on u.rdb$constraint_name = f.rdb$const_name_uq "
                            "where k.rdb$relation_name = '%1' order by 1)";
    EXPECT_EQ(Scalar(targets.arg("DEPARTMENT")), "HEAD_DEPT=DEPARTMENT,MNGR_NO=EMPLOYEE");
    EXPECT_EQ(Scalar(targets.arg("DEPARTMENT2")), "HEAD_DEPT=DEPARTMENT2,MNGR_NO=EMPLOYEE");

    // The copy takes a head department of its own and refuses one only the original has, as the original
    // refuses one it lacks.
    const QString insert = "insert into %1 (DEPT_NO, DEPARTMENT, HEAD_DEPT) values ('%2', '%3', %4)";
    EXPECT_NO_THROW(ExecElsewhere(insert.arg("DEPARTMENT2", "901", "Top", "null")));
    EXPECT_NO_THROW(ExecElsewhere(insert.arg("DEPARTMENT2", "902", "Below", "'901'")));
    EXPECT_THROW(ExecElsewhere(insert.arg("DEPARTMENT2", "903", "Elsewhere", "'100'")), EIBError);
    EXPECT_THROW(ExecElsewhere(insert.arg("DEPARTMENT", "903", "Elsewhere", "'901'")), EIBError);
    EXPECT_EQ(Scalar("select count(*) from rdb$ref_constraints f join rdb$relation_constraints u "
                     "on u.rdb$constraint_name = f.rdb$const_name_uq where u.rdb$relation_name = 'DEPARTMENT'"),
              Scalar("select count(*) from rdb$ref_constraints f join rdb$relation_constraints u "
                     "on u.rdb$constraint_name = f.rdb$const_name_uq where u.rdb$relation_name = 'DEPARTMENT' "
                     "and f.rdb$constraint_name not starting with 'DEPARTMENT2_'"))
        << "no key of the copy references the original";
}

// The copy's second index takes a name another table's index holds: the server refuses it after the
// table, its key, foreign keys, checks and first index were committed.
TEST_F(ExplorerDuplicate, ACopyThatFailsHalfWayLeavesNothing)
{
    ExecElsewhere("create index SALES2_IDX_2 on CUSTOMER (CUSTOMER)");
    Start();
    Duplicate("SALES", "SALES2");

    ASSERT_EQ(wb.answers.Messages().size(), 1);
    const QString message = wb.answers.Messages()[0].Text;
    EXPECT_TRUE(message.startsWith("Duplicating SALES as SALES2 failed; nothing of the copy was kept: the table "
                                   "SALES2 was dropped again.")) << qPrintable(message);
    EXPECT_TRUE(message.contains("SALES2_IDX_2")) << "the server's text follows: " << qPrintable(message);
    EXPECT_EQ(Scalar("select count(*) from rdb$relations where rdb$relation_name = 'SALES2'"), "0");
    EXPECT_EQ(Scalar("select count(*) from rdb$relation_constraints where rdb$relation_name = 'SALES2' "
                     "or rdb$constraint_name starting with 'SALES2_'"), "0");
    EXPECT_EQ(Scalar("select count(*) from rdb$indices where rdb$relation_name = 'SALES2'"), "0");
    EXPECT_FALSE(ViewCaptions().contains("SALES2"));
    EXPECT_FALSE(ActionLogger()->GetScript(0).join("\n").contains("SALES2")) << "nothing recorded";

    // The name is free again: a second try after the clash is gone makes the copy.
    wb.answers.Clear();
    ExecElsewhere("drop index SALES2_IDX_2");
    Duplicate("SALES", "SALES2");
    EXPECT_TRUE(wb.answers.Messages().isEmpty()) << qPrintable(wb.answers.Messages().value(0).Text);
    EXPECT_EQ(Shape("SALES2"), Shape("SALES"));
    EXPECT_TRUE(ViewCaptions().contains("SALES2"));
}

// When even dropping the broken copy fails, the message says it is left half-made, and the explorer
// shows it so that it can be dropped.
TEST_F(ExplorerDuplicate, ACopyThatCannotBeDroppedAgainIsReportedAndShown)
{
    ExecElsewhere("create index SALES2_IDX_2 on CUSTOMER (CUSTOMER)");
    Start();
    TIBSQL::BeforeExecuteHook = [](TIBSQL& q) {
        if (q.SQL().startsWith("DROP TABLE SALES2"))
            throw EIBError("object TABLE \"SALES2\" is in use");
    };
    Duplicate("SALES", "SALES2");
    TIBSQL::BeforeExecuteHook = nullptr;

    ASSERT_EQ(wb.answers.Messages().size(), 1);
    const QString message = wb.answers.Messages()[0].Text;
    EXPECT_TRUE(message.startsWith("Duplicating SALES as SALES2 failed half-way, and dropping the table SALES2 "
                                   "again failed too: it is left half-made in the database.")) << qPrintable(message);
    EXPECT_EQ(Scalar("select count(*) from rdb$relations where rdb$relation_name = 'SALES2'"), "1");
    EXPECT_TRUE(ViewCaptions().contains("SALES2"));
}

} // namespace
