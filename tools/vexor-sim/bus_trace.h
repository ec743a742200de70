#pragma once
// The recent frames of the simulator's buses, heard by a node of our own on
// each port and kept in a ring with running sequence numbers, so the page
// can ask for "everything after N".

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "can_frame_text.h"

class BusTrace {
  public:
    // Frames kept; older ones are dropped.
    static constexpr size_t CAPACITY = 5000;
    // Lines handed out by one call of lines_since().
    static constexpr size_t MAX_LINES = 2000;

    BusTrace() = default;
    ~BusTrace();
    BusTrace(const BusTrace &) = delete;
    BusTrace &operator=(const BusTrace &) = delete;

    // Joins every port in ifnames and starts listening in a thread of its
    // own. The simulator root must be selected. 0, or -1 with the reason in
    // error() (no port could be joined).
    int start(const std::vector<std::string> &ifnames);
    void stop();
    const std::string &error() const { return m_error; }

    // Keeps one frame; the sequence number of the first is 1.
    void add(const CanLogEntry &entry);
    // The log lines (can-utils' log format, one per line) of the frames
    // after sequence number since, at most MAX_LINES of them; *next is
    // what to ask for next time.
    std::string lines_since(uint64_t since, uint64_t *next) const;

  private:
    mutable std::mutex m_mutex;
    std::deque<CanLogEntry> m_frames;
    uint64_t m_last_seq = 0; // of the newest frame in m_frames
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    int m_wake[2] = {-1, -1};
    std::string m_error;
};
