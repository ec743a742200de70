/*
 * Creates LVGL widgets and ties each one's lifetime to a C++ object. Each constructor creates the
 * widget and then applies the default look, which also registers the delete callback. LVGL deletes
 * children along with their parent, so that callback clears the stored pointer and the destructor
 * cannot delete the same widget twice. The setters write local styles on the main part and pass
 * the pointer on unchecked, so they need a widget that still exists.
 */
#include "ui/framework/lvgl_object.h"

namespace {

lv_obj_t *create_widget(lv_obj_t *parent, lvgl_object_type type) {
    switch (type) {
    case LVGL_LABEL:
        return lv_label_create(parent);
    case LVGL_IMAGE:
        return lv_img_create(parent);
    case LVGL_ARC:
        return lv_arc_create(parent);
    case LVGL_BAR:
        return lv_bar_create(parent);
    case LVGL_TABLE:
        return lv_table_create(parent);
    case LVGL_LIST:
        return lv_list_create(parent);
    case LVGL_OBJECT:
    default:
        return lv_obj_create(parent);
    }
}

constexpr lv_style_selector_t kMain = LV_PART_MAIN | LV_STATE_DEFAULT;

} // namespace

// The casts keep the low eight bits of each shift, so 0xFF9900 gives 255, 153 and 0, and bits
// above the 24th are dropped.
lv_color_t ui_colour(uint32_t rgb) {
    return lv_color_make(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
}

lv_color_t ui_colour565(uint16_t rgb565) {
    lv_color_t c;
    // The bits go in unconverted, which relies on LVGL being built for 16-bit colour.
    c.full = rgb565;
    return c;
}

Lvgl_Object::Lvgl_Object(lvgl_object_type type) {
    object = create_widget(lv_layer_top(), type);
    apply_default_look();
}

Lvgl_Object::Lvgl_Object(std::shared_ptr<Lvgl_Object> parent_, lvgl_object_type type) : parent(std::move(parent_)) {
    // A null parent makes LVGL create a screen.
    object = create_widget(parent ? parent->object : nullptr, type);
    apply_default_look();
}

Lvgl_Object::Lvgl_Object(std::shared_ptr<Lvgl_Object> parent_, bounding_box_t box, lvgl_object_type type)
    : Lvgl_Object(std::move(parent_), type) {
    // Runs after the delegated constructor, since the widget must exist before it can be sized.
    set_size(box);
}

// The widget goes first and the reference to the parent last, so the parent cannot be destroyed
// while its child is being deleted.
Lvgl_Object::~Lvgl_Object() {
    if (object != nullptr)
        lv_obj_del(object);
    object = nullptr;
    parent.reset();
}

void Lvgl_Object::forget_deleted(lv_event_t *e) {
    auto *self = static_cast<Lvgl_Object *>(lv_event_get_user_data(e));
    // Comparing the target makes sure that only the deletion of this object's own widget clears
    // the pointer.
    if (lv_event_get_target(e) == self->object)
        self->object = nullptr;
}

void Lvgl_Object::apply_default_look() {
    // LVGL keeps this address as user data, so the object must stay where it is while the widget
    // lives; copying is deleted for the class.
    lv_obj_add_event_cb(object, forget_deleted, LV_EVENT_DELETE, this);
    lv_obj_set_style_outline_width(object, 0, kMain);
    lv_obj_set_style_border_width(object, 0, kMain);
    lv_obj_set_style_radius(object, 0, kMain);
    lv_obj_set_style_pad_all(object, 0, kMain);
    lv_obj_set_style_bg_opa(object, LV_OPA_TRANSP, kMain);
    lv_obj_clear_flag(object, LV_OBJ_FLAG_SCROLLABLE);
}

void Lvgl_Object::set_size(bounding_box_t box) {
    // Remembers the box as requested, so get_size() returns percentage or content encodings as
    // given, not the measured pixels.
    size = box;
    lv_obj_set_size(object, static_cast<lv_coord_t>(box.width), static_cast<lv_coord_t>(box.height));
}

void Lvgl_Object::set_background_colour(uint32_t rgb, uint32_t opacity) {
    lv_obj_set_style_bg_color(object, ui_colour(rgb), kMain);
    // Only the low byte counts: 255 is opaque, 256 wraps to 0 and is transparent.
    lv_obj_set_style_bg_opa(object, static_cast<lv_opa_t>(opacity & 0xFF), kMain);
}

void Lvgl_Object::set_font_colour(uint32_t rgb, uint32_t opacity) {
    lv_obj_set_style_text_color(object, ui_colour(rgb), kMain);
    lv_obj_set_style_text_opa(object, static_cast<lv_opa_t>(opacity & 0xFF), kMain);
}

void Lvgl_Object::set_font(lvgl_fonts font) {
    const lv_font_t *f = lvgl_font(font);
    if (f != nullptr)
        lv_obj_set_style_text_font(object, f, kMain);
}

void Lvgl_Object::align(lv_align_t alignment) { lv_obj_align(object, alignment, 0, 0); }

void Lvgl_Object::align(lv_align_t alignment, int16_t x, int16_t y) { lv_obj_align(object, alignment, x, y); }

void Lvgl_Object::align_to(const Lvgl_Object &base, lv_align_t alignment, int16_t x, int16_t y) {
    // LVGL computes this position once from the current coordinates; if the base moves or grows
    // later, call it again.
    lv_obj_align_to(object, base.object, alignment, x, y);
}

void Lvgl_Object::align_to(const std::shared_ptr<Lvgl_Object> &base, lv_align_t alignment, int16_t x, int16_t y) {
    if (base)
        align_to(*base, alignment, x, y);
}

void Lvgl_Object::align_to(const lv_obj_t *base, lv_align_t alignment, int16_t x, int16_t y) {
    lv_obj_align_to(object, base, alignment, x, y);
}

void Lvgl_Object::hide() { lv_obj_add_flag(object, LV_OBJ_FLAG_HIDDEN); }

void Lvgl_Object::pad_left(int32_t n) { lv_obj_set_style_pad_left(object, static_cast<lv_coord_t>(n), kMain); }
void Lvgl_Object::pad_right(int32_t n) { lv_obj_set_style_pad_right(object, static_cast<lv_coord_t>(n), kMain); }
void Lvgl_Object::pad_top(int32_t n) { lv_obj_set_style_pad_top(object, static_cast<lv_coord_t>(n), kMain); }
void Lvgl_Object::pad_bottom(int32_t n) { lv_obj_set_style_pad_bottom(object, static_cast<lv_coord_t>(n), kMain); }
