#include "SignalPipe.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <initializer_list>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
// When the first request came (monotonic clock, milliseconds, plus one so that 0 means none); a
// lock-free atomic is safe to change in the handler.
std::atomic<long long> g_firstRequestMs{0};
static_assert(std::atomic<long long>::is_always_lock_free);

long long MonotonicMs()
{
    // clock_gettime is async-signal-safe.
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// True when this request comes long after the first one: the first one's end is stuck where it cannot
// get on (inside the client library). Requests that come together with the first (a closing terminal
// sends SIGHUP twice) are one request.
bool LateRepeat()
{
    const long long now = MonotonicMs() + 1;
    long long first = 0;
    if (g_firstRequestMs.compare_exchange_strong(first, now))
        return false;
    return now - first >= SignalPipe::RepeatGraceMs;
}

// The pipe that wakes the late-repeat end's thread (write end; -1 without one), and whether a late
// repeat has woken it.
std::atomic<int> g_lateEndPipe{-1};
std::atomic<bool> g_lateEndWoken{false};
std::atomic<int> g_lateSignal{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// The status a signal ends the process with once the program has saved everything.
volatile sig_atomic_t g_endStatus = 0;

void EndNow(int)
{
    ::_exit(g_endStatus);
}

void Notify(int signal)
{
    if (signal != 0 && LateRepeat()) {
        const int late = g_lateEndPipe.load();
        if (late >= 0 && !g_lateEndWoken.exchange(true)) {
            g_lateSignal.store(signal);
            const int saved = errno;
            const char byte = 1;
            [[maybe_unused]] const ssize_t n = ::write(late, &byte, 1);
            errno = saved;
            return;
        }
        // The program ends now, as the signal does by default.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
        return;
    }
    const int saved = errno;
    const char byte = char(signal);
    // A repeat within the grace is written too (the reader takes it as the same request). A full pipe
    // already holds a request to end; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

namespace SignalPipe {

int Install()
{
    if (g_pipe[0] >= 0)
        return g_pipe[0];
    if (::pipe2(g_pipe, O_CLOEXEC) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return -1;
    }
    // The handler must never block.
    ::fcntl(g_pipe[1], F_SETFL, ::fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    struct sigaction action {};
    action.sa_handler = Notify;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &action, nullptr);
    return g_pipe[0];
}

void Wake()
{
    if (g_pipe[1] >= 0)
        Notify(0);
}

void SetLateRepeatEnd(std::function<void()> end)
{
    int fds[2] = {-1, -1};
    if (g_lateEndPipe.load() >= 0 || ::pipe2(fds, O_CLOEXEC) != 0)
        return;
    std::thread([fd = fds[0], end = std::move(end)] {
        char byte = 0;
        ssize_t n = 0;
        do
            n = ::read(fd, &byte, 1);
        while (n < 0 && errno == EINTR);
        if (n != 1)
            return;
        if (end)
            end();
        std::fflush(nullptr);
        ::_exit(0);
    }).detach();
    g_lateEndPipe.store(fds[1]);
}

int LateRepeatSignal() { return g_lateSignal.load(); }

void EndProcessIfRequested(int status)
{
    // Our handler replaces the client library's as well: no shutdown of its own starts from now on.
    g_endStatus = status;
    struct sigaction action {};
    action.sa_handler = EndNow;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &action, nullptr);
    if (g_firstRequestMs.load() == 0)
        return;
    std::fflush(nullptr);
    ::_exit(status);
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

} // namespace SignalPipe
