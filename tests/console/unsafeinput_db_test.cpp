// Input that must not do harm: a NUL byte in a statement, and the run's output kept in one file with
// "> out.txt 2>&1".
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
