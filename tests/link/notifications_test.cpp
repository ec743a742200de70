/*
 * Pins how notification codes are looked up, counted, signalled and kept in the history. The
 * catalogue tests only look codes up: one sweeps a number range, the other runs a table through
 * the active and the history lookup. The remaining tests change process-wide sets, so they use a
 * fixture that empties these around each test. A code enters through add, which calls its
 * subscribers, and leaves through remove; the history keeps a set of its own.
 */
#include <gtest/gtest.h>

#include <vector>

#include "link_fixtures.h"
#include "notifications/HistoryMapping.h"
#include "notifications/NotificationMapping.h"

namespace {

using NotificationMapping::getNotificationDetails;
// The cast lets the tests pass numbers outside the catalogue, such as 0x133 or 0x238, to reach the
// fallback paths.
NotificationCode code(uint32_t c) {
    return static_cast<NotificationCode>(c);
}

class NotificationSet : public ::testing::Test {
  protected:
    // Cleared on both sides because the sets are shared by the whole process: leftovers from an
    // earlier test would upset the size and count checks here.
    void SetUp() override { link_test::clear_sets(); }
    void TearDown() override { link_test::clear_sets(); }
};

TEST(NotificationCatalogue, holds_51_errors_and_32_warnings_in_two_contiguous_ranges) {
    int errors = 0, warnings = 0;
    // The sweep runs well past both ranges, so a stray catalogue entry below 0x1000 fails too. A
    // null text means the code is not in the catalogue.
    for (uint32_t c = 0; c < 0x1000; ++c) {
        if (NotificationMapping::catalogue_text(code(c)) == nullptr)
            continue;
        // 0x100 to 0x132 is 0x33 = 51 codes and 0x200 to 0x21F is 0x20 = 32, so the expected
        // counts can only be reached when neither range has a gap.
        if (c >= 0x100 && c <= 0x132)
            ++errors;
        else if (c >= 0x200 && c <= 0x21F)
            ++warnings;
        else
            ADD_FAILURE() << std::hex << c << " is outside the catalogue's ranges";
    }
    EXPECT_EQ(errors, 51);
    EXPECT_EQ(warnings, 32);
}

struct DetailsCase {
    const char *name;
    uint32_t code;
    NotificationMapping::NotificationType active_type;
    const char *active_text;
    NotificationMapping::NotificationType history_type;
    const char *history_text;
};

// 0x132 is the last known error and 0x133 already falls back. The unknown codes come back as Error
// whatever their nibble, even 0x238, and the fallback text differs between the two lookups, hence
// the separate expected columns.
const DetailsCase DETAILS_CASES[] = {
    {"first error", 0x100, NotificationMapping::Error, "ESC Software Phase Overcurrent",
     NotificationMapping::Error, "ESC Software Phase Overcurrent"},
    {"last error", 0x132, NotificationMapping::Error, "System CAN Fault", NotificationMapping::Error,
     "System CAN Fault"},
    {"error twin of a battery warning", 0x122, NotificationMapping::Error, "BATT Over Voltage",
     NotificationMapping::Error, "BATT Over Voltage"},
    {"warning twin", 0x20B, NotificationMapping::Warning, "BATT Over Voltage", NotificationMapping::Warning,
     "BATT Over Voltage"},
    {"trailing blank kept", 0x20A, NotificationMapping::Warning, "Protected Mode: Over Current ",
     NotificationMapping::Warning, "Protected Mode: Over Current "},
    {"low battery", 0x218, NotificationMapping::Warning, "Low battery - protected mode will engage soon",
     NotificationMapping::Warning, "Low battery - protected mode will engage soon"},
    {"last warning", 0x21F, NotificationMapping::Warning, "Lost Display Comms", NotificationMapping::Warning,
     "Lost Display Comms"},
    {"unknown error index", 0x133, NotificationMapping::Error, "Unknown code", NotificationMapping::Error,
     "Unknown kCode"},
    {"unknown warning index", 0x238, NotificationMapping::Error, "Unknown code", NotificationMapping::Error,
     "Unknown kCode"},
    {"unknown type nibble", 0x300, NotificationMapping::Error, "Unknown code", NotificationMapping::Error,
     "Unknown kCode"},
};

TEST(NotificationCatalogue, describes_codes_for_the_active_set_and_the_history) {
    for (const DetailsCase &c : DETAILS_CASES) {
        SCOPED_TRACE(c.name);
        NotificationDetails a = getNotificationDetails(code(c.code));
        EXPECT_EQ(a.type, c.active_type);
        EXPECT_EQ(a.description, c.active_text);
        NotificationDetails h = HistoryMapping::getHistoryDetails(code(c.code));
        EXPECT_EQ(h.type, c.history_type);
        EXPECT_EQ(h.description, c.history_text);
    }
}

TEST_F(NotificationSet, counts_by_type_nibble_and_leaves_out_the_low_battery_code) {
    NotificationMapping::add(code(0x218));
    // 0x218 has nibble 2 and is stored, as the size check shows, yet it adds nothing to the
    // warning count.
    EXPECT_EQ(NotificationMapping::nWarnings(), 0);
    EXPECT_EQ(NotificationMapping::nErrors(), 0);
    EXPECT_EQ(NotificationMapping::notificationCodes.size(), 1u);

    NotificationMapping::add(code(0x238)); // unknown, but nibble 2
    NotificationMapping::add(code(0x201));
    NotificationMapping::add(code(0x105));
    NotificationMapping::add(code(0x305)); // unknown nibble counts as an error
    // 0x238 and 0x201 make two warnings, 0x105 and 0x305 two errors, with 0x218 still active but
    // uncounted. The nibble decides here, so 0x238 counts as a warning although its details report
    // the type Error.
    EXPECT_EQ(NotificationMapping::nWarnings(), 2);
    EXPECT_EQ(NotificationMapping::nErrors(), 2);
}

TEST_F(NotificationSet, add_and_remove_raise_the_change_flag_even_without_a_change) {
    NotificationMapping::remove(code(0x101)); // was never active
    EXPECT_TRUE(NotificationMapping::hasNewNotification());
    EXPECT_TRUE(NotificationMapping::notificationCodes.empty());
    NotificationMapping::add(code(0x101));
    NotificationMapping::add(code(0x101));
    // Adding an active code again leaves one entry, so a single remove empties the set.
    EXPECT_EQ(NotificationMapping::notificationCodes.size(), 1u);
    NotificationMapping::remove(code(0x101));
    EXPECT_TRUE(NotificationMapping::notificationCodes.empty());
}

TEST_F(NotificationSet, subscribers_are_called_on_every_add_and_at_once_when_already_active) {
    std::vector<std::string> calls;
    // Codes of their own: subscriptions last for the whole process.
    NotificationMapping::subscribe(
        code(0x1A0), [&](NotificationCode c) { calls.push_back("first " + std::to_string(c)); });
    NotificationMapping::subscribe(
        code(0x1A0), [&](NotificationCode c) { calls.push_back("second " + std::to_string(c)); });
    NotificationMapping::subscribe(code(0x1A1), [&](NotificationCode) { calls.push_back("other"); });

    NotificationMapping::add(code(0x1A0));
    NotificationMapping::add(code(0x1A0));
    NotificationMapping::remove(code(0x1A0));
    // 0x1A0 prints as decimal 416. The second add notifies again although the code was already
    // active, subscribers run in the order they subscribed, and neither the remove nor the
    // subscriber of 0x1A1 adds an entry.
    EXPECT_EQ(calls, (std::vector<std::string>{"first 416", "second 416", "first 416", "second 416"}));

    calls.clear();
    NotificationMapping::add(code(0x1A2));
    // No add follows before the check, so the first "late" comes from subscribe itself, which
    // finds 0x1A2 active.
    NotificationMapping::subscribe(code(0x1A2), [&](NotificationCode) { calls.push_back("late"); });
    EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
    NotificationMapping::add(code(0x1A2));
    EXPECT_EQ(calls, (std::vector<std::string>{"late", "late"}));
}

TEST_F(NotificationSet, a_subscriber_may_subscribe_from_its_callback) {
    int inner = 0;
    // The callback runs inside add, so the subscriber list grows while add is still notifying. A
    // count of 2 would mean that the running add had also reached the new entry.
    NotificationMapping::subscribe(code(0x1B0), [&](NotificationCode c) {
        NotificationMapping::subscribe(c, [&](NotificationCode) { ++inner; });
    });
    NotificationMapping::add(code(0x1B0));
    // The new subscription sees the code active and is called once at once.
    EXPECT_EQ(inner, 1);
}

TEST_F(NotificationSet, history_is_independent_of_the_active_set) {
    HistoryMapping::add(code(0x105));
    EXPECT_TRUE(HistoryMapping::newHistory);
    EXPECT_EQ(HistoryMapping::HistoryCodes.count(code(0x105)), 1u);
    EXPECT_EQ(NotificationMapping::notificationCodes.count(code(0x105)), 0u);
    NotificationMapping::add(code(0x105));
    // The code is in both sets by now, so this shows that only the history entry goes.
    HistoryMapping::remove(code(0x105));
    EXPECT_EQ(NotificationMapping::notificationCodes.count(code(0x105)), 1u);
    EXPECT_TRUE(HistoryMapping::HistoryCodes.empty());
}

} // namespace
