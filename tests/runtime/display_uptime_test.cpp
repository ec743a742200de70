#include "vexor_test.h"

#include "display_uptime.h"
#include "eeprom_platform_common.h"
#include "i2c_eeprom_drv.h"

using namespace vexor_test;

namespace {

class DisplayUptimeTest : public SimRootTest {
  protected:
    void SetUp() override {
        SimRootTest::SetUp();
        ASSERT_EQ(i2c_eeprom_init(), 1);
        eeprom_platform_common_init();
    }
    void TearDown() override {
        _i2c_eeprom_deinit();
        SimRootTest::TearDown();
    }
    // The operating time as stored on the chip, read back through a fresh load.
    uint32_t stored_s() {
        eeprom_platform_common_init();
        return eeprom_platform_common_getDisplayUptime_s();
    }
};

} // namespace

TEST_F(DisplayUptimeTest, credits_90_s_at_start_then_whole_seconds_every_three_minutes) {
    ASSERT_EQ(eeprom_platform_common_getDisplayUptime_s(), 0u) << "a blank chip starts at 0";
    platform_DisplayUptimeInit();
    EXPECT_EQ(stored_s(), 90u);

    struct Step {
        uint64_t advance_ms;
        uint32_t total_s;
    } steps[] = {
        {179'999, 90},  // just under three minutes: nothing yet
        {1, 270},       // at 180000 ms: 180 s
        {180'999, 450}, // 180.999 s pass: 180 s credited, the fraction lost
        {179'999, 450}, // counted from the last credit, not carried over
        {1, 630},
    };
    for (const Step &s : steps) {
        advance_ms(s.advance_ms);
        platform_DisplayUptimeProcess();
        EXPECT_EQ(stored_s(), s.total_s) << "after " << s.advance_ms << " ms more";
    }
}
