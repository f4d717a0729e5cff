// Texts of the difference scripts that the convergence tests cannot see: the fixed frame, quoting,
// descriptions, the stop request, data-loss marks, notes for what is not compared.

#include <gtest/gtest.h>

#include "model/CompareShared.h"
#include "model/DDLScriptParser.h"
#include "model/DifferenceScript.h"
#include "model/ScriptModel.h"

#include "core/Keywords.h"
#include "support/TempHome.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "DiffFixture.h"

namespace {

// Converts the bytes that DifferenceOf returns as Latin-1, so every assertion below works on
// QString text. The defaults (no paranoia, normalized bodies, no loss list) are what most tests
// want; a test passes a QStringList only when it reads the statements reported as destroying data.
QString Diff(const QByteArray& sa, const QByteArray& sb, bool paranoia = false, bool normalized = true,
             QStringList* loss = nullptr)
{
    return QString::fromLatin1(DifferenceOf(sa, sb, paranoia, normalized, loss));
}

class DiffScript : public ::testing::Test
{
protected:
    // The shared compare settings are reset both before and after each test, because some tests
    // here set CompareProgressHook, CompareStopRequested or CompareObjectMask and none of them
    // restores what it changed.
    void SetUp() override { ResetCompareShared(); }
    void TearDown() override { ResetCompareShared(); }
};

// One object of each kind the comparison handles (domain, table, view, generator, exception,
// index, procedure, trigger, role), with the procedure and trigger inside a "set term ^" block, so
// that comparing it with itself or with nothing touches every kind.
const QByteArray kSchema = "SET SQL DIALECT 3;\n"
                           "create domain d as integer;\n"
                           "create table t (a integer, b d);\n"
                           "create view v as select a from t;\n"
                           "create generator g;\ncreate exception e 'x';\n"
                           "create index ix on t (a);\n"
                           "set term ^ ;\ncreate procedure p as begin exit; end^\n"
                           "create trigger tr for t before insert as begin end^\nset term ; ^\n"
                           "create role r;\n";

TEST_F(DiffScript, IdenticalScriptsGiveOnlyTheFrame)
{
    // Compared in lower case so that only the frame's structure and its CRLF line ends count, not
    // the keyword case. Without paranoia the frame is the dialect line, a commit, and one "set
    // term ^" block holding a single commit before switching back to ";".
    EXPECT_EQ(Diff(kSchema, kSchema).toLower(), QStringLiteral("set sql dialect 3;\r\n\r\n"
                                                             "commit work;\r\n\r\n\r\n"
                                                             "commit work;\r\nset term ^;\r\n"
                                                             "commit work^\r\nset term ;^\r\n\r\n"));
    // With paranoia the frame starts with "set autoddl on", switches to "^" right after the first
    // commit, and keeps "^" across the empty sections. It switches back only at the very end.
    EXPECT_EQ(Diff(kSchema, kSchema, true).toLower(), QStringLiteral("set autoddl on;\r\n\r\n"
                                                                   "set sql dialect 3;\r\n\r\n"
                                                                   "commit work;\r\nset term ^;\r\n"
                                                                   "commit work^\r\n\r\n\r\n"
                                                                   "commit work^\r\n\r\n"
                                                                   "set term ;^\r\n\r\n"));
}

TEST_F(DiffScript, NamesQuotedInDialect3OnlyWhenNeeded)
{
    // In dialect 3 the mixed-case table and the column with an embedded quote are quoted, the
    // inner quote doubled ("a""b"). PLAIN and the generator G stay bare because upper-case plain
    // names need no quotes.
    const QString d3 = Diff("SET SQL DIALECT 3;\n", "SET SQL DIALECT 3;\ncreate table \"Mixed\" (\"a\"\"b\" integer, "
                                                    "PLAIN integer);\ncreate generator g;\n");
    EXPECT_TRUE(d3.contains(QStringLiteral("\"Mixed\" (\"a\"\"b\" INTEGER,\r\nPLAIN INTEGER)"), Qt::CaseInsensitive))
        << qPrintable(d3);
    EXPECT_TRUE(d3.contains(QStringLiteral("generator G;"), Qt::CaseInsensitive)) << qPrintable(d3);
    // The script without a SET SQL DIALECT line writes the same mixed-case table name bare, and
    // its column comes out upper-cased as A.
    const QString d1 = Diff("", "create table \"Mixed\" (a integer);\n");
    EXPECT_TRUE(d1.contains(QStringLiteral("table Mixed (A integer)"), Qt::CaseInsensitive)) << qPrintable(d1);
    // With dialect 1 the name is only trimmed of its blanks, never quoted.
    EXPECT_EQ(QuoteScriptName(QStringLiteral(" ok "), 1), QStringLiteral("ok"));
    EXPECT_EQ(QuoteScriptName(QStringLiteral("a\"b"), 3), QStringLiteral("\"a\"\"b\""));
    // A keyword of the server is quoted even where plain names stay bare.
    EXPECT_EQ(QuoteScriptName(QStringLiteral("ORDER"), 3), QStringLiteral("\"ORDER\""));
    // Only the exact keyword is quoted: ORDERS merely starts with ORDER and stays bare.
    EXPECT_EQ(QuoteScriptName(QStringLiteral("ORDERS"), 3), QStringLiteral("ORDERS"));
    // Both modes write table bodies through the same quoting, so the keyword-named table must come
    // out quoted in each.
    for (bool paranoia : {false, true}) {
        const QString d = Diff("SET SQL DIALECT 3;\n",
                               "SET SQL DIALECT 3;\ncreate table \"ORDER\" (id integer, qty integer);\n",
                               paranoia);
        EXPECT_TRUE(d.contains(QStringLiteral("\"ORDER\" (ID INTEGER,\r\nQTY INTEGER)"), Qt::CaseInsensitive))
            << qPrintable(d);
    }
}

TEST_F(DiffScript, WithoutNoQuotesEveryNameIsQuoted)
{
    ksntest::TempHome home;
    // NoQuotes is changed inside the scope of a TempHome. With it off, even the plain upper-case
    // names T, C, G and D, which dialect 3 would leave bare, are quoted.
    MutableOptions().General.NoQuotes = false;
    const QByteArray a = "SET SQL DIALECT 3;\ncreate domain d as integer;\ncreate table t (a d, b integer);\n";
    const QByteArray b = "SET SQL DIALECT 3;\ncreate domain d as integer not null;\n"
                         "create table t (a d, b integer, c integer);\ncreate generator g;\n";
    for (bool paranoia : {false, true}) {
        const QString d = Diff(a, b, paranoia);
        EXPECT_TRUE(d.contains(QStringLiteral("\"T\""))) << qPrintable(d);
        EXPECT_TRUE(d.contains(QStringLiteral("\"C\" INTEGER"), Qt::CaseInsensitive)) << qPrintable(d);
        EXPECT_TRUE(d.contains(QStringLiteral("generator \"G\""), Qt::CaseInsensitive)) << qPrintable(d);
        EXPECT_TRUE(d.contains(QStringLiteral("domain \"D\""), Qt::CaseInsensitive)) << qPrintable(d);
        if (paranoia) {  // columns moved off the re-created domain and back, names quoted too
            // In paranoia mode the ALTER of a column is split over two CRLF lines and ended by
            // "^", because the paranoia script keeps "^" as its terminator throughout.
            EXPECT_TRUE(d.contains(QStringLiteral("alter table \"T\"\r\nalter \"A\" type integer^")))
                << qPrintable(d);
            EXPECT_TRUE(d.contains(QStringLiteral("alter table \"T\"\r\nalter \"A\" type \"D\"^")))
                << qPrintable(d);
        }
    }
}

// Keys that mean the same: the index name the server would give anyway, written or not, its letter
// case and quoting.
TEST_F(DiffScript, KeysComparedByMeaning)
{
    const struct {
        const char* sa;
        const char* sb;
    } pairs[] = {
        {"create table t (id integer not null, constraint pk_t primary key (id));\n",
         "create table t (id integer not null, constraint pk_t primary key (id) using index pk_t);\n"},
        {"create table t (id integer not null, constraint pk_t primary key (id) using index \"PK_T\");\n",
         "create table t (id integer not null, constraint PK_T primary key (ID));\n"},
        {"create table t (id integer not null primary key using index ix_t);\n",
         "create table t (id integer not null, primary key (id) USING INDEX IX_T);\n"},
        {"create table p (id integer not null primary key);\n"
         "create table c (pid integer, constraint fk_c foreign key (pid) references p (id) on delete cascade);\n",
         "create table p (id integer not null primary key);\n"
         "create table c (pid integer, constraint fk_c foreign key (pid) references p (id) on delete cascade "
         "using index fk_c);\n"},
    };
    // Each spelling of a key is tried in both modes.
    for (const auto& pair : pairs)
        for (const bool paranoia : {false, true}) {
            const QByteArray sa = QByteArray("SET SQL DIALECT 3;\n") + pair.sa;
            const QByteArray sb = QByteArray("SET SQL DIALECT 3;\n") + pair.sb;
            // Equivalent keys are shown by the diff from sa to sb being exactly the frame-only
            // diff of sb against itself. Any change found would add text to the left side.
            EXPECT_EQ(Diff(sa, sb, paranoia), Diff(sb, sb, paranoia)) << pair.sb;
        }
    // A kept index name that differs is a change, and written.
    const QString changed = Diff("SET SQL DIALECT 3;\ncreate table t (id integer not null, constraint pk_t primary key (id));\n",
                                 "SET SQL DIALECT 3;\ncreate table t (id integer not null, constraint pk_t primary key (id) "
                                 "using desc index ix_other);\n");
    // The same constraint with another index name and direction cannot be altered in place: the
    // diff drops PK_T and adds it again with the new USING DESC INDEX clause.
    EXPECT_TRUE(changed.contains(QStringLiteral("drop constraint PK_T"), Qt::CaseInsensitive)) << qPrintable(changed);
    EXPECT_TRUE(changed.contains(QStringLiteral("using desc index IX_OTHER"), Qt::CaseInsensitive)) << qPrintable(changed);
}

TEST_F(DiffScript, DescriptionChangesWriteTheDirectives)
{
    EXPECT_EQ(DescriptionChange("/* same */", "/*same*/", "table T"), QString());
    // A changed description is written as the new comment followed by a directive that names the
    // object, each line ended by CRLF.
    EXPECT_EQ(DescriptionChange("/* old */", "/* new */", "table T"),
              QStringLiteral("/* new */\r\n/*$set description table T*/\r\n"));
    // An empty new description gives the clear directive instead of a set directive with nothing
    // in front of it.
    EXPECT_EQ(DescriptionChange("/* old */", "", "trigger X"), QStringLiteral("/*$clear description trigger X*/\r\n"));
    // The comment written in front of a CREATE becomes that object's description, and the
    // directive names the exception upper-cased as E.
    const QString d = Diff("create exception e 'x';\n", "/* why */\ncreate exception e 'x';\n");
    EXPECT_TRUE(d.contains(QStringLiteral("/* why */\r\n/*$set description exception E*/"), Qt::CaseInsensitive))
        << qPrintable(d);
}

// An extract writes a procedure's or trigger's description in front of the ALTER that gives its body.
TEST_F(DiffScript, DescriptionInFrontOfAlterIsTheObjects)
{
    const QByteArray a = "create table t (a integer);\nset term ^ ;\ncreate procedure p as begin exit; end^\n"
                         "create trigger tr for t before insert as begin end^\nset term ; ^\n";
    // In b each body is created and then set again by an ALTER carrying a description. The final
    // body of p (exit) equals a's, so the only differences left are the two descriptions.
    const QByteArray b = "create table t (a integer);\nset term ^ ;\ncreate procedure p as begin suspend; end^\n"
                         "/* about p */\nalter procedure p as begin exit; end^\n"
                         "create trigger tr for t before insert as begin end^\n"
                         "/* about tr */\nalter trigger tr as begin end^\nset term ; ^\n";
    for (const bool paranoia : {false, true}) {
        const QString d = Diff(a, b, paranoia);
        EXPECT_TRUE(d.contains(QStringLiteral("about p"))) << qPrintable(d);
        EXPECT_TRUE(d.contains(QStringLiteral("about tr"))) << qPrintable(d);
        // Because the ALTER in b only restores the body a already has, the description is attached
        // to the object itself and no ALTER PROCEDURE is written for it.
        EXPECT_FALSE(d.contains(QStringLiteral("alter procedure"), Qt::CaseInsensitive)) << qPrintable(d);
    }
}

TEST_F(DiffScript, NormalizedBodiesIgnoreSpacingAndCase)
{
    const QByteArray a = "set term ^ ;\ncreate procedure p as begin exit; end^\nset term ; ^\n";
    const QByteArray b = "set term ^ ;\ncreate procedure p as\nBEGIN\n  EXIT;\nEND^\nset term ; ^\n";
    // With normalization, the line breaks, indentation and upper-case BEGIN/EXIT/END do not count,
    // so the procedure is not mentioned at all.
    EXPECT_FALSE(Diff(a, b, false, true).contains(QStringLiteral("procedure"), Qt::CaseInsensitive));
    // Without normalization the same texts differ, and the body is rewritten by ALTER PROCEDURE.
    EXPECT_TRUE(Diff(a, b, false, false).contains(QStringLiteral("alter procedure P"), Qt::CaseInsensitive));
}

TEST_F(DiffScript, DataLossIsMarkedAndReported)
{
    QStringList loss;
    // Changing a column from integer to date cannot be done in place, so the column is dropped,
    // and that drop is the one reported loss.
    const QString d = Diff("SET SQL DIALECT 3;\ncreate table t (k integer, a integer);\n",
                           "SET SQL DIALECT 3;\ncreate table t (k integer, a date);\n", false, true, &loss);
    ASSERT_EQ(loss.size(), 1) << qPrintable(d);
    EXPECT_TRUE(loss[0].contains(QStringLiteral("drop A"), Qt::CaseInsensitive)) << qPrintable(loss[0]);
    const int mark = d.indexOf(QStringLiteral("DATA LOSS"));
    ASSERT_GT(mark, 0) << qPrintable(d);
    // The DATA LOSS mark must come before the reported statement's own text in the script.
    EXPECT_LT(mark, d.indexOf(loss[0])) << qPrintable(d);

    loss.clear();
    Diff("SET SQL DIALECT 3;\ncreate table t (a integer);\n", "SET SQL DIALECT 3;\ncreate table t (a bigint);\n",
         false, true, &loss);
    // integer to bigint widens the column in place, so nothing is dropped and nothing is listed,
    // in either mode.
    EXPECT_TRUE(loss.isEmpty());  // widened in place
    // The list is not cleared before this call; it must still be empty after the paranoia run.
    Diff("SET SQL DIALECT 3;\ncreate table t (a integer);\n", "SET SQL DIALECT 3;\ncreate table t (a bigint);\n",
         true, true, &loss);
    EXPECT_TRUE(loss.isEmpty());
}

// Every statement that destroys stored data is listed, and marked in front of it in the script.
TEST_F(DiffScript, StatementsThatDestroyDataAreListed)
{
    const struct {
        const char* what;
        const char* sa;
        const char* sb;
        const char* statement;  // a piece of the listed statement
    } cases[] = {
        {"dropped table", "create table keep (a integer);\ncreate table gone (a integer);\n",
         "create table keep (a integer);\n", "drop table GONE"},
        {"dropped column", "create table t (k integer, gone integer);\n", "create table t (k integer);\n", "drop GONE"},
        {"retyped column", "create table t (k integer, a integer);\n", "create table t (k integer, a date);\n", "drop A"},
        {"table made temporary", "create table t (k integer);\n",
         "create global temporary table t (k integer) on commit delete rows;\n", "drop table T"},
    };
    // Each case in both modes yields exactly one listed statement, found word for word in the
    // script.
    for (const auto& c : cases)
        for (const bool paranoia : {false, true}) {
            QStringList loss;
            const QString d = Diff(QByteArray("SET SQL DIALECT 3;\n") + c.sa, QByteArray("SET SQL DIALECT 3;\n") + c.sb,
                                   paranoia, true, &loss);
            ASSERT_EQ(loss.size(), 1) << c.what << "\n" << qPrintable(d);
            EXPECT_TRUE(loss[0].contains(QLatin1String(c.statement), Qt::CaseInsensitive)) << c.what << qPrintable(loss[0]);
            const int at = d.indexOf(loss[0]);
            ASSERT_GT(at, 0) << c.what << "\n" << qPrintable(d);
            // The text just before the listed statement must end a comment, so the mark sits right
            // in front of it.
            EXPECT_TRUE(d.left(at).trimmed().endsWith(QStringLiteral("*/"))) << c.what << "\n" << qPrintable(d);
            // The last DATA LOSS before the statement must lie after the last ";" before it.
            // Otherwise the mark would belong to an earlier statement.
            EXPECT_GT(d.left(at).lastIndexOf(QStringLiteral("DATA LOSS")), d.left(at).lastIndexOf(QStringLiteral(";")))
                << c.what << "\n" << qPrintable(d);
        }
    // Nothing is listed where no stored value goes.
    QStringList loss;
    // Dropping a view and an index and adding column b removes no stored value, so the list stays
    // empty.
    Diff("create table t (a integer);\ncreate view v as select a from t;\ncreate index ix on t (a);\n",
         "create table t (a integer, b integer);\n", false, true, &loss);
    EXPECT_TRUE(loss.isEmpty()) << qPrintable(loss.join(u'\n'));
}

// Each "set term" switch is switched back, none is written around nothing, and the script ends
// with ";" as its terminator.
TEST_F(DiffScript, TerminatorSwitchesArePairedAndEndInSemicolon)
{
    const QByteArray function = "set term ^ ;\ncreate function f returns integer as begin return 1; end^\nset term ; ^\n";
    const struct {
        const char* what;
        QByteArray sa;
        QByteArray sb;
    } cases[] = {
        {"identical", kSchema, kSchema},
        {"functions unchanged", kSchema + function, kSchema + function},
        {"function added", kSchema, kSchema + function},
        {"function body changed", kSchema + function,
         kSchema + "set term ^ ;\ncreate function f returns integer as begin return 2; end^\nset term ; ^\n"},
        {"unnamed constraint dropped", "create table t (a integer, check (a > 0));\n", "create table t (a integer);\n"},
        {"procedure read by a new view", "create table t (a integer);\n",
         "create table t (a integer);\nset term ^ ;\ncreate procedure p returns (r integer) as begin suspend; end^\n"
         "set term ; ^\ncreate view v as select r from p;\n"},
        {"descriptions after the body", "create sequence g;\n", "create sequence g;\ncomment on sequence g is 'x';\n"},
    };
    // Captures the two words after "set term". For "set term ;^" backtracking splits them as ";"
    // and "^", so the joined words are the same whether or not a blank separates them.
    static const QRegularExpression setTerm(QStringLiteral("^set term\\s*(\\S+)\\s*(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (const auto& c : cases)
        for (const bool paranoia : {false, true}) {
            const QString d = Diff(c.sa, c.sb, paranoia);
            // Scripts start with ";" as the terminator; the scan follows each switch from there.
            QString term = QStringLiteral(";");
            bool lastWasSwitch = false;
            for (const QString& line : d.split(QStringLiteral("\r\n"))) {
                // Blank lines are skipped so that they do not separate two switches that have
                // nothing between them.
                if (line.trimmed().isEmpty())
                    continue;
                const auto m = setTerm.match(line.trimmed());
                if (!m.hasMatch()) {
                    lastWasSwitch = false;
                    continue;
                }
                // Two switches in a row mean a pair written around no statement.
                EXPECT_FALSE(lastWasSwitch) << c.what << (paranoia ? " (paranoia)" : "") << "\n" << qPrintable(d);
                // "set term ^ ;" as one statement ended by the current terminator
                const QString words = m.captured(1) + m.captured(2);
                // A switch is itself a statement ended by the current terminator. For example,
                // with term "^" the line "set term ;^" gives words ";^", which end in "^", and the
                // new term becomes ";".
                ASSERT_TRUE(words.endsWith(term)) << c.what << "\n" << qPrintable(d);
                term = words.left(words.size() - term.size());
                lastWasSwitch = true;
            }
            // After the last line the terminator must be back at ";".
            EXPECT_EQ(term, QStringLiteral(";")) << c.what << (paranoia ? " (paranoia)" : "") << "\n" << qPrintable(d);
        }
}

// The words of generated clauses follow the letter case of the keyword list, those the list lacks
// included.
TEST_F(DiffScript, GeneratedWordsFollowTheKeywordCase)
{
    const QByteArray sb = "create global temporary table g (id integer) on commit preserve rows;\n";
    // Under the default keyword list the generated words come out upper case, including TEMPORARY,
    // PRESERVE and ROWS.
    const QString upper = Diff("", sb);
    EXPECT_TRUE(upper.contains(QStringLiteral("CREATE GLOBAL TEMPORARY TABLE G"))) << qPrintable(upper);
    EXPECT_TRUE(upper.contains(QStringLiteral("ON COMMIT PRESERVE ROWS"))) << qPrintable(upper);

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("keywords.dat")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The list holds lower-case words but lacks temporary, preserve and rows. They must still come
    // out lower case, following the list's case. The table name G is not a keyword and keeps its
    // case.
    file.write("create\ntable\nglobal\non\ncommit\ninteger\nset\nterm\nwork\n");
    file.close();
    Keywords().SetFileName(file.fileName());
    // Restores the default list when the test body returns, so later tests do not inherit the
    // lower-case file.
    const auto restore = qScopeGuard([] { Keywords().SetFileName(QString()); });
    const QString lower = Diff("", sb);
    EXPECT_TRUE(lower.contains(QStringLiteral("create global temporary table G"))) << qPrintable(lower);
    EXPECT_TRUE(lower.contains(QStringLiteral("on commit preserve rows"))) << qPrintable(lower);
}

TEST_F(DiffScript, UnknownStatementsBecomeNotes)
{
    // A statement the comparison does not understand is kept as a note in the script rather than
    // executed.
    const QString d = Diff("", "comment on database is 'hello';\n");
    const int at = d.indexOf(QStringLiteral("comment on database is 'hello'"), 0, Qt::CaseInsensitive);
    ASSERT_GT(at, 0) << qPrintable(d);
    EXPECT_EQ(d.lastIndexOf(QStringLiteral("/**"), at), d.lastIndexOf(QStringLiteral("/*"), at)) << qPrintable(d);
}

TEST_F(DiffScript, StopRequestEndsTheScript)
{
    // The hook asks to stop at the first progress report, before any object is compared.
    CompareProgressHook = [](int, int) { CompareStopRequested = true; };
    const QString d = Diff(kSchema, "");
    // Although every object of kSchema is missing from the target, no DROP is written: the script
    // stops with the termination note as its last text.
    EXPECT_TRUE(d.endsWith(QStringLiteral("/*User terminated*/"))) << qPrintable(d);
    EXPECT_FALSE(d.contains(QStringLiteral("drop"), Qt::CaseInsensitive)) << qPrintable(d);
}

TEST_F(DiffScript, GeneratorValues)
{
    // g_same has the same value on both sides, g_set gets a value only in b, g_gone exists only in
    // a, and g_zero and g_new exist only in b, the latter with a negative value.
    const QByteArray a = "create generator g_same;\nset generator g_same to 3;\ncreate generator g_set;\n"
                         "create generator g_gone;\n";
    const QByteArray b = "create generator g_same;\nset generator g_same to 3;\ncreate generator g_set;\n"
                         "set generator g_set to 9;\ncreate generator g_zero;\ncreate generator g_new;\n"
                         "set generator g_new to -4;\n";
    for (bool paranoia : {false, true}) {
        const QString d = Diff(a, b, paranoia).toLower();
        EXPECT_FALSE(d.contains(QStringLiteral("g_same"))) << qPrintable(d);
        // A generator that only gains a value is set, not re-created.
        EXPECT_TRUE(d.contains(QStringLiteral("set generator g_set to 9"))) << qPrintable(d);
        EXPECT_TRUE(d.contains(QStringLiteral("create generator g_zero"))) << qPrintable(d);
        // A new generator without a value is created with no SET GENERATOR after it.
        EXPECT_FALSE(d.contains(QStringLiteral("set generator g_zero"))) << qPrintable(d);
        EXPECT_TRUE(d.contains(QStringLiteral("set generator g_new to -4"))) << qPrintable(d);
        EXPECT_TRUE(d.contains(QStringLiteral("drop generator g_gone"))) << qPrintable(d);
    }
    // A generator value that is not a number cannot be converted, and the comparison throws
    // instead of writing a script.
    EXPECT_THROW(Diff("", "create generator g;\nset generator g to x1;\n"), EScriptConvertError);
}

TEST_F(DiffScript, ObjectMaskLimitsTheKinds)
{
    // With this mask the generator drop is still written, while the exception dropped and the one
    // added both stay out of the script.
    CompareObjectMask = 64;
    const QString d = Diff("create generator g;\ncreate exception e 'x';\n", "create exception f 'y';\n");
    EXPECT_TRUE(d.contains(QStringLiteral("drop generator G"), Qt::CaseInsensitive)) << qPrintable(d);
    EXPECT_FALSE(d.contains(QStringLiteral("exception"), Qt::CaseInsensitive)) << qPrintable(d);
}

TEST_F(DiffScript, ParanoiaListsWhatItNeutralisesAtTheTop)
{
    const QByteArray a = "set term ^ ;\ncreate procedure p as begin exit; end^\n"
                         "create table t (a integer)^\ncreate trigger tr for t before insert as begin end^\n"
                         "set term ; ^\n";
    const QByteArray b = "set term ^ ;\ncreate procedure p as begin suspend; end^\n"
                         "create table t (a integer)^\ncreate trigger tr for t before insert as begin new.a = 1; end^\n"
                         "set term ; ^\n";
    // Both the procedure body and the trigger body change, and the diff is made in paranoia mode.
    const QString d = Diff(a, b, true);
    const int list = d.indexOf(QStringLiteral("procedure P"));
    ASSERT_GT(list, 0) << qPrintable(d);
    // Both changed objects are named before the first commit of the script, which puts them at its
    // top.
    EXPECT_LT(list, d.indexOf(QStringLiteral("commit"), 0, Qt::CaseInsensitive));
    EXPECT_LT(d.indexOf(QStringLiteral("trigger TR")), d.indexOf(QStringLiteral("commit"), 0, Qt::CaseInsensitive));
    EXPECT_TRUE(d.contains(QStringLiteral("'MUST BE CHANGED'"))) << qPrintable(d);
    // P is altered exactly twice and never dropped, and the 'MUST BE CHANGED' text appears among
    // the statements written.
    EXPECT_EQ(d.count(QStringLiteral("alter procedure P"), Qt::CaseInsensitive), 2) << qPrintable(d);
    EXPECT_FALSE(d.contains(QStringLiteral("drop procedure"), Qt::CaseInsensitive)) << qPrintable(d);
}

} // namespace
