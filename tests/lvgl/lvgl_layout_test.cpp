// Sizes, alignment and the flex layout.
#include "lvgl_fixture.h"

namespace {

// Builds small object trees, forces a layout pass and compares the resulting coordinates with
// numbers worked out by hand; nothing is rendered. Apart from the labels in the width test, the
// trees are bare boxes stripped of the theme's styles, so the padding, borders and gaps in the
// sums are those a test sets itself. Layout is deferred, so a test has to ask for it after its
// last change and before it reads a size or position. Alignment points and placement along a flex
// row run from tables of cases, the rest as single tests.
lv_obj_t *plain(lv_obj_t *parent, lv_coord_t w, lv_coord_t h) {
    lv_obj_t *o = lv_obj_create(parent);
    lv_obj_remove_style_all(o);
    lv_obj_set_size(o, w, h);
    return o;
}

// The expected corner leaves out the offset, which the test adds itself. For bottom_mid it is x =
// 50 + (100 - 20) / 2 = 90 and y = 40 + 60 - 10 = 90.
struct AlignCase {
    const char *name;
    lv_align_t align;
    lv_coord_t x, y; // expected top-left of a 20 x 10 child in a 100 x 60 parent at (50, 40)
};

class LvglAlign : public LvglTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(LvglAlign, child_lands_where_the_alignment_puts_it_with_its_offset) {
    const AlignCase &c = GetParam();
    lv_obj_t *parent = plain(lv_scr_act(), 100, 60);
    lv_obj_set_pos(parent, 50, 40);
    lv_obj_t *child = plain(parent, 20, 10);
    // The offset is in screen directions for every alignment, so -2 moves up even from the bottom
    // edge: center goes from (90, 65) to (93, 63).
    lv_obj_align(child, c.align, 3, -2);
    lv_obj_update_layout(child);
    EXPECT_EQ(child->coords.x1, c.x + 3);
    EXPECT_EQ(child->coords.y1, c.y - 2);
    EXPECT_EQ(lv_obj_get_width(child), 20);
    EXPECT_EQ(lv_obj_get_height(child), 10);
}

// The case name becomes part of the test's name, so it must be unique in the list and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Alignments, LvglAlign,
                         ::testing::Values(AlignCase{"top_left", LV_ALIGN_TOP_LEFT, 50, 40},
                                           AlignCase{"top_mid", LV_ALIGN_TOP_MID, 90, 40},
                                           AlignCase{"top_right", LV_ALIGN_TOP_RIGHT, 130, 40},
                                           AlignCase{"bottom_left", LV_ALIGN_BOTTOM_LEFT, 50, 90},
                                           AlignCase{"bottom_mid", LV_ALIGN_BOTTOM_MID, 90, 90},
                                           AlignCase{"bottom_right", LV_ALIGN_BOTTOM_RIGHT, 130, 90},
                                           AlignCase{"left_mid", LV_ALIGN_LEFT_MID, 50, 65},
                                           AlignCase{"right_mid", LV_ALIGN_RIGHT_MID, 130, 65},
                                           AlignCase{"center", LV_ALIGN_CENTER, 90, 65}),
                         [](const auto &info) { return std::string(info.param.name); });

// Border and padding add up to 2 + 5 = 7 on each side, which leaves 100 - 14 = 86 of content
// width.
TEST_F(LvglTest, alignment_is_within_the_padding_and_the_border) {
    lv_obj_t *parent = plain(lv_scr_act(), 100, 60);
    lv_obj_set_style_pad_all(parent, 5, 0);
    lv_obj_set_style_border_width(parent, 2, 0);
    lv_obj_t *child = plain(parent, 20, 10);
    lv_obj_align(child, LV_ALIGN_BOTTOM_RIGHT, 0, 0);
    lv_obj_update_layout(child);
    // Far edges are inclusive, hence the extra 1: the child covers x 73 to 92.
    EXPECT_EQ(child->coords.x2, 100 - 1 - 7);
    EXPECT_EQ(child->coords.y2, 60 - 1 - 7);
    // Measured from the parent's content area and not from the screen: 73 - 7 = 66.
    EXPECT_EQ(lv_obj_get_x(child), 100 - 14 - 20);
    EXPECT_EQ(lv_obj_get_content_width(parent), 86);
}

TEST_F(LvglTest, align_to_places_outside_the_base_once) {
    lv_obj_t *base = plain(lv_scr_act(), 40, 30);
    lv_obj_set_pos(base, 100, 100);
    lv_obj_t *o = plain(lv_scr_act(), 10, 10);
    lv_obj_align_to(o, base, LV_ALIGN_OUT_TOP_LEFT, 0, -3);
    lv_obj_update_layout(o);
    EXPECT_EQ(o->coords.x1, 100);
    EXPECT_EQ(o->coords.y1, 100 - 10 - 3);
    // Replaces the first alignment. The right side gives 100 + 40 + 2 = 142, the middle 100 + (30
    // - 10) / 2 = 110.
    lv_obj_align_to(o, base, LV_ALIGN_OUT_RIGHT_MID, 2, 0);
    lv_obj_update_layout(o);
    EXPECT_EQ(o->coords.x1, 142);
    EXPECT_EQ(o->coords.y1, 110);
    // Moving the base later does not move the object.
    lv_obj_set_pos(base, 0, 0);
    lv_obj_update_layout(o);
    EXPECT_EQ(o->coords.x1, 142);
}

// Percentages are taken of the parent's content area: half of 200 - 20 is 90, the whole of 100 -
// 20 is 80.
TEST_F(LvglTest, percentages_and_content_size) {
    lv_obj_t *parent = plain(lv_scr_act(), 200, 100);
    lv_obj_set_style_pad_all(parent, 10, 0);
    lv_obj_t *half = plain(parent, lv_pct(50), lv_pct(100));
    lv_obj_t *box = plain(lv_scr_act(), LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    lv_obj_set_style_pad_all(box, 4, 0);
    lv_obj_t *a = plain(box, 30, 20);
    lv_obj_set_pos(a, 10, 5);
    // At 300 x 300 it would dominate the size of box if it were counted.
    lv_obj_t *hidden = plain(box, 300, 300);
    lv_obj_add_flag(hidden, LV_OBJ_FLAG_HIDDEN);
    // Asking for one object lays out its whole screen, so box is up to date below although only
    // parent is named.
    lv_obj_update_layout(parent);
    EXPECT_EQ(lv_obj_get_width(half), 90);
    EXPECT_EQ(lv_obj_get_height(half), 80);
    // Content size: the child's far edge plus the padding; hidden ones count for nothing.
    EXPECT_EQ(lv_obj_get_width(box), 10 + 30 + 8);
    EXPECT_EQ(lv_obj_get_height(box), 5 + 20 + 8);
    (void)a;
}

TEST_F(LvglTest, max_width_limits_a_content_sized_label) {
    lv_obj_t *l = lv_label_create(lv_scr_act());
    lv_label_set_long_mode(l, LV_LABEL_LONG_SCROLL_CIRCULAR);
    lv_label_set_text(l, "A title much longer than the space it is given");
    // The limit cuts the width the text asks for. The scrolling mode keeps the text on one line,
    // so the height stays at one line.
    lv_obj_set_style_max_width(l, 100, 0);
    lv_obj_update_layout(l);
    EXPECT_EQ(lv_obj_get_width(l), 100);
    EXPECT_EQ(lv_obj_get_height(l), lv_font_get_line_height(LV_FONT_DEFAULT));
    // A wrapping label keeps the width and grows in height instead.
    lv_obj_t *w = lv_label_create(lv_scr_act());
    lv_obj_set_width(w, 60);
    lv_label_set_text(w, "one two three four");
    lv_obj_update_layout(w);
    EXPECT_GT(lv_obj_get_height(w), 2 * lv_font_get_line_height(LV_FONT_DEFAULT));
}

struct FlexCase {
    const char *name;
    lv_flex_align_t main;
    lv_coord_t x0, x1, x2; // left edges of three 20-wide items in a 200-wide row, gap 10
};

class LvglFlexMain : public LvglTest, public ::testing::WithParamInterface<FlexCase> {};

TEST_P(LvglFlexMain, row_places_items_along_the_main_axis) {
    const FlexCase &c = GetParam();
    lv_obj_t *row = plain(lv_scr_act(), 200, 50);
    lv_obj_set_flex_flow(row, LV_FLEX_FLOW_ROW);
    lv_obj_set_flex_align(row, c.main, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START);
    // In a row the column padding is the gap between neighbouring items; it adds nothing at the
    // ends.
    lv_obj_set_style_pad_column(row, 10, 0);
    lv_obj_t *items[3];
    for (auto &i : items)
        i = plain(row, 20, 10);
    lv_obj_update_layout(row);
    EXPECT_EQ(items[0]->coords.x1, c.x0);
    EXPECT_EQ(items[1]->coords.x1, c.x1);
    EXPECT_EQ(items[2]->coords.x1, c.x2);
}

// The free space is 200 - 3 * 20 - 2 * 10 = 120 in each case, and shared space comes on top of the
// gap. Evenly gives 120 / 4 = 30 per space, so the second item is at 30 + 20 + 10 + 30 = 90.
// Around gives 120 / 6 = 20 on each side of an item, between gives 120 / 2 = 60.
INSTANTIATE_TEST_SUITE_P(Placements, LvglFlexMain,
                         ::testing::Values(FlexCase{"start", LV_FLEX_ALIGN_START, 0, 30, 60},
                                           FlexCase{"end", LV_FLEX_ALIGN_END, 120, 150, 180},
                                           FlexCase{"center", LV_FLEX_ALIGN_CENTER, 60, 90, 120},
                                           FlexCase{"space_evenly", LV_FLEX_ALIGN_SPACE_EVENLY, 30, 90, 150},
                                           FlexCase{"space_around", LV_FLEX_ALIGN_SPACE_AROUND, 20, 90, 160},
                                           FlexCase{"space_between", LV_FLEX_ALIGN_SPACE_BETWEEN, 0, 90,
                                                    180}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LvglTest, flex_grow_shares_the_free_space_by_weight) {
    lv_obj_t *row = plain(lv_scr_act(), 300, 50);
    lv_obj_set_flex_flow(row, LV_FLEX_FLOW_ROW);
    lv_obj_t *fixed = plain(row, 20, 10);
    lv_obj_t *a = plain(row, 10, 10);
    lv_obj_t *b = plain(row, 10, 10);
    // The growing items share 300 - 20 = 280; their own width of 10 is not taken off first. Seven
    // shares of 40 give 160 and 120.
    lv_obj_set_flex_grow(a, 4);
    lv_obj_set_flex_grow(b, 3);
    lv_obj_t *inner = plain(a, lv_pct(50), 5);
    lv_obj_update_layout(row);
    EXPECT_EQ(lv_obj_get_width(a), 160);
    EXPECT_EQ(lv_obj_get_width(b), 120);
    EXPECT_EQ(a->coords.x1, 20);
    EXPECT_EQ(b->coords.x1, 180);
    // Children of a grown item follow its new size.
    EXPECT_EQ(lv_obj_get_width(inner), 80);
    (void)fixed;
}

TEST_F(LvglTest, flex_cross_and_track_placement_and_skipped_items) {
    lv_obj_t *row = plain(lv_scr_act(), 200, 100);
    lv_obj_set_flex_flow(row, LV_FLEX_FLOW_ROW);
    // In order: along the row, within the track, and the track within the row's height.
    lv_obj_set_flex_align(row, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_END, LV_FLEX_ALIGN_CENTER);
    lv_obj_t *tall = plain(row, 20, 40);
    lv_obj_t *shortie = plain(row, 20, 10);
    lv_obj_t *floating = plain(row, 20, 10);
    lv_obj_add_flag(floating, LV_OBJ_FLAG_FLOATING);
    lv_obj_t *hidden = plain(row, 50, 10);
    lv_obj_add_flag(hidden, LV_OBJ_FLAG_HIDDEN);
    lv_obj_t *last = plain(row, 20, 10);
    lv_obj_update_layout(row);
    // The track is 40 high, centred in 100; items sit on its bottom.
    EXPECT_EQ(tall->coords.y1, 30);
    EXPECT_EQ(shortie->coords.y1, 60);
    EXPECT_EQ(shortie->coords.x1, 20);
    // Directly after shortie, at 20 + 20: neither of the skipped items takes a place in the row.
    EXPECT_EQ(last->coords.x1, 40);
    EXPECT_EQ(floating->coords.x1, 0);
}

// Two items need 20 + 5 + 20 = 45 of the 50 available and a third would need 70, so it opens a
// second track at 30 + 7 = 37. In a column flow the row padding separates items and the column
// padding separates tracks.
TEST_F(LvglTest, flex_column_wraps_into_tracks_and_content_sizes) {
    lv_obj_t *col = plain(lv_scr_act(), LV_SIZE_CONTENT, 50);
    lv_obj_set_flex_flow(col, LV_FLEX_FLOW_COLUMN_WRAP);
    lv_obj_set_style_pad_row(col, 5, 0);
    lv_obj_set_style_pad_column(col, 7, 0);
    lv_obj_t *items[3];
    for (auto &i : items)
        i = plain(col, 30, 20);
    lv_obj_update_layout(col);
    EXPECT_EQ(items[1]->coords.y1, 25);
    EXPECT_EQ(items[2]->coords.x1, 37);
    EXPECT_EQ(items[2]->coords.y1, 0);
    EXPECT_EQ(lv_obj_get_width(col), 67);
}

// No two neighbours fit in one track, as 60 + 100 exceeds 100 either way round. Without a gap the
// three tracks add up to 10 + 15 + 20 = 45.
TEST_F(LvglTest, a_flex_row_wrap_measures_its_height_from_its_tracks) {
    lv_obj_t *box = plain(lv_scr_act(), 100, LV_SIZE_CONTENT);
    lv_obj_set_flex_flow(box, LV_FLEX_FLOW_ROW_WRAP);
    plain(box, 60, 10);
    plain(box, lv_pct(100), 15);
    plain(box, 60, 20);
    lv_obj_update_layout(box);
    EXPECT_EQ(lv_obj_get_height(box), 45);
}

} // namespace
