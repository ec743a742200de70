/*
 * Feeds single CAN frames to the decoder and checks what each leaves in the shared vehicle state,
 * in the notification and history sets, and on the console. A table of frames with a check per row
 * covers the plain values and is run twice, the second time on the other port with the extended
 * flag set. The bitmap tests follow how page, byte and bit become a code. Two tests put a pipe in
 * place of stdout to see how decoding behaves when the console is slow, and the last one sends
 * random frames. The state is process-wide, so it is reset before each test and each table row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <sys/ioctl.h>
#include <unistd.h>
#include <limits>
#include <random>
#include <vector>

#include "link_fixtures.h"

namespace {

using link_test::frame;
using link_test::receive;

// Gives each test a fresh state and empty sets. The pointer s is fetched once, and stays good
// across resets because reset_vehicle_state() writes new values into the existing records and puts
// their addresses back.
class Decoder : public ::testing::Test {
  protected:
    void SetUp() override {
        link_test::reset_vehicle_state();
        link_test::clear_sets();
    }
    void TearDown() override { link_test::clear_sets(); }
    CANUpdateInfoObj *s = findCANCommunicator();
};

// Works on its own copy of the frame, so calls can be nested to place two floats. The length is
// raised to cover the float but never cut, because the decoder reads bytes past the length as
// zero: a frame of length 1 with a float at byte 1 becomes length 5.
CAN_MSG_T with_f32(CAN_MSG_T f, int at, float v) {
    link_test::put_f32(f.data + at, v);
    if (f.length < at + 4)
        f.length = static_cast<uint8_t>(at + 4);
    return f;
}

// The name goes into the failure trace. The check is called with the state lock held, so it can
// read the fields directly.
struct DecodeCase {
    const char *name;
    CAN_MSG_T frame;
    std::function<void(const CANUpdateInfoObj &)> check;
};

// One row per identifier and index; each checks the fields it must change.
std::vector<DecodeCase> decode_cases() {
    // NaN compares false with every number, so a range test written only as "too low or too high"
    // would let it through; its row demands that the start value stays.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row starts from a reset state. A check against a start value, such as seen being 0 or
    // the scale being 2.632, therefore shows that the frame left that field alone.
    return {
        {"0x181 status word and seen", frame(0x181, {0x34, 0x12, 0xFF}),
         [](auto &s) {
             // Low byte first: 0x34, 0x12 gives 0x1234.
             EXPECT_EQ(s.esc->status_word, 0x1234u);
             EXPECT_EQ(s.esc->seen, 1);
         }},
        {"0x281 motor and capacitor temperatures", with_f32(with_f32(frame(0x281, {}), 0, 61.5f), 4, -3.25f),
         [](auto &s) {
             EXPECT_FLOAT_EQ(s.esc->motor_temperature, 61.5f);
             EXPECT_FLOAT_EQ(s.esc->capacitor_temperature, -3.25f);
             EXPECT_EQ(s.esc->seen, 0);
         }},
        {"0x381 motor speed and phase current", with_f32(with_f32(frame(0x381, {}), 0, 2450.0f), 4, 88.5f),
         [](auto &s) {
             EXPECT_FLOAT_EQ(s.esc->motor_speed, 2450.0f);
             EXPECT_FLOAT_EQ(s.esc->phase_a_current, 88.5f);
         }},
        {"0x481 DC link voltage", with_f32(frame(0x481, {}), 0, 51.2f),
         [](auto &s) { EXPECT_FLOAT_EQ(s.esc->dc_link_voltage, 51.2f); }},
        {"0x201 torque request from byte 1", with_f32(frame(0x201, {0x7F}), 1, 37.0f),
         [](auto &s) { EXPECT_FLOAT_EQ(s.throttle->torque_request, 37.0f); }},
        {"0x18A -16 raw is -2.0 degrees", frame(0x18A, {0, 0, 0, 0xF0, 0xFF}),
         [](auto &s) {
             // Bytes 3 and 4 hold 0xFFF0, which is -16 as a signed 16-bit number; at an eighth of
             // a degree per step that is -2.0. Read as unsigned it would be a large positive
             // temperature.
             EXPECT_FLOAT_EQ(s.battery->temperature, -2.0f);
             EXPECT_EQ(s.battery->seen, 1);
         }},
        {"0x28A 51200 raw is 50.0 V, current unscaled",
         frame(0x28A, {0x00, 0xC8, 0, 0, 0xE0, 0xB1, 0xFF, 0xFF}),
         [](auto &s) {
             // The first two bytes give 0xC800 = 51200, and 51200 / 1024 = 50.0. The current is
             // the signed 32-bit number in bytes 4 to 7: 0xFFFFB1E0 is -20000.
             EXPECT_FLOAT_EQ(s.battery->voltage, 50.0f);
             EXPECT_EQ(s.battery->current_ma, -20000);
             EXPECT_EQ(s.battery->seen, 0);
         }},
        {"0x198 charger stage and seconds", frame(0x198, {9, 9, 9, 9, 2, 0x10, 0x0E}),
         [](auto &s) {
             EXPECT_EQ(s.charge_state, 2u);
             // Bytes 5 and 6 give 0x0E10 = 3600. The nines in the first four bytes must not reach
             // either field.
             EXPECT_EQ(s.charge_time_remaining, 3600);
         }},
        {"0x1EE GPS time and date", with_f32(with_f32(frame(0x1EE, {}), 0, 123519.0f), 4, 211226.0f),
         [](auto &s) {
             EXPECT_FLOAT_EQ(s.gps->utc_time, 123519.0f);
             EXPECT_FLOAT_EQ(s.gps->utc_date, 211226.0f);
         }},
        {"0x2EE GPS speed and status", with_f32(frame(0x2EE, {0, 0, 0, 0, 'A'}), 0, 12.5f),
         [](auto &s) {
             EXPECT_FLOAT_EQ(s.gps->speed, 12.5f);
             EXPECT_EQ(s.gps->gps_status, 'A');
         }},
        {"0x702 all flags and night mode on", with_f32(frame(0x702, {2, 0x1F, 0, 77}), 4, 500.0f),
         [](auto &s) {
             // Byte 0 is the state, byte 1 the flags, byte 3 the charge level and bytes 4 to 7 the
             // torque scale. 0x1F sets the five low bits: four flags and night mode.
             EXPECT_EQ(s.system_state, 2);
             EXPECT_EQ(s.tether_connected, 1);
             EXPECT_EQ(s.throttle_neutral, 1);
             EXPECT_EQ(s.charge_plug_disconnected, 1);
             EXPECT_EQ(s.system_ok, 1);
             EXPECT_EQ(s.night_mode, 2u);
             EXPECT_EQ(s.battery->soc, 77u);
             EXPECT_FLOAT_EQ(s.throttle->torque_scale, 500.0f);
             EXPECT_EQ(s.mcm_seen, 1);
         }},
        {"0x702 no flags, night mode off, unused bits ignored", frame(0x702, {4, 0xE0, 0xFF, 5, 0, 0, 0, 0}),
         [](auto &s) {
             EXPECT_EQ(s.system_state, 4);
             // 0xE0 sets just the three upper bits, which carry no flag, so the sum of the four
             // must be 0.
             EXPECT_EQ(s.tether_connected + s.throttle_neutral + s.charge_plug_disconnected + s.system_ok, 0);
             // Night mode has three values: 0 before any frame, 1 for off and 2 for on. An off bit
             // therefore has to change the field as well.
             EXPECT_EQ(s.night_mode, 1u);
             EXPECT_EQ(s.battery->soc, 5u);
         }},
        {"0x702 torque scale of 10000 is refused", with_f32(frame(0x702, {3}), 4, 10000.0f),
         [](auto &s) { EXPECT_FLOAT_EQ(s.throttle->torque_scale, 2.632f); }},
        {"0x702 just below 10000 is taken", with_f32(frame(0x702, {3}), 4, 9999.5f),
         [](auto &s) { EXPECT_FLOAT_EQ(s.throttle->torque_scale, 9999.5f); }},
        {"0x702 negative torque scale is refused", with_f32(frame(0x702, {3}), 4, -1.0f),
         [](auto &s) { EXPECT_FLOAT_EQ(s.throttle->torque_scale, 2.632f); }},
        {"0x702 NaN torque scale is refused", with_f32(frame(0x702, {3}), 4, nan),
         [](auto &s) { EXPECT_FLOAT_EQ(s.throttle->torque_scale, 2.632f); }},
        {"0x702 short frame takes the state, refuses the zero scale", frame(0x702, {1, 0x08}),
         [](auto &s) {
             // With a length of 2, the charge level and the scale are read as zero. Zero is a
             // valid charge level but not a valid scale, so one is stored and the other keeps its
             // start value.
             EXPECT_EQ(s.system_state, 1);
             EXPECT_EQ(s.system_ok, 1);
             EXPECT_EQ(s.battery->soc, 0u);
             EXPECT_FLOAT_EQ(s.throttle->torque_scale, 2.632f);
             EXPECT_EQ(s.mcm_seen, 1);
         }},
        {"0x664 keep-alive only marks the MCM seen", frame(0x664, {0x00, 0x60, 0x07, 9, 9, 9, 9, 9}),
         [](auto &s) {
             EXPECT_EQ(s.mcm_seen, 1);
             EXPECT_EQ(s.system_state, 7);
         }},
        {"0x664 log version 12345", frame(0x664, {0x00, 0x62, 0, 0, 0x39, 0x30, 0x00, 0x00}),
         [](auto &s) { EXPECT_EQ(s.mcm_log_version, "12345"); }},
        {"0x664 log version of the largest number", frame(0x664, {0x00, 0x62, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
         [](auto &s) { EXPECT_EQ(s.mcm_log_version, "4294967295"); }},
        {"0x664 throttle type and signed raw value", frame(0x664, {0x01, 0x62, 0, 1, 0x9C, 0xFF, 0xFF, 0xFF}),
         [](auto &s) {
             // The first two bytes are the index, low byte first (0x6201), and the third is the
             // sub-index. The raw value in bytes 4 to 7 is signed: 0xFFFFFF9C is -100.
             EXPECT_EQ(s.throttle->throttle_type, 1);
             EXPECT_FLOAT_EQ(s.throttle->raw_value, -100.0f);
         }},
        {"0x664 calculated throttle value and gear",
         [] {
             // The float sits in bytes 3 to 6 with the gear behind it in byte 7. All eight bytes
             // are listed to get the full length, then the four in the middle are overwritten.
             CAN_MSG_T f = frame(0x664, {0x01, 0x62, 1, 0, 0, 0, 0, 2});
             link_test::put_f32(f.data + 3, 0.75f);
             return f;
         }(),
         [](auto &s) {
             EXPECT_FLOAT_EQ(s.throttle->calculated_value, 0.75f);
             EXPECT_EQ(s.throttle->gear, 2);
         }},
        {"0x664 reverse flow active", frame(0x664, {0x01, 0x62, 2, 0x40}),
         [](auto &s) { EXPECT_EQ(s.throttle->reverse_flow_active, 1); }},
        {"0x664 drive firmware v1.12.1", frame(0x664, {0x02, 0x62, 0, 1, 12, 1}),
         [](auto &s) { EXPECT_EQ(s.drive_firmware_version, "v1.12.1"); }},
        {"0x664 drive bad config count", frame(0x664, {0x02, 0x62, 1, 0x03, 0x01}),
         [](auto &s) { EXPECT_EQ(s.drive_bad_config_count, 0x0103); }},
        {"0x664 drive config CRC", frame(0x664, {0x02, 0x62, 2, 0xCD, 0xAB}),
         [](auto &s) { EXPECT_EQ(s.drive_config_crc, 0xABCD); }},
        {"0x664 other sub-index changes nothing", frame(0x664, {0x02, 0x62, 3, 1, 2, 3, 4, 5}),
         [](auto &s) {
             // The index is a known one but sub-index 3 is not, so none of the three drive fields
             // may take the bytes.
             EXPECT_EQ(s.drive_firmware_version, "Unknown");
             EXPECT_EQ(s.drive_config_crc, 0);
         }},
        {"0x664 other index changes nothing", frame(0x664, {0x03, 0x62, 0, 1, 2, 3, 4, 5}),
         [](auto &s) {
             // An unknown index does not even count as a sign of life: mcm_seen stays 0, unlike
             // with the keep-alive.
             EXPECT_EQ(s.mcm_seen, 0);
             EXPECT_EQ(s.mcm_log_version, "Unknown");
         }},
        {"0x665 MCM firmware v1.2.3-4", frame(0x665, {1, 0, 2, 0, 3, 0, 4, 0}),
         [](auto &s) { EXPECT_EQ(s.mcm_firmware_version, "v1.2.3-4"); }},
        {"0x665 16-bit parts without leading zeros", frame(0x665, {0xFF, 0xFF, 10, 0, 0, 1, 0}),
         [](auto &s) { EXPECT_EQ(s.mcm_firmware_version, "v65535.10.256-0"); }},
        {"0x667 lifetime seconds", frame(0x667, {0x10, 0x0E, 0x01, 0x00}),
         [](auto &s) { EXPECT_EQ(s.lifetime_seconds, 0x10E10u); }},
        {"0x66F admin status", frame(0x66F, {0x02, 0x64, 11}),
         [](auto &s) {
             // The action is a 16-bit number, low byte first, so 0x02, 0x64 is 0x6402. The result
             // follows in byte 2.
             EXPECT_EQ(s.admin_status->action, 0x6402);
             EXPECT_EQ(s.admin_status->result, 11);
             EXPECT_EQ(s.admin_status->active, 1);
         }},
        {"unlisted identifier is ignored", frame(0x703, {2, 0x1F, 0, 50}),
         [](auto &s) {
             // The payload would be valid under 0x702, so only the identifier can be the reason
             // that the start values 7 and 0 are still there.
             EXPECT_EQ(s.system_state, 7);
             EXPECT_EQ(s.battery->soc, 0u);
         }},
    };
}

TEST_F(Decoder, decodes_every_identifier_into_the_vehicle_state) {
    testing::internal::CaptureStdout(); // the log version line
    for (const DecodeCase &c : decode_cases()) {
        SCOPED_TRACE(c.name);
        link_test::reset_vehicle_state();
        receive(c.frame);
        // Taken after the frame is decoded and released at the end of each round, before the next
        // reset takes the same lock.
        CANCommsGuard guard;
        c.check(*s);
    }
    testing::internal::GetCapturedStdout();
}

// Runs the whole table again, so a decoder that looked at the port or at the extended flag would
// fail in the rows it affects.
TEST_F(Decoder, port_1_and_the_extended_flag_change_nothing_in_the_handling) {
    for (const DecodeCase &c : decode_cases()) {
        SCOPED_TRACE(c.name);
        link_test::reset_vehicle_state();
        CAN_MSG_T f = c.frame;
        f.extended = 1;
        testing::internal::CaptureStdout();
        receive(f, 1);
        testing::internal::GetCapturedStdout();
        CANCommsGuard guard;
        c.check(*s);
    }
}

TEST_F(Decoder, bytes_past_a_short_length_read_as_zero) {
    // frame() counts both bytes. Cutting the length to 1 leaves the second one in the buffer, and
    // the result must be 0x0034, not 0x1234.
    CAN_MSG_T f = frame(0x181, {0x34, 0x12});
    f.length = 1; // the 0x12 is stale driver buffer, not payload
    receive(f);
    EXPECT_EQ(s->esc->status_word, 0x34u);
}

// The whole output is compared, newline included, so an extra line from the decoder would fail
// here too.
TEST_F(Decoder, log_version_is_printed_when_it_arrives) {
    testing::internal::CaptureStdout();
    receive(frame(0x664, {0x00, 0x62, 0, 0, 0x39, 0x30, 0x00, 0x00}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "log version: 12345\n");
}

// The decode table leans on these start values: "unchanged" there means 7 for the state, 2.632 for
// the torque scale and "Unknown" for the texts.
TEST_F(Decoder, the_initial_state_before_any_frame) {
    const CANUpdateInfoObj fresh;
    EXPECT_EQ(fresh.system_state, 7);
    EXPECT_EQ(fresh.charge_state, 6u);
    EXPECT_EQ(fresh.mcm_firmware_version, "Unknown");
    EXPECT_EQ(fresh.mcm_log_version, "Unknown");
    EXPECT_EQ(fresh.drive_firmware_version, "Unknown");
    EXPECT_EQ(fresh.night_mode, 0u);
    EXPECT_EQ(GpsInfo{}.gps_status, '-');
    EXPECT_FLOAT_EQ(ThrottleInfo{}.torque_scale, 2.632f);
    // The one object: the same pointer and sub-records every time.
    CANUpdateInfoObj *again = findCANCommunicator();
    // Code may keep these pointers for the life of the process, as the fixture does with s; a
    // second call must not hand out a new object.
    EXPECT_EQ(again, s);
    EXPECT_EQ(again->esc, s->esc);
    EXPECT_NE(s->esc, nullptr);
    EXPECT_NE(s->admin_status, nullptr);
}

// Bitmaps ---------------------------------------------------------------

bool active(uint32_t c) {
    // The lock is held until the return, so the lookup cannot meet a set that another thread is
    // changing. The poll thread test below relies on this.
    auto guard = NotificationMapping::lock();
    return NotificationMapping::notificationCodes.count(static_cast<NotificationCode>(c)) != 0;
}
bool in_history(uint32_t c) {
    auto guard = HistoryMapping::lock();
    return HistoryMapping::HistoryCodes.count(static_cast<NotificationCode>(c)) != 0;
}

// A page holds seven bytes of eight bits, 56 codes. Page 1 starts at offset 56 = 0x38 and ends at
// 111 = 0x6F, hence 0x138 to 0x16F. All of them are set first, so the frame has to remove 55 and
// keep one, while the neighbour 0x137 shows where the page ends.
TEST_F(Decoder, an_error_bitmap_page_mirrors_its_56_codes) {
    for (uint32_t c = 0x138; c <= 0x16F; ++c)
        NotificationMapping::add(static_cast<NotificationCode>(c));
    NotificationMapping::add(static_cast<NotificationCode>(0x137)); // page 0, not touched

    testing::internal::CaptureStdout();
    receive(frame(0x182, {1, 0x01, 0, 0, 0, 0, 0, 0}));
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(active(0x138));
    for (uint32_t c = 0x139; c <= 0x16F; ++c)
        EXPECT_FALSE(active(c)) << std::hex << c;
    EXPECT_TRUE(active(0x137));
    // Only the set bit is printed: i is the bit, j the byte, index the page and pos the code in
    // hex. Removed codes print nothing.
    EXPECT_EQ(out, "i:0, j: 1 ,index:1 , pos138, type :1\ndata: 1\n");
}

// The offset in a page is (byte - 1) * 8 + bit. Byte 4 holds 0x05, bits 0 and 2, which gives 24
// and 26, so 0x218 and 0x21A; bit 7 of byte 7 gives 55, so 0x237. The data shown is the whole byte
// in hex, so both lines from byte 4 say 5.
TEST_F(Decoder, a_warning_bitmap_prints_each_set_bit_with_its_byte) {
    testing::internal::CaptureStdout();
    receive(frame(0x282, {0, 0x00, 0x00, 0x00, 0x05, 0, 0, 0x80}));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(active(0x218));
    EXPECT_TRUE(active(0x21A));
    EXPECT_TRUE(active(0x237));
    EXPECT_EQ(NotificationMapping::notificationCodes.size(), 3u);
    EXPECT_EQ(out, "i:0, j: 4 ,index:0 , pos218, type :2\ndata: 5\n"
                   "i:2, j: 4 ,index:0 , pos21a, type :2\ndata: 5\n"
                   "i:7, j: 7 ,index:0 , pos237, type :2\ndata: 80\n");
    EXPECT_TRUE(HistoryMapping::HistoryCodes.empty());
}

TEST_F(Decoder, history_bitmaps_fill_the_history_only) {
    testing::internal::CaptureStdout();
    receive(frame(0x382, {0, 0x21}));          // errors 0x100 and 0x105
    receive(frame(0x482, {0, 0, 0, 0, 0x01})); // warning 0x218
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(in_history(0x100));
    EXPECT_TRUE(in_history(0x105));
    EXPECT_TRUE(in_history(0x218));
    EXPECT_TRUE(NotificationMapping::notificationCodes.empty());

    // An all-clear page empties what that page covers, nothing else.
    receive(frame(0x382, {0}));
    // The frame carries just the page number, and its seven missing bytes count as zero. 0x218
    // stays because it is a warning, and this page covers errors.
    EXPECT_FALSE(in_history(0x100));
    EXPECT_FALSE(in_history(0x105));
    EXPECT_TRUE(in_history(0x218));
    EXPECT_TRUE(HistoryMapping::newHistory);
}

// Tells OR from addition, which agree on low pages: adding 0x100 to 0x37FF would give 0x38FF.
TEST_F(Decoder, the_highest_page_forms_codes_by_bitwise_or) {
    testing::internal::CaptureStdout();
    receive(frame(0x182, {255, 0, 0, 0, 0, 0, 0, 0x80}));
    testing::internal::GetCapturedStdout();
    // 255 * 56 + 55 = 14335 = 0x37FF; OR 0x100 leaves it as it is.
    EXPECT_TRUE(active(0x37FF));
    EXPECT_EQ(NotificationMapping::nErrors(), 1);
}

TEST_F(Decoder, a_short_bitmap_frame_clears_its_missing_bytes) {
    // 0x230 is offset 48, bit 0 of byte 7, which the two-byte frame below does not carry.
    NotificationMapping::add(static_cast<NotificationCode>(0x230));
    testing::internal::CaptureStdout();
    receive(frame(0x282, {0, 0x01}));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(active(0x200));
    EXPECT_FALSE(active(0x230));
}

TEST_F(Decoder, a_full_console_holds_up_neither_the_decoder_nor_the_readers_of_the_set) {
    // A console that takes nothing more, as a slow terminal under a flood.
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    // Non-blocking just for the filling, so that write() fails when the pipe is full instead of
    // hanging the test. The flag is cleared again afterwards, because the decoder must meet a
    // console on which a plain write would wait.
    ASSERT_EQ(fcntl(p[1], F_SETFL, O_NONBLOCK), 0);
    static char block[4096];
    while (write(p[1], block, sizeof block) > 0) {
    }
    ASSERT_EQ(fcntl(p[1], F_SETFL, 0), 0);
    // Lets drain() come back when the pipe is empty instead of waiting for more.
    ASSERT_EQ(fcntl(p[0], F_SETFL, O_NONBLOCK), 0);
    // Text still buffered from earlier goes to the real console before the descriptor is swapped.
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    ASSERT_EQ(dup2(p[1], STDOUT_FILENO), STDOUT_FILENO);

    std::atomic<bool> done{false};
    std::thread poll_thread([&] {
        for (int i = 0; i < 50; i++)
            receive(frame(0x182, {uint8_t(i % 5), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
        done = true;
    });
    for (int i = 0; i < 2'000'000 && !done; i++) // bounded: 50 frames take microseconds
        std::this_thread::yield();
    // Has to be noted before the first drain: emptying the pipe would release a decoder that was
    // stuck and hide the failure.
    const bool decoded_while_full = done;
    std::string out;
    auto drain = [&] {
        char buf[65536];
        ssize_t n;
        while ((n = read(p[0], buf, sizeof buf)) > 0)
            out.append(buf, size_t(n));
    };
    // Keeps the join below from hanging even when the decoder does wait for the console.
    while (!done) // frees a decoder that waits for the console
        drain();
    poll_thread.join();
    drain();
    EXPECT_TRUE(decoded_while_full) << "the decoder waited for the console";
    // The first and last code of page 0: lines may be lost on a full console, codes may not.
    EXPECT_TRUE(active(0x100));
    EXPECT_TRUE(active(0x137));

    // Once the console takes output again, the loss is reported first.
    out.clear();
    receive(frame(0x182, {0, 0x01, 0, 0, 0, 0, 0, 0}));
    drain();
    // Back on the real stdout before the checks, so their messages are not written into the pipe.
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(p[0]);
    close(p[1]);
    const std::string lines = "i:0, j: 1 ,index:0 , pos100, type :1\ndata: 1\n";
    // Must stop the test here if it fails: the subtraction further down is unsigned and would wrap
    // on a shorter output.
    ASSERT_GT(out.size(), lines.size());
    EXPECT_EQ(out.rfind("(", 0), 0u) << out;
    EXPECT_NE(out.find(" console lines dropped: output full)\n"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - lines.size()), lines);
}

TEST_F(Decoder, a_flood_of_lines_leaves_the_console_room_for_the_programs_other_output) {
    // Nobody reads: a console far slower than the bus.
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    // The limit checked below is taken from the pipe's real size, which can differ between
    // systems. A pipe of 65536 bytes allows the decoder 32768.
    const int capacity = fcntl(p[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    ASSERT_EQ(dup2(p[1], STDOUT_FILENO), STDOUT_FILENO);
    // Every bit of every page set: far more lines than the pipe holds.
    for (int i = 0; i < 100; i++)
        receive(frame(0x182, {uint8_t(i % 5), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    int queued = -1;
    // Counts the bytes waiting unread in the pipe, without taking them out.
    ASSERT_EQ(ioctl(p[0], FIONREAD, &queued), 0);
    // The main loop's own line (a printf that waits) goes out at once.
    ASSERT_EQ(fcntl(p[1], F_SETFL, O_NONBLOCK), 0);
    static const char line[1024] = {};
    // A write this small to a non-blocking pipe goes in whole or fails, so the result shows
    // whether a line that waits would have been held up.
    const ssize_t took = write(STDOUT_FILENO, line, sizeof line);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(p[0]);
    close(p[1]);
    EXPECT_GT(queued, 0);
    EXPECT_LE(queued, capacity / 2);
    EXPECT_EQ(took, ssize_t(sizeof line)) << "the decoder's lines filled the console";
}

// Robustness: every identifier the decoder knows, the update stream's too,
// any length, any payload. Runs in a simulator root, in its working
// directory, where the update module keeps its files; the clock moves on its
// own should anything wait.
class DecoderRobustness : public link_test::LinkBusTest {
  protected:
    // The old directory is noted before the change, so that TearDown can leave the root's
    // directory before the base class does its own clean-up.
    void SetUp() override {
        LinkBusTest::SetUp();
        os_clock_use_virtual(1'000'000, true);
        ASSERT_NE(getcwd(m_cwd, sizeof m_cwd), nullptr);
        ASSERT_EQ(chdir(m_root.file("work").c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(m_cwd), 0);
        LinkBusTest::TearDown();
    }
    char m_cwd[4096] = {};
};

bool all_digits(const std::string &t) {
    // The empty case is tested apart, because a search for a non-digit finds nothing in an empty
    // text either.
    return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
}

TEST_F(DecoderRobustness, survives_random_frames_of_every_identifier_and_length) {
    const uint32_t ids[] = {0x181, 0x281, 0x381, 0x481, 0x201, 0x18A, 0x28A,      0x182,      0x282,
                            0x382, 0x482, 0x198, 0x1EE, 0x2EE, 0x702, 0x664,      0x665,      0x667,
                            0x66F, 0x000, 0x7FF, 0x5E4, 0x764, 0x0FFFFFF1, 0x0FFFFFF2, 0x0FFFFFF3, 0x1FFFFFFF};
    // A fixed seed gives the same frames on every run, so a failure can be repeated. Adding or
    // moving a draw changes all frames after it.
    std::mt19937 rng(20261221);
    testing::internal::CaptureStdout();
    for (int n = 0; n < 20000; ++n) {
        CAN_MSG_T f{};
        f.id = ids[rng() % (sizeof ids / sizeof ids[0])];
        f.extended = rng() & 1;
        f.remote = (rng() % 16) == 0;
        f.length = static_cast<uint8_t>(rng() % 9);
        // One frame in a hundred claims 9 to 255 bytes while the buffer holds 8, so a decoder that
        // believed the length would read past its end.
        if (n % 100 == 0)
            f.length = static_cast<uint8_t>(9 + rng() % 247); // beyond what a frame holds
        for (uint8_t &b : f.data)
            b = static_cast<uint8_t>(rng());
        // Two random bytes would match one of the few known indices very rarely. This way half of
        // the 0x664 frames get an index from 0x6000 to 0x6202 with a low byte of 0 to 2.
        if (f.id == 0x664 && rng() % 2) { // hit the known indices often
            f.data[0] = static_cast<uint8_t>(rng() % 3);
            f.data[1] = static_cast<uint8_t>(0x60 + rng() % 3);
        }
        canReceiveInterpret(rng() % 2, &f);
    }
    testing::internal::GetCapturedStdout();

    // What arrived is still well formed.
    CANCommsGuard guard;
    CANUpdateInfoObj *s = findCANCommunicator();
    // Also shows that such a frame got through at all, since the start value "Unknown" is not made
    // of digits. The two version texts work the same way with their leading v.
    EXPECT_TRUE(all_digits(s->mcm_log_version)) << s->mcm_log_version;
    EXPECT_EQ(s->mcm_firmware_version[0], 'v');
    EXPECT_EQ(std::count(s->mcm_firmware_version.begin(), s->mcm_firmware_version.end(), '.'), 2);
    EXPECT_EQ(s->drive_firmware_version[0], 'v');
    EXPECT_LE(s->drive_firmware_version.size(), std::string("v255.255.255").size());
    EXPECT_LE(s->battery->soc, 255u);
    auto sets = NotificationMapping::lock();
    EXPECT_FALSE(NotificationMapping::notificationCodes.empty());
    for (NotificationCode c : NotificationMapping::notificationCodes) {
        // The largest offset is 255 * 56 + 55 = 0x37FF, and setting the type bit by OR cannot lift
        // it higher; the upper limit here is 0x3B00. The lower limit asks that each code carries
        // something above its low byte.
        EXPECT_TRUE((c & 0xFF00u) >= 0x100u && c < 0x100u + 255u * 56u + 56u + 0x200u) << std::hex << c;
    }
}

} // namespace
