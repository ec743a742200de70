// The display program with the board simulator on its serial port.

#include <csignal>

#include "display_process.h"
#include "io_test_support.h"

using namespace vexor_test;

namespace {

class IoBoardProcessTest : public ::testing::Test {
  protected:
    // The display and the board simulator are separate processes, so this process must run on the
    // real clock too. The root set here is the one handed to the display.
    void SetUp() override {
        os_clock_use_real();
        os_set_sim_root(m_root.path().c_str());
        ASSERT_EQ(os_sim_prepare(), 0);
    }
    void TearDown() override { os_set_sim_root(nullptr); }
    std::string watchdog_state() const { return read_file(m_root.file("dev/watchdog.state")); }
    ScratchDir m_root;
};

TEST_F(IoBoardProcessTest, a_dead_board_costs_long_probes_but_the_watchdog_stays_fed) {
    io_test::BoardSim sim({"--silent"});
    ASSERT_TRUE(sim.ready());
    DisplayProcess display(m_root.path());
    ASSERT_TRUE(display.start());
    // Start-up has to get past the failed board and reach its banner. The minute's limit leaves
    // room for the slow probes.
    ASSERT_TRUE(display.wait_for_output("Talon Q5 STARTER APP", 60000)) << display.out() << display.err();
    EXPECT_NE(display.out().find("I/O Board: Timeout receiving data!\n"), std::string::npos);
    EXPECT_NE(display.out().find("I/O Board Failed!!\n"), std::string::npos);
    display.send_signal(SIGTERM);
    ProcessResult r = display.wait();
    EXPECT_EQ(r.status, 0) << r.err;
    // Read after the display has exited, so it covers the whole run: no reset happened during the
    // long waits.
    EXPECT_NE(watchdog_state().find("resets 0\n"), std::string::npos) << watchdog_state();
}

TEST_F(IoBoardProcessTest, the_display_brings_a_board_into_streaming) {
    io_test::BoardSim sim({"--app-version", "1"});
    ASSERT_TRUE(sim.ready());
    DisplayProcess display(m_root.path());
    ASSERT_TRUE(display.start());
    ASSERT_TRUE(
        display.wait_for_output("I/O Board: Init - Bootloader v3, Application v1, Hardware 0x00\n", 60000))
        << display.out();
    // Polled because the streaming request goes out at some point after the version line is
    // printed. Testing for an empty log first is required before looking at its last entry.
    ASSERT_TRUE(display.wait_until([&] {
        std::vector<std::string> got = sim.received();
        return !got.empty() && got.back() == "$T,0";
    }));
    EXPECT_EQ(display.out().find("I/O Board Failed!!"), std::string::npos);
    display.send_signal(SIGTERM);
    EXPECT_EQ(display.wait().status, 0);
}

} // namespace
