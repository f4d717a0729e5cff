// The end signals: the first becomes a byte on the pipe for the program to act on; a second one,
// while the program does not get round to the first, ends it as the signal does by default.
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(SignalPipe, OneSignalIsLeftToTheProgramASecondEndsIt)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const pid_t pid = StartStuckChild();
        ASSERT_GT(pid, 0);
        int status = 0;
        ::kill(pid, signal);
        // One request only writes into the pipe: the child goes on.
        ::usleep(200 * 1000);
        EXPECT_FALSE(Ended(pid, status)) << SignalPipe::SignalName(signal);
        // The user asks again (until the request is delivered as a second one).
        for (int i = 0; i < 200 && !Ended(pid, status); ++i) {
            ::kill(pid, signal);
            ::usleep(50 * 1000);
        }
        if (!Ended(pid, status) && ::kill(pid, 0) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << SignalPipe::SignalName(signal) << " twice did not end the program";
            continue;
        }
        EXPECT_TRUE(WIFSIGNALED(status)) << SignalPipe::SignalName(signal);
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}
