// Frame text and log lines, checked against can-utils itself, and the bus
// tools end to end.
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <regex>
#include <sched.h>
#include <sys/wait.h>
#include <sstream>

#include "os/os_program.h"
#include "can_frame_text.h"
#include "can_node.h"
#include "display_process.h"
#include "vexor_test.h"

using vexor_test::read_file;
using vexor_test::write_file;

namespace {

// Leaving len at 0xFF takes the length from the data list; an explicit value lets the length
// differ from the bytes, as in frame(0x123 | CANBUS_RTR_FLAG, {}, 3), which has length 3 and no
// data. The struct starts zeroed because same() compares it whole. std::copy does not check the
// room in f.data, so the list must fit.
CANBUS_FRAME_T frame(uint32_t id, std::initializer_list<uint8_t> data, uint8_t len = 0xFF) {
    CANBUS_FRAME_T f = {};
    f.can_id = id;
    f.len = len == 0xFF ? uint8_t(data.size()) : len;
    std::copy(data.begin(), data.end(), f.data);
    return f;
}

// Each text is the exact spelling the formatter prints, since it is both parsed into the frame and
// expected back from it. Other spellings the parser accepts, such as lower case, cannot go in this
// table.
struct TextCase {
    const char *text;
    CANBUS_FRAME_T frame;
};

// Other tests pick rows by index (0, 1, 4 and 5) and the log test sends the first seven over the
// bus, so new rows belong at the end. The number of digits decides the kind of identifier:
// 00000064 carries CANBUS_EFF_FLAG although 0x64 would fit a standard one.
const TextCase m_cases[] = {
    {"702#021F005000000000", frame(0x702, {2, 0x1F, 0, 0x50, 0, 0, 0, 0})},
    {"0FFFFFF1#1122334455667788",
     frame(0x0FFFFFF1 | CANBUS_EFF_FLAG, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88})},
    {"00000064#AB", frame(0x64 | CANBUS_EFF_FLAG, {0xAB})},
    {"123#R", frame(0x123 | CANBUS_RTR_FLAG, {})},
    {"123#R3", frame(0x123 | CANBUS_RTR_FLAG, {}, 3)},
    {"5E4#", frame(0x5E4, {})},
    {"7FF#00", frame(0x7FF, {0})},
    {"20000040#0000000000000000", frame(CANBUS_ERR_FLAG | 0x40, {0, 0, 0, 0, 0, 0, 0, 0})},
    {"123#1122334455667788_E", [] {
         // The suffix is one hex digit, so _E is 14. It goes to len8_dlc while len stays at 8, the
         // number of bytes really carried.
         CANBUS_FRAME_T f = frame(0x123, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
         f.len8_dlc = 14;
         return f;
     }()},
    {"123#R8_9", [] {
         // On a remote frame the 8 after R is the length and _9 the raw code; the data bytes stay
         // zero although len is 8.
         CANBUS_FRAME_T f = frame(0x123 | CANBUS_RTR_FLAG, {}, 8);
         f.len8_dlc = 9;
         return f;
     }()},
};

// The comparison takes in unused data bytes and every other field, not just identifier and length.
// Both frames must therefore be filled completely: a parser that left old bytes behind the last
// data byte would fail here.
bool same(const CANBUS_FRAME_T &a, const CANBUS_FRAME_T &b) {
    return memcmp(&a, &b, sizeof a) == 0;
}

TEST(CanFrameText, frames_print_and_parse_back_byte_for_byte) {
    for (const TextCase &c : m_cases) {
        SCOPED_TRACE(c.text);
        // Nothing initialises f, so the comparison below holds only if can_frame_parse writes the
        // whole struct.
        CANBUS_FRAME_T f;
        ASSERT_TRUE(can_frame_parse(c.text, &f));
        EXPECT_TRUE(same(f, c.frame));
        EXPECT_EQ(can_frame_format(c.frame), c.text);
    }
    CANBUS_FRAME_T f;
    ASSERT_TRUE(can_frame_parse("0ffffff2#00.de.ad.be.ef", &f)) << "lower case and dots";
    // Formatting normalises: the lower case text with dots comes back in upper case without them,
    // so text survives a round trip only in the formatter's own spelling.
    EXPECT_EQ(can_frame_format(f), "0FFFFFF2#00DEADBEEF");
}

TEST(CanFrameText, malformed_frames_are_refused_with_a_reason) {
    // In turn: no separator, identifiers of two and four digits, 800 above the 11-bit limit 7FF,
    // 4FFFFFFF above 29 bits, half a byte, a digit that is not hex, nine data bytes, the ## of CAN
    // FD, and remote lengths above 8. The last rows misuse the length code: it needs a length of
    // 8, must be above 8 itself and is a single digit.
    for (const char *bad : {"702", "70#01", "7020#01", "800#01", "4FFFFFFF#", "702#0", "702#0G",
                            "702#010203040506070809", "702##1", "123#R9", "123#R12", "XYZ#00", "123#11_E",
                            "123#1122334455667788_8", "123#1122334455667788_E0", "123#R_E"}) {
        SCOPED_TRACE(bad);
        CANBUS_FRAME_T f;
        // A new string for each row, so a reason found in it comes from this call and not from the
        // row before.
        std::string why;
        EXPECT_FALSE(can_frame_parse(bad, &f, &why));
        EXPECT_FALSE(why.empty());
    }
}

TEST(CanFrameText, log_lines_round_trip_and_take_a_direction_mark) {
    CanLogEntry e;
    e.seconds = 1700000000;
    e.microseconds = 123456;
    e.ifname = "can0";
    e.frame = m_cases[0].frame;
    EXPECT_EQ(can_log_format(e), "(1700000000.123456) can0 702#021F005000000000");
    CanLogEntry back;
    // The fraction is six digits of microseconds, so 000042 reads as 42. The line end and the R
    // mark after the frame are accepted, though can_log_format above prints neither.
    ASSERT_TRUE(can_log_parse("(1700000000.000042) can1 123#R3 R\n", &back));
    EXPECT_EQ(back.seconds, 1700000000u);
    EXPECT_EQ(back.microseconds, 42u);
    EXPECT_EQ(back.ifname, "can1");
    EXPECT_TRUE(same(back.frame, m_cases[4].frame));
    // A fraction of two digits is refused rather than taken for 12 or 120000 microseconds. A time
    // without parentheses and a mark of X are refused as well.
    EXPECT_FALSE(can_log_parse("(1700000000.12) can0 702#00", &back));
    EXPECT_FALSE(can_log_parse("1700000000.123456 can0 702#00", &back));
    EXPECT_FALSE(can_log_parse("(1700000000.123456) can0 702#00 X", &back));
}

TEST(CanFrameText, dump_lines_are_candumps) {
    EXPECT_EQ(can_dump_format("can0", m_cases[0].frame), "  can0  702   [8]  02 1F 00 50 00 00 00 00");
    EXPECT_EQ(can_dump_format("can0", m_cases[1].frame), "  can0  0FFFFFF1   [8]  11 22 33 44 55 66 77 88");
    EXPECT_EQ(can_dump_format("can1", m_cases[4].frame), "  can1  123   [3]  remote request");
    // The third argument is the width of the interface name: at 5, can0 gets one more space before
    // the usual two. Each data byte brings its own leading space, so an empty frame ends with the
    // single space after [0].
    EXPECT_EQ(can_dump_format("can0", m_cases[5].frame, 5), "  can0   5E4   [0] ");
    // After an extended identifier candump pads standard ones to its width.
    EXPECT_EQ(can_dump_format("can0", m_cases[4].frame, 0, true), "  can0       123   [3]  remote request");
    // An extended identifier already fills the eight columns, so the padding flag changes nothing
    // here.
    EXPECT_EQ(can_dump_format("can0", m_cases[1].frame, 0, true), "  can0  0FFFFFF1   [8]  11 22 33 44 55 66 77 88");
}

// Runs the built tools as separate programs against this test's scratch root. Every call passes
// --root explicitly, so the tools and the CanNode objects of the test meet on the same simulated
// bus.
class CanToolsTest : public vexor_test::SimRootTest {
  protected:
    std::string bin(const char *name) { return std::string(VEXOR_BIN_DIR) + "/" + name; }
    // A program bound to an interface shows as a node.* entry in that interface's folder under the
    // root. A folder that does not exist counts as 0, so this can be polled before anything has
    // opened the interface.
    int nodes_on(const std::string &ifname) {
        int n = 0;
        if (DIR *d = opendir(m_root.file("can/" + ifname).c_str())) {
            while (dirent *e = readdir(d))
                n += strncmp(e->d_name, "node.", 5) == 0;
            closedir(d);
        }
        return n;
    }
    // Standard output and error together, through a shell: only for the
    // scratch root's plain paths.
    std::string run_all(const std::vector<std::string> &argv, int *status) {
        std::string cmd = vexor_test::shell_command(argv[0]) + " ";
        for (size_t i = 1; i < argv.size(); ++i)
            cmd += argv[i] + " ";
        FILE *f = popen((cmd + "2>&1").c_str(), "r");
        std::string out;
        char buf[512];
        while (f && fgets(buf, sizeof buf, f))
            out += buf;
        // If popen failed, s is -1, which WIFEXITED does not accept as a normal exit; the caller
        // then gets -1, the same as for a tool killed by a signal.
        int s = f ? pclose(f) : -1;
        *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
        return out;
    }
    // Takes argv by value because child_command rewrites it; argv[0] must be there. The output is
    // collected piece by piece through the callback, and a null status drops the exit status.
    std::string run(std::vector<std::string> argv, int *status = nullptr) {
        std::string out;
        argv = vexor_test::child_command(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()));
        int s = program_run(argv, [&](const char *d, size_t n) { out.append(d, n); });
        if (status)
            *status = s;
        return out;
    }
};

// The same seven frames travel the whole way: cansend to candump, its log through log2asc and
// asc2log, then the log through canplayer back onto a bus. Comparing with m_cases at each stage
// shows which tool changed a frame.
TEST_F(CanToolsTest, a_candump_log_converts_with_log2asc_and_replays) {
    // candump in the background until it has seen every frame.
    std::string cmd = vexor_test::shell_command(bin("vexor-candump")) + " --root " + m_root.path() + " -L -n 8 -T 10000 can0 can1";
    FILE *dump = popen(cmd.c_str(), "r");
    ASSERT_NE(dump, nullptr);
    // Frames sent before candump has bound would be missing from the log. The wait looks at can1
    // because it is the last interface on the command line.
    for (int i = 0; i < 200000 && nodes_on("can1") == 0; i++) // bounded: it binds within milliseconds
        sched_yield();
    ASSERT_EQ(nodes_on("can1"), 1);

    // One cansend process sends all seven frames, which fixes their order on can0. The frame for
    // can1 goes out after that process has ended, so it must be the last log entry.
    std::vector<std::string> send = {bin("vexor-cansend"), "--root", m_root.path(), "can0"};
    for (int i = 0; i < 7; i++)
        send.push_back(m_cases[i].text);
    int status = -1;
    run(send, &status);
    ASSERT_EQ(status, 0);
    run({bin("vexor-cansend"), "--root", m_root.path(), "can1", "7FF#00"}, &status);
    ASSERT_EQ(status, 0);

    // Reads until candump closes its output, which happens when it has counted its eight frames;
    // only then is its exit status collected.
    std::string log;
    char line[256];
    while (fgets(line, sizeof line, dump))
        log += line;
    ASSERT_EQ(pclose(dump), 0);
    std::vector<CanLogEntry> entries;
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        CanLogEntry e;
        ASSERT_TRUE(can_log_parse(log.substr(at, end - at), &e)) << log;
        entries.push_back(e);
        at = end + 1;
    }
    ASSERT_EQ(entries.size(), 8u) << log;
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(entries[i].ifname, "can0");
        EXPECT_TRUE(same(entries[i].frame, m_cases[i].frame)) << i;
    }
    EXPECT_EQ(entries[7].ifname, "can1");

    // can-utils reads our log, and writes the same frames back from its ASC.
    std::string log_path = m_root.file("trace.log"), asc_path = m_root.file("trace.asc");
    ASSERT_TRUE(write_file(log_path, log));
    std::string asc = run({"log2asc", "-I", log_path, "can0", "can1"}, &status);
    ASSERT_EQ(status, 0);
    // log2asc numbers channels by the order of the interface arguments, so can0 is 1 and can1 is
    // 2. ASC drops the leading zero of an extended identifier and marks it with x: 0FFFFFF1
    // becomes FFFFFF1x.
    EXPECT_NE(asc.find("1  702             Rx   d 8 02 1F 00 50 00 00 00 00"), std::string::npos) << asc;
    EXPECT_NE(asc.find("1  FFFFFF1x        Rx   d 8 11 22 33 44 55 66 77 88"), std::string::npos) << asc;
    EXPECT_NE(asc.find("1  123             Rx   r 3"), std::string::npos) << asc;
    EXPECT_NE(asc.find("2  7FF             Rx   d 1 00"), std::string::npos) << asc;
    ASSERT_TRUE(write_file(asc_path, asc));
    std::string back = run({"asc2log", "-I", asc_path}, &status);
    for (int i = 0; i < 7; i++)
        EXPECT_NE(back.find(std::string(" can0 ") + m_cases[i].text), std::string::npos)
            << m_cases[i].text << back;

    // Replayed onto can1 at full speed, can0's frames arrive in order.
    CanNode listener;
    // Opened only now, so the 7FF#00 sent on can1 earlier is not waiting in it, and before the
    // player starts, so no replayed frame is missed.
    ASSERT_EQ(listener.open("can1"), 0);
    // -t ignores the recorded times. The pair can1=can0 sends what was logged on can0 out on can1;
    // the logged can1 frame matches no pair and is dropped. Once run() returns the player has
    // ended, so receive() needs no waiting time.
    run({bin("vexor-canplayer"), "--root", m_root.path(), "-I", log_path, "-t", "can1=can0"}, &status);
    ASSERT_EQ(status, 0);
    for (int i = 0; i < 7; i++) {
        CANBUS_FRAME_T f;
        ASSERT_EQ(listener.receive(&f, 0), 1) << i;
        EXPECT_TRUE(same(f, m_cases[i].frame)) << i;
    }
    CANBUS_FRAME_T f;
    EXPECT_EQ(listener.receive(&f, 0), 0) << "can1's own frame was not routed";
}

TEST_F(CanToolsTest, tools_explain_themselves_and_refuse_bad_input) {
    int status = -1;
    for (const char *tool : {"vexor-cansend", "vexor-candump", "vexor-canplayer"}) {
        std::string help = run({bin(tool), "--help"}, &status);
        EXPECT_EQ(status, 0) << tool;
        EXPECT_NE(help.find("Examples:"), std::string::npos) << tool;
    }
    // Exit status 2 stands for input that cannot be read, here half a data byte. The next command
    // has a valid frame but an interface that cannot be used, and that gives 1.
    run({bin("vexor-cansend"), "--root", m_root.path(), "can0", "702#0"}, &status);
    EXPECT_EQ(status, 2);
    run({bin("vexor-cansend"), "--root", m_root.path(), "vcan7x", "702#00"}, &status);
    EXPECT_EQ(status, 1);
    // The first line is valid, so the refusal must come from the second, with its one-digit
    // identifier.
    ASSERT_TRUE(write_file(m_root.file("bad.log"), "(1700000000.000001) can0 702#00\n(1700000000.000002) can0 7#1\n"));
    run({bin("vexor-canplayer"), "--root", m_root.path(), "-I", m_root.file("bad.log")}, &status);
    EXPECT_EQ(status, 2);
    // A root that is not a simulator root (a typo) sends nothing nowhere.
    ASSERT_TRUE(write_file(m_root.file("good.log"), "(1700000000.000001) can0 702#00\n"));
    const std::string typo = m_root.file("typo");
    for (std::vector<std::string> cmd : std::vector<std::vector<std::string>>{
             {"vexor-cansend", "can0", "702#00"},
             {"vexor-candump", "-n", "1", "can0"},
             {"vexor-canplayer", "-I", m_root.file("good.log")},
             {"vexor-key", "3", "tap"},
             {"vexor-screenshot", m_root.file("shot.png")}}) {
        // --root goes directly after the program, before the tool's own arguments, which are
        // copied from the second entry on. Entry 0 stays a bare name because the expected message
        // starts with it.
        std::vector<std::string> argv = {bin(cmd[0].c_str()), "--root", typo};
        argv.insert(argv.end(), cmd.begin() + 1, cmd.end());
        int s = -1;
        std::string out = run_all(argv, &s);
        EXPECT_EQ(s, 1) << cmd[0];
        EXPECT_NE(out.find(cmd[0] + ": " + typo + " is not a simulator root"), std::string::npos) << out;
    }
}

// Frames sent on can0 one by one, each waited for by a listener, so every
// tool under test has seen them before the next.
class CanToolsRun : public CanToolsTest {
  protected:
    // Starts a tool in the background; its standard output is read at the end.
    FILE *background(const std::string &args) {
        // Joins standard error to the output, so a complaint from the tool ends up in the text
        // that drain() returns.
        FILE *f = popen((args + " 2>&1").c_str(), "r");
        // Waits for any node on can0, so the tool must bind can0 and nothing else may be bound
        // there yet; an earlier node would end the wait at once.
        for (int i = 0; i < 200000 && nodes_on("can0") == 0; i++) // bounded: it binds within milliseconds
            sched_yield();
        return f;
    }
    // Blocks until the tool closes its output, so the tool needs a limit such as -n or -T of its
    // own. The file must not be null: callers check what background() returned first.
    static std::string drain(FILE *f, int *status) {
        std::string out;
        char line[512];
        while (fgets(line, sizeof line, f))
            out += line;
        int s = pclose(f);
        *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
        return out;
    }
};

TEST_F(CanToolsRun, candump_filters_and_time_stamps_follow_candump) {
    // 0FFFFFF0:1FFFFFF0 ignores the last hex digit, so 0FFFFFF1 and 0FFFFFF3 both pass. 700~700
    // passes identifiers whose bits under 700 are not 700: 412 gives 400 and 123 gives 100, but
    // 764 gives 700. Five of the six frames pass, which is what -n 5 counts.
    FILE *dump = background(vexor_test::shell_command(bin("vexor-candump")) + " --root " + m_root.path() +
                            " -t z -n 5 -T 10000 can0,702:7FF,0FFFFFF0:1FFFFFF0,700~700");
    ASSERT_NE(dump, nullptr);
    int status = -1;
    // 702 and the update stream by their filters, 412 and 123 by the
    // inverse one; 764 by none.
    run({bin("vexor-cansend"), "--root", m_root.path(), "can0", "764#05", "702#02", "412#01", "0FFFFFF3#",
         "123#R", "0FFFFFF1#11"},
        &status);
    ASSERT_EQ(status, 0);
    std::string out = drain(dump, &status);
    EXPECT_EQ(status, 0) << out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    // Only a stamp of exactly three and six digits is replaced, so a malformed one stays and fails
    // the comparison. 702 and 412 are unpadded because no extended identifier had been printed
    // yet; 123 follows 0FFFFFF3 and is.
    for (std::string l; std::getline(in, l);)
        lines.push_back(std::regex_replace(l, std::regex(R"(^ \([0-9]{3}\.[0-9]{6}\))"), "(stamp)"));
    EXPECT_EQ(lines, (std::vector<std::string>{"(stamp)  can0  702   [1]  02", "(stamp)  can0  412   [1]  01",
                                               "(stamp)  can0  0FFFFFF3   [0] ",
                                               "(stamp)  can0       123   [0]  remote request",
                                               "(stamp)  can0  0FFFFFF1   [1]  11"}))
        << out;
    EXPECT_EQ(out.substr(0, 14), " (000.000000) ") << "zero: from the first frame";

    run({bin("vexor-candump"), "--root", m_root.path(), "-t", "x", "can0"}, &status);
    EXPECT_EQ(status, 2);
    run({bin("vexor-candump"), "--root", m_root.path(), "can0,70G:7FF"}, &status);
    EXPECT_EQ(status, 2);
}

TEST_F(CanToolsRun, canplayer_loops_counts_skips_pauses_and_passes_over_other_lines) {
    // A long pause that -s skips, a header line, a CAN FD frame and a
    // length code: the classic frames go out in order, twice.
    ASSERT_TRUE(write_file(m_root.file("mixed.log"), "date Tue Dec 1 10:00:00 2026\n"
                                                      "(1700000000.000000) can0 111#01\n"
                                                      "(1700000000.000100) can0 222##1AABB\n"
                                                      "(1700003600.000000) can0 333#1122334455667788_E\n"));
    CanNode listener;
    ASSERT_EQ(listener.open("can0"), 0);
    int status = -1;
    std::string out = run_all({bin("vexor-canplayer"), "--root", m_root.path(), "-I", m_root.file("mixed.log"), "-s",
                               "1", "-l", "2", "-x", "-v"},
                              &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("line 3: CAN FD frame skipped"), std::string::npos) << out;
    EXPECT_NE(out.find("can0 (can0)      111   [1]  01\n"), std::string::npos) << out;
    std::vector<std::string> got;
    CANBUS_FRAME_T f;
    while (listener.receive(&f, 0) == 1)
        got.push_back(can_frame_format(f));
    EXPECT_EQ(got, (std::vector<std::string>{"111#01", "333#1122334455667788_E", "111#01", "333#1122334455667788_E"}));

    // -n stops after that many frames, across loops; -l i needs -n to end.
    run({bin("vexor-canplayer"), "--root", m_root.path(), "-I", m_root.file("mixed.log"), "-t", "-g", "0", "-l", "i",
         "-n", "5"},
        &status);
    EXPECT_EQ(status, 0);
    // Each pass sends two frames, 111 and 333, so five means two full passes and the first frame
    // of a third.
    int n = 0;
    while (listener.receive(&f, 0) == 1)
        n++;
    EXPECT_EQ(n, 5);
}

} // namespace
