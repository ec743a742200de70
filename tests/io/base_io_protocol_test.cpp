// The sentence protocol against a line the test holds itself.

#include <cstring>

#include "io/Q8_io.h"
#include "io/base_io.h"
#include "io_test_support.h"
#include "uart_drv.h"
#include "vexor_test.h"
#include "watchdog_drv.h"

using io_test::PtyPeer;
using io_test::sentence;
using IOInterface::BaseIO;

namespace {

class BaseIOProtocolTest : public vexor_test::SimRootTest {
  protected:
    void SetUp() override {
        SimRootTest::SetUp();
        os_clock_use_virtual(1'000'000, true);
    }
    // Also runs for tests that did not open port 2 themselves, and closes it before the simulated
    // root goes away.
    void TearDown() override {
        uart_close(2);
        SimRootTest::TearDown();
    }
};

// The checksum is the low byte of the sum of the characters up to and including the star: 0x24 +
// 0x57 + 0x2A = 0xA5 for "$W*". Either letter case is accepted. A non-hex digit or a single digit
// is a bad field, not a mismatch.
TEST(BaseIOChecksum, vectors) {
    struct Case {
        const char *line;
        IO_STATUS_T expected;
    } cases[] = {
        {"$W*A5\r", IO_STATUS_OK},
        {"$W*a5\r", IO_STATUS_OK},
        {"$W*A6\r", IO_STATUS_CHECKSUM_MISMATCH},
        {"$W*G5\r", IO_STATUS_BAD_CHECKSUM_FIELD},
        {"$W*5\r", IO_STATUS_BAD_CHECKSUM_FIELD},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(BaseIO::ValidateMessageChecksum(c.line, static_cast<unsigned>(strlen(c.line))), c.expected);
    }
    // Too short to be a sentence at all, which is reported as a plain failure.
    EXPECT_EQ(BaseIO::ValidateMessageChecksum("*\r", 2), IO_STATUS_FAILED);
}

TEST(BaseIOHex, reads_exact_digit_counts_and_writes_upper_case) {
    uint8_t v8 = 0;
    uint16_t v16 = 0;
    uint32_t v32 = 0;
    // The caller gives the number of digits and the type of the target limits it: two digits for 8
    // bits, four for 16, eight for 32. What follows the digits is not examined, as the comma after
    // "7C00" shows.
    EXPECT_TRUE(BaseIO::ASCIIHexToValue("aF", 2, v8));
    EXPECT_EQ(v8, 0xAF);
    EXPECT_TRUE(BaseIO::ASCIIHexToValue("7C00,", 4, v16));
    EXPECT_EQ(v16, 0x7C00);
    EXPECT_TRUE(BaseIO::ASCIIHexToValue("DEADbeef", 8, v32));
    EXPECT_EQ(v32, 0xDEADBEEFu);
    EXPECT_FALSE(BaseIO::ASCIIHexToValue("1G", 2, v8));
    EXPECT_FALSE(BaseIO::ASCIIHexToValue("1", 2, v8));   // the terminator is not a digit
    EXPECT_FALSE(BaseIO::ASCIIHexToValue("123", 3, v8)); // too many for 8 bits
    char out[5] = "....";
    BaseIO::ValueToASCIIHex(0xF9fb, 4, out);
    EXPECT_STREQ(out, "F9FB");
    // Small values are padded with zeros to the requested width. Two digits were asked for, so two
    // characters are compared.
    BaseIO::ValueToASCIIHex(0x5, 2, out);
    EXPECT_EQ(std::string(out, 2), "05");

    uint32_t f[4];
    // Fields are counted after the message letter and end at the star, so this gives 0, 1 and
    // 0x2A. No fields is a valid 0, while an empty field, a fifth one for four places, or a
    // character that is not a hex digit makes the whole parse fail with -1.
    EXPECT_EQ(BaseIO::ParseHexFields("$G,0,01,0000002A*CC", f, 4), 3);
    EXPECT_EQ(f[2], 0x2Au);
    EXPECT_EQ(BaseIO::ParseHexFields("$W*A5", f, 4), 0);
    EXPECT_EQ(BaseIO::ParseHexFields("$G,0,,1*CC", f, 4), -1);
    EXPECT_EQ(BaseIO::ParseHexFields("$G,1,2,3,4,5*CC", f, 4), -1);
    EXPECT_EQ(BaseIO::ParseHexFields("$G,0x1*CC", f, 4), -1);
}

TEST_F(BaseIOProtocolTest, commands_carry_the_checksum_over_the_star) {
    PtyPeer pty;
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(uart_open(2, 9, 1, 0, 0, nullptr), 1);
    BaseIO io;
    EXPECT_EQ(io.SendCommand("$W"), IO_STATUS_OK);
    io.SetStreamingMode(1);
    io.ExecuteBootloader();
    EXPECT_EQ(io.ExitBootloaderAndExecuteMainApp(), IO_STATUS_OK);
    // The four calls must reach the line in this order. Entering the bootloader sends "$Z,5a3c"
    // and leaving it sends "$x".
    EXPECT_EQ(pty.read_all(), "$W*A5\r" + sentence("$T,1") + sentence("$Z,5a3c") + sentence("$x"));
    // Overlong text is cut at 251 characters.
    io.SendCommand("$%s", std::string(300, 'A').c_str());
    // The dollar sign counts towards the limit: 1 + 250 letters. The checksum is computed over the
    // shortened text, so the sentence is still valid.
    EXPECT_EQ(pty.read_all(), sentence("$" + std::string(250, 'A')));
}

// Two waits must return just the two good sentences. What comes before them is dropped without an
// error and without ending the first wait.
TEST_F(BaseIOProtocolTest, receiver_skips_noise_restarts_at_dollar_and_drops_bad_sentences) {
    PtyPeer pty;
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(uart_open(2, 9, 1, 0, 0, nullptr), 1);
    BaseIO io;
    char *s = nullptr;
    // Noise, a sentence cut short by a new "$", a corrupt one, a zero byte
    // ending a sentence, then two good ones in one chunk.
    pty.write(std::string("xx\r$G,0,") + "$W,m*00\r" + std::string("$k,0\0", 5) + "\r" + sentence("$e,0,05") +
              sentence("$P,0,1"));
    ASSERT_EQ(io.WaitForReply(&s, 100), IO_STATUS_OK);
    // A sentence comes back with its checksum but without the carriage return: seven characters
    // plus "*" and two digits make ten.
    EXPECT_STREQ(s, sentence("$e,0,05").substr(0, 10).c_str());
    ASSERT_EQ(io.WaitForReply(&s, 100), IO_STATUS_OK); // kept in the buffer
    EXPECT_EQ(std::string(s), sentence("$P,0,1").substr(0, 9));
    // Too short, or no "*" three places before the end.
    pty.write("$*0\r$W,A5\r");
    EXPECT_EQ(io.WaitForReply(&s, 100), IO_STATUS_FAILED);
}

// Cuts the sentence after "$G,0,0". The failed wait must keep those six characters, or the second
// half would arrive without its dollar sign and be skipped as noise.
TEST_F(BaseIOProtocolTest, a_sentence_split_across_reads_survives_between_calls) {
    PtyPeer pty;
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(uart_open(2, 9, 1, 0, 0, nullptr), 1);
    BaseIO io;
    char *s = nullptr;
    std::string line = sentence("$G,0,01,2,0");
    pty.write(line.substr(0, 6));
    EXPECT_EQ(io.WaitForReply(&s, 100), IO_STATUS_FAILED); // only half of it yet
    pty.write(line.substr(6));
    ASSERT_EQ(io.WaitForReply(&s, 100), IO_STATUS_OK);
    EXPECT_EQ(std::string(s) + "\r", line);
}

// With no terminator in 1100 digits the receiver must give up on the text collected so far and
// start afresh at the next dollar sign.
TEST_F(BaseIOProtocolTest, an_endless_sentence_overruns_and_the_next_is_taken) {
    PtyPeer pty;
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(uart_open(2, 9, 1, 0, 0, nullptr), 1);
    BaseIO io;
    char *s = nullptr;
    pty.write("$" + std::string(1100, '1'));
    pty.write(sentence("$e,0,01"));
    ASSERT_EQ(io.WaitForReply(&s, 100), IO_STATUS_OK);
    EXPECT_EQ(std::string(s).substr(0, 7), "$e,0,01");
}

TEST_F(BaseIOProtocolTest, unsupported_messages_are_answered_with_Q_and_unknown_ones_ignored) {
    PtyPeer pty;
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(uart_open(2, 9, 1, 0, 0, nullptr), 1);
    BaseIO io;
    // A known message type that this class does not handle is answered on the line, whereas the
    // unknown "$z" below fails silently. ProcessMessage does not compare the checksum, which is
    // why "*00" will do.
    EXPECT_EQ(io.ProcessMessage("$G,0,01,0,0*00"), IO_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(pty.read_all(), sentence("$Q"));
    EXPECT_EQ(io.ProcessMessage("$z,1*00"), IO_STATUS_FAILED);
    EXPECT_EQ(pty.read_all(), "");

    // Answering one streamed sentence does not lose those read with it.
    pty.write(sentence("$H,0,01,0,0,0") + sentence("$e,0,05"));
    char *s = nullptr;
    ASSERT_EQ(io.WaitForReply(&s, 100), IO_STATUS_OK);
    EXPECT_EQ(io.ProcessMessage(s), IO_STATUS_NOT_SUPPORTED);
    ASSERT_EQ(io.WaitForReply(&s, 100), IO_STATUS_OK);
    EXPECT_EQ(std::string(s, 7), "$e,0,05");
}

// Feeds the same sentences to both board classes. A type the class does not handle is answered
// with "$Q", but a handled type with bad fields just fails, sends nothing and sets no received
// bit.
TEST_F(BaseIOProtocolTest, each_variant_handles_the_messages_of_its_board) {
    PtyPeer pty;
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(uart_open(2, 9, 1, 0, 0, nullptr), 1);
    struct Case {
        const char *sentence;
        IO_STATUS_T q5, q8;
        int q8Bit; // received-types bit the doubled board sets, -1 none
    } cases[] = {
        {"$G,0,01,5,0*00", IO_STATUS_OK, IO_STATUS_OK, IOInterface::Q5_MSG_BIT_G},
        {"$s,0,1,2,3,4,5,6,7*00", IO_STATUS_OK, IO_STATUS_OK, -1},
        {"$H,0,01,5,0,1*00", IO_STATUS_NOT_SUPPORTED, IO_STATUS_OK, IOInterface::Q8_MSG_BIT_H},
        {"$J,1,1,2,3,4,5,6,7*00", IO_STATUS_NOT_SUPPORTED, IO_STATUS_OK, IOInterface::Q8_MSG_BIT_J1},
        {"$O,0,0F0F*00", IO_STATUS_NOT_SUPPORTED, IO_STATUS_OK, IOInterface::Q8_MSG_BIT_O0},
        {"$R,1,2EE0,0*00", IO_STATUS_NOT_SUPPORTED, IO_STATUS_OK, IOInterface::Q8_MSG_BIT_R1},
        {"$d,0,03*00", IO_STATUS_NOT_SUPPORTED, IO_STATUS_OK, IOInterface::Q8_MSG_BIT_D},
        {"$f,04E2,1*00", IO_STATUS_NOT_SUPPORTED, IO_STATUS_NOT_SUPPORTED, -1},
        {"$I,2,1,2,3,4,5,6,7*00", IO_STATUS_FAILED, IO_STATUS_FAILED, -1}, // no page 2
        {"$k,0,27D8*00", IO_STATUS_FAILED, IO_STATUS_FAILED, -1},          // a field short
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sentence);
        // New objects for each case, so the received-types word starts at zero and must hold at
        // most the one bit of this sentence.
        IOInterface::Q5StandardIO q5;
        IOInterface::Q8StandardIO q8;
        EXPECT_EQ(q5.ProcessMessage(c.sentence), c.q5);
        // Empties the line before the second object is tried, so the two replies cannot be
        // confused.
        EXPECT_EQ(pty.read_all(), c.q5 == IO_STATUS_NOT_SUPPORTED ? sentence("$Q") : "");
        EXPECT_EQ(q8.ProcessMessage(c.sentence), c.q8);
        EXPECT_EQ(pty.read_all(), c.q8 == IO_STATUS_NOT_SUPPORTED ? sentence("$Q") : "");
        EXPECT_EQ(q8.ReceivedMessages(), c.q8Bit < 0 ? 0u : 1u << c.q8Bit);
    }
}

TEST_F(BaseIOProtocolTest, an_absent_board_is_probed_twice_and_never_again) {
    PtyPeer pty; // the line is there, nothing answers
    ASSERT_TRUE(pty.ok());
    BaseIO io;
    // Four calls but two attempts: the last two must return false without sending anything, which
    // the exact comparison of the sent text proves.
    for (int i = 0; i < 4; i++)
        EXPECT_FALSE(io.Probe());
    EXPECT_TRUE(io.IsProbed());
    std::string sent = pty.read_all();
    std::string attempt = sentence("$Z,5a3c") + "$W*A5\r";
    EXPECT_EQ(sent, attempt + attempt);
    uint32_t b, a, h;
    // Version queries on a board known to be absent answer from memory. The strings become "?" and
    // the line stays quiet.
    EXPECT_EQ(io.GetVersionInfo(b, a, h), IO_STATUS_NOT_PRESENT);
    char s1[4], s2[4], s3[4], s4[4];
    EXPECT_EQ(io.GetVersionInfoStrings(s1, 4, s2, 4, s3, 4, s4, 4), IO_STATUS_NOT_PRESENT);
    EXPECT_STREQ(s1, "?");
    EXPECT_STREQ(s3, "?");
    EXPECT_STREQ(s4, "?");
    EXPECT_EQ(pty.read_all(), "");
}

TEST_F(BaseIOProtocolTest, a_probe_of_a_silent_board_keeps_feeding_the_watchdog) {
    PtyPeer pty;
    ASSERT_TRUE(pty.ok());
    // A card that resets after 1.1 s: longer than any one step of a probe,
    // shorter than a whole attempt (restart wait and reply timeout).
    ASSERT_TRUE(vexor_test::write_file(root_path("/dev/watchdog.conf"), "timeout_ms 1100\n"));
    watchdog_init();
    // Reads the number after "feeds " in the simulated card's state; a missing entry counts as 0.
    auto feeds = [&] {
        std::string s = vexor_test::read_file(root_path("/dev/watchdog.state"));
        size_t at = s.find("feeds ");
        return at == std::string::npos ? 0ul : strtoul(s.c_str() + at + 6, nullptr, 10);
    };
    unsigned long before = feeds();
    BaseIO io;
    EXPECT_FALSE(io.Probe());
    EXPECT_FALSE(io.Probe());
    // Two attempts with at least three feeds apiece.
    EXPECT_GE(feeds() - before, 6ul); // before, between and after the steps of each attempt
    watchdog_deinit();
    EXPECT_NE(vexor_test::read_file(root_path("/dev/watchdog.state")).find("resets 0\n"), std::string::npos);
}

TEST_F(BaseIOProtocolTest, without_a_port_the_probe_fails_at_once) {
    // No pseudo-terminal exists here, so opening the port itself fails.
    BaseIO io;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(io.Probe());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("I/O Board: Probe failed to open UART port! (No such file or directory)"),
              std::string::npos);
    EXPECT_NE(out.find("Probed: False\nIO Exists False\n"), std::string::npos);
    EXPECT_FALSE(io.Probe());
    // The output after the first failure still says "Probed: False". It takes the second failed
    // call for the probe to count as done, as with a silent board.
    EXPECT_TRUE(io.IsProbed());
}

} // namespace
