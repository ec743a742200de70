/*
 * Builds single widgets on a bare LVGL screen and reads the results back from the LVGL objects
 * themselves: bar values, label texts, style colours and laid-out sizes. The fixture starts LVGL
 * and loads a new screen for each test. The widgets are locals of the test body, so they are gone
 * before TearDown runs. Colours are compared as raw 16-bit values.
 */
#include <gtest/gtest.h>

#include "lvgl.h"
#include "lvgl_headless.h"
#include "ui/framework/battery_bar.h"
#include "ui/framework/boolean_data_label.h"
#include "ui/framework/indicator.h"
#include "ui/framework/text_data_label.h"

#include <memory>

namespace {

class WidgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        lvgl_headless::init();
        screen = std::make_shared<Lvgl_Object>(nullptr, LVGL_OBJECT);
        lv_disp_load_scr(screen->lvgl_object());
    }
    void TearDown() override {
        // Drops the fixture's reference while LVGL is still up, so that whatever the wrapper's
        // destructor does comes before the library is shut down.
        screen.reset();
        lvgl_headless::deinit();
    }
    std::shared_ptr<Lvgl_Object> screen;
};

uint16_t bg(lv_obj_t *o, lv_part_t part = LV_PART_MAIN) { return lv_obj_get_style_bg_color(o, part).full; }
uint16_t grad(lv_obj_t *o) { return lv_obj_get_style_bg_grad_color(o, LV_PART_INDICATOR).full; }

} // namespace

TEST_F(WidgetTest, the_battery_gauge_turns_yellow_at_50_and_green_at_51) {
    BatteryBar gauge(screen, {60, 100});
    gauge.initialise();
    lv_obj_t *bar = gauge.bar_object();
    // One gauge takes all the values in turn, so the step from 50 to 51 also shows that an already
    // coloured bar is recoloured.
    struct Case {
        int32_t value;
        uint16_t top, bottom;
    } cases[] = {{0, 0xFFE5, 0xC9E0}, {50, 0xFFE5, 0xC9E0}, {51, 0x2FED, 0x0678}, {100, 0x2FED, 0x0678}};
    for (const Case &c : cases) {
        gauge.set_value(c.value);
        EXPECT_EQ(lv_bar_get_value(bar), c.value);
        EXPECT_EQ(bg(bar, LV_PART_INDICATOR), c.top) << c.value;
        EXPECT_EQ(grad(bar), c.bottom) << c.value;
    }
    lv_obj_t *body = lv_obj_get_parent(bar);
    // LVGL computes sizes lazily; without this pass the getters below could return stale values.
    // The width expected is 60 - 4 = 56.
    lv_obj_update_layout(body);
    EXPECT_EQ(lv_obj_get_width(body), 56);
    EXPECT_EQ(lv_obj_get_height(body), 90) << "truncate(100 x 0.94) - 4";
}

TEST_F(WidgetTest, a_text_label_driven_by_its_source_refuses_its_setter) {
    TextDataLabel label(screen, Roboto_Mono_40, Aeonik_Regular_20, Aeonik_Regular_15);
    label.initialise();
    EXPECT_STREQ(lv_label_get_text(label.data_label()), "");
    EXPECT_TRUE(label.set_data("12"));
    EXPECT_STREQ(lv_label_get_text(label.data_label()), "12");

    int calls = 0;
    // The counter shows when the source runs: the text is still "12" after installing it, and "2"
    // after two updates means one call per update.
    label.set_data_source([&] { return std::to_string(++calls); });
    EXPECT_FALSE(label.set_data("99"));
    EXPECT_STREQ(lv_label_get_text(label.data_label()), "12");
    label.update();
    label.update();
    EXPECT_STREQ(lv_label_get_text(label.data_label()), "2") << "set from the source on every pass";

    EXPECT_TRUE(label.set_suffix("kW")) << "the other parts keep their setters";
    EXPECT_TRUE(label.set_subtitle("Power"));
    EXPECT_STREQ(lv_label_get_text(label.suffix_label()), "kW");
    // Removing the source hands the text back to set_data().
    label.set_data_source(nullptr);
    EXPECT_TRUE(label.set_data("7"));
}

TEST_F(WidgetTest, indicator_and_boolean_dots_take_their_colours) {
    Indicator indicator(screen);
    indicator.initialise();
    // The states are plain integers so that the raw values 3 and -1 can be cast in as well; they
    // must look like OK and unknown.
    struct Case {
        int32_t state;
        uint16_t rgb565;
    } cases[] = {{Indicator::INDICATOR_OK, 0x06AB},
                 {3, 0x06AB},
                 {Indicator::INDICATOR_UNKNOWN, 0xFCC0},
                 {-1, 0xFCC0},
                 {Indicator::INDICATOR_FAULT, 0xD104}};
    for (const Case &c : cases) {
        indicator.set_state(static_cast<Indicator::State>(c.state));
        EXPECT_EQ(bg(indicator.dot_object()), c.rgb565) << "state " << c.state;
    }

    BooleanDataLabel flag(screen);
    flag.initialise();
    flag.set_label_text("Tether");
    flag.set_data(true);
    EXPECT_EQ(bg(flag.dot_object()), 0x06AB);
    EXPECT_EQ(lv_obj_get_style_text_color(flag.caption_label(), LV_PART_MAIN).full, 0xFFFF);
    flag.set_data(false);
    EXPECT_EQ(bg(flag.dot_object()), 0xD104);
    EXPECT_EQ(lv_obj_get_style_text_color(flag.caption_label(), LV_PART_MAIN).full, 0xA534);
}

TEST_F(WidgetTest, a_long_indicator_text_is_limited_to_its_row) {
    auto column = std::make_shared<Lvgl_Object>(screen, bounding_box_t{200, 100}, LVGL_OBJECT);
    Indicator indicator(column);
    indicator.initialise();
    indicator.set_label_text("A rather long status text that cannot fit in the row");
    lv_obj_update_layout(screen->lvgl_object());
    lv_obj_t *t = indicator.text_label();
    // The limit is what the 200 wide column leaves to the right of the text's own x, so the layout
    // must have run first.
    EXPECT_EQ(lv_obj_get_style_max_width(t, LV_PART_MAIN), 200 - lv_obj_get_x(t));
    EXPECT_LE(lv_obj_get_x(t) + lv_obj_get_width(t), 200);
}
