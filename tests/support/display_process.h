#pragma once
// Runs build/bin/Q5_Display (or another program of build/bin) as a child
// process in a simulator root, and collects what it prints.

#include "vexor_test.h"

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vexor_test {

class DisplayProcess {
  public:
    // The program runs with VEXOR_SIM_ROOT=root (none when root is empty:
    // the device) and the given variables on top of this process's
    // environment (without its VEXOR_SIM_ROOT and WATCHDOG_OFF, so every
    // test says what it wants), with args after the program's name. A
    // program without a slash is one of build/bin.
    explicit DisplayProcess(const std::string &root, std::map<std::string, std::string> env = {},
                            const std::string &program = "Q5_Display", std::vector<std::string> args = {});
    // A child still running is killed and reaped.
    ~DisplayProcess();
    DisplayProcess(const DisplayProcess &) = delete;
    DisplayProcess &operator=(const DisplayProcess &) = delete;

    // Starts the program (in dir when given). False when it could not be
    // started.
    bool start(const std::string &dir = "");
    // Reads output until standard output (or error) holds text, the program
    // ends or timeout_ms passes. True when the text arrived.
    bool wait_for_output(const std::string &text, int timeout_ms = 20000);
    bool wait_for_error(const std::string &text, int timeout_ms = 20000);
    // Calls done() between reads of output until it returns true, the
    // program ends or timeout_ms passes. True when done() held.
    template <typename F> bool wait_until(F done, int timeout_ms = 20000);
    void send_signal(int signo);
    // Collects what the program printed so far without waiting, so that it
    // never blocks on a full pipe while a test waits on another process.
    void collect() { pump(0); }
    // Waits for the end (killing the program after timeout_ms) and returns
    // its status and everything it printed.
    ProcessResult wait(int timeout_ms = 20000);
    bool running() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    const std::string &out() const { return m_out; }
    const std::string &err() const { return m_err; }

  private:
    // Reads what is waiting, for at most wait_ms. False once the child ended
    // and both streams are drained.
    bool pump(int wait_ms);
    bool reap(bool block);

    std::string m_root;
    std::map<std::string, std::string> m_env;
    std::string m_program;
    std::vector<std::string> m_args;
    pid_t m_pid = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    int m_status = -1;
    std::string m_out;
    std::string m_err;
};

// The command line that starts path with args: a program of build/bin goes
// through the emulator named by VEXOR_EMULATOR when one is (a cross build's
// tests), anything else is started as it is.
std::vector<std::string> child_command(const std::string &path, const std::vector<std::string> &args = {});
// The same for a shell command line: the start of one that runs path.
std::string shell_command(const std::string &path);

// Milliseconds of the host's monotonic clock: the bound of a process test's
// waits, never the subject of a test.
long long host_ms();

template <typename F> bool DisplayProcess::wait_until(F done, int timeout_ms) {
    long long end = host_ms() + timeout_ms;
    while (!done()) {
        if (host_ms() > end)
            return false;
        if (!pump(10) && !done())
            return false;
    }
    return true;
}

} // namespace vexor_test
