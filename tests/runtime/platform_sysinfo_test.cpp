/*
 * Covers the way from raw board data to platform information: parsing version texts and the
 * identity record, choosing the model and IO board values, and reading all of it through the
 * public getters. The first three tests call the parsing and table functions directly with literal
 * inputs. The last one writes the source files into a simulated root and lets a child process read
 * them, since the getters keep their first answers.
 */
#include "vexor_test.h"

#include "platform_sysinfo.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

using namespace vexor_test;

TEST(PlatformVersions, are_parsed_from_their_sources_texts) {
    // The kernel version is the number behind the dash, and 0 without a dash. The bootloader
    // version is the number behind the first underscore: 1 without an underscore, but 0 when no
    // digits follow it, as in "v_x". "uboot_2019_04-7" holds both and gives 7 and 2019.
    struct Case {
        const char *text;
        int kernel, bootloader;
    } cases[] = {
        {"4.14.98-103", 103, 1},      {"4.14.98", 0, 1}, {"name_2015_07", 0, 2015},
        {"uboot_2019_04-7", 7, 2019}, {"", 0, 1},        {"v_x", 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PlatformParseKernelVersion(c.text), c.kernel) << c.text;
        EXPECT_EQ(PlatformParseBootloaderVersion(c.text), c.bootloader) << c.text;
    }
    // The length is passed separately, and a trailing newline does no harm. Text without digits
    // gives 0, which the version gate treats as too old.
    EXPECT_EQ(PlatformParseRootFSVersion("120\n", 4), 120);
    EXPECT_EQ(PlatformParseRootFSVersion("99", 2), 99);
    EXPECT_EQ(PlatformParseRootFSVersion("junk", 4), 0);
    EXPECT_EQ(PlatformParseRootFSVersion("123456789012", 12), 1234567890) << "only 10 bytes count";
}

TEST(PlatformIdentity, reads_the_product_id_little_endian_and_refuses_a_short_record) {
    // The id sits in bytes 4 to 7: 00 04 00 00 with the lowest byte first is 0x400. The first four
    // bytes are filled so that reading from the wrong offset would show.
    uint8_t record[16] = {0xAA, 0xBB, 0xCC, 0xDD, 0x00, 0x04, 0x00, 0x00};
    uint32_t id = 0x1234;
    EXPECT_EQ(PlatformParseIdentity(record, 15, &id), 0);
    // A refused record leaves the caller's value alone.
    EXPECT_EQ(id, 0x1234u);
    EXPECT_EQ(PlatformParseIdentity(record, 16, &id), 1);
    EXPECT_EQ(id, 0x400u);
}

namespace {
// One row of the model table: the inputs of PlatformSysInfoForProduct first, then the value
// expected in each output field. Rows are filled by position, so a field moved or inserted here
// shifts every row.
struct ModelCase {
    const char *name;
    uint32_t product;
    int identityKnown, ioType, hasBoard;
    uint32_t hwVersion;
    // expected
    uint32_t id, touch, keys, w, h, backlight;
    uint8_t ai, dsi, dso, dti, dto, a, b, c;
    uint32_t d, third;
    float supply;
    const char *model;
};
} // namespace

// The identity flag outranks the product: 0x400 gives the M1 when the record is known and the
// default L1 when it is not. For the L2 with a board, bit 2 of the hardware version decides: 0x3
// has it clear and gives 3 switch and 1 tach inputs, 0x4 has it set and gives 2 and 2. An unknown
// product gets the id 0xFFFFFFFF, zeros and an empty name.
TEST(PlatformModels, follow_the_model_and_io_board_tables) {
    // clang-format off
    const ModelCase cases[] = {
        {"default model, standard IO board", 0, 1, 0, 0, 0, 0, 0, 5, 320, 240, 1, 7, 2, 4, 1, 0, 2, 0, 2, 1, 0, 0.85f, "Vexor-L1"},
        {"default model, flow-sensor IO board", 0, 1, 1, 0, 0, 0, 0, 5, 320, 240, 1, 0, 0, 0, 8, 1, 1, 0, 0, 1, 0, 0.0f, "Vexor-L1"},
        {"default model, unknown IO board type", 0, 1, 2, 0, 0, 0, 0, 5, 320, 240, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, "Vexor-L1"},
        {"no identity record is the default model", 0x400, 0, 0, 0, 0, 0, 0, 5, 320, 240, 1, 7, 2, 4, 1, 0, 2, 0, 2, 1, 0, 0.85f, "Vexor-L1"},
        {"M1", 0x400, 1, 1, 0, 0, 0x400, 0, 5, 320, 240, 1, 0, 0, 4, 0, 0, 2, 0, 2, 1, 0, 0.85f, "Vexor-M1"},
        {"L2 without IO board", 0x100, 1, 0, 0, 0, 0x100, 1, 0, 800, 480, 0, 14, 2, 8, 1, 0, 2, 0, 2, 2, 1, 0.0f, "Vexor-L2"},
        {"L2, board without bit 2", 0x100, 1, 0, 1, 0x3, 0x100, 1, 0, 800, 480, 0, 14, 3, 8, 1, 0, 2, 0, 2, 2, 1, 0.0f, "Vexor-L2"},
        {"L2, board with bit 2", 0x100, 1, 0, 1, 0x4, 0x100, 1, 0, 800, 480, 0, 14, 2, 8, 2, 0, 2, 0, 2, 2, 1, 0.0f, "Vexor-L2"},
        {"unknown product", 0x123, 1, 0, 1, 0x4, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, ""},
    };
    // clang-format on
    for (const ModelCase &c : cases) {
        SCOPED_TRACE(c.name);
        PLATFORM_SYSINFO_T s;
        // The pattern makes a field that the function forgets to write differ from its expected
        // value, even where that value is 0.
        memset(&s, 0x5A, sizeof s);
        PlatformSysInfoForProduct(c.product, c.identityKnown, c.ioType, c.hasBoard, c.hwVersion, &s);
        EXPECT_EQ(s.productId, c.id);
        EXPECT_EQ(s.hasTouch, c.touch);
        EXPECT_EQ(s.numKeys, c.keys);
        EXPECT_EQ(s.screenWidth, c.w);
        EXPECT_EQ(s.screenHeight, c.h);
        EXPECT_EQ(s.hasKeypadBacklight, c.backlight);
        EXPECT_EQ(s.analogInputs, c.ai);
        EXPECT_EQ(s.digitalSwitchInputs, c.dsi);
        EXPECT_EQ(s.digitalSwitchOutputs, c.dso);
        EXPECT_EQ(s.digitalTachInputs, c.dti);
        EXPECT_EQ(s.digitalTachOutputs, c.dto);
        EXPECT_EQ(s.ioDescriptorA, c.a);
        EXPECT_EQ(s.ioDescriptorB, c.b);
        EXPECT_EQ(s.ioDescriptorC, c.c);
        EXPECT_EQ(s.ioDescriptorD, c.d);
        EXPECT_EQ(s.hasThirdConnector, c.third);
        EXPECT_FLOAT_EQ(s.supplyScaling, c.supply);
        EXPECT_STREQ(s.modelName, c.model);
    }
}

namespace {

// What a fresh process reads of the prepared board; empty when all matches.
std::string mismatches_of_the_prepared_board() {
    // Failures are gathered as text because this runs in a child process, from which only the exit
    // code and standard error reach the parent. Collecting them all names every wrong value in one
    // run.
    std::string bad;
    auto check = [&bad](bool ok, const char *what) {
        if (!ok)
            bad += std::string(what) + "; ";
    };
    PLATFORM_INFO_T info;
    // As in the table test, a field left unwritten keeps the pattern and is reported.
    memset(&info, 0x5A, sizeof info);
    GetPlatformInfo(&info);
    check(info.productId == 0x100u, "productId");
    check(info.hasTouch == 1u, "hasTouch");
    check(info.numKeys == 0u, "numKeys");
    check(info.screenWidth == 800u, "screenWidth");
    check(info.screenHeight == 480u, "screenHeight");
    check(info.analogInputs == 14, "analogInputs");
    check(info.ioDescriptorD == 2, "ioDescriptorD");
    check(PlatformHasTouch() == 1u, "PlatformHasTouch");
    check(GetPlatformProductId() == 0x100u, "GetPlatformProductId");

    check(GetPlatformBootloaderVersion() == 2015, "bootloader version");
    check(GetPlatformOSVersion() == 103, "OS version");
    check(GetPlatformRootFSVersion() == 99, "root file system version");
    check(strcmp(GetPlatformAppName(), "test_runtime") == 0, "application name");

    uint32_t total = 0, free = 0;
    check(GetPlatformMemoryUsage(&total, &free) == 1, "memory usage");
    // A user-mode emulator (the ARM build's tests) hands a 32-bit program
    // the host's figures cut to 32 bits with a unit of one byte, so on a
    // host of more than 4 GiB they need not be consistent; a 32-bit kernel
    // would scale the unit instead.
    const char *emulator = getenv("VEXOR_EMULATOR");
    // An emulator variable that is set but empty counts as no emulator, so the figures are still
    // checked.
    if (emulator == nullptr || *emulator == '\0')
        check(total > 0u && free <= total, "memory figures");
    return bad;
}

} // namespace

// The platform caches what it reads for the life of the process, so the
// prepared board (the touch model with an old root file system) is read by
// a fresh copy of this program, whatever other tests read before.
TEST_F(SimRootTest, platform_information_comes_from_the_identity_and_version_files) {
    // 16 bytes is the shortest record accepted. Bytes 4 and 5 hold 00 01, which reads as 0x100,
    // the L2.
    std::string id(16, '\0');
    id[4] = 0x00;
    id[5] = 0x01;
    write_file(root_path("/sys/uid/otp/id.bin"), id);
    write_file(root_path("/etc/fw_env"), "bootdelay=1\nversion=name_2015_07\n");
    write_file(root_path("/proc/sys/kernel/osrelease"), "4.14.98-103\n");
    write_file(root_path("/etc/VERSION"), "99\n");

    // In this style the child runs the test again from its start, including the file writes above,
    // and reads the board with empty caches.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string bad = mismatches_of_the_prepared_board();
            fprintf(stderr, "%s\n", bad.empty() ? "board as prepared" : bad.c_str());
            std::error_code ec;
            std::filesystem::remove_all(m_root.path(), ec); // no destructors after _exit
            _exit(bad.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "board as prepared");
}
