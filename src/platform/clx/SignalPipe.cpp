#include "SignalPipe.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
// Requests so far; a lock-free atomic is safe to change in the handler.
std::atomic<int> g_requests{0};
static_assert(std::atomic<int>::is_always_lock_free);

void Notify(int signal)
{
    if (signal != 0 && g_requests.fetch_add(1) > 0) {
        // A second request while the first is still being served: the program may be stuck where it
        // cannot read the pipe (inside the client library). It ends now, as the signal does by default.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
        return;
    }
    const int saved = errno;
    const char byte = char(signal);
    // A full pipe already holds a request to end; nothing is lost by dropping this one.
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
