/*
 * Checks the way from drawing to the screen: drawing calls write into the two layers and record
 * dirty rectangles, and merge_layers composes the recorded areas into the page that lcd_buffer
 * returns, then moves on to the next page and the next dirty list. A rectangle is entered in every
 * list, so a change reaches all three pages over three merges. Tests that look at several lists or
 * pages step through them with DirtyRectFlip and lcd_swap.
 */
#include "gfx_fixture.h"

#include "gfx/elements.h"
#include "gfx/lcd_blan.h"
#include "gfx/outimage.h"

#include <algorithm>

using ::testing::UnorderedElementsAreArray;

class CompositorTest : public GfxTest {};

// The adds are inserted in order; expected is compared with each list regardless of order. Both
// corners belong to the rectangle.
struct MergeCase {
    const char *name;
    std::vector<GFX_RECT_T> adds;
    std::vector<GFX_RECT_T> expected;
};

TEST_F(CompositorTest, dirty_rectangles_merge_on_insertion_in_every_page_list) {
    // In the scan case the third rectangle meets only the first, at 5,5, and the two become
    // 0,0..10,6. That box now shares column 10 with the second record, which was clear of the new
    // rectangle itself, so the result must grow again to 0,0..15,6.
    const MergeCase cases[] = {
        {"overlapping rectangles become their bounding box",
         {{10, 10, 20, 20}, {15, 15, 30, 30}},
         {{10, 10, 30, 30}}},
        {"a rectangle inside a record changes nothing",
         {{10, 10, 20, 20}, {15, 15, 30, 30}, {12, 12, 14, 14}},
         {{10, 10, 30, 30}}},
        {"touching rectangles stay apart", {{0, 0, 5, 5}, {6, 0, 10, 5}}, {{0, 0, 5, 5}, {6, 0, 10, 5}}},
        {"a grown rectangle meets records the scan had passed",
         {{0, 0, 5, 5}, {10, 0, 15, 0}, {5, 5, 10, 6}},
         {{0, 0, 15, 6}}},
        {"a record inside a larger new rectangle is absorbed",
         {{5, 5, 6, 6}, {0, 0, 10, 10}},
         {{0, 0, 10, 10}}},
        {"rectangles are clipped to the screen", {{-5, -5, 400, 300}}, {{0, 0, 319, 239}}},
        {"nothing is left of a rectangle wholly off screen", {{-20, 0, -1, 5}, {10, 240, 20, 250}}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &r : c.adds)
            DirtyRectAdd(r.x1, r.y1, r.x2, r.y2);
        // Each flip drops the list just checked. After the full round every list is empty, and the
        // next case starts clean.
        for (int list = 0; list < DIRTYRECT_LIST_COUNT; ++list) {
            EXPECT_THAT(current_list(), UnorderedElementsAreArray(c.expected)) << "list " << list;
            DirtyRectFlip();
        }
    }
}

TEST_F(CompositorTest, a_dry_pool_marks_the_whole_screen_once_per_list_and_counts_one_overflow) {
    // Three records per rectangle: the pool holds 6000 disjoint pixels.
    for (int i = 0; i < DIRTYRECT_POOL_SIZE / DIRTYRECT_LIST_COUNT; ++i)
        DirtyRectAdd(i % 320, i / 320, i % 320, i / 320);
    // The pixels are neighbours, but touching rectangles are not merged, so each keeps a record of
    // its own. They fill rows 0 to 18.
    ASSERT_EQ(current_list().size(), 6000u);
    // The counter is compared with its earlier value because it may already hold overflows from
    // other tests.
    const uint64_t before = DirtyRectGetOverflowCount();
    // Row 100 is clear of all the records, so this pixel can't be merged and needs new ones. It
    // fails in three lists, yet counts as one overflow.
    DirtyRectAdd(5, 100, 5, 100);
    EXPECT_EQ(DirtyRectGetOverflowCount(), before + 1);
    for (int list = 0; list < DIRTYRECT_LIST_COUNT; ++list) {
        EXPECT_THAT(current_list(), UnorderedElementsAreArray({GFX_RECT_T{0, 0, 319, 239}}));
        DirtyRectFlip();
    }
    // Every record went back to the pool.
    for (int i = 0; i < DIRTYRECT_POOL_SIZE / DIRTYRECT_LIST_COUNT; ++i)
        DirtyRectAdd(i % 320, i / 320, i % 320, i / 320);
    EXPECT_EQ(DirtyRectGetOverflowCount(), before + 1);
}

TEST_F(CompositorTest, a_record_is_composed_over_whole_pixel_pairs) {
    // The first column is rounded down to an even one and the last up to an odd one: 3..6 is
    // composed as 2..7, and the single column 4 as 4..5.
    struct {
        int x1, x2, first, last;
    } const cases[] = {{3, 6, 2, 7}, {4, 5, 4, 5}, {3, 3, 2, 3}, {4, 4, 4, 5}, {0, 319, 0, 319}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << ".." << c.x2);
        uint16_t *page = lcd_buffer();
        std::fill(page, page + 320, 0);
        std::fill(&base(0, 0), &base(0, 0) + 320, 0x1234);
        DirtyRectAdd(c.x1, 0, c.x2, 0);
        merge_layers();
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(page[x], (x >= c.first && x <= c.last) ? 0x1234 : 0) << "column " << x;
        // Row 1 was not dirty.
        EXPECT_EQ(page[320 + c.first], 0);
        // merge_layers has already moved one list and one page on. Two more steps of each complete
        // the round, so no record of this case is left to be composed in the next.
        DirtyRectFlip();
        DirtyRectFlip();
        lcd_swap();
        lcd_swap();
    }
}

TEST_F(CompositorTest, each_pixel_is_the_overlay_unless_that_is_transparent) {
    const uint16_t T = LAYER_TRANSPARENT;
    // Taken in pairs, these cover all the mixes: both transparent, both opaque, only the left
    // transparent, only the right transparent.
    const uint16_t ov[8] = {T, T, 0xAAAA, 0xBBBB, T, 0xCCCC, 0xDDDD, T};
    const uint16_t want[8] = {0x1111, 0x1111, 0xAAAA, 0xBBBB, 0x1111, 0xCCCC, 0xDDDD, 0x1111};
    for (int x = 0; x < 8; ++x) {
        base(x, 7) = 0x1111;
        overlay(x, 7) = ov[x];
    }
    uint16_t *page = lcd_buffer();
    DirtyRectAdd(0, 7, 7, 7);
    merge_layers();
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(page[7 * 320 + x], want[x]) << "column " << x;
}

TEST_F(CompositorTest, a_change_is_composed_into_each_of_the_next_three_pages_and_then_no_more) {
    uint16_t *pages[4];
    for (int x = 20; x < 30; ++x)
        base(x, 50) = 0x07E0;
    DirtyRectAdd(20, 50, 29, 50);
    for (int frame = 0; frame < 3; ++frame) {
        pages[frame] = lcd_buffer();
        merge_layers();
        EXPECT_EQ(pages[frame][50 * 320 + 25], 0x07E0) << "frame " << frame;
    }
    pages[3] = lcd_buffer();
    EXPECT_EQ(pages[3], pages[0]);
    // Three merges have used up the record in each list, so the fourth, back on the first page,
    // has nothing to compose and must leave the old colour there.
    base(25, 50) = 0x001F; // drawn without being marked
    merge_layers();
    EXPECT_EQ(pages[3][50 * 320 + 25], 0x07E0);
    EXPECT_TRUE(current_list().empty());
}

TEST_F(CompositorTest, the_start_up_fill_paints_the_first_three_pages_whole) {
    vLcdBlankerEx(0x1F1F, LAYER_TRANSPARENT);
    for (int frame = 0; frame < 3; ++frame) {
        uint16_t *page = lcd_buffer();
        // The filler differs from the fill colour, so a pixel the merge leaves out lowers the
        // count.
        std::fill(page, page + 320 * 240, 0xDEAD);
        merge_layers();
        EXPECT_EQ(std::count(page, page + 320 * 240, 0x1F1F), 320 * 240) << "frame " << frame;
    }
    EXPECT_TRUE(current_list().empty());
    EXPECT_EQ(overlay(319, 239), LAYER_TRANSPARENT);
    EXPECT_EQ(overlay(0, 240), LAYER_TRANSPARENT) << "the band rows are left alone";
}

TEST_F(CompositorTest, images_are_copied_one_to_one_and_clipped_to_the_layer) {
    // A 20 x 3 image whose pixel value is its column.
    uint16_t img[20 * 3];
    for (int i = 0; i < 20 * 3; ++i)
        img[i] = static_cast<uint16_t>(0x100 + i % 20);

    // Columns 0 to 9 of the image fall left of the screen. Column 10, value 0x10A, lands at x 0
    // and column 19, value 0x113, at x 9.
    outimageExEle_data(ELEMENT_ID_NONE, -10, 5, 20, 3, img, 100, 1, 1);
    EXPECT_EQ(base(0, 5), 0x10A) << "the eleventh column lands in column 0";
    EXPECT_EQ(base(9, 7), 0x113);
    EXPECT_EQ(base(10, 5), 0);
    EXPECT_THAT(current_list(), UnorderedElementsAreArray({GFX_RECT_T{0, 5, 9, 7}}));
    // Three flips remove the record from every list, so the next check sees only the next image.
    DirtyRectFlip(), DirtyRectFlip(), DirtyRectFlip();

    // Ten columns fit, 310 to 319. The third row, 240, is still written to the layer, but the
    // dirty rectangle stops at row 239.
    outimageExEle_data(ELEMENT_ID_NONE, 310, 238, 20, 3, img, 100, 1, 1);
    EXPECT_EQ(base(310, 238), 0x100);
    EXPECT_EQ(base(319, 239), 0x109);
    EXPECT_EQ(base(0, 239), 0) << "no wrap into the next row";
    EXPECT_EQ(base(310, 240), 0x100) << "the layer holds two screen heights";
    EXPECT_THAT(current_list(), UnorderedElementsAreArray({GFX_RECT_T{310, 238, 319, 239}}));
    DirtyRectFlip(), DirtyRectFlip(), DirtyRectFlip();

    // Wholly outside: nothing drawn, nothing marked.
    memset(Layer1Buffer, 0, sizeof Layer1Buffer);
    // These positions just miss the screen: 20 columns from -20 end at -1, 3 rows from -3 end at
    // -1, and 320 is the first column past the right edge.
    outimageExEle_data(ELEMENT_ID_NONE, -20, 0, 20, 3, img, 100, 1, 1);
    outimageExEle_data(ELEMENT_ID_NONE, -35, 0, 20, 3, img, 100, 1, 1);
    outimageExEle_data(ELEMENT_ID_NONE, 0, -3, 20, 3, img, 100, 1, 1);
    outimageExEle_data(ELEMENT_ID_NONE, 320, 0, 20, 3, img, 100, 1, 1);
    outimageExEle_data(ELEMENT_ID_NONE, 0, 0, 20, 3, nullptr, 100, 1, 1);
    EXPECT_EQ(std::count(Layer1Buffer, Layer1Buffer + LAYER_BUFFER_PIXELS, 0), LAYER_BUFFER_PIXELS);
    EXPECT_TRUE(current_list().empty());
}

TEST_F(CompositorTest, a_source_area_is_copied_from_its_corner) {
    uint16_t img[4 * 4];
    // The pixel at column c, row r holds 4r + c + 1. The source corner 1,2 therefore holds 10, its
    // right neighbour 11 and the pixel below it 14.
    for (int i = 0; i < 16; ++i)
        img[i] = static_cast<uint16_t>(i + 1);
    outimageareaEle_data(ELEMENT_ID_NONE, 100, 100, 4, 4, img, 1, 2, 2, 3, 100, 1, 2);
    EXPECT_EQ(overlay(100, 100), 10);
    EXPECT_EQ(overlay(101, 100), 11);
    EXPECT_EQ(overlay(100, 101), 14);
    EXPECT_EQ(overlay(102, 100), LAYER_TRANSPARENT);
    EXPECT_EQ(base(100, 100), 0) << "layer 2 is the overlay";
}

TEST_F(CompositorTest, the_button_band_is_drawn_from_below_the_overlay_and_repainted_when_it_shrinks) {
    uint16_t *page = lcd_buffer();
    std::fill(&base(0, 230), &base(0, 240), 0x1111);
    // Layer rows 240 to 249 lie below the visible part of the overlay. With a band height of 10
    // they appear on screen rows 230 to 239.
    std::fill(&overlay(0, 240), &overlay(0, 250), 0x2222);
    SetButtonOverlayHeight(10);
    merge_layers();
    EXPECT_EQ(page[229 * 320], 0);
    EXPECT_EQ(page[230 * 320], 0x2222);
    EXPECT_EQ(page[239 * 320 + 319], 0x2222);

    // Nothing here marks those rows by hand, so the change of height itself must get them
    // repainted in all three pages. The overlay is transparent there, which lets the base colour
    // through.
    SetButtonOverlayHeight(0);
    merge_layers();
    merge_layers();
    page = lcd_buffer(); // page 0 again: the band's rows come back from the layers
    merge_layers();
    EXPECT_EQ(page[230 * 320], 0x1111);
    EXPECT_EQ(page[239 * 320 + 319], 0x1111);

    // A height beyond the screen is cut to 240 rows.
    SetButtonOverlayHeight(1000);
    EXPECT_EQ(GetButtonOverlayHeight(), 240u);
    SetButtonOverlayHeight(0);
}

TEST(ElementIds, are_handed_out_in_order_from_10001) {
    // The counter is shared by the whole process, so earlier tests may have taken ids; only the
    // lower bound and the steps of one are certain.
    uint32_t first = ElementGetNewId();
    EXPECT_GE(first, 10001u);
    EXPECT_EQ(ElementGetNewId(), first + 1);
    EXPECT_EQ(ElementGetNewId(), first + 2);
}
