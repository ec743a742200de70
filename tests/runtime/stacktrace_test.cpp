/*
 * Forks a child that installs the crash handler and then faults on purpose, while the parent
 * collects the child's standard error through a pipe and examines how it died.
 */
#include "vexor_test.h"

#include "stacktrace.h"

#include <csignal>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Writes into a page that allows no access: a genuine segmentation fault
// that neither the compiler nor the sanitizers stop before the kernel does.
[[gnu::noinline]] void crash_on_forbidden_page() {
    void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    volatile int *volatile p = static_cast<int *>(page);
    *p = 1;
}

// Counts the places where the text occurs; the search resumes one character on.
size_t count_of(const std::string &s, const std::string &what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(CrashReport, a_segmentation_fault_is_reported_once_and_still_ends_the_process_by_sigsegv) {
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The crash is intended, so no core file should be left behind.
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        dup2(pipefd[1], STDERR_FILENO);
        close(pipefd[0]);
        close(pipefd[1]);
        StackTraceInstall();
        crash_on_forbidden_page();
        _exit(0);
    }
    // The parent's copy of the write end must go, or read() would never report the end. Reading
    // comes before waitpid so that a full pipe cannot block the child.
    close(pipefd[1]);
    std::string err;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
        err.append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    ASSERT_TRUE(WIFSIGNALED(status)) << err;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(err.rfind("SIGNAL: Segmentation fault(11):\nSTACKTRACE:\n", 0), 0u) << err;
    EXPECT_EQ(count_of(err, "SIGNAL:"), 1u) << err;
    EXPECT_GE(count_of(err, "\n"), 4u) << "several stack frames: " << err;
}
