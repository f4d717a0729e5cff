#pragma once
// Runs the built ksnscript program as a user would, for the console tests.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace ksntest {

inline const QByteArray kBanner = "Kestrin Stand-Alone Script Execution Tool\n"
                           "Quorvel Development\n"
                           "Supports script execution control commands. See web site for details.\n"
                           "\n";

inline const QByteArray kUsage = "Usage: ksnscript [options] <script file name>\n"
                          "where [options] are:\n"
                          "-h[elp]              - shows this screen\n"
                          "-v[erbose]           - shows execution log on the screen\n"
                          "-l[log] filename     - output file name for execution log\n"
                          "-d[atabase] dbpath   - path to the database\n"
                          "-u[ser] username     - User name to connect to the database\n"
                          "-p[assowrd] password - Password to connect to the database\n"
                          "-i[gnore]            - ignores errors\n"
                          "Options are useful when your script file does not include \n"
                          "CONNECT or CREATE DATABASE statement.\n";

inline const QByteArray kErrorHead = "// $$ ********  ERROR  *************  $$";

struct Result {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline Result Ksnscript(const QStringList& args, const QString& workDir = QString(),
                 const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QStringLiteral(KSN_BINARY_DIR "/src/ksnscript"), args);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

inline QString WriteFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

// Starts ksnscript -v on `database` with a script of `total` single-row INSERTs into `table` (one
// integer column), logging to `log`; true once the program has shown the 100th INSERT. `program` is
// ksnscript's path under the build folder (ksnscriptDriven for the driven one).
inline bool StartLongInsertRun(QProcess& p, const QString& database, const QString& folder, const QString& log,
                               const QByteArray& table, int total, const QString& program = "src/ksnscript")
{
    QByteArray text;
    for (int i = 1; i <= total; ++i)
        text += "insert into " + table + " values (" + QByteArray::number(i) + ");\n";
    const QString script = WriteFile(folder + QStringLiteral("/s.sql"), text);
    p.start(QStringLiteral(KSN_BINARY_DIR "/") + program, {"-v", "-d", database, "-l", log, script});
    if (!p.waitForStarted())
        return false;
    const QByteArray hundredth = "insert into " + table + " values (100);";
    QByteArray out;
    while (!out.contains(hundredth) && p.waitForReadyRead(60000))
        out += p.readAllStandardOutput();
    return out.contains(hundredth);
}

// A path as a quoted SQL string literal (its quotes doubled), for the scripts the tests write.
inline QByteArray Quoted(const QString& path)
{
    QByteArray p = path.toUtf8();
    return "'" + p.replace("'", "''") + "'";
}

inline QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace ksntest
