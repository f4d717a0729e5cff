// A Keep-data change that fails after it began is undone: the table comes back exactly, its metadata as
// Firebird's own extract shows it and its rows as a SELECT reads them. What the run would fail on, or
// leave breaking its rules, is refused before anything changes; a column on a NOT NULL domain can be
// changed both ways.
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "MigrationFixture.h"
#include "support/CaseName.h"

using compiletest::Migration;
using compiletest::RegisteredDatabase;

namespace {

// The section name the real-failure test waits for before it inserts its child row; it has to
// match the section text the run passes to BeforeScriptPart, as the kFailingSteps entries show.
const QString kRestore = QStringLiteral("Restoring depended objects");

// Firebird's extract of a database file, without the line that names the file. No attachment of this
// process may hold the file: the embedded engine locks it to one process.
QString Extract(const QString& path)
{
    QProcess p;
    // Errors of isql land in the same text, so a failed extract shows up in the comparison instead
    // of being lost.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("isql-fb"), {"-x", path, "-user", "SYSDBA"});
    // A run that takes longer than two minutes fails the test, but whatever output came is still
    // read and compared.
    EXPECT_TRUE(p.waitForFinished(120000));
    QList<QByteArray> lines = p.readAll().split('\n');
    // The fixture and each of its copies sit at different paths, so this line would make every
    // comparison of a copy with the fixture differ.
    lines.removeIf([](const QByteArray& l) { return l.contains("CREATE DATABASE"); });
    return QString::fromUtf8(lines.join('\n'));
}

// A database made once from its statements, copied for each test.
class FixtureFile {
public:
    // Runs the statements, lets go of the file so that isql can open it, and takes the extract
    // once; every comparison against ExtractBefore uses this one text.
    explicit FixtureFile(const QStringList& ddl)
    {
        m_db.ExecAll(ddl);
        m_db.Detach();
        m_extract = Extract(m_db.Path());
    }
    // Each test gets a fresh copy of the fixture file, so what one case's run changes never
    // reaches the next.
    ksntest::DbOptions Copy() const
    {
        ksntest::DbOptions o;
        o.copyOf = m_db.Path();
        return o;
    }
    QString ExtractBefore() const { return m_extract; }

private:
    ksntest::TempDatabase m_db;
    QString m_extract;
};

// The extract once this process has let go of the migrated database.
QString ExtractAfter(Migration& m)
{
    // The disconnect has to come first because of the embedded engine's lock. Reads through m
    // therefore belong before this call, as in GivesTheTableBackExactly.
    m.rdb.list->Disconnect(m.rdb.index);
    return Extract(m.rdb.db.Path());
}

// Gives the suffix of the real-failure test names, e.g. "LossyKeyOfAReferencedTableStop".
QString Answer(bool goOn) { return goOn ? QStringLiteral("Continue") : QStringLiteral("Stop"); }

// ---------------------------------------------------------------------------------------------------
// A failure at any step after the run began: the table is given back exactly.

const QStringList kWholeTable = {
    "CREATE DOMAIN D_AMOUNT AS NUMERIC(9,2) DEFAULT 0 CHECK (VALUE >= 0)",
    "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, P D_AMOUNT DEFAULT 5 NOT NULL, N VARCHAR(20), "
    "CONSTRAINT T_U UNIQUE (P), CONSTRAINT T_CK CHECK (P < 1000))",
    "COMMENT ON COLUMN T.P IS 'the price'",
    "CREATE TABLE C (ID INTEGER NOT NULL PRIMARY KEY, TP D_AMOUNT, CONSTRAINT C_FK FOREIGN KEY (TP) REFERENCES T (P))",
    "CREATE VIEW TV AS SELECT ID, P FROM T",
    "GRANT SELECT ON TV TO PUBLIC",
    "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS BEGIN NEW.N = 'p' || NEW.P; END",
    "CREATE PROCEDURE T_SUM RETURNS (S NUMERIC(18,2)) AS BEGIN SELECT SUM(P) FROM T INTO :S; SUSPEND; END",
    "INSERT INTO T (ID, P) VALUES (1, 1.25)",
    "INSERT INTO T (ID, P) VALUES (2, 2.00)",
    "INSERT INTO C VALUES (1, 1.25)",
};

// One place where the run is made to fail. section and object must equal what the run passes to
// BeforeScriptPart, and goOn is the answer given at the error.
struct FailingStep {
    const char* name;
    const char* section;
    const char* object;
    bool goOn;
};

// Covers each section of the run: the copy, each kind of dependent being restored, including a key
// of another table, the move back to the old names and the drop of the old field. Stop and
// Continue answers are mixed across the cases.
const FailingStep kFailingSteps[] = {
    {"Copy", "Moving data to the new fields", "T", false},
    {"UniqueKey", "Restoring depended objects", "T_U (unique constraint)", false},
    {"ForeignKeyOfAnotherTable", "Restoring depended objects", "C_FK (foreign key)", true},
    {"Check", "Restoring depended objects", "T_CK (check)", false},
    {"View", "Restoring depended objects", "TV (view)", true},
    {"Trigger", "Restoring depended objects", "T_BI (trigger)", false},
    {"Procedure", "Restoring depended objects", "T_SUM (procedure)", true},
    {"NewName", "Moving back to the old field names", "T", false},
    {"DropOfTheOldField", "Dropping the old fields", "T", false},
};

class MigrationFailingStep : public ::testing::TestWithParam<FailingStep> {
protected:
    // The database and its extract are made once for the whole suite, and each case works on a
    // copy of it.
    static void SetUpTestSuite() { s_fixture = new FixtureFile(kWholeTable); }
    static void TearDownTestSuite()
    {
        delete s_fixture;
        s_fixture = nullptr;
    }
    static FixtureFile* s_fixture;
};

FixtureFile* MigrationFailingStep::s_fixture = nullptr;

// T's rows as ID/P/N, with N made from 'p' || P by the trigger, then C's row, the view's rows and
// the procedure's sum, 1.25 + 2.00 = 3.25.
const char* const kWholeRows = "T:1/1.25/p1.25,2/2.00/p2.00 C:1/1.25 TV:1/1.25,2/2.00 SUM:3.25";

QString WholeRows(Migration& m)
{
    // coalesce keeps a row whose N is NULL in the list. Otherwise the concatenation would be NULL
    // and list() would leave the row out.
    return "T:" + m.Read("select list(n, ',') from (select ID || '/' || P || '/' || coalesce(N, '') n from T order by ID)") +
           " C:" + m.Read("select list(ID || '/' || TP) from C") +
           " TV:" + m.Read("select list(n, ',') from (select ID || '/' || P n from TV order by ID)") +
           " SUM:" + m.Read("select S from T_SUM");
}

TEST_P(MigrationFailingStep, GivesTheTableBackExactly)
{
    const FailingStep& step = GetParam();
    RegisteredDatabase rdb({}, s_fixture->Copy());
    // The trigger's own rows, as the fixture's inserts left them.
    rdb.Exec("UPDATE T SET N = 'p' || P");
    Migration m(rdb, "T");
    m.answer = step.goOn;
    // Takes P off its domain onto the same NUMERIC(9,2), NOT NULL, with its own default 5, so
    // every dependent of P must be dropped and recreated.
    m.Keep("P", "D_AMOUNT", "NUMERIC(9,2)", true, {.def = "5"});
    QStringList parts;
    // Called before each part of the script with its section and object. Every part is recorded,
    // and only the chosen one gets a non-empty text, which the expectations below treat as that
    // part's failure.
    m.steps.BeforeScriptPart = [&](const QString& section, const QString& object) {
        parts.append(section + ": " + object);
        return section == step.section && object == step.object ? "refused by the test at " + object : QString();
    };
    const auto result = m.Run();

    // Makes sure the chosen part was actually reached, so a renamed section or object shows up
    // here with the list of parts that did run.
    ASSERT_TRUE(parts.contains(QString(step.section) + ": " + step.object)) << parts.join("\n").toStdString();
    EXPECT_GT(result.Errors, 0);
    EXPECT_TRUE(result.Stopped);
    EXPECT_TRUE(result.Note.contains("are back as they were")) << result.Note.toStdString() << result.Log.toStdString();
    // Rows are read before ExtractAfter, which disconnects the migration's attachment.
    EXPECT_EQ(WholeRows(m).toStdString(), kWholeRows) << result.Log.toStdString();
    EXPECT_EQ(ExtractAfter(m).toStdString(), s_fixture->ExtractBefore().toStdString()) << result.Log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Steps, MigrationFailingStep, ::testing::ValuesIn(kFailingSteps),
                         ksntest::CaseName([](const FailingStep& s) {
                             // Test names such as "CopyStop" or "ViewContinue".
                             return std::string(s.name) + (s.goOn ? "Continue" : "Stop");
                         }));

// The same change without a failure ends as it always did: the column on its new type, nothing left
// of the old one.
TEST(MigrationWholeTable, ARunWithoutFailureLeavesNoOldOrTemporaryField)
{
    // Built straight from the statements, not from the suite's copy, since this test is outside
    // MigrationFailingStep.
    RegisteredDatabase rdb(kWholeTable);
    Migration m(rdb, "T");
    m.Keep("P", "D_AMOUNT", "NUMERIC(9,2)", true, {.def = "5"});
    const auto result = m.Run();

    EXPECT_EQ(result.Errors, 0) << result.Log.toStdString();
    // The same field order as before and no TEMP$ or OLD$ field left.
    EXPECT_EQ(m.Read("select list(n, ',') from (select trim(rdb$field_name) n from rdb$relation_fields "
                     "where rdb$relation_name = 'T' order by rdb$field_position)"),
              "ID,P,N");
    // Off its domain, with its own default and NOT NULL.
    EXPECT_EQ(m.Read("select iif(r.rdb$field_source starting with 'RDB$', '-', trim(r.rdb$field_source)) || '/' || "
                     "f.rdb$field_scale || '/' || f.rdb$field_precision || '/' || r.rdb$null_flag || '/' || "
                     "r.rdb$default_source from rdb$relation_fields r join rdb$fields f on f.rdb$field_name = "
                     "r.rdb$field_source where r.rdb$relation_name = 'T' and r.rdb$field_name = 'P'"),
              "-/-2/9/1/DEFAULT 5");
    EXPECT_EQ(m.Read("select list(P || '/' || N) from T"), "1.25/p1.25,2.00/p2.00");
    // All three keys and checks are back, including C_FK, which belongs to the other table.
    EXPECT_EQ(m.Read("select count(*) from rdb$relation_constraints where rdb$constraint_name in ('T_U', 'T_CK', 'C_FK')"),
              "3");
    // The user sees the steps: the old field renamed first, dropped last.
    const QString s = m.migrator.Script;
    // The copy into TEMP$P comes before P is renamed to OLD$P, and OLD$P is dropped only after
    // C_FK has been recreated.
    const int keep = s.indexOf("ALTER COLUMN P TO OLD$P");
    EXPECT_GT(keep, s.indexOf("TEMP$P=P")) << s.toStdString();
    EXPECT_GT(s.indexOf("DROP OLD$P"), s.indexOf("C_FK FOREIGN KEY")) << s.toStdString();
}

// ---------------------------------------------------------------------------------------------------
// A run without failure keeps the order of the columns, also where computed columns are recreated:
// Firebird's extract differs from the one before only in the new types.

struct KeptOrder {
    const char* name;
    QStringList ddl;
    const char* table;
    const char* column;
    const char* oldType;
    const char* newType;
    bool notNull;
    const char* def;
    QList<QPair<QString, QString>> changed;   // texts of the extract before, and what they become
};

// The computed field after, last and before the changed column. Its type follows the column: XC =
// X * 2 goes from scale 2 to 4 with X, and CC grows by the same 10 characters as CODE, VARCHAR(22)
// to VARCHAR(32).
const KeptOrder kKeptOrders[] = {
    {"ComputedFieldAfterTheColumn",
     {"CREATE DOMAIN D_AMT AS NUMERIC(9,2)",
      "CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20) DEFAULT 'n/a', X D_AMT DEFAULT 1.50 NOT NULL, "
      "Y INTEGER, XC COMPUTED BY (X * 2), Z VARCHAR(10), CONSTRAINT PK_T PRIMARY KEY (X), "
      "CONSTRAINT UQ_T_IDX UNIQUE (ID, X), CONSTRAINT CK_T_X CHECK (X < 100000))",
      "CREATE DESCENDING INDEX T_X_DESC ON T (X)", "CREATE INDEX T_Y ON T (Y)",
      "COMMENT ON TABLE T IS 'the table'", "COMMENT ON COLUMN T.X IS 'the amount'",
      "CREATE TABLE C (CID INTEGER NOT NULL PRIMARY KEY, TX NUMERIC(9,2), "
      "CONSTRAINT FK_C_T FOREIGN KEY (TX) REFERENCES T (X) ON UPDATE CASCADE)",
      "CREATE VIEW V_T (ID, X, XC) AS SELECT ID, X, XC FROM T", "COMMENT ON VIEW V_T IS 'the view'",
      "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS BEGIN IF (NEW.X > 50000) THEN NEW.Y = 1; END",
      "CREATE PROCEDURE P_SUM RETURNS (S NUMERIC(18,2)) AS BEGIN FOR SELECT X FROM T INTO :S DO SUSPEND; END",
      "GRANT UPDATE (X) ON T TO U1", "GRANT SELECT ON T TO U1", "GRANT SELECT ON V_T TO U1",
      "GRANT EXECUTE ON PROCEDURE P_SUM TO U1",
      "INSERT INTO T (ID, X, Y, Z) VALUES (1, 1.25, 10, 'a')", "INSERT INTO T (ID, X, Y, Z) VALUES (2, 2.50, 20, 'b')",
      "INSERT INTO C VALUES (1, 1.25)"},
     "T", "X", "D_AMT", "NUMERIC(9,4)", true, "1.50",
     {{"X D_AMT DEFAULT 1.50 NOT NULL", "X NUMERIC(9, 4) DEFAULT 1.50 NOT NULL"},
      {"XC NUMERIC(18, 2)", "XC NUMERIC(18, 4)"}, {"XC TYPE NUMERIC(18, 2)", "XC TYPE NUMERIC(18, 4)"}}},
    {"ComputedFieldLast",
     {"CREATE TABLE DK_R1 (ID INTEGER NOT NULL, CODE VARCHAR(10), NOTE VARCHAR(30), CC COMPUTED BY (CODE || '-' || ID))",
      "INSERT INTO DK_R1 (ID, CODE, NOTE) VALUES (1, 'a', 'n')"},
     "DK_R1", "CODE", "VARCHAR(10)", "VARCHAR(20)", false, "",
     {{"CODE VARCHAR(10)", "CODE VARCHAR(20)"}, {"CC VARCHAR(22)", "CC VARCHAR(32)"},
      {"CC TYPE VARCHAR(22)", "CC TYPE VARCHAR(32)"}}},
    {"ComputedFieldBeforeTheColumn",
     {"CREATE TABLE T2 (ID INTEGER NOT NULL, X INTEGER, Y INTEGER)", "ALTER TABLE T2 ADD XC COMPUTED BY (X * 2)",
      "ALTER TABLE T2 ALTER XC POSITION 2", "INSERT INTO T2 (ID, X, Y) VALUES (1, 5, 6)"},
     "T2", "X", "INTEGER", "BIGINT", false, "", {{"X INTEGER,", "X BIGINT,"}}},
};

class MigrationKeptOrder : public ::testing::TestWithParam<KeptOrder> {};

TEST_P(MigrationKeptOrder, TheExtractDiffersOnlyInTheNewTypes)
{
    const KeptOrder& c = GetParam();
    // Made per case, not per suite, because every case has its own statements.
    const FixtureFile fixture(c.ddl);
    QString expected = fixture.ExtractBefore();
    for (const auto& [before, after] : c.changed) {
        // Each expected text must occur in the extract, so a replacement that matches nothing
        // cannot leave the expectation equal to the old extract.
        ASSERT_TRUE(expected.contains(before)) << before.toStdString() << " in\n" << expected.toStdString();
        expected.replace(before, after);
    }
    RegisteredDatabase rdb({}, fixture.Copy());
    Migration m(rdb, c.table);
    m.Keep(c.column, c.oldType, c.newType, c.notNull, {.def = c.def});
    const auto result = m.Run();

    EXPECT_EQ(result.Errors, 0) << m.errors.join("\n").toStdString() << result.Log.toStdString();
    EXPECT_EQ(ExtractAfter(m).toStdString(), expected.toStdString()) << m.migrator.Script.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Tables, MigrationKeptOrder, ::testing::ValuesIn(kKeptOrders),
                         ksntest::CaseName([](const KeptOrder& c) { return std::string(c.name); }));

// ---------------------------------------------------------------------------------------------------
// Two real failures: the server refuses a foreign key that the run recreates (a child row was
// added meanwhile), and the user stops or goes on. The values, definitions and keys are as before.

struct RealFailure {
    const char* name;
    QStringList ddl;
    const char* table;
    const char* column;
    const char* oldType;
    const char* newType;
    const char* collation;
    bool notNull;
    // Inserted by another attachment while the run restores the dependents.
    const char* childRow;
    const char* rowsQuery;
    const char* rowsAfter;
};

// NUMERIC(9,2) to INTEGER turns 1.10 into 1. The child row PID 1.10, added only while dependents
// are restored, gets past the check made at the start but then has no parent when FK_PN1C is
// recreated. The 3.00 row still matches 3. Afterwards the parent keys keep their old values and
// both child rows, the inserted one included, are there.
const RealFailure kRealFailures[] = {
    {"LossyKeyOfAReferencedTable",
     {"CREATE TABLE PN1 (ID NUMERIC(9,2) NOT NULL PRIMARY KEY)",
      "CREATE TABLE PN1C (ID INTEGER NOT NULL PRIMARY KEY, PID NUMERIC(9,2), "
      "CONSTRAINT FK_PN1C FOREIGN KEY (PID) REFERENCES PN1 (ID))",
      "INSERT INTO PN1 VALUES (1.10)", "INSERT INTO PN1 VALUES (2.20)", "INSERT INTO PN1 VALUES (3.00)",
      "INSERT INTO PN1C VALUES (2, 3.00)"},
     "PN1", "ID", "NUMERIC(9,2)", "INTEGER", "", true, "INSERT INTO PN1C VALUES (1, 1.10)",
     "select (select list(ID) from (select ID from PN1 order by ID)) || ' ' || "
     "(select list(n) from (select ID || '/' || PID n from PN1C order by ID)) from rdb$database",
     "1.10,2.20,3.00 1/1.10,2/3.00"},
};

class MigrationRealFailure : public ::testing::TestWithParam<std::tuple<RealFailure, bool>> {};

TEST_P(MigrationRealFailure, GivesBackTheValuesDefinitionsAndKeys)
{
    const auto& [c, goOn] = GetParam();
    RegisteredDatabase rdb(c.ddl);
    // The extract needs the file free of this process's attachment, so the test disconnects,
    // extracts and then connects and selects the database again before the run.
    rdb.list->Disconnect(rdb.index);
    const QString before = Extract(rdb.db.Path());
    ASSERT_TRUE(rdb.list->Connect(rdb.index));
    rdb.dm->SelectDatabase(rdb.index);
    Migration m(rdb, c.table);
    m.answer = goOn;
    m.Keep(c.column, c.oldType, c.newType, c.notNull, {.collation = c.collation});
    bool inserted = false;
    m.steps.BeforeScriptPart = [&](const QString& section, const QString&) {
        // Inserts once, at the first restore part, through an attachment of its own. inserted
        // keeps later restore parts from adding the same ID 1 again.
        if (section == kRestore && !inserted && *c.childRow) {
            ksntest::ExecIn(rdb.db.Path(), c.childRow);
            inserted = true;
        }
        // No failure is injected here: the failure has to come from the server itself.
        return QString();
    };
    const auto result = m.Run();

    // True only for cases that have a child row.
    EXPECT_EQ(inserted, *c.childRow != 0);
    EXPECT_GT(result.Errors, 0);
    EXPECT_TRUE(result.Note.contains("are back as they were")) << result.Note.toStdString() << result.Log.toStdString();
    EXPECT_TRUE(result.Log.contains("FOREIGN KEY", Qt::CaseInsensitive)) << result.Log.toStdString();
    EXPECT_EQ(m.Read(c.rowsQuery).toStdString(), c.rowsAfter);
    EXPECT_EQ(ExtractAfter(m).toStdString(), before.toStdString()) << result.Log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, MigrationRealFailure,
                         ::testing::Combine(::testing::ValuesIn(kRealFailures), ::testing::Values(false, true)),
                         ksntest::CaseName([](const std::tuple<RealFailure, bool>& p) {
                             // Each case runs once with Stop and once with Continue.
                             return std::string(std::get<0>(p).name) + Answer(std::get<1>(p)).toStdString();
                         }));

// ---------------------------------------------------------------------------------------------------
// Rows the converted values would leave without a parent, or breaking a check, are refused before
// anything changes, by the compile's own check and again when the run starts.

struct RefusedRows {
    const char* name;
    QStringList ddl;
    const char* table;
    const char* column;
    const char* oldType;
    const char* newType;
    bool notNull;
    QStringList named;       // what the refusal must name
    QStringList notNamed;
    const char* rowsQuery;
    const char* rows;
};

// Each conversion breaks a rule for one row only. 1.10 becomes 1 against CHECK (P <> 1) or against
// a parent that has no 1, row 2's NULL meets a NOT NULL domain, and OLD$P is already taken by the
// name the run needs. The other row, like 2.50 or 3.00, stays within the rules and must not be
// named.
const RefusedRows kRefusedRows[] = {
    {"CheckOfTheTable",
     {"CREATE TABLE CK1 (ID INTEGER NOT NULL PRIMARY KEY, P NUMERIC(9,2), CONSTRAINT CK1_P CHECK (P <> 1))",
      "INSERT INTO CK1 VALUES (1, 1.10)", "INSERT INTO CK1 VALUES (2, 2.50)"},
     "CK1", "P", "NUMERIC(9,2)", "INTEGER", false, {"CK1_P", "ID=1 (P=1)"}, {"ID=2"},
     "select list(P) from (select P from CK1 order by ID)", "1.10,2.50"},
    {"ForeignKeyOfAnotherTable",
     {"CREATE TABLE PN1 (ID NUMERIC(9,2) NOT NULL PRIMARY KEY)",
      "CREATE TABLE PN1C (ID INTEGER NOT NULL PRIMARY KEY, PID NUMERIC(9,2), "
      "CONSTRAINT FK_PN1C FOREIGN KEY (PID) REFERENCES PN1 (ID))",
      "INSERT INTO PN1 VALUES (1.10)", "INSERT INTO PN1 VALUES (2.20)", "INSERT INTO PN1 VALUES (3.00)",
      "INSERT INTO PN1C VALUES (1, 1.10)", "INSERT INTO PN1C VALUES (2, 3.00)"},
     "PN1", "ID", "NUMERIC(9,2)", "INTEGER", true, {"FK_PN1C", "PN1C", "ID=1 (PID=1.10)"}, {"ID=2"},
     "select list(ID) from (select ID from PN1 order by ID)", "1.10,2.20,3.00"},
    {"ForeignKeyOfTheTable",
     {"CREATE TABLE PRICE (P NUMERIC(9,2) NOT NULL PRIMARY KEY)",
      "CREATE TABLE LINE (ID INTEGER NOT NULL PRIMARY KEY, PID NUMERIC(9,2), "
      "CONSTRAINT LINE_FK FOREIGN KEY (PID) REFERENCES PRICE (P))",
      "INSERT INTO PRICE VALUES (1.10)", "INSERT INTO PRICE VALUES (2.00)",
      "INSERT INTO LINE VALUES (1, 1.10)", "INSERT INTO LINE VALUES (2, 2.00)"},
     "LINE", "PID", "NUMERIC(9,2)", "INTEGER", false, {"LINE_FK", "ID=1 (PID=1.10)"}, {"ID=2"},
     "select list(PID) from (select PID from LINE order by ID)", "1.10,2.00"},
    {"NullOnANotNullDomain",
     {"CREATE DOMAIN D_CHAR_NN AS VARCHAR(10) CHARACTER SET UTF8 NOT NULL",
      "CREATE TABLE NL (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(10) CHARACTER SET UTF8)",
      "INSERT INTO NL VALUES (1, 'a')", "INSERT INTO NL VALUES (2, NULL)"},
     "NL", "CODE", "VARCHAR(10)", "D_CHAR_NN", false, {"D_CHAR_NN", "ID=2 (CODE=NULL)"}, {"ID=1"},
     "select list(coalesce(CODE, '-')) from (select CODE from NL order by ID)", "a,-"},
    {"NameTheOldFieldTakesMeanwhile",
     {"CREATE TABLE OC (ID INTEGER NOT NULL PRIMARY KEY, P NUMERIC(9,2), OLD$P INTEGER)", "INSERT INTO OC VALUES (1, 1.10, 7)"},
     "OC", "P", "NUMERIC(9,2)", "INTEGER", false, {"OLD$P"}, {"TEMP$P"},
     "select list(P || '/' || OLD$P) from OC", "1.10/7"},
};

class MigrationRefusedRows : public ::testing::TestWithParam<RefusedRows> {};

TEST_P(MigrationRefusedRows, AreNamedAndNothingChanges)
{
    const RefusedRows& c = GetParam();
    RegisteredDatabase rdb(c.ddl);
    Migration m(rdb, c.table);
    m.Keep(c.column, c.oldType, c.newType, c.notNull);

    // The compile's own check is taken before the run so that both refusals can be held to the
    // same names below.
    const QString checked = m.steps.CheckData(false).join("\n");
    const auto result = m.Run();

    EXPECT_TRUE(result.Stopped);
    // No section ran, so the refusal came before any change.
    EXPECT_TRUE(result.SectionsRun.isEmpty()) << result.Log.toStdString();
    ASSERT_EQ(m.errors.size(), 1) << m.errors.join("\n").toStdString();
    for (const QString& text : {checked, m.errors[0]}) {
        for (const QString& n : c.named)
            EXPECT_TRUE(text.contains(n)) << n.toStdString() << " in " << text.toStdString();
        for (const QString& n : c.notNamed)
            EXPECT_FALSE(text.contains(n)) << n.toStdString() << " in " << text.toStdString();
    }
    EXPECT_TRUE(m.errors[0].contains("Nothing was changed.")) << m.errors[0].toStdString();
    EXPECT_EQ(m.Read(c.rowsQuery).toStdString(), c.rows);
}

INSTANTIATE_TEST_SUITE_P(Rows, MigrationRefusedRows, ::testing::ValuesIn(kRefusedRows),
                         ksntest::CaseName([](const RefusedRows& c) { return std::string(c.name); }));

// The compile's earlier steps went through before the run is refused: the note says what they applied
// instead of claiming that nothing was changed.
TEST(MigrationRefused, AfterEarlierStepsTheNoteSaysWhatTheyApplied)
{
    // 70000 does not fit in SMALLINT, whose largest value is 32767, so the run is refused after
    // step 1 has already added Z.
    RegisteredDatabase rdb({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER)", "INSERT INTO T VALUES (1, 70000)"});
    Migration m(rdb, "T");
    m.Keep("N", "INTEGER", "SMALLINT", false);
    m.steps.DDL = "ALTER TABLE T ADD Z INTEGER";
    ASSERT_TRUE(m.steps.RunStep(1));
    const auto result = m.Run();
    EXPECT_TRUE(result.Stopped);
    ASSERT_EQ(m.errors.size(), 1) << m.errors.join("\n").toStdString();
    EXPECT_FALSE(m.errors[0].contains("Nothing was changed.")) << m.errors[0].toStdString();
    EXPECT_TRUE(m.errors[0].contains("the steps before it had applied:\r\nALTER TABLE T ADD Z INTEGER;"))
        << m.errors[0].toStdString();
    // Z stays, because it was applied before the refusal.
    EXPECT_EQ(m.Read("select count(*) from rdb$relation_fields where rdb$relation_name = 'T' and rdb$field_name = 'Z'"), "1");
}

// ---------------------------------------------------------------------------------------------------
// Columns to and from a NOT NULL domain.

const QStringList kNotNullDomains = {
    "CREATE DOMAIN D_CHAR_NN AS VARCHAR(10) CHARACTER SET UTF8 NOT NULL COLLATE UNICODE_CI",
    "CREATE DOMAIN D_INT_NN AS INTEGER DEFAULT 7 NOT NULL CHECK (VALUE > 0)",
    "CREATE DOMAIN D_DATE_NN AS DATE NOT NULL",
    "CREATE TABLE NN (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(10) CHARACTER SET UTF8, N INTEGER, "
    "D TIMESTAMP, OLD_CODE D_CHAR_NN)",
    "INSERT INTO NN VALUES (1, 'ABC', 3, '2024-01-02 00:00:00', 'Q')",
    "INSERT INTO NN VALUES (2, 'x', 4, '2024-03-04 00:00:00', 'r')",
};

struct DomainChange {
    const char* name;
    const char* column;
    const char* oldType;
    const char* newType;
    const char* collation;
    const char* field;     // source:own default:own NOT NULL:collation, as the system tables hold them
    const char* values;
};

// "D_CHAR_NN:::" means the field sits on the domain with no default, NOT NULL or collation of its
// own. "-:::" means the field is its own again and, since notNull is false, is not NOT NULL.
const DomainChange kDomainChanges[] = {
    {"ToNotNullDomain", "CODE", "VARCHAR(10)", "D_CHAR_NN", "", "D_CHAR_NN:::", "ABC,x"},
    {"ToNotNullDomainWithADefaultAndCheck", "N", "INTEGER", "D_INT_NN", "", "D_INT_NN:::", "3,4"},
    {"ToNotNullDateDomain", "D", "TIMESTAMP", "D_DATE_NN", "", "D_DATE_NN:::", "2024-01-02,2024-03-04"},
    {"FromNotNullDomain", "OLD_CODE", "D_CHAR_NN", "VARCHAR(20)", "", "-:::", "Q,r"},
};

class MigrationNotNullDomain : public ::testing::TestWithParam<DomainChange> {};

TEST_P(MigrationNotNullDomain, KeepsTheValuesAndEndsOnTheNewDefinition)
{
    const DomainChange& c = GetParam();
    RegisteredDatabase rdb(kNotNullDomains);
    Migration m(rdb, "NN");
    // notNull is false: any NOT NULL the column gets comes from its new domain alone.
    m.Keep(c.column, c.oldType, c.newType, false, {.collation = c.collation});
    const auto result = m.Run();

    EXPECT_EQ(result.Errors, 0) << m.errors.join("\n").toStdString() << m.migrator.Script.toStdString();
    const QString column = c.column;
    // Each part is coalesced so that a missing default, flag or collation gives an empty part
    // instead of making the whole string NULL.
    EXPECT_EQ(m.Read("select iif(r.rdb$field_source starting with 'RDB$', '-', trim(r.rdb$field_source)) || ':' || "
                     "coalesce(r.rdb$default_source, '') || ':' || coalesce(r.rdb$null_flag, '') || ':' || "
                     "coalesce(trim(l.rdb$collation_name), '') from rdb$relation_fields r join rdb$fields f on "
                     "f.rdb$field_name = r.rdb$field_source left join rdb$collations l on l.rdb$collation_id = "
                     "r.rdb$collation_id and l.rdb$character_set_id = f.rdb$character_set_id "
                     "where r.rdb$relation_name = 'NN' and r.rdb$field_name = '" + column + "'")
                  .toStdString(),
              c.field);
    // The cast reads the string, integer and date columns with the same query and the same list
    // format.
    EXPECT_EQ(m.Read("select list(v, ',') from (select cast(" + column + " as varchar(30)) v from NN order by ID)").toStdString(),
              c.values);
    // Neither the temporary nor the old field is left behind.
    EXPECT_EQ(m.Read("select count(*) from rdb$relation_fields where rdb$relation_name = 'NN' and "
                     "(rdb$field_name starting with 'TEMP$' or rdb$field_name starting with 'OLD$')"),
              "0");
}

INSTANTIATE_TEST_SUITE_P(Changes, MigrationNotNullDomain, ::testing::ValuesIn(kDomainChanges),
                         ksntest::CaseName([](const DomainChange& c) { return std::string(c.name); }));

// An array domain cannot have a default, so a column on it cannot be added to a table with rows while
// its domain is NOT NULL: the change is refused when the script is prepared, with the reason.
TEST(MigrationNotNullDomain, AnArrayDomainIsRefusedWhenTheScriptIsPrepared)
{
    RegisteredDatabase rdb(QStringList(kNotNullDomains) << "CREATE DOMAIN D_ARR_NN AS INTEGER[3] NOT NULL");
    Migration m(rdb, "NN");
    m.Keep("N", "INTEGER", "D_ARR_NN", false);
    // PrepareScript must throw EMigrationError; reaching FAIL means a script was prepared, and it
    // is printed.
    try {
        m.steps.PrepareScript(m.migrator);
        FAIL() << "prepared " << m.migrator.Script.toStdString();
    } catch (const EMigrationError& e) {
        EXPECT_TRUE(e.Message().contains("NN.N (D_ARR_NN)")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("NOT NULL")) << e.Message().toStdString();
    }
    // The rows keep their values because nothing ran.
    EXPECT_EQ(m.Read("select list(N) from (select N from NN order by ID)"), "3,4");
}

} // namespace
