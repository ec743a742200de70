#pragma once
// The processes vexor-sim starts: each in a process group of its own (so a
// Ctrl-C on the terminal reaches only vexor-sim, which stops them in order),
// ended with the parent should it die, restarted when it is meant to run
// for ever (the display, as its board would after a reset).

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

struct ChildSpec {
    std::string name;                       // shown in messages and /status
    std::string program;                    // path of the executable
    std::vector<std::string> args;          // without the program
    std::map<std::string, std::string> env; // set on top of ours
    std::vector<std::string> unset_env;     // removed from ours
    std::string cwd;                        // "" keeps ours
    bool restart = false;                   // start again after it ends
    bool quiet_stdin = true;                // /dev/null on standard input
    std::string log;                        // standard output and error appended here; "" keeps ours
};

struct ChildState {
    ChildSpec spec;
    pid_t pid = -1;
    uint64_t started_ms = 0;
    unsigned starts = 0;
    std::string last_exit; // "exited with status 0", "killed by signal 9"
    uint64_t restart_at_ms = 0;
    bool stopped = false; // ended and not to be restarted
};

class Supervisor {
  public:
    // Pause before a restart, so a program that dies at once does not spin.
    static constexpr uint64_t RESTART_DELAY_MS = 1000;
    // How long stop_all() waits for SIGTERM to work before SIGKILL.
    static constexpr uint64_t STOP_TIMEOUT_MS = 10000;

    Supervisor() = default;
    ~Supervisor();
    Supervisor(const Supervisor &) = delete;
    Supervisor &operator=(const Supervisor &) = delete;

    // Starts a child now. 0, or -1 with a message printed.
    int start(const ChildSpec &spec, uint64_t now_ms);
    // Reaps ended children (printing how they ended) and restarts those due.
    void tick(uint64_t now_ms);
    // SIGTERM to each running child by pid (in reverse order of starting),
    // waits for them and prints how each ended. The result is 0 when every
    // child ended with status 0 (or by that SIGTERM), 1 otherwise.
    int stop_all();

    const std::vector<ChildState> &children() const { return m_children; }
    // One line per event ("Q5_Display killed by signal 9, restarting"), the
    // newest last, numbered from 1 for the page to follow.
    const std::vector<std::pair<uint64_t, std::string>> &events() const { return m_events; }

    // "exited with status N" or "killed by signal N (NAME)".
    static std::string describe_status(int status);

  private:
    int spawn(ChildState &c, uint64_t now_ms);
    void note(const std::string &text);

    std::vector<ChildState> m_children;
    std::vector<std::pair<uint64_t, std::string>> m_events;
    uint64_t m_event_seq = 0;
    bool m_stopping = false;
};
