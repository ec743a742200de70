#pragma once
// The MCM's side of the display update: streams an archive to the display
// as start, data-line and end frames, one line in flight at a time, and
// follows the display's answers (resending from the expected line when it
// reports a wrong number).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "can_node.h"

// The checksum the POSIX cksum tool prints for data.
uint32_t update_cksum(const std::vector<uint8_t> &data);

// The exchange without any I/O: frames to send, answers to take.
class UpdateSender {
  public:
    explicit UpdateSender(std::vector<uint8_t> archive);

    enum class Phase { Start, Lines, End, Done, Failed };
    Phase phase() const { return m_phase; }

    // The frame to send now (the same frame again until it is answered).
    CANBUS_FRAME_T frame() const;
    // Takes a frame from the bus; frames that are not the awaited answer are
    // ignored. True when it moved the exchange on.
    bool answer(const CANBUS_FRAME_T &frame);

    // The display's installation result once Done; why the exchange stopped
    // once Failed.
    int result() const { return m_result; }
    const std::string &error() const { return m_error; }

    uint32_t lines_total() const { return m_lines; }
    uint32_t lines_acknowledged() const { return m_line; }
    uint32_t resends() const { return m_resends; }

  private:
    std::vector<uint8_t> m_archive;
    Phase m_phase = Phase::Start;
    uint32_t m_lines = 0;
    uint32_t m_line = 0; // index of the line in flight
    uint32_t m_resends = 0;
    int m_result = -1;
    std::string m_error;
};

struct UpdateSendOptions {
    int answer_timeout_ms = 200;                        // per line before it is sent again
    int end_timeout_ms = 120000;                        // checking and installing take a while
    int max_retries = 20;                               // of one frame without an answer
    std::function<void(const UpdateSender &)> progress; // after each answer
};

// Streams the archive over node. Returns the display's installation result
// (0 to 3), or -1 with the reason in *error.
int update_send(CanNode &node, const std::vector<uint8_t> &archive, const UpdateSendOptions &options,
                std::string *error);
