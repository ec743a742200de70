#pragma once
// What benchmarks that feed the decoder share: a frame from its bytes, and
// the process's standard output (the decoder's and the header's console
// lines) sent to /dev/null for a scope, as the product's log would go to a
// file.

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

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
