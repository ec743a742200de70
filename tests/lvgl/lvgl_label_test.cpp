// Label long modes: dots, clipping, and the scrolling modes.
#include <string>
#include <vector>

#include "lvgl_fixture.h"

namespace {

std::vector<uint16_t> snapshot() {
    const uint16_t *f = lvgl_headless::render();
    return std::vector<uint16_t>(f, f + lvgl_headless::width * lvgl_headless::height);
}

lv_coord_t line_h() {
    return lv_font_get_line_height(LV_FONT_DEFAULT);
}

lv_obj_t *label_in_box(const char *text, lv_label_long_mode_t mode, lv_coord_t w, lv_coord_t h) {
    lv_obj_t *l = lv_label_create(lv_scr_act());
    lv_label_set_long_mode(l, mode);
    lv_label_set_text(l, text);
    lv_obj_set_size(l, w, h);
    lv_obj_set_pos(l, 10, 10);
    return l;
}

// "\r\n", "\r" and "\n" each end a line, in a label whose lines all fit
// (drawn without measuring them again) and in one narrowed to wrap them
// after its text was measured unbounded.
TEST_F(LvglTest, every_kind_of_line_break_draws_as_a_new_line) {
    for (lv_coord_t w : {200, 25}) {
        SCOPED_TRACE(w);
        lv_obj_clean(lv_scr_act());
        lv_obj_t *l = label_in_box("Ab 1\r\ncd 22\re\nf", LV_LABEL_LONG_WRAP, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
        snapshot();
        lv_obj_set_width(l, w);
        const std::vector<uint16_t> breaks = snapshot();
        const lv_coord_t h = lv_obj_get_height(l);
        lv_label_set_text(l, "Ab 1\ncd 22\ne\nf");
        EXPECT_EQ(lv_obj_get_height(l), h);
        EXPECT_EQ(snapshot(), breaks);
        EXPECT_EQ(h, (w == 200 ? 4 : 6) * line_h());
    }
}

TEST_F(LvglTest, dot_mode_wraps_at_words_and_puts_the_dots_after_the_last_visible_line) {
    // Wide enough for "Waypoint: Harbo..." on one line, but the line breaks
    // after "Waypoint: ", so the dots replace the space at its end.
    lv_point_t cut_size;
    lv_txt_get_size(&cut_size, "Waypoint: Harbo...", LV_FONT_DEFAULT, 0, 0, LV_COORD_MAX, LV_TEXT_FLAG_NONE);
    lv_obj_t *one = label_in_box("Waypoint: Harbour entrance", LV_LABEL_LONG_DOT,
                                 static_cast<lv_coord_t>(cut_size.x + 2), line_h());
    auto one_line = snapshot();
    EXPECT_STREQ(lv_label_get_text(one), "Waypoint:...");
    EXPECT_EQ(lv_obj_get_height(one), line_h());
    lv_obj_del(one);
    lv_obj_t *clip =
        label_in_box("Waypoint:...", LV_LABEL_LONG_CLIP, static_cast<lv_coord_t>(cut_size.x + 2), line_h());
    EXPECT_EQ(snapshot(), one_line);
    lv_obj_del(clip);
    // On two lines the second one is cut where the dots still fit.
    lv_obj_t *two = label_in_box("Motor controller firmware version mismatch detected", LV_LABEL_LONG_DOT,
                                 120, static_cast<lv_coord_t>(2 * line_h()));
    snapshot();
    const std::string dotted = lv_label_get_text(two);
    ASSERT_GT(dotted.size(), 3u);
    EXPECT_EQ(dotted.substr(dotted.size() - 3), "...");
    EXPECT_EQ(std::string("Motor controller firmware version mismatch detected")
                  .rfind(dotted.substr(0, dotted.size() - 3), 0),
              0u);
    lv_point_t size;
    lv_txt_get_size(&size, dotted.c_str(), LV_FONT_DEFAULT, 0, 0, 120, LV_TEXT_FLAG_NONE);
    EXPECT_EQ(size.y, 2 * line_h());
    lv_obj_del(two);
    // A text that fits is left alone.
    lv_obj_t *fits = label_in_box("Short", LV_LABEL_LONG_DOT, 120, line_h());
    snapshot();
    EXPECT_STREQ(lv_label_get_text(fits), "Short");
}

TEST_F(LvglTest, circular_scroll_moves_a_long_text_in_a_loop_and_leaves_a_short_one) {
    lv_obj_t *l = label_in_box("A header title far too long for its label", LV_LABEL_LONG_SCROLL_CIRCULAR,
                               100, line_h());
    run_ms(30);
    auto a = snapshot();
    run_ms(500);
    auto b = snapshot();
    EXPECT_NE(a, b);
    EXPECT_EQ(lv_obj_get_width(l), 100);
    EXPECT_EQ(lv_obj_get_height(l), line_h());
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
    lv_obj_t *l = label_in_box("Battery temperature sensor fault", LV_LABEL_LONG_SCROLL, 80, line_h());
    run_ms(30);
    lv_anim_t *anim = lv_anim_get(l, nullptr);
    ASSERT_NE(anim, nullptr);
    EXPECT_GT(anim->playback_time, 0u);
    EXPECT_LT(anim->end_value, 0);
    EXPECT_GT(anim->end_value, -lv_obj_get_width(l) * 4);
}

} // namespace

namespace {

TEST_F(LvglTest, recolouring_marks_colour_their_text_and_take_no_room) {
    lv_obj_set_style_bg_color(lv_scr_act(), lv_color_hex(0x000000), 0);
    lv_obj_t *l = lv_label_create(lv_scr_act());
    lv_obj_set_style_text_color(l, lv_color_hex(0xFFFFFF), 0);
    lv_label_set_text(l, "#ff0000 HH# HH ##1");
    lv_obj_set_pos(l, 0, 0);
    lvgl_headless::render();
    const lv_coord_t with_marks = lv_obj_get_width(l);
    lv_label_set_recolor(l, true);
    const uint16_t *f = lvgl_headless::render();
    lv_point_t plain;
    lv_txt_get_size(&plain, "HH HH #1", LV_FONT_DEFAULT, 0, 0, LV_COORD_MAX, LV_TEXT_FLAG_NONE);
    EXPECT_EQ(lv_obj_get_width(l), plain.x);
    EXPECT_LT(lv_obj_get_width(l), with_marks);
    // The first word is pure red, the second white.
    const lv_coord_t hh = lv_font_get_glyph_width(LV_FONT_DEFAULT, 'H', 'H') * 2;
    const lv_coord_t space = lv_font_get_glyph_width(LV_FONT_DEFAULT, ' ', 'H');
    bool red = false, white = false, other = false;
    for (int y = 0; y < lv_font_get_line_height(LV_FONT_DEFAULT); y++)
        for (int x = 0; x < 2 * hh + space; x++) {
            const uint16_t p = f[y * lvgl_headless::width + x];
            if (p == 0)
                continue;
            if (x < hh)
                red |= p == 0xF800, other |= (p & 0x07FF) != 0;
            else if (x >= hh + space)
                white |= p == 0xFFFF, other |= (p & 0x07E0) == 0;
        }
    EXPECT_TRUE(red);
    EXPECT_TRUE(white);
    EXPECT_FALSE(other);
}

} // namespace
