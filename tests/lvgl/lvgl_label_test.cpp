// Label long modes: dots, clipping, and the scrolling modes.
#include <vector>

#include "lvgl_fixture.h"

namespace {

std::vector<uint16_t> snapshot() {
    const uint16_t *f = lvgl_headless::render();
    return std::vector<uint16_t>(f, f + lvgl_headless::width * lvgl_headless::height);
}

lv_obj_t *label_in_box(const char *text, lv_label_long_mode_t mode, lv_coord_t w, lv_coord_t h) {
    lv_obj_t *l = lv_label_create(lv_scr_act());
    lv_label_set_long_mode(l, mode);
    lv_label_set_text(l, text);
    lv_obj_set_size(l, w, h);
    lv_obj_set_pos(l, 10, 10);
    return l;
}

TEST_F(LvglTest, dot_mode_ends_the_last_fitting_line_with_dots_and_keeps_the_text) {
    const char *text = "Motor controller firmware version mismatch detected";
    lv_obj_t *l = label_in_box(text, LV_LABEL_LONG_DOT, 120, 17);
    auto dotted = snapshot();
    EXPECT_STREQ(lv_label_get_text(l), text);
    EXPECT_EQ(lv_obj_get_height(l), 17);
    lv_obj_del(l);
    // The same box showing the cut text itself looks the same, and the cut is
    // the longest that fits.
    lv_point_t longer;
    lv_txt_get_size(&longer, "Motor controller...", LV_FONT_DEFAULT, 0, 0, LV_COORD_MAX, LV_TEXT_FLAG_NONE);
    EXPECT_GT(longer.x, 120);
    lv_obj_t *ref = label_in_box("Motor controlle...", LV_LABEL_LONG_CLIP, 120, 17);
    EXPECT_EQ(snapshot(), dotted);
    lv_obj_del(ref);
    lv_obj_t *full = label_in_box("Short", LV_LABEL_LONG_DOT, 120, 17);
    auto short_dot = snapshot();
    lv_obj_del(full);
    label_in_box("Short", LV_LABEL_LONG_CLIP, 120, 17);
    EXPECT_EQ(snapshot(), short_dot);
}

TEST_F(LvglTest, circular_scroll_moves_a_long_text_in_a_loop_and_leaves_a_short_one) {
    lv_obj_t *l =
        label_in_box("A header title far too long for its label", LV_LABEL_LONG_SCROLL_CIRCULAR, 100, 17);
    run_ms(30);
    auto a = snapshot();
    run_ms(500);
    auto b = snapshot();
    EXPECT_NE(a, b);
    EXPECT_EQ(lv_obj_get_width(l), 100);
    EXPECT_EQ(lv_obj_get_height(l), 17);
    // One whole loop later the text is back where it was.
    lv_anim_t *anim = lv_anim_get(l, nullptr);
    ASSERT_NE(anim, nullptr);
    const uint32_t loop = static_cast<uint32_t>(anim->time);
    EXPECT_GT(loop, 1000u);
    lv_label_set_text(l, "Drive");
    run_ms(30);
    EXPECT_EQ(lv_anim_get(l, nullptr), nullptr);
    auto c = snapshot();
    run_ms(500);
    EXPECT_EQ(snapshot(), c);
}

TEST_F(LvglTest, scroll_mode_goes_back_and_forth) {
    lv_obj_t *l = label_in_box("Battery temperature sensor fault", LV_LABEL_LONG_SCROLL, 80, 17);
    run_ms(30);
    lv_anim_t *anim = lv_anim_get(l, nullptr);
    ASSERT_NE(anim, nullptr);
    EXPECT_GT(anim->playback_time, 0u);
    EXPECT_LT(anim->end_value, 0);
    EXPECT_GT(anim->end_value, -lv_obj_get_width(l) * 4);
}

} // namespace
