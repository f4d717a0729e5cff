// The end signals: the first becomes a byte on the pipe for the program to act on; those that come
// with it change nothing, and one that comes once the first has waited a few seconds (the program does
// not get round to it) ends the program as the signal does by default.
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/clx/SignalPipe.h"

namespace {

// Forks a child that installs the handlers, reports ready and then never reads its pipe (a program
// stuck in a call that does not return). Gives the child's pid once it is ready.
pid_t StartStuckChild()
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        SignalPipe::Install();
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &byte, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    [[maybe_unused]] const ssize_t n = ::read(ready[0], &byte, 1);
    ::close(ready[0]);
    return pid;
}

// Has the child ended? Sets the wait status when it has.
bool Ended(pid_t pid, int& status) { return ::waitpid(pid, &status, WNOHANG) == pid; }

} // namespace

// The user asks again and again, from the first signal on, for each of the three signals at once: the
// requests of the first seconds are one, the first one after that ends the program.
TEST(SignalPipe, ARepeatEndsTheProgramOnlyOnceTheFirstHasWaited)
{
    using Clock = std::chrono::steady_clock;
    struct Child {
        int signal;
        pid_t pid;
        int status = 0;
        bool ended = false;
        Clock::duration after{};
    };
    std::vector<Child> children;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        children.push_back({signal, StartStuckChild()});
        ASSERT_GT(children.back().pid, 0);
    }
    const Clock::time_point first = Clock::now();
    const auto giveUp = first + std::chrono::milliseconds(SignalPipe::RepeatGraceMs) + std::chrono::seconds(10);
    for (Child& c : children) {
        ::kill(c.pid, c.signal);
        ::kill(c.pid, c.signal);
    }
    for (bool waiting = true; waiting && Clock::now() < giveUp;) {
        waiting = false;
        for (Child& c : children) {
            if (c.ended)
                continue;
            if (Ended(c.pid, c.status)) {
                c.ended = true;
                c.after = Clock::now() - first;
                continue;
            }
            waiting = true;
            ::kill(c.pid, c.signal);
        }
        ::usleep(50 * 1000);
    }
    for (Child& c : children) {
        const char* name = SignalPipe::SignalName(c.signal);
        if (!c.ended) {
            ::kill(c.pid, SIGKILL);
            ::waitpid(c.pid, &c.status, 0);
            ADD_FAILURE() << name << " asked again and again did not end the program";
            continue;
        }
        EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(c.after).count(), SignalPipe::RepeatGraceMs)
            << name;
        EXPECT_TRUE(WIFSIGNALED(c.status)) << name;
        EXPECT_EQ(WTERMSIG(c.status), c.signal) << name;
    }
}
