#pragma once
// What benchmarks that feed the decoder share: a frame from its bytes, the
// MCM simulator's traffic mix, and the process's standard output (the decoder's and the header's console
// lines) sent to /dev/null for a scope, as the product's log would go to a
// file.

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>
#include <vector>

#include "can_drv.h"

namespace bench_frames {

inline CAN_MSG_T make(uint32_t id, std::initializer_list<uint8_t> bytes) {
    CAN_MSG_T f;
    std::memset(&f, 0, sizeof f);
    f.id = id;
    for (uint8_t b : bytes)
        f.data[f.length++] = b;
    return f;
}

// The MCM simulator's frames in the proportions of one second (82 frames),
// the state frame leading with system_state.
inline std::vector<CAN_MSG_T> mcm_traffic_mix(uint8_t system_state) {
    std::vector<CAN_MSG_T> mix;
    auto add = [&](int count, CAN_MSG_T f) { mix.insert(mix.end(), count, f); };
    add(10, make(0x702, {system_state, 0x0B, 0, 80, 0x21, 0x70, 0x28, 0x40}));
    add(10, make(0x181, {0x03, 0x00}));
    add(10, make(0x381, {0, 0x80, 0x3B, 0x45, 0, 0, 0x48, 0x42}));
    add(2, make(0x281, {0, 0, 0x48, 0x42, 0, 0, 0x20, 0x42}));
    add(2, make(0x481, {0, 0, 0x40, 0x42}));
    add(20, make(0x201, {1, 0, 0, 0x20, 0x41}));
    add(10, make(0x18A, {1, 0, 0, 0xB0, 0x00}));
    add(10, make(0x28A, {0, 0xC8, 0, 0, 0x30, 0xF8, 0xFF, 0xFF}));
    add(1, make(0x198, {0, 0, 0, 0, 1, 0x10, 0x0E}));
    add(1, make(0x1EE, {0, 0x50, 0xC3, 0x47, 0, 0x24, 0x4E, 0x48}));
    add(1, make(0x2EE, {0, 0, 0x48, 0x41, 'A'}));
    add(1, make(0x664, {0x00, 0x60, 0}));
    add(1, make(0x667, {0x10, 0x0E, 0x01, 0x00}));
    add(1, make(0x182, {0}));
    add(1, make(0x282, {0, 0x00, 0x00, 0x00, 0x01}));
    return mix;
}

class QuietStdout {
  public:
    QuietStdout() {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, STDOUT_FILENO);
        close(null_fd);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }
    QuietStdout(const QuietStdout &) = delete;
    QuietStdout &operator=(const QuietStdout &) = delete;

  private:
    int m_saved;
};

} // namespace bench_frames
