/*
 * Checks the C++ wrapper around LVGL objects by building small widget trees and reading the
 * results back through LVGL's own getters. Tests that create objects use the fixture, which brings
 * headless LVGL up before the body and takes it down afterwards; the colour and band checks create
 * none and run without it. Parents are held in shared pointers because a child shares ownership of
 * its parent, and the last two tests cover the lifetimes that follow from this.
 */
#include <gtest/gtest.h>

#include "lvgl.h"
#include "lvgl_headless.h"
#include "ui/framework/lvgl_object.h"
#include "ui/framework/ui_vocabulary.h"

#include <memory>

namespace {

// Locals of a test body are destroyed before TearDown runs, so the wrappers still find LVGL
// running when they go.
class WidgetBaseTest : public ::testing::Test {
  protected:
    void SetUp() override { lvgl_headless::init(); }
    void TearDown() override { lvgl_headless::deinit(); }
};

} // namespace

// Low bits are cut off, not rounded. 0xFF9900 gives red 0xFF >> 3 = 31, green 0x99 >> 2 = 38 and
// blue 0, so 31 << 11 | 38 << 5 = 0xFCC0. In 0x07FF08 red 7 drops to 0, while blue 8 becomes 1.
TEST(WidgetColours, a_24_bit_colour_keeps_the_top_5_6_5_bits) {
    struct Case {
        uint32_t rgb;
        uint16_t rgb565;
    } cases[] = {{0xFF9900, 0xFCC0}, {0x1F1F1F, 0x18E3}, {0xFFFFFF, 0xFFFF}, {0x000000, 0x0000}, {0x07FF08, 0x07E1}};
    for (const Case &c : cases)
        EXPECT_EQ(ui_colour(c.rgb).full, c.rgb565) << std::hex << c.rgb;
}

TEST(WidgetBands, header_content_and_footer_stack_to_the_screen) {
    // A change to one band's height has to be made up in another, or the bands overlap or leave a
    // gap.
    EXPECT_EQ(constants::header_bounding_box.height + constants::content_bounding_box.height +
                  constants::footer_bounding_box.height,
              constants::screen_bounding_box.height);
    EXPECT_EQ(constants::screen_bounding_box.width, 320);
}

TEST_F(WidgetBaseTest, every_element_starts_with_the_plain_default_look) {
    auto screen = std::make_shared<Lvgl_Object>(nullptr, LVGL_OBJECT);
    Lvgl_Object label(screen, LVGL_LABEL);
    lv_obj_t *o = label.lvgl_object();
    EXPECT_EQ(lv_obj_get_style_border_width(o, LV_PART_MAIN), 0);
    EXPECT_EQ(lv_obj_get_style_outline_width(o, LV_PART_MAIN), 0);
    EXPECT_EQ(lv_obj_get_style_radius(o, LV_PART_MAIN), 0);
    EXPECT_EQ(lv_obj_get_style_pad_left(o, LV_PART_MAIN), 0);
    EXPECT_EQ(lv_obj_get_style_pad_bottom(o, LV_PART_MAIN), 0);
    EXPECT_EQ(lv_obj_get_style_bg_opa(o, LV_PART_MAIN), LV_OPA_TRANSP);
    EXPECT_FALSE(lv_obj_has_flag(o, LV_OBJ_FLAG_SCROLLABLE));
    EXPECT_TRUE(lv_obj_check_type(o, &lv_label_class));
}

TEST_F(WidgetBaseTest, an_empty_parent_makes_a_screen_and_a_type_alone_the_top_layer) {
    auto screen = std::make_shared<Lvgl_Object>(nullptr, LVGL_OBJECT);
    EXPECT_EQ(lv_obj_get_parent(screen->lvgl_object()), nullptr);
    EXPECT_NE(screen->lvgl_object(), lv_scr_act()) << "not shown until a screen load selects it";

    Lvgl_Object banner(LVGL_OBJECT);
    EXPECT_EQ(lv_obj_get_parent(banner.lvgl_object()), lv_layer_top());
}

TEST_F(WidgetBaseTest, each_type_creates_its_widget) {
    auto screen = std::make_shared<Lvgl_Object>(nullptr, LVGL_OBJECT);
    struct Case {
        lvgl_object_type type;
        const lv_obj_class_t *cls;
    } cases[] = {{LVGL_LABEL, &lv_label_class}, {LVGL_IMAGE, &lv_img_class},   {LVGL_ARC, &lv_arc_class},
                 {LVGL_BAR, &lv_bar_class},     {LVGL_TABLE, &lv_table_class}, {LVGL_LIST, &lv_list_class},
                 {static_cast<lvgl_object_type>(42), &lv_obj_class}};
    for (const Case &c : cases) {
        Lvgl_Object o(screen, c.type);
        // LVGL compares the exact class here and ignores base classes, so the last row proves that
        // an unknown type gives a plain object.
        EXPECT_TRUE(lv_obj_check_type(o.lvgl_object(), c.cls)) << "type " << c.type;
    }
}

TEST_F(WidgetBaseTest, styling_operations_reach_the_main_part) {
    auto screen = std::make_shared<Lvgl_Object>(nullptr, LVGL_OBJECT);
    Lvgl_Object box(screen, bounding_box_t{100, 40}, LVGL_LABEL);
    box.set_background_colour(0xFF9900, 0x1FF);
    box.set_font_colour(0x1F1F1F, 128);
    box.pad_left(3);
    box.pad_top(4);
    lv_obj_t *o = box.lvgl_object();
    EXPECT_EQ(lv_obj_get_style_bg_color(o, LV_PART_MAIN).full, 0xFCC0);
    EXPECT_EQ(lv_obj_get_style_bg_opa(o, LV_PART_MAIN), 0xFF) << "low 8 bits of the opacity";
    EXPECT_EQ(lv_obj_get_style_text_color(o, LV_PART_MAIN).full, 0x18E3);
    EXPECT_EQ(lv_obj_get_style_text_opa(o, LV_PART_MAIN), 128);
    EXPECT_EQ(lv_obj_get_style_pad_left(o, LV_PART_MAIN), 3);
    EXPECT_EQ(lv_obj_get_style_pad_top(o, LV_PART_MAIN), 4);
    EXPECT_EQ(box.get_size().width, 100);
    // LVGL works out coordinates lazily, so the width and height read below are valid only after a
    // layout pass. get_size() above answers without one.
    lv_obj_update_layout(o);
    EXPECT_EQ(lv_obj_get_width(o), 100);
    EXPECT_EQ(lv_obj_get_height(o), 40);
}

TEST_F(WidgetBaseTest, set_font_takes_the_table_and_ignores_values_outside_it) {
    auto screen = std::make_shared<Lvgl_Object>(nullptr, LVGL_OBJECT);
    Lvgl_Object label(screen, LVGL_LABEL);
    label.set_font(Roboto_Mono_20);
    const lv_font_t *font = lv_obj_get_style_text_font(label.lvgl_object(), LV_PART_MAIN);
    EXPECT_EQ(font, lvgl_font(Roboto_Mono_20));
    // A value outside the table must leave the font set before in place, not clear it.
    label.set_font(static_cast<lvgl_fonts>(24));
    EXPECT_EQ(lv_obj_get_style_text_font(label.lvgl_object(), LV_PART_MAIN), font);
    for (int f = 0; f < LVGL_FONT_COUNT; ++f)
        EXPECT_NE(lvgl_font(static_cast<lvgl_fonts>(f)), nullptr) << f;
}

TEST_F(WidgetBaseTest, alignment_places_an_element_within_its_parent_and_beside_another) {
    auto screen = std::make_shared<Lvgl_Object>(nullptr, bounding_box_t{320, 240}, LVGL_OBJECT);
    auto a = std::make_shared<Lvgl_Object>(screen, bounding_box_t{40, 20}, LVGL_OBJECT);
    Lvgl_Object b(screen, bounding_box_t{10, 10}, LVGL_OBJECT);
    a->align(LV_ALIGN_BOTTOM_MID);
    b.align_to(a, LV_ALIGN_OUT_TOP_MID, 0, -5);
    // With the 320x240 parent, a lands at x = (320 - 40) / 2 = 140 and y = 240 - 20 = 220. b is
    // centred over it at x = 140 + (40 - 10) / 2 = 155, and its y is 220 - 10 - 5 = 205.
    lv_obj_update_layout(screen->lvgl_object());
    EXPECT_EQ(lv_obj_get_x(a->lvgl_object()), 140);
    EXPECT_EQ(lv_obj_get_y(a->lvgl_object()), 220);
    EXPECT_EQ(lv_obj_get_x(b.lvgl_object()), 155);
    EXPECT_EQ(lv_obj_get_y(b.lvgl_object()), 205);
    b.hide();
    EXPECT_TRUE(lv_obj_has_flag(b.lvgl_object(), LV_OBJ_FLAG_HIDDEN));
}

TEST_F(WidgetBaseTest, a_child_keeps_its_parent_alive_and_goes_first) {
    std::weak_ptr<Lvgl_Object> weak_parent;
    lv_obj_t *parent_obj = nullptr;
    {
        auto screen = std::make_shared<Lvgl_Object>(nullptr, LVGL_OBJECT);
        auto child = std::make_unique<Lvgl_Object>(screen, LVGL_LABEL);
        weak_parent = screen;
        parent_obj = screen->lvgl_object();
        // Drops the test's own reference, leaving the child's as the last one. The raw parent_obj
        // can therefore still be read until child.reset(), which deletes the child and then lets
        // the parent go.
        screen.reset();
        EXPECT_FALSE(weak_parent.expired()) << "the child holds its parent";
        EXPECT_EQ(lv_obj_get_child_cnt(parent_obj), 1u);
        child.reset();
    }
    EXPECT_TRUE(weak_parent.expired());
}

TEST_F(WidgetBaseTest, an_element_whose_object_went_with_a_raw_ancestor_is_destroyed_safely) {
    lv_obj_t *window = lv_obj_create(lv_layer_top());
    auto top = std::make_shared<Lvgl_Object>(LVGL_OBJECT);
    lv_obj_set_parent(top->lvgl_object(), window);
    Lvgl_Object label(top, LVGL_LABEL);
    // LVGL deletes the whole subtree, so both wrappers lose their objects without being asked.
    // Their destructors run at the end of the test with null objects and must not delete anything
    // a second time.
    lv_obj_del(window);
    EXPECT_EQ(label.lvgl_object(), nullptr);
    EXPECT_EQ(top->lvgl_object(), nullptr);
}
