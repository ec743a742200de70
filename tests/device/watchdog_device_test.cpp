// The watchdog on softdog: /dev/watchdog of a real kernel, which resets the
// machine when it is not fed.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "device_fixture.h"
#include "vexor_test.h"

using namespace vexor_device;

namespace {

TEST(WatchdogDevice, armed_at_three_seconds_fed_past_its_timeout_and_disarmed_at_exit) {
    Product product(true);
    ASSERT_TRUE(product.start()) << product.out() << product.err();
    EXPECT_EQ(watchdog_attribute("state"), "active");
    EXPECT_EQ(watchdog_attribute("timeout"), "3");
    // Twice the timeout: unfed, the machine would be reset meanwhile.
    EXPECT_FALSE(product.process().wait_until([&] { return !product.process().running(); }, 6000));
    EXPECT_EQ(product.stop(), 0) << product.err();
    EXPECT_EQ(watchdog_attribute("state"), "inactive");
}

// Run on its own as the rig's last step (scripts/rig-tests): it ends the
// machine. The rig checks the reset came within the timeout.
TEST(WatchdogReset, DISABLED_a_stopped_main_loop_resets_the_board) {
    Product product(true);
    ASSERT_TRUE(product.start()) << product.out() << product.err();
    ASSERT_EQ(watchdog_attribute("state"), "active");
    std::string uptime = vexor_test::read_file("/proc/uptime");
    printf("rig: main loop stopped at %s", uptime.substr(0, uptime.find(' ')).c_str());
    printf("\n");
    fflush(stdout);
    product.process().send_signal(SIGSTOP);
    product.process().wait_until([] { return false; }, 30000);
    ADD_FAILURE() << "no reset 30 s after the display stopped";
    product.process().send_signal(SIGCONT);
    product.stop();
}

} // namespace
