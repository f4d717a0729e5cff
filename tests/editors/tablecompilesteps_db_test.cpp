// The compile's statements executed on real databases: the ALTERs keep the rows, refused input runs
// nothing, a failure cancels and leaves what was applied applied, constraints come out as edited.
#include <gtest/gtest.h>

#include "CompileFixture.h"
#include "editors/TableCompileBuilder.h"
#include "editors/TableCompileChecks.h"
#include "editors/TableCompileSteps.h"
#include "model/SQLTable.h"
#include "platform/ibx/IBError.h"
#include "support/DialogAnswers.h"

using compiletest::EditorData;
using compiletest::RegisteredDatabase;

namespace {

// The editor's side of one compile: rows as loaded from the database, then changed by the test.
struct Compile {
    RegisteredDatabase& rdb;
    EditorData data;
    TSQLTable table;
    TTableCompileBuilder builder;
    TTableCompileSteps steps;
    QStringList failures;   // captions of failed statements

    Compile(RegisteredDatabase& r, const QString& name, bool load = true) : rdb(r), table(name)
    {
        // The database is selected before the table loads, so LoadFromDB and every step later run
        // against this registration.
        r.dm->SelectDatabase(r.index);
        // Load is false for a table that is not in the database yet, so nothing is read before the
        // fields are copied.
        if (load)
            table.LoadFromDB();
        // Each stored field becomes one editor row in MT, with pos set to its stored order, so the
        // test starts from the same rows the editor would show.
        for (int i = 0; i < table.Fields.Count(); ++i) {
            const TSQLField* f = table.Fields[i];
            EditorData::Column c;
            c.name = f->FieldName;
            c.type = f->DataType;
            c.isNull = f->IsNull;
            c.def = f->DefaultSource;
            c.computed = f->ComputedSource;
            c.check = f->CheckSource;
            c.description = f->Description;
            c.pos = i;
            data.AddColumn(c);
        }
        // The builder and the steps point at the same memory tables. The work the builder lists,
        // and the states the steps reset after applying, can then be read back from data by the
        // test.
        builder.MT = steps.MT = &data.MT;
        builder.FKTable = steps.FKTable = &data.FKTable;
        builder.ITable = steps.ITable = &data.ITable;
        builder.UTable = steps.UTable = &data.UTable;
        builder.CTable = steps.CTable = &data.CTable;
        builder.Table = steps.Table = &table;
        builder.TableName = steps.TableName = name;
        builder.SQLDialect = 3;
        steps.DBIndex = r.index;
        steps.MT1 = &data.MT1;
        steps.MT3 = &data.MT3;
        // Base level 6 is the default for every test. ForeignKeyActionsOnlyAboveBaseLevel4 swaps
        // in 4 to show what is left out below it.
        steps.BaseLevel = [] { return 6; };
        // Only the caption of a failed statement is kept; the error text is dropped. The asserts
        // print failures joined by commas, so a broken run names its statements.
        steps.OnStepError = [this](const QString& caption, const QString&) { failures.append(caption); };
    }
    // Changes a loaded row: state 2 and the given values.
    void Change(const QString& field, const QList<QPair<QString, QVariant>>& values, int state = 2)
    {
        // A fatal assertion inside this helper returns only from Change. The calling test goes on,
        // with the row left as it was.
        ASSERT_TRUE(data.MT.Locate("FieldName", field));
        // State 2 marks a changed row. DescriptionsAndAMoveReadBack passes 5 for a description
        // change and 0 for a pure move.
        data.MT.SetValue("State", state);
        for (const auto& [f, v] : values)
            data.MT.SetValue(f, v);
        // The row is posted so the values are in MT before the builder reads it in Run.
        data.MT.Post();
    }
    // Builds the work as the editor's compile does and runs steps 0 to 2.
    bool Run()
    {
        // The first Build finds the changes that cannot be done by ALTER. ResolveUncarriable asks
        // the user about them, and a refusal returns false before any step runs, so the database
        // is untouched.
        builder.Build();
        if (!builder.Uncarriable.isEmpty() && !builder.ResolveUncarriable())
            return false;
        // Built again because the answer changes the work: with "keep data" the uncarriable column
        // leaves the ALTER and goes to the migration.
        builder.Build();
        // The work tables are emptied so a second Run on the same Compile does not repeat the
        // drops or creates of the first.
        data.MT1.EmptyTable();
        data.MT3.EmptyTable();
        // Drops go to MT1 and creates to MT3, the tables the steps read their work from.
        for (const auto& c : builder.Drops)
            EditorData::AddWork(data.MT1, c.CType, c.CName);
        for (const auto& c : builder.Creates)
            EditorData::AddWork(data.MT3, c.CType, c.CName);
        steps.DDL = builder.Statement;
        steps.IsNew = builder.IsNew;
        // The && stops at the first failing step. A failed drop in step 0 means steps 1 and 2
        // never run, yet whatever step 0 already applied stays applied.
        return steps.RunStep(0) && steps.RunStep(1) && steps.RunStep(2);
    }
};

// Reads the stored type code of one column. Table and field are spliced into string literals and
// compared as stored, so callers pass the stored case, such as "Foo" or "FRESH".
QString FieldType(RegisteredDatabase& rdb, const QString& table, const QString& field)
{
    return rdb.Scalar("select f.rdb$field_type from rdb$relation_fields r join rdb$fields f on f.rdb$field_name = "
                      "r.rdb$field_source where r.rdb$relation_name = '" + table + "' and r.rdb$field_name = '" + field + "'");
}

} // namespace

TEST(TableCompileSteps, EachAlterKeepsTheRows)
{
    // Two rows of known values are inserted before the compile, so each kind of ALTER can be
    // checked to keep them.
    RegisteredDatabase rdb({"CREATE TABLE T (ID INTEGER NOT NULL, S SMALLINT, D INTEGER DEFAULT 1, N INTEGER, R INTEGER)",
                            "INSERT INTO T VALUES (1, 5, 2, 3, 4)", "INSERT INTO T VALUES (2, 6, 7, 8, 9)"});
    Compile c(rdb, "T");
    // Four kinds of change, one per column: type, default, nullability and name.
    c.Change("S", {{"DataType", "INTEGER"}});
    c.Change("D", {{"DefaultString", "7"}});
    c.Change("N", {{"IsNull", false}});
    c.Change("R", {{"FieldName", "RR"}});
    ASSERT_TRUE(c.Run()) << c.failures.join(",").toStdString();

    // All four changes go into one ALTER TABLE, one clause per changed row in row order, joined by
    // commas and CRLF.
    EXPECT_EQ(c.steps.DDL.toStdString(),
              "ALTER TABLE T\r\nALTER COLUMN S TYPE INTEGER,\r\nALTER COLUMN D SET DEFAULT 7,\r\n"
              "ALTER COLUMN N SET NOT NULL,\r\nALTER COLUMN R TO RR");
    // The same values read back under the new name RR show no ALTER rewrote or lost data.
    EXPECT_EQ(rdb.Column("select ID || ':' || S || ':' || D || ':' || N || ':' || RR from T order by ID"),
              QStringList({"1:5:2:3:4", "2:6:7:8:9"}));
    EXPECT_EQ(FieldType(rdb, "T", "S"), "8");
    // An insert that omits D gets the new default 7. N is given 0 because it is now NOT NULL.
    rdb.Exec("INSERT INTO T (ID, N) VALUES (3, 0)");
    EXPECT_EQ(rdb.Scalar("select D from T where ID = 3"), "7");
    // Omitting N leaves it null, which the new NOT NULL refuses.
    EXPECT_ANY_THROW(rdb.Exec("INSERT INTO T (ID) VALUES (4)"));
    // Applied rows are unchanged from now on, with the names as stored.
    for (int row = 1; row <= c.data.MT.RecordCount(); ++row) {
        c.data.MT.SetRecNo(row);
        EXPECT_EQ(c.data.MT.AsInteger("State"), 0);
        EXPECT_EQ(c.data.MT.AsString("FieldName"), c.data.MT.AsString("OldFieldName"));
    }
}

TEST(TableCompileSteps, AStoredMixedCaseColumnIsAlteredUnderNoQuotes)
{
    RegisteredDatabase rdb({"CREATE TABLE T (ID INTEGER, \"Foo\" INTEGER)", "INSERT INTO T VALUES (1, 42)"});
    // Precondition: the option that leaves identifiers unquoted is on. The test shows the stored
    // mixed-case name is still found and altered.
    ASSERT_TRUE(Options().General.NoQuotes);
    Compile c(rdb, "T");
    c.Change("Foo", {{"DataType", "BIGINT"}});
    ASSERT_TRUE(c.Run()) << c.failures.join(",").toStdString();
    EXPECT_EQ(FieldType(rdb, "T", "Foo"), "16");
    EXPECT_EQ(rdb.Scalar("select \"Foo\" from T"), "42");
    // Still two fields: the ALTER changed "Foo" itself and did not add a second, uppercased
    // column.
    EXPECT_EQ(rdb.Scalar("select count(*) from rdb$relation_fields where rdb$relation_name = 'T'"), "2");
}

TEST(TableCompileSteps, AnUncarriableChangeRunsNothingWhenTheDataLossIsNotConfirmed)
{
    RegisteredDatabase rdb({"CREATE TABLE T (ID INTEGER, V VARCHAR(10), W SMALLINT)", "INSERT INTO T VALUES (1, 'abc', 1)"});
    Compile c(rdb, "T");
    // V from VARCHAR to INTEGER is the change that cannot be carried. W's change alone could run
    // as an ALTER.
    c.Change("V", {{"DataType", "INTEGER"}});
    c.Change("W", {{"DataType", "INTEGER"}});
    ksntest::DialogAnswers answers;
    // Only one answer is queued, for the keep-data question.
    answers.AnswerMessages({mrNo});   // not "keep data"; the drop question keeps its default No
    EXPECT_FALSE(c.Run());
    // Two messages were shown, and the second, the drop question, offered No as its default, so
    // nothing is dropped.
    ASSERT_EQ(answers.Messages().size(), 2);
    EXPECT_EQ(answers.Messages()[1].DefaultButton, mbNo);
    // W keeps its type code, so not even the carriable change ran once the loss was refused.
    EXPECT_EQ(FieldType(rdb, "T", "W"), "7");
    EXPECT_EQ(rdb.Scalar("select V from T"), "abc");
}

TEST(TableCompileSteps, KeepDataSendsTheColumnToTheMigrationAndAltersTheRest)
{
    RegisteredDatabase rdb({"CREATE TABLE T (ID INTEGER, V VARCHAR(10), W SMALLINT)", "INSERT INTO T VALUES (1, '12', 1)"});
    Compile c(rdb, "T");
    c.Change("V", {{"DataType", "INTEGER"}});
    c.Change("W", {{"DataType", "INTEGER"}});
    ksntest::DialogAnswers answers;
    // Yes to "keep data" moves V to the migration, and the rest of the work runs.
    answers.AnswerMessages({mrYes});
    ASSERT_TRUE(c.Run()) << c.failures.join(",").toStdString();
    // W is altered by the ALTER while V keeps its stored type, to be converted by the migration
    // that NeedsMigration reports.
    EXPECT_EQ(FieldType(rdb, "T", "W"), "8");
    EXPECT_EQ(FieldType(rdb, "T", "V"), "37");
    EXPECT_TRUE(c.steps.NeedsMigration());
}

TEST(TableCompileSteps, AFailingDropCancelsAndTheNextCompileSkipsTheAppliedDrops)
{
    RegisteredDatabase rdb({"CREATE TABLE P (ID INTEGER NOT NULL PRIMARY KEY)",
                            "CREATE TABLE T (ID INTEGER, PID INTEGER, CONSTRAINT FK_A FOREIGN KEY (PID) REFERENCES P (ID))",
                            "CREATE INDEX IX_B ON T (ID)"});
    Compile c(rdb, "T");
    // State 3 rows ask for the constraint and the index to be dropped.
    EditorData::AddConstraint(c.data.FKTable, 3, "FK_A", "FK_A");
    EditorData::AddConstraint(c.data.ITable, 3, "IX_B", "IX_B");
    // Someone else dropped the index meanwhile: its drop fails.
    rdb.Exec("DROP INDEX IX_B");
    EXPECT_FALSE(c.Run());
    EXPECT_EQ(c.failures, QStringList({"Can't drop constraint IX_B"}));
    // FK_A's drop ran before the index's failed and stays done. Its row has also left FKTable, so
    // the editor matches the database.
    EXPECT_EQ(rdb.Scalar("select count(*) from rdb$relation_constraints where rdb$constraint_name = 'FK_A'"), "0");
    EXPECT_FALSE(c.data.FKTable.Locate("Name", "FK_A"));

    // A new Build on the same editor data lists just the drop that did not happen.
    c.builder.Build();
    ASSERT_EQ(c.builder.Drops.size(), 1);
    EXPECT_EQ(c.builder.Drops[0].CName, "IX_B");
}

TEST(TableCompileSteps, ConstraintsAreCreatedAsEdited)
{
    RegisteredDatabase rdb({"CREATE TABLE P (ID INTEGER NOT NULL PRIMARY KEY)",
                            "CREATE TABLE T (ID INTEGER NOT NULL, PID INTEGER, B INTEGER)"});
    Compile c(rdb, "T");
    // A primary key on ID is set on the table. HadNoPrimaryKey lets the builder add it rather than
    // replace one; 206 finds it under the name T_PK.
    c.table.PrimaryKeyFields = QStringList{"ID"};
    c.table.PrimaryKeyChanged = true;
    c.builder.HadNoPrimaryKey = true;
    // State 1 rows are new constraints. IX_OFF is to be created inactive and descending, which 200
    // and 201 read back as flags of 1.
    EditorData::AddConstraint(c.data.ITable, 1, "IX_OFF", "", {{"Fields", "B"}, {"Active", false}, {"Desc", true}});
    EditorData::AddConstraint(c.data.FKTable, 1, "FK_P", "",
                              {{"FKFields", "PID"}, {"RefTable", "P"}, {"RefFields", "ID"}, {"DeleteAction", "CASCADE"}});
    // Field lists hold one name per line, CRLF-separated, so UQ_B covers B and PID.
    EditorData::AddConstraint(c.data.UTable, 1, "UQ_B", "", {{"Fields", "B\r\nPID"}});
    EditorData::AddConstraint(c.data.CTable, 1, "CK_B", "", {{"Text", "B > 0"}});
    ASSERT_TRUE(c.Run()) << c.failures.join(",").toStdString();

    EXPECT_EQ(rdb.Scalar("select rdb$index_inactive from rdb$indices where rdb$index_name = 'IX_OFF'"), "1");
    EXPECT_EQ(rdb.Scalar("select rdb$index_type from rdb$indices where rdb$index_name = 'IX_OFF'"), "1");
    EXPECT_EQ(rdb.Scalar("select rdb$delete_rule from rdb$ref_constraints where rdb$constraint_name = 'FK_P'"), "CASCADE");
    // Sorted by type name. NOT NULL comes from the ID column as created, and the other four are
    // the constraints this compile added.
    EXPECT_EQ(rdb.Column("select rdb$constraint_type from rdb$relation_constraints where rdb$relation_name = 'T' "
                         "order by rdb$constraint_type"),
              QStringList({"CHECK", "FOREIGN KEY", "NOT NULL", "PRIMARY KEY", "UNIQUE"}));
    EXPECT_EQ(rdb.Scalar("select count(*) from rdb$relation_constraints where rdb$constraint_name = 'T_PK'"), "1");
    // Each of these tables holds one row, so First reaches it; its state 0 shows the created
    // constraint counts as applied.
    for (TdxMemData* d : {&c.data.ITable, &c.data.FKTable, &c.data.UTable, &c.data.CTable}) {
        d->First();
        EXPECT_EQ(d->AsInteger("State"), 0) << d->AsString("Name").toStdString();
    }
}

TEST(TableCompileSteps, ForeignKeyActionsOnlyAboveBaseLevel4)
{
    RegisteredDatabase rdb({"CREATE TABLE T (ID INTEGER, PID INTEGER)"});
    Compile c(rdb, "T");
    EditorData::AddConstraint(c.data.FKTable, 1, "FK_P", "",
                              {{"FKFields", "PID"}, {"RefTable", "P"}, {"RefFields", "ID"}, {"UpdateAction", "CASCADE"}});
    // CreateStatement only builds text, so table P need not exist. At base level 4 the ON UPDATE
    // action is left out of the statement.
    c.steps.BaseLevel = [] { return 4; };
    EXPECT_EQ(c.steps.CreateStatement("FOREIGN KEY", "FK_P").toStdString(),
              "ALTER TABLE T\r\n   ADD CONSTRAINT FK_P FOREIGN KEY (PID) REFERENCES P(ID)");
    c.steps.BaseLevel = [] { return 6; };
    // At level 6 the same row gets its ON UPDATE CASCADE appended.
    EXPECT_TRUE(c.steps.CreateStatement("FOREIGN KEY", "FK_P").endsWith(" ON UPDATE CASCADE"));
}

TEST(TableCompileSteps, DescriptionsAndAMoveReadBack)
{
    RegisteredDatabase rdb({"CREATE TABLE T (A INTEGER, B INTEGER, C INTEGER)", "COMMENT ON COLUMN T.C IS 'old'"});
    Compile c(rdb, "T");
    // A table description set on the steps is saved by SaveDescriptions, not by the ALTER.
    c.steps.TableDescription = "the table's text";
    // A moves to position 1 and B to 0. B's state stays 0, so the move is applied for a row with
    // no other change.
    c.Change("A", {{"Description", "about a"}, {"FieldNewPos", 1}}, 5);
    c.Change("B", {{"FieldNewPos", 0}}, 0);
    // An empty description clears C's old text, which reads back as null, coalesced to ''.
    c.Change("C", {{"Description", ""}}, 5);
    ASSERT_TRUE(c.Run());
    // SaveDescriptions returns what failed; empty means every description was stored.
    EXPECT_TRUE(c.steps.SaveDescriptions().isEmpty());

    EXPECT_EQ(rdb.Scalar("select rdb$description from rdb$relations where rdb$relation_name = 'T'"), "the table's text");
    EXPECT_EQ(rdb.Column("select coalesce(rdb$description, '') from rdb$relation_fields where rdb$relation_name = 'T' "
                         "order by rdb$field_position"),
              QStringList({"", "about a", ""}));
    // The field positions now read B, A, C, so both moves were applied.
    EXPECT_EQ(rdb.Column("select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = 'T' "
                         "order by rdb$field_position"),
              QStringList({"B", "A", "C"}));
}

// Only the descriptions the user changed are sent: over this registration without a character set the
// server would keep one beyond ASCII with a "?" for each such character. A renamed column keeps its own;
// a column the table statement drops and adds again gets its description back.
TEST(TableCompileSteps, OnlyChangedDescriptionsAreSentAndAReAddedColumnGetsItsOwnBack)
{
    RegisteredDatabase rdb({"CREATE TABLE T (ID INTEGER, R INTEGER, C COMPUTED BY (ID * 2), D INTEGER)",
                            QStringLiteral("COMMENT ON TABLE T IS 'Tabelle \u00FC'"),
                            QStringLiteral("COMMENT ON COLUMN T.R IS 'Spalte \u00E4'"), "COMMENT ON COLUMN T.C IS 'doubled'",
                            "COMMENT ON COLUMN T.D IS 'old'"});
    Compile c(rdb, "T");
    // The table description is left as loaded, so it is not sent again and its ü survives.
    c.steps.TableDescription = c.table.Description;
    c.Change("R", {{"FieldName", "RR"}});
    // C stops being computed and becomes a stored INTEGER, which the table statement does by
    // dropping and adding the column again.
    c.Change("C", {{"ComputedBy", ""}, {"DataType", "INTEGER"}});
    c.Change("D", {{"Description", "new"}}, 5);
    // Marked for drop and re-add before Run. The steps get their own copy of the set so they know
    // which column lost its description and must get it back.
    c.builder.DropAndReAdd.insert("C");
    c.steps.Recreated = c.builder.DropAndReAdd;
    ASSERT_TRUE(c.Run()) << c.failures.join(",").toStdString();
    EXPECT_TRUE(c.steps.SaveDescriptions().isEmpty());

    const QString path = rdb.db.Path();
    // BytesIn reads raw bytes from the file at this path, so the UTF-8 of ü and ä can be compared
    // exactly.
    EXPECT_EQ(ksntest::BytesIn(path, "select rdb$description from rdb$relations where rdb$relation_name = 'T'"),
              QByteArray("Tabelle \xC3\xBC"));
    auto column = [&](const char* name) {
        return ksntest::BytesIn(path, QStringLiteral("select rdb$description from rdb$relation_fields where "
                                                     "rdb$relation_name = 'T' and rdb$field_name = '%1'").arg(name));
    };
    // The renamed column keeps its description with the ä intact, because it was not sent again.
    EXPECT_EQ(column("RR"), QByteArray("Spalte \xC3\xA4"));
    EXPECT_EQ(column("C"), QByteArray("doubled"));
    EXPECT_EQ(column("D"), QByteArray("new"));
    EXPECT_EQ(FieldType(rdb, "T", "C"), "8") << "C was added again as a stored column";
}

TEST(TableCompileSteps, ANewTableIsCreatedOnceAndThenAltered)
{
    RegisteredDatabase rdb;
    // The table is not in the database, so nothing is loaded and the editor starts with no rows.
    Compile c(rdb, "Fresh", false);
    c.builder.IsNew = true;
    // The column is added by the test in mixed case as Id. Once created unquoted it is stored as
    // ID.
    c.data.AddColumn(EditorData::NewColumn("Id", "INTEGER", true));
    c.table.PrimaryKeyFields = QStringList{"Id"};
    c.table.PrimaryKeyChanged = true;
    bool created = false;
    // OnTableCreated lets the test see that the CREATE TABLE ran.
    c.steps.OnTableCreated = [&] { created = true; };
    ASSERT_TRUE(c.Run()) << c.failures.join(",").toStdString();
    EXPECT_TRUE(created);
    // After creation IsNew is cleared, so the next compile alters the table instead of creating it
    // again.
    EXPECT_FALSE(c.steps.IsNew);
    // The table and key names are stored uppercased, FRESH and FRESH_PK.
    EXPECT_EQ(rdb.Scalar("select count(*) from rdb$relation_constraints where rdb$relation_name = 'FRESH' "
                         "and rdb$constraint_name = 'FRESH_PK'"),
              "1");
    c.data.MT.First();
    // The editor row now carries the stored uppercase name, so later ALTERs refer to ID.
    EXPECT_EQ(c.data.MT.AsString("FieldName"), "ID");
}

TEST(TableCompileSteps, AChangedConstraintKeepsItsStoredMixedCaseName)
{
    RegisteredDatabase rdb({"CREATE TABLE T (B INTEGER, CONSTRAINT \"Ck_b\" CHECK (B > 0))"});
    Compile c(rdb, "T");
    // State 2 changes the stored check in place under its quoted mixed-case name Ck_b, and its
    // text becomes B > 1.
    EditorData::AddConstraint(c.data.CTable, 2, "Ck_b", "Ck_b", {{"Text", "B > 1"}});
    ASSERT_TRUE(c.Run()) << c.failures.join(",").toStdString();
    EXPECT_EQ(rdb.Scalar("select count(*) from rdb$relation_constraints where rdb$constraint_name = 'Ck_b'"), "1");
    // Under the new condition 1 is refused and 2 accepted. The second Exec throwing would fail the
    // test.
    EXPECT_ANY_THROW(rdb.Exec("INSERT INTO T VALUES (1)"));
    rdb.Exec("INSERT INTO T VALUES (2)");
}

// The rows a new foreign key would find without a parent, compared with what the server itself says
// when it creates the key: refused exactly when rows are named.
TEST(TableDataCheck, AForeignKeyFindsTheRowsTheServerRefuses)
{
    // The rows are chosen for the cases below. In C, row 3 has a NULL A and is skipped by the
    // two-column key. Rows 2 (1,3) and 4 (2,2) have no match in P, while row 1 (1,1) does.
    RegisteredDatabase rdb({
        "CREATE TABLE P (A INTEGER NOT NULL, B INTEGER NOT NULL, PRIMARY KEY (A, B))",
        "INSERT INTO P VALUES (1, 1)",
        "INSERT INTO P VALUES (1, 2)",
        "CREATE TABLE C (ID INTEGER NOT NULL PRIMARY KEY, A INTEGER, B INTEGER, PARENT INTEGER)",
        "INSERT INTO C VALUES (1, 1, 1, NULL)",
        "INSERT INTO C VALUES (2, 1, 3, 1)",
        "INSERT INTO C VALUES (3, NULL, 9, 7)",
        "INSERT INTO C VALUES (4, 2, 2, 1)",
        "CREATE TABLE N (X INTEGER)",
        "INSERT INTO N VALUES (5)",
        "INSERT INTO N VALUES (NULL)",
        "CREATE TABLE U (V INTEGER NOT NULL UNIQUE)",
        "INSERT INTO U VALUES (1)",
    });
    struct Case {
        const char* name;
        const char* table;
        QStringList columns;
        const char* refTable;
        QStringList refColumns;
        const char* said;   // empty: no problem
    };
    // Second case: PARENT 1 matches ID 1 while 7 matches nothing, so only row 3 is named. Third
    // case: N's 5 is not in U and its NULL is skipped.
    const Case cases[] = {
        {"two columns, a row with a NULL in them is not checked", "C", {"A", "B"}, "P", {"A", "B"},
         "FK (A, B) cannot be created: 2 row(s) have no parent row in P (A, B) (ID=2 (A=1, B=3); ID=4 (A=2, B=2))."},
        {"a key over its own table", "C", {"PARENT"}, "C", {"ID"},
         "FK (PARENT) cannot be created: 1 row(s) have no parent row in C (ID) (ID=3 (PARENT=7))."},
        {"a table without a primary key names the rows by the values", "N", {"X"}, "U", {"V"},
         "FK (X) cannot be created: 1 row(s) have no parent row in U (V) (X=5)."},
        {"every row has its parent", "C", {"ID"}, "C", {"ID"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The primary key columns name each failing row. N has none, so its rows are named by the
        // checked values, as in "X=5".
        TTableDataCheck check(c.table, TTableDataCheck::PrimaryKeyColumns(c.table));
        const QStringList problems = check.CheckForeignKey("FK", c.columns, c.refTable, c.refColumns);
        // The expected text gets the prefix "The foreign key " only when the case expects a
        // problem. This is checked by the first character of said.
        EXPECT_EQ(problems.join("\n").toStdString(), std::string(*c.said ? "The foreign key " : "") + c.said);
        bool refused = false;
        // The same key is then tried on the server. It is dropped again at once, because every
        // case reuses the name FK.
        try {
            rdb.Exec(QString("ALTER TABLE %1 ADD CONSTRAINT FK FOREIGN KEY (%2) REFERENCES %3 (%4)")
                         .arg(c.table, c.columns.join(','), c.refTable, c.refColumns.join(',')));
            rdb.Exec(QString("ALTER TABLE %1 DROP CONSTRAINT FK").arg(c.table));
        } catch (const EIBError&) {
            refused = true;
        }
        // The check names rows exactly when the server refuses the key.
        EXPECT_EQ(refused, !problems.isEmpty());
    }
}

// A check is tried on the converted values with its whole source, however long: a row that breaks it
// once converted is named, and a table whose rows all hold it passes.
TEST(TableDataCheck, ALongCheckIsTriedWhole)
{
    // The literal is shorter than 100 characters, so the CHAR_LENGTH term is false and a row
    // passes only if X is null or not 3.
    RegisteredDatabase rdb({
        "CREATE TABLE LC (ID INTEGER NOT NULL PRIMARY KEY, X NUMERIC(9,2), CONSTRAINT CK_LONG CHECK "
        "(X IS NULL OR X <> 3 OR CHAR_LENGTH('a text that makes the check long') > 100))",
        "INSERT INTO LC VALUES (1, 1)",
        "INSERT INTO LC VALUES (2, 2.6)",
    });
    TTableDataCheck check("LC", TTableDataCheck::PrimaryKeyColumns("LC"));
    // Converting X to INTEGER turns row 2's 2.6 into 3, which the check refuses, while row 1 stays
    // 1.
    const QStringList broken = check.CheckConvertedChecks({{"X", {"INTEGER", ""}}});
    ASSERT_EQ(broken.size(), 1) << broken.join("\n").toStdString();
    EXPECT_TRUE(broken[0].contains("CK_LONG")) << broken[0].toStdString();
    EXPECT_TRUE(broken[0].contains("ID=2")) << broken[0].toStdString();
    // The message holds the condition up to its end, so the long source was not cut off.
    EXPECT_TRUE(broken[0].contains("> 100)")) << "the whole condition: " << broken[0].toStdString();
    // NUMERIC(12,2) keeps 2.6 as it is, so every row still holds the check.
    EXPECT_TRUE(check.CheckConvertedChecks({{"X", {"NUMERIC(12,2)", ""}}}).isEmpty());
}
