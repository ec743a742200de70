// Style look-ups after every kind of change that can alter what they
// resolve to: a value read once and then changed must read as the new value
// (the library remembers resolved values between look-ups).
#include "lvgl_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A parent and its child without theme styles, a second parent, and a
// shared style on the child.
struct StyleTree {
    lv_obj_t *parent, *child, *other;
    lv_style_t shared, extra;
};
StyleTree g_tree;

lv_theme_t g_theme;

struct LookupCase {
    const char *name;
    void (*setup)(StyleTree &);
    intptr_t (*read)(StyleTree &);
    void (*change)(StyleTree &);
    intptr_t before, after;
};

intptr_t pad_left(StyleTree &t) {
    return lv_obj_get_style_pad_left(t.child, 0);
}
intptr_t letter_space(StyleTree &t) {
    return lv_obj_get_style_text_letter_space(t.child, 0);
}
intptr_t font(StyleTree &t) {
    return reinterpret_cast<intptr_t>(lv_obj_get_style_text_font(t.child, 0));
}
intptr_t opa_drawn(StyleTree &t) {
    return lv_obj_get_style_opa_recursive(t.child, 0);
}
intptr_t content_width(StyleTree &t) {
    lv_obj_update_layout(t.child);
    return lv_obj_get_content_width(t.child);
}
intptr_t content_left(StyleTree &t) {
    lv_area_t a;
    lv_obj_update_layout(t.child);
    lv_obj_get_content_coords(t.child, &a);
    return a.x1 - t.child->coords.x1;
}
intptr_t f12 = reinterpret_cast<intptr_t>(&lv_font_montserrat_12);
intptr_t f14 = reinterpret_cast<intptr_t>(&lv_font_montserrat_14);

void nothing(StyleTree &) {}

const std::vector<LookupCase> lookup_cases = {
    {"a shared style's value set", nothing, pad_left,
     [](StyleTree &t) { lv_style_set_pad_left(&t.shared, 9); }, 4, 9},
    {"a shared style given the property", nothing, letter_space,
     [](StyleTree &t) { lv_style_set_text_letter_space(&t.shared, 3); }, 2, 3},
    {"a shared style's property removed", nothing, pad_left,
     [](StyleTree &t) { lv_style_remove_prop(&t.shared, LV_STYLE_PAD_LEFT); }, 4, 0},
    {"a shared style reset", nothing, pad_left, [](StyleTree &t) { lv_style_reset(&t.shared); }, 4, 0},
    {"a style added", nothing, pad_left, [](StyleTree &t) { lv_obj_add_style(t.child, &t.extra, 0); }, 4, 6},
    {"a style removed", nothing, pad_left, [](StyleTree &t) { lv_obj_remove_style(t.child, &t.shared, 0); },
     4, 0},
    {"a local value set", nothing, pad_left, [](StyleTree &t) { lv_obj_set_style_pad_left(t.child, 7, 0); },
     4, 7},
    {"a local value removed", [](StyleTree &t) { lv_obj_set_style_pad_left(t.child, 7, 0); }, pad_left,
     [](StyleTree &t) { lv_obj_remove_local_style_prop(t.child, LV_STYLE_PAD_LEFT, 0); }, 7, 4},
    {"the object's state", [](StyleTree &t) { lv_obj_add_style(t.child, &t.extra, LV_STATE_CHECKED); },
     pad_left, [](StyleTree &t) { lv_obj_add_state(t.child, LV_STATE_CHECKED); }, 4, 6},
    {"the object's state cleared",
     [](StyleTree &t) {
         lv_obj_add_style(t.child, &t.extra, LV_STATE_CHECKED);
         lv_obj_add_state(t.child, LV_STATE_CHECKED);
     },
     pad_left, [](StyleTree &t) { lv_obj_clear_state(t.child, LV_STATE_CHECKED); }, 6, 4},
    // A button matrix draws each button by putting the matrix in the
    // button's state for a moment.
    {"a state put on for a moment",
     [](StyleTree &t) { lv_obj_add_style(t.child, &t.extra, LV_STATE_CHECKED); }, pad_left,
     [](StyleTree &t) { t.child->state = LV_STATE_CHECKED; }, 4, 6},
    {"a parent's state, inherited",
     [](StyleTree &t) { lv_obj_set_style_text_letter_space(t.parent, 5, LV_STATE_CHECKED); }, letter_space,
     [](StyleTree &t) { lv_obj_add_state(t.parent, LV_STATE_CHECKED); }, 2, 5},
    {"a parent's state cleared, inherited",
     [](StyleTree &t) {
         lv_obj_set_style_text_letter_space(t.parent, 5, LV_STATE_CHECKED);
         lv_obj_add_state(t.parent, LV_STATE_CHECKED);
     },
     letter_space, [](StyleTree &t) { lv_obj_clear_state(t.parent, LV_STATE_CHECKED); }, 5, 2},
    {"a new parent, inherited", nothing, letter_space,
     [](StyleTree &t) { lv_obj_set_parent(t.child, t.other); }, 2, 8},
    // Values worked out from several look-ups are remembered too.
    {"a parent's opacity, in the opacity drawn", nothing, opa_drawn,
     [](StyleTree &t) { lv_obj_set_style_opa(t.parent, LV_OPA_50, 0); }, 255, 127},
    {"padding, in the content box",
     [](StyleTree &t) {
         lv_obj_set_size(t.child, 100, 40);
         lv_obj_set_style_pad_right(t.child, 3, 0);
     },
     content_width, [](StyleTree &t) { lv_style_set_pad_left(&t.shared, 9); }, 93, 88},
    {"a border, in the content box", nothing, content_left,
     [](StyleTree &t) { lv_obj_set_style_border_width(t.child, 2, 0); }, 4, 6},
    {"the display's theme", nothing, font,
     [](StyleTree &) {
         g_theme = *lv_disp_get_theme(nullptr);
         g_theme.font_normal = &lv_font_montserrat_12;
         lv_disp_set_theme(nullptr, &g_theme);
     },
     f14, f12},
    {"the default theme made again with another font", nothing, font,
     [](StyleTree &) {
         lv_theme_default_init(lv_disp_get_default(), lv_palette_main(LV_PALETTE_BLUE),
                               lv_palette_main(LV_PALETTE_RED), false, &lv_font_montserrat_12);
     },
     f14, f12},
    // Without a theme a new object takes no style: what was read for its
    // predecessor, which may have had the same address, must not show.
    {"an object deleted and another made",
     [](StyleTree &t) {
         lv_disp_set_theme(nullptr, nullptr);
         lv_obj_t *o = lv_obj_create(t.parent);
         lv_obj_set_style_pad_left(o, 7, 0);
         t.child = o;
     },
     pad_left,
     [](StyleTree &t) {
         lv_obj_del(t.child);
         t.child = lv_obj_create(t.parent);
     },
     7, 0},
};

class LvglStyleLookup : public LvglTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(LvglStyleLookup, a_value_read_before_a_change_reads_as_changed_after_it) {
    const LookupCase &c = GetParam();
    StyleTree &t = g_tree;
    t.parent = lv_obj_create(lv_scr_act());
    lv_obj_remove_style_all(t.parent);
    lv_obj_set_style_text_letter_space(t.parent, 2, 0);
    t.other = lv_obj_create(lv_scr_act());
    lv_obj_remove_style_all(t.other);
    lv_obj_set_style_text_letter_space(t.other, 8, 0);
    t.child = lv_obj_create(t.parent);
    lv_obj_remove_style_all(t.child);
    lv_style_init(&t.shared);
    lv_style_set_pad_left(&t.shared, 4);
    lv_obj_add_style(t.child, &t.shared, 0);
    lv_style_init(&t.extra);
    lv_style_set_pad_left(&t.extra, 6);
    c.setup(t);
    // Twice: the second look-up is the one answered from what was remembered.
    EXPECT_EQ(c.read(t), c.before);
    EXPECT_EQ(c.read(t), c.before);
    c.change(t);
    EXPECT_EQ(c.read(t), c.after);
    lv_obj_del(t.parent);
    lv_obj_del(t.other);
    lv_style_reset(&t.shared);
    lv_style_reset(&t.extra);
}

// More objects than the remembered values have room for: some of them share
// a place there, and each must still read its own value.
TEST_F(LvglTest, objects_that_share_a_remembered_place_read_their_own_values) {
    std::vector<lv_obj_t *> objs;
    for (int i = 0; i < 2500; i++) {
        lv_obj_t *o = lv_obj_create(lv_scr_act());
        lv_obj_set_style_pad_left(o, static_cast<lv_coord_t>(i), 0);
        objs.push_back(o);
    }
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < 2500; i++)
            ASSERT_EQ(lv_obj_get_style_pad_left(objs[i], 0), i) << "pass " << pass;
}

INSTANTIATE_TEST_SUITE_P(Changes, LvglStyleLookup, ::testing::ValuesIn(lookup_cases),
                         [](const ::testing::TestParamInfo<LookupCase> &info) {
                             std::string n;
                             for (const char *p = info.param.name; *p; p++)
                                 n += (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') ? *p : '_';
                             return n;
                         });

} // namespace
