/*
 * Tests the display's side of the link against the simulator program, which runs as a child
 * process on the same virtual bus. Commands go to the simulator through short-lived processes of
 * the same program, or in one test straight over its socket. The effect comes back as CAN frames,
 * which wait_for() takes from port 0 and decodes until a condition on the shared state holds.
 * Nothing else decodes here, so the state stands still outside wait_for(). Time is real, so the
 * tests wait for a condition with a limit rather than for a fixed moment.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include "AdminActions.h"
#include "CANUpdate.h"
#include "display_process.h"
#include "link_fixtures.h"

// POSIX leaves this declaration to the program. It passes the test's environment on to the
// children.
extern char **environ;

namespace {

const std::string SIM = std::string(VEXOR_BIN_DIR) + "/vexor-mcm-sim";

// The display's side against a running simulator on one virtual bus. Runs
// on the real clock: the simulator is another process.
class McmSim : public ::testing::Test {
  protected:
    // The root is set before the bus is opened, and the child is given the same path, which is how
    // the two processes meet. Port 0 is open before the simulator starts, so its first frames find
    // a listener.
    void SetUp() override {
        os_set_sim_root(m_root.path().c_str());
        ASSERT_EQ(os_sim_prepare(), 0);
        link_test::reset_vehicle_state();
        link_test::clear_sets();
        ASSERT_EQ(can_open(0), 0);
        m_pid = spawn({SIM, "--root", m_root.path(), "--admin-delay", "300"});
        ASSERT_GT(m_pid, 0);
        // Up once its command socket answers.
        ASSERT_TRUE(wait_for([&] {
            // The file is looked for first, which saves starting a process on each try. The file
            // alone does not prove that anyone answers, so a harmless command has to succeed as
            // well.
            return vexor_test::file_exists(m_root.file("mcm-sim.sock")) &&
                   run({SIM, "--root", m_root.path(), "--command", "help"}) == 0;
        }));
    }
    void TearDown() override {
        // After a failed start the pid is -1, and kill() with -1 would signal every process this
        // user may signal.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
            // The simulator has to catch SIGTERM and end with status 0; being killed by the signal
            // counts as a failure.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        can_close(0);
        link_test::clear_sets();
        os_set_sim_root(nullptr);
    }

    static pid_t spawn(const std::vector<std::string> &args, bool quiet = true) {
        std::vector<std::string> command =
            vexor_test::child_command(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
        // Holds pointers into the strings of command, so command must stay alive and unchanged
        // until the spawn is done. The null at the end marks the end of the list.
        std::vector<char *> argv;
        for (const std::string &a : command)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The error output is left as it is, so the child's complaints still show up in the test
        // log.
        if (quiet) {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        }
        pid_t pid = -1;
        // posix_spawn() returns an error number instead of setting the pid, so the pid is set to
        // -1 here for the callers to test.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    // Waits for the child to end. Gives its exit status, 128 plus the signal number if a signal
    // ended it, as shells do, or -1 if it could not be started or waited for.
    static int run(const std::vector<std::string> &args) {
        pid_t pid = spawn(args);
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Returns 0 when the simulator accepts the line; the tests of bad commands look for anything
    // else.
    int command(const std::string &line) { return run({SIM, "--root", m_root.path(), "--command", line}); }

    // Decodes what the bus carries until done() holds; at most 10 s (sanitizer builds run slowly). Like a
    // screen, asks again (again()) every 250 ms while the answer is missing:
    // a frame can be lost while this process was busy elsewhere.
    bool wait_for(const std::function<bool()> &done, const std::function<void()> &again = nullptr) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Due at once, so the first request goes out before any waiting.
        auto next_ask = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < deadline) {
            if (again && std::chrono::steady_clock::now() >= next_ask) {
                again();
                next_ask += std::chrono::milliseconds(250);
            }
            // Checked after every frame: a passing value (an admin progress
            // report) may be overwritten by the next frame in the queue.
            CAN_MSG_T f;
            // Checked before the first frame is taken, so a condition that already holds returns
            // at once and leaves the queue alone.
            bool held = done();
            // Decoding prints, so the output is held back around it. The test library allows one
            // stdout capture at a time, so a condition passed in must not start its own.
            testing::internal::CaptureStdout();
            while (!held && can_receive_message(0, &f) == 0) {
                canReceiveInterpret(0, &f);
                held = done();
            }
            testing::internal::GetCapturedStdout();
            if (held)
                return true;
            std::this_thread::yield();
        }
        return false;
    }
    // Holds the state lock just while the getter runs and returns a copy of the value. Callers
    // have to name T, since it cannot be worked out from a lambda.
    template <typename T> T read(T (*get)(CANUpdateInfoObj *)) {
        CANCommsGuard guard;
        return get(findCANCommunicator());
    }

    vexor_test::ScratchDir m_root;
    pid_t m_pid = -1;
};

TEST_F(McmSim, the_boat_model_feeds_the_vehicle_state) {
    // State 4 and a charge of 80 come from the simulator's own start-up; no command has been sent
    // yet.
    EXPECT_TRUE(wait_for([&] { return read<int>([](auto *s) -> int { return s->system_state; }) == 4; }));
    EXPECT_TRUE(wait_for([&] { return read<int>([](auto *s) -> int { return s->battery->soc; }) == 80; }));
    EXPECT_TRUE(wait_for([&] { return read<float>([](auto *s) { return s->battery->voltage; }) > 40.0f; }));
    EXPECT_EQ(command("state 2"), 0);
    EXPECT_EQ(command("throttle 80"), 0);
    EXPECT_TRUE(wait_for([&] { return read<int>([](auto *s) -> int { return s->system_state; }) == 2; }));
    EXPECT_TRUE(wait_for([&] { return read<float>([](auto *s) { return s->esc->motor_speed; }) > 100.0f; }));
    // Current drawn from the battery is negative, so with the throttle open the sign has to turn.
    EXPECT_TRUE(
        wait_for([&] { return read<int>([](auto *s) -> int { return s->battery->current_ma; }) < 0; }));
    EXPECT_TRUE(
        wait_for([&] { return read<int>([](auto *s) -> int { return s->gps->gps_status; }) == 'A'; }));
    // The reply decides the exit status: a state out of range and an unknown word must both be
    // refused.
    EXPECT_NE(command("state 9"), 0);
    EXPECT_NE(command("no-such-command"), 0);
}

TEST_F(McmSim, answers_every_request) {
    EXPECT_EQ(command("throttle -50"), 0);
    EXPECT_TRUE(wait_for(
        [&] {
            // The answers arrive in separate frames, so all four are tested under one lock and the
            // requests are repeated until the last one is there.
            CANCommsGuard guard;
            CANUpdateInfoObj *s = findCANCommunicator();
            return s->mcm_firmware_version == "v2.4.1-17" && s->mcm_log_version == "12345" &&
                   s->drive_firmware_version == "v1.12.1" && s->drive_config_crc == 0xBEEF;
        },
        [] {
            requestMCMVersions();
            requestLogVersion();
            requestEmDriveFirmwareVersion();
        }));
    EXPECT_TRUE(wait_for(
        [&] {
            CANCommsGuard guard;
            ThrottleInfo *t = findCANCommunicator()->throttle;
            // Comparing floats exactly works here, because 1750 and -0.5 have exact binary forms.
            // The -0.5 is the throttle of -50 percent set above.
            return t->raw_value == 1750.0f && t->calculated_value == -0.5f && t->gear == 2 &&
                   t->reverse_flow_active == 1;
        },
        [] {
            requestThrottleConfig();
            requestCalculatedThrottleValue();
            sendReverseFlowRequest(true);
        }));
    sendNightModeToggleRequest(); // a toggle: sent once
    // No repeat function is given, as a second toggle would switch the mode back.
    EXPECT_TRUE(wait_for([&] { return read<int>([](auto *s) -> int { return s->night_mode; }) == 2; }));
}

TEST_F(McmSim, admin_commands_report_progress_then_their_result) {
    // Sets the result the simulator will end with, so the final 10 can be told from the progress
    // value 11.
    EXPECT_EQ(command("admin-result 10"), 0);
    exportMCMLog();
    // Asked again while no progress is heard: on a loaded machine the one
    // progress report can be lost from this process's full receive queue.
    EXPECT_TRUE(wait_for(
        [&] {
            CANCommsGuard guard;
            AdminStatus *a = findCANCommunicator()->admin_status;
            return a->action == 0x6402 && a->result == 11;
        },
        [] { exportMCMLog(); }));
    // Asks no more: a new request would start with progress again.
    EXPECT_TRUE(
        wait_for([&] { return read<int>([](auto *s) -> int { return s->admin_status->result; }) == 10; }));
}

// A display that refuses a line ends the stream with the sender's reason,
// which outlives the sender it came from.
TEST_F(McmSim, an_update_refused_by_the_display_stops_with_its_reason) {
    const std::string archive = m_root.file("refused.tar.bz2");
    // The content need not be a real archive, because the first line is refused before anything is
    // unpacked.
    ASSERT_TRUE(vexor_test::write_file(archive, std::string(100, 'x')));
    vexor_test::DisplayProcess sender(m_root.path(), {}, "vexor-mcm-sim",
                                      {"--root", m_root.path(), "--send-update", archive});
    ASSERT_TRUE(sender.start());
    CAN_MSG_T heartbeat = {};
    heartbeat.id = 0x764;
    heartbeat.length = 1;
    heartbeat.data[0] = 0x05;
    bool refused = false;
    // Here the test plays the display itself and reads the raw frames. wait_for() is not used,
    // since it would pass them to the real decoder.
    EXPECT_TRUE(sender.wait_until(
        [&] {
            can_transmit_message(0, &heartbeat);
            CAN_MSG_T f;
            while (can_receive_message(0, &f) == 0) {
                // Starts zeroed, so the answer to the start frame carries 0 in its one byte.
                CAN_MSG_T a = {};
                a.extended = true;
                if (f.extended && f.id == CANUPDATE_ID_START) {
                    a.id = CANUPDATE_ID_START_ANSWER;
                    a.length = 1;
                    can_transmit_message(0, &a);
                } else if (f.extended && f.id == CANUPDATE_ID_LINE) {
                    a.id = CANUPDATE_ID_LINE_ANSWER;
                    a.length = 2;
                    a.data[0] = CANUPDATE_LINE_NOT_OPEN;
                    // The answer repeats the first byte of the line it refuses.
                    a.data[1] = f.data[0];
                    can_transmit_message(0, &a);
                    refused = true;
                }
            }
            // Both are needed: the refusal must have been sent, and the sender must have printed
            // that it stopped.
            return refused && !sender.out().empty() && sender.out().find("update stopped") != std::string::npos;
        },
        10000));
    vexor_test::ProcessResult r = sender.wait(10000);
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.out.find("update stopped: the display has no transfer open\n"), std::string::npos) << r.out;
    // In a build with AddressSanitizer, a reason read from memory already freed would be reported
    // here.
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
}

TEST_F(McmSim, bitmaps_follow_the_codes_set_by_command) {
    EXPECT_EQ(command("warning 0x21A on"), 0);
    EXPECT_EQ(command("error 0x138 on"), 0); // page 1
    auto active = [](uint32_t c) {
        auto guard = NotificationMapping::lock();
        return NotificationMapping::notificationCodes.count(static_cast<NotificationCode>(c)) != 0;
    };
    // The two codes travel in different bitmaps, a warning on page 0 and an error on page 1, so
    // both frames must have been decoded.
    EXPECT_TRUE(wait_for([&] { return active(0x21A) && active(0x138); }));
    EXPECT_EQ(command("clear"), 0);
    EXPECT_TRUE(wait_for([&] { return !active(0x21A) && !active(0x138); }));

    EXPECT_EQ(command("history error 0x105 on"), 0);
    EXPECT_EQ(command("history warning 0x201 on"), 0);
    // The history is asked for again until it arrives, unlike the active codes above, which come
    // without a request.
    EXPECT_TRUE(wait_for(
        [&] {
            auto guard = HistoryMapping::lock();
            return HistoryMapping::HistoryCodes.count(static_cast<NotificationCode>(0x105)) == 1 &&
                   HistoryMapping::HistoryCodes.count(static_cast<NotificationCode>(0x201)) == 1;
        },
        [] {
            requestFaultHistory();
            requestWarningHistory();
        }));
}

// A scenario plays its lines in time and again from the top at "repeat",
// until it is stopped.
TEST_F(McmSim, a_scenario_file_plays_in_time_repeats_and_stops) {
    const std::string file = m_root.file("soc.scenario");
    // One round shows 40 and then 45 for 400 ms each, long enough for the waits below to see both.
    ASSERT_TRUE(vexor_test::write_file(file, "# two values in turn\nsoc 40\nwait 400\nsoc 45\nwait 400\nrepeat\n"));
    EXPECT_NE(command("scenario play " + m_root.file("missing.scenario")), 0);
    ASSERT_EQ(command("scenario play " + file), 0);
    auto soc = [&] { return read<int>([](auto *s) -> int { return s->battery->soc; }); };
    EXPECT_TRUE(wait_for([&] { return soc() == 40; }));
    EXPECT_TRUE(wait_for([&] { return soc() == 45; }));
    // The value was 45 just before, so 40 can only come from a second round.
    EXPECT_TRUE(wait_for([&] { return soc() == 40; })) << "played again from the top";
    ASSERT_EQ(command("scenario stop"), 0);
    ASSERT_EQ(command("soc 70"), 0);
    EXPECT_TRUE(wait_for([&] { return soc() == 70; }));
    // Two of its periods later nothing has changed it back.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    // Used for listening only: the condition looks at the clock alone, and frames are decoded
    // until the time is up. Sleeping instead would leave them in the queue, and the check below
    // would see an old value.
    wait_for([&] { return std::chrono::steady_clock::now() >= until; });
    EXPECT_EQ(soc(), 70);
}

TEST_F(McmSim, a_silent_mcm_sends_no_state) {
    EXPECT_TRUE(wait_for([&] { return read<int>([](auto *s) -> int { return s->system_state; }) == 4; }));
    EXPECT_EQ(command("silent mcm on"), 0);
    // The command is accepted while the simulator is silent. The display learns of it only after
    // the silence ends, which the last check shows.
    EXPECT_EQ(command("state 2"), 0);
    // Ten state periods of listening: nothing may change the state.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    wait_for([&] { return std::chrono::steady_clock::now() >= until; });
    EXPECT_EQ(read<int>([](auto *s) -> int { return s->system_state; }), 4);
    EXPECT_EQ(command("silent mcm off"), 0);
    EXPECT_TRUE(wait_for([&] { return read<int>([](auto *s) -> int { return s->system_state; }) == 2; }));
}

} // namespace

namespace {

// A scenario over the command socket: its lines after a "wait" are held back
// for that long while the boat runs on.
TEST_F(McmSim, a_scenario_waits_between_its_steps) {
    // Uses the socket directly, because the three lines must go over one connection and the
    // replies are read back.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = m_root.file("mcm-sim.sock");
    // Strictly smaller, so that a zero byte is left behind the path in the cleared address.
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    std::string script = "state 2\nwait 800\nstate 3\n";
    ASSERT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    // Tells the simulator that the script is complete, while the other direction stays open for
    // the replies.
    shutdown(fd, SHUT_WR);

    auto state = [&] { return read<int>([](auto *s) -> int { return s->system_state; }); };
    EXPECT_TRUE(wait_for([&] { return state() == 2; }));
    // Half the wait later it still drives; then it charges.
    auto half = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    wait_for([&] { return std::chrono::steady_clock::now() >= half; });
    EXPECT_EQ(state(), 2);
    EXPECT_TRUE(wait_for([&] { return state() == 3; }));

    std::string reply;
    char buf[256];
    // The global read() has to be named with ::, because the fixture has a member of that name.
    // The loop ends when the simulator closes its side.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        reply.append(buf, static_cast<size_t>(n));
    close(fd);
    // One reply per line, the wait included.
    EXPECT_EQ(reply, "ok\nok\nok\n");
}

} // namespace
