#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <sodium.h>

#include "CANUpdate.h"
#include "UpdateSignature.h"
#include "os/os_program.h"
#include "can_update_sender.h"
#include "display_process.h"

using namespace vexor_test;

extern char **environ;

namespace {

const std::string BIN = VEXOR_BIN_DIR;

std::string cksum_line(const std::string &data) {
    std::vector<uint8_t> bytes(data.begin(), data.end());
    return std::to_string(update_cksum(bytes)) + "\n";
}

pid_t spawn(const std::vector<std::string> &args) {
    std::vector<std::string> command =
        child_command(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
    std::vector<char *> argv;
    for (const std::string &a : command)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// The display and the MCM simulator on one virtual bus: the simulator
// signs and streams a real bzip2 tar archive, the display (holding the
// public key) checks and installs it, and the simulator exits with the
// display's result.
TEST(DisplayUpdateEndToEnd, the_mcm_simulator_installs_a_new_program_on_the_running_display) {
    ScratchDir scratch;
    std::string root = scratch.file("root");
    std::string program = "#!/bin/sh\necho new display program\n";
    ASSERT_TRUE(write_file(scratch.file("src/Q5_Display"), program));
    ASSERT_TRUE(write_file(scratch.file("src/cksum.txt"), cksum_line(program)));
    std::string archive = scratch.file("Q5_Display.tar.bz2");
    ASSERT_EQ(program_run({"tar", "-cjf", archive, "-C", scratch.file("src"), "Q5_Display", "cksum.txt"}), 0);

    // The running program's copy in the working directory, as the simulator
    // launcher leaves it.
    ASSERT_TRUE(write_file(root + "/work/Q5_Display", "old display program"));

    uint8_t seed[UPDATE_KEY_SIZE], pub[UPDATE_KEY_SIZE], secret[crypto_sign_SECRETKEYBYTES];
    memset(seed, 5, sizeof seed);
    ASSERT_EQ(crypto_sign_seed_keypair(pub, secret, seed), 0);
    ASSERT_TRUE(write_file(scratch.file("update-key.pem"), UpdateSignature_SecretKeyPem(seed)));
    ASSERT_TRUE(write_file(root + CANUPDATE_KEY_FILE, UpdateSignature_PublicKeyPem(pub)));

    DisplayProcess display(root, {{"WATCHDOG_OFF", "1"}});
    ASSERT_TRUE(display.start());
    ASSERT_TRUE(display.wait_for_output("CAN status:"));

    pid_t sim = spawn({BIN + "/vexor-mcm-sim", "--root", root, "--sign-key", scratch.file("update-key.pem"), "--send-update", archive});
    ASSERT_GT(sim, 0);
    // Reading the display's output meanwhile; checking and unpacking take
    // over 5 s on the display.
    int status = -1;
    bool ended = display.wait_until([&] { return waitpid(sim, &status, WNOHANG) == sim; }, 90000);
    if (!ended) {
        kill(sim, SIGKILL);
        waitpid(sim, &status, 0);
    }
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << display.out();

    EXPECT_EQ(read_file(root + "/work/Q5_Display"), program);
    struct stat st {};
    ASSERT_EQ(stat((root + "/work/Q5_Display").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(read_file(root + "/app/Q5_Display-old"), "old display program");
    EXPECT_FALSE(file_exists(root + "/app/Q5_Display"));
    EXPECT_EQ(read_file(root + "/app/Q5_Display.sig").size(), UPDATE_SIGNATURE_SIZE);

    display.send_signal(SIGTERM);
    ProcessResult end = display.wait();
    EXPECT_EQ(end.status, 0) << end.out << end.err;
}

} // namespace
