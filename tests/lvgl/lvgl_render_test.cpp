// Golden images of rendered widgets. The goldens are regenerated only on
// purpose: VEXOR_UPDATE_GOLDEN=1 build/bin/test_lvgl --gtest_filter='*Golden*'
#include <cairo.h>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "lvgl_fixture.h"
#include "png_image.h"
#include "vexor_test.h"

// Checks what ends up in the frame, more or less strictly depending on the test. Golden scenes are
// compared with stored images and may differ in a few pixels; fills and glyphs must match a mix
// recomputed in RGB565 exactly; and a long chain of changes, drawn as it goes, must equal the same
// state drawn whole. The other tests use the library through the fixture, while the redraw test
// starts and stops it itself, because each of its comparisons needs a fresh one.
LV_FONT_DECLARE(scene_spartan_120)

namespace {

const std::string golden_dir = std::string(VEXOR_SOURCE_DIR) + "/tests/lvgl/golden/";

class LvglGolden : public LvglTest, public ::testing::WithParamInterface<lvgl_scenes::Scene> {};

// Serves for recording as well as comparing: with the environment variable set it overwrites the
// image and stops, otherwise it reads the image back and counts the pixels that are off.
TEST_P(LvglGolden, scene_matches_its_golden_image_within_tolerance) {
    const lvgl_scenes::Scene &scene = GetParam();
    scene.build();
    run_ms(100);
    const uint16_t *frame = lvgl_headless::render();
    ASSERT_NE(frame, nullptr);
    const std::string path = golden_dir + scene.name + ".png";
    // Only the presence of the variable counts, so a value of 0 records too.
    if (std::getenv("VEXOR_UPDATE_GOLDEN")) {
        ASSERT_EQ(
            png_write_rgb565(path, frame, lvgl_headless::width, lvgl_headless::height, lvgl_headless::width),
            0);
        // Skipping returns from the test here, so a recording run is reported as skipped and not
        // as a passed comparison.
        GTEST_SKIP() << "wrote " << path;
    }
    cairo_surface_t *g = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(g), CAIRO_STATUS_SUCCESS) << "missing golden " << path;
    ASSERT_EQ(cairo_image_surface_get_width(g), lvgl_headless::width);
    ASSERT_EQ(cairo_image_surface_get_height(g), lvgl_headless::height);
    const unsigned char *data = cairo_image_surface_get_data(g);
    const int stride = cairo_image_surface_get_stride(g);
    // At most one pixel in 200 may be off, which is 0.5 %, and the integer division rounds that
    // limit down.
    int differing = 0;
    for (int y = 0; y < lvgl_headless::height; y++) {
        const uint32_t *row = reinterpret_cast<const uint32_t *>(data + y * stride);
        for (int x = 0; x < lvgl_headless::width; x++) {
            uint8_t rgb[3];
            rgb565_to_rgb888(frame[y * lvgl_headless::width + x], rgb);
            const uint32_t p = row[x];
            const int d[3] = {std::abs(static_cast<int>((p >> 16) & 0xFF) - rgb[0]),
                              std::abs(static_cast<int>((p >> 8) & 0xFF) - rgb[1]),
                              std::abs(static_cast<int>(p & 0xFF) - rgb[2])};
            // One channel off by 17 is enough, and a pixel counts once however many of its
            // channels are off.
            if (d[0] > 16 || d[1] > 16 || d[2] > 16)
                differing++;
        }
    }
    cairo_surface_destroy(g);
    // Anti-aliasing may differ between library versions by a few edge pixels.
    EXPECT_LE(differing, lvgl_headless::width * lvgl_headless::height / 200) << scene.name;
}

// Picks scenes by exact name. A listed name that no scene has simply yields no test, so renaming a
// scene means changing it here too.
std::vector<lvgl_scenes::Scene> golden_scenes() {
    std::vector<lvgl_scenes::Scene> v;
    for (const auto &s : lvgl_scenes::all()) {
        // Made a string so that == compares characters and not pointers.
        const std::string n = s.name;
        if (n == "label_4bit" || n == "gradient_bar" || n == "image_transform" || n == "message_box")
            v.push_back(s);
    }
    return v;
}

INSTANTIATE_TEST_SUITE_P(Scenes, LvglGolden, ::testing::ValuesIn(golden_scenes()),
                         scene_test_name);

// Counts flushes and ignores the pixels. The first 100 ms draw the new label, the idle 300 ms must
// add no flush, and a single text change must cost exactly one.
TEST_F(LvglTest, the_frame_is_flushed_only_when_something_changed) {
    lv_obj_t *l = lv_label_create(lv_scr_act());
    run_ms(100);
    const uint32_t after_first = lvgl_headless::flush_count();
    EXPECT_GE(after_first, 1u);
    run_ms(300);
    EXPECT_EQ(lvgl_headless::flush_count(), after_first);
    lv_label_set_text(l, "changed");
    run_ms(30);
    EXPECT_EQ(lvgl_headless::flush_count(), after_first + 1);
}

// Pixel 0 is the top left corner, where box and top both lie, so it shows which of the layers is
// uppermost there. The expected values are pure red, green and blue in RGB565: 0xF800, 0x07E0 and
// 0x001F.
TEST_F(LvglTest, a_hidden_object_and_a_screen_not_loaded_are_not_drawn) {
    lv_obj_set_style_bg_color(lv_scr_act(), lv_color_hex(0x000000), 0);
    lv_obj_t *box = lv_obj_create(lv_scr_act());
    lv_obj_remove_style_all(box);
    lv_obj_set_size(box, 10, 10);
    // With its styles removed the box has a transparent background, so the colour shows only once
    // the opacity is set.
    lv_obj_set_style_bg_opa(box, LV_OPA_COVER, 0);
    lv_obj_set_style_bg_color(box, lv_color_hex(0xFF0000), 0);
    EXPECT_EQ(lvgl_headless::render()[0], 0xF800);
    lv_obj_add_flag(box, LV_OBJ_FLAG_HIDDEN);
    EXPECT_EQ(lvgl_headless::render()[0], 0x0000);
    // An object without a parent is a screen of its own. It exists from here on, but the black
    // screen stays in the frame until this one is loaded.
    lv_obj_t *other = lv_obj_create(nullptr);
    lv_obj_set_style_bg_color(other, lv_color_hex(0x00FF00), 0);
    EXPECT_EQ(lvgl_headless::render()[0], 0x0000);
    lv_disp_load_scr(other);
    EXPECT_EQ(lvgl_headless::render()[0], 0x07E0);
    // The top layer is drawn over whichever screen is loaded.
    lv_obj_t *top = lv_obj_create(lv_layer_top());
    lv_obj_remove_style_all(top);
    lv_obj_set_size(top, 5, 5);
    lv_obj_set_style_bg_opa(top, LV_OPA_COVER, 0);
    lv_obj_set_style_bg_color(top, lv_color_hex(0x0000FF), 0);
    EXPECT_EQ(lvgl_headless::render()[0], 0x001F);
}

// A translucent box over the screen mixes each RGB565 channel as LVGL does,
// with the opacity as a weight of 32, rounded: the same at every column
// (pixels are mixed two at a time where they can be) and nothing beside it.
TEST_F(LvglTest, a_translucent_fill_mixes_every_pixel_of_its_rows_alike) {
    const uint16_t bg = lv_color_to16(lv_color_hex(0xF5F5F5)), fg = lv_color_to16(lv_color_hex(0x2196F3));
    // The columns vary how a run starts and ends when pixels are taken in pairs: odd start and odd
    // width, the full row, two pixels from an odd column, a single pixel, and a run up to the last
    // column, 317 + 3 = 320.
    struct Case {
        lv_coord_t x, w;
        lv_opa_t opa;
    } cases[] = {{3, 7, 128}, {0, 320, 64}, {1, 2, 200}, {4, 1, 10}, {317, 3, 250}, {10, 11, 1}};
    lv_obj_set_style_bg_color(lv_scr_act(), lv_color_hex(0xF5F5F5), 0);
    lv_obj_t *box = lv_obj_create(lv_scr_act());
    lv_obj_remove_style_all(box);
    lv_obj_set_style_bg_color(box, lv_color_hex(0x2196F3), 0);
    // One box is moved from case to case within the same rows, so a frame is right only if the
    // background is also restored where the box was before.
    for (const Case &c : cases) {
        lv_obj_set_pos(box, c.x, 5);
        lv_obj_set_size(box, c.w, 2);
        lv_obj_set_style_bg_opa(box, c.opa, 0);
        const uint16_t *frame = lvgl_headless::render();
        // Turns the opacity into a weight from 0 to 32, rounded: 128 gives 132 >> 3 = 16, 250
        // gives 254 >> 3 = 31.
        const unsigned wgt = (c.opa + 4u) >> 3;
        // Mixes one channel in its own bits. With weight 16 the red parts 4 and 30 give (64 + 480
        // + 16) >> 5 = 17. The two weights add up to 32, so a result cannot exceed its mask and
        // spill into the neighbouring channel.
        auto channel = [&](unsigned shift, unsigned mask) {
            unsigned f = (fg >> shift) & mask, b = (bg >> shift) & mask;
            return ((f * wgt + b * (32 - wgt) + 16) >> 5) << shift;
        };
        // Up to LV_OPA_MIN nothing is drawn at all, which the case with opacity 1 covers.
        const uint16_t mixed = c.opa <= LV_OPA_MIN ? bg : uint16_t(channel(11, 31) | channel(5, 63) | channel(0, 31));
        // The box fills rows 5 and 6; rows 4 and 7 show a fill that is one row too high or too
        // low.
        for (int y = 4; y <= 7; y++)
            for (int x = 0; x < 320; x++) {
                const bool in = y >= 5 && y <= 6 && x >= c.x && x < c.x + c.w;
                ASSERT_EQ(frame[y * 320 + x], in ? mixed : bg)
                    << "opacity " << int(c.opa) << " at x " << c.x << " width " << c.w << ": pixel " << x << "," << y;
            }
    }
}

// Every pixel of a large glyph is its 4-bit coverage mixed over the
// background, and nothing around it: opaque and translucent text, and glyphs
// cut by the screen's edges. The 120 px digit is painted run by run, the
// letter pixel by pixel.
TEST_F(LvglTest, a_large_glyph_paints_each_pixel_by_its_coverage) {
    struct Case {
        const lv_font_t *font;
        uint32_t letter;
        lv_coord_t x, y;
        lv_opa_t opa;
    };
    // Each font goes through the same four situations: opaque, half transparent, cut by the top
    // left corner, and pushed towards the bottom right with a low opacity.
    const Case cases[] = {
        {&lv_font_montserrat_48, 'W', 20, 30, LV_OPA_COVER}, {&lv_font_montserrat_48, 'W', 20, 30, LV_OPA_50},
        {&lv_font_montserrat_48, 'W', -17, -9, LV_OPA_COVER}, {&lv_font_montserrat_48, 'W', 290, 200, 77},
        {&scene_spartan_120, '8', 20, 30, LV_OPA_COVER},      {&scene_spartan_120, '8', 20, 30, LV_OPA_50},
        {&scene_spartan_120, '8', -23, -41, LV_OPA_COVER},    {&scene_spartan_120, '8', 281, 150, 77},
    };
    const uint16_t bg = lv_color_to16(lv_color_hex(0xF5F5F5)), fg = lv_color_to16(lv_color_hex(0x102030));
    lv_obj_set_style_bg_color(lv_scr_act(), lv_color_hex(0xF5F5F5), 0);
    // A glyph past the edges would otherwise bring the screen's scroll bars.
    lv_obj_set_scrollbar_mode(lv_scr_act(), LV_SCROLLBAR_MODE_OFF);
    lv_obj_t *label = lv_label_create(lv_scr_act());
    // Without the theme's styles there is no padding, so the text starts exactly at the label's
    // position. The text colour is set afterwards, as it would be removed too.
    lv_obj_remove_style_all(label);
    lv_obj_set_style_text_color(label, lv_color_hex(0x102030), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << char(c.letter) << " at " << c.x << "," << c.y << " opacity "
                                        << int(c.opa));
        const char text[2] = {char(c.letter), 0};
        lv_obj_set_style_text_font(label, c.font, 0);
        lv_label_set_text(label, text);
        lv_font_glyph_dsc_t g;
        ASSERT_TRUE(lv_font_get_glyph_dsc(c.font, &g, c.letter, 0));
        // The decoding below reads exactly four bits a pixel, so a font of another depth has to
        // stop here.
        ASSERT_EQ(g.bpp, 4);
        ASSERT_GE(g.box_w, 32);
        const uint8_t *bm = lv_font_get_glyph_bitmap(c.font, c.letter);
        ASSERT_NE(bm, nullptr);
        lv_obj_set_pos(label, c.x, c.y);
        lv_obj_set_style_text_opa(label, c.opa, 0);
        const uint16_t *frame = lvgl_headless::render();
        // The baseline lies base_line above the bottom of the line; ofs_y lifts the glyph's lower
        // edge from it, and box_h leads up to the top row. The corner may be negative and the box
        // may reach past the frame, as the loops visit only pixels on screen.
        const int x1 = c.x + g.ofs_x, y1 = c.y + c.font->line_height - c.font->base_line - g.ofs_y - g.box_h;
        // Counted over the visible part of the glyph's box alone, so a glyph that is cut must
        // still show more than 64 pixels of each kind. Otherwise a case could pass while comparing
        // little but background.
        int full = 0, empty = 0;
        for (int y = 0; y < lvgl_headless::height; y++)
            for (int x = 0; x < lvgl_headless::width; x++) {
                const int gx = x - x1, gy = y - y1;
                uint16_t want = bg;
                if (gx >= 0 && gy >= 0 && gx < int(g.box_w) && gy < int(g.box_h)) {
                    // Pixels are packed with no padding at the row ends, the high half of a byte
                    // first. Pixel 3 starts at bit 12, which is byte 1 with a shift of 4 - 4 = 0,
                    // the low half.
                    const unsigned bit = unsigned(gy * int(g.box_w) + gx) * 4;
                    // Times 17 spreads 0 to 15 over the whole range of 0 to 255: 8 gives 136 and
                    // 15 gives 255.
                    const unsigned m = ((bm[bit >> 3] >> (4 - (bit & 7))) & 0xF) * 17;
                    full += m == 255;
                    empty += m == 0;
                    // Coverage and opacity are combined in a single rounding. A full pixel at
                    // LV_OPA_50, which is 127, gives (255 * 127 + 1040) >> 11 = 16, half of the
                    // 32. Opaque text with coverage 136 gives 140 >> 3 = 17. Rounding twice could
                    // end one step away and fail the exact comparison.
                    const unsigned wgt = c.opa == LV_OPA_COVER ? (m + 4) >> 3 : (m * c.opa + 1040) >> 11;
                    auto channel = [&](unsigned shift, unsigned mask) {
                        unsigned f = (fg >> shift) & mask, b = (bg >> shift) & mask;
                        return ((f * wgt + b * (32 - wgt) + 16) >> 5) << shift;
                    };
                    // A full pixel of opaque text is the text colour itself. The mix agrees, since
                    // weight 32 gives (f * 32 + 16) >> 5 = f.
                    want = m == 255 && c.opa == LV_OPA_COVER
                               ? fg
                               : uint16_t(channel(11, 31) | channel(5, 63) | channel(0, 31));
                }
                ASSERT_EQ(frame[y * lvgl_headless::width + x], want) << "pixel " << x << "," << y;
            }
        // What is on screen has both empty and full pixels.
        EXPECT_GT(full, 64);
        EXPECT_GT(empty, 64);
    }
}

// The low bits are cut off and not rounded. 0xFF9900 keeps 31, 0x99 >> 2 = 38 and 0, so 0xF800 +
// 0x04C0 = 0xFCC0. The grey 0x1F keeps 3, 7 and 3, which makes 0x18E3.
TEST_F(LvglTest, colours_reduce_to_rgb565_by_their_top_bits) {
    EXPECT_EQ(lv_color_to16(lv_color_hex(0xFF9900)), 0xFCC0);
    EXPECT_EQ(lv_color_to16(lv_color_make(0x1F, 0x1F, 0x1F)), 0x18E3);
    // The 32-bit form has its top byte, the alpha, fully set.
    EXPECT_EQ(lv_color_to32(lv_color_hex(0xFFFFFF)), 0xFFFFFFFFu);
}

} // namespace

namespace {

// A screen with something of every kind the frames redraw in part.
struct PartScene {
    // Borrowed pointers into the object tree. moved and mbox are stale once their steps have
    // deleted them, and the whole set is after deinit. mbox and extra are filled by steps and not
    // by the builder.
    lv_obj_t *label, *moved, *img, *list, *btn, *bar, *spinner, *mbox = nullptr, *extra = nullptr;
    lv_obj_t *first_btn, *column, *top, *below, *row, *grow, *centred, *right, *corner;
    // Not part of the tree: objects refer to it, so it has to outlive them.
    lv_style_t shared;
};
// Global because the steps are plain function pointers and cannot capture a scene.
PartScene g_scene;

// Called after each start of the library. It has to build the same tree every time, since frames
// from separate runs are compared pixel by pixel.
void build_part_scene() {
    PartScene &s = g_scene;
    lv_obj_t *scr = lv_scr_act();
    lv_obj_set_style_bg_color(scr, lv_color_hex(0x1F1F1F), 0);
    s.label = lv_label_create(scr);
    lv_label_set_text(s.label, "27.5 kn");
    lv_obj_set_pos(s.label, 10, 10);
    s.moved = lv_label_create(scr);
    lv_label_set_text(s.moved, "Moves");
    lv_obj_set_pos(s.moved, 200, 10);
    s.img = lv_img_create(scr);
    lv_img_set_src(s.img, lvgl_scenes::test_image());
    lv_obj_set_pos(s.img, 240, 150);
    s.list = lv_list_create(scr);
    lv_obj_set_size(s.list, 160, 120);
    lv_obj_set_pos(s.list, 10, 40);
    // btn is overwritten in each round and ends up as the last button, "About", while first_btn is
    // "Battery".
    for (const char *t : {"Battery", "Logs", "Update", "Service", "Options", "About"})
        s.btn = lv_list_add_btn(s.list, nullptr, t);
    s.first_btn = lv_obj_get_child(s.list, 0);
    // Containers sized by their content and flex rows, whose children a
    // change elsewhere in the tree moves.
    s.column = lv_obj_create(scr);
    lv_obj_set_size(s.column, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    lv_obj_set_pos(s.column, 10, 165);
    lv_obj_set_style_pad_all(s.column, 2, 0);
    lv_obj_set_flex_flow(s.column, LV_FLEX_FLOW_COLUMN);
    s.top = lv_label_create(s.column);
    lv_label_set_text(s.top, "Top");
    s.below = lv_label_create(s.column);
    lv_label_set_text(s.below, "Below");
    lv_obj_set_flex_align(s.column, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_START);
    s.row = lv_obj_create(scr);
    lv_obj_set_size(s.row, 130, LV_SIZE_CONTENT);
    lv_obj_set_pos(s.row, 100, 190);
    lv_obj_set_style_pad_all(s.row, 2, 0);
    lv_obj_set_flex_flow(s.row, LV_FLEX_FLOW_ROW);
    s.grow = lv_label_create(s.row);
    lv_label_set_text(s.grow, "Grows");
    // While the row has a fixed width, this label takes what "end" leaves over, so a new text
    // moves inside it without changing its size.
    lv_obj_set_flex_grow(s.grow, 1);
    lv_label_set_long_mode(s.grow, LV_LABEL_LONG_CLIP);
    lv_obj_set_style_text_align(s.grow, LV_TEXT_ALIGN_CENTER, 0);
    lv_label_set_text(lv_label_create(s.row), "end");
    // Labels of a fixed width whose texts change without changing their size.
    s.centred = lv_label_create(scr);
    lv_obj_set_width(s.centred, 110);
    lv_obj_set_style_text_align(s.centred, LV_TEXT_ALIGN_CENTER, 0);
    lv_label_set_text(s.centred, "Centred");
    lv_obj_set_pos(s.centred, 180, 135);
    s.right = lv_label_create(scr);
    lv_obj_set_width(s.right, 110);
    lv_obj_set_style_text_align(s.right, LV_TEXT_ALIGN_RIGHT, 0);
    lv_label_set_text(s.right, "Right");
    lv_obj_set_pos(s.right, 180, 215);
    // Aligned by its size on a parent that its size does not change.
    s.corner = lv_label_create(scr);
    lv_label_set_text(s.corner, "9.9 V");
    // The right and bottom edges stay put, so a wider or taller text moves the label's top left
    // corner.
    lv_obj_align(s.corner, LV_ALIGN_BOTTOM_RIGHT, -4, -4);
    s.bar = lv_bar_create(scr);
    lv_obj_set_size(s.bar, 120, 12);
    lv_obj_set_pos(s.bar, 180, 60);
    lv_bar_set_value(s.bar, 30, LV_ANIM_OFF);
    // Turns all the time, so two runs can be compared only if the same time has passed in both.
    s.spinner = lv_spinner_create(scr, 1000, 60);
    lv_obj_set_size(s.spinner, 40, 40);
    lv_obj_set_pos(s.spinner, 190, 90);
    lv_style_init(&s.shared);
    lv_style_set_text_color(&s.shared, lv_color_hex(0xFFFFFF));
    // Both labels use the one style, but moved is deleted before the shared style step, which
    // leaves label to show the change.
    lv_obj_add_style(s.label, &s.shared, 0);
    lv_obj_add_style(s.moved, &s.shared, 0);
}

// Each step starts from the state the earlier ones left, so the order matters: extra is created
// before its text changes, and no step touches moved or mbox after its deletion. The lambdas
// capture nothing, which lets them convert to function pointers. The names appear only in failure
// messages.
const std::vector<std::pair<const char *, void (*)()>> part_steps = {
    {"text", [] { lv_label_set_text(g_scene.label, "28.1 kn"); }},
    {"move", [] { lv_obj_set_pos(g_scene.moved, 150, 180); }},
    {"hide", [] { lv_obj_add_flag(g_scene.img, LV_OBJ_FLAG_HIDDEN); }},
    {"colour", [] { lv_obj_set_style_bg_color(g_scene.btn, lv_color_hex(0xCC3300), 0); }},
    {"show", [] { lv_obj_clear_flag(g_scene.img, LV_OBJ_FLAG_HIDDEN); }},
    {"scroll", [] { lv_obj_scroll_to_y(g_scene.list, 30, LV_ANIM_OFF); }},
    {"state", [] { lv_obj_add_state(g_scene.btn, LV_STATE_FOCUS_KEY); }},
    {"bar", [] { lv_bar_set_value(g_scene.bar, 80, LV_ANIM_OFF); }},
    {"angle", [] { lv_img_set_angle(g_scene.img, 450); }},
    {"new",
     [] {
         g_scene.extra = lv_label_create(lv_scr_act());
         lv_label_set_text(g_scene.extra, "New");
         lv_obj_set_pos(g_scene.extra, 250, 30);
     }},
    {"delete", [] { lv_obj_del(g_scene.moved); }},
    {"shared style",
     [] {
         // Setting a property does not tell the objects that use the style; the report after it
         // does.
         lv_style_set_text_color(&g_scene.shared, lv_color_hex(0x00A5CC));
         lv_obj_report_style_change(&g_scene.shared);
     }},
    {"message box",
     [] {
         // Static because the button matrix keeps a pointer to the array, which must still be
         // valid when later steps draw the box.
         static const char *btns[] = {"OK", ""};
         g_scene.mbox = lv_msgbox_create(nullptr, "Title", "Text", btns, false);
     }},
    {"animated scroll", [] { lv_obj_scroll_to_y(g_scene.list, 0, LV_ANIM_ON); }},
    {"close", [] { lv_msgbox_close(g_scene.mbox); }},
    {"nothing", [] {}},
    {"text again", [] { lv_label_set_text(g_scene.extra, "Newer text"); }},
    {"text in a list button", [] { lv_label_set_text(lv_obj_get_child(g_scene.first_btn, -1), "Battery 87 %"); }},
    {"taller child", [] { lv_label_set_text(g_scene.top, "Top\nline"); }},
    {"inherited font", [] { lv_obj_set_style_text_font(g_scene.column, &lv_font_montserrat_12, 0); }},
    {"hidden in flex", [] { lv_obj_add_flag(g_scene.top, LV_OBJ_FLAG_HIDDEN); }},
    {"padding", [] { lv_obj_set_style_pad_left(g_scene.column, 12, 0); }},
    {"grow item text", [] { lv_label_set_text(g_scene.grow, "G"); }},
    {"row width", [] { lv_obj_set_width(g_scene.row, 100); }},
    {"row sized by content", [] { lv_obj_set_width(g_scene.row, LV_SIZE_CONTENT); }},
    {"grow item text in a row sized by content", [] { lv_label_set_text(g_scene.grow, "Grows again"); }},
    {"shown in flex", [] { lv_obj_clear_flag(g_scene.top, LV_OBJ_FLAG_HIDDEN); }},
    {"centred text", [] { lv_label_set_text(g_scene.centred, "Centred text"); }},
    {"centred text shorter", [] { lv_label_set_text(g_scene.centred, "C"); }},
    {"right text", [] { lv_label_set_text(g_scene.right, "Right side"); }},
    {"right text shorter", [] { lv_label_set_text(g_scene.right, "R"); }},
    {"text that moves its label", [] { lv_label_set_text(g_scene.below, "Below 12"); }},
    {"same size text after a move", [] { lv_label_set_text(g_scene.below, "Below 21"); }},
    {"text in a list button again", [] { lv_label_set_text(lv_obj_get_child(g_scene.first_btn, -1), "Bat"); }},
    {"text and place of a list button",
     [] {
         // Both changes come before the next layout pass, so the label changes its size and its
         // place in one go.
         lv_label_set_text(lv_obj_get_child(g_scene.first_btn, -1), "Battery at 87");
         lv_obj_set_style_pad_top(g_scene.list, 6, 0);
     }},
    {"shorter text in the list button", [] { lv_label_set_text(lv_obj_get_child(g_scene.first_btn, -1), "B"); }},
    {"wider text aligned by its size", [] { lv_label_set_text(g_scene.corner, "12.4 V"); }},
    {"taller text aligned by its size", [] { lv_label_set_text(g_scene.corner, "12.4 V\n3 A"); }},
    {"a parent's style for a state",
     [] { lv_obj_set_style_text_color(g_scene.column, lv_color_hex(0xFF8000), LV_STATE_CHECKED); }},
    {"a parent's state", [] { lv_obj_add_state(g_scene.column, LV_STATE_CHECKED); }},
    {"a label moved to another parent", [] { lv_obj_set_parent(g_scene.top, g_scene.row); }},
};

// Takes the frame as last drawn, without drawing anew. It is copied because the library goes on
// drawing into its own buffers, and it has to be taken before deinit.
std::vector<uint16_t> copy_frame() {
    const uint16_t *f = lvgl_headless::last_frame();
    return std::vector<uint16_t>(f, f + lvgl_headless::width * lvgl_headless::height);
}

// The state after the first n steps, drawn whole in a fresh library, and
// laid out once at the end rather than after every step, so that a layout
// pass that skips what a change needs shows.
std::vector<uint16_t> full_frame_after(size_t n) {
    // Repeats the other run's timing, 100 ms after building and 30 ms after each step, so that the
    // spinner and the animated scroll get equally far.
    lvgl_headless::init();
    lv_timer_t *refresh = _lv_disp_get_refr_timer(lv_disp_get_default());
    // Time and animations go on while the refresh is paused, but the timer draws nothing, so the
    // changes pile up until the render at the end.
    lv_timer_pause(refresh);
    build_part_scene();
    lvgl_headless::run_ms(100);
    for (size_t i = 0; i < n; i++) {
        part_steps[i].second();
        lvgl_headless::run_ms(30);
    }
    lv_timer_resume(refresh);
    lvgl_headless::render();
    std::vector<uint16_t> f = copy_frame();
    lvgl_headless::deinit();
    // Done after deinit, when no object refers to the style any more; the next build initialises
    // it again.
    lv_style_reset(&g_scene.shared);
    return f;
}

// Works in two phases, because both kinds of run use g_scene and the one library: first the frames
// of the partial run are collected, then the library is stopped and each frame is compared with a
// fresh run. A comparison replays all steps up to its own, so the time taken grows with the square
// of the number of steps.
TEST(LvglPartialRedraw, frames_redrawn_in_part_equal_frames_drawn_whole) {
    // One run of the steps, each frame drawn by the refresh timer as it
    // goes (only what changed, into the two buffers in turn).
    std::vector<std::vector<uint16_t>> frames;
    lvgl_headless::init();
    build_part_scene();
    lvgl_headless::run_ms(100);
    for (const auto &step : part_steps) {
        step.second();
        lvgl_headless::run_ms(30);
        // Animations run after the refresh in a pass: draw their last step
        // too, as the next pass would.
        lvgl_headless::render();
        frames.push_back(copy_frame());
    }
    lvgl_headless::deinit();
    lv_style_reset(&g_scene.shared);
    for (size_t i = 0; i < part_steps.size(); i++) {
        // frames[i] was taken after step i had run, which makes i + 1 steps.
        const std::vector<uint16_t> whole = full_frame_after(i + 1);
        int differing = 0;
        for (size_t p = 0; p < whole.size(); p++)
            differing += whole[p] != frames[i][p];
        // No tolerance is given, as both frames come from the same drawing code and the same
        // state. A failure does not end the loop, so the first step named is where the runs part,
        // and later ones may only inherit the difference.
        EXPECT_EQ(differing, 0) << "after " << part_steps[i].first;
    }
}

} // namespace
