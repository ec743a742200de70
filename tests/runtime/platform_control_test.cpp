/*
 * Checks the process-wide platform services: the shutdown callback table, signal dispatch, the
 * version gate, frame pacing and the plain colour fill of the screen. Signals are passed straight
 * to the dispatcher and time comes from a virtual clock, so results do not depend on real delivery
 * or delays. State that outlives a test is either put back at its end or, for the shutdown table,
 * confined to a child process.
 */
#include "vexor_test.h"

#include "event_drv.h"
#include "platform_control.h"
#include "timer_drv.h"
#include "os/fbdev.h"

#include <csignal>
#include <cstdio>
#include <sys/mman.h>
#include <vector>

using namespace vexor_test;

namespace {

std::vector<int> g_order;
// A shutdown callback takes no argument, so each number needs a function of its own to show in
// g_order which one ran.
template <int N> void shutdown_step() {
    g_order.push_back(N);
}

// Turns the sequence 0, 1, 2 and so on into pointers to the matching functions, so that element i
// records i.
template <int... N> std::vector<PLATFORM_SHUTDOWN_FUNC_T> steps(std::integer_sequence<int, N...>) {
    return {shutdown_step<N>...};
}

} // namespace

// The table belongs to the process, and other modules (the EEPROM driver)
// register in it too: the test runs in a fresh copy of this program.
int check_a_fresh_shutdown_table() {
    // One function more than there are slots: with 20 slots these are numbers 0 to 20, and number
    // 20 is the one to be refused.
    auto all = steps(std::make_integer_sequence<int, PLATFORM_SHUTDOWN_SLOTS + 1>{});
    // The null callback must not use up a slot either, or the last of the registrations below
    // would fail.
    bool ok = PlatformShutdownRegisterCallback(nullptr) == 0;
    for (int i = 0; i < PLATFORM_SHUTDOWN_SLOTS; ++i)
        ok = ok && PlatformShutdownRegisterCallback(all[i]) == 1;
    ok = ok && PlatformShutdownRegisterCallback(all[PLATFORM_SHUTDOWN_SLOTS]) == 0;
    g_order.clear();
    DoPlatformShutdownCallbacks();
    std::vector<int> expected;
    for (int i = 0; i < PLATFORM_SHUTDOWN_SLOTS; ++i)
        expected.push_back(i);
    // Equality covers order, omissions and repeats at once; a wrongly stored extra callback would
    // show as a trailing 20.
    if (g_order != expected)
        ok = false;
    fprintf(stderr, "%s\n", ok ? "table as expected" : "table wrong");
    return ok ? 0 : 1;
}

TEST(PlatformShutdownTable, holds_twenty_callbacks_runs_them_in_order_and_refuses_the_twenty_first) {
    // The threadsafe style starts the program anew for the child. A plain fork would inherit
    // whatever earlier tests had registered.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(_exit(check_a_fresh_shutdown_table()), ::testing::ExitedWithCode(0), "table as expected");
}

namespace {
int g_ticks = 0;
std::vector<int> g_events;
void count_tick(void *) {
    ++g_ticks;
}
void record_event(EVENTID_T id) {
    g_events.push_back(id);
}
} // namespace

TEST(PlatformSignals, ticks_and_events_wait_for_the_application_and_sigterm_requests_exit_code_0) {
    ASSERT_EQ(timer_init(4), 1);
    ASSERT_EQ(timer_register(count_tick, nullptr, 10, 10), 1);
    event_register(record_event);
    g_ticks = 0;
    g_events.clear();

    PlatformSetVexorInitialised(0);
    // Signals that arrive before the application is ready are discarded, not queued: the counts
    // after the second round contain nothing from this one.
    for (int sig : {SIGALRM, SIGUSR1, SIGUSR2})
        PlatformSignalDispatch(sig);
    EXPECT_EQ(g_ticks, 0);
    EXPECT_TRUE(g_events.empty());

    PlatformSetVexorInitialised(1);
    for (int sig : {SIGALRM, SIGUSR2, SIGUSR1, SIGALRM})
        PlatformSignalDispatch(sig);
    EXPECT_EQ(g_ticks, 2);
    // SIGUSR2 was dispatched first, so its id 1 comes before the 0 of SIGUSR1.
    EXPECT_EQ(g_events, (std::vector<int>{1, 0}));
    PlatformSetVexorInitialised(0);
    event_register(nullptr);

    // A code other than 0 is set first, so that the 0 read after SIGTERM can only come from the
    // signal.
    SetPlatformExitCode(7);
    EXPECT_EQ(GetPlatformExitCode(), 7);
    PlatformSignalDispatch(SIGTERM);
    EXPECT_EQ(IsPlatformExitSignaled(), 1);
    EXPECT_EQ(GetPlatformExitCode(), 0);
}

TEST(PlatformStartup, runs_the_application_only_on_a_kernel_above_100_and_a_root_fs_above_99) {
    struct Case {
        // 101/100 is the lowest accepted pair; 100/120 and 110/99 each miss by one on one side,
        // which shows that both conditions must hold.
        int os, rootfs, ok;
    } cases[] = {{101, 100, 1}, {100, 120, 0}, {110, 99, 0}, {0, 0, 0}, {103, 120, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(PlatformSoftwareBaseOk(c.os, c.rootfs), c.ok) << c.os << "/" << c.rootfs;
}

namespace {
class FramePacingTest : public ::testing::Test {
  protected:
    // Sleeps move the virtual clock to their deadline at once.
    void SetUp() override { os_clock_use_virtual(1'000'000, true); }
    void TearDown() override { os_clock_use_real(); }
};
} // namespace

TEST_F(FramePacingTest, frames_start_25_ms_apart_and_a_slow_frame_is_followed_at_once) {
    // Work of each frame in microseconds -> when the next frame starts,
    // relative to the first frame's start.
    struct Case {
        uint64_t work_us, next_start_us;
    } frames[] = {
        {10'000, 25'000},                     // a short frame waits for the rest of its period
        {0, 50'000},       {40'000, 90'000},  // overran: no sleep, no catching up afterwards
        {24'999, 115'000}, {25'000, 140'000}, // exactly on time: no sleep
    };
    uint64_t origin = get_uptime_microseconds();
    uint64_t frame_start = origin;
    for (const Case &f : frames) {
        os_clock_advance_us(f.work_us);
        // The third frame starts at 50000 and works 40000, past its deadline of 75000, so the next
        // one starts at 90000. The deadline after that is 90000 + 25000 = 115000 and not 100000:
        // the period is counted anew from the late start. With 24999 of work, 1 us of sleep
        // remains.
        PlatformFrameWait(&frame_start);
        EXPECT_EQ(frame_start - origin, f.next_start_us) << "after " << f.work_us << " us of work";
        EXPECT_EQ(get_uptime_microseconds(), frame_start);
    }
}

namespace {
class LcdFillTest : public SimRootTest {
  protected:
    // Page 0 of the simulated framebuffer as 16-bit pixels.
    std::vector<uint16_t> page0() {
        std::string raw = read_file(root_path("/dev/fb0"));
        std::vector<uint16_t> px(320 * 240);
        // With a file shorter than a page the pixels stay 0, which matches neither fill colour.
        if (raw.size() >= px.size() * 2)
            memcpy(px.data(), raw.data(), px.size() * 2);
        return px;
    }
};
} // namespace

TEST_F(LcdFillTest, fills_the_whole_first_page_and_pans_back_to_it) {
    int fd = fbdev_open("/dev/fb0");
    ASSERT_GE(fd, 0);
    fb_var_screeninfo info{};
    ASSERT_EQ(fbdev_get_vscreeninfo(fd, &info), 0);
    // Shows the second page first, so that the offset of 0 read back later proves that the fill
    // panned.
    info.yoffset = 240;
    ASSERT_EQ(fbdev_pan_display(fd, &info), 0);
    fbdev_close(fd);

    _lcdFill(PLATFORM_TOO_OLD_RED);
    auto px = page0();
    EXPECT_EQ(std::count(px.begin(), px.end(), PLATFORM_TOO_OLD_RED), 320 * 240);
    std::string raw = read_file(root_path("/dev/fb0"));
    // The next check reads byte 153600, the first one behind page 0, so the file must reach beyond
    // it.
    ASSERT_GT(raw.size(), 320u * 240 * 2 + 1);
    EXPECT_EQ(raw[320 * 240 * 2], 0) << "the second page is not touched";

    fd = fbdev_open("/dev/fb0");
    ASSERT_EQ(fbdev_get_vscreeninfo(fd, &info), 0);
    fbdev_close(fd);
    EXPECT_EQ(info.yoffset, 0u);

    _lcdFill(PLATFORM_TOO_OLD_WHITE);
    px = page0();
    EXPECT_EQ(std::count(px.begin(), px.end(), PLATFORM_TOO_OLD_WHITE), 320 * 240);
}

TEST_F(LcdFillTest, leaves_a_screen_that_is_not_16_bits_deep_alone) {
    // Describes the screen before the fill opens it; at 8 bits per pixel the 16-bit colours would
    // not fit.
    write_file(root_path("/dev/fb0.info"),
               "xres 320\nyres 240\nxres_virtual 320\nyres_virtual 720\nbits_per_pixel 8\nyoffset 0\n");
    _lcdFill(PLATFORM_TOO_OLD_RED);
    std::string raw = read_file(root_path("/dev/fb0"));
    EXPECT_EQ(std::count(raw.begin(), raw.end(), '\0'), static_cast<long>(raw.size()));
}
