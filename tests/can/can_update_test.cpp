// The display update over CAN: transfer, checks, inspection, installation.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CANCommunicator.h"
#include "CANUpdate.h"
#include "UpdateArchive.h"
#include "UpdateSignature.h"
#include "update_signing.h"
#include <sodium.h>
#include "os/os_file.h"
#include "os/os_program.h"
#include "can.h"
#include "can_drv.h"
#include "can_node.h"
#include "can_update_sender.h"
#include "vexor_test.h"

using vexor_test::file_exists;
using vexor_test::read_file;
using vexor_test::write_file;

namespace {

std::vector<uint8_t> bytes(const std::string &s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// One tar header block; sizes past the octal field go in base-256.
std::string tar_header(const std::string &name, char type, uint64_t size, const std::string &linkname = "") {
    char h[512] = {};
    // The name field holds 100 bytes. A name of that length fills it without a closing zero, and a
    // longer one is cut.
    memcpy(h, name.c_str(), name.size() < 100 ? name.size() : 100);
    snprintf(h + 100, 8, "%07o", 0755);
    snprintf(h + 108, 8, "%07o", 0);
    snprintf(h + 116, 8, "%07o", 0);
    // Eleven octal digits hold 33 bits, so sizes from 8 GiB on need the other form: 0x80 in the
    // first byte and the number big-endian at the end of the field, with the lowest byte at offset
    // 135.
    if (size < (1ull << 33)) {
        snprintf(h + 124, 12, "%011llo", static_cast<unsigned long long>(size));
    } else {
        h[124] = char(0x80);
        for (int i = 0; i < 8; i++)
            h[135 - i] = char(size >> (8 * i));
    }
    snprintf(h + 136, 12, "%011o", 0);
    h[156] = type;
    // The link name field has 100 bytes and the length is not checked, so callers must keep within
    // it.
    memcpy(h + 157, linkname.c_str(), linkname.size());
    memcpy(h + 257, "ustar", 6);
    memcpy(h + 263, "00", 2);
    // The checksum is the sum of all header bytes with its own field read as spaces, so every
    // other field must be written before this. The six digits and their zero then leave the last
    // of the eight spaces in place.
    memset(h + 148, ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : h)
        sum += c;
    snprintf(h + 148, 8, "%06o", sum);
    return std::string(h, 512);
}

// One tar member: header and padded body.
std::string tar_member(const std::string &name, char type, const std::string &body = "",
                       const std::string &linkname = "") {
    std::string out = tar_header(name, type, body.size(), linkname) + body;
    // Pads to the next full block: a body of 1 byte gets 511 zeros. The outer remainder keeps an
    // empty body or one of exactly 512 bytes from getting a whole extra block.
    out.append((512 - body.size() % 512) % 512, '\0');
    return out;
}

// A pax record "<length> key=value\n".
std::string pax_record(const std::string &key, const std::string &value) {
    std::string rest = " " + key + "=" + value + "\n";
    // The length counts its own digits, so it is searched upwards. For path=../../escaped the rest
    // has 20 characters: 21 fails, as two digits and 20 make 22, and 22 fits.
    size_t n = rest.size() + 1;
    while (std::to_string(n).size() + rest.size() != n)
        n++;
    return std::to_string(n) + rest;
}

// The content of the cksum.txt packed beside a program: the sum in decimal and a newline. The
// update compares the unpacked program with it.
std::string cksum_text(const std::string &data) {
    return std::to_string(update_cksum(bytes(data))) + "\n";
}

// mcm plays the sender on can0, and everything runs on one thread: a frame is sent, CANProcessRx
// handles it, and the answer is read back. The running program sits in the working directory,
// while archives are received and unpacked under /app. The members are public because the case
// tables build their archives through an UpdateTest reference.
class UpdateTest : public vexor_test::SimRootTest {
  public:
    void SetUp() override {
        SimRootTest::SetUp();
        os_clock_use_virtual(1'000'000, true); // the pause before unpacking passes at once
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_cwd = cwd;
        m_work = m_root.file("work");
        // The update writes cksum.txt and the program relative to the working directory, and the
        // tests read them by bare name, so the directory must be changed before a transfer.
        ASSERT_EQ(chdir(m_work.c_str()), 0);
        ASSERT_TRUE(write_file(m_work + "/Q5_Display", "old program"));
        CANInit(); // the decoder hands the stream to the update
        ASSERT_EQ(mcm.open("can0"), 0);
    }
    void TearDown() override {
        mcm.close();
        can_close(0);
        can_close(1);
        // Leaves the scratch root before the base class finishes with it, since the whole process
        // stands in a folder below it.
        ASSERT_EQ(chdir(m_cwd.c_str()), 0);
        SimRootTest::TearDown();
    }

    // A bzip2 archive made by tar itself from the given files.
    std::vector<uint8_t> tar_archive(const std::vector<std::pair<std::string, std::string>> &files) {
        std::string dir = m_root.file("src");
        std::vector<std::string> argv = {"tar", "-cjf", m_root.file("made.tar.bz2"), "-C", dir};
        // Members are packed in the order given. The source folder keeps files from earlier calls,
        // but tar takes only the names listed here.
        for (const auto &f : files) {
            EXPECT_TRUE(write_file(dir + "/" + f.first, f.second));
            argv.push_back(f.first);
        }
        EXPECT_EQ(program_run(argv), 0);
        return bytes(read_file(m_root.file("made.tar.bz2")));
    }
    std::vector<uint8_t> good_archive(const std::string &program = "new program") {
        return tar_archive({{"Q5_Display", program}, {"cksum.txt", cksum_text(program)}});
    }
    // A bzip2 archive of hand-made tar members.
    std::vector<uint8_t> raw_archive(const std::string &members) {
        // A tar archive ends with two empty blocks, the 1024 zeros. In the bzip2 call -k keeps the
        // input and -f replaces the result of an earlier call, so one test can build several
        // archives.
        EXPECT_TRUE(write_file(m_root.file("raw.tar"), members + std::string(1024, '\0')));
        EXPECT_EQ(program_run({"bzip2", "-kf", m_root.file("raw.tar")}), 0);
        return bytes(read_file(m_root.file("raw.tar.bz2")));
    }

    // bzip2 of data, as the bzip2 program makes it.
    std::string bzip2(const std::string &data) {
        EXPECT_TRUE(write_file(m_root.file("piece"), data));
        EXPECT_EQ(program_run({"bzip2", "-kf", m_root.file("piece")}), 0);
        return read_file(m_root.file("piece.bz2"));
    }
    // A small archive of huge content: tar headers, then count zero bytes
    // as repeats of one compressed stream of zeros (bzip2 readers join
    // streams), then the end of the archive.
    std::vector<uint8_t> zeros_archive(const std::string &head, uint64_t count, const std::string &tail) {
        // Zeros are compressed once in pieces of 4 MiB and the result is repeated, so 1 GiB costs
        // 256 copies of a small stream. The count must be a multiple of the piece, or the archive
        // would hold less than its header says.
        const uint64_t piece = 4ull << 20;
        EXPECT_EQ(count % piece, 0u);
        std::string zeros = bzip2(std::string(piece, '\0'));
        std::string out = bzip2(head);
        for (uint64_t i = 0; i < count / piece; i++)
            out += zeros;
        out += bzip2(tail + std::string(1024, '\0'));
        return bytes(out);
    }

    // Streams the archive through the bus as the MCM would; edit may change
    // the frames on their way.
    int transfer(const std::vector<uint8_t> &archive, std::function<void(CANBUS_FRAME_T &)> edit = {}) {
        // Returns the result code of the display, or a negative number when the exchange itself
        // broke: -1 the sender gave up, -2 the bus refused a frame, -4 there was no usable answer,
        // -5 it did not finish within the bound.
        UpdateSender sender(archive);
        for (int i = 0; i < 1000000; i++) {
            if (sender.phase() == UpdateSender::Phase::Done)
                return sender.result();
            if (sender.phase() == UpdateSender::Phase::Failed)
                return -1;
            // edit changes a copy, so the sender still holds the true line and can send it again
            // when the display asks for it.
            CANBUS_FRAME_T f = sender.frame();
            if (edit)
                edit(f);
            if (mcm.send(f) != 0)
                return -2;
            // Runs the decoder on this thread, so the answer is already on the bus when receive()
            // looks without waiting.
            CANProcessRx();
            CANBUS_FRAME_T a;
            if (mcm.receive(&a, 0) != 1 || !sender.answer(a))
                return -4;
        }
        return -5;
    }
    // Answer of a line sent straight to the handler.
    std::pair<int, int> line(std::vector<uint8_t> frame_bytes) {
        // Skips the application's decoder but not the bus: the answer is still read from can0. It
        // holds a status and a line number: 0 with the line taken, 1 with the line expected
        // instead, or 2 with 0 when no transfer is open or the bytes would pass the announced
        // size.
        CAN_MSG_T msg = {};
        msg.id = CANUPDATE_ID_LINE;
        msg.extended = 1;
        msg.length = uint8_t(frame_bytes.size());
        std::copy(frame_bytes.begin(), frame_bytes.end(), msg.data);
        EXPECT_EQ(CANUpdate_HandleFrame(&msg, nullptr), 1);
        CANBUS_FRAME_T a;
        EXPECT_EQ(mcm.receive(&a, 0), 1);
        EXPECT_EQ(a.can_id, CANUPDATE_ID_LINE_ANSWER | CANBUS_EFF_FLAG);
        return {a.data[0], a.data[1]};
    }
    void start(uint32_t checksum, uint32_t size) { CANUpdate_StartProgramming(checksum, size); }

    std::string app(const std::string &rel) { return root_path("/app/" + rel); }
    static mode_t mode_of(const std::string &path) {
        // lstat looks at the name itself, so a symbolic link shows as a link and not as its
        // target. A missing file gives 0.
        struct stat st;
        return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
    }
    // The update's phase as the UI sees it.
    static std::pair<int, int> admin() {
        // Both values are read under one guard, so they belong to the same moment.
        CANCommsGuard guard;
        const AdminStatus *a = findCANCommunicator()->admin_status;
        return {a->result, a->action};
    }

    CanNode mcm;
    std::string m_cwd, m_work;
};

TEST_F(UpdateTest, a_good_archive_installs_and_keeps_the_old_program) {
    std::vector<uint8_t> archive = good_archive(std::string(5000, 'N'));
    ASSERT_EQ(transfer(archive), CANUPDATE_INSTALLED);

    EXPECT_EQ(read_file("Q5_Display"), std::string(5000, 'N'));
    EXPECT_EQ(mode_of("Q5_Display"), S_IFREG | 0755);
    EXPECT_EQ(read_file(app("Q5_Display-old")), "old program");
    EXPECT_EQ(mode_of(app("Q5_Display-old")), S_IFREG | 0755);
    // The program does not stay where it was unpacked: the new one is in the working directory,
    // the previous one under /app with -old added.
    EXPECT_FALSE(file_exists(app("Q5_Display")));
    EXPECT_EQ(read_file(app("Q5_Display.tar.bz2")), std::string(archive.begin(), archive.end()));
    // This cksum.txt holds the sum of the whole archive, unlike the one packed inside it, which is
    // for the program.
    EXPECT_EQ(read_file("cksum.txt"), std::to_string(update_cksum(archive)) + "\n");
    EXPECT_FLOAT_EQ(CANUpdate_GetProgress_percent(), 100.0f);

    // Action 0x6503 with result 0 marks an installed update; the failing cases further down end
    // with 0x6504.
    EXPECT_EQ(admin(), std::make_pair(0, 0x6503));
}

TEST_F(UpdateTest, a_line_garbled_on_the_way_is_sent_again_and_the_archive_still_installs) {
    // Random bytes barely compress: the archive needs more than 256 lines,
    // so one resend happens after the line numbers have wrapped.
    std::string program(4000, '\0');
    // A fixed seed gives the same bytes, and so the same line count, on every run. The unsigned
    // arithmetic wraps, and the top byte of each step is used.
    uint32_t seed = 7;
    for (char &c : program) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    std::vector<uint8_t> archive = good_archive(program);
    // More than 2100 bytes at 7 a line makes at least 301 lines, so the frame garbled at count 300
    // is sure to exist.
    ASSERT_GT(archive.size(), 300u * 7);
    int lines = 0;
    auto garble = [&](CANBUS_FRAME_T &f) {
        if (f.can_id != (CANUPDATE_ID_LINE | CANBUS_EFF_FLAG))
            return;
        ++lines;
        if (lines == 3 || lines == 300)
            f.data[0] = uint8_t(f.data[0] + 1); // the display expects the real number
    };
    ASSERT_EQ(transfer(archive, garble), CANUPDATE_INSTALLED);
    EXPECT_EQ(lines, int((archive.size() + 6) / 7) + 2) << "each garbled line sent once more";
    EXPECT_EQ(read_file("Q5_Display"), program);
}

TEST_F(UpdateTest, the_archive_checksum_is_the_one_cksum_prints) {
    std::vector<uint8_t> archive = good_archive("x");
    ASSERT_TRUE(write_file(m_root.file("a"), std::string(archive.begin(), archive.end())));
    std::string out;
    ASSERT_EQ(program_run({"cksum", m_root.file("a")}, [&](const char *d, size_t n) { out.append(d, n); }),
              0);
    // cksum prints the sum, the size and the name, so the text up to the first space is the sum.
    EXPECT_EQ(out.substr(0, out.find(' ')), std::to_string(update_cksum(archive)));
    // The sum of no data: every bit set, 0xFFFFFFFF.
    EXPECT_EQ(update_cksum({}), 4294967295u);
}

TEST_F(UpdateTest, a_cksum_that_takes_every_argument_for_a_file_still_checks_the_archive) {
    // Small systems' cksum parses no options: "--" would be a file name.
    std::string real;
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    // Finds the real cksum by its full path, passing over empty entries of PATH. After the last
    // entry at moves past the end of the string, which stops the loop.
    for (size_t at = 0; real.empty() && at <= path.size();) {
        size_t colon = path.find(':', at);
        std::string dir = path.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        if (!dir.empty() && access((dir + "/cksum").c_str(), X_OK) == 0)
            real = dir + "/cksum";
        at = colon == std::string::npos ? path.size() + 1 : colon + 1;
    }
    ASSERT_FALSE(real.empty());
    const std::string bin = m_root.file("plainbin");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    // The script opens each argument as a file, so an option such as -- makes the redirection fail
    // and the script exit with 1. It calls the real program by full path; the bare name would find
    // the script again.
    ASSERT_TRUE(write_file(bin + "/cksum", "#!/bin/sh\nfor f in \"$@\"; do\n  r=$(" + real +
                                               " < \"$f\") || exit 1\n  echo \"$r $f\"\ndone\n"));
    ASSERT_EQ(chmod((bin + "/cksum").c_str(), 0755), 0);
    ASSERT_EQ(setenv("PATH", (bin + ":" + path).c_str(), 1), 0);
    int result = transfer(good_archive());
    // Restored before the checks, because the environment is shared by all tests of this process.
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(result, CANUPDATE_INSTALLED);
    EXPECT_EQ(read_file("Q5_Display"), "new program");
}

// The archive is a function because it has to be built with the fixture of the running test. An
// empty edit leaves the frames as they are. Result 1 is for the wrong number of bytes, 2 for a
// wrong archive sum, and 3 for what shows up once the archive itself is looked at.
struct FailCase {
    const char *name;
    std::function<std::vector<uint8_t>(UpdateTest &)> archive;
    std::function<void(CANBUS_FRAME_T &)> edit;
    int result;
};

TEST_F(UpdateTest, a_failed_update_leaves_the_running_program_alone) {
    // The start frame carries the checksum in bytes 0 to 3 and the size from byte 4 on, lowest
    // byte first. Adding 1 to byte 4 announces one byte more than will be sent.
    auto announce_size = [](uint32_t delta) {
        return [delta](CANBUS_FRAME_T &f) {
            if (f.can_id == (CANUPDATE_ID_START | CANBUS_EFF_FLAG))
                f.data[4] = uint8_t(f.data[4] + delta);
        };
    };
    auto wrong_sum = [](CANBUS_FRAME_T &f) {
        // One flipped bit in the announced sum; size and archive stay right, so only the checksum
        // comparison can refuse it.
        if (f.can_id == (CANUPDATE_ID_START | CANBUS_EFF_FLAG))
            f.data[0] ^= 1;
    };
    const std::string prog = "evil program";
    // The sum matches the program, so the cases that add a bad member are refused for that member
    // and not for a wrong checksum.
    const std::string sum = cksum_text(prog);
    const FailCase cases[] = {
        {"fewer bytes than announced", [](UpdateTest &t) { return t.good_archive(); }, announce_size(1), 1},
        {"archive checksum wrong", [](UpdateTest &t) { return t.good_archive(); }, wrong_sum, 2},
        {"not an archive", [](UpdateTest &) { return bytes("just some bytes"); }, {}, 3},
        {"program checksum wrong",
         [](UpdateTest &t) {
             return t.tar_archive({{"Q5_Display", "new"}, {"cksum.txt", "12345\n"}});
         },
         {},
         3},
        {"no program in it",
         [&](UpdateTest &t) {
             return t.tar_archive({{"cksum.txt", sum}});
         },
         {},
         3},
        {"symbolic link member",
         [&](UpdateTest &t) {
             // The sum is that of a proper program, but the name Q5_Display is a link, so the type
             // of the member has to be looked at as well.
             return t.raw_archive(tar_member("cksum.txt", '0', sum) +
                                  tar_member("Q5_Display", '2', "", "/bin/sh"));
         },
         {},
         3},
        {"hard link member",
         [&](UpdateTest &t) {
             return t.raw_archive(tar_member("Q5_Display", '0', prog) + tar_member("cksum.txt", '0', sum) +
                                  tar_member("x", '1', "", "Q5_Display"));
         },
         {},
         3},
        {"device member",
         [&](UpdateTest &t) {
             return t.raw_archive(tar_member("Q5_Display", '0', prog) + tar_member("cksum.txt", '0', sum) +
                                  tar_member("mem", '3'));
         },
         {},
         3},
        {"absolute path",
         [&](UpdateTest &t) {
             return t.raw_archive(tar_member("Q5_Display", '0', prog) + tar_member("cksum.txt", '0', sum) +
                                  tar_member("/tmp/vexor-escaped", '0', "x"));
         },
         {},
         3},
        {"path leaving the folder",
         [&](UpdateTest &t) {
             // Unpacked in /app this name climbs out twice and would land as escaped directly in
             // the scratch root, where the loop below looks for it.
             return t.raw_archive(tar_member("Q5_Display", '0', prog) + tar_member("cksum.txt", '0', sum) +
                                  tar_member("data/../../escaped", '0', "x"));
         },
         {},
         3},
        {"program is a folder",
         [&](UpdateTest &t) {
             return t.raw_archive(tar_member("Q5_Display/", '5') + tar_member("cksum.txt", '0', sum));
         },
         {},
         3},
    };
    for (const FailCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, because a case with result 3 removes it.
        ASSERT_TRUE(write_file(app("Q5_Display-old"), "older program"));
        EXPECT_EQ(transfer(c.archive(*this), c.edit), c.result);
        EXPECT_EQ(read_file("Q5_Display"), "old program");
        EXPECT_FALSE(file_exists(m_root.file("escaped")));
        EXPECT_FALSE(file_exists("/tmp/vexor-escaped"));
        EXPECT_EQ(admin(), std::make_pair(0, 0x6504));
        // Size and checksum are checked before anything is unpacked, so results 1 and 2 leave the
        // older copy in place.
        EXPECT_EQ(file_exists(app("Q5_Display-old")), c.result != 3)
            << "removed once the archive is unpacked";
    }
    EXPECT_FALSE(file_exists(app("mem")));
}

struct HostileCase {
    const char *name;
    std::function<std::vector<uint8_t>(UpdateTest &)> archive;
};

// Unlike the failure table above, every case here must end with result 3, and the whole unpacking
// area is checked for remains.
TEST_F(UpdateTest, hostile_archives_are_refused_and_leave_nothing_behind) {
    const std::string prog = "p";
    // A complete, matching program and sum, so each archive would install if the added member were
    // overlooked.
    const std::string program = tar_member("Q5_Display", '0', prog) + tar_member("cksum.txt", '0', cksum_text(prog));
    // Put first so that something valid precedes the bad member; it must be gone as well after the
    // refusal.
    const std::string early = tar_member("early", '0', "x");
    // A member whose pax size says 0 while its own header says 1024: what
    // follows is a header to tar, and data to a reader that ignores pax.
    auto hidden = [&](char type, const std::string &link) {
        // The planted header and the 512 zeros after it make exactly the 1024 bytes that the
        // header of "a" claims. A reader that ignores the pax size skips both and lands on the
        // program, while one that honours it meets the planted member.
        return early + tar_member("PaxHeaders/a", 'x', pax_record("size", "0")) + tar_header("a", '0', 1024) +
               tar_member("planted", type, "", link) + std::string(512, '\0') + program;
    };
    const HostileCase cases[] = {
        {"link after the program", [&](UpdateTest &t) { return t.raw_archive(early + program + tar_member("late", '2', "", "/etc/passwd")); }},
        {"symbolic link hidden by a pax size", [&](UpdateTest &t) { return t.raw_archive(hidden('2', "/tmp")); }},
        {"hard link hidden by a pax size", [&](UpdateTest &t) { return t.raw_archive(hidden('1', "early")); }},
        {"FIFO hidden by a pax size", [&](UpdateTest &t) { return t.raw_archive(hidden('6', "")); }},
        {"sparse name leaving the folder",
         [&](UpdateTest &t) {
             // The header shows the harmless name late, while the pax record before it gives a
             // sparse name that leads out of the folder. Checking header names alone would miss
             // it.
             return t.raw_archive(early + program +
                                  tar_member("PaxHeaders/late", 'x', pax_record("GNU.sparse.name", "a/../../escaped")) +
                                  tar_member("late", '0', "x"));
         }},
        {"pax record of negative length",
         [&](UpdateTest &t) { return t.raw_archive(early + tar_member("PaxHeaders/p", 'x', "-6 x\n") + program); }},
        {"pax header of 100 KiB",
         [&](UpdateTest &t) {
             return t.raw_archive(early + tar_member("PaxHeaders/p", 'x', pax_record("comment", std::string(100 << 10, 'c'))) + program);
         }},
        {"long name of 100 KiB",
         [&](UpdateTest &t) {
             // Type L carries the name of the next member as its body, closed by a zero; the short
             // name in the following header would be overridden by it.
             return t.raw_archive(early + tar_member("././@LongLink", 'L', std::string(100 << 10, 'n') + '\0') +
                                  tar_member("n", '0', "x") + program);
         }},
        {"pax header of 2 GiB",
         [&](UpdateTest &t) { return t.zeros_archive(early + tar_header("PaxHeaders/p", 'x', 2ull << 30), 2ull << 30, program); }},
        {"member of 1 GiB of zeros",
         [&](UpdateTest &t) { return t.zeros_archive(early + program + tar_header("fill", '0', 1ull << 30), 1ull << 30, ""); }},
    };
    for (const HostileCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(transfer(c.archive(*this)), 3);
        EXPECT_EQ(read_file("Q5_Display"), "old program");
        // Covers members unpacked before the refusal, the planted ones, the program and the
        // staging folder.
        for (const char *left : {"early", "planted", "a", "n", "fill", "Q5_Display", "escaped", ".update-staging"})
            EXPECT_FALSE(file_exists(app(left))) << left;
        EXPECT_FALSE(file_exists(m_root.file("escaped")));
    }
}

TEST_F(UpdateTest, what_is_installed_is_what_was_checked) {
    // A global header renames nothing for the reader that unpacks, so its
    // name cannot lead anywhere either.
    const std::string prog = "new";
    std::vector<uint8_t> archive =
        raw_archive(tar_member("pax_global_header", 'g', pax_record("path", "../../escaped")) +
                    tar_member("Q5_Display", '0', prog) + tar_member("cksum.txt", '0', cksum_text(prog)));
    EXPECT_EQ(transfer(archive), CANUPDATE_INSTALLED);
    EXPECT_EQ(read_file("Q5_Display"), prog);
    EXPECT_FALSE(file_exists(m_root.file("escaped")));

    // Links planted where the update writes are replaced, never written
    // through.
    const std::string outside = m_root.file("outside");
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    // The first update left a regular file here, and symlink() fails when the name exists.
    unlink(app("Q5_Display.tar.bz2").c_str());
    ASSERT_EQ(symlink((outside + "/archive").c_str(), app("Q5_Display.tar.bz2").c_str()), 0);
    // cksum.txt also exists already, so the link is made under another name and renamed over it.
    ASSERT_EQ(symlink((outside + "/cksum").c_str(), "cksum.txt.new"), 0);
    ASSERT_EQ(rename("cksum.txt.new", "cksum.txt"), 0);
    // The archive below contains bin2/x. Followed, this link would put x into the outside folder;
    // instead bin2 must end up as a real folder.
    ASSERT_EQ(symlink(outside.c_str(), app("bin2").c_str()), 0);
    ASSERT_TRUE(write_file(app("bin/kept"), "kept"));
    archive = tar_archive({{"Q5_Display", "newer"}, {"cksum.txt", cksum_text("newer")}, {"bin/ioboard0.bin", "fw"}, {"bin2/x", "x"}});
    EXPECT_EQ(transfer(archive), CANUPDATE_INSTALLED);
    EXPECT_EQ(read_file("Q5_Display"), "newer");
    EXPECT_EQ(read_file(app("bin/ioboard0.bin")), "fw");
    EXPECT_EQ(read_file(app("bin/kept")), "kept") << "folders are merged";
    EXPECT_EQ(read_file(app("bin2/x")), "x");
    // mode_of does not follow links, so a regular file here proves that the link itself is gone,
    // not merely that its target looks right.
    EXPECT_EQ(mode_of(app("Q5_Display.tar.bz2")) & S_IFMT, S_IFREG);
    EXPECT_EQ(mode_of(app("bin2")) & S_IFMT, S_IFDIR);
    EXPECT_EQ(mode_of("cksum.txt") & S_IFMT, S_IFREG);
    EXPECT_FALSE(file_exists(outside + "/archive"));
    EXPECT_FALSE(file_exists(outside + "/cksum"));
    EXPECT_FALSE(file_exists(outside + "/x"));
}

TEST_F(UpdateTest, the_archive_check_holds_to_its_limits) {
    std::string member = tar_member("Q5_Display", '0', std::string(10000, 'x'));
    std::vector<uint8_t> a = raw_archive(member);
    const uint64_t now = os_clock_now_us();
    // Each member costs a fixed amount besides its bytes, so many empty members use up the limit
    // too. This archive has one member of 10000 bytes, which makes need the exact border: it
    // passes, one less fails.
    const uint64_t need = 10000 + UPDATE_ARCHIVE_MEMBER_COST;
    EXPECT_TRUE(UpdateArchive_IsSafeData(a.data(), a.size(), {need, 0}));
    std::string why;
    EXPECT_FALSE(UpdateArchive_IsSafeData(a.data(), a.size(), {need - 1, 0}, &why));
    EXPECT_EQ(why, "archive unpacks to more than " + std::to_string(need - 1) + " bytes");
    // The second limit is a point on the clock, and 0 sets none. A limit equal to the present time
    // already counts as reached, while one microsecond later passes, because the virtual clock
    // does not move during the check.
    EXPECT_FALSE(UpdateArchive_IsSafeData(a.data(), a.size(), {need, now}, &why));
    EXPECT_EQ(why, "unpacking took too long");
    EXPECT_TRUE(UpdateArchive_IsSafeData(a.data(), a.size(), {need, now + 1}));
    // The same check on a file, with the update's own limits.
    ASSERT_TRUE(write_file(m_root.file("a.tar.bz2"), std::string(a.begin(), a.end())));
    EXPECT_TRUE(UpdateArchive_IsSafe(m_root.file("a.tar.bz2")));
    ASSERT_TRUE(write_file(m_root.file("a.tar.bz2"), "not an archive"));
    EXPECT_FALSE(UpdateArchive_IsSafe(m_root.file("a.tar.bz2"), &why));

    // Header bodies up to the limit are read, beyond it refused.
    const size_t fits = UPDATE_ARCHIVE_MAX_HEADER - 16;
    // The record adds ten characters and its own length digits to the value, so the 16 held back
    // leave room for up to six digits. The second archive, 8192 bytes longer, is past the limit.
    a = raw_archive(tar_member("PaxHeaders/p", 'x', pax_record("comment", std::string(fits, 'c'))) + member);
    EXPECT_TRUE(UpdateArchive_IsSafeData(a.data(), a.size(), {1 << 20, 0}, &why)) << why;
    a = raw_archive(tar_member("PaxHeaders/p", 'x', pax_record("comment", std::string(fits + 8192, 'c'))) + member);
    EXPECT_FALSE(UpdateArchive_IsSafeData(a.data(), a.size(), {1 << 20, 0}, &why));
    EXPECT_EQ(why, "member headers too large");
}

TEST_F(UpdateTest, no_line_is_taken_past_the_announced_size) {
    start(0, 10);
    EXPECT_EQ(line({0, 1, 2, 3, 4, 5, 6, 7}), std::make_pair(0, 0));
    EXPECT_EQ(line({1, 1, 2, 3, 4}), std::make_pair(2, 0)) << "7 + 4 bytes pass 10";
    EXPECT_EQ(line({1, 1, 2, 3}), std::make_pair(0, 1));
    EXPECT_EQ(line({2, 1}), std::make_pair(2, 0));
    EXPECT_FLOAT_EQ(CANUpdate_GetProgress_percent(), 100.0f);
    // The announced sum of 0 is wrong on purpose of the check order: the size is compared first,
    // so an answer about the checksum shows that the size was accepted.
    EXPECT_EQ(CANUpdate_StopProgramming(), CANUPDATE_WRONG_CHECKSUM) << "the size is right";
    EXPECT_EQ(read_file(app("Q5_Display.tar.bz2")).size(), 10u);
}

TEST_F(UpdateTest, lines_are_taken_only_in_order_and_only_in_a_transfer) {
    // The state of a transfer lives outside the fixture, so one left open would change the first
    // answers.
    CANUpdate_StopProgramming(); // no transfer open
    EXPECT_EQ(line({0, 1, 2}), std::make_pair(2, 0));
    EXPECT_EQ(line({}), std::make_pair(2, 0)) << "a frame without a line number";

    start(0, 100);
    EXPECT_EQ(line({1, 9, 9}), std::make_pair(1, 0));
    EXPECT_FLOAT_EQ(CANUpdate_GetProgress_percent(), 0.0f) << "a wrong line stores nothing";
    EXPECT_EQ(line({0, 1, 2, 3, 4, 5, 6, 7}), std::make_pair(0, 0));
    // Within a transfer, a frame without a number gets the same answer as a wrong number: status 1
    // and the line wanted next.
    EXPECT_EQ(line({}), std::make_pair(1, 1)) << "no line number: ask for the expected one";
    EXPECT_EQ(line({0, 1}), std::make_pair(1, 1)) << "a repeated line";
    EXPECT_EQ(line({1, 8}), std::make_pair(0, 1));
    // Seven bytes and one byte of the announced 100; the repeated line added nothing.
    EXPECT_FLOAT_EQ(CANUpdate_GetProgress_percent(), 8.0f);
}

// record_phase is a plain function with no access to the test object, so its list lives at file
// scope and the test clears it before use.
std::vector<std::pair<int, int>> m_phases;
void record_phase(uint8_t result, uint16_t action) {
    m_phases.push_back({result, action});
}

TEST_F(UpdateTest, every_phase_is_reported_and_every_frame_answered) {
    auto handle = [&](uint32_t id, std::vector<uint8_t> data) {
        CAN_MSG_T msg = {};
        msg.id = id;
        msg.extended = 1;
        msg.length = uint8_t(data.size());
        std::copy(data.begin(), data.end(), msg.data);
        EXPECT_EQ(CANUpdate_HandleFrame(&msg, record_phase), 1);
        CANBUS_FRAME_T a = {};
        EXPECT_EQ(mcm.receive(&a, 0), 1);
        // Cut to the length received, so the comparisons also check the size of each answer: one
        // byte for start and end, two for a line.
        return std::vector<uint8_t>(a.data, a.data + a.len);
    };
    m_phases.clear();
    // The checksum comes lowest byte first: 78 56 34 12 is 0x12345678, which cksum.txt holds in
    // decimal as 305419896.
    EXPECT_EQ(handle(CANUPDATE_ID_START, {0x78, 0x56, 0x34, 0x12, 9, 0, 0, 0}), std::vector<uint8_t>({0}));
    EXPECT_EQ(read_file("cksum.txt"), "305419896\n");
    EXPECT_EQ(handle(CANUPDATE_ID_LINE, {0, 1, 2, 3}), std::vector<uint8_t>({0, 0}));
    EXPECT_EQ(handle(CANUPDATE_ID_LINE, {5, 1}), std::vector<uint8_t>({1, 1}));
    EXPECT_EQ(handle(CANUPDATE_ID_END, {}), std::vector<uint8_t>({CANUPDATE_WRONG_SIZE}));
    // Result 11 goes with the steps on the way; the last entry has result 0 and the failure action
    // 0x6504. The line numbered 5 leaves no entry.
    std::vector<std::pair<int, int>> want = {{11, 0x6500}, {11, 0x6501}, {11, 0x6502}, {0, 0x6504}};
    EXPECT_EQ(m_phases, want) << "a wrong line reports nothing";
    CAN_MSG_T other = {};
    other.id = 0x702;
    // Returns 0 for an identifier that is not part of the update; every frame of the update
    // returns 1.
    EXPECT_EQ(CANUpdate_HandleFrame(&other, record_phase), 0);
}

TEST_F(UpdateTest, line_numbers_wrap_and_the_archive_is_written_in_blocks) {
    std::string data;
    start(0, 257 * 7);
    for (int i = 0; i < 257; i++) {
        std::vector<uint8_t> f = {uint8_t(i)};
        for (int k = 0; k < 7; k++)
            f.push_back(uint8_t(i * 7 + k));
        data.append(reinterpret_cast<char *>(f.data() + 1), 7);
        ASSERT_EQ(line(f), std::make_pair(0, i & 0xFF)) << i;
        if (i == 254) {
            EXPECT_EQ(read_file(app("Q5_Display.tar.bz2")).size(), 0u) << "nothing written before";
        } else if (i == 255) {
            EXPECT_EQ(read_file(app("Q5_Display.tar.bz2")).size(), CANUPDATE_BLOCK_SIZE) << "one full block";
        }
    }
    EXPECT_EQ(line({0, 1}), std::make_pair(1, 1)) << "line 0 again after the wrap";
    EXPECT_EQ(CANUpdate_StopProgramming(), CANUPDATE_WRONG_CHECKSUM);
    // The last seven bytes had not filled a block, so stopping the transfer must have written them
    // out, even though the checksum is wrong.
    EXPECT_EQ(read_file(app("Q5_Display.tar.bz2")), data);
}

TEST_F(UpdateTest, a_line_that_would_overflow_the_block_keeps_every_byte_in_order) {
    std::string data;
    uint8_t n = 0;
    auto send = [&](int len) {
        std::vector<uint8_t> f = {n};
        // Each letter depends on its position in the whole stream, so a byte lost, doubled or
        // moved at a block border shows in the comparison.
        for (int k = 0; k < len; k++)
            f.push_back(uint8_t('a' + (data.size() + k) % 26));
        data.append(reinterpret_cast<char *>(f.data() + 1), len);
        EXPECT_EQ(line(f), std::make_pair(0, int(n)));
        n++;
    };
    start(0, 2000);
    for (int i = 0; i < 255; i++)
        send(7); // 1785 bytes
    send(5);     // 1790: below the threshold
    send(7);     // would reach 1797
    // The 1790 bytes held are written first and the new line starts the next block, so the file
    // ends exactly before that line.
    EXPECT_EQ(read_file(app("Q5_Display.tar.bz2")), data.substr(0, 1790));
    // 2000 - 1797 = 203 bytes are left, which go out as 29 lines of seven.
    for (size_t left = 2000 - data.size(); left > 0; left -= left > 7 ? 7 : left)
        send(int(left > 7 ? 7 : left));
    EXPECT_EQ(CANUpdate_StopProgramming(), CANUPDATE_WRONG_CHECKSUM) << "the size is right";
    EXPECT_EQ(read_file(app("Q5_Display.tar.bz2")), data);
}

TEST_F(UpdateTest, time_remaining_follows_the_average_rate_and_is_cached_for_300_ms) {
    // This time pauses do not move the clock, so the elapsed time is exactly what the test adds.
    os_clock_use_virtual(10'000'000, false);
    start(0, 1400);
    EXPECT_EQ(CANUpdate_GetTimeRemaining_seconds(), 0u) << "nothing received: no estimate";
    // One millisecond past the time a result is kept, so the next call calculates anew and must
    // still give 0 without any data.
    os_clock_advance_ms(301);
    EXPECT_EQ(CANUpdate_GetTimeRemaining_seconds(), 0u);
    for (int i = 0; i < 100; i++)
        line({uint8_t(i), 1, 2, 3, 4, 5, 6, 7});
    // 301 + 9699 ms make 10 s for 700 of 1400 bytes, or 70 bytes a second, so the other 700 need
    // 10 s more.
    os_clock_advance_ms(9699); // half of it in 10 s
    EXPECT_EQ(CANUpdate_GetTimeRemaining_seconds(), 10u);
    os_clock_advance_ms(300);
    EXPECT_EQ(CANUpdate_GetTimeRemaining_seconds(), 10u) << "cached";
    os_clock_advance_ms(10'000);
    // The average runs from the start: the same 700 bytes now took 20.3 s, so the remaining 700
    // are expected to take as long, given as whole seconds.
    EXPECT_EQ(CANUpdate_GetTimeRemaining_seconds(), 20u);
}

} // namespace

namespace {

// A key pair made from a seed of one repeated byte, so the same fill gives the same pair in every
// run and different fills give different keys.
struct Key {
    uint8_t seed[UPDATE_KEY_SIZE];
    uint8_t pub[UPDATE_KEY_SIZE];
    explicit Key(uint8_t fill) {
        memset(seed, fill, sizeof seed);
        uint8_t sk[crypto_sign_SECRETKEYBYTES];
        EXPECT_EQ(crypto_sign_seed_keypair(pub, sk, seed), 0);
    }
    std::vector<uint8_t> sign(const std::vector<uint8_t> &archive) const {
        std::vector<uint8_t> out;
        // update_archive_sign reports a problem as text, so an empty string means success. The
        // result is a complete archive that transfer() can send like any other.
        EXPECT_EQ(update_archive_sign(archive, UpdateSignature_SecretKeyPem(seed), &out), "");
        return out;
    }
};

TEST_F(UpdateTest, with_a_key_on_the_device_only_a_program_signed_with_it_is_installed) {
    const Key key(1), other(2);
    std::vector<uint8_t> plain = good_archive("signed program");
    // Placing this file is what makes a signature necessary; the tests above install unsigned
    // archives without it.
    ASSERT_TRUE(write_file(root_path(CANUPDATE_KEY_FILE), UpdateSignature_PublicKeyPem(key.pub)));
    EXPECT_EQ(transfer(plain), CANUPDATE_INSTALL_FAILED) << "unsigned";
    EXPECT_EQ(transfer(other.sign(plain)), CANUPDATE_INSTALL_FAILED) << "another key";
    EXPECT_EQ(read_file("Q5_Display"), "old program");

    // The archive is signed with the right key, but the file on the device is damaged. That must
    // not count as having no key, which would let unsigned archives in.
    ASSERT_TRUE(write_file(root_path(CANUPDATE_KEY_FILE), "no key"));
    EXPECT_EQ(transfer(key.sign(plain)), CANUPDATE_INSTALL_FAILED) << "a key that cannot be read refuses all";

    ASSERT_TRUE(write_file(root_path(CANUPDATE_KEY_FILE), UpdateSignature_PublicKeyPem(key.pub)));
    EXPECT_EQ(transfer(key.sign(plain)), CANUPDATE_INSTALLED);
    EXPECT_EQ(read_file("Q5_Display"), "signed program");

    // Signing again replaces the signature rather than adding another.
    std::vector<uint8_t> twice = key.sign(other.sign(good_archive("again")));
    EXPECT_EQ(transfer(twice), CANUPDATE_INSTALLED);
    EXPECT_EQ(read_file("Q5_Display"), "again");
}

TEST(UpdateSignature, keys_read_back_as_written_and_only_ed25519_pem_is_taken) {
    const Key key(7);
    uint8_t back[UPDATE_KEY_SIZE];
    ASSERT_TRUE(UpdateSignature_ParsePublicKey(UpdateSignature_PublicKeyPem(key.pub), back));
    EXPECT_EQ(memcmp(back, key.pub, sizeof back), 0);
    ASSERT_TRUE(UpdateSignature_ParseSecretKey(UpdateSignature_SecretKeyPem(key.seed), back));
    EXPECT_EQ(memcmp(back, key.seed, sizeof back), 0);
    // openssl's own output for a key: the same layout.
    EXPECT_TRUE(UpdateSignature_ParsePublicKey(
        "-----BEGIN PUBLIC KEY-----\nMCowBQYDK2VwAyEAwUqzV9cBxlXsicZf3RLZPQqP0eMqIwUBJhGMAeCuESc=\n-----END PUBLIC KEY-----\n",
        back));
    // Public and secret keys are not taken for each other, even though both are well-formed PEM of
    // the same key pair.
    EXPECT_FALSE(UpdateSignature_ParsePublicKey(UpdateSignature_SecretKeyPem(key.seed), back));
    EXPECT_FALSE(UpdateSignature_ParseSecretKey(UpdateSignature_PublicKeyPem(key.pub), back));
    // The markers are right, but the body is too short to hold a key.
    EXPECT_FALSE(UpdateSignature_ParsePublicKey("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", back));
}

} // namespace

namespace {

// Power lost or a write failing at every step of an install in turn: the
// program under its name is always the old one or the new one, and the
// next update installs.
TEST_F(UpdateTest, an_install_cut_or_failed_at_any_step_keeps_the_old_or_the_new_program) {
    const std::vector<uint8_t> archive =
        tar_archive({{"Q5_Display", "new program"}, {"cksum.txt", cksum_text("new program")}, {"bin/ioboard0.bin", "fw"}});
    // Arms the fault just before the end frame goes out, so steps are counted from the
    // installation on and not from the writes during the transfer.
    auto fault_at_end = [](unsigned n, OS_FILE_FAULT_T kind) {
        return [n, kind](CANBUS_FRAME_T &f) {
            if (f.can_id == (CANUPDATE_ID_END | CANBUS_EFF_FLAG))
                os_file_fault(n, kind);
        };
    };
    // A fault at step 0 never strikes, as the successful result shows. This run serves to count
    // how many file changes an install makes, which sets the range of the loop below.
    ASSERT_EQ(transfer(archive, fault_at_end(0, OS_FILE_FAIL)), CANUPDATE_INSTALLED);
    const unsigned steps = os_file_changes();
    // Without a lower bound, a count of zero would let the loops pass without testing anything.
    ASSERT_GE(steps, 8u);
    for (OS_FILE_FAULT_T kind : {OS_FILE_CUT, OS_FILE_FAIL}) {
        for (unsigned n = 1; n <= steps; n++) {
            SCOPED_TRACE((kind == OS_FILE_CUT ? "cut at step " : "failed step ") + std::to_string(n));
            // Puts the old program back; the new one left by the previous round would otherwise
            // look like a success.
            ASSERT_TRUE(write_file(m_work + "/Q5_Display", "old program"));
            int result = transfer(archive, fault_at_end(n, kind));
            // Disarms the fault before anything else is written, since the recovery below has to
            // run undisturbed.
            os_file_fault(0, OS_FILE_FAIL);
            const std::string program = read_file("Q5_Display");
            EXPECT_TRUE(program == "old program" || program == "new program") << program;
            // The answer must agree with the disk in both directions: installed is reported
            // exactly when the new program is in place.
            EXPECT_EQ(result == CANUPDATE_INSTALLED, program == "new program") << "result " << result;
            // After the restart the device still takes an update.
            ASSERT_TRUE(write_file(m_work + "/Q5_Display", "old program"));
            // Only the program was put back, so this transfer has to cope with whatever the
            // interrupted install left under /app.
            EXPECT_EQ(transfer(archive), CANUPDATE_INSTALLED);
            EXPECT_EQ(read_file("Q5_Display"), "new program");
        }
    }
}

} // namespace
