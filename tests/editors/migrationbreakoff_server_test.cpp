// A Keep-data run broken off where the program cannot undo it: the server ends the run's attachment (as
// a server restart or a lost network does) at each step of the run. The run stops at once, says what is
// left, and its journal puts the table back (or finishes the change when only the final drop was left)
// when the database is opened again: Firebird's own extract and every row are as before.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "CompileFixture.h"
#include "KeepDataTable.h"
#include "core/DBList.h"
#include "core/DataM.h"
#include "editors/MigrationJournal.h"
#include "editors/MigrationTools.h"
#include "editors/TableCompileSteps.h"
#include "model/SQLTable.h"
#include "support/CaseName.h"
#include "support/DialogAnswers.h"

using compiletest::EditorData;
using keepdata::kRows;
using keepdata::kTable;

namespace {

// Firebird's extract of a database on the server, without the line that names the file.
QString Extract(const ksntest::ServerInfo& s, const QString& name)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("isql-fb"), {"-x", name, "-user", s.user, "-password", s.password});
    EXPECT_TRUE(p.waitForFinished(120000));
    QList<QByteArray> lines = p.readAll().split('\n');
    lines.removeIf([](const QByteArray& l) { return l.contains("CREATE DATABASE"); });
    return QString::fromUtf8(lines.join('\n'));
}

// The table made once through the embedded engine; each test works on a copy on the server.
class Fixture {
public:
    Fixture()
    {
        m_db.ExecAll(kTable);
        m_db.Detach();
    }
    QString Path() const { return m_db.Path(); }

private:
    ksntest::TempDatabase m_db;
};

// A copy of the fixture on the loopback server, registered and connected as the workbench does.
struct ServerTable {
    ksntest::TempHome home;
    ksntest::ServerInfo server;
    QTemporaryDir dir;
    QString name;
    std::unique_ptr<TDBList> list;
    std::unique_ptr<TDM> dm;
    int index = -1;

    explicit ServerTable(const QString& fixture)
    {
        server = ksntest::RequireServer();
        if (!server.valid())
            return;
        const QString path = dir.filePath("t.fdb");
        EXPECT_TRUE(QFile::copy(fixture, path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
        name = server.ConnectionString(path);
        list = std::make_unique<TDBList>();
        index = list->Add("test");
        list->SetDBPath(index, name);
        list->SetUserName(index, server.user);
        list->SetUserPassword(index, server.password);
        dm = std::make_unique<TDM>();
        EXPECT_TRUE(list->Connect(index));
        dm->SelectDatabase(index);
    }
    ~ServerTable()
    {
        dm.reset();
        list.reset();
    }
    QStringList Params() const { return {"user_name=" + server.user, "password=" + server.password}; }
    // Read and changed through attachments of the test's own.
    QString Read(const QString& sql) const { return ksntest::ScalarIn(name, sql, Params()); }
    void Exec(const QString& sql) const { ksntest::ExecIn(name, sql, Params()); }
    // The registered connection is gone; the user connects again.
    void Reconnect()
    {
        try {
            list->Disconnect(index);
        } catch (const std::exception&) {
            // A connection the server ended cannot be detached politely.
        }
        ASSERT_TRUE(list->Connect(index));
        dm->SelectDatabase(index);
    }
};

// X changed from D_AMT to NUMERIC(9,4) with Keep data, as the wizard runs it; the answer to an error is
// the test's.
struct Change {
    EditorData data;
    TSQLTable table;
    TTableCompileSteps steps;
    TMigrator migrator;
    QStringList errors;
    bool answer = false;

    explicit Change(int index)
    {
        steps.DBIndex = index;
        steps.MT = &data.MT;
        steps.Table = &table;
        steps.TableName = "T";
        steps.OnScriptError = [this](const QString& text) {
            errors.append(text);
            return answer;
        };
        compiletest::ChangeXToNumeric(data);
    }
    TTableCompileSteps::TRunResult Run()
    {
        steps.PrepareScript(migrator);
        return steps.RunMigration(migrator);
    }
};

struct BreakOff {
    const char* name;
    const char* section;   // the run is broken off right before the first part of this section
    const char* object;    // or before this part of it; empty: its first part
    bool goOn;             // the answer to the error of the lost connection
    bool finished;         // only the final drop was left: the recovery finishes the change
    // What a second attachment reads of the table once the run stopped (kLeft); empty: not looked at.
    const char* left;
};

// Its TEMP$X and OLD$X, its keys and check and the foreign key onto it, whether its update trigger is
// inactive.
const char* const kLeft =
    "select (select count(*) from rdb$relation_fields where rdb$relation_name = 'T' and rdb$field_name in "
    "('TEMP$X', 'OLD$X')) || '/' || (select count(*) from rdb$relation_constraints where rdb$constraint_name in "
    "('PK_T', 'UQ_T_IDX', 'CK_T_X', 'FK_C_T')) || '/' || (select rdb$trigger_inactive from rdb$triggers where "
    "rdb$trigger_name = 'T_BU') from rdb$database";

const BreakOff kBreakOffs[] = {
    {"AfterTheDependantsAreDropped", "Adding temporary fields", "", false, false, "0/0/0"},
    {"AfterTheTemporaryFieldIsAdded", "Making update triggers inactive", "", true, false, "1/0/0"},
    // The update trigger is inactive for the copy.
    {"DuringTheCopy", "Moving data to the new fields", "T", false, false, "1/0/1"},
    {"AfterTheOldFieldIsRenamed", "Moving back to the old field names", "", false, false, "2/0/0"},
    {"AfterTheNewFieldIsRenamed", "Restoring depended objects", "", true, false, "1/0/0"},
    {"AmongTheRestoredDependants", "Restoring depended objects", "V_T (view)", false, false, ""},
    {"BeforeTheFinalDrop", "Dropping the old fields", "", false, true, "1/4/0"},
};

class MigrationBreakOff : public ::testing::TestWithParam<BreakOff> {
protected:
    static void SetUpTestSuite()
    {
        s_fixture = new Fixture;
        // Where a finished change ends: the same change run through on a copy of its own.
        ServerTable reference(s_fixture->Path());
        if (!reference.server.valid())
            return;
        Change whole(reference.index);
        EXPECT_EQ(whole.Run().Errors, 0);
        s_rowsFinished = reference.Read(kRows);
        reference.list->Disconnect(reference.index);
        s_extractFinished = Extract(reference.server, reference.name);
    }
    static void TearDownTestSuite()
    {
        delete s_fixture;
        s_fixture = nullptr;
    }
    static Fixture* s_fixture;
    static QString s_extractFinished;
    static QString s_rowsFinished;
};

Fixture* MigrationBreakOff::s_fixture = nullptr;
QString MigrationBreakOff::s_extractFinished;
QString MigrationBreakOff::s_rowsFinished;

TEST_P(MigrationBreakOff, TheJournalPutsTheTableBackWhenTheDatabaseIsOpenedAgain)
{
    const BreakOff& c = GetParam();
    ServerTable db(s_fixture->Path());
    if (!db.server.valid())
        return;
    const QString before = Extract(db.server, db.name);
    const QString rowsBefore = db.Read(kRows);
    const QString attachment = db.Read("select list(mon$attachment_id) from mon$attachments where "
                                       "mon$attachment_id <> current_connection and mon$remote_protocol is not null");
    ASSERT_FALSE(attachment.contains(',')) << attachment.toStdString();
    Change change(db.index);
    change.answer = c.goOn;
    bool ended = false;
    QStringList after;
    change.steps.BeforeScriptPart = [&](const QString& section, const QString& object) {
        if (ended) {
            after.append(section + ": " + object);
        } else if (section == c.section && (!*c.object || object == c.object)) {
            db.Exec("delete from mon$attachments where mon$attachment_id = " + attachment);
            ended = true;
        }
        return QString();
    };
    const auto result = change.Run();

    ASSERT_TRUE(ended) << result.Log.toStdString();
    // Stop stops at once: one error, nothing tried after it.
    EXPECT_EQ(change.errors.size(), 1) << change.errors.join("\n").toStdString();
    EXPECT_TRUE(after.isEmpty()) << after.join("\n").toStdString();
    EXPECT_TRUE(result.Stopped);
    EXPECT_TRUE(result.Note.contains("The connection to the database was lost.")) << result.Note.toStdString();
    EXPECT_TRUE(result.Note.contains("Done:") && result.Note.contains("Left:")) << result.Note.toStdString();
    EXPECT_TRUE(result.Note.contains("When the database is opened again")) << result.Note.toStdString();
    const QString journal = TMigrationJournal::FileFor(db.name);
    ASSERT_TRUE(QFile::exists(journal));

    if (*c.left)
        EXPECT_EQ(db.Read(kLeft).toStdString(), c.left);

    // Opened again: the user is told what was cut off and where, sees the statements and says Yes.
    db.Reconnect();
    ksntest::DialogAnswers answers;
    // The editor of another table has nothing to offer; No leaves the statements for the next time.
    EXPECT_TRUE(OfferUnfinishedChange(db.index, "C"));
    EXPECT_TRUE(answers.Messages().isEmpty());
    answers.AnswerMessages({mrNo});
    EXPECT_FALSE(OfferUnfinishedChange(db.index, "T"));
    EXPECT_TRUE(QFile::exists(journal));
    answers.Clear();
    answers.AnswerMessages({mrYes, mrOk});
    EXPECT_TRUE(OfferUnfinishedChange(db.index));
    ASSERT_EQ(answers.Messages().size(), 2);
    const QString asked = answers.Messages()[0].Text;
    EXPECT_TRUE(asked.contains(QString(c.section))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(c.finished ? "Finish the change now?" : "Put the tables back now?")) << asked.toStdString();
    EXPECT_TRUE(answers.Messages()[1].Text.contains(c.finished ? "was finished" : "are back as they were"))
        << answers.Messages()[1].Text.toStdString();
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_EQ(db.Read("select rdb$trigger_inactive from rdb$triggers where rdb$trigger_name = 'T_BU'"), "0");

    EXPECT_EQ(db.Read(kRows).toStdString(), (c.finished ? s_rowsFinished : rowsBefore).toStdString());
    db.list->Disconnect(db.index);
    EXPECT_EQ(Extract(db.server, db.name).toStdString(), (c.finished ? s_extractFinished : before).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Steps, MigrationBreakOff, ::testing::ValuesIn(kBreakOffs),
                         ksntest::CaseName([](const BreakOff& c) { return std::string(c.name); }));

} // namespace

namespace breakoff_midstatement_tests {

// The run's attachment ends while a part runs, its transaction started (as when the server goes away
// in the middle of the copy): one answer, Stop or Continue, ends the run. The engine's own end of the
// part meets the dead attachment too; that is no second question.
struct MidStatement {
    const char* name;
    const char* statement;   // the attachment ends right before the first statement that matches
    bool goOn;
    const char* triggerInactive;   // T_BU once the run stopped
};

const MidStatement kMidStatements[] = {
    {"TheCopyStopped", R"(^\s*UPDATE\s+"?T"?\s)", false, "1"},
    {"TheCopyContinued", R"(^\s*UPDATE\s+"?T"?\s)", true, "1"},
    {"MakingTheTriggerInactiveStopped", R"(ALTER\s+TRIGGER\s+"?T_BU"?\s+INACTIVE)", false, "0"},
    {"AddingTheTemporaryFieldContinued", R"(ADD\s+"?TEMP\$X)", true, "0"},
};

class MigrationBreakOffMidStatement : public ::testing::TestWithParam<MidStatement> {
protected:
    static void SetUpTestSuite() { s_fixture = new Fixture; }
    static void TearDownTestSuite()
    {
        delete s_fixture;
        s_fixture = nullptr;
    }
    static Fixture* s_fixture;
};

Fixture* MigrationBreakOffMidStatement::s_fixture = nullptr;

TEST_P(MigrationBreakOffMidStatement, OneAnswerEndsTheRun)
{
    const MidStatement& c = GetParam();
    ServerTable db(s_fixture->Path());
    if (!db.server.valid())
        return;
    const QString rowsBefore = db.Read(kRows);
    const QString attachment = db.Read("select list(mon$attachment_id) from mon$attachments where "
                                       "mon$attachment_id <> current_connection and mon$remote_protocol is not null");
    ASSERT_FALSE(attachment.contains(',')) << attachment.toStdString();
    Change change(db.index);
    change.answer = c.goOn;
    const QRegularExpression at(QString::fromUtf8(c.statement),
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    bool ended = false;
    QStringList after;
    change.steps.OnScriptStatement = [&](const QString& line, int) {
        if (!ended && at.match(line).hasMatch()) {
            db.Exec("delete from mon$attachments where mon$attachment_id = " + attachment);
            ended = true;
        }
    };
    change.steps.BeforeScriptPart = [&](const QString& section, const QString& object) {
        if (ended)
            after.append(section + ": " + object);
        return QString();
    };
    const auto result = change.Run();

    ASSERT_TRUE(ended) << result.Log.toStdString();
    EXPECT_EQ(change.errors.size(), 1) << change.errors.join("\n---\n").toStdString();
    EXPECT_TRUE(after.isEmpty()) << after.join("\n").toStdString();
    EXPECT_TRUE(result.Stopped);
    EXPECT_TRUE(result.Note.contains("The connection to the database was lost.")) << result.Note.toStdString();
    EXPECT_EQ(db.Read("select rdb$trigger_inactive from rdb$triggers where rdb$trigger_name = 'T_BU'").toStdString(),
              c.triggerInactive);
    ASSERT_TRUE(QFile::exists(TMigrationJournal::FileFor(db.name)));

    // The trigger comes back with the recovery.
    db.Reconnect();
    ksntest::DialogAnswers answers;
    answers.AnswerMessages({mrYes, mrOk});
    EXPECT_TRUE(OfferUnfinishedChange(db.index));
    ASSERT_EQ(answers.Messages().size(), 2);
    EXPECT_TRUE(answers.Messages()[1].Text.contains("are back as they were")) << answers.Messages()[1].Text.toStdString();
    EXPECT_EQ(db.Read("select rdb$trigger_inactive from rdb$triggers where rdb$trigger_name = 'T_BU'"), "0");
    EXPECT_EQ(db.Read(kRows).toStdString(), rowsBefore.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Statements, MigrationBreakOffMidStatement, ::testing::ValuesIn(kMidStatements),
                         ksntest::CaseName([](const MidStatement& c) { return std::string(c.name); }));

} // namespace breakoff_midstatement_tests
