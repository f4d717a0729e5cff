// The real program: "Kestrin4 -v" writes the start-up lines in their order. The program runs on the
// offscreen platform with a temporary HOME and is stopped once its start is complete.
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QStringList StartLines = {
    "Initializing application", "Creating main form",  "MainForm Create",
    "Creating data module",     "Creating database explorer", "Before inherited create",
    "After inherited create",   "DBExplorer create",   "MainForm Show",
    "DBExplorer show",          "DBExplorer form positions loaded", "Options applied",
    "Databases are loaded to the tree", "DBExolorer settings are loaded",
};

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Kestrin4Program, DashVWritesTheStartLinesInOrder)
{
    const QString program = QStringLiteral(KSN_BINARY_DIR "/src/Kestrin4");
    const QString log = QStringLiteral(KSN_BINARY_DIR "/src/kestrin4.log");
    ASSERT_TRUE(QFile::exists(program)) << "build the Kestrin4 target first";
    QFile::remove(log);

    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(program, {"-V"});
    ASSERT_TRUE(p.waitForStarted(10000));

    const QByteArray last = StartLines.last().toUtf8() + "\r\n";
    QDeadlineTimer deadline(30000);
    while (!ReadAll(log).endsWith(last) && !deadline.hasExpired() && p.state() == QProcess::Running)
        QThread::msleep(50);
    p.kill();
    p.waitForFinished(10000);

    // Editor controls add lines of their own ("SynEdit Create Start" ...) wherever one is created.
    QStringList lines = QString::fromUtf8(ReadAll(log)).split("\r\n");
    ASSERT_EQ(lines.takeLast(), "");
    lines.removeIf([](const QString& l) { return l.startsWith("SynEdit"); });
    EXPECT_EQ(lines, StartLines);
    EXPECT_TRUE(ReadAll(log).endsWith(last));
    // The options store created the user's folder before anything else.
    EXPECT_TRUE(QFile::exists(home.path() + "/.Kestrin/.kestrin_options"));
}

} // namespace
