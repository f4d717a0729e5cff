// Table editor compiles that the server would refuse, or refuses, halfway, or that the user cancels
// between the wizard's pages: the database must stay as it was (view, index, keys, columns, character
// sets, rows), checked on a connection of its own after the compile. And plain column changes of a UTF8
// database that must stay plain ALTER clauses.
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "EditorsFixture.h"
#include "WizardDriver.h"
#include "editors/EditTable.h"
#include "editors/ScriptErrorForm.h"
#include "editors/StatementSteps.h"
#include "editors/TableCompile.h"
#include "support/CaseName.h"

using namespace editorstest;

namespace {

// A UTF8 database: a table with rows, a view over it, an index, a primary key, a foreign key to
// another table.
const QStringList kFixture = {
    "CREATE TABLE DEPT (ID INTEGER NOT NULL PRIMARY KEY)",
    "INSERT INTO DEPT VALUES (10)",
    "INSERT INTO DEPT VALUES (20)",
    "INSERT INTO DEPT VALUES (30)",
    "CREATE TABLE EMP (ID INTEGER NOT NULL, EXTRA INTEGER NOT NULL, DEPT_ID INTEGER, CODE VARCHAR(10), "
    "REMARK VARCHAR(20), QTY INTEGER, NOTE VARCHAR(10), CONSTRAINT PK_EMP PRIMARY KEY (ID, EXTRA), "
    "CONSTRAINT FK_EMP_DEPT FOREIGN KEY (DEPT_ID) REFERENCES DEPT (ID))",
    "CREATE INDEX IX_EMP_CODE ON EMP (CODE)",
    "CREATE VIEW V_EMP AS SELECT ID, CODE, NOTE FROM EMP",
    "INSERT INTO EMP VALUES (1, 1, 10, 'abc', 'first', 5, 'n1')",
    "INSERT INTO EMP VALUES (2, 1, 20, 'abcdefg', 'second', 6, NULL)",
    "INSERT INTO EMP VALUES (3, 2, 30, 'xyz', 'third', 7, 'n3')",
};

const char* const kRows = "select list(ID || ':' || EXTRA || ':' || DEPT_ID || ':' || CODE || ':' || REMARK || ':' || "
                          "QTY || ':' || coalesce(NOTE, '-'), ',') from (select * from EMP order by ID)";
const char* const kRowsAsLoaded = "1:1:10:abc:first:5:n1,2:1:20:abcdefg:second:6:-,3:2:30:xyz:third:7:n3";

class TableCompileRefusals : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCompileWizardExecHook([this](TTableCompilationWizard& w) {
            const auto shown = w.Steps.OnStepError;
            w.Steps.OnStepError = [&, shown](const QString& caption, const QString& text) {
                stepErrors += caption + ": " + text + "\n";
                shown(caption, text);
            };
            const int result = compiletest::DriveWizard(w);
            scripts += w.MigrationScript;
            return result;
        });
        // A failing statement of the migration script: Stop, as the dialog's default button does.
        TScriptError::SetAnswerHook([this](const QString& text, bool&) {
            scriptErrors += text + "\n";
            return false;
        });
        editor = OpenEditor<TTableEditor>("EMP");
    }
    void TearDown() override
    {
        editor.reset();
        SetCompileWizardExecHook(nullptr);
        TScriptError::SetAnswerHook(nullptr);
    }

    TTableChanges* Changes() { return editor->Changes; }
    // The field dialog's values of a column, to be changed and taken back.
    TFieldValues Field(const QString& name)
    {
        EXPECT_TRUE(Changes()->MT->Locate("FieldName", name)) << name.toStdString();
        return Changes()->FieldValues();
    }
    void Edit(const TFieldValues& v) { Changes()->EditField(v, true, false); }
    void TogglePk(const QString& name)
    {
        ASSERT_TRUE(Changes()->MT->Locate("FieldName", name));
        Changes()->TogglePrimaryKey();
    }
    bool Compile()
    {
        editor->MarkModified();
        return editor->Compile();
    }

    QString Scalar(const QString& sql) { return dbs.Scalar(sql); }
    QString Columns()
    {
        return Scalar("select list(trim(rdb$field_name), ',') from (select rdb$field_name from rdb$relation_fields "
                      "where rdb$relation_name = 'EMP' order by rdb$field_position)");
    }
    QString PrimaryKey()
    {
        return Scalar("select trim(c.rdb$constraint_name) || '(' || list(trim(s.rdb$field_name), ',') || ')' "
                      "from rdb$relation_constraints c join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
                      "where c.rdb$relation_name = 'EMP' and c.rdb$constraint_type = 'PRIMARY KEY' "
                      "group by c.rdb$constraint_name");
    }
    // Character set id and length in characters of a column (4 is UTF8, 0 NONE).
    QString CharsetOf(const QString& column)
    {
        return Scalar("select f.rdb$character_set_id || ':' || f.rdb$character_length from rdb$relation_fields r "
                      "join rdb$fields f on f.rdb$field_name = r.rdb$field_source where r.rdb$relation_name = 'EMP' "
                      "and r.rdb$field_name = '" + column + "'");
    }
    void ExpectFixtureKept()
    {
        EXPECT_EQ(Scalar(kRows), kRowsAsLoaded);
        EXPECT_EQ(Columns(), "ID,EXTRA,DEPT_ID,CODE,REMARK,QTY,NOTE");
        EXPECT_EQ(Scalar("select count(*) from rdb$relations where rdb$relation_name = 'V_EMP'"), "1");
        EXPECT_EQ(Scalar("select count(*) from V_EMP"), "3");
        EXPECT_EQ(Scalar("select count(*) from rdb$indices where rdb$index_name = 'IX_EMP_CODE'"), "1");
        EXPECT_EQ(PrimaryKey(), "PK_EMP(ID,EXTRA)");
        EXPECT_EQ(ForeignKey(), "FK_EMP_DEPT(DEPT_ID)");
        EXPECT_EQ(CharsetOf("CODE"), "4:10");
    }
    // The foreign keys of EMP: name(columns), one per key.
    QString ForeignKey()
    {
        return Scalar("select list(k, ' ') from (select trim(c.rdb$constraint_name) || '(' || "
                      "list(trim(s.rdb$field_name), ',') || ')' k from rdb$relation_constraints c "
                      "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
                      "where c.rdb$relation_name = 'EMP' and c.rdb$constraint_type = 'FOREIGN KEY' "
                      "group by c.rdb$constraint_name)");
    }
    void EditForeignKey(const QString& name, const QString& newName, const QStringList& fields,
                        const QString& deleteAction = QString())
    {
        ASSERT_TRUE(Changes()->FKTable->Locate("Name", name));
        TForeignKeyValues v = Changes()->ForeignKeyValues();
        // What the dialog gives back: it offers no RESTRICT and shows its first action, NO ACTION, for it.
        for (QString* action : {&v.UpdateAction, &v.DeleteAction})
            if (*action == "RESTRICT")
                *action = "NO ACTION";
        v.Name = newName;
        v.Fields = fields;
        if (!deleteAction.isEmpty())
            v.DeleteAction = deleteAction;
        Changes()->EditForeignKey(v, "EMP");
    }
    void AddColumnK(int defaultValue)
    {
        TFieldValues k;
        k.FieldName = "K";
        k.DataType = "INTEGER";
        k.DefaultString = QString::number(defaultValue);
        k.IsNull = false;
        Changes()->NewField(k);
    }
    void ExecOnEditorsConnection(const QStringList& statements)
    {
        dbs.dm->SelectDatabase(0);
        TStatementSteps steps(0);
        for (const QString& sql : statements)
            ASSERT_TRUE(steps.Run(TEditorStatement{sql})) << sql.toStdString();
    }
    std::string Said() { return (MessageTexts(dbs.answers).join("\n") + "\n" + stepErrors + scriptErrors).toStdString(); }

    EditorDatabases dbs{kFixture};
    std::unique_ptr<TTableEditor> editor;
    QString stepErrors, scriptErrors;
    QString scripts;   // the migration scripts the wizards prepared
};

// "Keep data" changes the rows cannot take: refused before the first step, naming the rows.
struct MigrationCase {
    const char* name;
    const char* field;
    const char* newType;
    bool notNull;
    const char* said;       // part of the message
};

void PrintTo(const MigrationCase& c, std::ostream* os) { *os << c.name; }

class MigrationDataRefused : public TableCompileRefusals, public ::testing::WithParamInterface<MigrationCase> {};

TEST_P(MigrationDataRefused, NothingChangesAndTheRowsAreNamed)
{
    const MigrationCase& c = GetParam();
    TFieldValues v = Field(c.field);
    v.DataType = c.newType;
    v.IsNull = !c.notNull;
    v.KeepData = true;
    Edit(v);

    EXPECT_FALSE(Compile());
    EXPECT_TRUE(editor->Modified);
    const QString said = MessageTexts(dbs.answers).join("\n");
    EXPECT_TRUE(said.contains(c.said)) << Said();
    EXPECT_TRUE(said.contains("Nothing was changed.")) << Said();
    ExpectFixtureKept();
    EXPECT_EQ(Scalar("select count(*) from rdb$relation_fields where rdb$field_name starting with 'TEMP$'"), "0");
}

const MigrationCase kMigrationCases[] = {
    {"ValuesLongerThanTheNewLength", "CODE", "VARCHAR(5)", false, "ID=2, EXTRA=1 (CODE=abcdefg)"},
    {"TextThatIsNoNumber", "CODE", "INTEGER", false, "ID=1, EXTRA=1 (CODE=abc)"},
    {"NullsInAColumnMadeNotNull", "NOTE", "VARCHAR(12)", true, "NOTE holds NULL in 1 row(s) (ID=2, EXTRA=1)"},
    {"AForeignKeyTheServerWouldNotPair", "DEPT_ID", "BIGINT", false,
     "The foreign key FK_EMP_DEPT of EMP (DEPT_ID) references DEPT (ID)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, MigrationDataRefused, ::testing::ValuesIn(kMigrationCases),
                         ksntest::CaseName([](const MigrationCase& c) { return std::string(c.name); }));

// A step the check cannot foresee fails (here a check on another column that every row breaks, added
// after the rows, so the copy fails): the temporary column goes, the dropped view and index come back.
TEST_F(TableCompileRefusals, AFailedMigrationStepPutsBackWhatTheScriptDropped)
{
    dbs.dm->SelectDatabase(0);
    {
        TStatementSteps steps(0);
        ASSERT_TRUE(steps.Run(TEditorStatement{"ALTER TABLE EMP ADD CONSTRAINT EMP_READ_ONLY CHECK (ID < 0)"}));
    }
    TFieldValues v = Field("CODE");
    v.DataType = "VARCHAR(20)";
    v.KeepData = true;
    Edit(v);

    EXPECT_FALSE(Compile());
    EXPECT_TRUE(scriptErrors.contains("EMP_READ_ONLY")) << Said();
    EXPECT_EQ(Scalar("select count(*) from rdb$relation_fields where rdb$field_name starting with 'TEMP$'"), "0");
    ExpectFixtureKept();
}

// A column on a text domain with a collation of its own, changed to another type and back to the
// domain in the field dialog: it keeps its collation, so the foreign key of another table over it
// comes back.
TEST_F(TableCompileRefusals, AColumnBackOnItsDomainKeepsItsOwnCollation)
{
    ExecOnEditorsConnection({"CREATE DOMAIN D_CODE_NN AS VARCHAR(10) DEFAULT '' NOT NULL",
                             "CREATE TABLE DK (ID INTEGER NOT NULL, CODE D_CODE_NN COLLATE UNICODE_CI, "
                             "CONSTRAINT PK_DK PRIMARY KEY (CODE))",
                             "CREATE TABLE DK_CHILD (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(10) COLLATE UNICODE_CI, "
                             "CONSTRAINT FK_DK_CHILD FOREIGN KEY (CODE) REFERENCES DK (CODE))",
                             "INSERT INTO DK VALUES (1, 'Ab')", "INSERT INTO DK_CHILD VALUES (1, 'aB')"});
    editor.reset();
    editor = OpenEditor<TTableEditor>("DK");
    TFieldValues v = Field("CODE");
    ASSERT_EQ(v.CollationName, "UNICODE_CI");
    v.DataType = "VARCHAR(20)";
    v.KeepData = true;
    Edit(v);
    v.DataType = "D_CODE_NN";
    Edit(v);

    EXPECT_TRUE(Compile()) << Said();
    EXPECT_TRUE(scripts.contains("ADD TEMP$CODE D_CODE_NN DEFAULT '' COLLATE UNICODE_CI")) << scripts.toStdString();
    EXPECT_EQ(Scalar("select trim(r.rdb$field_source) || ':' || trim(c.rdb$collation_name) from rdb$relation_fields r "
                     "join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
                     "join rdb$collations c on c.rdb$collation_id = r.rdb$collation_id "
                     "and c.rdb$character_set_id = f.rdb$character_set_id "
                     "where r.rdb$relation_name = 'DK' and r.rdb$field_name = 'CODE'"),
              "D_CODE_NN:UNICODE_CI");
    EXPECT_EQ(Scalar("select count(*) from rdb$relation_constraints where rdb$constraint_name = 'FK_DK_CHILD'"), "1");
    EXPECT_EQ(Scalar("select list(c.ID || '/' || d.CODE) from DK_CHILD c join DK d on d.CODE = c.CODE"), "1/Ab");
}

// The new key's rows repeat a value: refused before the old key is dropped.
TEST_F(TableCompileRefusals, ANewPrimaryKeyOverRepeatedValuesLeavesTheOldOne)
{
    TogglePk("ID");   // (ID, EXTRA) becomes (EXTRA)
    EXPECT_FALSE(Compile());
    EXPECT_TRUE(MessageTexts(dbs.answers).join("\n").contains("EXTRA=1 (2 rows)")) << Said();
    ExpectFixtureKept();
}

// The server refuses the new key (a column added by the same compile has no values to check before):
// the old key is put back.
TEST_F(TableCompileRefusals, ANewPrimaryKeyTheServerRefusesPutsTheOldOneBack)
{
    TFieldValues k;
    k.FieldName = "K";
    k.DataType = "INTEGER";
    k.DefaultString = "0";
    k.IsNull = false;
    Changes()->NewField(k);
    TogglePk("ID");
    TogglePk("EXTRA");
    TogglePk("K");

    EXPECT_FALSE(Compile());
    EXPECT_TRUE(stepErrors.contains("violation of PRIMARY or UNIQUE KEY")) << Said();
    EXPECT_TRUE(stepErrors.contains("PK_EMP (ID, EXTRA) was put back")) << Said();
    EXPECT_EQ(PrimaryKey(), "PK_EMP(ID,EXTRA)");
    EXPECT_EQ(Scalar(kRows), kRowsAsLoaded);
}

// Moving the key to another column: the old key is dropped before the new one is added.
TEST_F(TableCompileRefusals, MovingThePrimaryKeyToAnotherColumnDropsTheOldKey)
{
    TogglePk("ID");
    TogglePk("EXTRA");
    TogglePk("DEPT_ID");
    TFieldValues v = Field("DEPT_ID");
    v.IsNull = false;
    Edit(v);

    EXPECT_TRUE(Compile()) << Said();
    EXPECT_EQ(PrimaryKey(), "EMP_PK(DEPT_ID)");
    EXPECT_EQ(Scalar(kRows), kRowsAsLoaded);
    EXPECT_EQ(Scalar("select count(*) from rdb$relation_constraints where rdb$constraint_name = 'PK_EMP'"), "0");
}

// A text column whose character set is the database's own ("Database Default" in the field dialog,
// which gives no name back): a rename, a size change or a Nullable change is a plain ALTER, no question.
struct PlainChangeCase {
    const char* name;
    const char* newName;
    const char* newType;
    bool notNull;
    const char* column;     // the column afterwards
    const char* charset;    // its character set id and length
};

void PrintTo(const PlainChangeCase& c, std::ostream* os) { *os << c.name; }

class UTF8ColumnChange : public TableCompileRefusals, public ::testing::WithParamInterface<PlainChangeCase> {};

TEST_P(UTF8ColumnChange, IsAPlainAlterThatKeepsTheCharacterSet)
{
    const PlainChangeCase& c = GetParam();
    TFieldValues v = Field("REMARK");
    v.CharsetName.clear();   // what the field dialog gives for "Database Default"
    v.FieldName = c.newName;
    v.DataType = c.newType;
    v.IsNull = !c.notNull;
    Edit(v);

    EXPECT_TRUE(Compile()) << Said();
    EXPECT_TRUE(dbs.answers.Messages().isEmpty()) << Said();
    EXPECT_EQ(CharsetOf(c.column), c.charset);
    EXPECT_EQ(Scalar(QString("select list(%1, ',') from (select %1 from EMP order by ID)").arg(c.column)),
              "first,second,third");
}

const PlainChangeCase kPlainChanges[] = {
    {"Rename", "REMARKS", "VARCHAR(20)", false, "REMARKS", "4:20"},
    {"Size", "REMARK", "VARCHAR(30)", false, "REMARK", "4:30"},
    {"NotNull", "REMARK", "VARCHAR(20)", true, "REMARK", "4:20"},
};

INSTANTIATE_TEST_SUITE_P(Cases, UTF8ColumnChange, ::testing::ValuesIn(kPlainChanges),
                         ksntest::CaseName([](const PlainChangeCase& c) { return std::string(c.name); }));

// A foreign key moved to a column whose values DEPT does not have: refused before the old key is
// dropped, naming the rows without a parent.
struct ForeignKeyCase {
    const char* name;
    const char* newName;
};

void PrintTo(const ForeignKeyCase& c, std::ostream* os) { *os << c.name; }

class ForeignKeyDataRefused : public TableCompileRefusals, public ::testing::WithParamInterface<ForeignKeyCase> {};

TEST_P(ForeignKeyDataRefused, LeavesTheOldKeyAndNamesTheRows)
{
    const ForeignKeyCase& c = GetParam();
    EditForeignKey("FK_EMP_DEPT", c.newName, {"QTY"});

    EXPECT_FALSE(Compile());
    EXPECT_TRUE(editor->Modified);
    const QString said = MessageTexts(dbs.answers).join("\n");
    EXPECT_TRUE(said.contains(QString(c.newName) + " (QTY) cannot be created: 3 row(s) have no parent row in DEPT (ID)"))
        << Said();
    EXPECT_TRUE(said.contains("ID=1, EXTRA=1 (QTY=5); ID=2, EXTRA=1 (QTY=6); ID=3, EXTRA=2 (QTY=7)")) << Said();
    EXPECT_TRUE(said.contains("Nothing was changed.")) << Said();
    EXPECT_TRUE(stepErrors.isEmpty()) << Said();
    ExpectFixtureKept();
}

const ForeignKeyCase kForeignKeyCases[] = {
    {"SameName", "FK_EMP_DEPT"},
    {"Renamed", "FK_EMP_QTY"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ForeignKeyDataRefused, ::testing::ValuesIn(kForeignKeyCases),
                         ksntest::CaseName([](const ForeignKeyCase& c) { return std::string(c.name); }));

// Values that all have a parent, and NULLs (which the server does not check), pass.
TEST_F(TableCompileRefusals, AForeignKeyOverParentsAndNullsIsCreated)
{
    ExecOnEditorsConnection({"INSERT INTO DEPT VALUES (5)", "INSERT INTO DEPT VALUES (6)",
                             "UPDATE EMP SET QTY = NULL WHERE ID = 3"});
    EditForeignKey("FK_EMP_DEPT", "FK_EMP_DEPT", {"QTY"});

    EXPECT_TRUE(Compile()) << Said();
    EXPECT_EQ(ForeignKey(), "FK_EMP_DEPT(QTY)");
}

// The server refuses the new key (a column added by the same compile has no values to check before):
// the old key is put back under its name, and the next compile, once the data fits, moves it.
TEST_F(TableCompileRefusals, AForeignKeyTheServerRefusesPutsTheOldOneBack)
{
    AddColumnK(99);
    EditForeignKey("FK_EMP_DEPT", "FK_EMP_K", {"K"});

    EXPECT_FALSE(Compile());
    EXPECT_TRUE(stepErrors.contains("violation of FOREIGN KEY constraint")) << Said();
    EXPECT_TRUE(stepErrors.contains("The foreign key FK_EMP_DEPT (DEPT_ID) was put back as it was.")) << Said();
    EXPECT_EQ(ForeignKey(), "FK_EMP_DEPT(DEPT_ID)");
    EXPECT_EQ(Scalar(kRows), kRowsAsLoaded);
    EXPECT_TRUE(editor->Modified);

    ExecOnEditorsConnection({"INSERT INTO DEPT VALUES (99)"});
    EXPECT_TRUE(Compile()) << Said();
    EXPECT_EQ(ForeignKey(), "FK_EMP_K(K)");
}

// Cancel between the wizard's pages after the old primary key was dropped for a new one: the key comes
// back (or the user is told that it cannot and what to do), and the next compile does the whole move.
struct CancelCase {
    const char* name;
    int cancelOnPage;           // 1: after the drop; 2: also after the table statement
    const char* dropField;      // dropped in the same compile; empty: none
    const char* keyAfterCancel;
    const char* said;
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

// Next until the page, then Cancel, pressed on the shown, active wizard.
int CancelOnPage(TTableCompilationWizard& w, int page)
{
    w.show();
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w) || !QTest::qWaitFor([&] { return w.Started(); }))
        return w.result();
    while (w.isVisible() && w.Pages->currentIndex() < page) {
        const int from = w.Pages->currentIndex();
        QTest::mouseClick(w.NextBtn, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return !w.isVisible() || w.Pages->currentIndex() != from; }))
            return w.result();
    }
    EXPECT_EQ(w.Pages->currentIndex(), page);
    if (w.isVisible())
        QTest::mouseClick(w.CancelBtn, Qt::LeftButton);
    return w.result();
}

class CancelledKeyMove : public TableCompileRefusals, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelledKeyMove, PutsTheOldKeyBackOrSaysWhatIsLeft)
{
    const CancelCase& c = GetParam();
    TogglePk("ID");
    TogglePk("EXTRA");
    TogglePk("DEPT_ID");
    TFieldValues v = Field("DEPT_ID");
    v.IsNull = false;
    Edit(v);
    if (*c.dropField) {
        ASSERT_TRUE(Changes()->MT->Locate("FieldName", c.dropField));
        Changes()->DropField();
    }
    SetCompileWizardExecHook([&](TTableCompilationWizard& w) { return CancelOnPage(w, c.cancelOnPage); });

    EXPECT_FALSE(Compile());
    EXPECT_TRUE(editor->Modified);
    EXPECT_EQ(PrimaryKey(), c.keyAfterCancel);
    EXPECT_TRUE(MessageTexts(dbs.answers).join("\n").contains(c.said)) << Said();
    EXPECT_EQ(Scalar("select count(*) from EMP"), "3");

    SetCompileWizardExecHook([](TTableCompilationWizard& w) { return compiletest::DriveWizard(w); });
    EXPECT_TRUE(Compile()) << Said();
    EXPECT_EQ(PrimaryKey(), "EMP_PK(DEPT_ID)");
    EXPECT_EQ(Scalar("select list(DEPT_ID, ',') from (select DEPT_ID from EMP order by ID)"), "10,20,30");
}

const CancelCase kCancelCases[] = {
    {"AfterTheDrop", 1, "", "PK_EMP(ID,EXTRA)", "The primary key PK_EMP (ID, EXTRA) was put back as it was."},
    {"AfterTheTableStatement", 2, "", "PK_EMP(ID,EXTRA)", "The primary key PK_EMP (ID, EXTRA) was put back as it was."},
    {"AfterItsFieldWasDropped", 2, "EXTRA", "",
     "The primary key PK_EMP dropped before cannot be put back: its field EXTRA was dropped."},
};

INSTANTIATE_TEST_SUITE_P(Cases, CancelledKeyMove, ::testing::ValuesIn(kCancelCases),
                         ksntest::CaseName([](const CancelCase& c) { return std::string(c.name); }));

// Cancel after a changed foreign key was dropped: the key comes back as it was.
TEST_F(TableCompileRefusals, CancelAfterAForeignKeyWasDroppedPutsItBack)
{
    EditForeignKey("FK_EMP_DEPT", "FK_EMP_DEPT", {"DEPT_ID"}, "CASCADE");
    SetCompileWizardExecHook([](TTableCompilationWizard& w) { return CancelOnPage(w, 2); });
    const QString rule = "select trim(rdb$delete_rule) from rdb$ref_constraints where rdb$constraint_name = 'FK_EMP_DEPT'";

    EXPECT_FALSE(Compile());
    EXPECT_TRUE(MessageTexts(dbs.answers).join("\n").contains("The foreign key FK_EMP_DEPT (DEPT_ID) was put back"))
        << Said();
    EXPECT_EQ(ForeignKey(), "FK_EMP_DEPT(DEPT_ID)");
    EXPECT_EQ(Scalar(rule), "RESTRICT");

    SetCompileWizardExecHook([](TTableCompilationWizard& w) { return compiletest::DriveWizard(w); });
    EXPECT_TRUE(Compile()) << Said();
    EXPECT_EQ(ForeignKey(), "FK_EMP_DEPT(DEPT_ID)");
    EXPECT_EQ(Scalar(rule), "CASCADE");
}

// A number column becoming text with "Database Default": the server's ALTER ... TYPE would make it
// CHARACTER SET NONE, so the data is kept through the script and the column gets the database's set.
TEST_F(TableCompileRefusals, ANumberColumnBecomingTextGetsTheDatabaseCharacterSet)
{
    TFieldValues v = Field("QTY");
    v.DataType = "VARCHAR(20)";
    v.CharsetName.clear();
    Edit(v);
    dbs.answers.AnswerMessages({mrYes});   // keep the data

    EXPECT_TRUE(Compile()) << Said();
    ASSERT_EQ(dbs.answers.Messages().size(), 1) << Said();
    EXPECT_TRUE(dbs.answers.Messages()[0].Text.contains("CHARACTER SET UTF8")) << Said();
    EXPECT_EQ(CharsetOf("QTY"), "4:20");
    EXPECT_EQ(Scalar("select list(QTY, ',') from (select QTY from EMP order by ID)"), "5,6,7");
}

} // namespace
