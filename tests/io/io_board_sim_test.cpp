// The IO-board link against the board simulator on its pseudo-terminal.
// These run on the real clock: the board is another process.

#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "gfx/mmi.h"
#include "io/Q5_io.h"
#include "io/Q8_io.h"
#include "io/io_drv.h"
#include "io/io_factory.h"
#include "io/zodizid_io.h"
#include "io_test_support.h"
#include "legacy/database.h"
#include "legacy/iouser.h"
#include "timer_drv.h"
#include "uart_drv.h"
#include "vexor_test.h"

using namespace IOInterface;
using io_test::BoardSim;
using io_test::wait_until;

namespace {

constexpr unsigned kImage = BaseIO::FIRMWARE_IMAGE_SIZE;

// An image of erased bytes with a few programmed ones, stamped with its
// version, a checksum (correct or not) and the length the checksum covers.
struct Image {
    // 0xFF is the state of erased flash, so bytes left at this value need no programming.
    std::string bytes = std::string(kImage, '\xFF');
    // The sum covers the bytes in front of the version stamp, so writing the stamps does not
    // change it.
    unsigned checksumLength = BaseIO::IMAGE_VERSION_OFFSET;

    // Programs three bytes, one of them zero, to show that a zero is data and not a gap. The
    // length is stored high byte first. The wrong checksum is the right one plus 1, so it differs
    // by construction.
    Image(uint8_t version, bool correctChecksum) {
        bytes[0] = 0x12;
        bytes[100] = 0x00;
        bytes[0x7000] = 0x55;
        bytes[BaseIO::IMAGE_VERSION_OFFSET] = static_cast<char>(version);
        bytes[BaseIO::IMAGE_CHECKSUM_LENGTH_OFFSET] = static_cast<char>(checksumLength >> 8);
        bytes[BaseIO::IMAGE_CHECKSUM_LENGTH_OFFSET + 1] = static_cast<char>(checksumLength);
        uint16_t sum = correctChecksum ? checksum() : static_cast<uint16_t>(checksum() + 1);
        stamp(sum);
    }
    // A 16-bit sum that wraps around. The cast to uint8_t matters where char is signed, since 0xFF
    // would otherwise subtract 1.
    uint16_t checksum() const {
        unsigned sum = 0;
        for (unsigned i = 0; i < checksumLength; i++)
            sum += static_cast<uint8_t>(bytes[i]);
        return static_cast<uint16_t>(sum);
    }
    void stamp(uint16_t sum) {
        bytes[BaseIO::IMAGE_CHECKSUM_OFFSET] = static_cast<char>(sum >> 8);
        bytes[BaseIO::IMAGE_CHECKSUM_OFFSET + 1] = static_cast<char>(sum);
    }
};

class IoBoardSimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        os_clock_use_real();
        timer_init(20);
        os_set_sim_root(m_root.path().c_str());
        ASSERT_EQ(os_sim_prepare(), 0);
    }
    // Runs after the test's own simulator and board objects are gone, and also when io_open was
    // not called. Both closes come before the root is given up.
    void TearDown() override {
        io_close();
        uart_close(2);
        os_set_sim_root(nullptr);
    }
    // The name is taken relative to the program directory inside the simulated root. A failure
    // here ends the helper, not the test.
    void write_firmware(const std::string &name, const std::string &bytes) {
        ASSERT_TRUE(vexor_test::write_file(os_path("/app/bin/" + name), bytes));
    }
    // Searching backwards from position 0 matches nothing but a true prefix. Order is preserved,
    // and case matters: "$e," is an erase while "$E," is an output frequency.
    static std::vector<std::string> starting_with(const std::vector<std::string> &lines,
                                                  const std::string &prefix) {
        std::vector<std::string> out;
        for (const std::string &l : lines)
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }
    vexor_test::ScratchDir m_root;
};

TEST_F(IoBoardSimTest, version_replies_name_the_program_that_answers) {
    BoardSim sim({"--app-version", "5", "--bootloader-version", "3", "--hw", "1"});
    ASSERT_TRUE(sim.ready());
    ASSERT_EQ(uart_open(2, 9, 1, 0, 0, nullptr), 1);
    BaseIO io;
    // Starts out true so that the false below can come only from the call.
    bool inBootloader = true;
    uint32_t b = 0, a = 0, h = 0;
    ASSERT_EQ(io.ReadSoftwareVersion(inBootloader, b, a, h), IO_STATUS_OK);
    EXPECT_FALSE(inBootloader);
    EXPECT_EQ(a, 5u);
    EXPECT_EQ(b, 3u);
    EXPECT_EQ(h, 1u);
    // Switches the simulated board to its bootloader. The second reply must carry the same three
    // numbers and differ only in who answered.
    io.ExecuteBootloader();
    ASSERT_EQ(io.ReadSoftwareVersion(inBootloader, b, a, h), IO_STATUS_OK);
    EXPECT_TRUE(inBootloader);
    EXPECT_EQ(a, 5u);
    EXPECT_EQ(b, 3u);
    EXPECT_EQ(h, 1u);
}

TEST_F(IoBoardSimTest, a_short_version_reply_means_hardware_0_and_a_found_board_is_probed_once) {
    BoardSim sim({"--short-version", "--app-version", "9"});
    ASSERT_TRUE(sim.ready());
    BaseIO io;
    EXPECT_TRUE(io.Probe());
    EXPECT_TRUE(io.Probe());
    // The hardware number starts at 7, so reading 0 proves that the call fills it in when the
    // reply leaves it out.
    uint32_t b = 0, a = 0, h = 7;
    ASSERT_EQ(io.GetVersionInfo(b, a, h), IO_STATUS_OK);
    EXPECT_EQ(a, 9u);
    EXPECT_EQ(h, 0u);
    char s1[8], s2[8], s3[8], s4[8];
    EXPECT_EQ(io.GetVersionInfoStrings(s1, 8, s2, 8, s3, 8, s4, 8), IO_STATUS_OK);
    EXPECT_STREQ(s1, "3");
    EXPECT_STREQ(s2, "9");
    EXPECT_STREQ(s3, "0");
    EXPECT_STREQ(s4, "?");
    // The version was asked for once in total: neither the second probe nor the two queries went
    // back to the board.
    EXPECT_EQ(starting_with(sim.received(), "$W").size(), 1u);
}

TEST_F(IoBoardSimTest, corrupt_sentences_never_reach_a_version_check) {
    // Every sentence is corrupt: the probe finds nothing.
    BoardSim sim({"--corrupt", "1"});
    ASSERT_TRUE(sim.ready());
    BaseIO io;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(io.Probe());
    std::string out = testing::internal::GetCapturedStdout();
    // The text is matched up to the star, leaving out the checksum digits. It shows that a reply
    // did arrive and was rejected, which is different from a board that stayed silent.
    EXPECT_NE(out.find("Failed to validate message\n$W,b,03,a=01,h=00*"), std::string::npos) << out;
}

// The accepted sizes lie 1536 bytes apart, and one byte more than either is refused.
TEST_F(IoBoardSimTest, firmware_files_of_the_two_sizes_load_and_others_do_not) {
    struct Case {
        const char *name;
        size_t size;
        bool loads;
    } cases[] = {
        {"32256 bytes", 32256, true},  {"33792 bytes", 33792, true}, {"32257 bytes", 32257, false},
        {"33793 bytes", 33793, false}, {"empty", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Image image(4, true);
        std::string bytes = image.bytes;
        // Cuts or pads the image with erased bytes to the size under test. A new BaseIO for each
        // case keeps an earlier image from making HasFirmware true.
        bytes.resize(c.size, '\xFF');
        write_firmware("ioboard0.bin", bytes);
        BaseIO io;
        EXPECT_EQ(io.ReadFirmware(), c.loads);
        EXPECT_EQ(io.HasFirmware(), c.loads);
    }
    unlink(os_path("/app/bin/ioboard0.bin").c_str());
    BaseIO io;
    testing::internal::CaptureStdout();
    // The message names the path as the device knows it, without the simulated root in front.
    EXPECT_FALSE(io.ReadFirmware());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "I/O Board: Failed to open firmware file /app/bin/ioboard0.bin!\n");
}

TEST_F(IoBoardSimTest, a_firmware_file_that_is_no_regular_file_is_no_image) {
    const std::string path = os_path("/app/bin/ioboard0.bin");
    BaseIO io;
    testing::internal::CaptureStdout();
    // Opening a FIFO for reading normally blocks until a writer appears, so the check is that the
    // call comes back at all.
    EXPECT_TRUE(vexor_test::returns_despite_fifo(path, [&] { io.ReadFirmware(); }));
    EXPECT_FALSE(io.HasFirmware());

    // A link to a good image elsewhere is not followed.
    Image image(4, true);
    ASSERT_TRUE(vexor_test::write_file(m_root.file("image.bin"), image.bytes));
    // The name must be free again before the link can be made.
    unlink(path.c_str());
    ASSERT_EQ(symlink(m_root.file("image.bin").c_str(), path.c_str()), 0);
    EXPECT_FALSE(io.ReadFirmware());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "I/O Board: Failed to open firmware file /app/bin/ioboard0.bin!\n"
              "I/O Board: Failed to open firmware file /app/bin/ioboard0.bin!\n");
}

// Whether an image holds a program is judged by the bytes outside the stamps, so a version and a
// length alone do not make one.
TEST_F(IoBoardSimTest, an_image_without_a_program_is_refused_rather_than_flashed) {
    std::string blank(kImage, '\xFF');
    std::string stamps_only = blank; // the five stamp bytes but nothing to program
    stamps_only[BaseIO::IMAGE_VERSION_OFFSET] = 3;
    stamps_only[BaseIO::IMAGE_CHECKSUM_LENGTH_OFFSET + 1] = 0x10;
    for (const std::string &bytes : {blank, stamps_only}) {
        write_firmware("ioboard0.bin", bytes);
        BaseIO io;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(io.ReadFirmware());
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "I/O Board: Firmware file /app/bin/ioboard0.bin holds no program!\n");
        EXPECT_FALSE(io.HasFirmware());
    }

    // A blank board with a blank image is never erased.
    write_firmware("ioboard0.bin", blank);
    BoardSim sim({"--blank"});
    ASSERT_TRUE(sim.ready());
    Q5StandardIO board;
    ASSERT_EQ(board.Open(), IO_STATUS_OK);
    // Three version requests give the worker several rounds in which it could have started an
    // erase.
    ASSERT_TRUE(wait_until([&] { return starting_with(sim.received(), "$W").size() >= 3; }));
    // The worker is closed and the simulator stopped before the log is judged, so no late command
    // can be missed.
    board.Close();
    sim.stop();
    EXPECT_EQ(starting_with(sim.received(), "$e,").size(), 0u);
}

TEST_F(IoBoardSimTest, a_flash_that_keeps_failing_is_tried_three_times_then_given_up) {
    write_firmware("ioboard0.bin", Image(7, true).bytes);
    BoardSim sim({"--blank", "--worn-flash"});
    ASSERT_TRUE(sim.ready());
    Q5StandardIO board;
    ASSERT_EQ(board.Open(), IO_STATUS_OK);
    // The board goes on being asked for its versions after the last attempt.
    auto rounds_after_last_erase = [&] {
        // Searches from the end for the last erase, then counts the version requests that came
        // after it. The wait below looks at this only once enough erases are in the log.
        std::vector<std::string> got = sim.received();
        auto last = std::find_if(got.rbegin(), got.rend(), [](const std::string &l) { return l.rfind("$e,", 0) == 0; });
        return std::count_if(got.rbegin(), last, [](const std::string &l) { return l.rfind("$W", 0) == 0; });
    };
    // Waiting for two more version rounds gives a fourth attempt the chance to show itself.
    // Stopping at the third erase would prove nothing about giving up.
    ASSERT_TRUE(wait_until([&] { return starting_with(sim.received(), "$e,").size() >= BaseIO::FLASH_ATTEMPTS && rounds_after_last_erase() >= 2; }, 60000));
    board.Close();
    sim.stop();
    EXPECT_EQ(starting_with(sim.received(), "$e,").size(), BaseIO::FLASH_ATTEMPTS) << "one failing erase per attempt";
    // The erase fails first in each attempt, so programming is not reached.
    EXPECT_EQ(starting_with(sim.received(), "$p,").size(), 0u);
}

TEST_F(IoBoardSimTest, a_wrong_stamped_checksum_is_corrected_in_memory_only) {
    Image image(4, false);
    write_firmware("ioboard0.bin", image.bytes);
    BaseIO io;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(io.ReadFirmware());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "I/O Board: Checksums in firmware file /app/bin/ioboard0.bin corrected\n");
    EXPECT_EQ(io.StampedFirmwareChecksum(), image.checksum());
    // The correction stays in memory; the file still holds the wrong checksum byte for byte.
    EXPECT_EQ(vexor_test::read_file(os_path("/app/bin/ioboard0.bin")), image.bytes);

    // Offers version 4 to a board that has 4 and to one that has 3. An image stamped 0xFF is taken
    // as unversioned below and calls for an update even when the board reports the same value.
    EXPECT_FALSE(io.CheckFirmwareUpdate(4));
    EXPECT_TRUE(io.CheckFirmwareUpdate(3));
    Image unversioned(0xFF, true);
    write_firmware("ioboard0.bin", unversioned.bytes);
    ASSERT_TRUE(io.ReadFirmware());
    EXPECT_TRUE(io.CheckFirmwareUpdate(0xFF));

    // A stamped length beyond the image is summed only up to its end.
    Image runaway(4, true);
    // A length of 0xFFFF is 65535, more than the image holds. Reading that far would run past the
    // buffer, so the sum must stop at its end.
    runaway.bytes[BaseIO::IMAGE_CHECKSUM_LENGTH_OFFSET] = '\xFF';
    runaway.bytes[BaseIO::IMAGE_CHECKSUM_LENGTH_OFFSET + 1] = '\xFF';
    write_firmware("ioboard0.bin", runaway.bytes);
    ASSERT_TRUE(io.ReadFirmware());
    // Adds up the file as written, stamp bytes included, because a sum over the whole image covers
    // them too.
    unsigned whole = 0;
    for (unsigned char c : runaway.bytes)
        whole += c;
    EXPECT_EQ(io.StampedFirmwareChecksum(), static_cast<uint16_t>(whole));
}

TEST_F(IoBoardSimTest, an_empty_board_is_flashed_verified_and_started) {
    // Stamped wrongly on purpose, so the flash contents prove that the corrected checksum is what
    // gets programmed.
    Image image(7, false);
    write_firmware("ioboard0.bin", image.bytes);
    image.stamp(image.checksum()); // what the display corrects it to
    BoardSim sim({"--blank"});
    ASSERT_TRUE(sim.ready());

    Q5StandardIO board;
    ASSERT_EQ(board.Open(), IO_STATUS_OK);
    ASSERT_TRUE(wait_until([&] { return board.IsStreaming(); }, 60000));
    board.Close();
    sim.stop();
    std::vector<std::string> got = sim.received();

    std::vector<std::string> erases = starting_with(got, "$e,");
    ASSERT_EQ(erases.size(), 42u);
    for (unsigned i = 0; i < 42; i++) {
        char expected[16];
        // Sectors of 768 bytes are erased from the top down: the first is 0x7C00 + 41 * 768 =
        // 0xF700 and the last is 0x7C00.
        snprintf(expected, sizeof expected, "$e,%04X", 0x7C00 + (41 - i) * 768);
        EXPECT_EQ(erases[i], expected);
    }
    std::vector<std::string> programmed;
    for (unsigned i = 0; i < kImage; i++) {
        // Erased bytes are not sent. The program's three bytes become "$p,7C00,12", "$p,7C64,00"
        // and "$p,EC00,55", followed by the stamps.
        if (static_cast<uint8_t>(image.bytes[i]) == 0xFF)
            continue;
        char expected[24];
        snprintf(expected, sizeof expected, "$p,%04X,%02X", 0x7C00 + i, static_cast<uint8_t>(image.bytes[i]));
        programmed.push_back(expected);
    }
    EXPECT_EQ(starting_with(got, "$p,"), programmed);
    // 0x7DFB is 32251: the 32256 bytes of 42 sectors less the five stamp bytes.
    EXPECT_EQ(starting_with(got, "$c,"), std::vector<std::string>{"$c,7DFB"});
    // Erase, program, verify, then start: in that order.
    auto at = [&](const std::string &s) { return std::find(got.begin(), got.end(), s) - got.begin(); };
    // Address 7C00 is the last sector erased, so finding it ahead of the first programmed byte
    // puts the whole erase before the programming.
    EXPECT_LT(at("$e,7C00"), at(programmed.front()));
    EXPECT_LT(at(programmed.back()), at("$c,7DFB"));
    EXPECT_LT(at("$c,7DFB"), at("$x"));

    std::string flash = vexor_test::read_file(os_path("/ioboard/flash.bin"));
    // The simulator's flash file starts at the board address 0x7C00, so image offsets apply
    // unchanged. The file may be longer than the image.
    ASSERT_GE(flash.size(), kImage);
    EXPECT_TRUE(flash.compare(0, kImage, image.bytes) == 0);
}

TEST_F(IoBoardSimTest, a_failed_flashing_is_reported_and_started_over) {
    struct Case {
        const char *name;
        const char *option;
        const char *message;
        // The failing erase stops its round at 1 and the next round needs 42, giving 43. A
        // programming failure comes after a full erase, so both rounds count 42, giving 84.
        size_t erases; // in both rounds
    } cases[] = {
        {"erase", "--fail-erase",
         "I/O Board: Failed to erase flash sector!\nI/O Board: Failed to erase flash!\n", 42 + 1},
        {"program", "--fail-program",
         "I/O Board: Failed to program flash byte!\nI/O Board: Failed to program flash!\n", 42 + 42},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_firmware("ioboard0.bin", Image(7, true).bytes);
        BoardSim sim({"--blank", c.option, "1"});
        ASSERT_TRUE(sim.ready());
        Q5StandardIO board;
        // Started before Open because the board object prints while the test waits.
        testing::internal::CaptureStdout();
        ASSERT_EQ(board.Open(), IO_STATUS_OK);
        // The result is kept and asserted further down, so that the capture has ended before a
        // failure can leave the test.
        bool streaming = wait_until([&] { return board.IsStreaming(); }, 60000);
        board.Close();
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(streaming);
        EXPECT_NE(out.find(std::string(c.message) + "I/O Board: Failed flashing new Application v7\n"),
                  std::string::npos);
        EXPECT_NE(out.find("I/O Board: Succeeded flashing new Application v7\n"), std::string::npos);
        sim.stop();
        EXPECT_EQ(starting_with(sim.received(), "$e,").size(), c.erases);
        // Removes the log so that the next case's counts start from nothing.
        unlink(sim.log_path().c_str());
    }
}

// Image and board both carry version 1, so the worker goes straight to streaming and asks for it
// once.
TEST_F(IoBoardSimTest, a_board_on_the_current_version_is_not_flashed) {
    write_firmware("ioboard0.bin", Image(1, true).bytes);
    BoardSim sim({"--app-version", "1"});
    ASSERT_TRUE(sim.ready());
    Q5StandardIO board;
    ASSERT_EQ(board.Open(), IO_STATUS_OK);
    ASSERT_TRUE(wait_until([&] { return board.IsStreaming(); }));
    board.Close();
    sim.stop();
    std::vector<std::string> got = sim.received();
    EXPECT_TRUE(starting_with(got, "$e,").empty());
    EXPECT_TRUE(starting_with(got, "$p,").empty());
    EXPECT_EQ(starting_with(got, "$T,"), std::vector<std::string>{"$T,0"});
}

TEST_F(IoBoardSimTest, streamed_measurements_count_only_once_the_set_is_complete) {
    BoardSim sim({"--analog", "7200,2000,3000,4000,5000,6000,7000", "--omit", "n"});
    ASSERT_TRUE(sim.ready());
    Q5StandardIO board;
    float v = 0;
    // Before a complete set has arrived a query fails, and it overwrites the caller's value with
    // -1 instead of leaving it alone.
    EXPECT_EQ(board.GetADCMUXData(1, v), IO_STATUS_FAILED);
    EXPECT_EQ(v, -1.0f);
    ASSERT_EQ(board.SetADCMUXMode(1, 3), IO_STATUS_OK);
    ASSERT_EQ(board.SetADCMUXMode(2, 1), IO_STATUS_OK);
    EXPECT_EQ(board.SetADCMUXMode(15, 1), IO_STATUS_FAILED);
    EXPECT_EQ(board.SetADCMUXMode(2, 5), IO_STATUS_FAILED);
    ASSERT_EQ(board.Open(), IO_STATUS_OK);

    // Everything but the "n" pages arrives: still not complete.
    const uint32_t withoutN = Q5StandardIO::COMPLETE_MASK & ~((1u << Q5_MSG_BIT_N0) | (1u << Q5_MSG_BIT_N1));
    ASSERT_TRUE(wait_until([&] { return (board.ReceivedMessages() & withoutN) == withoutN; }));
    EXPECT_EQ(board.GetADCMUXData(2, v), IO_STATUS_FAILED);
    EXPECT_EQ(v, -1.0f);
    float volts = 0;
    EXPECT_EQ(board.GetSupplyVoltage(volts), IO_STATUS_FAILED);

    // The reduced streaming mode does not send them, so its set is complete.
    board.RequestStreamingMode(1);
    // Polls the measurement itself, since completeness depends on the mode the board has actually
    // been switched to.
    ASSERT_TRUE(wait_until([&] { return board.GetADCMUXData(2, v) == IO_STATUS_OK; }));
    EXPECT_FLOAT_EQ(v, 2.0f);
    ASSERT_EQ(board.GetADCMUXData(1, v), IO_STATUS_OK);
    // The raw values are thousandths: 2000 reads as 2.0 in mode 1, while 7200 on the channel set
    // to mode 3 is scaled to 5.0.
    EXPECT_FLOAT_EQ(v, 5.0f); // 7.2 in mode 3
    uint8_t mode = 0;
    ASSERT_EQ(board.GetADCMUXMode(1, mode), IO_STATUS_OK);
    EXPECT_EQ(mode, 3);
    ASSERT_EQ(board.GetSupplyVoltage(volts), IO_STATUS_OK);
    EXPECT_NEAR(volts, 12.0f, 0.01f);
    float hz = 0;
    ASSERT_EQ(board.GetRPMFrequencyData(1, hz), IO_STATUS_OK);
    EXPECT_NEAR(hz, 1000.0f, 0.01f);
    bool state = false;
    uint32_t count = 0;
    ASSERT_EQ(board.GetSwitchInData(1, state, count), IO_STATUS_OK);
    EXPECT_TRUE(state);
    EXPECT_GT(count, 0u);
    EXPECT_EQ(board.GetSwitchInData(3, state, count), IO_STATUS_FAILED);
    board.Close();
    // One request per mode, in order: the change of mode was not repeated while the data came in.
    EXPECT_EQ(starting_with(sim.received(), "$T,"), (std::vector<std::string>{"$T,0", "$T,1"}));
}

TEST_F(IoBoardSimTest, a_silent_board_sends_the_worker_back_to_its_update_check) {
    BoardSim sim({"--app-version", "1"});
    ASSERT_TRUE(sim.ready());
    Q5StandardIO board;
    ASSERT_EQ(board.Open(), IO_STATUS_OK);
    ASSERT_TRUE(wait_until([&] { return board.IsStreaming(); }));
    // From here on nothing arrives, and the worker has to notice by itself.
    sim.stop(); // the board goes away
    ASSERT_TRUE(wait_until([&] { return !board.IsStreaming(); }));
    float v = 0;
    // Old measurements must not be served once the board is lost, so the query fails as it did
    // before streaming.
    EXPECT_EQ(board.GetADCMUXData(1, v), IO_STATUS_FAILED);
    board.Close();
}

TEST_F(IoBoardSimTest, the_factory_opens_a_flow_sensor_board_and_flashes_it_without_read_back) {
    Image image(2, true);
    // Hardware 1 reads its firmware from a file name of its own. Version 2 against the board's 1
    // triggers the flashing.
    write_firmware("ioboard0_1.bin", image.bytes);
    BoardSim sim({"--hw", "1", "--app-version", "1"});
    ASSERT_TRUE(sim.ready());
    ASSERT_EQ(io_open(), IO_STATUS_OK);
    uint32_t hw = 9;
    ASSERT_EQ(io_get_hw_version(&hw), IO_STATUS_OK);
    EXPECT_EQ(hw, 1u);
    // Its data is not reached through the standard board's functions.
    float v = 0;
    EXPECT_EQ(io_get_analog_input_data(1, &v), IO_STATUS_NOT_SUPPORTED);
    // A null target is rejected before the question of support comes up, hence the different
    // status.
    EXPECT_EQ(io_get_analog_input_data(1, nullptr), IO_STATUS_FAILED);
    // Programming has taken place, the new program was started, and the board is being asked for
    // its version again. The last condition keeps the test from closing the link halfway through.
    auto started = [&] {
        std::vector<std::string> got = sim.received();
        return !starting_with(got, "$p,").empty() && got.back() == "$W" &&
               std::find(got.begin(), got.end(), "$x") != got.end();
    };
    ASSERT_TRUE(wait_until(started, 60000));
    io_close();
    std::vector<std::string> got = sim.received();
    EXPECT_EQ(starting_with(got, "$e,").size(), 42u);
    // Just the bytes that differ from 0xFF are sent: 3 + 5 = 8, which holds because none of the
    // stamp bytes is 0xFF for this image.
    EXPECT_EQ(starting_with(got, "$p,").size(), 8u); // three bytes and the five stamp bytes
    EXPECT_TRUE(starting_with(got, "$c,").empty());
}

TEST_F(IoBoardSimTest, the_flow_sensor_board_streams_its_data_and_takes_output_requests) {
    BoardSim sim({"--hw", "1", "--app-version", "1"});
    ASSERT_TRUE(sim.ready());
    ZodizidIO board;
    ASSERT_EQ(board.Open(), IO_STATUS_OK);
    // The value goes out as four hex digits after the channel, as "$D,0,1234". Channel 2 is
    // refused, so the log must contain this one request.
    EXPECT_EQ(board.SetOutputPWM(0, 0x1234), IO_STATUS_OK);
    EXPECT_EQ(board.SetOutputPWM(2, 1), IO_STATUS_INVALID_CHANNEL);
    EXPECT_EQ(board.SetOutputFrequency(50), IO_STATUS_OK);
    float flow = 0, temp = 0, rpm = 0;
    uint32_t pulses = 0;
    ASSERT_TRUE(wait_until([&] {
        // Flow, temperature and tachometer data arrive in separate messages, so the test waits
        // until one pass finds all three present.
        return board.GetFlowData(flow, pulses) == IO_STATUS_OK &&
               board.GetTemperatureData(temp) == IO_STATUS_OK && board.GetTachometerData(rpm) == IO_STATUS_OK;
    }));
    EXPECT_FLOAT_EQ(flow, 12.5f);
    EXPECT_FLOAT_EQ(temp, 21.5f);
    EXPECT_FLOAT_EQ(rpm, 1500.0f);
    ASSERT_TRUE(wait_until([&] {
        std::vector<std::string> got = sim.received();
        // A frequency of 50 is 0x32, sent as eight digits. Output requests go out in the
        // background, so the log is polled for it.
        return std::find(got.begin(), got.end(), "$E,00000032") != got.end();
    }));
    board.Close();
    std::vector<std::string> got = sim.received();
    EXPECT_EQ(starting_with(got, "$D,"), std::vector<std::string>{"$D,0,1234"});
    EXPECT_TRUE(starting_with(got, "$e,").empty()); // no image, no flashing
}

// The L2 product gets the Q8 class whatever the hardware number, while for the other known
// products the hardware decides. An unknown product or hardware yields a null pointer.
TEST(IoBoardFactory, variant_table) {
    struct Case {
        const char *name;
        uint32_t product, hardware;
        const char *variant;
    } cases[] = {
        {"default model, standard board", 0, 0, "Q5"},
        {"M1, standard board", 0x400, 0, "Q5"},
        {"default model, flow sensor", 0, 1, "Zodizid"},
        {"M1, flow sensor", 0x400, 1, "Zodizid"},
        {"L2, any hardware", 0x100, 1, "Q8"},
        {"L2, hardware 0", 0x100, 0, "Q8"},
        {"unknown hardware", 0, 2, nullptr},
        {"unknown product", 0x200, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<BaseIO> io = IOBoardFactory::CreateIOBoardInstance(c.product, c.hardware);
        const char *got = nullptr;
        // Q8 is tried before Q5, so an object that is both counts as Q8. A null pointer fails all
        // three casts and leaves got null, which EXPECT_STREQ accepts as equal to a null variant.
        if (dynamic_cast<Q8StandardIO *>(io.get()))
            got = "Q8";
        else if (dynamic_cast<Q5StandardIO *>(io.get()))
            got = "Q5";
        else if (dynamic_cast<ZodizidIO *>(io.get()))
            got = "Zodizid";
        EXPECT_STREQ(got, c.variant);
    }
}

// Nothing has been opened, so the functions must cope without an object: status calls report no
// device, counts are zero and the strings are filled with "?" for display.
TEST_F(IoBoardSimTest, without_a_board_object_every_call_reports_no_device) {
    float f = 0;
    uint8_t m = 0;
    bool b = false;
    uint32_t u = 0;
    EXPECT_EQ(io_update(), IO_STATUS_NO_DEVICE);
    EXPECT_EQ(io_set_analog_input_mode(1, 1), IO_STATUS_NO_DEVICE);
    EXPECT_EQ(io_get_analog_input_mode(1, &m), IO_STATUS_NO_DEVICE);
    EXPECT_EQ(io_set_analog_input_filter_rate(1, 0.5f), IO_STATUS_NO_DEVICE);
    EXPECT_EQ(io_get_analog_input_data(1, &f), IO_STATUS_NO_DEVICE);
    EXPECT_EQ(io_get_supply_voltage(&f), IO_STATUS_NO_DEVICE);
    EXPECT_EQ(io_get_digital_input_data(1, &b, &u), IO_STATUS_NO_DEVICE);
    EXPECT_EQ(io_get_frequency_input_data_frequency(1, &f), IO_STATUS_NO_DEVICE);
    EXPECT_EQ(io_get_digital_output_voltage(1, &f), IO_STATUS_NO_DEVICE);
    EXPECT_EQ(io_get_hw_version(&u), IO_STATUS_NO_DEVICE);
    EXPECT_EQ(io_get_number_analog_inputs(), 0u);
    EXPECT_EQ(io_get_number_digital_inputs(), 0u);
    EXPECT_EQ(io_get_number_digital_outputs(), 0u);
    char s[4][8];
    EXPECT_EQ(io_get_version_info_Ex(s[0], 8, s[1], 8, s[2], 8, s[3], 8), IO_STATUS_NO_DEVICE);
    for (auto &x : s)
        EXPECT_STREQ(x, "?");
}

// The board answers with hardware 2, but the factory has no class for it. Opening must fail and
// leave later calls in the same state as if nothing had been opened.
TEST_F(IoBoardSimTest, hardware_without_a_class_gives_no_board_object) {
    BoardSim sim({"--hw", "2"});
    ASSERT_TRUE(sim.ready());
    EXPECT_EQ(io_open(), IO_STATUS_NO_DEVICE);
    float f = 0;
    EXPECT_EQ(io_get_supply_voltage(&f), IO_STATUS_NO_DEVICE);
}

TEST_F(IoBoardSimTest, with_no_board_the_io_user_fails_and_writes_nothing) {
    ASSERT_EQ(DataBase_Init(), 1);
    ASSERT_EQ(MMIInit(100, 100, 10), 1);
    EXPECT_FALSE(IOUserInit());
    for (int frame = 0; frame < 3; frame++)
        MMIProcess();
    // Calls the per-frame input function directly, in case it was not registered after the failed
    // start.
    _IOUserReadInputs(nullptr); // even a stray call finds nothing to copy
    // Walks every slot of every item, so a value written to an unexpected place would be found as
    // well.
    for (int item = 0; item < DATABASE_ITEM_COUNT; item++) {
        for (int slot = 0; slot < DATABASE_SLOT_COUNT; slot++) {
            DBELEMENT_T e{};
            ASSERT_EQ(DataBase_GetElement(item, slot, &e), 1);
            EXPECT_EQ(e.state, DBSTATE_INVALID) << item << "/" << slot;
        }
    }
}

TEST_F(IoBoardSimTest, the_io_user_copies_the_measurements_every_frame) {
    ASSERT_EQ(DataBase_Init(), 1);
    ASSERT_EQ(MMIInit(100, 100, 10), 1);
    BoardSim sim({"--app-version", "1"});
    ASSERT_TRUE(sim.ready());
    ASSERT_TRUE(IOUserInit());
    DBELEMENT_T e{};
    ASSERT_TRUE(wait_until([&] {
        // The copying happens in scheduler frames, so the wait has to run them itself. Item 6
        // stays without data until the board has delivered a complete set.
        MMIProcess();
        return DataBase_GetElement(6, 0, &e) == 1 && e.state == DBSTATE_IO;
    }));
    EXPECT_FLOAT_EQ(e.value.f, 1.0f); // "Analogue Input 01", mode 1
    struct Item {
        int item;
        float value;
    } items[] = {{5, 12.0f}, {12, 7.0f}, {20, 1.0f}, {21, 0.0f}, {24, 1000.0f}, {25, 12.0f}, {26, 0.0f}};
    for (const Item &i : items) {
        ASSERT_EQ(DataBase_GetElement(i.item, 0, &e), 1);
        EXPECT_EQ(e.state, DBSTATE_IO) << i.item;
        // Read from the database without running further frames, so these items were filled no
        // later than item 6. Scaling gives some of them rounding errors, hence the tolerance.
        EXPECT_NEAR(e.value.f, i.value, 0.01f) << i.item;
    }
    // Mode 1 everywhere: the other-mode items stay empty.
    ASSERT_EQ(DataBase_GetElement(13, 0, &e), 1);
    EXPECT_EQ(e.state, DBSTATE_INVALID);
}

} // namespace
