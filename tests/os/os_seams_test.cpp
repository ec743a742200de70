/*
 * Checks the layer between the program and the system: file paths, boot variables, the clock and
 * started programs. The file-based tests work in a simulated root that their fixture provides. The
 * clock tests switch the whole process to a virtual clock, move it by hand or by sleeping, and
 * switch back to the real one at the end. Signal settings belong to the process and its threads
 * too, so the last test puts them back before it judges the result.
 */
#include "vexor_test.h"

#include "os/os_program.h"
#include "os/os_system.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace vexor_test;

class OsSeamsTest : public SimRootTest {};

TEST_F(OsSeamsTest, platform_paths_are_placed_under_the_root) {
    EXPECT_EQ(os_path("/app/data/config"), m_root.path() + "/app/data/config");
    EXPECT_EQ(os_path("relative/file"), "relative/file");
    os_set_sim_root(nullptr);
    EXPECT_EQ(os_path("/app/data/config"), "/app/data/config");
    // Puts the root back, so that the rest of the fixture's work is again done under it.
    os_set_sim_root(m_root.path().c_str());
}

TEST_F(OsSeamsTest, a_fresh_root_has_a_software_base_new_enough_to_start) {
    char release[64];
    ASSERT_EQ(os_uname_release(release, sizeof release), 0);
    EXPECT_STREQ(release, "4.14.98-110");
    EXPECT_EQ(read_file(root_path("/etc/VERSION")), "120\n");
    EXPECT_EQ(read_file(root_path("/sys/uid/otp/id.bin")), std::string(16, '\0'));
}

TEST_F(OsSeamsTest, preparing_again_keeps_what_the_root_holds) {
    // Differs from the 120 of a fresh root, so a file written anew would show.
    ASSERT_TRUE(write_file(root_path("/etc/VERSION"), "42\n"));
    ASSERT_EQ(os_sim_prepare(), 0);
    EXPECT_EQ(read_file(root_path("/etc/VERSION")), "42\n");
}

TEST_F(OsSeamsTest, boot_loader_variables_round_trip) {
    char value[64];
    ASSERT_EQ(os_fw_printenv("version", value, sizeof value), 0);
    EXPECT_STREQ(value, "uboot_2019_04");
    EXPECT_EQ(os_fw_printenv("lcd_level", value, sizeof value), -1);
    ASSERT_EQ(os_fw_setenv("lcd_level", "7"), 0);
    // The second value must replace the first, and the unrelated version variable must survive
    // both writes.
    ASSERT_EQ(os_fw_setenv("lcd_level", "8"), 0);
    ASSERT_EQ(os_fw_printenv("lcd_level", value, sizeof value), 0);
    EXPECT_STREQ(value, "8");
    ASSERT_EQ(os_fw_printenv("version", value, sizeof value), 0);
    EXPECT_STREQ(value, "uboot_2019_04");
}

TEST_F(OsSeamsTest, a_variable_name_or_value_that_would_break_the_file_is_refused) {
    EXPECT_EQ(os_fw_setenv("a=b", "1"), -1);
    // The line break would start a second entry, here another value for version.
    EXPECT_EQ(os_fw_setenv("x", "1\nversion=evil"), -1);
    EXPECT_EQ(os_fw_setenv("", "1"), -1);
}

TEST(VirtualClock, a_sleeper_wakes_only_when_the_clock_passes_its_deadline) {
    os_clock_use_virtual(5'000'000);
    std::atomic<bool> started{false};
    std::atomic<bool> woke{false};
    std::atomic<uint64_t> slept_from{0};
    std::atomic<uint64_t> woke_at{0};
    std::thread sleeper([&] {
        slept_from = os_clock_now_us();
        started = true;
        os_clock_sleep_us(25'000);
        woke_at = os_clock_now_us();
        woke = true;
    });
    while (!started)
        std::this_thread::yield();
    // Keeps moving the clock until the thread reports back, since it may not be asleep yet when
    // started is set. The clock can therefore overshoot, and the check asks for at least 25 ms.
    while (!woke) {
        os_clock_advance_us(1'000);
        std::this_thread::yield();
    }
    sleeper.join();
    EXPECT_GE(woke_at - slept_from, 25'000u);
    os_clock_use_real();
}

TEST(VirtualClock, auto_advance_moves_the_clock_by_each_sleep) {
    // With auto-advance a sleep moves the clock itself, so one thread is enough: 25,000 plus 1,000
    // gives 26,000.
    os_clock_use_virtual(0, true);
    os_clock_sleep_us(25'000);
    os_clock_sleep_us(1'000);
    EXPECT_EQ(os_clock_now_us(), 26'000u);
    os_clock_use_real();
}

TEST(VirtualClock, a_poll_ends_when_its_descriptor_is_ready_or_the_clock_passes_its_deadline) {
    os_clock_use_virtual(5'000'000);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    // Minus two means still waiting, a value that poll never returns.
    std::atomic<int> result{-2};
    std::atomic<uint64_t> started_at{0}, ended_at{0};
    auto wait = [&](int64_t timeout_us) {
        result = -2;
        started_at = 0;
        // The timeout is captured by value because the thread outlives this call. A start time of
        // zero can mean not started, as the clock begins at 5,000,000.
        return std::thread([&, timeout_us] {
            started_at = os_clock_now_us();
            pollfd fd{p[0], POLLIN, 0};
            int r = os_clock_poll(&fd, 1, timeout_us);
            ended_at = os_clock_now_us();
            // Stored last, so whoever sees the result also finds the end time written.
            result = r;
        });
    };
    // Gives the other thread a limited number of turns, so a poll that goes on waiting yields
    // false instead of hanging the test.
    auto ended = [&](int looks) {
        for (int i = 0; i < looks && result == -2; i++)
            std::this_thread::yield();
        return result != -2;
    };

    std::thread t = wait(30'000);
    while (started_at == 0)
        std::this_thread::yield();
    while (!ended(1'000))
        os_clock_advance_us(1'000);
    t.join();
    EXPECT_EQ(result, 0);
    EXPECT_GE(ended_at - started_at, 30'000u) << "ended before its deadline";

    t = wait(-1); // no limit: only the descriptor ends it
    os_clock_advance_us(10'000'000);
    EXPECT_FALSE(ended(10'000));
    ASSERT_EQ(write(p[1], "x", 1), 1);
    EXPECT_TRUE(ended(2'000'000));
    t.join();
    EXPECT_EQ(result, 1);
    close(p[0]);
    close(p[1]);
    os_clock_use_real();
}

TEST(ProgramRun, a_program_starts_with_no_signal_blocked_or_ignored) {
    // As the display's threads run: the timer and user signals blocked for
    // the signal thread, a broken pipe ignored.
    sigset_t blocked, old;
    sigemptyset(&blocked);
    for (int sig : {SIGALRM, SIGTERM, SIGUSR1, SIGUSR2})
        sigaddset(&blocked, sig);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &old), 0);
    struct sigaction ignore = {}, old_pipe = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &old_pipe), 0);

    std::string status;
    // A blocked mask and ignored signals pass through fork and exec unless reset. Here cat prints
    // its own status, so the masks read are those of the started program.
    int rc = program_run({"cat", "/proc/self/status"}, [&](const char *d, size_t n) { status.append(d, n); });
    // Restored before the first check of the outcome, so a failure cannot leave later tests with
    // these settings.
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    sigaction(SIGPIPE, &old_pipe, nullptr);

    ASSERT_EQ(rc, 0);
    // Reads a mask of 16 hex digits, in which signal n is bit n-1: an ignored SIGPIPE, 13, would
    // show as 0x1000. The 3 skips the line break, colon and tab around the name. A missing line
    // gives all ones, which fails the checks.
    auto mask = [&](const char *name) {
        size_t at = status.find(std::string("\n") + name + ":\t");
        return at == std::string::npos ? ~0ull : std::stoull(status.substr(at + strlen(name) + 3, 16), nullptr, 16);
    };
    // The C library keeps two real-time signals of its own ignored.
    const unsigned long long classic = 0xFFFFFFFFull >> 1; // signals 1 to 31
    EXPECT_EQ(mask("SigBlk"), 0u) << status;
    EXPECT_EQ(mask("SigIgn") & classic, 0u) << status;
}
