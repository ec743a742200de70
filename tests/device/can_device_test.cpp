// CAN on the board's controllers, with can-utils (and the MCM simulator on
// the real bus) as the display's peers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sodium.h>

#include "CANUpdate.h"
#include "UpdateSignature.h"
#include "can_update_sender.h"
#include "device_fixture.h"
#include "os/os_paths.h"
#include "vexor_test.h"

using namespace vexor_device;

namespace {

constexpr const char *HEARTBEAT = "764#05";

std::vector<double> heartbeat_times(const std::vector<LoggedFrame> &frames) {
    std::vector<double> t;
    for (const LoggedFrame &f : frames)
        if (f.frame == HEARTBEAT)
            t.push_back(f.time);
    return t;
}

// The frames other than the heartbeat sent before the second heartbeat.
std::set<std::string> startup_requests(const std::vector<LoggedFrame> &frames) {
    std::set<std::string> seen;
    int heartbeats = 0;
    for (const LoggedFrame &f : frames) {
        if (f.frame == HEARTBEAT && ++heartbeats == 2)
            break;
        if (f.frame != HEARTBEAT)
            seen.insert(f.frame);
    }
    return seen;
}

std::string dump_text(const std::vector<LoggedFrame> &frames) {
    std::string text;
    for (const LoggedFrame &f : frames)
        text += std::to_string(f.time) + " " + f.frame + "\n";
    return text;
}

size_t count_of(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// What the display sends from its start until a number of heartbeats have
// gone out, recorded by a candump started before it (device or simulator).
std::vector<LoggedFrame> record_start(DisplayProcess &display, DisplayProcess &dump, size_t heartbeats,
                                      const std::string &dir = "") {
    EXPECT_TRUE(dump.start());
    EXPECT_TRUE(display.start(dir));
    EXPECT_TRUE(display.wait_until(
        [&] {
            dump.collect();
            return count_of(dump.out(), HEARTBEAT) >= heartbeats;
        },
        60000))
        << dump.out() << dump.err();
    dump.send_signal(SIGTERM);
    ProcessResult r = dump.wait();
    return parse_candump_log(r.out);
}

TEST(CanDevice, candump_sees_the_heartbeat_every_half_second_and_the_simulators_start_up_requests) {
    Product product;
    auto dump = tool("candump", {"-L", PEER_PORT});
    std::vector<LoggedFrame> frames = record_start(product.process(), *dump, 8, product.dir());
    EXPECT_NE(product.out().find("CAN status:0"), std::string::npos) << product.out();

    std::vector<double> t = heartbeat_times(frames);
    ASSERT_GE(t.size(), 8u);
    std::vector<double> gaps;
    for (size_t i = 1; i < t.size(); ++i)
        gaps.push_back(t[i] - t[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    // Due from 500 ms on and sent in the next frame: never early, late by a
    // frame (25 ms on the board, a good deal more in an emulated machine on
    // a busy host).
    EXPECT_GE(gaps.front(), 0.48) << dump_text(frames);
    EXPECT_LT(gaps[gaps.size() / 2], 0.75) << dump_text(frames);
    EXPECT_LT(gaps.back(), 1.0) << dump_text(frames);
    for (const LoggedFrame &f : frames)
        EXPECT_EQ(f.ifname, PEER_PORT);

    // The same program in the simulator sends the same start-up requests.
    vexor_test::ScratchDir sim;
    // Filled as the display would, so the dump can join its bus first.
    os_set_sim_root(sim.path().c_str());
    ASSERT_EQ(os_sim_prepare(), 0);
    os_set_sim_root(nullptr);
    DisplayProcess simulated(sim.path(), {{"WATCHDOG_OFF", "1"}});
    auto sim_dump = tool("vexor-candump", {"--root", sim.path(), "-L", "can0"});
    std::set<std::string> expected = startup_requests(record_start(simulated, *sim_dump, 2));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(startup_requests(frames), expected);
    EXPECT_EQ(product.stop(), 0) << product.err();
}

TEST(CanDevice, frames_from_cansend_reach_the_decoder) {
    Product product;
    ASSERT_TRUE(product.start()) << product.out() << product.err();
    struct Case {
        const char *frame;
        const char *line;
    } const cases[] = {
        // Active errors, page 0: byte 1 bit 0 is code 0x100.
        {"182#0001000000000000", "i:0, j: 1 ,index:0 , pos100, type :1\ndata: 1\n"},
        // Active warnings, page 0: byte 2 bit 2 is code 0x20a.
        {"282#0000040000000000", "i:2, j: 2 ,index:0 , pos20a, type :2\ndata: 4\n"},
    };
    for (const Case &c : cases) {
        std::string out;
        ASSERT_EQ(run("cansend", {PEER_PORT, c.frame}, &out), 0) << out;
        EXPECT_TRUE(product.process().wait_for_output(c.line, 20000)) << c.frame << "\n" << product.out();
    }
    EXPECT_EQ(product.stop(), 0);
}

TEST(CanDevice, canplayer_replays_a_simulator_trace_into_the_decoder) {
    // Recorded in the simulator: the MCM simulator with one warning active.
    vexor_test::ScratchDir sim;
    DisplayProcess mcm(sim.path(), {}, "vexor-mcm-sim");
    ASSERT_TRUE(mcm.start());
    ASSERT_TRUE(mcm.wait_for_output("vexor-mcm-sim: on can0")) << mcm.err();
    std::string reply;
    ASSERT_EQ(run("vexor-mcm-sim", {"--root", sim.path(), "--command", "warning 0x218 on"}, &reply), 0) << reply;
    auto dump = tool("vexor-candump", {"--root", sim.path(), "-L", "can0"});
    ASSERT_TRUE(dump->start());
    ASSERT_TRUE(dump->wait_until(
        [&] {
            mcm.collect();
            return count_of(dump->out(), "can0 282#") >= 2;
        },
        30000))
        << dump->out();
    dump->send_signal(SIGTERM);
    std::string trace = dump->wait().out;
    mcm.send_signal(SIGTERM);
    mcm.wait();
    ASSERT_TRUE(vexor_test::write_file(sim.path() + "/trace.log", trace));

    Product product;
    ASSERT_TRUE(product.start()) << product.out() << product.err();
    std::string out;
    // Played at its own pace on can0 itself: its bursts (a dozen frames at
    // one instant) overflow the emulated controller's receive FIFO when the
    // guest is slow, where a real bus spaces frames 0.5 ms apart. The
    // display's socket reads them as it reads any frame of its port.
    ASSERT_EQ(run("canplayer", {"-I", sim.path() + "/trace.log"}, &out), 0) << out;
    // Warning 0x218: page 0, byte 4, bit 0.
    if (!product.process().wait_for_output("i:0, j: 4 ,index:0 , pos218, type :2\n", 20000)) {
        std::string link;
        for (const char *port : {"can0", PEER_PORT}) {
            std::string one;
            run("/sbin/ip", {"-s", "-d", "link", "show", port}, &one);
            link += one;
        }
        ADD_FAILURE() << "the decoder never reported warning 0x218\n" << link << trace << product.out();
    }
    EXPECT_EQ(product.stop(), 0);
}

TEST(CanDevice, the_mcm_simulator_on_the_real_bus_installs_a_display_update) {
    vexor_test::ScratchDir scratch;
    std::string program = "#!/bin/sh\necho new display program\n";
    std::vector<uint8_t> bytes(program.begin(), program.end());
    ASSERT_TRUE(vexor_test::write_file(scratch.file("src/Q5_Display"), program));
    ASSERT_TRUE(vexor_test::write_file(scratch.file("src/cksum.txt"), std::to_string(update_cksum(bytes)) + "\n"));
    std::string archive = scratch.file("Q5_Display.tar.bz2");
    ASSERT_EQ(run("/bin/tar", {"-cjf", archive, "-C", scratch.file("src"), "Q5_Display", "cksum.txt"}), 0);

    // The display holds the public key of the key the archive is signed with.
    uint8_t seed[UPDATE_KEY_SIZE], pub[UPDATE_KEY_SIZE], secret[crypto_sign_SECRETKEYBYTES];
    memset(seed, 7, sizeof seed);
    ASSERT_EQ(crypto_sign_seed_keypair(pub, secret, seed), 0);
    ASSERT_TRUE(vexor_test::write_file(scratch.file("update-key.pem"), UpdateSignature_SecretKeyPem(seed)));
    ASSERT_TRUE(vexor_test::write_file(CANUPDATE_KEY_FILE, UpdateSignature_PublicKeyPem(pub)));

    Product product;
    ASSERT_TRUE(product.start()) << product.out() << product.err();
    std::string running = vexor_test::read_file(product.dir() + "/Q5_Display");
    std::string out;
    EXPECT_EQ(run("vexor-mcm-sim",
                  {"--real-bus", "--sign-key", scratch.file("update-key.pem"), "--send-update", archive}, &out),
              0)
        << out << product.out();
    EXPECT_EQ(vexor_test::read_file(product.dir() + "/Q5_Display").substr(0, 200), program);
    EXPECT_TRUE(vexor_test::read_file("/app/Q5_Display-old") == running) << "the previous program is kept";
    EXPECT_EQ(product.stop(), 0) << product.err();
}

TEST(CanDevice, bus_statistics_are_read_from_the_interface) {
    Product product;
    ASSERT_TRUE(product.start()) << product.out() << product.err();
    auto trace = tool("strace", {"-f", "-e", "trace=openat", "-p", std::to_string(product.process().pid())});
    ASSERT_TRUE(trace->start());
    const char *counters[] = {"rx_bytes", "rx_packets", "rx_errors", "tx_bytes",
                              "tx_packets", "tx_errors", "collisions"};
    auto all_opened = [&] {
        product.process().collect();
        for (const char *c : counters)
            if (trace->err().find(std::string("/sys/class/net/can0/statistics/") + c) == std::string::npos)
                return false;
        return true;
    };
    EXPECT_TRUE(trace->wait_until(all_opened, 30000)) << trace->err();
    trace->send_signal(SIGINT);
    trace->wait();
    // The heartbeats it sent are counted by the controller it reads.
    EXPECT_GT(std::stoll(vexor_test::read_file("/sys/class/net/can0/statistics/tx_packets")), 0);
    EXPECT_EQ(product.stop(), 0);
}

} // namespace
