// Font descriptors in lv_font_conv's format: character maps, kerning by
// pairs and by classes, fallbacks, and where a glyph lands when drawn.
#include "lvgl_fixture.h"

#include <iterator>
#include <string>
#include <vector>

extern "C" {
LV_FONT_DECLARE(scene_outfit_30)
LV_FONT_DECLARE(scene_spartan_120)
}

namespace {

// Glyph 1: a solid 2 x 3 block at 1 bpp (6 bits set, padded to a byte).
const uint8_t bitmap[] = {0xFC};

const lv_font_fmt_txt_glyph_dsc_t glyphs[] = {
    {},
    {.bitmap_index = 0, .adv_w = 160, .box_w = 2, .box_h = 3, .ofs_x = 1, .ofs_y = 0}, // 'A'
    {.bitmap_index = 0, .adv_w = 128, .box_w = 2, .box_h = 3, .ofs_x = 0, .ofs_y = 2}, // 'V'
    {.bitmap_index = 0, .adv_w = 96, .box_w = 2, .box_h = 3, .ofs_x = 0, .ofs_y = 0},  // degree sign
};

// 'A', 'V' and U+00B0 as offsets from 'A'.
const uint16_t unicode_list[] = {0, 0x56 - 0x41, 0xB0 - 0x41};
const lv_font_fmt_txt_cmap_t cmaps[] = {{.range_start = 0x41,
                                         .range_length = 0xB0 - 0x41 + 1,
                                         .glyph_id_start = 1,
                                         .unicode_list = unicode_list,
                                         .glyph_id_ofs_list = nullptr,
                                         .list_length = 3,
                                         .type = LV_FONT_FMT_TXT_CMAP_SPARSE_TINY}};

const uint8_t pair_ids[] = {1, 2}; // A then V
const int8_t pair_values[] = {-16};
const lv_font_fmt_txt_kern_pair_t pairs = {
    .glyph_ids = pair_ids, .values = pair_values, .pair_cnt = 1, .glyph_ids_size = 0};

lv_font_fmt_txt_glyph_cache_t cache;
const lv_font_fmt_txt_dsc_t dsc = {.glyph_bitmap = bitmap,
                                   .glyph_dsc = glyphs,
                                   .cmaps = cmaps,
                                   .kern_dsc = &pairs,
                                   .kern_scale = 16,
                                   .cmap_num = 1,
                                   .bpp = 1,
                                   .kern_classes = 0,
                                   .bitmap_format = 0,
                                   .cache = &cache};

// The fallback has 'B' only, in a plain range.
const lv_font_fmt_txt_cmap_t fallback_cmaps[] = {{.range_start = 0x42,
                                                  .range_length = 1,
                                                  .glyph_id_start = 1,
                                                  .unicode_list = nullptr,
                                                  .glyph_id_ofs_list = nullptr,
                                                  .list_length = 0,
                                                  .type = LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY}};
const lv_font_fmt_txt_dsc_t fallback_dsc = {.glyph_bitmap = bitmap,
                                            .glyph_dsc = glyphs,
                                            .cmaps = fallback_cmaps,
                                            .kern_dsc = nullptr,
                                            .kern_scale = 0,
                                            .cmap_num = 1,
                                            .bpp = 1,
                                            .kern_classes = 0,
                                            .bitmap_format = 0,
                                            .cache = nullptr};

const lv_font_t fallback = {.get_glyph_dsc = lv_font_get_glyph_dsc_fmt_txt,
                            .get_glyph_bitmap = lv_font_get_bitmap_fmt_txt,
                            .line_height = 6,
                            .base_line = 1,
                            .subpx = LV_FONT_SUBPX_NONE,
                            .underline_position = 0,
                            .underline_thickness = 0,
                            .dsc = &fallback_dsc,
                            .fallback = nullptr,
                            .user_data = nullptr};

const lv_font_t font = {.get_glyph_dsc = lv_font_get_glyph_dsc_fmt_txt,
                        .get_glyph_bitmap = lv_font_get_bitmap_fmt_txt,
                        .line_height = 8,
                        .base_line = 2,
                        .subpx = LV_FONT_SUBPX_NONE,
                        .underline_position = 0,
                        .underline_thickness = 0,
                        .dsc = &dsc,
                        .fallback = &fallback,
                        .user_data = nullptr};

TEST_F(LvglTest, glyphs_are_found_through_sparse_maps_kerning_and_the_fallback) {
    lv_font_glyph_dsc_t g;
    ASSERT_TRUE(lv_font_get_glyph_dsc(&font, &g, 'A', 'V'));
    EXPECT_EQ(g.adv_w, 9); // 10 px less one pixel of kerning
    EXPECT_EQ(g.resolved_font, &font);
    ASSERT_TRUE(lv_font_get_glyph_dsc(&font, &g, 'A', 'A'));
    EXPECT_EQ(g.adv_w, 10);
    ASSERT_TRUE(lv_font_get_glyph_dsc(&font, &g, 0xB0, 0));
    EXPECT_EQ(g.adv_w, 6);
    ASSERT_TRUE(lv_font_get_glyph_dsc(&font, &g, 'B', 0));
    EXPECT_EQ(g.resolved_font, &fallback);
    // A letter inside the range but not in the list, and one nowhere: the
    // placeholder box of the asked font, half a line wide and a line high.
    for (uint32_t missing : {uint32_t('C'), uint32_t(']')}) {
        ASSERT_TRUE(lv_font_get_glyph_dsc(&font, &g, missing, 0));
        EXPECT_TRUE(g.is_placeholder);
        EXPECT_EQ(g.resolved_font, &font);
        EXPECT_EQ(g.box_w, 4);
        EXPECT_EQ(g.box_h, 8);
        EXPECT_EQ(g.adv_w, 6);
    }
    // Control characters and the dummy symbol have neither glyph nor box.
    EXPECT_FALSE(lv_font_get_glyph_dsc(&font, &g, 0x1B, 0));
    EXPECT_FALSE(lv_font_get_glyph_dsc(&font, &g, 0xF8FF, 0));
}

// The same font kerning by classes: A before V.
const uint8_t left_classes[] = {0, 1, 0, 0};
const uint8_t right_classes[] = {0, 0, 1, 0};
const int8_t class_values[] = {-32};
const lv_font_fmt_txt_kern_classes_t classes = {.class_pair_values = class_values,
                                                .left_class_mapping = left_classes,
                                                .right_class_mapping = right_classes,
                                                .left_class_cnt = 1,
                                                .right_class_cnt = 1};
const lv_font_fmt_txt_dsc_t class_dsc = {.glyph_bitmap = bitmap,
                                         .glyph_dsc = glyphs,
                                         .cmaps = cmaps,
                                         .kern_dsc = &classes,
                                         .kern_scale = 16,
                                         .cmap_num = 1,
                                         .bpp = 1,
                                         .kern_classes = 1,
                                         .bitmap_format = 0,
                                         .cache = nullptr};
const lv_font_t class_font = {.get_glyph_dsc = lv_font_get_glyph_dsc_fmt_txt,
                              .get_glyph_bitmap = lv_font_get_bitmap_fmt_txt,
                              .line_height = 8,
                              .base_line = 2,
                              .subpx = LV_FONT_SUBPX_NONE,
                              .underline_position = 0,
                              .underline_thickness = 0,
                              .dsc = &class_dsc,
                              .fallback = &fallback,
                              .user_data = nullptr};

TEST_F(LvglTest, kerning_by_classes) {
    const lv_font_t &f = class_font;
    lv_font_glyph_dsc_t g;
    ASSERT_TRUE(lv_font_get_glyph_dsc(&f, &g, 'A', 'V'));
    EXPECT_EQ(g.adv_w, 8);
    ASSERT_TRUE(lv_font_get_glyph_dsc(&f, &g, 'V', 'A'));
    EXPECT_EQ(g.adv_w, 8); // V has no left class: its own 8 px
}

std::string utf8(uint32_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

// Measuring takes advances from a per-font table of ASCII letters: every
// pair, ASCII or not, measures as the glyph descriptions say, with kerning
// by pairs and by classes, a letter only the fallback has (kerned or not
// against the next one's font), placeholders and letters without a glyph.
TEST_F(LvglTest, text_measures_as_the_glyph_descriptions_of_each_letter_pair) {
    std::vector<uint32_t> letters;
    for (uint32_t c = 0x20; c <= 0x7F; c++)
        letters.push_back(c);
    for (uint32_t c : {0xA0u, 0xB0u, 0x2022u})
        letters.push_back(c);
    auto adv = [](const lv_font_t *f, uint32_t a, uint32_t b) {
        lv_font_glyph_dsc_t g;
        return lv_font_get_glyph_dsc(f, &g, a, b) ? int(g.adv_w) : 0;
    };
    for (const lv_font_t *f : {&font, &class_font, &lv_font_montserrat_14, &scene_outfit_30, &scene_spartan_120}) {
        int kerned = 0;
        for (uint32_t a : letters)
            for (uint32_t b : letters) {
                const int want = adv(f, a, b);
                kerned += want != adv(f, a, 0);
                ASSERT_EQ(lv_font_get_glyph_width(f, a, b), want) << "letters " << a << ", " << b;
                lv_point_t size;
                const std::string text = utf8(a) + utf8(b);
                lv_txt_get_size(&size, text.c_str(), f, 1, 0, LV_COORD_MAX, LV_TEXT_FLAG_NONE);
                ASSERT_EQ(size.x, want + 1 + adv(f, b, 0)) << "text " << a << ", " << b;
            }
        if (f != &lv_font_montserrat_14) {
            EXPECT_GT(kerned, 0);
        }
    }
}

// More letters than the glyph cache holds in as many fonts as the tables
// hold, then more fonts than that: glyphs put out of the caches and made
// again draw the same.
TEST_F(LvglTest, text_in_more_fonts_than_the_caches_hold_draws_the_same_each_frame) {
    const lv_font_t *fonts[] = {&lv_font_montserrat_12, &lv_font_montserrat_14, &lv_font_montserrat_16,
                                &lv_font_montserrat_18, &lv_font_montserrat_20, &lv_font_montserrat_22,
                                &lv_font_montserrat_24, &lv_font_montserrat_26, &lv_font_montserrat_28,
                                &lv_font_montserrat_30, &lv_font_montserrat_32, &lv_font_montserrat_34,
                                &lv_font_montserrat_36, &lv_font_montserrat_38, &lv_font_montserrat_40,
                                &lv_font_montserrat_42, &lv_font_montserrat_44, &lv_font_montserrat_46,
                                &lv_font_montserrat_48};
    std::string text;
    for (char c = 0x21; c < 0x7F; c++)
        text += c;
    for (int count : {8, int(std::size(fonts))}) {
        lv_obj_clean(lv_scr_act());
        for (int i = 0; i < count; i++) {
            lv_obj_t *l = lv_label_create(lv_scr_act());
            lv_obj_set_style_text_font(l, fonts[i], 0);
            lv_obj_set_width(l, 320);
            lv_label_set_text(l, text.c_str());
            lv_obj_set_pos(l, -(i % 5) * 3, i * 240 / count);
        }
        const uint16_t *frame = lvgl_headless::render();
        const std::vector<uint16_t> first(frame, frame + lvgl_headless::width * lvgl_headless::height);
        for (int k = 0; k < 2; k++) {
            const uint16_t *again = lvgl_headless::render();
            for (int p = 0; p < lvgl_headless::width * lvgl_headless::height; p++) {
                ASSERT_EQ(again[p], first[p]) << count << " fonts, frame " << k << ", pixel "
                                              << p % lvgl_headless::width << "," << p / lvgl_headless::width;
            }
        }
    }
}

TEST_F(LvglTest, a_label_places_glyphs_by_baseline_offsets_and_kerning) {
    lv_obj_set_style_bg_color(lv_scr_act(), lv_color_hex(0x000000), 0);
    lv_obj_t *l = lv_label_create(lv_scr_act());
    lv_obj_set_style_text_font(l, &font, 0);
    lv_obj_set_style_text_color(l, lv_color_hex(0xFFFFFF), 0);
    lv_label_set_text(l, "AV]"); // ']' has no glyph: a 4 x 8 placeholder box, 6 wide
    lv_obj_set_pos(l, 10, 20);
    const uint16_t *f = lvgl_headless::render();
    EXPECT_EQ(lv_obj_get_width(l), 9 + 8 + 6);
    EXPECT_EQ(lv_obj_get_height(l), 8);
    auto px = [&](int x, int y) { return f[y * lvgl_headless::width + x]; };
    // Baseline at y = 20 + 8 - 2 = 26. 'A': box 2 x 3 from x = 11, bottom on the baseline.
    EXPECT_EQ(px(11, 23), 0xFFFF);
    EXPECT_EQ(px(12, 25), 0xFFFF);
    EXPECT_EQ(px(10, 24), 0x0000);
    EXPECT_EQ(px(11, 26), 0x0000);
    // 'V' at x = 10 + 9, raised by 2.
    EXPECT_EQ(px(19, 21), 0xFFFF);
    EXPECT_EQ(px(20, 23), 0xFFFF);
    EXPECT_EQ(px(19, 24), 0x0000);
    // The box's outline covers the line from x = 27; its inside stays empty.
    EXPECT_EQ(px(27, 20), 0xFFFF);
    EXPECT_EQ(px(30, 27), 0xFFFF);
    EXPECT_EQ(px(28, 23), 0x0000);
    EXPECT_EQ(px(31, 23), 0x0000);
}

} // namespace
