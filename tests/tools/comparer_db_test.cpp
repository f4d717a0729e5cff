// The comparer's worker against embedded databases: no difference, convergence (the script run on the
// source makes it the target, by Firebird's own extract), files against databases, Stop answered
// No and Yes, a missing script file.
#include <QBuffer>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "ComparerRun.h"
#include "ToolsWorld.h"
#include "core/Keywords.h"
#include "model/DDLScriptParser.h"
#include "model/DifferenceScript.h"
#include "platform/ibx/IBDatabase.h"
#include "tools/ExtractClass.h"
#include "support/CaseName.h"

namespace {

using toolstest::CompareRun;
using toolstest::Side;

// With kSchemaB, covers objects found only in A (T_DROP, IX_DROP), objects found only in B (D_NEW,
// G_B, E_NEW, T_ADD, IX_ADD, V_A), and objects in both whose definitions differ (E_MSG's text,
// T_KEEP's NAME length, QTY default and new EXTRA, the foreign key on T_REF, V_B's where clause,
// P_A's body, TR_A's position and body, the table comment); D_NAME and G_A are the same on both
// sides.
const QStringList kSchemaA = {
    "create domain D_NAME as varchar(30)",
    "create sequence G_A",
    "create exception E_MSG 'old message'",
    "create table T_KEEP (ID integer not null, NAME varchar(10), QTY integer DEFAULT 1,"
    " constraint PK_T_KEEP primary key (ID))",
    "create table T_DROP (X integer)",
    "create table T_REF (ID integer not null, KEEP_ID integer, constraint PK_T_REF primary key (ID))",
    "create index IX_DROP on T_KEEP (QTY)",
    "create view V_B (ID) as select ID from T_KEEP",
    "create procedure P_A returns (R integer) as begin R = 1; suspend; end",
    "create trigger TR_A for T_KEEP active before insert position 0 AS begin new.QTY = coalesce(new.QTY, 0); end",
    "comment on table T_KEEP is 'kept'",
};

// The target of the main comparison; every run goes from A to B, so the script turns A into this
// schema.
const QStringList kSchemaB = {
    "create domain D_NAME as varchar(30)",
    "create domain D_NEW as integer",
    "create sequence G_A",
    "create sequence G_B",
    "create exception E_MSG 'new message'",
    "create exception E_NEW 'added'",
    "create table T_KEEP (ID integer not null, NAME varchar(20), QTY integer DEFAULT 2, EXTRA integer,"
    " constraint PK_T_KEEP primary key (ID))",
    "create table T_ADD (Y integer)",
    "create table T_REF (ID integer not null, KEEP_ID integer, constraint PK_T_REF primary key (ID),"
    " constraint FK_REF_KEEP foreign key (KEEP_ID) references T_KEEP (ID))",
    "create index IX_ADD on T_KEEP (NAME)",
    "create view V_A (NAME) as select NAME from T_KEEP",
    "create view V_B (ID) as select ID from T_KEEP where QTY > 0",
    "create procedure P_A returns (R integer) as begin R = 2; suspend; end",
    "create trigger TR_A for T_KEEP active before insert position 5 AS begin new.QTY = coalesce(new.QTY, 1); end",
    "comment on table T_KEEP is 'kept and changed'",
};

// A view and a procedure over a column and a domain that both change.
const QStringList kDependentA = {
    "create domain D_AMOUNT as numeric(9,2)",
    "create table T (ID integer not null, AMOUNT D_AMOUNT, NOTE varchar(10), constraint PK_T primary key (ID))",
    "create view V_NOTE (ID, NOTE) as select ID, NOTE from T",
    "create procedure P_SUM returns (S D_AMOUNT) as begin select sum(AMOUNT) from T into :S; suspend; end",
};
// Only D_AMOUNT (numeric(9,2) to numeric(15,2)) and NOTE (10 to 40 characters) change; V_NOTE and
// P_SUM keep their text and differ only through what they depend on.
const QStringList kDependentB = {
    "create domain D_AMOUNT as numeric(15,2)",
    "create table T (ID integer not null, AMOUNT D_AMOUNT, NOTE varchar(40), constraint PK_T primary key (ID))",
    "create view V_NOTE (ID, NOTE) as select ID, NOTE from T",
    "create procedure P_SUM returns (S D_AMOUNT) as begin select sum(AMOUNT) from T into :S; suspend; end",
};

// Stored texts spelt and laid out freely, ending in line comments, and a view with grants that
// changes its columns, so that the script drops it and creates it again.
const QStringList kStoredA = {
    "create table T (A integer default 1, B integer)",
    "create view V (X) as select A from T",
    "grant select on V to public with grant option",
};
// IsqlExtract folds runs of white space, so the convergence check compares these texts regardless
// of layout, while the trailing line comments stay part of the compared text.
const QStringList kStoredB = {
    "create domain D_LOWER as integer default  0 check (value >= 0 -- not negative\n)",
    "create table T (A integer default  2 not null check (A > 0 -- positive\n), B computed by (A  +\n  1),"
    " C D_LOWER)",
    "create view V (X, Y) as select A, B from T -- tail",
    "create trigger TR for T before insert as\n  declare n integer;\n\nbegin\n  n = 1;\nend -- end note",
    "grant select on V to public with grant option",
};

// The extraction the worker makes of a registered database, as a file.
QString ExtractToFile(int dbIndex, const QString& fileName)
{
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(DBList()->Connect(dbIndex));
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    TExtractMetadata e(&out);
    e.ExtractOptions = eoIndices | eoKeys | eoPasswords | eoMetadata | eoGrants;
    e.SetDBIndex(dbIndex);
    e.LoadObjectList();
    // With the keyword case the worker's extractions get, so that files and databases read alike.
    Keywords().Acquire();
    // Acquire and Release bracket the use of Keywords() the same way CompareRun::Run brackets the
    // worker's run.
    e.Extract(QStringLiteral(";"), 3, Keywords());
    Keywords().Release();
    // The whole buffer is written out, byte for byte, as the script file that a file side of a
    // comparison reads.
    toolstest::WriteFile(fileName, out.data());
    return fileName;
}

// Firebird's own extract as sorted statements: it lists objects in the order of their internal ids,
// which an ALTER keeps and a DROP and CREATE renews.
QString Statements(const QString& path)
{
    // IsqlExtract ends each statement with ";\n", so every element is one statement; e.g. a view
    // dropped and created again by the script moves to the end of A's extract but not of B's, and
    // sorting removes that difference.
    QStringList statements = toolstest::IsqlExtract(path).split(QLatin1Char('\n'));
    statements.sort();
    return statements.join(QLatin1Char('\n'));
}

// Each test gets its own World, whose destructor disconnects every registered database when the
// test ends.
class ComparerDb : public ::testing::Test {
protected:
    toolstest::World world;

    // Runs the comparison A -> B, applies the script to A and checks that A became B.
    void ExpectConverges(const QStringList& schemaA, const QStringList& schemaB, bool paranoia, bool normalized)
    {
        const int a = world.AddDatabase("A", schemaA);
        const int b = world.AddDatabase("B", schemaB);
        CompareRun run;
        run.paranoia = paranoia;
        run.normalized = normalized;
        // Side{a} leaves fileName empty and so names a database; {-1, file} elsewhere names a
        // script file.
        const auto first = run.Run({a}, {b});
        // A failed ASSERT returns from this helper only, so nothing runs on a script that could
        // not be made.
        ASSERT_TRUE(first.error.isEmpty()) << first.error.toStdString();
        ASSERT_FALSE(first.cancelled);
        // ksnscript is a separate process and needs the files closed by this one first.
        world.Disconnect(a);
        world.Disconnect(b);
        toolstest::RunScript(world.Path(a), first.script, world.Folder());
        EXPECT_EQ(Statements(world.Path(a)).toStdString(), Statements(world.Path(b)).toStdString())
            << "script:\n" << first.script.constData();
        // CompareRun{paranoia, normalized} sets the first two members and keeps mask at 1023; the
        // expected frame is built with normalized off, so this also requires that the empty script
        // looks the same in both settings.
        const auto again = CompareRun{paranoia, normalized}.Run({a}, {b});
        EXPECT_EQ(again.script, NoDifference(paranoia)) << again.script.constData();
    }

    // What a comparison of a database with itself gives.
    QByteArray NoDifference(bool paranoia)
    {
        // The "same" database is created on the first call in a test and found by its alias on
        // later ones, e.g. the second case of the loop below reuses the first case's database.
        const int index = world.dbList->IndexOf("same");
        const int same = index >= 0 ? index : world.AddDatabase("same", kSchemaA);
        const QString file = ExtractToFile(same, world.Folder() + "/same.sql");
        CompareRun run;
        run.paranoia = paranoia;
        // The database against a file of its own extraction, with the default mask and not
        // normalized.
        return run.Run({same}, {-1, file}).script;
    }
};

TEST_F(ComparerDb, ADatabaseAgainstItsOwnExtractionGivesOnlyTheFrame)
{
    // The goldens are the whole script byte for byte, CRLF line ends included; the paranoia frame
    // starts with SET AUTODDL ON and keeps its COMMIT WORK statements inside the SET TERM ^ block.
    struct Case {
        const char* name;
        bool paranoia;
        const char* golden;
    } cases[] = {
        {"normal", false,
         "SET NAMES UTF8;\r\n\r\nSET SQL DIALECT 3;\r\n\r\nCOMMIT WORK;\r\n\r\n\r\nCOMMIT WORK;\r\n"
         "SET TERM ^;\r\nCOMMIT WORK^\r\nSET TERM ;^\r\n\r\n"},
        {"paranoia", true,
         "SET AUTODDL ON;\r\n\r\nSET NAMES UTF8;\r\n\r\nSET SQL DIALECT 3;\r\n\r\nCOMMIT WORK;\r\n"
         "SET TERM ^;\r\nCOMMIT WORK^\r\n\r\n\r\nCOMMIT WORK^\r\n\r\nSET TERM ;^\r\n\r\n"},
    };
    for (const Case& c : cases) {
        // Labels any failure inside this iteration with the case's name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NoDifference(c.paranoia).toStdString(), c.golden);
    }
}

struct ModeCase {
    const char* name;
    bool paranoia;
    bool normalized;
};
// All four combinations of the two flags; each becomes one instance of every ComparerConverges
// test.
const ModeCase kModes[] = {
    {"normal", false, false}, {"normal, normalized", false, true},
    {"paranoia", true, false}, {"paranoia, normalized", true, true},
};

// Inherits ComparerDb so the parameterised tests get the same world and ExpectConverges.
class ComparerConverges : public ComparerDb, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ComparerConverges, ScriptRunOnTheSourceMakesItTheTarget)
{
    ExpectConverges(kSchemaA, kSchemaB, GetParam().paranoia, GetParam().normalized);
}

// gtest instantiates every TEST_P of the suite, including those defined after this line, so each
// of them runs in all four modes.
INSTANTIATE_TEST_SUITE_P(Modes, ComparerConverges, ::testing::ValuesIn(kModes), ksntest::CaseName());

TEST_P(ComparerConverges, StoredTextsAndGrantsOfADroppedViewComeThrough)
{
    ExpectConverges(kStoredA, kStoredB, GetParam().paranoia, GetParam().normalized);
}

// Runs in paranoia mode only, not normalized.
TEST_F(ComparerDb, ParanoiaRebuildsWhatDependsOnAChangedColumnAndDomain)
{
    ExpectConverges(kDependentA, kDependentB, true, false);
}

// A computed column with a description, last in its table and then followed by an added column, and a
// column whose description begins like a section header of an extract: the extract writes each
// description inside its column's item, before the comma, and the engine, the parser and the
// difference script give it to that column all the same.
const QStringList kComputedLast = {
    "create table EMP (ID integer not null, FIRST_NAME varchar(10), LAST_NAME varchar(20),"
    " FULL_NAME computed by (LAST_NAME || ', ' || FIRST_NAME), constraint PK_EMP primary key (ID))",
    "comment on column EMP.FULL_NAME is 'Computed: last, first'",
    "comment on column EMP.LAST_NAME is 'Check: family name'",
};
// The first three statements are those of kComputedLast, so the only difference is PHONE and its
// description.
const QStringList kComputedFollowed = {
    kComputedLast[0], kComputedLast[1], kComputedLast[2],
    "alter table EMP add PHONE varchar(4)",
    "comment on column EMP.PHONE is 'Extension'",
};

TEST_P(ComparerConverges, DescriptionOfAComputedColumnFollowedByAColumnIsKept)
{
    ExpectConverges(kComputedLast, kComputedFollowed, GetParam().paranoia, GetParam().normalized);
}

TEST_F(ComparerDb, DescriptionOfAComputedColumnFollowedByAColumnIsReadWhereTheExtractWritesIt)
{
    const int db = world.AddDatabase("followed", kComputedFollowed);
    const QString file = ExtractToFile(db, world.Folder() + "/followed.sql");
    const QString script = QString::fromUtf8(toolstest::ReadFile(file));
    // Raw regular expressions: " +" allows any number of blanks before the comment, and ",\r\n"
    // requires the comment to come before the item's comma at the end of the line.
    for (const char* line : {R"(FULL_NAME COMPUTED BY \(LAST_NAME \|\| ', ' \|\| FIRST_NAME\) +/\*Computed: last, first\*/,\r\n)",
                             R"(LAST_NAME VARCHAR\(20\) +/\*Check: family name\*/,\r\n)"})
        EXPECT_TRUE(script.contains(QRegularExpression(QString::fromUtf8(line)))) << line << "\n" << script.toStdString();
    TBaseRecord schema;
    // Split at CRLF, the line end the extract writes.
    ParseDDLScript(script.split(QStringLiteral("\r\n")), schema);
    const Table_Rec* emp = schema.Tables.Find("EMP");
    ASSERT_NE(emp, nullptr);
    // The parser keeps the comment delimiters as part of the description.
    EXPECT_EQ(emp->Columns.Find("FULL_NAME")->Description, "/*Computed: last, first*/");
    EXPECT_EQ(emp->Columns.Find("LAST_NAME")->Description, "/*Check: family name*/");
    EXPECT_EQ(emp->Columns.Find("PHONE")->Description, "/*Extension*/");
    DisposeSchema(schema);
    // Against its own extraction nothing differs, in particular no description is cleared.
    CompareRun run;
    // NoDifference adds the "same" database here, since this test has none yet.
    EXPECT_EQ(run.Run({db}, {-1, file}).script, NoDifference(false));
}

// A plain test: the inner block's World, with its registry, is gone before the files are compared.
TEST(ComparerFiles, FilesGiveTheSameScriptAsTheDatabasesWithNothingRegistered)
{
    QTemporaryDir dir;
    const QString fa = dir.filePath("a.sql"), fb = dir.filePath("b.sql");
    // Indexed by the bool: 0 holds the normal script, 1 the paranoia script.
    QByteArray fromDatabases[2];
    {
        toolstest::World world;
        const int a = world.AddDatabase("A", kSchemaA);
        const int b = world.AddDatabase("B", kSchemaB);
        for (bool paranoia : {false, true}) {
            CompareRun run;
            run.paranoia = paranoia;
            fromDatabases[paranoia] = run.Run({a}, {b}).script;
        }
        ExtractToFile(a, fa);
        ExtractToFile(b, fb);
    }
    toolstest::World bare;
    // bare has its own temporary HOME and registry file, so nothing registered above carries over.
    ASSERT_EQ(bare.dbList->Count(), 0);
    for (bool paranoia : {false, true}) {
        SCOPED_TRACE(paranoia ? "paranoia" : "normal");
        CompareRun run;
        run.paranoia = paranoia;
        const auto fromFiles = run.Run({-1, fa}, {-1, fb});
        EXPECT_TRUE(fromFiles.error.isEmpty()) << fromFiles.error.toStdString();
        EXPECT_EQ(fromFiles.script.toStdString(), fromDatabases[paranoia].toStdString());
        // Guards against the two scripts matching only because both came out without the added
        // table.
        EXPECT_TRUE(fromFiles.script.contains("T_ADD")) << fromFiles.script.constData();
    }
}

TEST_F(ComparerDb, StopDuringTheTargetsExtraction)
{
    const int a = world.AddDatabase("A", kSchemaA);
    const int b = world.AddDatabase("B", kSchemaB);
    // The script of an uninterrupted run, which answering No must reproduce exactly.
    const auto whole = CompareRun().Run({a}, {b});
    ASSERT_TRUE(whole.error.isEmpty()) << whole.error.toStdString();

    struct Case {
        const char* name;
        bool answer;
    } cases[] = {{"No goes on", false}, {"Yes stops", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompareRun run;
        // Only one answer is queued; any further question would get false from the empty queue,
        // and stopQuestions must be 1.
        run.stopAnswers.enqueue(c.answer);
        bool pressed = false;
        // Stop pressed once, in the middle of the target's extraction.
        run.onProgress = [&](TCompareThread& worker, int position) {
            // The status text keeps the press inside the target's extraction, and pressed keeps it
            // to one press while progress keeps arriving; both the worker's flag and the
            // process-wide flag, which Run clears before each run, are set.
            if (!pressed && position > 30 && worker.StatusText == "Extracting target database metadata...") {
                pressed = true;
                worker.StopRequested = true;
                CompareStopRequested = true;
            }
        };
        const auto result = run.Run({a}, {b});
        EXPECT_TRUE(pressed);
        EXPECT_EQ(run.stopQuestions, 1);
        EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        if (c.answer) {
            EXPECT_TRUE(result.cancelled);
            EXPECT_TRUE(result.script.isEmpty());
            // Stopping with Yes ends the run before the comparing stage reports its status.
            EXPECT_FALSE(run.statuses.contains("Comparing databases..."));
        } else {
            EXPECT_FALSE(result.cancelled);
            EXPECT_EQ(result.script, whole.script);
        }
    }
}

TEST_F(ComparerDb, StatusTextsFollowTheWork)
{
    const int a = world.AddDatabase("A", kSchemaA);
    const int b = world.AddDatabase("B", kSchemaB);
    CompareRun run;
    run.Run({a}, {b});
    // The same status can be reported more than once; removeDuplicates keeps each first occurrence
    // in order, so the list shows the stages in sequence, ending with the empty status.
    run.statuses.removeDuplicates();
    EXPECT_EQ(run.statuses, QStringList({"Opening Source Database", "Extracting source database metadata...",
                                         "Loading database objects list...", "Opening Target Database",
                                         "Extracting target database metadata...", "Comparing databases...", ""}));
}

TEST_F(ComparerDb, AMissingScriptFileGivesItsMessage)
{
    const int a = world.AddDatabase("A", kSchemaA);
    const QString missing = world.Folder() + "/missing.sql";
    // The missing file is the target; the error must name its path and carry the system's "No such
    // file" text, and no script is produced.
    const auto result = CompareRun().Run({a}, {-1, missing});
    EXPECT_TRUE(result.error.contains(missing)) << result.error.toStdString();
    EXPECT_TRUE(result.error.contains("No such file")) << result.error.toStdString();
    EXPECT_TRUE(result.script.isEmpty());
}

} // namespace
