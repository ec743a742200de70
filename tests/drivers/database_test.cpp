/*
 * Checks the table of measured values, where each item has four slots that are filled from CAN or
 * from local inputs and expire after 6000 ms. Writes go through Database_Set_CAN and
 * Database_Set_IO, and the tests read the result back through slot(). Ageing happens inside
 * timer_process, so run_ms ages the table, while advance_ms alone only changes the time stamps.
 */
#include "vexor_test.h"

#include "legacy/database.h"
#include "timer_drv.h"

#include <atomic>
#include <cstring>
#include <thread>

using namespace vexor_test;

namespace {

class DatabaseTest : public VirtualClockTest {
  protected:
    void SetUp() override {
        VirtualClockTest::SetUp();
        // The timer table is made ready before the database, whose ageing depends on
        // timer_process.
        ASSERT_EQ(timer_init(16), 1);
        ASSERT_EQ(DataBase_Init(), 1);
    }
    void run_ms(unsigned ms) {
        for (unsigned t = 0; t < ms / TIMER_TICK_MS; ++t) {
            advance_ms(TIMER_TICK_MS);
            timer_process();
        }
    }
    static DBELEMENT_T slot(int item, int s) {
        DBELEMENT_T e;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_EQ(DataBase_GetElement(item, s, &e), 1);
        return e;
    }
    static DBVAR_T f(float v) {
        DBVAR_T d;
        d.f = v;
        return d;
    }
};

} // namespace

TEST_F(DatabaseTest, init_leaves_every_slot_empty_with_its_item_unit) {
    for (int item = 0; item < DATABASE_ITEM_COUNT; ++item) {
        for (int s = 0; s < DATABASE_SLOT_COUNT; ++s) {
            DBELEMENT_T e = slot(item, s);
            EXPECT_EQ(e.state, DBSTATE_INVALID);
            EXPECT_EQ(e.type, DBVARTYPE_FLOAT);
            EXPECT_EQ(e.timeoutMs, 6000u);
            EXPECT_EQ(e.remainingMs, 0u);
            EXPECT_EQ(e.unitKind, m_DBINFO[item].unitKind);
            EXPECT_EQ(e.value.f, 0.0f);
        }
    }
    // These names pin positions in the table: a row added or removed near the top would shift the
    // later ones and fail here.
    EXPECT_STREQ(m_DBINFO[3].name, "Engine Hours");
    EXPECT_EQ(m_DBINFO[3].unitKind, 6);
    EXPECT_STREQ(m_DBINFO[12].name, "Analogue Input 07");
    EXPECT_STREQ(m_DBINFO[19].name, "");
    EXPECT_STREQ(m_DBINFO[28].name, "Output 04 Sense Voltage");
}

TEST_F(DatabaseTest, a_value_stays_valid_for_about_six_seconds) {
    DBVAR_T v = f(12.5f);
    ASSERT_EQ(Database_Set_IO(5, &v, DBVARTYPE_FLOAT, 1), 1);
    // After 5500 of the 6000 ms, 500 remain, and the next 500 ms bring the slot to its end.
    run_ms(5500);
    EXPECT_EQ(slot(5, 1).state, DBSTATE_IO);
    EXPECT_EQ(slot(5, 1).remainingMs, 500u);
    run_ms(500);
    EXPECT_EQ(slot(5, 1).state, DBSTATE_INVALID);
    EXPECT_EQ(slot(5, 1).value.f, 12.5f) << "expiry keeps the last value";

    // An update between passes restarts the validity; the next pass counts
    // the whole period, so it lasts up to one pass less.
    run_ms(250);
    // With a pass every 500 ms, this write falls halfway between two. The first pass comes after
    // 250 ms but takes off a full 500, so the twelfth, 5750 ms after the write, ends the validity.
    ASSERT_EQ(Database_Set_IO(5, &v, DBVARTYPE_FLOAT, 1), 1);
    EXPECT_EQ(slot(5, 1).state, DBSTATE_IO);
    run_ms(5500);
    EXPECT_EQ(slot(5, 1).state, DBSTATE_IO);
    run_ms(500);
    EXPECT_EQ(slot(5, 1).state, DBSTATE_INVALID);
}

TEST_F(DatabaseTest, a_can_write_fills_all_four_slots_and_an_io_write_only_its_own) {
    DBVAR_T hours = f(1800.0f);
    // Moves the clock off its starting value, so a time stamp that was never set cannot pass for
    // the right one.
    advance_ms(70);
    // The last three arguments come back as port 1, instance 0 and source address 0x21.
    ASSERT_EQ(Database_Set_CAN(DATABASE_ITEM_ENGINE_HOURS, &hours, DBVARTYPE_FLOAT, 1, 0, 0x21), 1);
    uint32_t at = get_uptime_milliseconds();
    for (int s = 0; s < DATABASE_SLOT_COUNT; ++s) {
        DBELEMENT_T e = slot(DATABASE_ITEM_ENGINE_HOURS, s);
        EXPECT_EQ(e.state, DBSTATE_CAN);
        EXPECT_EQ(e.value.f, 1800.0f);
        EXPECT_EQ(e.port, 1);
        EXPECT_EQ(e.sourceAddress, 0x21);
        EXPECT_EQ(e.instance, 0);
        EXPECT_EQ(e.updateTimeMs, at);
        EXPECT_EQ(e.remainingMs, 6000u);
    }

    DBVAR_T volts = f(3.3f);
    // The clock has not moved since the CAN write, so this first value is stamped with the same
    // time, which the second write must then keep as previousUpdateTimeMs.
    ASSERT_EQ(Database_Set_IO(6, &volts, DBVARTYPE_FLOAT, 2), 1);
    advance_ms(30);
    DBVAR_T volts2 = f(3.4f);
    ASSERT_EQ(Database_Set_IO(6, &volts2, DBVARTYPE_FLOAT, 2), 1);
    DBELEMENT_T e = slot(6, 2);
    EXPECT_EQ(e.state, DBSTATE_IO);
    EXPECT_EQ(e.port, DATABASE_IO_PORT);
    EXPECT_EQ(e.sourceAddress, 255);
    EXPECT_EQ(e.instance, 255);
    EXPECT_EQ(e.value.f, 3.4f);
    EXPECT_EQ(e.previousValue.f, 3.3f);
    EXPECT_EQ(e.previousUpdateTimeMs, at);
    EXPECT_EQ(e.updateTimeMs, at + 30);
    for (int s : {0, 1, 3})
        EXPECT_EQ(slot(6, s).state, DBSTATE_INVALID);
}

TEST_F(DatabaseTest, bad_items_slots_and_values_are_refused_without_change) {
    DBVAR_T v = f(1.0f);
    struct Case {
        const char *name;
        int rc;
    } cases[] = {
        {"io slot 4", Database_Set_IO(5, &v, DBVARTYPE_FLOAT, 4)},
        {"io item 29", Database_Set_IO(29, &v, DBVARTYPE_FLOAT, 0)},
        {"io item -1", Database_Set_IO(-1, &v, DBVARTYPE_FLOAT, 0)},
        {"io null value", Database_Set_IO(5, nullptr, DBVARTYPE_FLOAT, 0)},
        {"can item 29", Database_Set_CAN(29, &v, DBVARTYPE_FLOAT, 0, 0, 1)},
        {"can null value", Database_Set_CAN(3, nullptr, DBVARTYPE_FLOAT, 0, 0, 1)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.rc, 0) << c.name;
    for (int item = 0; item < DATABASE_ITEM_COUNT; ++item)
        for (int s = 0; s < DATABASE_SLOT_COUNT; ++s)
            EXPECT_EQ(slot(item, s).state, DBSTATE_INVALID);
    DBELEMENT_T e;
    EXPECT_EQ(DataBase_GetElement(29, 0, &e), 0);
    EXPECT_EQ(DataBase_GetElement(0, 4, &e), 0);
}

TEST_F(DatabaseTest, writers_and_the_ageing_pass_share_the_table_safely) {
    std::atomic<bool> stop{false};
    std::thread ticker([&] {
        while (!stop.load()) {
            advance_ms(TIMER_TICK_MS);
            timer_process();
        }
    });
    DBVAR_T v = f(2.0f);
    for (int i = 0; i < 500; ++i) {
        Database_Set_IO(i % DATABASE_ITEM_COUNT, &v, DBVARTYPE_FLOAT, static_cast<uint8_t>(i % 4));
        Database_Set_CAN(3, &v, DBVARTYPE_FLOAT, 0, 0, 0x10);
    }
    stop = true;
    ticker.join();
    // Only the value is checked: the ticker moves the clock freely, so the slot may already have
    // expired, and expiry keeps the value. Both writers store 2.0, so their order does not matter
    // either.
    EXPECT_EQ(slot(3, 0).value.f, 2.0f);
}
