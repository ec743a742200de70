/*
 * Checks the PWM driver and the attribute functions, using plain files under a simulator root in
 * place of sysfs. PwmTest starts with the channels exported and looks only at duty cycles, while
 * PwmChipTest starts with none and follows the export on first use. That set-up happens once per
 * process, so its tests run in fresh ones. The SysfsAttributeTest cases cover whole-value writes,
 * bounded reads and the messages printed on failure.
 */
#include "drivers_fixture.h"

#include "os/sysattr.h"
#include "pwm_drv.h"
#include "sysfs_attribute.h"

#include <unistd.h>

using namespace vexor_test;
using namespace drivers_test;

namespace {

class PwmTest : public SimRootTest {
  protected:
    void SetUp() override {
        SimRootTest::SetUp();
        for (unsigned ch : PWM_CHANNEL)
            pre_export_channel(ch);
    }
};

std::string captured_stdout() {
    // Text still in the stdio buffer has to reach the captured stream before the capture ends.
    // Each call needs a CaptureStdout of its own beforehand.
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

// A fresh root: the chip as the kernel shows it, no channel exported.
class PwmChipTest : public SimRootTest {};
// Adds no attributes to the root; each test creates the ones it needs.
class SysfsAttributeTest : public SimRootTest {};

} // namespace

TEST_F(PwmTest, duty_cycle_is_written_in_nanoseconds_of_the_period_and_clamped_to_full) {
    // The index selects an output and the channel is its number on the chip: 0, 1 and 2 map to 0,
    // 1 and 4. One step is 680000 / 10000 = 68 ns. Full duty also guards the arithmetic, since
    // 680000 * 10000 does not fit in 32 bits.
    struct Case {
        const char *name;
        unsigned index, duty;
        unsigned channel;
        const char *written;
    } cases[] = {
        {"above full counts as full", 2, 20000, 4, "680000"},
        {"buzzer tone", 0, 4980, 0, "338640"},
        {"full", 1, 10000, 1, "680000"},
        {"smallest step truncates", 1, 1, 1, "68"},
        {"off", 2, 0, 4, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pwm_set_dutycycle(c.index, c.duty);
        EXPECT_EQ(read_file(pwm_file(c.channel, "duty_cycle")), c.written);
    }
}

TEST_F(PwmTest, an_index_beyond_the_three_outputs_writes_nothing) {
    pwm_set_dutycycle(3, 5000);
    // The largest unsigned value, which would pass a bounds check made on a signed index, where it
    // reads as -1.
    pwm_set_dutycycle(~0u, 5000);
    for (unsigned ch : PWM_CHANNEL)
        EXPECT_EQ(read_file(pwm_file(ch, "duty_cycle")), "0\n");
    EXPECT_EQ(read_file(root_path("/sys/class/pwm/pwmchip0/export")), "");
}

TEST_F(PwmChipTest, first_use_of_a_channel_exports_it_and_sets_period_and_enable) {
    // Export, period and enable are written by the first call only. Emptying the export file
    // before the second call makes a repeated export visible.
    RUN_IN_FRESH_PROCESS({
        pwm_set_dutycycle(PWM_INDEX_LCD_BACKLIGHT, 5000);
        FRESH_CHECK(read_file(root_path("/sys/class/pwm/pwmchip0/export")) == "4");
        FRESH_CHECK(read_file(pwm_file(4, "period")) == "680000");
        FRESH_CHECK(read_file(pwm_file(4, "enable")) == "1");
        FRESH_CHECK(read_file(pwm_file(4, "duty_cycle")) == "340000");
        // Later writes only change the duty cycle.
        write_file(root_path("/sys/class/pwm/pwmchip0/export"), "");
        pwm_set_dutycycle(PWM_INDEX_LCD_BACKLIGHT, 10000);
        FRESH_CHECK(read_file(root_path("/sys/class/pwm/pwmchip0/export")).empty());
        FRESH_CHECK(read_file(pwm_file(4, "duty_cycle")) == "680000");
    });
}

TEST_F(PwmChipTest, a_channel_exported_before_keeps_its_period_and_is_not_exported_again) {
    // Period 123 and enable 0 differ from what the driver would set itself, so keeping them proves
    // they were left alone. The duty is still counted from 680000 ns: 2500 * 68 = 170000.
    RUN_IN_FRESH_PROCESS({
        pre_export_channel(1, "123\n");
        write_file(pwm_file(1, "enable"), "0\n");
        pwm_set_dutycycle(PWM_INDEX_KEYPAD_BACKLIGHT, 2500);
        FRESH_CHECK(read_file(root_path("/sys/class/pwm/pwmchip0/export")).empty());
        FRESH_CHECK(read_file(pwm_file(1, "period")) == "123\n");
        FRESH_CHECK(read_file(pwm_file(1, "enable")) == "0\n");
        FRESH_CHECK(read_file(pwm_file(1, "duty_cycle")) == "170000");
    });
}

TEST_F(SysfsAttributeTest, attributes_are_whole_values_and_reads_fit_the_buffer) {
    std::string path = "/sys/class/gpio/gpio7/value";
    write_file(root_path(path), "1234567\n");
    EXPECT_EQ(write_attribute(path.c_str(), "0"), 1);
    EXPECT_EQ(read_file(root_path(path)), "0") << "a shorter value replaces the longer one";

    write_file(root_path(path), "1234567\n");
    // Filled with x so that a missing terminator would show. Four bytes hold three characters and
    // the final null, and the shortened read still returns 1.
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(read_attribute(path.c_str(), small, sizeof small), 1);
    EXPECT_STREQ(small, "123");
    char big[32];
    EXPECT_EQ(read_attribute(path.c_str(), big, sizeof big), 1);
    // The newline in the file is passed on to the caller, not trimmed.
    EXPECT_STREQ(big, "1234567\n");
}

TEST_F(SysfsAttributeTest, attribute_failures_are_reported_with_their_paths) {
    // A full disk behind one attribute, a directory behind another.
    std::string full = "/sys/class/gpio/full";
    std::string dir = "/sys/class/gpio/dir";
    os_mkdirs(root_path(dir + "-target"));
    os_mkdirs(root_path("/sys/class/gpio"));
    // /dev/full can be opened but refuses every write, and a directory can be opened for reading
    // but not read. Both get past the open, so they reach the write and read errors and not the
    // open error.
    ASSERT_EQ(symlink("/dev/full", root_path(full).c_str()), 0);
    ASSERT_EQ(symlink(root_path(dir + "-target").c_str(), root_path(dir).c_str()), 0);

    struct Case {
        const char *name;
        bool write;
        std::string path;
        std::string message;
    } cases[] = {
        {"write to a missing attribute", true, "/sys/class/gpio/none",
         "Error opening attribute /sys/class/gpio/none!\n"},
        {"write that fails", true, full, "Error writing attribute /sys/class/gpio/full with value 1!\n"},
        {"read of a missing attribute", false, "/sys/class/gpio/none",
         "Error opening attribute /sys/class/gpio/none!\n"},
        {"read that fails", false, dir, "Error reading attribute /sys/class/gpio/dir!\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Old contents that a failed read must clear, so a caller who ignores the result sees an
        // empty string and not an earlier value.
        char dst[16] = "stale";
        ::testing::internal::CaptureStdout();
        int rc =
            c.write ? write_attribute(c.path.c_str(), "1") : read_attribute(c.path.c_str(), dst, sizeof dst);
        EXPECT_EQ(captured_stdout(), c.message);
        EXPECT_EQ(rc, 0);
        if (!c.write) {
            EXPECT_STREQ(dst, "");
        }
    }
    // Checked after the loop, once the write to the missing path has been tried.
    EXPECT_FALSE(file_exists(root_path("/sys/class/gpio/none"))) << "writing never creates an attribute";
}
