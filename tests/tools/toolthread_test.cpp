// The tools' worker and the graphical thread at the end of the program: once the event loops are told
// to end, the wait for a worker that keeps asking the graphical thread for calls still ends.
#include <QCoreApplication>
#include <QTimer>
#include <atomic>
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
