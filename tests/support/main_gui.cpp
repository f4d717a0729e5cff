// Test main for widget tests: a QApplication, on the offscreen platform unless the caller chose one
// (a person may run them under Xvfb with QT_QPA_PLATFORM=xcb to watch).
#include <QApplication>
#include <gtest/gtest.h>
#include <ibase.h>

#include "platform/ibx/IBServices.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Restores of cut backup files through the embedded engine must not wait for a terminal.
    DetachServicesFromConsole();
    const int result = RUN_ALL_TESTS();
    // Close whatever a test left attached before the process ends, so that the embedded engine's own
    // shutdown never runs from static destructors.
    fb_shutdown(0, fb_shutrsn_app_stopped);
    return result;
}
