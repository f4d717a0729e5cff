// The statements that change a stored domain into the edited one: exact texts for each kind of change,
// each run on a real domain in one transaction and read back.
#include <gtest/gtest.h>

#include <functional>

#include "../model/CacheFixture.h"
#include "editors/DomainAlter.h"
#include "model/SQLDomain.h"
#include "platform/ibx/IBSQL.h"
#include "support/CaseName.h"

namespace {

// One parameterized case: the domain is created from create, loaded, changed by edit, passed to
// Build with the questioner answering from answers, and the resulting statements are run and the
// domain read back.
struct AlterCase {
    const char* name;
    // Used both for the test database's options and for TDomainAlter; the cases use dialects 1 and
    // 3.
    int dialect;
    const char* domain;                         // stored name
    // Split on "; " before running, so one entry can hold several statements, such as a create
    // followed by a comment.
    const char* create;                         // the domain as stored
    std::function<void(TSQLField&)> edit;       // what the editor changes
    // The questioner takes these front first and answers false once they run out; the test also
    // requires exactly as many questions as answers.
    QList<bool> answers;                        // to the questions, in order
    // False only in cases where a question was answered no; Statements is then expected to be
    // empty.
    bool built;                                 // Build's result
    // Exact texts in order; a check that changes needs two entries, because the old constraint is
    // dropped before the new one is added.
    QStringList statements;
    // Read back after the statements ran: the type, default, check, nullable flag, character set,
    // collation and description as stored.
    const char* type;
    const char* defaultSource;
    const char* check;
    bool nullable;
    // An empty string here means the character set and collation are not compared at all.
    const char* charset;
    const char* collation;
    const char* description;
};

const AlterCase kCases[] = {
    {"default empty to 0", 3, "D", "create domain D integer", [](TSQLField& f) { f.DefaultSource = "0"; }, {}, true,
     {"ALTER DOMAIN D SET DEFAULT 0"}, "Integer", "0", "", true, "", "", ""},
    {"default dropped", 3, "D", "create domain D integer default 5", [](TSQLField& f) { f.DefaultSource = ""; }, {},
     true, {"ALTER DOMAIN D DROP DEFAULT"}, "Integer", "", "", true, "", "", ""},
    {"check added", 3, "D", "create domain D integer", [](TSQLField& f) { f.CheckSource = "value > 0"; }, {}, true,
     {"ALTER DOMAIN D ADD CHECK (value > 0)"}, "Integer", "", "value > 0", true, "", "", ""},
    {"check changed goes into a second statement", 3, "D", "create domain D integer check (value > 0)",
     [](TSQLField& f) { f.CheckSource = "value > 1"; }, {}, true,
     {"ALTER DOMAIN D DROP CONSTRAINT", "ALTER DOMAIN D ADD CHECK (value > 1)"}, "Integer", "", "value > 1", true,
     "", "", ""},
    {"check dropped", 3, "D", "create domain D integer check (value > 0)", [](TSQLField& f) { f.CheckSource = ""; },
     {}, true, {"ALTER DOMAIN D DROP CONSTRAINT"}, "Integer", "", "", true, "", "", ""},
    {"varchar 10 to 20 keeps the database set", 3, "D", "create domain D varchar(10)",
     [](TSQLField& f) { f.DataType = "Varchar(20)"; }, {}, true,
     {"ALTER DOMAIN D TYPE Varchar(20) CHARACTER SET UTF8"}, "Varchar(20)", "", "", true, "UTF8", "UTF8", ""},
    {"varchar 10 to 20 keeps its own set", 3, "D", "create domain D varchar(10) character set win1251",
     [](TSQLField& f) { f.DataType = "Varchar(20)"; }, {}, true,
     {"ALTER DOMAIN D TYPE Varchar(20) CHARACTER SET WIN1251"}, "Varchar(20)", "", "", true, "WIN1251", "WIN1251",
     ""},
    {"varchar to integer answered yes leaves the type", 3, "D", "create domain D varchar(10) default 'a'",
     [](TSQLField& f) {
         // Build refuses this type change and asks about it; answered yes, it carries on without
         // the type, so only the default remains and the type read back is still Varchar(10).
         f.DataType = "Integer";
         f.DefaultSource = "'b'";
     },
     {true}, true, {"ALTER DOMAIN D SET DEFAULT 'b'"}, "Varchar(10)", "'b'", "", true, "UTF8", "UTF8", ""},
    {"varchar to integer answered no changes nothing", 3, "D", "create domain D varchar(10)",
     [](TSQLField& f) {
         // The same type change answered no makes Build return false with no statements, even
         // though a default was also edited, so nothing is stored.
         f.DataType = "Integer";
         f.DefaultSource = "1";
     },
     {false}, false, {}, "Varchar(10)", "", "", true, "UTF8", "UTF8", ""},
    {"integer to bigint", 3, "D", "create domain D integer", [](TSQLField& f) { f.DataType = "Bigint"; }, {}, true,
     {"ALTER DOMAIN D TYPE Bigint"}, "Bigint", "", "", true, "", "", ""},
    {"not null set", 3, "D", "create domain D integer", [](TSQLField& f) { f.IsNull = false; }, {}, true,
     {"ALTER DOMAIN D SET NOT NULL"}, "Integer", "", "", false, "", "", ""},
    {"not null dropped", 3, "D", "create domain D integer not null", [](TSQLField& f) { f.IsNull = true; }, {}, true,
     {"ALTER DOMAIN D DROP NOT NULL"}, "Integer", "", "", true, "", "", ""},
    {"several clauses in one statement", 3, "D", "create domain D smallint",
     [](TSQLField& f) {
         // The four edits come out as one ALTER DOMAIN in the order default, not null, check,
         // type, whatever order they are assigned in here.
         f.DefaultSource = "1";
         f.IsNull = false;
         f.CheckSource = "value <> 2";
         f.DataType = "Integer";
     },
     {}, true, {"ALTER DOMAIN D SET DEFAULT 1 SET NOT NULL ADD CHECK (value <> 2) TYPE Integer"}, "Integer", "1",
     "value <> 2", false, "", "", ""},
    {"dialect 1 type and nullable", 1, "D", "create domain D varchar(10)",
     [](TSQLField& f) {
         // In dialect 1 the type clause still gets the database's character set appended, giving
         // SET NOT NULL then TYPE ... CHARACTER SET UTF8.
         f.DataType = "Varchar(30)";
         f.IsNull = false;
     },
     {}, true, {"ALTER DOMAIN D SET NOT NULL TYPE Varchar(30) CHARACTER SET UTF8"}, "Varchar(30)", "", "", false,
     "UTF8", "UTF8", ""},
    {"dialect 1 smallint to integer", 1, "D", "create domain D smallint", [](TSQLField& f) { f.DataType = "Integer"; },
     {}, true, {"ALTER DOMAIN D TYPE Integer"}, "Integer", "", "", true, "", "", ""},
    {"character set change is asked about", 3, "D", "create domain D varchar(10) character set win1251",
     [](TSQLField& f) {
         // A character set change is asked about; answered yes, only the default is emitted and
         // the set stays WIN1251.
         f.CharsetName = "UTF8";
         f.CollationName = "UTF8";
         f.DefaultSource = "'x'";
     },
     {true}, true, {"ALTER DOMAIN D SET DEFAULT 'x'"}, "Varchar(10)", "'x'", "", true, "WIN1251", "WIN1251", ""},
    {"collation change is asked about", 3, "D", "create domain D varchar(10) character set win1251",
     [](TSQLField& f) { f.CollationName = "WIN1251_UA"; }, {false}, false, {}, "Varchar(10)", "", "", true, "WIN1251",
     "WIN1251", ""},
    {"a type change that would lose the collation is asked about", 3, "D",
     "create domain D varchar(10) collate unicode_ci", [](TSQLField& f) { f.DataType = "Varchar(20)"; }, {true}, true,
     {}, "Varchar(10)", "", "", true, "UTF8", "UNICODE_CI", ""},
    {"array bounds change is asked about", 3, "D", "create domain D integer[1:3]",
     [](TSQLField& f) {
         // Changed array bounds are asked about too; answered yes, only the nullable clause is
         // emitted and the bounds are left as stored.
         f.ArrayString = "[1:5]";
         f.IsNull = false;
     },
     {true}, true, {"ALTER DOMAIN D SET NOT NULL"}, "Integer", "", "", false, "", "", ""},
    {"description only", 3, "D", "create domain D integer", [](TSQLField& f) { f.Description = "it's mine"; }, {},
     true, {"COMMENT ON DOMAIN D IS 'it''s mine'"}, "Integer", "", "", true, "", "", "it's mine"},
    {"description cleared", 3, "D", "create domain D integer; comment on domain D is 'old'",
     [](TSQLField& f) { f.Description = ""; }, {}, true, {"COMMENT ON DOMAIN D IS NULL"}, "Integer", "", "", true, "",
     "", ""},
    {"mixed-case name is quoted", 3, "dMixed", "create domain \"dMixed\" integer",
     [](TSQLField& f) { f.DefaultSource = "2"; }, {}, true, {"ALTER DOMAIN \"dMixed\" SET DEFAULT 2"}, "Integer", "2",
     "", true, "", "", ""},
    {"unchanged type in another letter case", 3, "D", "create domain D numeric(15,2)",
     [](TSQLField& f) { f.DataType = "NUMERIC(15,2)"; }, {}, true, {}, "Numeric(15,2)", "", "", true, "", "", ""},
    {"blob segment change is asked about", 3, "D", "create domain D blob sub_type 1",
     [](TSQLField& f) { f.DataType = "Blob SUB_TYPE 1 SEGMENT SIZE 200"; }, {true}, true, {}, "Blob SUB_TYPE 1", "",
     "", true, "UTF8", "UTF8", ""},
};

// No setup of its own: each case builds its own environment and database inside the test.
class DomainAlter : public ::testing::TestWithParam<AlterCase> {};

// Runs the statements in one transaction, as the editor does.
void RunInOneTransaction(ksntest::TempDatabase& db, const QStringList& statements)
{
    // One TIBSQL is reused for every statement and closed after each so that the next SetSQL
    // starts fresh; an empty list just starts and commits an empty transaction.
    TIBTransaction tr(&db.Db());
    TIBSQL q(&db.Db());
    q.SetTransaction(&tr);
    tr.StartTransaction();
    try {
        for (const QString& s : statements) {
            q.SetSQL(s);
            q.ExecQuery();
            q.Close();
        }
        tr.Commit();
    } catch (...) {
        // Any failing statement undoes the earlier ones as well, and the rethrow makes
        // ASSERT_NO_THROW report the case as failed.
        tr.Rollback();
        throw;
    }
}

TEST_P(DomainAlter, StatementsRunAndReadBack)
{
    const AlterCase& c = GetParam();
    modeltest::Environment env;
    ksntest::DbOptions options;
    options.dialect = c.dialect;
    // The returned index selects this database for Db, Select and the later read back.
    const int index = env.AddDatabase(QStringLiteral("db"), options);
    // For example "create domain D integer; comment on domain D is 'old'" runs as two statements.
    for (const QString& s : QString::fromUtf8(c.create).split(QStringLiteral("; ")))
        env.Db(index).Exec(s);
    // Makes this database current, so that LoadFromDB reads the domain from it.
    env.Select(index);

    TSQLDomain stored;
    stored.SetName(QString::fromUtf8(c.domain));
    stored.LoadFromDB();
    TSQLField edited;
    // The edited field starts as a copy of the stored one, so it differs only in what c.edit
    // changes.
    edited.Assign(stored.DomainField);
    c.edit(edited);

    QStringList questions;
    QList<bool> answers = c.answers;
    // Answers come from a local copy, so c.answers keeps its size for the question count compared
    // below.
    TDomainAlter alter(c.dialect, [&](const QString& q) {
        questions << q;
        return answers.isEmpty() ? false : answers.takeFirst();
    });
    EXPECT_EQ(alter.Build(QString::fromUtf8(c.domain), stored.DomainField, edited), c.built);
    // Fails both on a question that was expected but never asked and on an extra one; the asked
    // texts are printed to help.
    EXPECT_EQ(questions.size(), c.answers.size()) << questions.join("\n").toStdString();
    EXPECT_EQ(alter.Statements, c.statements);

    // The module lets go of its database before the statements run in the test's own transaction;
    // Select afterwards makes it current again for the read back.
    env.Module().ReleaseDatabase();
    ASSERT_NO_THROW(RunInOneTransaction(env.Db(index), alter.Statements));
    env.Select(index);
    TSQLDomain after;
    after.SetName(QString::fromUtf8(c.domain));
    after.LoadFromDB();
    const TSQLField& f = after.DomainField;
    // Compared through StoredTypeText, so a domain created as numeric(15,2) reads back as
    // "Numeric(15,2)" whatever case the statement used.
    EXPECT_EQ(TDomainAlter::StoredTypeText(c.dialect, f), QString::fromUtf8(c.type));
    EXPECT_EQ(f.DefaultSource, QString::fromUtf8(c.defaultSource));
    EXPECT_EQ(f.CheckSource, QString::fromUtf8(c.check));
    EXPECT_EQ(f.IsNull, c.nullable);
    if (*c.charset) {
        EXPECT_EQ(f.CharsetName, QString::fromUtf8(c.charset));
        EXPECT_EQ(f.CollationName, QString::fromUtf8(c.collation));
    }
    EXPECT_EQ(f.Description, QString::fromUtf8(c.description));
}

// ksntest::CaseName supplies the names of the generated test instances.
INSTANTIATE_TEST_SUITE_P(Cases, DomainAlter, ::testing::ValuesIn(kCases), ksntest::CaseName());

// No database is involved: the stored type is given in upper case and the question shows it as
// "Varchar(10)", so it uses the same normalized text as the read back; answered no, Build returns
// false and emits nothing.
TEST(DomainAlterQuestions, TypeQuestionNamesBothTypes)
{
    TSQLField stored;
    stored.DataType = "VARCHAR(10)";
    TSQLField edited;
    edited.DataType = "Integer";
    QString asked;
    TDomainAlter alter(3, [&](const QString& q) {
        asked = q;
        return false;
    });
    EXPECT_FALSE(alter.Build("D", stored, edited));
    EXPECT_EQ(asked, QStringLiteral("You can't change domain type from \"Varchar(10)\" to \"Integer\". Do you want to "
                                    "continue without change domain datatype ?"));
    EXPECT_TRUE(alter.Statements.isEmpty());
}

} // namespace
