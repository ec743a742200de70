/*
 * Runs the display as a separate process on a scratch root directory and judges it from outside,
 * by its output, its exit status and the simulated device files under that root. A test starts the
 * process, waits for a visible sign such as the banner or a full page of one colour, and only then
 * sends a signal or rewrites a device file. The final wait() collects the status and the complete
 * output, on which the closing checks rest.
 */
#include "display_process.h"

#include <csignal>
#include <cstring>
#include <sstream>
#include <vector>

using namespace vexor_test;

namespace {

const char *const kBanner = "Talon Q5 STARTER APP";
constexpr size_t kPagePixels = 320 * 240;

// True when the first page of the simulated framebuffer is all one colour.
bool page0_is(const std::string &root, uint16_t colour) {
    std::string raw = read_file(root + "/dev/fb0");
    // A file shorter than one page of 153600 bytes counts as a plain no, so callers can poll while
    // the display is still drawing its first picture.
    if (raw.size() < kPagePixels * 2)
        return false;
    std::vector<uint16_t> px(kPagePixels);
    memcpy(px.data(), raw.data(), kPagePixels * 2);
    for (uint16_t p : px) {
        if (p != colour)
            return false;
    }
    return true;
}

std::string watchdog_state(const std::string &root) {
    return read_file(root + "/dev/watchdog.state");
}

// Reads the decimal number behind "feeds " in the watchdog state, the 6 being the length of that
// word and its space. Without the word the count is 0, so only differences between two readings
// are used.
unsigned long feeds(const std::string &root) {
    std::string s = watchdog_state(root);
    size_t at = s.find("feeds ");
    return at == std::string::npos ? 0 : strtoul(s.c_str() + at + 6, nullptr, 10);
}

} // namespace

TEST(DisplayProcessTest, starts_in_a_missing_root_reports_the_platform_and_ends_cleanly_on_sigterm) {
    ScratchDir scratch;
    // Nothing here creates this directory, so the files checked below must come from the start-up
    // itself.
    std::string root = scratch.file("root");
    DisplayProcess display(root);
    ASSERT_TRUE(display.start());
    ASSERT_TRUE(display.wait_for_output(kBanner)) << display.out() << display.err();

    std::string out = display.out();
    // The IO board's probe reports before the platform does.
    EXPECT_NE(out.find("Hardware: Vexor-L1\nBootloader Version: 2019\nKernel Version: 110\n"
                       "RootFS Version: 120\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("I/O Board Failed!!\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nOS Memory: Total "), std::string::npos) << out;
    // Both texts are known to be present by now, so this compares real positions and not npos.
    EXPECT_LT(out.find("RootFS Version:"), out.find(kBanner));

    for (const char *f : {"/etc/VERSION", "/etc/fw_env", "/proc/sys/kernel/osrelease", "/sys/uid/otp/id.bin"})
        EXPECT_TRUE(file_exists(root + f)) << f;
    EXPECT_TRUE(file_exists(root + "/work"));
    EXPECT_NE(watchdog_state(root).find("armed 1\ntimeout_s 3\n"), std::string::npos) << watchdog_state(root);

    display.send_signal(SIGTERM);
    ProcessResult r = display.wait();
    // Status 0 shows that SIGTERM was handled and led to a normal exit; death by the signal would
    // not give 0.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Shutdown...\n"), std::string::npos) << r.out;
    EXPECT_NE(watchdog_state(root).find("armed 0\n"), std::string::npos) << "disarmed at shutdown";
}

TEST(DisplayProcessTest, a_software_base_too_old_blinks_red_and_white_until_sigterm) {
    ScratchDir root;
    // 99 is the highest root file system version that is still refused.
    write_file(root.file("etc/VERSION"), "99\n");
    DisplayProcess display(root.path());
    ASSERT_TRUE(display.start());
    // In 5-6-5 pixels 0xF800 is full red and 0xFFFF is white. A half-drawn page matches neither
    // and the polling goes on. Waiting for red a second time proves that the colours alternate,
    // not merely that each was shown once.
    ASSERT_TRUE(display.wait_until([&] { return page0_is(root.path(), 0xF800); })) << display.out();
    ASSERT_TRUE(display.wait_until([&] { return page0_is(root.path(), 0xFFFF); })) << display.out();
    ASSERT_TRUE(display.wait_until([&] { return page0_is(root.path(), 0xF800); })) << "and red again";

    display.send_signal(SIGTERM);
    ProcessResult r = display.wait();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("RootFS Version: 99\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Shutdown...\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(kBanner), std::string::npos) << "the application never starts";
    EXPECT_FALSE(file_exists(root.file("dev/watchdog"))) << "nor does its watchdog";
}

TEST(DisplayProcessTest, a_watchdog_no_longer_fed_resets_the_board) {
    ScratchDir root;
    DisplayProcess display(root.path());
    ASSERT_TRUE(display.start());
    ASSERT_TRUE(display.wait_for_output(kBanner)) << display.err();
    // Shortened only once frames run, so a slow start-up (sanitizer builds, a
    // loaded machine building the user interface after the banner) keeps the
    // real 3 seconds. Fed every frame, the display outlives the shorter
    // timeout: 60 feeds are 1.5 s of frames.
    unsigned long started = feeds(root.path());
    ASSERT_TRUE(display.wait_until([&] { return feeds(root.path()) >= started + 10; })) << display.err();
    write_file(root.file("dev/watchdog.conf"), "timeout_ms 1000\n");
    // Counted afresh after the timeout changed, so that all 60 feeds fall under the shorter limit.
    unsigned long fed = feeds(root.path());
    ASSERT_TRUE(display.wait_until([&] { return feeds(root.path()) >= fed + 60; })) << display.err();
    ASSERT_TRUE(display.running());
    EXPECT_EQ(display.err().find("board reset"), std::string::npos) << display.err();

    write_file(root.file("dev/watchdog.conf"), "timeout_ms 1000\ndrop_feeds 1\n");
    ProcessResult r = display.wait();
    // The test sends no signal here: 128 + 9 = 137 is the usual status for a process ended by
    // SIGKILL, which stands for the board reset.
    EXPECT_EQ(r.status, 128 + SIGKILL);
    EXPECT_NE(r.err.find("watchdog: not fed for "), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Shutdown..."), std::string::npos) << "a reset runs no shutdown";
    EXPECT_NE(watchdog_state(root.path()).find("reset 1\n"), std::string::npos)
        << watchdog_state(root.path());
}

TEST(DisplayProcessTest, watchdog_off_runs_without_the_watchdog) {
    ScratchDir root;
    DisplayProcess display(root.path(), {{"WATCHDOG_OFF", "1"}});
    ASSERT_TRUE(display.start());
    ASSERT_TRUE(display.wait_for_output(kBanner)) << display.err();
    display.send_signal(SIGTERM);
    ProcessResult r = display.wait();
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(file_exists(root.file("dev/watchdog")));
}
