// Client commands of the script engine against fresh embedded databases.
#include <QFile>
#include <gtest/gtest.h>

#include "ScriptHarness.h"
#include "platform/ibx/IBDatabaseInfo.h"
#include "platform/ibx/IBError.h"
#include "support/CaseName.h"

using namespace ksntest;

namespace {

// Wraps a path in single quotes as UTF-8 bytes, the form the CONNECT and CREATE DATABASE
// statements below take for a file name.
QByteArray Quoted(const QString& path) { return "'" + path.toUtf8() + "'"; }

QByteArray ConnectTo(const QString& path)
{
    // The password here is the text the masking tests later search for in every reported
    // statement, so it must appear nowhere else in the scripts.
    return "CONNECT " + Quoted(path) + " USER 'SYSDBA' PASSWORD 'secret';\n";
}

// The character set of the script's own attachment, read by a query assignment inside the script.
const QByteArray kReadCharset =
    "/*$set select trim(c.rdb$character_set_name) from mon$attachments a join rdb$character_sets c "
    "on c.rdb$character_set_id = a.mon$character_set_id where a.mon$attachment_id = current_connection "
    "into cs*/\n";

// Opens its own embedded attachment to read the dialect stored in the database header, independent
// of whatever dialect the script connected with, and closes it again so later scripts can attach
// to or drop the file.
int DatabaseDialect(const QString& path)
{
    TIBDatabase db;
    db.SetDatabaseName(path);
    db.SetParams(EmbeddedParams());
    db.Open();
    TIBDatabaseInfo info(&db);
    const int dialect = info.DBSQLDialect();
    db.Close();
    return dialect;
}

// One statement the engine must reject. The message is compared without the "FAILED - " prefix the
// engine adds, and the name labels the generated test.
struct MalformedCase {
    const char* name;
    QByteArray statement;
    QString message;
};

class MalformedTest : public ::testing::TestWithParam<MalformedCase> {};

// Each bad statement is followed by a valid CREATE TABLE. The test expects exactly one error and
// HasErrors set, and the table must exist afterwards. So a malformed command is reported and
// skipped, unlike a failed CONNECT, which ends the run.
TEST_P(MalformedTest, ReportsTheExactMessage)
{
    TempDatabase db;
    ScriptHarness h;
    // The statement is given without a terminating newline, so the appended "\n" also separates it
    // from the CREATE TABLE that proves the run continued.
    h.RunOn(db, GetParam().statement + "\ncreate table after_it (a integer);\n");
    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_EQ(h.errors[0], QStringLiteral("FAILED - ") + GetParam().message);
    EXPECT_TRUE(h.engine.HasErrors);
    // The run went on.
    EXPECT_EQ(db.Scalar("select count(*) from rdb$relations where rdb$relation_name = 'AFTER_IT'"), "1");
}

// A missing dialect number is still converted, and fails on the empty word, hence the '' in the
// last message.
const MalformedCase kMalformed[] = {
    {"connect_too_few", "connect 'x.fdb' user 'SYSDBA';", "Too few paramters for connect"},
    {"connect_too_many", "connect 'x.fdb' user 'SYSDBA' password 'p' role 'r';", "Too many paramters for connect"},
    {"create_too_few", "create database 'x.fdb' user 'SYSDBA';", "Too few paramters for create"},
    {"drop_with_third_word", "drop database now;", "Incorrect Drop Database"},
    {"set_term_without_terminator", "set term;", "Incorrect Set Term"},
    {"set_term_with_four_words", "set term ^ x;", "Incorrect Set Term"},
    {"set_sql_dialect_not_a_number", "set sql dialect three;", "'three' is not a valid integer value"},
    {"set_sql_dialect_missing", "set sql dialect;", "'' is not a valid integer value"},
};

// CaseName is handed to gtest as the name generator, so each instance is reported under its case's
// name rather than an index.
INSTANTIATE_TEST_SUITE_P(Commands, MalformedTest, ::testing::ValuesIn(kMalformed), ksntest::CaseName());

} // namespace

TEST(Commands, SetTermForms)
{
    TempDatabase db;
    ScriptHarness h;
    // Exercises both spellings of the terminator switch: with a blank before the new terminator
    // and glued to it, in either case. Each procedure body contains ";" and only parses because
    // "^" ends it.
    h.RunOn(db, "set term ^ ;\n"
                "create procedure p1 returns (x integer) as begin x = 1; suspend; end^\n"
                "set term ; ^\n"
                "create table t1 (a integer);\n"
                "SET TERM ^;\n"
                "create procedure p2 returns (x integer) as begin x = 2; suspend; end^\n"
                "SET TERM ;^\n"
                "create table t2 (a integer);\n");
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    EXPECT_EQ(db.Scalar("select count(*) from rdb$procedures where rdb$procedure_name in ('P1', 'P2')"), "2");
    EXPECT_EQ(db.Scalar("select count(*) from rdb$relations where rdb$relation_name in ('T1', 'T2')"), "2");
    // The last SET TERM must leave the engine's terminator back at ";", not "^" or ";^".
    EXPECT_EQ(h.engine.Terminator(), QByteArray(";"));
}

TEST(Commands, CommitRollbackAndAutoDDLSwitches)
{
    TempDatabase db;
    db.Exec("create table t (a integer)");
    ScriptHarness h;
    // With AUTODDL off, row 1 is rolled back, row 2 committed by COMMIT WORK and row 3 rolled back
    // by ROLLBACK WORK, so only "2" survives. The trailing "set autoddl yes" is not recognised as
    // ON and leaves the switch off.
    h.RunOn(db, "set autoddl off;\ninsert into t values (1);\nrollback;\ninsert into t values (2);\ncommit work;\n"
                "insert into t values (3);\nrollback work;\n"
                "set autoddl yes;\n");   // YES changes nothing
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    EXPECT_EQ(db.Scalar("select list(a) from t"), "2");
    EXPECT_FALSE(h.engine.AutoDDL());
    // A bare SET AUTODDL flips the current state: off becomes on here.
    h.RunOn(db, "set autoddl;\n");   // toggles
    EXPECT_TRUE(h.engine.AutoDDL());
    // Keywords are matched regardless of case.
    h.RunOn(db, "SET AUTODDL OFF;\n");
    EXPECT_FALSE(h.engine.AutoDDL());
    h.RunOn(db, "set autoddl on;\n");
    EXPECT_TRUE(h.engine.AutoDDL());
}

TEST(Commands, StatisticsSwitches)
{
    TempDatabase db;
    // SET COUNT ON, SET STATISTIC ON and a bare SET STATISTIC all turn the same statistics switch
    // on, each in a fresh harness starting from the default.
    for (const QByteArray& on : {QByteArray("set count on;"), QByteArray("set statistic on;"), QByteArray("set statistic;")}) {
        ScriptHarness h;
        h.RunOn(db, on + "\n");
        EXPECT_TRUE(h.engine.StatisticsOn()) << on.constData();
    }
    ScriptHarness h;
    // An unknown word after SET COUNT leaves the switch as it was, here on.
    h.RunOn(db, "set count on;\nset count maybe;\n");
    EXPECT_TRUE(h.engine.StatisticsOn());
    // SET STATISTIC OFF turns off what SET COUNT ON turned on, which shows both commands drive one
    // switch.
    h.RunOn(db, "set count on;\nset statistic off;\n");
    EXPECT_FALSE(h.engine.StatisticsOn());
}

TEST(Commands, ExitEndsTheRunAndKeepsWhatRan)
{
    TempDatabase db;
    db.Exec("create table t (a integer)");
    ScriptHarness h;
    // AutoDDL is turned off before the run, and row 1 is still found afterwards, so work done
    // before EXIT is kept when the run ends.
    h.engine.SetAutoDDL(false);
    // EXIT is matched in mixed case; the insert after it must never reach the server.
    h.RunOn(db, "insert into t values (1);\nExIt;\ninsert into t values (2);\n");
    EXPECT_TRUE(h.engine.Terminated);
    // Two reported statements: the first insert and the EXIT itself.
    EXPECT_EQ(h.statements.size(), 2);
    EXPECT_EQ(db.Scalar("select list(a) from t"), "1");
}

TEST(Commands, ConnectRunsOnTheNamedDatabaseAndMasksThePassword)
{
    TempDatabase db;
    db.Exec("create table t (a integer)");
    // The test's own attachment is released before the script attaches to the same file with
    // CONNECT.
    db.Detach();
    ScriptHarness h;
    // With ShowParams on, the engine reports each connection parameter as an extra statement after
    // the CONNECT, which gives indexes 1 and 2 below.
    h.engine.SetShowParams(true);
    h.Run(ConnectTo(db.Path()) + "insert into t values (1);\n");
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    ASSERT_GE(h.statements.size(), 3);
    // The echoed CONNECT keeps the user but replaces the password text with four stars.
    EXPECT_EQ(h.statements[0], "CONNECT " + Quoted(db.Path()) + " USER 'SYSDBA' PASSWORD '****';");
    EXPECT_EQ(h.statements[1], "user_name=SYSDBA");
    EXPECT_EQ(h.statements[2], "password=****");
    for (const QByteArray& s : h.statements)
        EXPECT_FALSE(s.contains("secret"));
    // The engine disconnects the connection the script opened itself once the run ends, yet the
    // inserted row is there, so the work was committed first.
    EXPECT_FALSE(h.engine.Database()->Connected());   // the run disconnects its own connection
    EXPECT_EQ(db.Scalar("select count(*) from t"), "1");
}

TEST(Commands, FailedConnectStopsTheRun)
{
    TempDatabase db;
    ScriptHarness h;
    // The named file does not exist in the database folder, so the attach fails.
    h.Run(ConnectTo(db.Folder() + "/missing.fdb") + "create table t (a integer);\n");
    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_TRUE(h.errors[0].startsWith("FAILED - "));
    // A failed CONNECT sets Terminated, and only the CONNECT itself is reported: the CREATE TABLE
    // after it never runs.
    EXPECT_TRUE(h.engine.Terminated);
    EXPECT_EQ(h.statements.size(), 1);
}

TEST(Commands, CreateDatabaseDialectAndDrop)
{
    QTemporaryDir dir;
    const QString one = dir.path() + "/one.fdb", three = dir.path() + "/three.fdb";
    ScriptHarness h;
    h.engine.SetShowParams(true);
    // No SET SQL DIALECT precedes this CREATE DATABASE, and the file gets dialect 1, as checked
    // below.
    h.Run("create database " + Quoted(one) + " user 'SYSDBA' password 'secret' page_size 4096;\n"
          "create table t (a integer);\n");
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    EXPECT_EQ(h.statements[0], "create database " + Quoted(one) + " user 'SYSDBA' password '****' page_size 4096;");
    // With ShowParams the engine reports the user, password and page size after the statement. The
    // user keeps its quoted form, while the password is shown as "password=****".
    EXPECT_EQ(h.statements.mid(1, 3), (QList<QByteArray>{"user 'SYSDBA'", "password=****", "page_size 4096"}));
    EXPECT_EQ(DatabaseDialect(one), 1);

    ScriptHarness h3;
    // Here SET SQL DIALECT 3 comes first, so the created database gets dialect 3 and accepts the
    // quoted mixed-case table name.
    h3.Run("set sql dialect 3;\ncreate database " + Quoted(three) + " user 'SYSDBA' password 'x';\n"
           "create table \"Mixed\" (a integer);\n");
    EXPECT_TRUE(h3.errors.isEmpty()) << h3.errors.join('\n').toStdString();
    EXPECT_EQ(DatabaseDialect(three), 3);

    // Connecting in dialect 3 to the dialect-1 database warns; so does switching to 3 afterwards.
    ScriptHarness w;
    // Dialect 3 requested before connecting to the dialect-1 file: one warning, ending in the
    // dialect the connection actually uses.
    w.Run("set sql dialect 3;\n" + ConnectTo(one));
    ASSERT_EQ(w.errors.size(), 1);
    EXPECT_EQ(w.errors[0], "Warning: Database SQL Dialect is different with connection SQL dialect.\r\n"
                           " Connected with SQL Dialect 1 !!!");
    ScriptHarness w2;
    // The same mismatch raised by switching after connecting gives a differently worded warning,
    // which reports that dialect 1 stays in use.
    w2.Run(ConnectTo(one) + "set sql dialect 3;\n");
    ASSERT_EQ(w2.errors.size(), 1);
    EXPECT_EQ(w2.errors[0], "Warning: Database SQL Dialect is different with connection SQL dialect. "
                            "Used SQL dialect 1 !!!");

    ScriptHarness d;
    // DROP DATABASE with a third word is rejected and the file stays; the bare form in the next
    // harness deletes the connected database file.
    d.Run(ConnectTo(one) + "drop database now;\n");
    EXPECT_EQ(d.errors, QStringList{"FAILED - Incorrect Drop Database"});
    EXPECT_TRUE(QFile::exists(one));
    ScriptHarness d2;
    d2.Run(ConnectTo(one) + "drop database;\n");
    EXPECT_TRUE(d2.errors.isEmpty()) << d2.errors.join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(one));
}

TEST(Commands, SetNamesBeforeAndAfterConnecting)
{
    TempDatabase db;
    // The test's attachment is released, because every case attaches to this file through the
    // script.
    db.Detach();
    struct Case {
        const char* name;
        QByteArray script;
        QString charset;
    };
    QTemporaryDir dir;
    // Each case ends with kReadCharset, which stores the server's view of the script attachment's
    // character set in variable cs. SET NAMES before CONNECT or CREATE DATABASE sets it for the
    // attach. After connecting it reconnects, so the last SET NAMES wins. Without SET NAMES the
    // result is NONE.
    const Case cases[] = {
        {"before connect", "set names win1252;\n" + ConnectTo(db.Path()) + kReadCharset, "WIN1252"},
        {"after connect", ConnectTo(db.Path()) + "set names iso8859_1;\n" + kReadCharset, "ISO8859_1"},
        {"before and after connect", "set names win1252;\n" + ConnectTo(db.Path()) + "set names koi8r;\n" + kReadCharset,
         "KOI8R"},
        {"before create database",
         "set names win1251;\ncreate database " + Quoted(dir.path() + "/n.fdb") + " user 'SYSDBA' password 'x';\n"
             + kReadCharset,
         "WIN1251"},
        {"no set names", ConnectTo(db.Path()) + kReadCharset, "NONE"},
    };
    for (const Case& c : cases) {
        ScriptHarness h;
        h.Run(c.script);
        EXPECT_TRUE(h.errors.isEmpty()) << c.name << ": " << h.errors.join('\n').toStdString();
        // The query assignment stores the trimmed character set name exactly as the server returns
        // it.
        EXPECT_EQ(h.engine.Variable("cs"), c.charset) << c.name;
    }
}

TEST(Commands, FailedSetNamesReconnectStopsTheRun)
{
    TempDatabase db;
    db.Exec("create table t (a integer)");
    db.Detach();
    ScriptHarness h;
    // SET NAMES after CONNECT forces a reconnect. With an unknown character set that reconnect
    // fails, and the run is terminated before the insert, so the table stays empty.
    h.Run(ConnectTo(db.Path()) + "set names no_such_charset;\ninsert into t values (1);\n");
    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_TRUE(h.errors[0].startsWith("FAILED - "));
    EXPECT_TRUE(h.engine.Terminated);
    EXPECT_EQ(db.Scalar("select count(*) from t"), "0");
}

TEST(Commands, SetNamesOnAGivenConnectionKeepsThatConnection)
{
    // On a connection the caller gave, CONNECT changes nothing; SET NAMES after it reconnects that
    // connection with the new character set instead of attaching to the CONNECT's database.
    TempDatabase given, other;
    given.Exec("create table mine (a integer)");
    // Only other is released. given keeps its connection, which the harness hands to the engine.
    other.Detach();
    ScriptHarness h;
    // kReadCharset checks that the new character set reached the attachment, and n counts table
    // MINE, which exists only in given. So n = 1 proves the reconnect stayed on given instead of
    // attaching to other.
    h.RunOn(given, ConnectTo(other.Path()) + "set names win1250;\n" + kReadCharset
                       + "/*$set select count(*) from rdb$relations where rdb$relation_name = 'MINE' into n*/\n");
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join('\n').toStdString();
    EXPECT_EQ(h.engine.Variable("cs"), "WIN1250");
    EXPECT_EQ(h.engine.Variable("n"), "1");
    // The caller's connection is still open after the run: the engine does not disconnect a
    // connection it was given.
    EXPECT_TRUE(given.Db().Connected());
}

// A password inside a string literal is masked where the statement is shown, while the statement
// reaches the server as written: the procedure keeps the statement it runs.
TEST(Engine, PasswordInALiteralIsShownMaskedAndRunAsWritten)
{
    TempDatabase db;
    ScriptHarness h;
    // The password sits inside a doubled-quote literal within the procedure body. statements[0] is
    // SET TERM, so statements[1] is the CREATE PROCEDURE.
    h.RunOn(db, "SET TERM ^ ;\nCREATE PROCEDURE P AS\nBEGIN\n  EXECUTE STATEMENT 'CREATE USER U PASSWORD ''Zq7pw''';\n"
                "END^\nSET TERM ; ^\n");
    EXPECT_TRUE(h.errors.isEmpty()) << qPrintable(h.errors.join("\n"));
    ASSERT_GE(h.statements.size(), 2);
    // Masking also applies inside the string literal, keeping the doubled quotes around the stars.
    EXPECT_TRUE(h.statements[1].contains("PASSWORD ''****''")) << h.statements[1].constData();
    for (const QByteArray& s : h.statements)
        EXPECT_FALSE(s.contains("Zq7pw")) << s.constData();
    // The stored procedure source still holds the real password, so masking touches only the
    // reported text, not what is sent to the server.
    EXPECT_TRUE(db.Scalar("select rdb$procedure_source from rdb$procedures where rdb$procedure_name = 'P'")
                    .contains("PASSWORD ''Zq7pw''"));
}
