// A compile of the rows the table editor's change tracking keeps: the same rows, edited through its
// commands, reach the database as the user meant them.
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "CompileFixture.h"
#include "WizardDriver.h"
#include "editors/EditTable_Compile.h"
#include "editors/TableChanges.h"
#include "editors/TableCompile.h"
#include "model/SQLTable.h"
#include "support/DialogAnswers.h"

using compiletest::RegisteredDatabase;

namespace {

// Builds a compile request from the editor's change tracking over table T as loaded from the
// registered database. The request holds addresses of this struct's own members, so the struct
// must stay in place while the request is used.
struct TrackedCompile {
    TSQLTable table;
    TTableChanges changes;
    bool isNew = false;
    bool hadNoKey = false;
    TTableCompileRequest request;

    // Members are built in declaration order, so table exists before changes receives its address.
    // Moving changes above table would hand it an unbuilt table.
    TrackedCompile(RegisteredDatabase& r, const QString& name) : table(name), changes(&table)
    {
        r.dm->SelectDatabase(r.index);
        table.ShowDomainTypes = true;
        table.LoadFromDB();
        changes.Load();
        // The flag is copied into a member so that the request's pointer refers to storage this
        // struct owns.
        hadNoKey = changes.HadNoPrimaryKey;
        request.DBIndex = r.index;
        request.MT = changes.MT;
        request.FKTable = changes.FKTable;
        request.ITable = changes.ITable;
        request.UTable = changes.UTable;
        request.CTable = changes.CTable;
        request.Table = &table;
        request.TableName = name;
        request.IsNew = &isNew;
        request.HadNoPrimaryKey = &hadNoKey;
        // The wizard is driven as a user clicks Next until it closes.
        SetCompileWizardExecHook([](TTableCompilationWizard& w) { return compiletest::DriveWizard(w); });
    }
    // Clears the hook so later tests do not drive their wizards through this one.
    ~TrackedCompile() { SetCompileWizardExecHook(nullptr); }

    // Finds the column's row and applies the caller's change to a copy of its values. It commits
    // the copy through EditField, then stores the tracked rows onto the table. A missing column
    // fails the ASSERT, which only returns from Edit, so the test goes on.
    void Edit(const QString& field, const std::function<void(TFieldValues&)>& change)
    {
        ASSERT_TRUE(changes.MT->Locate("FieldName", field));
        TFieldValues v = changes.FieldValues();
        change(v);
        changes.EditField(v, true, false);
        changes.StoreToObject(table.Name);
    }
};

// Reads the system type code of a column of T as text. The column name is pasted into the SQL.
QString FieldType(RegisteredDatabase& rdb, const QString& field)
{
    return rdb.Scalar("select f.rdb$field_type from rdb$relation_fields r join rdb$fields f on f.rdb$field_name = "
                      "r.rdb$field_source where r.rdb$relation_name = 'T' and r.rdb$field_name = '" + field + "'");
}

} // namespace

TEST(CompileTrackedChanges, EditedColumnsAreAlteredInPlace)
{
    RegisteredDatabase rdb({"CREATE DOMAIN D_CODE AS CHAR(3)",
                            "CREATE TABLE T (ID INTEGER NOT NULL, S SMALLINT, C D_CODE, N INTEGER DEFAULT 1)",
                            "INSERT INTO T VALUES (1, 2, 'abc', 4)"});
    TrackedCompile c(rdb, "T");
    c.Edit("S", [](TFieldValues& v) { v.DataType = "INTEGER"; });
    c.Edit("N", [](TFieldValues& v) { v.DefaultString = "5"; v.IsNull = false; });
    c.Edit("C", [](TFieldValues& v) { v.Description = ""; });   // the domain stays
    // Created just before the compile, so it collects only that compile's messages.
    ksntest::DialogAnswers answers;
    ASSERT_TRUE(CompileTableChanges(c.request));
    EXPECT_TRUE(answers.Messages().isEmpty()) << answers.Messages()[0].Text.toStdString();
    EXPECT_EQ(FieldType(rdb, "S"), "8");
    // The row (1, 2, 'abc', 4) concatenates to "12abc4", so the altered columns kept their values.
    EXPECT_EQ(rdb.Scalar("select ID || S || C || N from T"), "12abc4");
    EXPECT_EQ(rdb.Scalar("select rdb$field_source from rdb$relation_fields where rdb$relation_name = 'T' "
                         "and rdb$field_name = 'C'"),
              "D_CODE");
    // A new row takes the edited default 5, while the old row keeps its 4.
    rdb.Exec("INSERT INTO T (ID) VALUES (2)");
    EXPECT_EQ(rdb.Scalar("select N from T where ID = 2"), "5");
}

TEST(CompileTrackedChanges, AChangedColumnCheckIsNotLostWhenTheDefinitionFollowsTheEdit)
{
    RegisteredDatabase rdb({"CREATE TABLE T (ID INTEGER, B INTEGER CHECK (B > 0))", "INSERT INTO T VALUES (1, 5)"});
    TrackedCompile c(rdb, "T");
    c.Edit("B", [](TFieldValues& v) { v.CheckString = "B > 1"; });
    ksntest::DialogAnswers answers;
    // The one expected message, about the check, is answered Cancel, so the compile returns false.
    answers.AnswerMessages({mrCancel});
    EXPECT_FALSE(CompileTableChanges(c.request));
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_TRUE(answers.Messages()[0].Text.contains("the check")) << answers.Messages()[0].Text.toStdString();
}
