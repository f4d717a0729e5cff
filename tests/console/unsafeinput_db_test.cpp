// Input that must not do harm: a NUL byte in a statement, a log file that is a file the run reads, a
// comment in an 8-bit character set, and the run's output kept in one file with "> out.txt 2>&1".
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

namespace {

QByteArray Quoted(const QString& path)
{
    QByteArray p = path.toUtf8();
    return "'" + p.replace("'", "''") + "'";
}

} // namespace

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
