/*
 * Starts child processes, watches them without blocking and ends them in reverse order. start()
 * lists a child only after spawn() succeeds; tick(), called repeatedly, reaps ended children and
 * calls spawn() again when a restart is due. stop_all() sets m_stopping, which is never cleared,
 * so no later tick() restarts anything. A pid above 0 marks a child not yet reaped; otherwise
 * stopped tells a finished child from one waiting for its restart.
 */
#include "supervisor.h"

#include "os/os_clock.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Events kept for the page.
constexpr size_t MAX_EVENTS = 100;
constexpr uint64_t STOP_POLL_US = 10000;

} // namespace

Supervisor::~Supervisor() {
    // After an explicit stop_all() this signals nobody: the reaped children have pid -1 and are
    // skipped.
    stop_all();
}

std::string Supervisor::describe_status(int status) {
    if (WIFEXITED(status))
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        // Null for a number without a name, which leaves the number alone; signal 9 gives "killed
        // by signal 9 (SIGKILL)".
        const char *name = sigabbrev_np(WTERMSIG(status));
        return "killed by signal " + std::to_string(WTERMSIG(status)) +
               (name ? std::string(" (SIG") + name + ")" : "");
    }
    return "ended with status " + std::to_string(status);
}

void Supervisor::note(const std::string &text) {
    std::printf("vexor-sim: %s\n", text.c_str());
    std::fflush(stdout);
    m_events.emplace_back(++m_event_seq, text);
    // Dropping the oldest does not renumber the rest: after event 101 the list holds 2 to 101.
    if (m_events.size() > MAX_EVENTS)
        m_events.erase(m_events.begin());
}

int Supervisor::start(const ChildSpec &spec, uint64_t now_ms) {
    ChildState c;
    c.spec = spec;
    if (spawn(c, now_ms) != 0)
        return -1;
    m_children.push_back(std::move(c));
    return 0;
}

// Returns once the exec has succeeded or failed. The fields of c change only on success, so after
// a failed restart tick() still sees a child that is due.
int Supervisor::spawn(ChildState &c, uint64_t now_ms) {
    // Everything the child needs is built before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<std::string> env_text;
    for (char **e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        // Inherited entries that the spec sets itself are dropped, or the name would appear twice
        // in the child's environment.
        bool drop = c.spec.env.count(name) != 0;
        for (const std::string &u : c.spec.unset_env)
            drop = drop || u == name;
        if (!drop)
            env_text.push_back(entry);
    }
    for (const auto &[name, value] : c.spec.env)
        env_text.push_back(name + "=" + value);
    // These point into env_text, emulator and c.spec, so they are filled only once those strings
    // are final; growing env_text later could move them.
    std::vector<char *> envp, argv;
    for (std::string &e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // A cross build's programs run here through an emulator (qemu-user)
    // when VEXOR_EMULATOR names one: the kernel cannot start them itself.
    std::string emulator;
    if (const char *e = getenv("VEXOR_EMULATOR"))
        emulator = e;
    if (!emulator.empty())
        argv.push_back(emulator.data());
    argv.push_back(c.spec.program.data());
    for (std::string &a : c.spec.args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();

    int log = -1;
    if (!c.spec.log.empty()) {
        log = open(c.spec.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (log < 0) {
            std::fprintf(stderr, "vexor-sim: cannot open %s for %s: %s\n", c.spec.log.c_str(),
                         c.spec.name.c_str(), strerror(errno));
            return -1;
        }
    }
    // Closes the parent's copy of the log on every return below.
    struct CloseLog {
        int fd;
        ~CloseLog() {
            if (fd >= 0)
                close(fd);
        }
    } close_log{log};

    // The child reports a failed exec through this pipe (closed on exec).
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "vexor-sim: cannot start %s: %s\n", c.spec.name.c_str(), strerror(errno));
        return -1;
    }
    pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "vexor-sim: cannot start %s: %s\n", c.spec.name.c_str(), strerror(errno));
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (pid == 0) {
        close(report[0]);
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127); // the parent died before the line above took effect
        // Ignored signals and the signal mask survive exec, so the program would otherwise inherit
        // the ignored SIGPIPE that main() sets.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (c.spec.quiet_stdin) {
            int null = open("/dev/null", O_RDONLY);
            if (null >= 0) {
                dup2(null, STDIN_FILENO);
                close(null);
            }
        }
        if (log >= 0) {
            // Copies made by dup2() lack close-on-exec, so these two stay open in the program
            // while log itself closes.
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        int err = 0;
        if (!c.spec.cwd.empty() && chdir(c.spec.cwd.c_str()) != 0)
            err = errno;
        if (err == 0) {
            execve(argv[0], argv.data(), envp.data());
            err = errno;
        }
        (void)!write(report[1], &err, sizeof err);
        // _exit() leaves the stdio buffers copied from the parent unflushed, so no text is printed
        // twice.
        _exit(127);
    }
    // While the parent held this write end, the read below would never reach end of file.
    close(report[1]);
    int err = 0;
    ssize_t n;
    while ((n = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    // End of file gives n == 0: a successful exec closed the pipe. A whole int is the errno of a
    // failed chdir() or execve(), and that child is reaped here.
    if (n == static_cast<ssize_t>(sizeof err)) {
        waitpid(pid, nullptr, 0);
        std::fprintf(stderr, "vexor-sim: cannot start %s (%s): %s\n", c.spec.name.c_str(),
                     c.spec.program.c_str(), strerror(err));
        return -1;
    }
    c.pid = pid;
    c.started_ms = now_ms;
    ++c.starts;
    c.stopped = false;
    char text[64];
    std::snprintf(text, sizeof text, " (pid %d)", static_cast<int>(pid));
    note((c.starts > 1 ? "restarted " : "started ") + c.spec.name + text);
    return 0;
}

void Supervisor::tick(uint64_t now_ms) {
    for (ChildState &c : m_children) {
        if (c.pid > 0) {
            int status = 0;
            pid_t r = waitpid(c.pid, &status, WNOHANG);
            if (r != c.pid)
                continue;
            // Cleared at once, because the system may reuse a reaped pid and stop_all() would
            // signal a stranger.
            c.pid = -1;
            c.last_exit = describe_status(status);
            if (c.spec.restart && !m_stopping) {
                // An exit seen at 5000 ms is restarted by the first tick at or after 6000.
                c.restart_at_ms = now_ms + RESTART_DELAY_MS;
                note(c.spec.name + " " + c.last_exit + ", restarting it");
            } else {
                c.stopped = true;
                note(c.spec.name + " " + c.last_exit);
            }
        } else if (!c.stopped && !m_stopping && now_ms >= c.restart_at_ms) {
            if (spawn(c, now_ms) != 0)
                c.restart_at_ms = now_ms + RESTART_DELAY_MS; // try again later
        }
    }
}

int Supervisor::stop_all() {
    m_stopping = true;
    int result = 0;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        ChildState &c = *it;
        // Already reaped, so the recorded text decides, and it must match the wording of
        // describe_status(). A child waiting for its restart after a crash makes the result 1.
        if (c.pid <= 0) {
            if (!c.last_exit.empty() && c.last_exit != "exited with status 0")
                result = 1;
            continue;
        }
        kill(c.pid, SIGTERM);
        int status = 0;
        // Each child gets the full timeout in turn: three that ignore SIGTERM take about 30
        // seconds.
        const uint64_t deadline = os_clock_now_us() + STOP_TIMEOUT_MS * 1000;
        pid_t r;
        while ((r = waitpid(c.pid, &status, WNOHANG)) == 0 && os_clock_now_us() < deadline)
            os_clock_sleep_us(STOP_POLL_US);
        if (r == 0) {
            note(c.spec.name + " did not stop on SIGTERM; killing it");
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
        }
        c.pid = -1;
        c.stopped = true;
        c.last_exit = describe_status(status);
        note(c.spec.name + " " + c.last_exit);
        // Ended by the SIGTERM it was sent (one still starting up has no
        // handler yet) is the stop that was asked for.
        const bool asked = WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
        if (!asked && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
            result = 1;
    }
    return result;
}
