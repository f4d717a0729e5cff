// The real program ended in the middle of a Keep-data run. On SIGTERM it finishes the step under way,
// undoes what the run did and ends: the table is whole, and when started again there is nothing to put
// back. Killed outright, it leaves the run's journal, and started again it puts the table back once the
// user says yes. The program is the workbench's own main() with its test driver (Kestrin4Driver.cpp),
// run in a child process on a database of the embedded engine.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

#include "core/DBList.h"
#include "editors/KeepDataTable.h"
#include "editors/MigrationJournal.h"
#include "support/DbFixture.h"
#include "support/TempHome.h"

namespace {

// Generous: the program ends well within a few seconds.
constexpr int WaitMs = 60000;

// Firebird's extract of the database, without the line that names the file.
QString Extract(const QString& path)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("isql-fb"), {"-x", path, "-user", "SYSDBA"});
    EXPECT_TRUE(p.waitForFinished(WaitMs));
    QList<QByteArray> lines = p.readAll().split('\n');
    lines.removeIf([](const QByteArray& l) { return l.contains("CREATE DATABASE"); });
    return QString::fromUtf8(lines.join('\n'));
}

class KeepDataEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.ExecAll(keepdata::kTable);
        db.Detach();
        TDBList list;
        const int i = list.Add(QStringLiteral("target"));
        list.SetDBPath(i, db.Path());
        list.SetUserName(i, QStringLiteral("SYSDBA"));
        list.SetUserPassword(i, QStringLiteral("masterkey"));
        list.Save();
        before = Extract(db.Path());
        rowsBefore = ksntest::ScalarIn(db.Path(), keepdata::kRows);
        journal = TMigrationJournal::FileFor(db.Path());
        ASSERT_FALSE(journal.isEmpty());
    }
    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(WaitMs);
        }
    }

    // Starts the program driving `drive`; true once it said a line that begins with `linePrefix`.
    bool Start(const char* drive, const QByteArray& linePrefix, const char* holdAt = "")
    {
        said.clear();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.Home());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KSN_DRIVE", drive);
        env.insert("KSN_HOLD_AT", holdAt);
        env.insert("KSN_PRESS_DEFAULT", "1");
        env.remove("KSN_SIGNAL_AT_EXIT");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(KSN_BINARY_DIR "/tests/Kestrin4Driven"), {});
        return process.waitForStarted(WaitMs) && WaitForLine(linePrefix);
    }
    // True once the program said a line that begins with `prefix` (false when it ended first).
    bool WaitForLine(const QByteArray& prefix)
    {
        bool found = false;
        (void)QTest::qWaitFor(
            [&] {
                while (process.canReadLine()) {
                    const QByteArray line = process.readLine().trimmed();
                    said.append(QString::fromUtf8(line));
                    found = found || line.startsWith(prefix);
                }
                return found || process.state() == QProcess::NotRunning;
            },
            WaitMs);
        return found;
    }
    // Ends the program with `signal`; true when it ended by itself with status 0.
    bool EndWith(int signal)
    {
        ::kill(pid_t(process.processId()), signal);
        const bool ended = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, WaitMs);
        while (process.canReadLine())
            said.append(QString::fromUtf8(process.readLine().trimmed()));
        return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    QStringList Messages() const { return said.filter(QRegularExpression("^message ")); }

    ksntest::TempHome home;
    ksntest::TempDatabase db;
    QProcess process;
    QString before, rowsBefore, journal;
    QStringList said;
};

TEST_F(KeepDataEnd, SigtermMidRunUndoesTheRunBeforeTheProgramEnds)
{
    // Held once the dependants are dropped and both renames are done: the table lacks them all.
    ASSERT_TRUE(Start("keep-data", "held", "Restoring depended objects")) << said.join("\n").toStdString();
    EXPECT_TRUE(QFile::exists(journal));
    EXPECT_TRUE(EndWith(SIGTERM)) << said.join("\n").toStdString();
    EXPECT_TRUE(said.contains("run stopped")) << said.join("\n").toStdString();
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_EQ(ksntest::ScalarIn(db.Path(), keepdata::kRows).toStdString(), rowsBefore.toStdString());
    EXPECT_EQ(Extract(db.Path()).toStdString(), before.toStdString());

    // Started again: nothing is left to put back.
    ASSERT_TRUE(Start("connected", "connected")) << said.join("\n").toStdString();
    EXPECT_TRUE(EndWith(SIGTERM));
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join("\n").toStdString();
}

TEST_F(KeepDataEnd, AKilledRunIsPutBackWhenTheProgramStartsAgain)
{
    ASSERT_TRUE(Start("keep-data", "held", "Moving back to the old field names")) << said.join("\n").toStdString();
    ::kill(pid_t(process.processId()), SIGKILL);
    ASSERT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, WaitMs));
    ASSERT_TRUE(QFile::exists(journal));
    EXPECT_EQ(ksntest::ScalarIn(db.Path(), "select count(*) from rdb$relation_fields where rdb$relation_name = 'T' "
                                           "and rdb$field_name = 'TEMP$X'"),
              "1");

    // Started again: opening the database asks, the default answer puts the table back.
    ASSERT_TRUE(Start("connected", "message The tables T are back as they were.")) << said.join("\n").toStdString();
    const QStringList messages = Messages();
    ASSERT_EQ(messages.size(), 2) << messages.join("\n").toStdString();
    EXPECT_TRUE(messages[0].contains("Moving back to the old field names")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("Put the tables back now?")) << messages[0].toStdString();
    EXPECT_TRUE(EndWith(SIGTERM)) << said.join("\n").toStdString();
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_EQ(ksntest::ScalarIn(db.Path(), keepdata::kRows).toStdString(), rowsBefore.toStdString());
    EXPECT_EQ(Extract(db.Path()).toStdString(), before.toStdString());
}

} // namespace
