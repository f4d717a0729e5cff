#pragma once
// OnScreens: runs a widget test on offscreen screens of the sizes a user is likely to have.
//
//     TEST(MyBox, FitsTheScreen)
//     {
//         if (!ksntest::OnScreens({{1280, 720}, {800, 600}}))
//             return;            // the test program as started: each size ran in a child process
//         ... the test, on a screen of one of these sizes ...
//     }
//
// The offscreen platform takes the size of its screen from a configuration file named when the
// application starts, so the test runs again in a child process of the same test program (that test
// only), once per size; a child's failure is reported with its output and the size. Header-only.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>

namespace ksntest {

inline constexpr const char* ScreenSizeVariable = "KSN_TEST_SCREEN";

// The size of the screen this child runs on ("1280x720"); empty in the test program as started.
inline QByteArray ChildScreen()
{
    return qgetenv(ScreenSizeVariable);
}

inline bool OnScreens(std::initializer_list<QSize> sizes)
{
    if (!ChildScreen().isEmpty()) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QByteArray size = screen ? QByteArray::number(screen->size().width()) + "x" +
                                             QByteArray::number(screen->size().height())
                                       : QByteArray("none");
        EXPECT_EQ(size.toStdString(), ChildScreen().toStdString()) << "the offscreen screen was not set";
        return size == ChildScreen();
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name());
    QTemporaryDir dir;
    for (const QSize& size : sizes) {
        const QByteArray name = QByteArray::number(size.width()) + "x" + QByteArray::number(size.height());
        const QString config = dir.filePath(QString::fromLatin1(name) + ".json");
        QFile file(config);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": )" +
                   QByteArray::number(size.width()) + R"(, "height": )" + QByteArray::number(size.height()) +
                   R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        file.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), "offscreen:configfile=" + config);
        env.insert(QString::fromLatin1(ScreenSizeVariable), QString::fromLatin1(name));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {filter});
        const bool ended = child.waitForFinished(240000);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        const QByteArray said = child.readAll();
        EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
            << "on a screen of " << name.toStdString() << ":\n" << said.toStdString();
        // A filter that matched nothing would pass without running the test.
        EXPECT_TRUE(said.contains("[  PASSED  ] 1 test")) << said.toStdString();
    }
    return false;
}

} // namespace ksntest
