#pragma once
// Peers on the serial line for the IO tests: a pseudo-terminal the test
// holds itself, and the board simulator as a child process.

#include <string>
#include <sys/types.h>
#include <vector>

namespace io_test {

// A pseudo-terminal whose device side is linked as ROOT/dev/ttySP<port> of
// the selected simulator root. The test reads and writes the other end.
class PtyPeer {
  public:
    explicit PtyPeer(unsigned port = 2);
    ~PtyPeer();
    PtyPeer(const PtyPeer &) = delete;
    PtyPeer &operator=(const PtyPeer &) = delete;

    bool ok() const { return m_master >= 0; }
    // The device's path, to inspect its terminal settings.
    const std::string &slave_name() const { return m_slaveName; }
    void write(const std::string &bytes);
    // Everything the device side has written so far (does not wait).
    std::string read_all();

  private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slaveName;
    std::string m_link;
};

// vexor-ioboard-sim on ROOT (the selected simulator root), started with
// the given options and ended with SIGTERM.
class BoardSim {
  public:
    explicit BoardSim(const std::vector<std::string> &options);
    ~BoardSim();
    BoardSim(const BoardSim &) = delete;
    BoardSim &operator=(const BoardSim &) = delete;

    // True once the simulator has linked its port (waits a bounded time).
    bool ready() const { return m_ready; }
    // Sentences the board received, one a line (the --log file).
    std::vector<std::string> received() const;
    std::string log_path() const { return m_log; }
    void stop();

  private:
    pid_t m_pid = -1;
    bool m_ready = false;
    std::string m_log;
};

// Polls cond every few milliseconds for at most limit_ms of real time.
template <typename F> bool wait_until(F cond, int limit_ms = 20000);
bool wait_until_impl(bool (*cond)(void *), void *ctx, int limit_ms);
template <typename F> bool wait_until(F cond, int limit_ms) {
    return wait_until_impl([](void *c) { return (*static_cast<F *>(c))(); }, &cond, limit_ms);
}

// The checksummed line of a sentence text: text "*" CC CR.
std::string sentence(const std::string &text);

} // namespace io_test
