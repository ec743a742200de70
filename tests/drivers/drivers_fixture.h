#pragma once
// Shared helpers of the driver tests: a simulator root whose PWM chip has its
// channels exported, and a way to run a scenario in a process of its own for
// behaviour that happens once per process (first use of a PWM channel, the
// first reading of the saved backlight level).

#include "vexor_test.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace drivers_test {

// Host path of a PWM channel's attribute under the current root.
inline std::string pwm_file(unsigned channel, const char *attr) {
    return os_path("/sys/class/pwm/pwmchip0/pwm" + std::to_string(channel) + "/" + attr);
}

// Exports a channel the way the kernel leaves it after an earlier run.
inline void pre_export_channel(unsigned channel, const char *period = "680000\n") {
    vexor_test::write_file(pwm_file(channel, "period"), period);
    vexor_test::write_file(pwm_file(channel, "duty_cycle"), "0\n");
    vexor_test::write_file(pwm_file(channel, "enable"), "1\n");
}

// Replaces an attribute by a FIFO and keeps everything written to it, in
// order, so a test sees each value a driver wrote and not only the last.
class AttributeRecorder {
  public:
    // The recorder holds the FIFO open for reading and writing, so the
    // writers' opens never wait and nothing they write is dropped between
    // two of their opens; every write lands in the pipe before it returns.
    explicit AttributeRecorder(const std::string &host_path) : m_path(host_path) {
        unlink(m_path.c_str());
        if (mkfifo(m_path.c_str(), 0644) == 0)
            m_fd = open(m_path.c_str(), O_RDWR | O_NONBLOCK);
    }
    ~AttributeRecorder() { stop(); }
    bool ok() const { return m_fd >= 0; }
    // Everything written so far; ends the recording.
    std::string stop() {
        if (m_fd >= 0) {
            char buf[256];
            ssize_t n;
            while ((n = read(m_fd, buf, sizeof buf)) > 0)
                m_data.append(buf, static_cast<size_t>(n));
            close(m_fd);
            m_fd = -1;
        }
        return m_data;
    }

  private:
    std::string m_path;
    int m_fd = -1;
    std::string m_data;
};

// A check inside a fresh-process scenario: reports to standard error and
// ends the child with a failure. The child ends with _exit, as the product
// does: a worker the scenario started (the keypad reader) may still run, and
// static destructors would tear its state down under it.
#define FRESH_CHECK(cond)                                                                                    \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                         \
            fflush(nullptr);                                                                                 \
            _exit(1);                                                                                        \
        }                                                                                                    \
    } while (0)

// Runs body in a freshly started copy of the test (so every driver's state
// is as at process start) and expects it to end with status 0.
#define RUN_IN_FRESH_PROCESS(...)                                                                            \
    do {                                                                                                     \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                                      \
        auto fresh_body = [&] { __VA_ARGS__; };                                                              \
        EXPECT_EXIT(                                                                                         \
            {                                                                                                \
                fresh_body();                                                                                \
                fflush(nullptr);                                                                             \
                _exit(0);                                                                                    \
            },                                                                                               \
            ::testing::ExitedWithCode(0), "");                                                               \
    } while (0)

} // namespace drivers_test
