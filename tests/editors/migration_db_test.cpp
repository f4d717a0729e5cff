// The field-change migration script on real databases: what it finds, what it writes, and what running
// it leaves behind.
#include <gtest/gtest.h>

#include "CompileFixture.h"
#include "editors/MigrationTools.h"
#include "editors/TableCompileSteps.h"
#include "model/SQLTable.h"
#include "support/CaseName.h"

using compiletest::EditorData;
using compiletest::RegisteredDatabase;

namespace {

// The steps of one table with one column changed with "Keep data".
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
              const QString& newName = QString())
    {
        EditorData::Column c;
        c.state = 4;
        c.name = newName.isEmpty() ? name : newName;
        c.oldName = name;
        c.type = newType;
        c.oldType = oldType;
        c.isNull = !notNull;
        c.oldNotNull = notNull;
        data.AddColumn(c);
    }
    TTableCompileSteps::TRunResult Run()
    {
        steps.PrepareScript(migrator);
        return steps.RunMigration(migrator);
    }
};

const QStringList kScenario = {
    "CREATE TABLE OTHER_T (X INTEGER)",
    "CREATE TABLE T (ID INTEGER NOT NULL, B INTEGER NOT NULL, C COMPUTED BY (B + 1), D VARCHAR(10), "
    "CONSTRAINT T_PK PRIMARY KEY (ID))",
    "COMMENT ON COLUMN T.B IS 'the b value'",
    "CREATE VIEW VB AS SELECT ID, B FROM T",
    "GRANT SELECT ON VB TO PUBLIC",
    "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS BEGIN INSERT INTO OTHER_T (X) VALUES (NEW.B); END",
    "GRANT INSERT ON OTHER_T TO TRIGGER T_BI",
    "CREATE INDEX T_B_IDX ON T (B)",
    "CREATE PROCEDURE SUM_B (FROM_ID INTEGER) RETURNS (TOTAL BIGINT) AS BEGIN "
    "SELECT SUM(B) FROM T WHERE ID >= :FROM_ID INTO :TOTAL; SUSPEND; END",
    "INSERT INTO T (ID, B, D) VALUES (1, 10, 'x')",
    "INSERT INTO T (ID, B, D) VALUES (2, 20, 'y')",
};

} // namespace

TEST(MigrationScript, KeepDataWidensAColumnAndBringsBackEverythingThatDependsOnIt)
{
    RegisteredDatabase rdb(kScenario);
    Migration m(rdb, "T");
    m.Keep("B", "INTEGER", "BIGINT", true);
    const auto result = m.Run();

    EXPECT_EQ(result.Errors, 0) << m.errors.join("\n").toStdString() << m.migrator.Script.toStdString();
    EXPECT_FALSE(m.migrator.RenamedFieldsFound);
    EXPECT_FALSE(m.migrator.Script.contains("ATTENTION"));
    EXPECT_EQ(rdb.Column("select B from T order by ID"), QStringList({"10", "20"}));
    EXPECT_EQ(rdb.Scalar("select f.rdb$field_type from rdb$relation_fields r join rdb$fields f on "
                         "f.rdb$field_name = r.rdb$field_source where r.rdb$relation_name = 'T' and r.rdb$field_name = 'B'"),
              "16");
    EXPECT_EQ(rdb.Column("select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = 'T' "
                         "order by rdb$field_position"),
              QStringList({"ID", "B", "C", "D"}));
    EXPECT_EQ(rdb.Scalar("select coalesce(rdb$null_flag, 0) from rdb$relation_fields where rdb$relation_name = 'T' "
                         "and rdb$field_name = 'B'"),
              "1");
    EXPECT_EQ(rdb.Scalar("select rdb$description from rdb$relation_fields where rdb$relation_name = 'T' "
                         "and rdb$field_name = 'B'"),
              "the b value");
    EXPECT_EQ(rdb.Column("select C from T order by ID"), QStringList({"11", "21"}));
    EXPECT_EQ(rdb.Column("select B from VB order by ID"), QStringList({"10", "20"}));
    EXPECT_EQ(rdb.Scalar("select count(*) from rdb$user_privileges where rdb$relation_name = 'VB' "
                         "and rdb$user = 'PUBLIC' and rdb$privilege = 'S'"),
              "1");
    EXPECT_EQ(rdb.Scalar("select count(*) from rdb$triggers where rdb$trigger_name = 'T_BI'"), "1");
    EXPECT_EQ(rdb.Scalar("select count(*) from rdb$user_privileges where rdb$relation_name = 'OTHER_T' "
                         "and rdb$user = 'T_BI' and rdb$user_type = 2 and rdb$privilege = 'I'"),
              "1");
    EXPECT_EQ(rdb.Scalar("select count(*) from rdb$indices where rdb$index_name = 'T_B_IDX'"), "1");
    EXPECT_EQ(rdb.Scalar("select count(*) from rdb$relation_fields where rdb$relation_name = 'T' "
                         "and rdb$field_name starting with 'TEMP$'"),
              "0");
    EXPECT_EQ(rdb.Scalar("select TOTAL from SUM_B(1)"), "30");
    // The trigger still works with the new column.
    rdb.Exec("INSERT INTO T (ID, B) VALUES (3, 30)");
    EXPECT_EQ(rdb.Scalar("select count(*) from OTHER_T"), "3");   // two rows of the fixture, one now
}

TEST(MigrationScript, AReferencedKeyColumnComesBackBeforeItsForeignKey)
{
    RegisteredDatabase rdb({
        "CREATE TABLE T2 (ID VARCHAR(10) NOT NULL, CONSTRAINT T2_PK PRIMARY KEY (ID))",
        "CREATE TABLE T3 (ID INTEGER NOT NULL, T2_ID VARCHAR(10), CONSTRAINT T3_FK FOREIGN KEY (T2_ID) REFERENCES T2 (ID))",
        "INSERT INTO T2 VALUES ('a')",
        "INSERT INTO T3 VALUES (7, 'a')",
    });
    Migration m(rdb, "T2");
    m.Keep("ID", "VARCHAR(10)", "VARCHAR(20)", true);
    const auto result = m.Run();
    const QString s = m.migrator.Script;

    EXPECT_EQ(result.Errors, 0) << m.errors.join("\n").toStdString() << s.toStdString();
    EXPECT_LT(s.indexOf("DROP CONSTRAINT T3_FK"), s.indexOf("DROP CONSTRAINT T2_PK"));
    EXPECT_LT(s.indexOf("ADD CONSTRAINT T2_PK PRIMARY KEY"), s.indexOf("T3_FK FOREIGN KEY"));
    EXPECT_EQ(rdb.Scalar("select count(*) from rdb$relation_constraints where rdb$constraint_name in ('T2_PK', 'T3_FK')"), "2");
    EXPECT_EQ(rdb.Column("select ID from T2"), QStringList({"a"}));
    EXPECT_ANY_THROW(rdb.Exec("INSERT INTO T3 VALUES (8, 'zz')"));
}

TEST(MigrationScript, ARenamedColumnGetsTheAttentionBlock)
{
    RegisteredDatabase rdb(kScenario);
    Migration m(rdb, "T");
    m.Keep("B", "INTEGER", "BIGINT", true, "BB");
    m.steps.PrepareScript(m.migrator);

    EXPECT_TRUE(m.migrator.RenamedFieldsFound);
    EXPECT_TRUE(m.migrator.Script.startsWith(
        "/* ATTENTION !                                                        */\r\n"
        "/* You have selected several fields to rename.                        */\r\n"));
    EXPECT_TRUE(m.migrator.Script.contains("ALTER COLUMN TEMP$B TO BB"));
}

// A table whose rows cannot be updated: the script's copy fails, whatever the data is.
const QStringList kReadOnlyRows = {
    "CREATE TABLE T (ID INTEGER NOT NULL, V VARCHAR(10))",
    "INSERT INTO T VALUES (1, 'abc')",
    "CREATE EXCEPTION E_READ_ONLY 'read only'",
    "CREATE TRIGGER T_BU FOR T BEFORE UPDATE AS BEGIN EXCEPTION E_READ_ONLY; END",
};

TEST(MigrationScript, AFailedCopyStopsBeforeTheOldColumnIsDroppedEvenWhenTheUserGoesOn)
{
    RegisteredDatabase rdb(kReadOnlyRows);
    Migration m(rdb, "T");
    m.answer = true;   // "Do not stop" on every error
    m.Keep("V", "VARCHAR(10)", "VARCHAR(20)", false);
    const auto result = m.Run();

    EXPECT_GT(result.Errors, 0);
    EXPECT_TRUE(result.Stopped);
    EXPECT_TRUE(result.SectionsRun.contains("Moving data to the new fields"));
    EXPECT_FALSE(result.SectionsRun.contains("Dropping the old fields"));
    EXPECT_EQ(rdb.Column("select V from T"), QStringList({"abc"}));
}

TEST(MigrationScript, StoppingAtTheFirstErrorRunsNothingAfterIt)
{
    RegisteredDatabase rdb(kReadOnlyRows);
    Migration m(rdb, "T");
    m.answer = false;
    m.Keep("V", "VARCHAR(10)", "VARCHAR(20)", false);
    const auto result = m.Run();

    EXPECT_EQ(result.Errors, 1);
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(rdb.Column("select V from T"), QStringList({"abc"}));
    EXPECT_TRUE(result.Log.contains("/* Error:"));
}

TEST(MigrationScript, AStoppedRunPutsTheTableBackAsItWas)
{
    RegisteredDatabase rdb(QStringList(kReadOnlyRows) << "CREATE VIEW VV AS SELECT ID, V FROM T"
                                                      << "GRANT SELECT ON VV TO PUBLIC");
    Migration m(rdb, "T");
    m.answer = false;
    m.Keep("V", "VARCHAR(10)", "VARCHAR(20)", false);
    const auto result = m.Run();

    EXPECT_TRUE(result.Stopped);
    EXPECT_TRUE(result.SectionsRun.contains("Moving data to the new fields"));
    EXPECT_FALSE(result.SectionsRun.contains("Dropping the old fields"));
    // The temporary column is gone, the dropped view and its grant are back, the data is untouched.
    EXPECT_EQ(rdb.Column("select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = 'T' "
                         "order by rdb$field_position"),
              QStringList({"ID", "V"}));
    EXPECT_EQ(rdb.Column("select V from VV"), QStringList({"abc"}));
    EXPECT_EQ(rdb.Scalar("select count(*) from rdb$user_privileges where rdb$relation_name = 'VV' "
                         "and rdb$user = 'PUBLIC'"), "1");
}

// A statement fails after the old column was dropped (here the new name is taken, so the rename
// fails) and the user stops: the data stays in the new column and the dropped objects still come back.
TEST(MigrationScript, AStopAfterTheOldColumnWasDroppedStillRestoresTheDroppedObjects)
{
    RegisteredDatabase rdb({"CREATE TABLE T (ID INTEGER NOT NULL, B INTEGER, D INTEGER)",
                            "INSERT INTO T VALUES (1, 5, 0)", "CREATE VIEW VC AS SELECT COUNT(*) AS N FROM T"});
    Migration m(rdb, "T");
    m.answer = false;
    m.Keep("B", "INTEGER", "BIGINT", false, "D");
    const auto result = m.Run();

    EXPECT_TRUE(result.Stopped);
    EXPECT_TRUE(result.SectionsRun.contains("Dropping the old fields"));
    EXPECT_TRUE(result.SectionsRun.contains("Restoring depended objects")) << result.Log.toStdString();
    EXPECT_EQ(rdb.Scalar("select N from VC"), "1");
    EXPECT_EQ(rdb.Scalar("select TEMP$B from T"), "5");
}

// Data the new definition cannot take is found before the script runs: nothing runs, the rows are named.
TEST(MigrationScript, DataThatDoesNotFitStopsTheRunBeforeItsFirstStatement)
{
    RegisteredDatabase rdb({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(10))",
                            "INSERT INTO T VALUES (1, 'abc')", "INSERT INTO T VALUES (2, '12')",
                            "CREATE VIEW VV AS SELECT ID, V FROM T"});
    Migration m(rdb, "T");
    m.Keep("V", "VARCHAR(10)", "INTEGER", false);
    const auto result = m.Run();

    EXPECT_TRUE(result.Stopped);
    EXPECT_TRUE(result.SectionsRun.isEmpty());
    ASSERT_EQ(m.errors.size(), 1);
    EXPECT_TRUE(m.errors[0].contains("ID=1 (V=abc)")) << m.errors[0].toStdString();
    EXPECT_FALSE(m.errors[0].contains("ID=2")) << m.errors[0].toStdString();
    EXPECT_EQ(rdb.Column("select V from VV order by ID"), QStringList({"abc", "12"}));
}

TEST(MigrationScript, AnExpressionIndexOnTheColumnIsRefusedByName)
{
    RegisteredDatabase rdb({"CREATE TABLE T (ID INTEGER NOT NULL, B INTEGER)", "CREATE INDEX IX_E ON T COMPUTED BY (B * 2)"});
    Migration m(rdb, "T");
    m.Keep("B", "INTEGER", "BIGINT", false);
    try {
        m.steps.PrepareScript(m.migrator);
        FAIL() << "prepared " << m.migrator.Script.toStdString();
    } catch (const EMigrationError& e) {
        EXPECT_TRUE(e.Message().contains("IX_E")) << e.Message().toStdString();
    }
    EXPECT_EQ(rdb.Scalar("select count(*) from rdb$indices where rdb$index_name = 'IX_E'"), "1");
}

// A computed field, a check and a view over a field whose type changes; the computed field cannot be
// computed from the new type.
const QStringList kQuantity = {
    "CREATE TABLE EMP (ID INTEGER NOT NULL, QTY INTEGER, TOTAL COMPUTED BY (QTY * 2), "
    "CONSTRAINT EMP_QTY CHECK (QTY >= 0))",
    "CREATE VIEW EMP_V AS SELECT ID, QTY, TOTAL FROM EMP",
    "INSERT INTO EMP (ID, QTY) VALUES (1, 5)",
};

// What a second attachment sees of the fixture: the fields with their types, the computed values
// through the view, the check.
QString QuantityState(RegisteredDatabase& rdb)
{
    const QString path = rdb.db.Path();
    return ksntest::ScalarIn(path, "select list(n, ',') from (select trim(r.rdb$field_name) || ':' || f.rdb$field_type n "
                                   "from rdb$relation_fields r join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
                                   "where r.rdb$relation_name = 'EMP' order by r.rdb$field_position)") +
           " view:" + ksntest::ScalarIn(path, "select list(QTY || '/' || TOTAL) from EMP_V") +
           " check:" + ksntest::ScalarIn(path, "select count(*) from rdb$relation_constraints "
                                               "where rdb$constraint_name = 'EMP_QTY' and rdb$constraint_type = 'CHECK'");
}

const char* const kQuantityBefore = "ID:8,QTY:8,TOTAL:16 view:5/10 check:1";

TEST(MigrationScript, ADependentTheNewTypeCannotTakeIsRefusedByNameBeforeAnythingChanges)
{
    RegisteredDatabase rdb(kQuantity);
    ASSERT_EQ(QuantityState(rdb).toStdString(), kQuantityBefore);
    Migration m(rdb, "EMP");
    m.Keep("QTY", "INTEGER", "VARCHAR(20)", false);
    try {
        m.steps.PrepareScript(m.migrator);
        FAIL() << "prepared " << m.migrator.Script.toStdString();
    } catch (const EMigrationError& e) {
        const QString text = e.Message();
        EXPECT_TRUE(text.contains("TOTAL (computed field)")) << text.toStdString();
        EXPECT_TRUE(text.contains("Strings cannot be multiplied")) << text.toStdString();
        // The view shows the computed field; the check takes the new type and is not named.
        EXPECT_TRUE(text.contains("EMP_V (view)")) << text.toStdString();
        EXPECT_FALSE(text.contains("EMP_QTY (")) << text.toStdString();
    }
    EXPECT_EQ(QuantityState(rdb).toStdString(), kQuantityBefore);
    // The trial left nothing behind on the connection the editor goes on with.
    EXPECT_EQ(rdb.Column("select QTY || '/' || TOTAL from EMP_V"), QStringList({"5/10"}));
}

// A renamed field keeps the attention block instead of the trial, so here the objects that name the
// old field fail when the script recreates them: they come back all the same, on the field as it was,
// whether the user stops at the first error or goes on.
class MigrationLostObjects : public ::testing::TestWithParam<bool> {};

TEST_P(MigrationLostObjects, ComeBackWithTheOldFieldWhenTheyCannotBeRecreatedOnTheNewOne)
{
    RegisteredDatabase rdb(kQuantity);
    Migration m(rdb, "EMP");
    m.answer = GetParam();
    m.Keep("QTY", "INTEGER", "BIGINT", false, "AMOUNT");
    const auto result = m.Run();

    EXPECT_GT(result.Errors, 0);
    EXPECT_EQ(QuantityState(rdb).toStdString(), kQuantityBefore) << result.Log.toStdString();
    for (const char* name : {"TOTAL (computed field)", "EMP_QTY (check)", "EMP_V (view)"})
        EXPECT_TRUE(result.Note.contains(name)) << name << "\n" << result.Note.toStdString();
    EXPECT_TRUE(result.Note.contains("The fields EMP.QTY got their old definitions back")) << result.Note.toStdString();
    EXPECT_TRUE(result.Note.contains("The objects were recreated as they were.")) << result.Note.toStdString();
    EXPECT_TRUE(result.Log.contains(result.Note.left(40)));
    EXPECT_EQ(ksntest::ScalarIn(rdb.db.Path(), "select count(*) from rdb$relation_fields where rdb$relation_name = 'EMP' "
                                               "and (rdb$field_name starting with 'TEMP$' or rdb$field_name = 'AMOUNT')"),
              "0");
}

INSTANTIATE_TEST_SUITE_P(Answers, MigrationLostObjects, ::testing::Values(false, true),
                         ksntest::CaseName([](bool goOn) { return std::string(goOn ? "Continue" : "Stop"); }));

// The whole text for a small table: a key, an index on the column and a description.
TEST(MigrationScript, GoldenTextDialect3)
{
    RegisteredDatabase rdb({
        "CREATE TABLE T (ID INTEGER NOT NULL, B SMALLINT DEFAULT 1 NOT NULL, CONSTRAINT T_PK PRIMARY KEY (ID))",
        "COMMENT ON COLUMN T.B IS 'it''s b'",
        "CREATE DESCENDING INDEX T_B ON T (B)",
        "ALTER INDEX T_B INACTIVE",
    });
    Migration m(rdb, "T");
    EditorData::Column c;
    c.state = 4;
    c.name = c.oldName = "B";
    c.type = "INTEGER";
    c.oldType = "SMALLINT";
    c.def = c.oldDef = "1";
    c.isNull = false;
    c.oldNotNull = true;
    m.data.AddColumn(c);
    m.steps.PrepareScript(m.migrator);
    EXPECT_EQ(m.migrator.Script.toStdString(),
              "SET SQL DIALECT 3;\r\n"
              "SET TERM ^;\r\n"
              "\r\n"
              "DROP INDEX T_B^\r\n"
              "\r\n"
              "COMMIT WORK ^\r\n"
              "\r\n"
              "/*  Addind temporary fields */\r\n"
              "ALTER TABLE T\r\n"
              "   ADD TEMP$B INTEGER DEFAULT 1\r\n"
              " ^\r\n"
              "COMMIT WORK ^\r\n"
              "\r\n"
              "/*  Moving data to the new fields !!!!*/\r\n"
              "UPDATE T\r\n"
              "   SET \r\n"
              "   TEMP$B=B\r\n"
              " ^\r\n"
              "COMMIT WORK ^\r\n"
              "\r\n"
              "/*  Dropping the old fields */\r\n"
              "ALTER TABLE T\r\n"
              "   DROP B\r\n"
              " ^\r\n"
              "COMMIT WORK ^\r\n"
              "\r\n"
              "/*  Moving back to the old field names */\r\n"
              "ALTER TABLE T\r\n"
              "   ALTER COLUMN TEMP$B TO B\r\n"
              " ^\r\n"
              "ALTER TABLE T ALTER COLUMN B SET NOT NULL^\r\n"
              "\r\n"
              "ALTER TABLE T ALTER COLUMN B POSITION 2^\r\n"
              "\r\n"
              "COMMENT ON COLUMN T.B IS 'it''s b'^\r\n"
              "\r\n"
              "COMMIT WORK ^\r\n"
              "\r\n"
              "/*  Restoring depended objects */\r\n"
              "CREATE DESCENDING INDEX T_B ON T(B)^\r\n"
              "\r\n"
              "ALTER INDEX T_B INACTIVE^\r\n"
              "\r\n");
}

// The same change in both dialects keeps the rows; dialect 1 moves the data back through a new column.
class MigrationDialect : public ::testing::TestWithParam<int> {};

TEST_P(MigrationDialect, KeepsRowsNullabilityAndPosition)
{
    ksntest::DbOptions options;
    options.dialect = GetParam();
    RegisteredDatabase rdb({"CREATE TABLE T (ID INTEGER NOT NULL, B SMALLINT NOT NULL, Z INTEGER)",
                            "INSERT INTO T VALUES (1, 5, 0)", "INSERT INTO T VALUES (2, 6, 0)"},
                           options);
    Migration m(rdb, "T");
    m.Keep("B", "SMALLINT", "INTEGER", true);
    const auto result = m.Run();

    EXPECT_EQ(result.Errors, 0) << m.errors.join("\n").toStdString() << m.migrator.Script.toStdString();
    EXPECT_EQ(m.migrator.Script.contains("/*  Moving data back */"), GetParam() == 1);
    EXPECT_EQ(rdb.Column("select B from T order by ID"), QStringList({"5", "6"}));
    EXPECT_EQ(rdb.Column("select trim(rdb$field_name) || ':' || coalesce(rdb$null_flag, 0) from rdb$relation_fields "
                         "where rdb$relation_name = 'T' order by rdb$field_position"),
              QStringList({"ID:1", "B:1", "Z:0"}));
}

INSTANTIATE_TEST_SUITE_P(Dialects, MigrationDialect, ::testing::Values(1, 3),
                         ksntest::CaseName([](int dialect) { return "Dialect" + std::to_string(dialect); }));
