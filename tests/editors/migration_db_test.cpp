// The field-change migration script on real databases: what it finds, what it writes, and what running
// it leaves behind.
#include <gtest/gtest.h>

#include "MigrationFixture.h"
#include "model/SQLDomainList.h"
#include "platform/ibx/IBError.h"
#include "support/CaseName.h"

using compiletest::EditorData;
using compiletest::Migration;
using compiletest::RegisteredDatabase;

namespace {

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
    m.Keep("B", "INTEGER", "BIGINT", true, {.newName = "BB"});
    m.steps.PrepareScript(m.migrator);

    EXPECT_TRUE(m.migrator.RenamedFieldsFound);
    EXPECT_TRUE(m.migrator.Script.startsWith(
        "/* ATTENTION !                                                        */\r\n"
        "/* You have selected several fields to rename.                        */\r\n"));
    EXPECT_TRUE(m.migrator.Script.contains("ALTER COLUMN TEMP$B TO BB"));
}

// A table whose rows cannot be updated (a check on another column that its row breaks, added after
// the row, which the server does not check then): the script's copy fails, whatever the data is.
const QStringList kReadOnlyRows = {
    "CREATE TABLE T (ID INTEGER NOT NULL, V VARCHAR(10))",
    "INSERT INTO T VALUES (1, 'abc')",
    "ALTER TABLE T ADD CONSTRAINT T_READ_ONLY CHECK (ID < 0)",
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

// A statement fails after the old column was renamed (here the new name is taken, so moving the
// temporary column to it fails) and the user stops: the run is undone, the column keeps its name and
// data, and the dropped objects come back.
TEST(MigrationScript, AFailureAfterTheOldColumnWasRenamedIsUndone)
{
    RegisteredDatabase rdb({"CREATE TABLE T (ID INTEGER NOT NULL, B INTEGER, D INTEGER)",
                            "INSERT INTO T VALUES (1, 5, 0)", "CREATE VIEW VC AS SELECT COUNT(*) AS N FROM T"});
    Migration m(rdb, "T");
    m.answer = false;
    m.Keep("B", "INTEGER", "BIGINT", false, {.newName = "D"});
    const auto result = m.Run();

    EXPECT_TRUE(result.Stopped);
    EXPECT_TRUE(result.SectionsRun.contains("Keeping the old fields"));
    EXPECT_FALSE(result.SectionsRun.contains("Dropping the old fields"));
    EXPECT_EQ(rdb.Scalar("select N from VC"), "1") << result.Log.toStdString();
    EXPECT_EQ(rdb.Column("select B || '/' || D from T"), QStringList({"5/0"}));
    EXPECT_EQ(rdb.Column("select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = 'T' "
                         "order by rdb$field_position"),
              QStringList({"ID", "B", "D"}));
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

// What a second attachment reads: each query's value after its label ("label:value", blank-separated).
QString StateIn(RegisteredDatabase& rdb, const QList<QPair<QString, QString>>& labelledQueries)
{
    QStringList parts;
    for (const auto& [label, sql] : labelledQueries)
        parts.append((label.isEmpty() ? QString() : label + ":") + ksntest::ScalarIn(rdb.db.Path(), sql));
    return parts.join(' ');
}

// What a second attachment sees of the fixture: the fields with their types, the computed values
// through the view, the check.
QString QuantityState(RegisteredDatabase& rdb)
{
    return StateIn(rdb, {{"", "select list(n, ',') from (select trim(r.rdb$field_name) || ':' || f.rdb$field_type n "
                              "from rdb$relation_fields r join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
                              "where r.rdb$relation_name = 'EMP' order by r.rdb$field_position)"},
                         {"view", "select list(QTY || '/' || TOTAL) from EMP_V"},
                         {"check", "select count(*) from rdb$relation_constraints "
                                   "where rdb$constraint_name = 'EMP_QTY' and rdb$constraint_type = 'CHECK'"}});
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
    m.Keep("QTY", "INTEGER", "BIGINT", false, {.newName = "AMOUNT"});
    const auto result = m.Run();

    EXPECT_GT(result.Errors, 0);
    EXPECT_EQ(QuantityState(rdb).toStdString(), kQuantityBefore) << result.Log.toStdString();
    // Stop ends the run at the first refusal; Continue tries the other objects first.
    const QStringList refused = GetParam() ? QStringList{"TOTAL (computed field)", "EMP_QTY (check)", "EMP_V (view)"}
                                           : QStringList{"TOTAL (computed field)"};
    for (const QString& name : refused)
        EXPECT_TRUE(result.Note.contains(name)) << name.toStdString() << "\n" << result.Note.toStdString();
    EXPECT_TRUE(result.Note.contains("the fields EMP.QTY are back as they were")) << result.Note.toStdString();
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
              "/*  The old fields keep their data under another name until the end */\r\n"
              "ALTER TABLE T\r\n"
              "   ALTER COLUMN B TO OLD$B\r\n"
              " ^\r\n"
              "COMMIT WORK ^\r\n"
              "\r\n"
              "/*  Moving back to the old field names */\r\n"
              "ALTER TABLE T\r\n"
              "   ALTER COLUMN TEMP$B TO B\r\n"
              " ^\r\n"
              "ALTER TABLE T ALTER COLUMN B SET NOT NULL^\r\n"
              "\r\n"
              "COMMENT ON COLUMN T.B IS 'it''s b'^\r\n"
              "\r\n"
              "COMMIT WORK ^\r\n"
              "\r\n"
              "/*  Restoring depended objects */\r\n"
              "CREATE DESCENDING INDEX T_B ON T(B)^\r\n"
              "\r\n"
              "ALTER INDEX T_B INACTIVE^\r\n"
              "\r\n"
              "ALTER TABLE T ALTER COLUMN B POSITION 2^\r\n"
              "\r\n"
              "COMMIT WORK ^\r\n"
              "\r\n"
              "/*  Dropping the old fields */\r\n"
              "ALTER TABLE T\r\n"
              "   DROP OLD$B\r\n"
              " ^\r\n"
              "COMMIT WORK ^\r\n"
              "\r\n");
}

// The same change in both dialects keeps the rows; dialect 1 moves the data back through a new column.
class MigrationDialect : public ::testing::TestWithParam<int> {};

TEST_P(MigrationDialect, KeepsRowsNullabilityAndPosition)
{
    ksntest::DbOptions options;
    options.dialect = GetParam();
    // Dialect 1 copies the data twice: the update trigger runs for neither copy.
    RegisteredDatabase rdb({"CREATE TABLE T (ID INTEGER NOT NULL, B SMALLINT NOT NULL, Z INTEGER)",
                            "INSERT INTO T VALUES (1, 5, 0)", "INSERT INTO T VALUES (2, 6, 0)",
                            "CREATE TRIGGER T_BU FOR T BEFORE UPDATE AS BEGIN NEW.Z = OLD.Z + 1; END"},
                           options);
    Migration m(rdb, "T");
    m.Keep("B", "SMALLINT", "INTEGER", true);
    const auto result = m.Run();

    EXPECT_EQ(result.Errors, 0) << m.errors.join("\n").toStdString() << m.migrator.Script.toStdString();
    EXPECT_EQ(m.migrator.Script.contains("/*  Moving data back */"), GetParam() == 1);
    EXPECT_EQ(rdb.Column("select B || '/' || Z from T order by ID"), QStringList({"5/0", "6/0"}));
    EXPECT_EQ(rdb.Scalar("select coalesce(rdb$trigger_inactive, 0) from rdb$triggers where rdb$trigger_name = 'T_BU'"), "0");
    EXPECT_EQ(rdb.Column("select trim(rdb$field_name) || ':' || coalesce(rdb$null_flag, 0) from rdb$relation_fields "
                         "where rdb$relation_name = 'T' order by rdb$field_position"),
              QStringList({"ID:1", "B:1", "Z:0"}));
}

INSTANTIATE_TEST_SUITE_P(Dialects, MigrationDialect, ::testing::Values(1, 3),
                         ksntest::CaseName([](int dialect) { return "Dialect" + std::to_string(dialect); }));

// ---------------------------------------------------------------------------------------------------
// Keys over a converted column: values that the new type makes equal are found before anything runs.

const char* const kAmountDomain = "CREATE DOMAIN D_AMOUNT AS NUMERIC(9,2) DEFAULT 0 CHECK (VALUE >= 0)";

struct CollidingKeyCase {
    const char* name;
    QStringList ddl;          // after the domain: the table PRICE with its key over P
    const char* keyCount;     // what counts the key in the system tables
    bool notNull;             // P is NOT NULL (a primary key column)
};

const CollidingKeyCase kCollidingKeys[] = {
    {"UniqueConstraint",
     {"CREATE TABLE PRICE (ID INTEGER NOT NULL PRIMARY KEY, K CHAR(1), P D_AMOUNT, UNIQUE (P))"},
     "select count(*) from rdb$relation_constraints where rdb$relation_name = 'PRICE' and rdb$constraint_type = 'UNIQUE'",
     false},
    {"UniqueIndex",
     {"CREATE TABLE PRICE (ID INTEGER NOT NULL PRIMARY KEY, K CHAR(1), P D_AMOUNT)",
      "CREATE UNIQUE INDEX PRICE_P ON PRICE (P)"},
     "select count(*) from rdb$indices where rdb$index_name = 'PRICE_P'", false},
    {"PrimaryKeyWithAnotherColumn",
     {"CREATE TABLE PRICE (ID INTEGER NOT NULL, K CHAR(1) NOT NULL, P D_AMOUNT NOT NULL, "
      "CONSTRAINT PRICE_PK PRIMARY KEY (K, P))"},
     "select count(*) from rdb$relation_constraints where rdb$constraint_name = 'PRICE_PK'", true},
};

class MigrationCollidingKey : public ::testing::TestWithParam<CollidingKeyCase> {};

TEST_P(MigrationCollidingKey, IsRefusedNamingTheRowsBeforeAnythingChanges)
{
    QStringList ddl{kAmountDomain};
    ddl << GetParam().ddl
        // 1.10 and 1.20 both become 1; 2.60 becomes 3 and 2.00 stays 2.
        << "INSERT INTO PRICE (ID, K, P) VALUES (1, 'a', 1.10)" << "INSERT INTO PRICE (ID, K, P) VALUES (2, 'a', 1.20)"
        << "INSERT INTO PRICE (ID, K, P) VALUES (3, 'a', 2.60)" << "INSERT INTO PRICE (ID, K, P) VALUES (4, 'a', 2.00)";
    RegisteredDatabase rdb(ddl);
    Migration m(rdb, "PRICE");
    m.Keep("P", "D_AMOUNT", "INTEGER", GetParam().notNull);

    // The compile's own check, before the wizard starts, names the rows.
    const QString checked = m.steps.CheckData(false).join("\n");
    EXPECT_TRUE(checked.contains("P=1.10") && checked.contains("P=1.20")) << checked.toStdString();
    EXPECT_FALSE(checked.contains("P=2.60") || checked.contains("P=2.00")) << checked.toStdString();

    const auto result = m.Run();
    EXPECT_TRUE(result.Stopped);
    EXPECT_TRUE(result.SectionsRun.isEmpty()) << result.Log.toStdString();
    ASSERT_EQ(m.errors.size(), 1) << m.errors.join("\n").toStdString();
    EXPECT_TRUE(m.errors[0].contains("P=1.10") && m.errors[0].contains("P=1.20")) << m.errors[0].toStdString();
    EXPECT_TRUE(m.errors[0].contains("Nothing was changed.")) << m.errors[0].toStdString();
    const QString path = rdb.db.Path();
    EXPECT_EQ(ksntest::ScalarIn(path, "select list(P, ',') from (select P from PRICE order by ID)"), "1.10,1.20,2.60,2.00");
    EXPECT_EQ(ksntest::ScalarIn(path, GetParam().keyCount), "1");
    EXPECT_EQ(ksntest::ScalarIn(path, "select trim(rdb$field_source) from rdb$relation_fields "
                                      "where rdb$relation_name = 'PRICE' and rdb$field_name = 'P'"),
              "D_AMOUNT");
}

INSTANTIATE_TEST_SUITE_P(Keys, MigrationCollidingKey, ::testing::ValuesIn(kCollidingKeys),
                         ksntest::CaseName([](const CollidingKeyCase& c) { return std::string(c.name); }));

// The server refuses the foreign key when the script recreates it (here the test refuses it for the
// server): the columns go back on their domains with their own default, NOT NULL and collation, and
// with their values as they were, not as they came through the new types.
const QStringList kDomainColumns = {
    kAmountDomain,
    "CREATE DOMAIN D_NAME AS VARCHAR(20) CHARACTER SET UTF8",
    "CREATE TABLE PRICE (P NUMERIC(9,2) NOT NULL PRIMARY KEY)",
    "CREATE TABLE LINE (ID INTEGER NOT NULL PRIMARY KEY, PID D_AMOUNT DEFAULT 5 NOT NULL, "
    "N D_NAME COLLATE UNICODE_CI, CONSTRAINT LINE_FK FOREIGN KEY (PID) REFERENCES PRICE (P), "
    "CONSTRAINT LINE_U UNIQUE (PID))",
    "INSERT INTO PRICE VALUES (1.10)",
    "INSERT INTO PRICE VALUES (1.00)",
    "INSERT INTO PRICE VALUES (2.00)",
    "INSERT INTO LINE VALUES (1, 1.10, 'a')",
    "INSERT INTO LINE VALUES (2, 2.00, 'b')",
};

class MigrationRevert : public ::testing::TestWithParam<bool> {};

TEST_P(MigrationRevert, BringsDomainColumnsBackAsTheyWereWithTheirValues)
{
    RegisteredDatabase rdb(kDomainColumns);
    Migration m(rdb, "LINE");
    m.answer = GetParam();
    m.Keep("PID", "D_AMOUNT", "INTEGER", true);
    m.Keep("N", "D_NAME", "VARCHAR(30)", false);
    m.steps.BeforeScriptPart = [](const QString&, const QString& object) {
        return object == "LINE_FK (foreign key)" ? QStringLiteral("violation of FOREIGN KEY constraint \"LINE_FK\"")
                                                 : QString();
    };
    const auto result = m.Run();

    EXPECT_GT(result.Errors, 0);
    const std::string note = result.Note.toStdString();
    EXPECT_TRUE(result.Note.contains("LINE_FK (foreign key)")) << note;
    EXPECT_TRUE(result.Note.contains("the fields LINE.PID, LINE.N are back as they were")) << note;
    const QString path = rdb.db.Path();
    // Each column on its domain, with what the column itself had.
    EXPECT_EQ(ksntest::ScalarIn(path, "select list(n, ' ') from (select trim(r.rdb$field_name) || ':' || "
                                      "trim(r.rdb$field_source) || ':' || coalesce(r.rdb$null_flag, 0) || ':' || "
                                      "coalesce(r.rdb$default_source, '') || ':' || coalesce(trim(c.rdb$collation_name), '') n "
                                      "from rdb$relation_fields r left join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
                                      "left join rdb$collations c on c.rdb$collation_id = r.rdb$collation_id "
                                      "and c.rdb$character_set_id = f.rdb$character_set_id "
                                      "where r.rdb$relation_name = 'LINE' and r.rdb$field_name <> 'ID' "
                                      "order by r.rdb$field_position)"),
              "PID:D_AMOUNT:1:DEFAULT 5: N:D_NAME:0::UNICODE_CI")
        << result.Log.toStdString();
    EXPECT_EQ(ksntest::ScalarIn(path, "select list(PID || '/' || N, ',') from (select PID, N from LINE order by ID)"),
              "1.10/a,2.00/b");
    // The unique key came back with the columns; the domain's check holds again.
    EXPECT_EQ(ksntest::ScalarIn(path, "select count(*) from rdb$relation_constraints where rdb$constraint_name = 'LINE_U'"),
              "1")
        << result.Log.toStdString();
    EXPECT_ANY_THROW(rdb.Exec("INSERT INTO LINE (ID, PID) VALUES (3, -1)"));
    EXPECT_EQ(rdb.Scalar("select count(*) from LINE where N = 'A'"), "1");
}

INSTANTIATE_TEST_SUITE_P(Answers, MigrationRevert, ::testing::Values(false, true),
                         ksntest::CaseName([](bool goOn) { return std::string(goOn ? "Continue" : "Stop"); }));

// ---------------------------------------------------------------------------------------------------
// The copy changes no other column and no other table: the table's update triggers do not run for it.

const QStringList kAudited = {
    "CREATE TABLE LOG_T (ID INTEGER)",
    "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, Q INTEGER, UPD_COUNT INTEGER DEFAULT 0)",
    "CREATE TRIGGER T_BU FOR T BEFORE UPDATE AS BEGIN NEW.UPD_COUNT = OLD.UPD_COUNT + 1; "
    "INSERT INTO LOG_T (ID) VALUES (OLD.ID); END",
    "CREATE TRIGGER T_AIU FOR T AFTER INSERT OR UPDATE AS BEGIN INSERT INTO LOG_T (ID) VALUES (-NEW.ID); END",
    "CREATE TRIGGER T_OFF FOR T INACTIVE BEFORE UPDATE AS BEGIN NEW.UPD_COUNT = 100; END",
    "INSERT INTO T (ID, Q) VALUES (1, 10)",
    "INSERT INTO T (ID, Q) VALUES (2, 20)",
    "DELETE FROM LOG_T",
};

// What a second attachment sees: the rows, the audit table, which triggers are active.
QString AuditedState(RegisteredDatabase& rdb)
{
    return StateIn(rdb, {{"rows", "select list(n, ',') from (select ID || '/' || Q || '/' || UPD_COUNT n from T order by ID)"},
                         {"log", "select count(*) from LOG_T"},
                         {"triggers", "select list(n, ',') from (select trim(rdb$trigger_name) || '=' || "
                                      "coalesce(rdb$trigger_inactive, 0) n from rdb$triggers where rdb$relation_name = 'T' "
                                      "and coalesce(rdb$system_flag, 0) = 0 order by rdb$trigger_name)"}});
}

const char* const kAuditedBefore = "rows:1/10/0,2/20/0 log:0 triggers:T_AIU=0,T_BU=0,T_OFF=1";

TEST(MigrationTriggers, TheCopyRunsNoUpdateTriggerAndLeavesThemActive)
{
    RegisteredDatabase rdb(kAudited);
    ASSERT_EQ(AuditedState(rdb).toStdString(), kAuditedBefore);
    Migration m(rdb, "T");
    m.Keep("Q", "INTEGER", "BIGINT", false);
    const auto result = m.Run();

    EXPECT_EQ(result.Errors, 0) << m.errors.join("\n").toStdString() << result.Log.toStdString();
    EXPECT_EQ(AuditedState(rdb).toStdString(), kAuditedBefore) << m.migrator.Script.toStdString();
    EXPECT_EQ(ksntest::ScalarIn(rdb.db.Path(), "select f.rdb$field_type from rdb$relation_fields r join rdb$fields f "
                                               "on f.rdb$field_name = r.rdb$field_source where r.rdb$relation_name = 'T' "
                                               "and r.rdb$field_name = 'Q'"),
              "16");
    // The user sees it in the script: made inactive before the copy, active again after it.
    const QString s = m.migrator.Script;
    const int off = s.indexOf("ALTER TRIGGER T_BU INACTIVE");
    EXPECT_GE(off, 0) << s.toStdString();
    EXPECT_LT(off, s.indexOf("SET \r\n   TEMP$Q=Q"));
    EXPECT_GT(s.indexOf("ALTER TRIGGER T_BU ACTIVE"), s.indexOf("SET \r\n   TEMP$Q=Q"));
    EXPECT_TRUE(s.contains("ALTER TRIGGER T_AIU INACTIVE"));
    EXPECT_FALSE(s.contains("ALTER TRIGGER T_OFF")) << s.toStdString();
    // The triggers work again.
    rdb.Exec("UPDATE T SET Q = 11 WHERE ID = 1");
    EXPECT_EQ(rdb.Scalar("select UPD_COUNT from T where ID = 1"), "1");
}

// The copy fails (a check on another column refuses every update of row 2) after the triggers have
// run for row 1, one of them writing in a transaction of its own: nothing of theirs stays, and they are
// active again whether the user stops or goes on.
class MigrationTriggersFailedCopy : public ::testing::TestWithParam<bool> {};

TEST_P(MigrationTriggersFailedCopy, LeavesNothingOfTheTriggersAndThemActive)
{
    RegisteredDatabase rdb(QStringList(kAudited)
                           << "CREATE TRIGGER T_AUDIT FOR T BEFORE UPDATE POSITION 5 AS BEGIN "
                              "IN AUTONOMOUS TRANSACTION DO INSERT INTO LOG_T (ID) VALUES (OLD.ID); END"
                           << "ALTER TABLE T ADD CONSTRAINT T_ONLY_1 CHECK (ID < 2)");
    const QString before = AuditedState(rdb);
    ASSERT_TRUE(before.contains("T_AUDIT=0")) << before.toStdString();
    Migration m(rdb, "T");
    m.answer = GetParam();
    m.Keep("Q", "INTEGER", "BIGINT", false);
    const auto result = m.Run();

    EXPECT_GT(result.Errors, 0);
    EXPECT_TRUE(result.Log.contains("T_ONLY_1")) << result.Log.toStdString();
    EXPECT_EQ(AuditedState(rdb).toStdString(), before.toStdString()) << result.Log.toStdString();
    EXPECT_EQ(ksntest::ScalarIn(rdb.db.Path(), "select count(*) from rdb$relation_fields where rdb$relation_name = 'T' "
                                               "and rdb$field_name starting with 'TEMP$'"),
              "0");
}

INSTANTIATE_TEST_SUITE_P(Answers, MigrationTriggersFailedCopy, ::testing::Values(false, true),
                         ksntest::CaseName([](bool goOn) { return std::string(goOn ? "Continue" : "Stop"); }));

// ---------------------------------------------------------------------------------------------------
// A foreign key over the changed column whose two sides the server would no longer pair: Firebird 3
// refuses such a key only when the script creates it again at its end. The check's verdict is set
// beside what the server does with the same two types, case by case.

struct KeyTypeCase {
    const char* name;
    const char* parentType;   // the referenced key column P.K
    const char* childType;    // the foreign key column C.F
    bool childChanges;        // which of the two is changed with "Keep data"
    const char* newType;
    const char* collation;    // of the new type
    bool pairs;               // what the server does with the new type and the other side
};

const KeyTypeCase kKeyTypeCases[] = {
    {"IntegerKeyToBigint", "INTEGER", "INTEGER", false, "BIGINT", "", false},
    {"Numeric9To15Digits", "NUMERIC(9,2)", "NUMERIC(9,2)", false, "NUMERIC(15,4)", "", false},
    {"Numeric9WithAnotherScale", "NUMERIC(9,2)", "NUMERIC(9,2)", false, "NUMERIC(9,4)", "", true},
    {"SmallintToInteger", "SMALLINT", "SMALLINT", false, "INTEGER", "", true},
    {"IntegerToDouble", "INTEGER", "INTEGER", false, "DOUBLE PRECISION", "", true},
    {"BigintToNumeric18", "BIGINT", "BIGINT", false, "NUMERIC(18,2)", "", true},
    {"ChildIntegerToBigint", "INTEGER", "INTEGER", true, "BIGINT", "", false},
    {"ChildNumericToFloat", "NUMERIC(9,2)", "NUMERIC(9,2)", true, "FLOAT", "", true},
    {"IntegerToText", "INTEGER", "INTEGER", false, "VARCHAR(10)", "", false},
    {"DateToTimestamp", "DATE", "DATE", false, "TIMESTAMP", "", false},
    {"LongerText", "VARCHAR(10)", "VARCHAR(10)", false, "VARCHAR(20)", "", true},
    {"TextInAnotherCollation", "VARCHAR(10)", "VARCHAR(10)", false, "VARCHAR(20)", "UNICODE_CI", false},
    {"TextKeepsItsCollation", "VARCHAR(10) COLLATE UNICODE_CI", "VARCHAR(10) COLLATE UNICODE_CI", false, "VARCHAR(20)",
     "UNICODE_CI", true},
    {"TextLosesItsCollation", "VARCHAR(10) COLLATE UNICODE_CI", "VARCHAR(10) COLLATE UNICODE_CI", false, "VARCHAR(20)",
     "", false},
    {"TextInAnotherCharacterSet", "VARCHAR(10)", "VARCHAR(10)", false, "VARCHAR(10) CHARACTER SET WIN1252", "", false},
    {"NoneToAscii", "VARCHAR(10) CHARACTER SET NONE", "VARCHAR(10) CHARACTER SET NONE", false,
     "VARCHAR(12) CHARACTER SET ASCII", "", true},
    {"ToADomainWithTheSameCollation", "VARCHAR(10) COLLATE UNICODE_CI", "VARCHAR(10) COLLATE UNICODE_CI", false, "D_CI",
     "", true},
    {"ToADomainWithoutIt", "VARCHAR(10) COLLATE UNICODE_CI", "VARCHAR(10) COLLATE UNICODE_CI", false, "D_TEXT", "", false},
    {"ToADomainWithTheColumnsOwnCollation", "VARCHAR(10) COLLATE UNICODE_CI", "VARCHAR(10) COLLATE UNICODE_CI", false,
     "D_TEXT", "UNICODE_CI", true},
};

// A key column's type with NOT NULL, which goes before its collation.
QString NotNull(const QString& type)
{
    const int collate = type.indexOf(" COLLATE ");
    return collate < 0 ? type + " NOT NULL" : type.left(collate) + " NOT NULL" + type.mid(collate);
}

// Whether the server creates the foreign key between a column of the first type and one of the second.
bool ServerPairs(RegisteredDatabase& rdb, int n, const QString& parentType, const QString& childType)
{
    const QString key = NotNull(parentType);
    const QString p = QStringLiteral("SP%1").arg(n), c = QStringLiteral("SC%1").arg(n);
    rdb.Exec("CREATE TABLE " + p + " (K " + key + ", PRIMARY KEY (K))");
    rdb.Exec("CREATE TABLE " + c + " (F " + childType + ")");
    try {
        rdb.Exec("ALTER TABLE " + c + " ADD FOREIGN KEY (F) REFERENCES " + p + " (K)");
        return true;
    } catch (const EIBError& e) {
        EXPECT_TRUE(e.Message().contains("incompatible data type")) << e.Message().toStdString();
        return false;
    }
}

TEST(MigrationKeyTypes, AForeignKeyTheServerWouldNotPairIsRefusedBeforeAnythingChanges)
{
    RegisteredDatabase rdb({"CREATE DOMAIN D_CI AS VARCHAR(20) COLLATE UNICODE_CI", "CREATE DOMAIN D_TEXT AS VARCHAR(20)"});
    int n = 0;
    for (const KeyTypeCase& c : kKeyTypeCases) {
        SCOPED_TRACE(c.name);
        ++n;
        const QString p = QStringLiteral("P%1").arg(n), ch = QStringLiteral("C%1").arg(n), fk = QStringLiteral("FK_C%1").arg(n);
        const QString changed = QString(c.newType) + (*c.collation ? QString(" COLLATE ") + c.collation : QString());
        const bool pairs = ServerPairs(rdb, n, c.childChanges ? c.parentType : changed, c.childChanges ? changed : c.childType);
        EXPECT_EQ(pairs, c.pairs);

        rdb.Exec("CREATE TABLE " + p + " (K " + NotNull(c.parentType) + ", CONSTRAINT PK_" + p + " PRIMARY KEY (K))");
        rdb.Exec("CREATE TABLE " + ch + " (ID INTEGER NOT NULL PRIMARY KEY, F " + c.childType + ", CONSTRAINT " + fk +
                 " FOREIGN KEY (F) REFERENCES " + p + " (K))");
        Migration m(rdb, c.childChanges ? ch : p);
        TSQLDomainList domains;   // as the table editor has them
        domains.LoadFromDB();
        m.steps.Domains = &domains.Fields;
        m.Keep(c.childChanges ? "F" : "K", c.childChanges ? c.childType : c.parentType, c.newType, !c.childChanges,
               {.collation = c.collation});
        const QString said = m.steps.CheckMigrationData().join("\n");
        EXPECT_EQ(said.contains("The foreign key " + fk + " of " + ch + " (F) references " + p + " (K)"), !pairs)
            << said.toStdString();
    }
}

// The change the server would refuse at the script's end is refused when the run starts, naming the
// key and its table; nothing was changed.
TEST(MigrationKeyTypes, TheRunIsRefusedNamingTheKeyAndItsTable)
{
    RegisteredDatabase rdb({"CREATE DOMAIN D_AMT AS NUMERIC(9,2)",
                            "CREATE TABLE T (ID INTEGER NOT NULL, X D_AMT DEFAULT 1.50 NOT NULL, CONSTRAINT PK_T PRIMARY KEY (X))",
                            "CREATE TABLE C (CID INTEGER NOT NULL PRIMARY KEY, TX NUMERIC(9,2), "
                            "CONSTRAINT FK_C_T FOREIGN KEY (TX) REFERENCES T (X) ON UPDATE CASCADE)",
                            "INSERT INTO T VALUES (1, 1.25)", "INSERT INTO C VALUES (1, 1.25)"});
    Migration m(rdb, "T");
    m.Keep("X", "D_AMT", "NUMERIC(15,4)", true, {.def = "1.50"});
    const QString checked = m.steps.CheckData(false).join("\n");
    const auto result = m.Run();

    EXPECT_TRUE(result.Stopped);
    EXPECT_TRUE(result.SectionsRun.isEmpty()) << result.Log.toStdString();
    ASSERT_EQ(m.errors.size(), 1) << m.errors.join("\n").toStdString();
    for (const QString& text : {checked, m.errors[0]}) {
        EXPECT_TRUE(text.contains("The foreign key FK_C_T of C (TX) references T (X)")) << text.toStdString();
        EXPECT_TRUE(text.contains("C.TX is NUMERIC(9,2) and T.X would become NUMERIC(15,4)")) << text.toStdString();
    }
    EXPECT_TRUE(m.errors[0].contains("Nothing was changed.")) << m.errors[0].toStdString();
    EXPECT_EQ(m.Read("select count(*) from rdb$relation_constraints where rdb$constraint_name = 'FK_C_T'"), "1");
    EXPECT_EQ(m.Read("select trim(rdb$field_source) from rdb$relation_fields where rdb$relation_name = 'T' "
                     "and rdb$field_name = 'X'"),
              "D_AMT");
}
