/*
 * Starts a child program with its standard output and error on two pipes and gathers both as text.
 * start() builds the environment and argument list, forks and execs; afterwards pump() does the
 * reading, and the waiting functions call it in a loop until their condition, the end of the
 * streams or a deadline. A descriptor of -1 marks a stream as ended, and m_pid goes back to -1
 * only when reap() has collected the status.
 */
#include "display_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace vexor_test {

long long host_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::vector<std::string> child_command(const std::string &path, const std::vector<std::string> &args) {
    std::vector<std::string> argv;
    const char *emulator = getenv("VEXOR_EMULATOR");
    const std::string bin = std::string(VEXOR_BIN_DIR) + "/";
    // The trailing slash in bin keeps a sibling directory from matching: with /b/bin/ as prefix,
    // /b/bin2/x gets no emulator. An empty variable counts as unset.
    if (emulator != nullptr && emulator[0] != '\0' && path.compare(0, bin.size(), bin) == 0)
        argv.emplace_back(emulator);
    argv.push_back(path);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::string shell_command(const std::string &path) {
    std::string text;
    for (const std::string &word : child_command(path))
        text += (text.empty() ? "" : " ") + word;
    return text;
}

DisplayProcess::DisplayProcess(const std::string &root, std::map<std::string, std::string> env,
                               const std::string &program, std::vector<std::string> args)
    : m_root(root), m_env(std::move(env)), m_program(program), m_args(std::move(args)) {}

DisplayProcess::~DisplayProcess() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        reap(true);
    }
    if (m_outFd >= 0)
        close(m_outFd);
    if (m_errFd >= 0)
        close(m_errFd);
}

bool DisplayProcess::start(const std::string &dir) {
    int out[2], err[2];
    // Close-on-exec keeps these descriptors out of other programs started by this process; a stray
    // write end there would hold back end-of-file. The dup2 copies in the child don't inherit the
    // flag.
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    std::vector<std::string> envStrings;
    for (char **e = environ; *e != nullptr; ++e) {
        if (strncmp(*e, "VEXOR_SIM_ROOT=", 15) != 0 && strncmp(*e, "WATCHDOG_OFF=", 13) != 0)
            envStrings.emplace_back(*e);
    }
    if (!m_root.empty())
        envStrings.push_back("VEXOR_SIM_ROOT=" + m_root);
    for (const auto &[k, v] : m_env)
        envStrings.push_back(k + "=" + v);
    // The pointers refer into envStrings, so they are taken only after its last push_back, which
    // could move the strings.
    std::vector<char *> envp;
    for (std::string &s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path =
        m_program.find('/') == std::string::npos ? std::string(VEXOR_BIN_DIR) + "/" + m_program : m_program;
    std::vector<std::string> command = child_command(path, m_args);
    std::vector<char *> argv;
    for (std::string &a : command)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        // The child starts with no signal blocked, whatever this test did.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (!dir.empty() && chdir(dir.c_str()) != 0)
            _exit(127);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when exec failed. start() has already returned true in the parent, so the
        // failure shows up as status 127.
        _exit(127);
    }
    // While the parent held a write end, its reads would never see end-of-file.
    close(out[1]);
    close(err[1]);
    m_outFd = out[0];
    m_errFd = err[0];
    fcntl(m_outFd, F_SETFL, O_NONBLOCK);
    fcntl(m_errFd, F_SETFL, O_NONBLOCK);
    m_pid = pid;
    return true;
}

bool DisplayProcess::reap(bool block) {
    if (m_pid <= 0)
        return true;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r != m_pid)
        return false;
    // An exit code is kept as it is; death by a signal gives 128 plus its number, so SIGKILL (9)
    // gives 137.
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    m_pid = -1;
    return true;
}

bool DisplayProcess::pump(int wait_ms) {
    pollfd fds[2];
    int n = 0;
    int *owners[2];
    std::string *sinks[2];
    // Open streams are packed from slot 0, so with output ended, error takes slot 0; owners and
    // sinks map the slot back to its members.
    if (m_outFd >= 0) {
        fds[n] = {m_outFd, POLLIN, 0};
        owners[n] = &m_outFd;
        sinks[n++] = &m_out;
    }
    if (m_errFd >= 0) {
        fds[n] = {m_errFd, POLLIN, 0};
        owners[n] = &m_errFd;
        sinks[n++] = &m_err;
    }
    if (n == 0) {
        reap(true);
        return false;
    }
    if (poll(fds, n, wait_ms) > 0) {
        for (int i = 0; i < n; ++i) {
            // A hang-up also sets revents without POLLIN; the read then returns leftover data
            // first, and 0 once the pipe is empty.
            if (fds[i].revents == 0)
                continue;
            char buf[4096];
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                sinks[i]->append(buf, static_cast<size_t>(got));
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                close(fds[i].fd);
                *owners[i] = -1;
            }
        }
    }
    return true;
}

bool DisplayProcess::wait_for_output(const std::string &text, int timeout_ms) {
    // Searches everything gathered since the start, so text that came before the call counts at
    // once.
    return wait_until([&] { return m_out.find(text) != std::string::npos; }, timeout_ms);
}

bool DisplayProcess::wait_for_error(const std::string &text, int timeout_ms) {
    return wait_until([&] { return m_err.find(text) != std::string::npos; }, timeout_ms);
}

void DisplayProcess::send_signal(int signo) {
    if (m_pid > 0)
        kill(m_pid, signo);
}

ProcessResult DisplayProcess::wait(int timeout_ms) {
    // With 20000 ms, the kill comes after 20 s and draining goes on for at most 5 s more.
    long long end = host_ms() + timeout_ms;
    bool killed = false;
    while (m_outFd >= 0 || m_errFd >= 0) {
        if (host_ms() > end) {
            // A descendant may still hold the pipes after the kill.
            if (killed)
                break;
            send_signal(SIGKILL);
            killed = true;
            end = host_ms() + 5000;
        }
        pump(10);
    }
    reap(true);
    ProcessResult r;
    r.status = m_status;
    r.out = m_out;
    r.err = m_err;
    return r;
}

} // namespace vexor_test
