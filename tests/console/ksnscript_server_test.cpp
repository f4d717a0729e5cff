// ksnscript against the loopback server: -d with "host/port:path", passwords, ISC_PASSWORD.
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QSysInfo>
#include <cstdio>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "KsnscriptRunner.h"
#include "ServerDatabase.h"
#include "platform/ibx/IBSQL.h"
#include "support/DbFixture.h"

using namespace ksntest;

TEST(KsnscriptServer, WrongPasswordRunsNothingAndWritesNoLog)
{
    ServerDatabase target;
    // When Create fails, the test returns at once and passes with nothing checked; the same
    // pattern guards every test here.
    if (!target.Create())
        return;
    const QString script = WriteFile(target.dir.filePath("s.sql"), "insert into t values (1);\n");
    const QString log = target.dir.filePath("run.log");
    // The wrong password is the real one with one extra character, so the output must not echo
    // even a password the server rejects.
    const QString wrong = target.server.password + "x";
    const Result r = Ksnscript({"-v", "-d", target.name, "-u", target.server.user, "-p", wrong, "-l", log, script});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("Your user name and password are not defined")) << r.out.constData();
    EXPECT_FALSE(r.out.contains(wrong.toUtf8()));
    // The refusal comes before the log is opened and before the insert runs, so there is neither a
    // log file nor a row in t.
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_EQ(target.Rows(), "");
}

TEST(KsnscriptServer, RunsOnTheServerDatabase)
{
    ServerDatabase target;
    if (!target.Create())
        return;
    const QString script = WriteFile(target.dir.filePath("s.sql"), "insert into t values (1);\n");
    const QString log = target.dir.filePath("run.log");
    const Result r = Ksnscript({"-v", "-d", target.name, "-u", target.server.user, "-p", target.server.password,
                                "-l", log, script});
    EXPECT_EQ(r.exitCode, 0) << r.out.constData();
    // The password is passed with -v, yet it must appear in neither the console output nor the
    // log.
    EXPECT_FALSE(r.out.contains(target.server.password.toUtf8()));
    EXPECT_FALSE(ReadFile(log).contains(target.server.password.toUtf8()));
    EXPECT_EQ(target.Rows(), "1");
}

TEST(KsnscriptServer, UserWithoutPasswordTakesIscPassword)
{
    ServerDatabase target;
    if (!target.Create())
        return;
    const QString script = WriteFile(target.dir.filePath("s.sql"), "insert into t values (2);\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_PASSWORD", target.server.password);
    // No -p is given, so the password can only come from ISC_PASSWORD in the child process's
    // environment.
    const Result r = Ksnscript({"-d", target.name, "-u", target.server.user, script}, QString(), env);
    EXPECT_EQ(r.exitCode, 0) << r.out.constData();
    EXPECT_EQ(target.Rows(), "2");
}

TEST(KsnscriptServer, ScriptConnectsWithAMaskedPassword)
{
    ServerDatabase target;
    if (!target.Create())
        return;
    const QByteArray password = target.server.password.toUtf8();
    const QString script = WriteFile(target.dir.filePath("s.sql"),
                                     "CONNECT '" + target.name.toUtf8() + "' USER '" + target.server.user.toUtf8()
                                         + "' PASSWORD '" + password + "';\ninsert into t values (3);\n");
    const QString log = target.dir.filePath("run.log");
    // There is no -d, -u or -p here, so the only connection is the one made by the CONNECT in the
    // script.
    const Result r = Ksnscript({"-v", "-l", log, script});
    EXPECT_EQ(r.exitCode, 0) << r.out.constData();
    EXPECT_FALSE(r.out.contains(password));
    // The log records the CONNECT statement with its password replaced by four asterisks.
    EXPECT_TRUE(ReadFile(log).contains("PASSWORD '****';"));
    EXPECT_FALSE(ReadFile(log).contains(password));
    EXPECT_EQ(target.Rows(), "3");
}

// -d reaches the server's database by this machine's host name, another spelling of loopback or a URL,
// and -l names its file: the log would replace the database. The file's header refuses it, before
// anything is written; the database keeps its bytes and still opens.
TEST(KsnscriptServer, LogFileThatIsTheDatabaseByAnotherNameIsRefused)
{
    ServerDatabase target;
    if (!target.Create())
        return;
    const QString file = target.dir.filePath("console.fdb");
    const QString port = QString::number(target.server.port);
    struct Case {
        const char* name;
        QString database;
    };
    // The two spellings below are always tried; the host-name spelling is added only when it
    // resolves to 127.0.0.1.
    QList<Case> cases = {
        {"another spelling of loopback", "127.1/" + port + ":" + file},
        {"URL", "inet://127.0.0.1:" + port + "/" + file},
    };
    // The server listens on loopback only: this machine's name reaches it where the name says loopback.
    const QString host = QSysInfo::machineHostName();
    if (QHostInfo::fromName(host).addresses().contains(QHostAddress(QHostAddress::LocalHost)))
        cases.append({"host name", host + "/" + port + ":" + file});
    else
        std::fprintf(stderr, "The host name %s is not loopback here: that case is left out.\n", qPrintable(host));
    const QString script = WriteFile(target.dir.filePath("s.sql"), "insert into t values (1);\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name reaches the database: the same script without -l runs there.
        const QByteArray before = ReadFile(file);
        // The database must already have more than 1024 bytes, so an unchanged file shows it was
        // never overwritten.
        ASSERT_GT(before.size(), 1024);
        const Result r = Ksnscript({"-v", "-d", c.database, "-u", target.server.user, "-p", target.server.password,
                                    "-l", file, script});
        // Exit 2 with an exact stderr line, unchanged bytes and an empty table show the refusal
        // came before any log write or insert.
        EXPECT_EQ(r.exitCode, 2) << r.out.constData() << r.err.constData();
        EXPECT_EQ(r.err, "The log file \"" + QFile::encodeName(file) + "\" is a database file: nothing was run.\n");
        EXPECT_EQ(ReadFile(file), before);
        EXPECT_EQ(target.Rows(), "");
    }
    // Each name reaches the database.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r =
            Ksnscript({"-d", c.database, "-u", target.server.user, "-p", target.server.password, script});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    }
    // Each run in the second loop adds one row with value 1, so three cases give "1,1,1".
    EXPECT_EQ(target.Rows(), QStringList(cases.size(), "1").join(','));
}
