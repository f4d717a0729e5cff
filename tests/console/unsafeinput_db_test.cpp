// Input that must not do harm: a NUL byte in a statement, a log file that is a file the run reads, a
// comment in an 8-bit character set, and the run's output kept in one file with "> out.txt 2>&1".
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

#include "KsnscriptRunner.h"
#include "support/DbFixture.h"

using namespace ksntest;

namespace {

// A database with table ck holding the rows 1 and 2, detached so that the program can open it.
struct RowsTarget {
    TempDatabase db;
    RowsTarget()
    {
        db.ExecAll({"create table ck (n integer)", "insert into ck values (1)", "insert into ck values (2)"});
        db.Detach();
    }
    // Read through an attachment of the test's own, not the program's.
    QString Scalar(const QString& sql)
    {
        const QString value = db.Scalar(sql);
        db.Detach();
        return value;
    }
    QString Rows() { return Scalar("select list(n) from (select n from ck order by n)"); }
};

} // namespace

// The client library reads statement text up to its first NUL: what stood after it never reached the
// server, and the part before it ran. A statement holding one is an error that names its line.
TEST(UnsafeInput, StatementHoldingANulIsRefused)
{
    struct Case {
        const char* name;
        QByteArray script;
        const char* line;    // the line the error names
        const char* query;   // what the database holds afterwards
        const char* expected;
    };
    const QByteArray nul(1, '\0');
    const Case cases[] = {
        {"delete cut before the rest of its where", "DELETE FROM CK WHERE N = 1" + nul + " AND 1 = 0;\n", "1",
         "select list(n) from (select n from ck order by n)", "1,2"},
        {"view source cut short",
         "insert into ck values (3);\n\ncreate view v (n) as\nselect n from ck\n/* " + nul + " */ where n = 1;\n", "5",
         "select count(*) from rdb$relations where rdb$relation_name = 'V'", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.script.contains('\0'));
        RowsTarget target;
        QTemporaryDir dir;
        const QString script = WriteFile(dir.filePath("s.sql"), c.script + "insert into ck values (9);\n");
        const QString log = dir.filePath("run.log");
        const Result r = Ksnscript({"-d", target.db.Path(), "-l", log, script});
        EXPECT_EQ(r.exitCode, 1) << r.err.constData();
        const QByteArray message =
            "//FAILED - The statement holds a NUL byte at line " + QByteArray(c.line) + "; it was not executed.\n";
        EXPECT_TRUE(ReadFile(log).contains(kErrorHead + "\n" + message)) << ReadFile(log).constData();
        EXPECT_TRUE(r.err.contains(message)) << r.err.constData();
        EXPECT_EQ(target.Scalar(c.query), c.expected);
        // The error stopped the run: the statement after it did not run.
        EXPECT_EQ(target.Scalar("select count(*) from ck where n = 9"), "0");
    }
}

namespace {

// A script that inserts 1, includes part.sql (which inserts 2) from the script's folder and inserts 3.
struct IncludingScript {
    QTemporaryDir dir;
    QString script, part, nested;
    IncludingScript()
    {
        nested = WriteFile(dir.filePath("nested.sql"), "insert into ck values (4);\n");
        part = WriteFile(dir.filePath("part.sql"), "insert into ck values (2);\n/*$include nested.sql*/\n");
        script = WriteFile(dir.filePath("main.sql"),
                           "insert into ck values (1);\n/*$include part.sql*/\ninsert into ck values (3);\n");
    }
};

} // namespace

// A log file that is the database, the script or a file it includes would replace that file: the run
// is refused before anything is written, whatever path names the file.
TEST(UnsafeInput, LogFileThatTheRunReadsIsRefused)
{
    struct Case {
        const char* name;
        QString database;   // -d; empty: the fixture's path
        QString log;        // names a file of the fixture through another path
        QString target;     // the file that must keep its bytes
        QString what;
    };
    RowsTarget target;
    IncludingScript s;
    QTemporaryDir work;   // the working folder
    const QString db = target.db.Path();
    const QString scriptLink = work.filePath("script-link.sql");
    ASSERT_TRUE(QFile::link(s.script, scriptLink));
    const Case cases[] = {
        {"database through a symlink", QString(), work.filePath("db-link.fdb"), db, "the database"},
        {"database given for the local server", "127.0.0.1/3051:" + db, db, db, "the database"},
        {"database as ./name", QDir(work.path()).relativeFilePath(db), "./" + QDir(work.path()).relativeFilePath(db),
         db, "the database"},
        {"script through a symlink", QString(), scriptLink, s.script, "the script file"},
        {"include in the script's folder", QString(), s.dir.path() + "/./part.sql", s.part,
         "the file " + s.part + " that the script includes"},
        {"include of an include", QString(), s.dir.path() + "//nested.sql", s.nested,
         "the file " + s.nested + " that the script includes"},
    };
    ASSERT_TRUE(QFile::link(db, work.filePath("db-link.fdb")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = ReadFile(c.target);
        ASSERT_FALSE(before.isEmpty());
        const Result r = Ksnscript({"-v", "-d", c.database.isEmpty() ? db : c.database, "-l", c.log, s.script},
                                   work.path());
        EXPECT_EQ(r.exitCode, 2) << r.out.constData() << r.err.constData();
        EXPECT_EQ(r.out, kBanner);
        EXPECT_EQ(r.err, "The log file \"" + QFile::encodeName(c.log) + "\" is " + QFile::encodeName(c.what)
                             + ": nothing was run.\n");
        EXPECT_EQ(ReadFile(c.target), before);
        EXPECT_EQ(target.Rows(), "1,2");   // nothing ran, and the database still opens
    }
    // A log file that is none of them is written as before.
    const Result r = Ksnscript({"-d", db, "-l", work.filePath("run.log"), s.script}, work.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(ReadFile(work.filePath("run.log")).startsWith("insert into ck values (1);\n"));
    EXPECT_EQ(target.Rows(), "1,1,2,2,3,4");
}

// An include that no file answers before the run can find the log the run created: it is refused,
// not read as script.
TEST(UnsafeInput, IncludeThatIsTheLogIsNotRun)
{
    RowsTarget target;
    QTemporaryDir dir;
    const QString script = WriteFile(dir.filePath("main.sql"), "insert into ck values (3);\n/*$include later.sql*/\n"
                                                               "insert into ck values (4);\n");
    const Result r = Ksnscript({"-i", "-d", target.db.Path(), "-l", "later.sql", script}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.err.contains("later.sql not included: it is the execution log")) << r.err.constData();
    EXPECT_EQ(target.Rows(), "1,2,3,4");
    const QByteArray log = ReadFile(dir.filePath("later.sql"));
    EXPECT_TRUE(log.startsWith("insert into ck values (3);\n/*$include later.sql*/\n" + kErrorHead)) << log.constData();
    EXPECT_TRUE(log.endsWith("//\ninsert into ck values (4);\n")) << log.constData();
}

// "ksnscript -v script > out.txt 2>&1" keeps the run in one file in the order it happened: each error
// block once, after the statement that failed, as standard output alone shows it.
TEST(UnsafeInput, OutputAndErrorsInOneFile)
{
    const QByteArray text = "insert into ck values (3);\ninsert into nosuch values (4);\ninsert into ck values (5);\n"
                            "insert into nosuch values (6);\ninsert into ck values (7);\n";
    QTemporaryDir dir;
    const QString script = WriteFile(dir.filePath("s.sql"), text);
    RowsTarget separate;
    const Result expected = Ksnscript({"-v", "-i", "-d", separate.db.Path(), script});
    ASSERT_EQ(expected.exitCode, 0);
    ASSERT_EQ(expected.out.count(kErrorHead), 2);

    RowsTarget together;
    const QString out = dir.filePath("out.txt");
    QProcess sh;
    sh.start("sh", {"-c", "exec \"$0\" -v -i -d \"$1\" \"$2\" > \"$3\" 2>&1", QStringLiteral(KSN_BINARY_DIR "/src/ksnscript"),
                    together.db.Path(), script, out});
    ASSERT_TRUE(sh.waitForFinished(120000));
    EXPECT_EQ(sh.exitCode(), 0);
    EXPECT_EQ(ReadFile(out), expected.out);
    EXPECT_EQ(together.Rows(), "1,2,3,5,7");
}

// A comment in an 8-bit character set before CREATE TABLE: the description is stored as the script's
// own COMMENT ON of that text stores it on the same connection. Where the server refuses it (bytes
// that are no UTF-8 on a UTF8 connection) the table stays, a warning says so and the run goes on.
TEST(UnsafeInput, DescriptionInAn8BitCharacterSet)
{
    const QByteArray comment = "Table des caf\xE9s";
    struct Case {
        const char* name;
        QByteArray connect;   // the script's own CONNECT, empty: -d
        bool stored;
    };
    const Case cases[] = {
        {"connection without a character set", QByteArray(), true},
        {"UTF8 connection", "SET NAMES UTF8;\nCONNECT %1 USER 'SYSDBA' PASSWORD 'x';\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowsTarget target;
        QTemporaryDir dir;
        const QByteArray connect = QByteArray(c.connect).replace("%1", Quoted(target.db.Path()));
        const QString script = WriteFile(dir.filePath("s.sql"),
                                         connect + "/* " + comment + " */\ncreate table cafe (n integer);\n"
                                             "insert into ck values (3);\n");
        const QString log = dir.filePath("run.log");
        QStringList args{"-l", log, script};
        if (c.connect.isEmpty())
            args = QStringList{"-d", target.db.Path()} + args;
        const Result r = Ksnscript(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(target.Rows(), "1,2,3");
        EXPECT_EQ(target.Scalar("select count(*) from rdb$relations where rdb$relation_name = 'CAFE'"), "1");
        const QString stored = target.Scalar("select cast(rdb$description as varchar(100) character set octets)"
                                             " from rdb$relations where rdb$relation_name = 'CAFE'");
        if (!c.stored) {
            EXPECT_EQ(stored, "");
            // The script connects in dialect 1: the name goes unquoted.
            EXPECT_TRUE(ReadFile(log).contains("create table cafe (n integer);\n" + kErrorHead
                                               + "\n//Warning: the description was not stored (COMMENT ON TABLE CAFE)\n"))
                << ReadFile(log).constData();
            EXPECT_TRUE(r.err.contains("Malformed string")) << r.err.constData();
            continue;
        }
        EXPECT_EQ(r.err, "");
        // The same text through a COMMENT ON of the script on a connection made the same way.
        const QString other = WriteFile(dir.filePath("c.sql"), "comment on table ck is '" + comment + "';\n");
        ASSERT_EQ(Ksnscript({"-d", target.db.Path(), other}).exitCode, 0);
        EXPECT_EQ(stored, target.Scalar("select cast(rdb$description as varchar(100) character set octets)"
                                        " from rdb$relations where rdb$relation_name = 'CK'"));
        EXPECT_FALSE(stored.isEmpty());
    }
}

// A log path that is a database file is refused by the file's header, whatever name the run uses for
// that database: the script's own CONNECT, or a database other than the one given with -d. The
// database keeps every byte and still opens.
TEST(UnsafeInput, LogFileThatIsADatabaseIsRefused)
{
    struct Case {
        const char* name;
        bool givenWithD;   // -d names the database that is also the log; else the script connects
        bool otherDatabase;   // -d names another database, the log is this one
    };
    const Case cases[] = {
        {"CONNECT in the script naming the log", false, false},
        {"a database other than the -d one", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowsTarget target, other;
        QTemporaryDir dir;
        QByteArray text = "insert into ck values (3);\n";
        if (!c.otherDatabase)
            text = "CONNECT " + Quoted(target.db.Path()) + " USER 'SYSDBA' PASSWORD 'x';\n" + text;
        const QString script = WriteFile(dir.filePath("s.sql"), text);
        const QByteArray before = ReadFile(target.db.Path());
        ASSERT_GT(before.size(), 1024);
        QStringList args{"-v", "-l", target.db.Path(), script};
        if (c.otherDatabase)
            args = QStringList{"-d", other.db.Path()} + args;
        const Result r = Ksnscript(args);
        EXPECT_EQ(r.exitCode, 2) << r.out.constData() << r.err.constData();
        EXPECT_EQ(r.out, kBanner);
        EXPECT_EQ(r.err, "The log file \"" + QFile::encodeName(target.db.Path())
                             + "\" is a database file: nothing was run.\n");
        EXPECT_EQ(ReadFile(target.db.Path()), before);
        EXPECT_EQ(target.Rows(), "1,2");
        EXPECT_EQ(other.Rows(), "1,2");
    }
}

// A CREATE DATABASE of the script at the log path, where no file stood when the run began: the log is
// already there, so the engine refuses to create the database over it; the run fails and the log
// tells why.
TEST(UnsafeInput, CreateDatabaseAtTheLogPathIsRefusedByTheEngine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("both.fdb");
    const QString script = WriteFile(dir.filePath("s.sql"), "CREATE DATABASE " + Quoted(path)
                                                                + " USER 'SYSDBA' PASSWORD 'x';\n"
                                                                  "create table made (n integer);\n");
    const Result r = Ksnscript({"-i", "-l", path, script});
    EXPECT_EQ(r.exitCode, 1) << r.err.constData();
    const QByteArray log = ReadFile(path);
    EXPECT_TRUE(log.startsWith("CREATE DATABASE " + Quoted(path) + " USER 'SYSDBA' PASSWORD '****';\n" + kErrorHead))
        << log.constData();
    EXPECT_FALSE(log.contains("create table made")) << log.constData();
}

// A log that cannot be opened is refused before anything runs, with the system's reason; a file that
// is there stays as it was.
TEST(UnsafeInput, LogFileThatCannotBeOpenedIsRefused)
{
    struct Case {
        const char* name;
        const char* log;      // in the test's folder
        const char* reason;
    };
    const Case cases[] = {
        {"a folder", "folder", "Is a directory"},
        {"in a missing folder", "missing/run.log", "No such file or directory"},
        {"a file without write permission", "readonly.log", "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (QByteArray(c.log) == "readonly.log" && ::geteuid() == 0)
            continue;   // the superuser writes any file
        RowsTarget target;
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
        const QString readonly = WriteFile(dir.filePath("readonly.log"), "kept\n");
        ASSERT_TRUE(QFile::setPermissions(readonly, QFileDevice::ReadOwner));
        const QString script = WriteFile(dir.filePath("s.sql"), "insert into ck values (3);\n");
        const QString log = dir.filePath(c.log);
        const Result r = Ksnscript({"-v", "-d", target.db.Path(), "-l", log, script});
        EXPECT_EQ(r.exitCode, 2) << r.err.constData();
        EXPECT_EQ(r.out, kBanner);
        EXPECT_EQ(r.err, "The log file \"" + QFile::encodeName(log) + "\" cannot be opened (" + QByteArray(c.reason)
                             + "): nothing was run.\n");
        EXPECT_EQ(target.Rows(), "1,2");
        EXPECT_EQ(ReadFile(readonly), "kept\n");
    }
}

// A message that names a line names it in the file that holds the statement, and names that file when
// it is an include: the lines of the files included before it do not count.
TEST(UnsafeInput, MessagesNameTheLineInItsOwnFile)
{
    struct Case {
        const char* name;
        QByteArray part;     // the included file
        QByteArray script;   // includes part.sql
        const char* message;   // %1: the include's path
    };
    const QByteArray nul(1, '\0');
    const Case cases[] = {
        {"NUL in the script after an include", "insert into ck values (3);\ninsert into ck values (4);\n\n",
         "/*$include part.sql*/\ninsert into ck values (5)" + nul + ";\n",
         "The statement holds a NUL byte at line 2; it was not executed."},
        {"NUL in an include", "insert into ck values (3);\n\ninsert into ck\nvalues (4)" + nul + ";\n",
         "insert into ck values (5);\n/*$include part.sql*/\n",
         "The statement holds a NUL byte at line 4 of %1; it was not executed."},
        {"stray endif in an include", "insert into ck values (3);\n\n\n\n\n\n\n/*$endif*/\n",
         "/*$include part.sql*/\ninsert into ck values (5);\n", "$endif without an open $if at line 8 of %1"},
        {"stray else in the script after an include", "insert into ck values (3);\n\n\n",
         "/*$if 1*/\n/*$include part.sql*/\n/*$endif*/\n/*$else*/\n", "$else without an open $if at line 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowsTarget target;
        QTemporaryDir dir;
        const QString part = WriteFile(dir.filePath("part.sql"), c.part);
        const QString script = WriteFile(dir.filePath("main.sql"), c.script);
        const Result r = Ksnscript({"-i", "-d", target.db.Path(), script});
        const QByteArray message = "//FAILED - " + QByteArray(c.message).replace("%1", QFile::encodeName(part)) + "\n";
        EXPECT_TRUE(r.err.contains(message)) << r.err.constData();
    }
}

// A log that opens but cannot be written (a full disk) is reported at the end with the system's reason;
// the run itself is not held up by it.
TEST(UnsafeInput, LogThatCannotBeWrittenNamesTheReason)
{
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    RowsTarget target;
    QTemporaryDir dir;
    const QString script = WriteFile(dir.filePath("s.sql"), "insert into ck values (3);\n");
    const Result r = Ksnscript({"-d", target.db.Path(), "-l", "/dev/full", script});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Cannot write the log file /dev/full: No space left on device\n");
    EXPECT_EQ(target.Rows(), "1,2,3");
}
