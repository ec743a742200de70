#include <gtest/gtest.h>

#include <vector>

#include "SystemControl.h"
#include "lcd_backlight.h"
#include "link_fixtures.h"

namespace {

// The backlight's PWM output lives under the simulator root; its start-up
// kick sleeps a millisecond, so the clock advances on its own here.
class Brightness : public vexor_test::SimRootTest {
  protected:
    void SetUp() override {
        SimRootTest::SetUp();
        os_clock_use_virtual(1'000'000, true);
        link_test::reset_vehicle_state();
        System::current_backlight_level_index = 0;
        lcd_set_current_backlight_level(10000);
    }
    void night(uint32_t mode) {
        CANCommsGuard guard;
        findCANCommunicator()->night_mode = mode;
    }
    std::vector<int> steps(int n) {
        std::vector<int> out;
        for (int i = 0; i < n; ++i) {
            System::enumerate_brightness_levels();
            out.push_back(lcd_get_current_backlight_level());
        }
        return out;
    }
};

TEST_F(Brightness, the_normal_cycle_goes_through_four_levels_and_back) {
    EXPECT_EQ(steps(5), (std::vector<int>{5120, 1280, 320, 10000, 5120}));
    night(1); // known to be off: the same table
    EXPECT_EQ(steps(3), (std::vector<int>{1280, 320, 10000}));
}

TEST_F(Brightness, night_mode_cycles_between_off_and_the_dimmest_glow) {
    night(2);
    // The UI's reset on turning night mode on: index 1, then one step.
    System::current_backlight_level_index = 1;
    EXPECT_EQ(steps(4), (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(Brightness, full_brightness_is_forced_over_a_dimmer_level_and_released) {
    steps(2); // 1280 selected
    EXPECT_FALSE(System::is_max_brightness_mode());
    System::set_max_brightness_mode();
    EXPECT_EQ(lcd_get_current_backlight_level(), 10000);
    EXPECT_EQ(System::current_backlight_level_index, 2);
    EXPECT_TRUE(System::is_max_brightness_mode());
    System::clear_max_brightness_mode();
    EXPECT_EQ(lcd_get_current_backlight_level(), 1280);
    EXPECT_FALSE(System::is_max_brightness_mode());
}

TEST_F(Brightness, full_brightness_at_the_selected_full_level_is_not_forced) {
    System::set_max_brightness_mode();
    EXPECT_FALSE(System::is_max_brightness_mode());
}

TEST_F(Brightness, an_index_outside_the_table_in_use_never_reads_past_it) {
    System::current_backlight_level_index = 3; // left from the normal table
    night(2);
    System::clear_max_brightness_mode(); // reads as the first night entry
    EXPECT_EQ(lcd_get_current_backlight_level(), 0);
    System::set_max_brightness_mode();
    EXPECT_TRUE(System::is_max_brightness_mode()); // entry 0 of the night table is dim
    EXPECT_EQ(steps(1), (std::vector<int>{0}));
    EXPECT_EQ(System::current_backlight_level_index, 0);
    System::current_backlight_level_index = -5;
    EXPECT_EQ(steps(1), (std::vector<int>{0}));
}

} // namespace
