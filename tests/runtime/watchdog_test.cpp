/*
 * Tests the watchdog driver against a simulated device whose counters are read back from a state
 * file under the test's root directory. Most tests go through watchdog_init, watchdog_refresh and
 * watchdog_deinit; the last one calls the device layer directly. Opening arms the device and feeds
 * it once, and deinit disarms and closes it.
 */
#include "vexor_test.h"

#include "watchdog_drv.h"
#include "os/watchdog_dev.h"

#include <cerrno>
#include <cstdlib>
#include <linux/watchdog.h>
#include <map>
#include <sstream>

using namespace vexor_test;

namespace {

class WatchdogTest : public SimRootTest {
  protected:
    // The device is closed before the base class tears down, and the variable is removed so that
    // it cannot reach the next test in this process.
    void TearDown() override {
        watchdog_deinit();
        unsetenv("WATCHDOG_OFF");
        SimRootTest::TearDown();
    }
    // Reads "key number" pairs until one fails to parse. Indexing the map with an absent key gives
    // 0.
    std::map<std::string, unsigned long long> state() {
        std::map<std::string, unsigned long long> m;
        std::istringstream in(read_file(root_path("/dev/watchdog.state")));
        std::string key;
        unsigned long long v;
        while (in >> key >> v)
            m[key] = v;
        return m;
    }
};

} // namespace

TEST_F(WatchdogTest, is_armed_with_3_seconds_fed_each_refresh_and_disarmed_at_deinit) {
    watchdog_init();
    auto s = state();
    EXPECT_EQ(s["armed"], 1u);
    EXPECT_EQ(s["timeout_s"], 3u);
    EXPECT_EQ(s["feeds"], 1u) << "fed once when armed";

    for (int i = 0; i < 3; ++i) {
        // Just inside the 3 s timeout; the three refreshes add to the feed at arming, making 4.
        advance_ms(2'900);
        watchdog_refresh();
    }
    s = state();
    EXPECT_EQ(s["feeds"], 4u);
    EXPECT_EQ(s["last_feed_us"], os_clock_now_us());

    EXPECT_EQ(watchdog_deinit(), 0);
    EXPECT_EQ(state()["armed"], 0u);
    EXPECT_EQ(watchdog_deinit(), -1) << "nothing open any more";
    watchdog_refresh();
    EXPECT_EQ(state()["feeds"], 4u);
}

TEST_F(WatchdogTest, init_again_closes_the_open_watchdog_first) {
    watchdog_init();
    watchdog_init();
    EXPECT_EQ(state()["armed"], 1u) << "the second open did not fail as busy";
    EXPECT_EQ(watchdog_deinit(), 0);
}

TEST_F(WatchdogTest, watchdog_off_never_opens_the_device) {
    setenv("WATCHDOG_OFF", "", 1);
    watchdog_init();
    watchdog_refresh();
    EXPECT_FALSE(file_exists(root_path("/dev/watchdog")));
    EXPECT_EQ(watchdog_deinit(), -1);
}

TEST_F(WatchdogTest, the_stand_in_reports_a_watchdog_reset_once_and_is_open_only_once) {
    // Seeds the state before the first open: "reset" is the pending report that one start
    // consumes, "resets" the total that stays at 1.
    write_file(root_path("/dev/watchdog.state"), "armed 0\nresets 1\nreset 1\n");
    int fd = watchdog_dev_open("/dev/watchdog");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(watchdog_dev_open("/dev/watchdog"), -1);
    EXPECT_EQ(errno, EBUSY);
    int status = 0;
    ASSERT_EQ(watchdog_dev_get_bootstatus(fd, &status), 0);
    EXPECT_EQ(status, WDIOF_CARDRESET);
    // Writing "V" before closing is the Linux magic close, which disarms the watchdog instead of
    // leaving it running.
    EXPECT_EQ(watchdog_dev_write(fd, "V", 1), 1);
    EXPECT_EQ(watchdog_dev_close(fd), 0);

    fd = watchdog_dev_open("/dev/watchdog");
    ASSERT_GE(fd, 0);
    ASSERT_EQ(watchdog_dev_get_bootstatus(fd, &status), 0);
    EXPECT_EQ(status, 0) << "the start after the reset was a normal one";
    EXPECT_EQ(state()["resets"], 1u);
    watchdog_dev_write(fd, "V", 1);
    watchdog_dev_close(fd);
}
