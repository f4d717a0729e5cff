// The ksnscript program driven as a user drives it: arguments, standard output, log file, exit status
// and the database afterwards.
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "KsnscriptRunner.h"
#include "support/DbFixture.h"

using namespace ksntest;

namespace {

// A database with table t, detached so that the program can open it.
struct Target {
    TempDatabase db;
    Target()
    {
        db.Exec("create table t (a integer)");
        db.Detach();
    }
    QString Rows()
    {
        const QString r = db.Scalar("select list(a) from (select a from t order by a)");
        db.Detach();
        return r;
    }
};

const QByteArray kScriptWithError = "insert into t values (1);\n"
                                    "insert into nosuch values (2);\n"
                                    "insert into t values (3);\n";

} // namespace

TEST(Ksnscript, NoArgumentsPrintsTheUsage)
{
    const Result r = Ksnscript({});
    EXPECT_EQ(r.out, kBanner + kUsage);
    EXPECT_EQ(r.exitCode, 0);
}

TEST(Ksnscript, HelpAloneAndBeforeAScript)
{
    Result r = Ksnscript({"-h"});
    EXPECT_EQ(r.out, kBanner + "Script file \"-h\" not found.\nUse \"ksnscript -h\" to get help screen.\n");
    EXPECT_EQ(r.exitCode, 0);

    Target target;
    QTemporaryDir dir;
    const QString script = WriteFile(dir.filePath("s.sql"), "insert into t values (1);\n");
    r = Ksnscript({"-HELP", "-d", target.db.Path(), script});
    EXPECT_EQ(r.out, kBanner + kUsage);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(target.Rows(), "");   // nothing ran
}

TEST(Ksnscript, MissingScriptOrFolder)
{
    QTemporaryDir dir;
    for (const QString& name : {dir.filePath("missing.sql"), dir.path()}) {
        const Result r = Ksnscript({"-v", name});
        EXPECT_EQ(r.out, kBanner + "Script file \"" + name.toUtf8() + "\" not found.\n"
                             "Use \"ksnscript -h\" to get help screen.\n");
        EXPECT_EQ(r.exitCode, 2);
    }
}

TEST(Ksnscript, InvalidCommandLinesRunNothing)
{
    Target target;
    QTemporaryDir dir;
    const QString script = WriteFile(dir.filePath("s.sql"), "insert into t values (1);\n");
    struct Case {
        const char* name;
        QStringList args;
        QByteArray line;
    };
    const Case cases[] = {
        {"argument without a dash", {"-d", target.db.Path(), "oops", script}, "invalid option \"oops\"."},
        {"empty argument", {"", script}, "invalid option \"\"."},
        {"log option would take the script", {"-d", target.db.Path(), "-l", script}, "invalid option \"-l\"."},
        {"database option would take the script", {"-d", script}, "invalid option \"-d\"."},
    };
    for (const Case& c : cases) {
        const Result r = Ksnscript(c.args);
        EXPECT_EQ(r.out, kBanner + c.line + "\n") << c.name;
        EXPECT_EQ(r.exitCode, 2) << c.name;
    }
    EXPECT_EQ(ReadFile(script), "insert into t values (1);\n");   // -l did not overwrite it
    EXPECT_EQ(target.Rows(), "");
}

TEST(Ksnscript, UnknownOptionLetterIsIgnored)
{
    Target target;
    QTemporaryDir dir;
    const QString script = WriteFile(dir.filePath("s.sql"), "insert into t values (1);\n");
    const Result r = Ksnscript({"-xyz", "-Database", target.db.Path(), script});
    EXPECT_EQ(r.out, kBanner);   // without -v only the banner
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(target.Rows(), "1");
}

TEST(Ksnscript, VerboseOnTheGivenDatabaseNeverShowsThePassword)
{
    Target target;
    QTemporaryDir dir;
    const QString script = WriteFile(dir.filePath("s.sql"), "insert into t values (1);\ninsert into t\nvalues (2);\n");
    const QString log = dir.filePath("run.log");
    const Result r = Ksnscript({"-v", "-d", target.db.Path(), "-u", "SYSDBA", "-p", "TopSecret", "-l", log, script});
    EXPECT_EQ(r.out, kBanner + "insert into t values (1);\ninsert into t\nvalues (2);\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ReadFile(log), "insert into t values (1);\ninsert into t\nvalues (2);\n");
    EXPECT_FALSE(r.out.contains("TopSecret"));
    EXPECT_FALSE(ReadFile(log).contains("TopSecret"));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(log).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(target.Rows(), "1,2");
}

TEST(Ksnscript, ErrorStopsTheRunWithoutIgnore)
{
    Target target;
    QTemporaryDir dir;
    const QString script = WriteFile(dir.filePath("s.sql"), kScriptWithError);
    const QString log = dir.filePath("run.log");
    const Result r = Ksnscript({"-d", target.db.Path(), "-l", log, script});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, kBanner);
    // Without -v the reason still shows, on standard error: the error block as the log has it.
    EXPECT_TRUE(r.err.startsWith(kErrorHead + "\n//FAILED - Dynamic SQL Error\n")) << r.err.constData();
    EXPECT_TRUE(r.err.contains("NOSUCH")) << r.err.constData();
    const QList<QByteArray> lines = ReadFile(log).split('\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], "insert into t values (1);");
    EXPECT_EQ(lines[1], "insert into nosuch values (2);");
    EXPECT_EQ(lines[2], kErrorHead);
    EXPECT_EQ(lines[3], "//FAILED - Dynamic SQL Error");
    // The log ends with the error block; the statement after the error is absent.
    EXPECT_EQ(lines[lines.size() - 2], "//");
    EXPECT_EQ(lines.last(), "");
    EXPECT_FALSE(ReadFile(log).contains("values (3)"));
    EXPECT_EQ(target.Rows(), "1");   // what ran before is committed
}

// An error raised inside EXECUTE STATEMENT reaches the log whole, the place in the block included: the
// lines the server gave, each as "//" and the line, between "FAILED - " and the statement's place.
TEST(Ksnscript, ErrorInsideExecuteStatementIsLoggedWhole)
{
    Target target;
    QTemporaryDir dir;
    const QString script = WriteFile(dir.filePath("s.sql"),
                                     "SET TERM ^ ;\n"
                                     "execute block as begin execute statement 'select from rdb$database'; end^\n");
    const QString log = dir.filePath("run.log");
    const Result r = Ksnscript({"-d", target.db.Path(), "-l", log, script});
    EXPECT_EQ(r.exitCode, 1);
    const QByteArray expected = kErrorHead
                                + "\n//FAILED - Dynamic SQL Error\n"
                                  "//SQL error code = -104\n"
                                  "//Token unknown - line 1, column 8\n"
                                  "//from\n"
                                  "//At block line: 1, col: 24\n"
                                  "//The statement starts at line 2.\n"
                                  "//\n";
    EXPECT_TRUE(ReadFile(log).endsWith(expected)) << ReadFile(log).constData();
}

TEST(Ksnscript, IgnoreErrorsGoesOn)
{
    Target target;
    QTemporaryDir dir;
    const QString script = WriteFile(dir.filePath("s.sql"), kScriptWithError);
    const QString log = dir.filePath("run.log");
    const Result r = Ksnscript({"-i", "-v", "-d", target.db.Path(), "-l", log, script});
    EXPECT_EQ(r.exitCode, 0);
    const QByteArray text = ReadFile(log);
    EXPECT_TRUE(text.contains(kErrorHead + "\n//FAILED - Dynamic SQL Error\n"));
    EXPECT_TRUE(text.endsWith("//\ninsert into t values (3);\n"));
    // Verbose prints the error block without its closing line; standard error has it too.
    EXPECT_TRUE(r.out.contains(kErrorHead + "\n//FAILED - Dynamic SQL Error\n"));
    EXPECT_FALSE(r.out.contains("\n//\n"));
    EXPECT_TRUE(r.err.startsWith(kErrorHead + "\n//FAILED - Dynamic SQL Error\n")) << r.err.constData();
    EXPECT_FALSE(r.err.contains("values (3)"));
    EXPECT_EQ(target.Rows(), "1,3");
}

TEST(Ksnscript, FailedConnectionRunsNothingAndWritesNoLog)
{
    QTemporaryDir dir;
    const QString script = WriteFile(dir.filePath("s.sql"), "create table t (a integer);\n");
    const QString log = dir.filePath("run.log");
    const QString missing = dir.filePath("missing.fdb");
    Result r = Ksnscript({"-d", missing, "-l", log, script});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_TRUE(r.err.contains(QFile::encodeName(missing)) || r.err.contains("I/O error")) << r.err.constData();
    EXPECT_FALSE(QFile::exists(log));
    r = Ksnscript({"-v", "-d", missing, "-l", log, script});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.startsWith(kBanner));
    EXPECT_GT(r.out.size(), kBanner.size());   // the server's message
    EXPECT_TRUE(r.out.contains(QFile::encodeName(missing)) || r.out.contains("I/O error")) << r.out.constData();
    EXPECT_FALSE(QFile::exists(log));
}

TEST(Ksnscript, IncludePathIsTheScriptsFolder)
{
    Target target;
    QTemporaryDir dir, elsewhere;
    WriteFile(dir.filePath("part.sql"), "insert into t values (2);\n");
    const QString script = WriteFile(dir.filePath("main.sql"), "insert into t values (1);\n/*$include part.sql*/\n");
    const Result r = Ksnscript({"-d", target.db.Path(), script}, elsewhere.path());
    EXPECT_EQ(r.exitCode, 0) << r.out.constData();
    EXPECT_EQ(target.Rows(), "1,2");
}

TEST(Ksnscript, ScriptThatConnectsItselfAndMasksItsPassword)
{
    QTemporaryDir dir;
    const QString db = dir.filePath("made.fdb");
    const QString script = WriteFile(dir.filePath("s.sql"),
                                     "SET SQL DIALECT 3;\nCREATE DATABASE '" + db.toUtf8()
                                         + "' USER 'SYSDBA' PASSWORD 'TopSecret';\n"
                                           "create table t (a integer);\ninsert into t values (5);\nexit;\n"
                                           "insert into t values (6);\n");
    const QString log = dir.filePath("run.log");
    const Result r = Ksnscript({"-v", "-l", log, script});
    EXPECT_EQ(r.exitCode, 0) << r.out.constData();
    EXPECT_FALSE(r.out.contains("TopSecret"));
    EXPECT_TRUE(ReadFile(log).contains("PASSWORD '****';"));
    EXPECT_FALSE(ReadFile(log).contains("TopSecret"));
    EXPECT_EQ(ScalarIn(db, "select list(a) from t"), "5");
}

// On a terminal a CONNECT without PASSWORD asks for it without echo. The terminal is a pseudo-terminal
// made by script(1).
TEST(Ksnscript, ConnectWithoutPasswordAsksOnTheTerminal)
{
    Target target;
    QTemporaryDir dir;
    const QString script = WriteFile(dir.filePath("s.sql"), "CONNECT '" + target.db.Path().toUtf8()
                                                                + "' USER 'SYSDBA' ROLE 'NONE';\n"
                                                                  "insert into t values (7);\n");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("script", {"-qec", QStringLiteral(KSN_BINARY_DIR "/src/ksnscript -v ") + script, "/dev/null"});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray out;
    while (!out.contains("Password for ") && p.waitForReadyRead(30000))
        out += p.readAll();
    ASSERT_TRUE(out.contains("Password for " + QFile::encodeName(target.db.Path()))) << out.constData();
    p.write("SecretTyped\n");
    ASSERT_TRUE(p.waitForFinished(60000));
    out += p.readAll();
    EXPECT_FALSE(out.contains("SecretTyped")) << out.constData();
    EXPECT_TRUE(out.contains("insert into t values (7);")) << out.constData();
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(target.Rows(), "7");
}

TEST(Ksnscript, SetTransactionScripts)
{
    struct Case {
        const char* name;
        QByteArray script;
        int exitCode;
        QString rows;
        QByteArray logged;   // part of the log
    };
    const Case cases[] = {
        {"no wait, then read committed",
         "set transaction no wait;\ninsert into t values (1);\ncommit;\n"
         "set transaction isolation level read committed record_version wait;\ninsert into t values (2);\n",
         0, "1,2", "set transaction no wait;\n"},
        // The error stops the run; the work before it is committed.
        {"read only", "insert into t values (1);\nset transaction read only;\ninsert into t values (2);\n"
                      "insert into t values (3);\n",
         1, "1", "//FAILED - attempted update during read-only transaction"},
        {"rejected", "insert into t values (1);\nset transaction snapshot no wait wait;\ninsert into t values (2);\n",
         1, "1", "//FAILED - SQL error code = -637"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target target;
        QTemporaryDir dir;
        const QString script = WriteFile(dir.filePath("s.sql"), c.script);
        const QString log = dir.filePath("run.log");
        const Result r = Ksnscript({"-d", target.db.Path(), "-l", log, script});
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(ReadFile(log).contains(c.logged)) << ReadFile(log).toStdString();
        EXPECT_FALSE(ReadFile(log).contains("invalid transaction handle")) << ReadFile(log).toStdString();
        EXPECT_EQ(target.Rows(), c.rows);
    }
}

namespace {

// "LF" or "CR LF" when every line end in text is that one, else "mixed" (or "none").
QString LineEnds(const QString& text)
{
    const qsizetype lf = text.count(QLatin1Char('\n')), crlf = text.count(QStringLiteral("\r\n"));
    if (lf == 0)
        return text.contains(QLatin1Char('\r')) ? QStringLiteral("mixed") : QStringLiteral("none");
    if (crlf == lf)
        return QStringLiteral("CR LF");
    return crlf == 0 && !text.contains(QLatin1Char('\r')) ? QStringLiteral("LF") : QStringLiteral("mixed");
}

} // namespace

// A statement reaches the server with the line ends its file has: a string literal, a view's and a
// procedure's source are stored with LF from an LF file and with CR LF from a CR LF file, also when an
// included file ends its lines differently from the script that includes it.
TEST(Ksnscript, StatementsKeepTheirFilesLineEnds)
{
    struct Case {
        const char* name;
        QByteArray mainEnd;       // line end of the script: the string literal and the view
        QByteArray includedEnd;   // line end of the included file: the procedure
    };
    const Case cases[] = {
        {"LF files", "\n", "\n"},
        {"CR LF files", "\r\n", "\r\n"},
        {"LF script including a CR LF file", "\n", "\r\n"},
        {"CR LF script including an LF file", "\r\n", "\n"},
    };
    const auto name = [](const QByteArray& end) { return end == "\n" ? QStringLiteral("LF") : QStringLiteral("CR LF"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target target;
        QTemporaryDir dir;
        const QByteArray proc = QByteArrayList{"set term ^ ;", "create procedure p returns (x integer) as",
                                               "begin", "  x = 1;", "  suspend;", "end^", "set term ; ^", ""}
                                    .join(c.includedEnd);
        WriteFile(dir.filePath("proc.sql"), proc);
        const QByteArray main = QByteArrayList{"create table s (v varchar(20));", "insert into s values ('a",
                                               "b", "c');", "create view w (v) as", "select v", "from s;",
                                               "/*$include proc.sql*/", ""}
                                    .join(c.mainEnd);
        const QString script = WriteFile(dir.filePath("main.sql"), main);
        const Result r = Ksnscript({"-d", target.db.Path(), script});
        ASSERT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
        EXPECT_EQ(target.db.Scalar("select v from s"), QString::fromLatin1("a" + c.mainEnd + "b" + c.mainEnd + "c"));
        EXPECT_EQ(LineEnds(target.db.Scalar("select rdb$view_source from rdb$relations where rdb$relation_name = 'W'")),
                  name(c.mainEnd));
        EXPECT_EQ(LineEnds(target.db.Scalar("select rdb$procedure_source from rdb$procedures"
                                            " where rdb$procedure_name = 'P'")),
                  name(c.includedEnd));
        target.db.Detach();
    }
}

namespace {

QByteArray QuotedAsIs(const QString& path) { return "'" + path.toUtf8() + "'"; }

} // namespace

// However a comment or line break stands between PASSWORD and its value, the value is shown as '****'
// on screen and in the log, and the command connects as written.
TEST(Ksnscript, PasswordBesideACommentIsMasked)
{
    struct Case {
        const char* name;
        QByteArray command;   // %1: the database
        QByteArray shown;     // the command as echoed
        bool creates;
    };
    const Case cases[] = {
        {"comment between", "CONNECT %1 USER 'SYSDBA' PASSWORD /* c */ 'Zq7secret';",
         "CONNECT %1 USER 'SYSDBA' PASSWORD /* c */ '****';", false},
        {"line comment between", "CONNECT %1 USER 'SYSDBA' PASSWORD -- c\n'Zq7secret';",
         "CONNECT %1 USER 'SYSDBA' PASSWORD -- c\n'****';", false},
        {"comment glued to the value", "CONNECT %1 USER 'SYSDBA' PASSWORD Zq7/*c*/secret;",
         "CONNECT %1 USER 'SYSDBA' PASSWORD '****';", false},
        {"create database", "CREATE DATABASE %1 USER 'SYSDBA' PASSWORD /* c */ 'Zq7secret' PAGE_SIZE 4096;",
         "CREATE DATABASE %1 USER 'SYSDBA' PASSWORD /* c */ '****' PAGE_SIZE 4096;", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        Target target;
        const QString db = c.creates ? dir.filePath("made.fdb") : target.db.Path();
        const QByteArray command = QByteArray(c.command).replace("%1", QuotedAsIs(db));
        QByteArray text = command + "\n";
        text += c.creates ? "create table t (a integer);\ninsert into t values (4);\n" : "insert into t values (4);\n";
        const QString script = WriteFile(dir.filePath("s.sql"), text);
        const QString log = dir.filePath("run.log");
        const Result r = Ksnscript({"-v", "-l", log, script});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        const QByteArray shown = QByteArray(c.shown).replace("%1", QuotedAsIs(db));
        EXPECT_EQ(ReadFile(log).left(shown.size()), shown);
        EXPECT_EQ(r.out.mid(kBanner.size(), shown.size()), shown);
        for (const QByteArray& part : {QByteArray("Zq7"), QByteArray("secret")}) {
            EXPECT_FALSE(r.out.contains(part)) << r.out.constData();
            EXPECT_FALSE(ReadFile(log).contains(part));
        }
        EXPECT_EQ(c.creates ? ScalarIn(db, "select list(a) from t") : target.Rows(), "4");
    }
}

// A CONNECT or CREATE DATABASE that the engine refuses before it reaches the server is a failed connect
// also with -i: the run stops there and its exit status is 1.
TEST(Ksnscript, RefusedConnectFailsTheRunWithIgnore)
{
    struct Case {
        const char* name;
        QByteArray command;   // %1: the database
        const char* message;
    };
    const Case cases[] = {
        {"tab before the password", "CONNECT %1 USER 'SYSDBA' PASSWORD\t'Zq7secret';",
         "Too few paramters for connect"},
        {"too few words", "CONNECT %1 USER 'SYSDBA';", "Too few paramters for connect"},
        {"too many words", "CONNECT %1 USER 'SYSDBA' PASSWORD 'Zq7secret' ROLE 'R';", "Too many paramters for connect"},
        {"NUL byte", "CONNECT %1 USER 'SYSDBA' PASSWORD 'Zq7secret" + QByteArray(1, '\0') + "';",
         "holds a NUL byte at line 1"},
        {"create database with too few words", "CREATE DATABASE %1 USER 'SYSDBA';", "Too few paramters for create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target target;
        QTemporaryDir dir;
        const QString script =
            WriteFile(dir.filePath("s.sql"),
                      QByteArray(c.command).replace("%1", QuotedAsIs(target.db.Path())) + "\ninsert into t values (1);\n");
        const QString log = dir.filePath("run.log");
        const Result r = Ksnscript({"-i", "-v", "-l", log, script});
        EXPECT_EQ(r.exitCode, 1) << r.out.constData();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.constData();
        EXPECT_FALSE(ReadFile(log).contains("insert into t")) << ReadFile(log).constData();
        EXPECT_FALSE(r.out.contains("Zq7secret")) << r.out.constData();
        EXPECT_EQ(target.Rows(), "");
    }
}

// No value that follows PASSWORD, in any statement, reaches the screen, standard error or the log, nor
// does it in the messages the run reports about that statement ("Token unknown" and the value for a
// value the server cannot parse). The run is a plain user's, so no statement can make a user.
TEST(Ksnscript, NoPasswordOfAnyStatementIsShownOrLogged)
{
    struct Case {
        const char* name;
        QByteArray statement;   // %1: a database file the statement may name
        bool onTarget;          // run with -d on the fixture (else the script connects itself)
    };
    const QByteArray nul(1, '\0');
    const Case cases[] = {
        {"create user", "CREATE USER KSN_PW_USER PASSWORD 'Zq7pw9X';", true},
        {"create user, unquoted value", "CREATE USER KSN_PW_USER PASSWORD Zq7pw9X;", true},
        {"alter user", "ALTER USER KSN_PW_USER PASSWORD 'Zq7pw9X';", true},
        {"alter user set password", "alter user KSN_PW_USER set password 'Zq7pw9X' firstname 'A';", true},
        {"create schema", "CREATE SCHEMA %1 USER 'SYSDBA' PASSWORD 'Zq7pw9X';", true},
        {"create database, unquoted value", "CREATE DATABASE %1 USER 'SYSDBA' PASSWORD Zq7pw9X;", false},
        {"NUL before the value", "CREATE USER KSN_PW_USER PASSWORD" + nul + "'Zq7pw9X';", true},
        {"form feed before the value", "CREATE USER KSN_PW_USER PASSWORD\f'Zq7pw9X';", true},
        {"vertical tab before the value", "ALTER USER KSN_PW_USER PASSWORD\v'Zq7pw9X';", true},
        {"control byte before an unquoted value", "CREATE USER KSN_PW_USER PASSWORD\x01Zq7pw9X;", true},
        // Inside string literals, whose doubled quotes stand for one: the statement the literal holds
        // names the password. The server's error about the inner statement quotes it.
        {"execute statement in execute block",
         "SET TERM ^ ;\nEXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'CREATE USER KSN_PW_USER PASSWORD ''Zq7pw9X'''; END^\n"
         "SET TERM ; ^", true},
        {"execute statement in a procedure body",
         "SET TERM ^ ;\nCREATE PROCEDURE KSN_PW_PROC AS\nBEGIN\n  EXECUTE STATEMENT\n"
         "    'ALTER USER KSN_PW_USER PASSWORD ''Zq7pw9X''';\nEND^\nSET TERM ; ^", true},
        {"line break before the value in a literal",
         "SET TERM ^ ;\nEXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'CREATE USER KSN_PW_USER PASSWORD\n''Zq7pw9X'''; END^\n"
         "SET TERM ; ^", true},
        {"value over a line break in a literal",
         "SET TERM ^ ;\nEXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'CREATE USER KSN_PW_USER PASSWORD ''Zq7\npw9X'''; END^\n"
         "SET TERM ; ^", true},
        {"unquoted value in a literal",
         "SET TERM ^ ;\nEXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'CREATE USER KSN_PW_USER PASSWORD Zq7pw9X'; END^\n"
         "SET TERM ; ^", true},
        {"literal in a literal",
         "SET TERM ^ ;\nEXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT "
         "''CREATE USER KSN_PW_USER PASSWORD ''''Zq7pw9X''''''; END'; END^\nSET TERM ; ^", true},
    };
    // The statements change nothing in it, so one database serves every case.
    Target target;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QByteArray statement = QByteArray(c.statement).replace("%1", QuotedAsIs(dir.filePath("made.fdb")));
        // The statement stands between two that run, as in a script that creates its users.
        const QByteArray other = "select count(*) from rdb$database;\n";
        const QString script = WriteFile(dir.filePath("s.sql"), other + statement + "\n" + other);
        const QString log = dir.filePath("run.log");
        QStringList args{"-v", "-i", "-l", log, script};
        if (c.onTarget)
            args = QStringList{"-d", target.db.Path(), "-u", "KSN_PLAIN", "-p", "x"} + args;
        const Result r = Ksnscript(args);
        const QByteArray logText = ReadFile(log);
        // The statement was reported: the check below looks at a run that showed it.
        EXPECT_TRUE(logText.toUpper().contains("PASSWORD")) << logText.constData();
        for (const QByteArray& part : {QByteArray("Zq7"), QByteArray("pw9X")}) {
            EXPECT_FALSE(r.out.contains(part)) << r.out.constData();
            EXPECT_FALSE(r.err.contains(part)) << r.err.constData();
            EXPECT_FALSE(logText.contains(part)) << logText.constData();
        }
    }
}

// Only the value after PASSWORD is masked: the rest of a procedure body after the ";" that ends the
// EXECUTE STATEMENT is shown and logged as written, and the procedure is stored as written.
TEST(Ksnscript, APasswordsMaskLeavesWhatFollowsIt)
{
    struct Case {
        const char* name;
        QByteArray body;    // %1: the password
        const char* password;
    };
    const QByteArray es = "BEGIN\n  EXECUTE STATEMENT 'UPDATE T SET A = A' ON EXTERNAL 'other.fdb' AS USER 'SYSDBA' ";
    const Case cases[] = {
        {"blank after the semicolon", es + "password %1; end", "'Zq7Secret3'"},
        {"end glued to the semicolon", es + "password %1;end", "'Zq7Secret6'"},
        {"end on the next line", es + "PASSWORD %1;\nEND", "'Zq7Secret4'"},
    };
    Target target;
    QByteArray script = "SET TERM ^ ;\n", shown = script, stored;
    for (qsizetype k = 0; k < qsizetype(std::size(cases)); ++k) {
        const QByteArray create = "CREATE PROCEDURE P" + QByteArray::number(k) + " AS\n";
        script += create + QByteArray(cases[k].body).replace("%1", cases[k].password) + "^\n";
        shown += create + QByteArray(cases[k].body).replace("%1", "'****'") + "^\n";
    }
    script += "SET TERM ; ^\n";
    shown += "SET TERM ; ^\n";
    QTemporaryDir dir;
    const QString log = dir.filePath("run.log");
    const Result r = Ksnscript({"-v", "-d", target.db.Path(), "-l", log, WriteFile(dir.filePath("s.sql"), script)});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(ReadFile(log).toStdString(), shown.toStdString());
    EXPECT_EQ(r.out.toStdString(), (kBanner + shown).toStdString());
    for (qsizetype k = 0; k < qsizetype(std::size(cases)); ++k) {
        SCOPED_TRACE(cases[k].name);
        const QString source = target.db.Scalar(
            QStringLiteral("select rdb$procedure_source from rdb$procedures where rdb$procedure_name = 'P%1'").arg(k));
        EXPECT_EQ(source.toStdString(), QByteArray(cases[k].body).replace("%1", cases[k].password).toStdString());
    }
    target.db.Detach();
}

// A last statement cut off inside a literal, a quoted name or a comment: the server's "Unexpected end
// of command" names where the open one begins, not a place it never set.
TEST(Ksnscript, AStatementCutOffInsideALiteralNamesWhereItBegins)
{
    struct Case {
        const char* name;
        QByteArray script;
        const char* place;   // within the statement, and where the statement starts
    };
    const Case cases[] = {
        {"literal", "INSERT INTO T(A) VALUES(1);\nINSERT INTO T(A,B,C) VALUES(4,40,'\xe2\x82\xac",
         "line 1, column 34\n//The statement starts at line 2."},
        {"literal over a line break", "INSERT INTO T(A)\n  VALUES('ab\ncd", "line 2, column 10\n//The statement starts at line 1."},
        {"doubled quote in the literal", "SELECT 'it''s' FROM RDB$DATABASE WHERE 'it''s",
         "line 1, column 40\n//The statement starts at line 1."},
        {"quoted name", "\n\nSELECT \"A\", \"B FROM T", "line 1, column 13\n//The statement starts at line 3."},
        {"comment", "SELECT 1 FROM RDB$DATABASE /* cut", "line 1, column 28\n//The statement starts at line 1."},
        {"nothing but the literal", "INSERT INTO T(A) VALUES(1);\n'cut", "line 1, column 1\n//The statement starts at line 2."},
    };
    Target target;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString log = dir.filePath("run.log");
        const Result r = Ksnscript({"-d", target.db.Path(), "-l", log, WriteFile(dir.filePath("s.sql"), c.script)});
        EXPECT_EQ(r.exitCode, 1) << r.err.constData();
        const QByteArray text = ReadFile(log);
        EXPECT_TRUE(text.contains("//Unexpected end of command - " + QByteArray(c.place) + "\n//\n")) << text.constData();
    }
}

// An error the server reports names the line within its statement; the run adds the line of the file
// where the statement starts, and the file when it is an include.
TEST(Ksnscript, ServerErrorsNameTheStatementsLineInItsFile)
{
    struct Case {
        const char* name;
        QByteArray part;       // the included file
        QByteArray script;     // may include part.sql
        const char* place;     // %1: the include's path
    };
    const QByteArray nine = "insert into t values (1);\n\n-- a comment\n\n\n\ninsert into t values (2);\n\n\n";
    const QByteArray failing = "select a,\n  b\n  from nosuch;\n";
    const Case cases[] = {
        {"statement on line 10 of the script", QByteArray(), nine + failing, "line 10"},
        {"statement in an include", "insert into t values (3);\n\n\n" + failing,
         "insert into t values (4);\n/*$include part.sql*/\n", "line 4 of %1"},
        {"statement after an include", "insert into t values (3);\n\n\n\n",
         "/*$include part.sql*/\n\n\n\n\n\n\n\n\n" + failing, "line 10"},
    };
    Target target;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString part = WriteFile(dir.filePath("part.sql"), c.part);
        const QString script = WriteFile(dir.filePath("main.sql"), c.script);
        const QString log = dir.filePath("run.log");
        const Result r = Ksnscript({"-d", target.db.Path(), "-l", log, script});
        EXPECT_EQ(r.exitCode, 1) << r.err.constData();
        const QByteArray logText = ReadFile(log);
        const QByteArray place = QByteArray(c.place).replace("%1", QFile::encodeName(part));
        // The server's own message comes first, unchanged; the place follows it within the error block.
        const QByteArray block = "//Table unknown\n//NOSUCH\n//At line 3, column 8\n//The statement starts at "
                                 + place + ".\n//\n";
        EXPECT_TRUE(logText.contains(block)) << logText.constData();
    }
}
