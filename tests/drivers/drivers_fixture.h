#pragma once
// Shared helpers of the driver tests: a simulator root whose PWM chip has its
// channels exported, and a way to run a scenario in a process of its own for
// behaviour that happens once per process (first use of a PWM channel, the
// first reading of the saved backlight level).

#include "vexor_test.h"

#include <cstdio>
#include <cstdlib>
#include <string>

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

// A check inside a fresh-process scenario: reports to standard error and
// ends the child with a failure.
#define FRESH_CHECK(cond)                                                                                    \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                         \
            exit(1);                                                                                         \
        }                                                                                                    \
    } while (0)

// Runs body in a freshly started copy of the test (so every driver's state
// is as at process start) and expects it to end with status 0.
#define RUN_IN_FRESH_PROCESS(body)                                                                           \
    do {                                                                                                     \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                                      \
        EXPECT_EXIT(                                                                                         \
            {                                                                                                \
                body;                                                                                        \
                exit(0);                                                                                     \
            },                                                                                               \
            ::testing::ExitedWithCode(0), "");                                                               \
    } while (0)

} // namespace drivers_test
