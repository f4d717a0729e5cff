// The tools' worker and the graphical thread at the end of the program: once the event loops are told
// to end, the wait for a worker that keeps asking the graphical thread for calls still ends.
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <thread>
#include <gtest/gtest.h>

#include "tools/ToolThread.h"

// The worker asks for a call again and again; the tenth ends the event loops, as the end on a signal
// does. Before the mend the wait after RunAndWait's loop waited for the worker, which waited for its
// eleventh call: the program hung. The calls asked after the end are dropped, not run.
TEST(ToolThread, TheWaitEndsWhenTheEventLoopsEndWhileTheWorkerAsks)
{
    QObject gui;
    std::atomic<int> ran{0};
    constexpr int Calls = 2000;
    int asked = 0;
    TToolThread worker([&] {
        for (asked = 0; asked < Calls; ++asked)
            CallOnGuiThread(&gui, [&] {
                if (++ran == 10)
                    QCoreApplication::exit(0);
            });
    });
    bool returned = false;
    QTimer::singleShot(0, &gui, [&] {
        RunAndWait(worker);
        returned = true;
    });
    QCoreApplication::exec();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(worker.isFinished());
    EXPECT_EQ(asked, Calls);
    EXPECT_LT(ran.load(), Calls);
}

// Broken off while it runs, the work is told to stop and its calls no longer wait: RunAndWait returns
// without the event loops being ended.
TEST(ToolThread, BreakOffToolWorkLetsTheWorkerGo)
{
    QObject gui;
    std::atomic<bool> stop{false};
    std::atomic<int> ran{0};
    TToolThread worker([&] {
        while (!stop)
            CallOnGuiThread(&gui, [&] {
                if (++ran == 10) {
                    EXPECT_TRUE(ToolWorkRunning());
                    BreakOffToolWork();
                }
            });
    });
    QTimer::singleShot(0, &gui, [&] {
        RunAndWait(worker, [&] { stop = true; });
        EXPECT_FALSE(ToolWorkRunning());
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    EXPECT_TRUE(worker.isFinished());
    EXPECT_TRUE(stop);
}

// The abandoned-work end called from a thread of its own (a late second signal's): it runs on the
// graphical thread when that thread answers, and on the calling thread when the graphical thread is
// held where it answers nothing; either way the process ends with status 0. Each in a child process.
TEST(ToolThreadDeathTest, TheAbandonedWorkEndRunsWhereItCan)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto endFromAnotherThread = [] {
        QThread* gui = QThread::currentThread();
        SetAbandonedToolWorkEnd([gui] {
            std::fputs(QThread::currentThread() == gui ? "saved on the graphical thread\n" : "saved elsewhere\n", stderr);
        });
        std::thread([] { EndWithAbandonedWork(); }).detach();
    };
    EXPECT_EXIT(
        {
            endFromAnotherThread();
            QCoreApplication::exec();
        },
        ::testing::ExitedWithCode(0), "saved on the graphical thread");
    EXPECT_EXIT(
        {
            endFromAnotherThread();
            for (;;)
                QThread::msleep(5);
        },
        ::testing::ExitedWithCode(0), "saved elsewhere");
}
