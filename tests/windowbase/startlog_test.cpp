// The start-up log: when it opens, where it goes, what a line looks like.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "windowbase/StartLog.h"
#include "support/CaseName.h"

namespace {

// Gives an empty array when the file cannot be opened, so a missing log compares as empty instead
// of stopping the test.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each args list starts with the program name, so the argument that matters sits at index 1; opens
// is the expected answer.
struct ArgCase {
    const char* name;
    QStringList args;
    bool opens;
};

class StartLogArguments : public ::testing::TestWithParam<ArgCase> {};

// By these cases, "-v" or "-V" opens the log only right after the program name; later positions
// and longer words like "-verbose" do not.
TEST_P(StartLogArguments, OnlyAFirstArgumentDashVInAnyCaseOpensTheLog)
{
    EXPECT_EQ(StartLogRequested(GetParam().args), GetParam().opens);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartLogArguments,
    ::testing::Values(ArgCase{"lower_case", {"Kestrin4", "-v"}, true},
                      ArgCase{"capital", {"Kestrin4", "-V"}, true},
                      ArgCase{"with_more_arguments", {"Kestrin4", "-v", "x"}, true},
                      ArgCase{"second_argument", {"Kestrin4", "x", "-v"}, false},
                      ArgCase{"no_argument", {"Kestrin4"}, false},
                      ArgCase{"longer_word", {"Kestrin4", "-verbose"}, false}), ksntest::CaseName());

TEST(StartLog, LinesEndInCrLfAndReplaceAnOldLog)
{
    QTemporaryDir dir;
    // The old content must be gone after OpenStartLog, which shows that opening replaces the file
    // instead of appending.
    QFile old(dir.filePath(StartLogFileName));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old content\r\n");
    old.close();

    // An empty fallback is enough here because the first folder can take the log.
    const QString path = OpenStartLog(dir.path(), QString());
    EXPECT_EQ(path, dir.filePath(StartLogFileName));
    StartLog("Initializing application");
    StartLog("Creating main form");
    // Lines are on disk at once, before the log closes.
    EXPECT_EQ(ReadAll(path), "Initializing application\r\nCreating main form\r\n");
    CloseStartLog();
    // After the close this line must not reach the file, and the call must not fail.
    StartLog("after close");
    EXPECT_EQ(ReadAll(path), "Initializing application\r\nCreating main form\r\n");
}

TEST(StartLog, AFolderThatCannotTakeTheLogFallsBackAndNeitherFails)
{
    QTemporaryDir dir;
    // A regular file where the folder should be: nothing can be created below it, not even by root.
    const QString notAFolder = dir.filePath("plain-file");
    QFile f(notAFolder);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString fallback = dir.filePath("config");
    ASSERT_TRUE(QDir().mkpath(fallback));

    // The returned path shows which folder took the log.
    EXPECT_EQ(OpenStartLog(notAFolder, fallback), QDir(fallback).filePath(StartLogFileName));
    StartLog("line");
    CloseStartLog();
    EXPECT_EQ(ReadAll(QDir(fallback).filePath(StartLogFileName)), "line\r\n");

    // When neither folder works, the empty path and the closed log turn later StartLog calls into
    // no-ops.
    EXPECT_EQ(OpenStartLog(notAFolder, notAFolder + "/sub"), QString());
    EXPECT_FALSE(StartLogIsOpen());
    StartLog("nothing happens");
}

} // namespace
