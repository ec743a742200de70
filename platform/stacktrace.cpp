#include "stacktrace.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <unistd.h>

namespace {

const int kFatalSignals[] = {SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS};
constexpr int kMaxFrames = 100;

std::atomic<int> m_fatalErrorInProgress{0};

// Only async-signal-safe calls: the heap or stdio may be what broke.
void write_text(const char *s) {
    size_t left = strlen(s);
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, s, left);
        if (n <= 0)
            return;
        s += n;
        left -= static_cast<size_t>(n);
    }
}

void write_number(int v) {
    char buf[16];
    char *p = buf + sizeof buf;
    *--p = '\0';
    unsigned u = v < 0 ? static_cast<unsigned>(-v) : static_cast<unsigned>(v);
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0)
        *--p = '-';
    write_text(p);
}

void fatal_handler(int signo) {
    if (m_fatalErrorInProgress.exchange(1) == 0) {
        write_text("SIGNAL: ");
        const char *name = sigdescr_np(signo);
        write_text(name != nullptr ? name : "Unknown signal");
        write_text("(");
        write_number(signo);
        write_text("):\nSTACKTRACE:\n");
        void *frames[kMaxFrames];
        int n = backtrace(frames, kMaxFrames);
        backtrace_symbols_fd(frames, n, STDERR_FILENO);
    }
    // End the way the signal demands (a core dump, for most of them).
    signal(signo, SIG_DFL);
    raise(signo);
}

} // namespace

void StackTraceInstall(void) {
    // The first backtrace() loads the unwinder, which allocates; do it here
    // rather than in a handler that may run with a broken heap.
    void *warm[1];
    backtrace(warm, 1);

    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = fatal_handler;
    sigemptyset(&sa.sa_mask);
    // The handler re-raises: with SA_NODEFER the signal is not blocked there.
    sa.sa_flags = SA_NODEFER;
    for (int sig : kFatalSignals)
        sigaction(sig, &sa, nullptr);
}
