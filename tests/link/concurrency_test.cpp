/*
 * Runs the decoder in one thread while the test's own thread reads the same vehicle state and code
 * sets, as the display does. The decoder thread feeds 3000 rounds of frames whose values change
 * with the round number, then sets a flag that ends the reader's loop. Each reading pass takes the
 * state lock, then the notification set's lock inside it, and after both are released the history
 * set's lock. The checks look at the form of a value, since its number depends on timing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "SystemControl.h"
#include "link_fixtures.h"

namespace {

using link_test::frame;

// The poll thread decodes while the UI reads; under ThreadSanitizer this
// shows that every shared value is reached under a lock, and the checks show
// that a text is never seen half replaced.
TEST(LinkConcurrency, decoding_thread_and_ui_reader_share_state_and_sets) {
    link_test::reset_vehicle_state();
    link_test::clear_sets();
    testing::internal::CaptureStdout();
    std::atomic<bool> done{false};

    std::thread decoder([&] {
        for (int n = 0; n < 3000; ++n) {
            uint8_t v = static_cast<uint8_t>(n);
            CAN_MSG_T frames[] = {
                frame(0x702, {static_cast<uint8_t>(n % 6), v, 0, static_cast<uint8_t>(n % 101)}),
                frame(0x665, {v, 0, v, 0, v, 0, v, 0}),
                frame(0x664, {0x00, 0x62, 0, 0, v, v, 0, 0}),
                frame(0x664, {0x02, 0x62, 0, v, v, v}),
                frame(0x28A, {v, v, 0, 0, v, 0, 0, 0}),
                frame(0x198, {0, 0, 0, 0, static_cast<uint8_t>(n % 3), v, 1}),
                frame(0x66F, {0x02, 0x64, 11}),
                frame(0x182, {0, v}),
                frame(0x482, {0, v}),
            };
            for (CAN_MSG_T &f : frames)
                canReceiveInterpret(0, &f);
        }
        done = true;
    });

    int passes = 0;
    while (!done) {
        ++passes;
        {
            // One UI pass: the state lock, then the sets' locks inside it.
            CANCommsGuard guard;
            CANUpdateInfoObj *s = findCANCommunicator();
            std::string fw = s->mcm_firmware_version;
            EXPECT_TRUE(fw == "Unknown" || (fw[0] == 'v' && fw.find('-') != std::string::npos)) << fw;
            std::string drive = s->drive_firmware_version;
            EXPECT_TRUE(drive == "Unknown" || drive[0] == 'v') << drive;
            // The reader writes too: 0x66F frames set this record from the other thread, so the
            // state lock has to cover both sides.
            s->admin_status->active = 0;
            ++s->admin_status->idle_passes;
            (void)NotificationMapping::nErrors();
            auto sets = NotificationMapping::lock();
            // Page 0 with one data byte can set just 0x100 to 0x107, so a code outside the 0x100
            // block would be a damaged entry.
            for (NotificationCode c : NotificationMapping::notificationCodes)
                EXPECT_EQ(c & 0xF00, 0x100u);
        }
        {
            auto history = HistoryMapping::lock();
            for (NotificationCode c : HistoryMapping::HistoryCodes)
                EXPECT_EQ(c & 0xF00, 0x200u);
        }
        (void)System::time_remaining();
        (void)System::drive_power();
        (void)System::charge_state();
    }
    // Joined before the capture ends, because decoding prints lines.
    decoder.join();
    testing::internal::GetCapturedStdout();
    EXPECT_GT(passes, 0);
    link_test::clear_sets();
}

} // namespace
