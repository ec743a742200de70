// The built-in fonts and symbols, the tree walk, fades, style transitions
// and table cell controls.
#include <string>
#include <vector>

#include "lvgl_fixture.h"

namespace {

TEST_F(LvglTest, built_in_fonts_have_their_size_text_and_symbols) {
    struct Case {
        const lv_font_t *font;
        lv_coord_t size;
    };
    const Case cases[] = {{&lv_font_montserrat_12, 12},
                          {&lv_font_montserrat_14, 14},
                          {&lv_font_montserrat_16, 16},
                          {&lv_font_montserrat_48, 48}};
    // LVGL's Montserrat 14 is 16 high with its baseline 3 above the bottom.
    EXPECT_EQ(lv_font_get_line_height(&lv_font_montserrat_14), 16);
    EXPECT_EQ(lv_font_montserrat_14.base_line, 3);
    for (const Case &c : cases) {
        EXPECT_GE(lv_font_get_line_height(c.font), c.size);
        // Integer division gives upper bounds of 15, 17, 20 and 60 for the four sizes, so the 16
        // of Montserrat 14 lies within 14 to 17.
        EXPECT_LE(lv_font_get_line_height(c.font), c.size * 5 / 4);
        lv_font_glyph_dsc_t g;
        for (uint32_t cp : {uint32_t('A'), uint32_t(0xB0), uint32_t(0x2022), uint32_t(0xF001),
                            uint32_t(0xF287), uint32_t(0xF293), uint32_t(0xF8A2)}) {
            // The lookup has to succeed before `g` is read, hence the assertion that stops the
            // test. The final 0 means no letter follows, so kerning plays no part.
            ASSERT_TRUE(lv_font_get_glyph_dsc(c.font, &g, cp, 0)) << std::hex << cp;
            // A letter that a font lacks can still be answered with a placeholder box, so a
            // successful lookup alone does not prove that the symbol is in the font.
            EXPECT_FALSE(g.is_placeholder) << std::hex << cp;
            EXPECT_GT(g.box_w, 0) << std::hex << cp;
            EXPECT_NE(lv_font_get_glyph_bitmap(c.font, cp), nullptr);
        }
    }
    EXPECT_EQ(LV_FONT_DEFAULT, &lv_font_montserrat_14);
    // A symbol label is as wide as its glyph.
    lv_obj_t *l = lv_label_create(lv_scr_act());
    lv_label_set_text(l, LV_SYMBOL_WIFI);
    // A changed text only marks the label for layout. The timers have to run before its width can
    // be read.
    run_ms(30);
    // 0xF1EB is the code point that the UTF-8 bytes of LV_SYMBOL_WIFI encode.
    EXPECT_EQ(lv_obj_get_width(l), lv_font_get_glyph_width(LV_FONT_DEFAULT, 0xF1EB, 0));
    EXPECT_EQ(LV_HOR_RES, lvgl_headless::width);
    EXPECT_EQ(LV_VER_RES, lvgl_headless::height);
}

TEST_F(LvglTest, tree_walk_visits_parents_first_and_obeys_skip_and_end) {
    lv_obj_t *scr = lv_scr_act();
    lv_obj_t *a = lv_obj_create(scr);
    lv_obj_t *a1 = lv_obj_create(a);
    lv_obj_create(a1);
    lv_obj_t *b = lv_obj_create(scr);
    lv_obj_t *b1 = lv_obj_create(b);
    lv_obj_create(scr);
    struct Walk {
        std::vector<lv_obj_t *> seen;
        lv_obj_t *skip, *end;
    } w{{}, a, b1};
    // The walk enters scr, skips what is below a, goes on to b and ends at b1. So a1, its child
    // and the third child of scr stay out of the list. The lambda can't capture because LVGL takes
    // a plain function pointer; the Walk travels as user data instead.
    lv_obj_tree_walk(
        scr,
        [](lv_obj_t *o, void *ud) {
            auto *w = static_cast<Walk *>(ud);
            w->seen.push_back(o);
            return o == w->skip  ? LV_OBJ_TREE_WALK_SKIP_CHILDREN
                   : o == w->end ? LV_OBJ_TREE_WALK_END
                                 : LV_OBJ_TREE_WALK_NEXT;
        },
        &w);
    EXPECT_EQ(w.seen, (std::vector<lv_obj_t *>{scr, a, b, b1}));
    // Without a start object every screen (and layer) of the display is walked.
    w = {{}, nullptr, nullptr};
    lv_obj_tree_walk(
        nullptr,
        [](lv_obj_t *o, void *ud) {
            static_cast<Walk *>(ud)->seen.push_back(o);
            return LV_OBJ_TREE_WALK_NEXT;
        },
        &w);
    // One screen and the six objects created above make seven. The layers are walked as well, so
    // the exact count is left open.
    EXPECT_GE(w.seen.size(), 7u);
    // a1 was hidden behind the skipped a in the first walk; its presence shows that nothing is
    // skipped now.
    EXPECT_NE(std::find(w.seen.begin(), w.seen.end(), a1), w.seen.end());
}

TEST_F(LvglTest, fade_in_and_out_move_the_opacity_over_the_time_after_the_delay) {
    lv_obj_t *o = lv_obj_create(lv_scr_act());
    lv_obj_fade_in(o, 200, 100);
    run_ms(100);
    EXPECT_EQ(lv_obj_get_style_opa(o, 0), LV_OPA_TRANSP);
    // This brings the clock to 200 ms, which is 100 ms into a 200 ms fade, so the opacity should
    // be near 127 of 255. The bounds are wide because the value moves in timer steps.
    run_ms(100);
    EXPECT_GT(lv_obj_get_style_opa(o, 0), 60);
    EXPECT_LT(lv_obj_get_style_opa(o, 0), 160);
    // At 320 ms the delay and the fade, 300 ms together, are over, with 20 ms to spare for the
    // last step.
    run_ms(120);
    EXPECT_EQ(lv_obj_get_style_opa(o, 0), LV_OPA_COVER);
    lv_obj_fade_out(o, 100, 0);
    run_ms(120);
    EXPECT_EQ(lv_obj_get_style_opa(o, 0), LV_OPA_TRANSP);
}

TEST_F(LvglTest, a_state_change_moves_the_transition_properties_gradually) {
    // The descriptor keeps a pointer to this list, the style one to the descriptor and the object
    // one to the style. All of them are static so that they outlive the object. LV_STYLE_PROP_INV
    // ends the list.
    static const lv_style_prop_t props[] = {LV_STYLE_BG_COLOR, LV_STYLE_WIDTH, LV_STYLE_PROP_INV};
    static lv_style_transition_dsc_t tr;
    lv_style_transition_dsc_init(&tr, props, lv_anim_path_linear, 200, 0, nullptr);
    static lv_style_t pressed;
    lv_style_init(&pressed);
    lv_style_set_bg_color(&pressed, lv_color_hex(0xFFFFFF));
    lv_style_set_width(&pressed, 200);
    lv_style_set_transition(&pressed, &tr);
    lv_obj_t *o = lv_obj_create(lv_scr_act());
    // Without the theme's styles only the values set here count, and no transition of the theme
    // can mix in.
    lv_obj_remove_style_all(o);
    lv_obj_set_style_bg_color(o, lv_color_hex(0x000000), 0);
    lv_obj_set_width(o, 100);
    lv_obj_add_style(o, &pressed, LV_STATE_PRESSED);
    lv_obj_add_state(o, LV_STATE_PRESSED);
    // The transition starts from the old value, so nothing has jumped yet although the state is
    // already set.
    EXPECT_EQ(lv_obj_get_style_width(o, 0), 100);
    run_ms(100);
    // Halfway through the linear path: 100 + (200 - 100) * 100 / 200 = 150, give or take a timer
    // step.
    EXPECT_NEAR(lv_obj_get_style_width(o, 0), 150, 10);
    // Red has 5 bits in a 16-bit colour, so it runs from 0 to 31 and is about 15 at the halfway
    // point.
    const uint8_t r = lv_obj_get_style_bg_color(o, 0).ch.red;
    EXPECT_GT(r, 8);
    EXPECT_LT(r, 24);
    run_ms(120);
    EXPECT_EQ(lv_obj_get_style_width(o, 0), 200);
    EXPECT_EQ(lv_obj_get_style_bg_color(o, 0).full, lv_color_hex(0xFFFFFF).full);
    // Leaving the state takes the default style, which has no transition: at once.
    lv_obj_clear_state(o, LV_STATE_PRESSED);
    EXPECT_EQ(lv_obj_get_style_width(o, 0), 100);
    // Deleting an object in the middle of a transition ends it safely.
    lv_obj_add_state(o, LV_STATE_PRESSED);
    run_ms(50);
    lv_obj_del(o);
    // The interrupted transition had about 150 ms left. Running well past that would expose an
    // animation still writing to the deleted object.
    run_ms(300);
}

TEST_F(LvglTest, table_cells_merge_to_the_right_and_crop_their_text) {
    lv_obj_t *t = lv_table_create(lv_scr_act());
    lv_table_set_col_cnt(t, 3);
    lv_table_set_row_cnt(t, 2);
    for (uint16_t c = 0; c < 3; c++)
        lv_table_set_col_width(t, c, 60);
    const char *long_text = "A text far wider than one column of sixty";
    lv_table_set_cell_value(t, 0, 0, long_text);
    lv_table_set_cell_value(t, 1, 0, long_text);
    run_ms(30);
    // The reference height, with the text of both rows wrapped inside a single 60-pixel column.
    const lv_coord_t wrapped = lv_obj_get_height(t);
    // The flag joins a cell with its right neighbour only, so spanning three columns takes it on
    // cells 0 and 1. The text then has 3 * 60 = 180 pixels less padding.
    lv_table_add_cell_ctrl(t, 0, 0, LV_TABLE_CELL_CTRL_MERGE_RIGHT);
    lv_table_add_cell_ctrl(t, 0, 1, LV_TABLE_CELL_CTRL_MERGE_RIGHT);
    lv_table_add_cell_ctrl(t, 1, 0, LV_TABLE_CELL_CTRL_TEXT_CROP);
    EXPECT_TRUE(lv_table_has_cell_ctrl(t, 0, 1, LV_TABLE_CELL_CTRL_MERGE_RIGHT));
    EXPECT_FALSE(lv_table_has_cell_ctrl(t, 1, 1, LV_TABLE_CELL_CTRL_MERGE_RIGHT));
    run_ms(30);
    // Three columns wide, the first row needs fewer lines; the cropped one needs one.
    EXPECT_LT(lv_obj_get_height(t), wrapped);
    // Clearing the flag on cell 0 is enough to restore the height. Cells 1 and 2 stay merged, but
    // they hold no text.
    lv_table_clear_cell_ctrl(t, 0, 0, LV_TABLE_CELL_CTRL_MERGE_RIGHT);
    lv_table_clear_cell_ctrl(t, 1, 0, LV_TABLE_CELL_CTRL_TEXT_CROP);
    run_ms(30);
    EXPECT_EQ(lv_obj_get_height(t), wrapped);
    // A control beyond the table grows it, as a value does.
    lv_table_add_cell_ctrl(t, 3, 4, LV_TABLE_CELL_CTRL_CUSTOM_1);
    EXPECT_EQ(lv_table_get_row_cnt(t), 4);
    EXPECT_EQ(lv_table_get_col_cnt(t), 5);
    EXPECT_TRUE(lv_table_has_cell_ctrl(t, 3, 4, LV_TABLE_CELL_CTRL_CUSTOM_1));
}

TEST_F(LvglTest, task_handler_runs_the_timers) {
    // Static because a lambda passed as a plain function pointer can't capture a local. It is
    // reset below so that a repeated run in one process starts from 0 again.
    static int runs;
    runs = 0;
    lv_timer_t *tm = lv_timer_create([](lv_timer_t *) { runs++; }, 10, nullptr);
    // The tick moves by exactly one period, which makes the timer due once. The single handler
    // call must therefore run it once.
    lv_tick_inc(10);
    lv_task_handler();
    EXPECT_EQ(runs, 1);
    lv_timer_del(tm);
}

} // namespace
