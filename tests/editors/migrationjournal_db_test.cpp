// The way back of a broken-off Keep-data run, as the file holds it: a file that lacks what the program
// writes is refused and kept, never taken for a way back with nothing left to do; after the statements
// have run the tables are looked at, and what is not as the file says it ends is named (the file stays)
// instead of a report that the tables are back. The file is its owner's alone.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "CompileFixture.h"
#include "KeepDataTable.h"
#include "editors/MigrationJournal.h"
#include "support/CaseName.h"
#include "support/DialogAnswers.h"

using compiletest::RegisteredDatabase;

namespace journal_file_tests {

const QString kHeader = QStringLiteral("SET SQL DIALECT 3;\r\nSET TERM ^;\r\n\r\n");
const QString kView = QStringLiteral("CREATE VIEW V_T (ID, X, XC) AS SELECT ID, X, XC FROM T\r\n ^\r\n");

// The table made once; each test works on a copy.
class FixtureFile {
public:
    FixtureFile()
    {
        m_db.ExecAll(keepdata::kTable);
        m_db.Detach();
    }
    ksntest::DbOptions Copy() const
    {
        ksntest::DbOptions o;
        o.copyOf = m_db.Path();
        return o;
    }

private:
    ksntest::TempDatabase m_db;
};

// A suite of cases that each work on a copy of one table made for the suite.
template <class Case>
class OnFixtureCopies : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { s_fixture = new FixtureFile; }
    static void TearDownTestSuite()
    {
        delete s_fixture;
        s_fixture = nullptr;
    }
    static inline FixtureFile* s_fixture = nullptr;
};

// A file as the program writes it, for the database of rdb.
TMigrationJournal Written(RegisteredDatabase& rdb, TMigrationJournal::TMode mode, const QList<TMigrationJournal::TStep>& steps)
{
    TMigrationJournal j;
    j.Database = rdb.list->GetDBPath(rdb.index);
    j.Fields = QStringList{"T.X"};
    j.NewFields = QStringList{"T.X"};
    j.Header = kHeader;
    j.Started = QStringLiteral("2026-01-01 10:00:00");
    j.CutOffAt = QStringLiteral("Restoring depended objects: V_T (view)");
    j.Mode = mode;
    j.Steps = steps;
    return j;
}

struct RefusedFile {
    const char* name;
    // The file's text; %1 stands for the database.
    const char* text;
    const char* lacks;   // what the refusal names
};

const RefusedFile kRefusedFiles[] = {
    {"EmptyObject", "{}", "the database, the changed fields, what its statements do (undo or finish), the steps"},
    {"DatabaseModeAndNoSteps", R"({"database": "%1", "mode": "undo", "steps": []})", "the changed fields"},
    {"NoSteps", R"({"database": "%1", "fields": ["T.X"], "mode": "undo", "header": "SET TERM ^;"})", "the steps"},
    {"AStepWithoutStatements",
     R"({"database": "%1", "fields": ["T.X"], "mode": "undo", "header": "SET TERM ^;", "steps": [{"object": "T"}]})",
     "the steps"},
    {"AFieldWithoutItsTable", R"({"database": "%1", "fields": ["X"], "mode": "undo", "header": "SET TERM ^;", "steps": []})",
     "the changed fields"},
    {"AnUnknownMode", R"({"database": "%1", "fields": ["T.X"], "mode": "redo", "header": "SET TERM ^;", "steps": []})",
     "what its statements do"},
    {"NoHeader", R"({"database": "%1", "fields": ["T.X"], "mode": "undo", "steps": []})", "dialect and terminator"},
    {"AnotherDatabase",
     R"({"database": "/elsewhere.fdb", "fields": ["T.X"], "mode": "undo", "header": "SET TERM ^;", "steps": []})",
     "this database (it names another)"},
};

class MigrationJournalRefused : public OnFixtureCopies<RefusedFile> {};

TEST_P(MigrationJournalRefused, IsKeptAndNothingRuns)
{
    const RefusedFile& c = GetParam();
    RegisteredDatabase rdb({}, s_fixture->Copy());
    // Where a run was cut off: the temporary field is there, the keys over X are not.
    rdb.Exec("ALTER TABLE T ADD TEMP$X NUMERIC(9,4)");
    const QString path = rdb.list->GetDBPath(rdb.index);
    const QString file = TMigrationJournal::FileFor(path);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QString::fromUtf8(c.text).replace("%1", path).toUtf8());
    f.close();

    ksntest::DialogAnswers answers;
    answers.AnswerMessages({mrYes, mrOk});
    EXPECT_FALSE(OfferUnfinishedChange(rdb.index));

    ASSERT_EQ(answers.Messages().size(), 1);
    const QString said = answers.Messages()[0].Text;
    EXPECT_TRUE(said.contains("cannot be used: it lacks")) << said.toStdString();
    EXPECT_TRUE(said.contains(c.lacks)) << said.toStdString();
    EXPECT_FALSE(said.contains("back as they were")) << said.toStdString();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(rdb.Scalar("select count(*) from rdb$relation_fields where rdb$relation_name = 'T' and "
                         "rdb$field_name = 'TEMP$X'"),
              "1");
    // No run begins over it either.
    EXPECT_TRUE(TMigrationJournal::Exists(path));
}

INSTANTIATE_TEST_SUITE_P(Files, MigrationJournalRefused, ::testing::ValuesIn(kRefusedFiles),
                         ksntest::CaseName([](const RefusedFile& c) { return std::string(c.name); }));

// ---------------------------------------------------------------------------------------------------
// After the statements: the tables are looked at before they are said to be back.

struct Recovery {
    const char* name;
    QStringList before;                          // what the cut-off run left
    TMigrationJournal::TMode mode;
    QList<TMigrationJournal::TStep> steps;
    const char* triggersBack;
    const char* found;                           // what the user is told was found; empty: back as they were
};

const Recovery kRecoveries[] = {
    {"NoStepLeftButTheTemporaryFieldIsThere", {"ALTER TABLE T ADD TEMP$X NUMERIC(9,4)"}, TMigrationJournal::TMode::Undo,
     {}, "", "The table T still has the field TEMP$X."},
    {"TheViewsStepEditedToDropAnotherTable", {"DROP VIEW V_T"}, TMigrationJournal::TMode::Undo,
     {{"V_T (view)", "DROP TABLE C\r\n ^\r\n", false}}, "", "The view V_T is not there."},
    {"TheViewsStepAsWritten", {"DROP VIEW V_T"}, TMigrationJournal::TMode::Undo, {{"V_T (view)", kView, false}}, "", ""},
    {"TheUpdateTriggerItListsComesBack", {"DROP VIEW V_T", "ALTER TRIGGER T_BU INACTIVE"}, TMigrationJournal::TMode::Undo,
     {{"V_T (view)", kView, false}}, "ALTER TRIGGER T_BU ACTIVE\r\n ^\r\nCOMMIT WORK\r\n ^\r\n", ""},
    {"TheUpdateTriggerStatementEditedAway", {"ALTER TRIGGER T_BU INACTIVE"}, TMigrationJournal::TMode::Undo, {},
     "ALTER TRIGGER T_BU ACTIVE\r\n ^\r\nALTER TRIGGER T_BU INACTIVE\r\n ^\r\n", "The trigger T_BU is inactive."},
    {"TheOldFieldLeftAfterAFinish", {"ALTER TABLE T ADD OLD$X INTEGER"}, TMigrationJournal::TMode::Finish,
     {{"T", "COMMENT ON TABLE T IS 'the table'\r\n ^\r\n", false}}, "", "The table T still has the field OLD$X."},
    {"AFinishAsWritten", {"ALTER TABLE T ADD OLD$X INTEGER"}, TMigrationJournal::TMode::Finish,
     {{"T", "ALTER TABLE T DROP OLD$X\r\n ^\r\n", false}}, "", ""},
};

class MigrationJournalRecovery : public OnFixtureCopies<Recovery> {};

TEST_P(MigrationJournalRecovery, SaysTheTablesAreBackOnlyWhenTheyAre)
{
    const Recovery& c = GetParam();
    RegisteredDatabase rdb({}, s_fixture->Copy());
    for (const QString& sql : c.before)
        rdb.Exec(sql);
    TMigrationJournal j = Written(rdb, c.mode, c.steps);
    j.TriggersBack = QString::fromUtf8(c.triggersBack);
    j.Save();
    const QString file = TMigrationJournal::FileFor(j.Database);

    ksntest::DialogAnswers answers;
    answers.AnswerMessages({mrYes, mrOk});
    const bool done = OfferUnfinishedChange(rdb.index);

    ASSERT_EQ(answers.Messages().size(), 2);
    const QString said = answers.Messages()[1].Text;
    if (*c.found) {
        EXPECT_FALSE(done);
        EXPECT_TRUE(said.contains("the tables are not as they should be")) << said.toStdString();
        EXPECT_TRUE(said.contains(c.found)) << said.toStdString();
        EXPECT_FALSE(said.contains("back as they were") || said.contains("was finished")) << said.toStdString();
        EXPECT_TRUE(QFile::exists(file));
    } else {
        EXPECT_TRUE(done) << said.toStdString();
        EXPECT_TRUE(said.contains(c.mode == TMigrationJournal::TMode::Finish ? "was finished" : "back as they were"))
            << said.toStdString();
        EXPECT_FALSE(QFile::exists(file));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, MigrationJournalRecovery, ::testing::ValuesIn(kRecoveries),
                         ksntest::CaseName([](const Recovery& c) { return std::string(c.name); }));

// A file kept after the tables were found otherwise is offered again, and the objects of the steps that
// ran then are still looked for; once the tables are put right by hand it goes with the word that they
// are back.
struct Again {
    const char* name;
    const char* before;                     // what the cut-off run left
    QList<TMigrationJournal::TStep> steps;
    const char* found;
    const char* putRight;                   // what the user does by hand
};

const Again kAgain[] = {
    {"TheTemporaryField", "ALTER TABLE T ADD TEMP$X NUMERIC(9,4)", {}, "The table T still has the field TEMP$X.",
     "ALTER TABLE T DROP TEMP$X"},
    {"TheViewOfAnEditedStep", "DROP VIEW V_T", {{"V_T (view)", "COMMENT ON TABLE T IS 'the table'\r\n ^\r\n", false}},
     "The view V_T is not there.", "CREATE VIEW V_T (ID, X, XC) AS SELECT ID, X, XC FROM T"},
};

class MigrationJournalRecoveryAgain : public OnFixtureCopies<Again> {};

TEST_P(MigrationJournalRecoveryAgain, GoesOnlyOnceTheTablesArePutRight)
{
    const Again& c = GetParam();
    RegisteredDatabase rdb({}, s_fixture->Copy());
    rdb.Exec(c.before);
    TMigrationJournal j = Written(rdb, TMigrationJournal::TMode::Undo, c.steps);
    j.Save();
    ksntest::DialogAnswers answers;
    for (int round = 1; round <= 2; ++round) {
        answers.Clear();
        answers.AnswerMessages({mrYes, mrOk});
        EXPECT_FALSE(OfferUnfinishedChange(rdb.index)) << round;
        ASSERT_EQ(answers.Messages().size(), 2) << round;
        EXPECT_TRUE(answers.Messages()[1].Text.contains(c.found)) << round << answers.Messages()[1].Text.toStdString();
        ASSERT_TRUE(TMigrationJournal::Exists(j.Database)) << round;
    }

    rdb.Exec(c.putRight);
    answers.Clear();
    answers.AnswerMessages({mrYes, mrOk});
    EXPECT_TRUE(OfferUnfinishedChange(rdb.index));
    ASSERT_EQ(answers.Messages().size(), 2);
    EXPECT_TRUE(answers.Messages()[1].Text.contains("back as they were")) << answers.Messages()[1].Text.toStdString();
    EXPECT_FALSE(TMigrationJournal::Exists(j.Database));
}

INSTANTIATE_TEST_SUITE_P(Files, MigrationJournalRecoveryAgain, ::testing::ValuesIn(kAgain),
                         ksntest::CaseName([](const Again& c) { return std::string(c.name); }));

// ---------------------------------------------------------------------------------------------------
// The file names the database and holds its statements: it is its owner's alone, as the registry is.

TEST(MigrationJournalFileMode, IsWrittenForItsOwnerOnlyAndStaysSoWhenRewritten)
{
    ksntest::TempHome home;
    TMigrationJournal j;
    j.Database = QStringLiteral("localhost:/data/shop.fdb");
    j.Fields = QStringList{"T.X"};
    j.Header = kHeader;
    const QString file = TMigrationJournal::FileFor(j.Database);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto userBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

    j.Save();
    EXPECT_EQ(QFile::permissions(file) & userBits, ownerOnly);
    j.Steps.append({"T", "ALTER TABLE T DROP TEMP$X\r\n ^\r\n", false});
    j.Save();
    EXPECT_EQ(QFile::permissions(file) & userBits, ownerOnly);

    // A file an older version left readable by all is closed to others when the run writes it again.
    QFile::setPermissions(file, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    j.Save();
    EXPECT_EQ(QFile::permissions(file) & userBits, ownerOnly);
    TMigrationJournal read;
    ASSERT_TRUE(read.Load(j.Database));
    EXPECT_EQ(read.Steps.size(), 1);
}

} // namespace journal_file_tests
