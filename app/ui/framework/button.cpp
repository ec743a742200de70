/*
 * Wraps a body that takes the touches and an icon drawn in it, with one callback slot for each of
 * four LVGL events. The setters go through set(), which stores and attaches; teardown() and load()
 * detach and attach again from what the slots hold. The attached flag of a slot records whether
 * LVGL has its callback.
 */
#include "ui/framework/button.h"

namespace {

constexpr bounding_box_t kBody{40, 40};
// Indexed by the CLICK to RELEASE enum, so both must keep the same order.
constexpr lv_event_code_t kCodes[] = {LV_EVENT_CLICKED, LV_EVENT_LONG_PRESSED, LV_EVENT_LONG_PRESSED_REPEAT,
                                      LV_EVENT_RELEASED};

} // namespace

Button::Button(std::shared_ptr<Lvgl_Object> parent)
    : body(std::make_shared<Lvgl_Object>(std::move(parent), LVGL_OBJECT)),
      icon(std::make_shared<Lvgl_Object>(body, LVGL_IMAGE)) {}

// The body is shared through core() and can outlive the button, so its callbacks are taken off
// here.
Button::~Button() {
    for (int k = 0; k < KINDS; ++k)
        detach(k);
}

void Button::initialise() {
    body->set_size(kBody);
    // Wider icons (the 64-pixel OK key) show whole; the key area stays 40 x 40.
    lv_obj_add_flag(body->lvgl_object(), LV_OBJ_FLAG_OVERFLOW_VISIBLE);
    icon->align(LV_ALIGN_CENTER);
}

void Button::load() {
    for (int k = 0; k < KINDS; ++k)
        attach(k);
}

void Button::teardown() {
    for (int k = 0; k < KINDS; ++k)
        detach(k);
}

void Button::set_image(const void *image) {
    lv_img_set_src(icon->lvgl_object(), image);
    icon->align(LV_ALIGN_CENTER);
}

void Button::set_callback(lv_event_cb_t fn, void *user_data) { set(CLICK, fn, user_data); }
void Button::set_hold_callback(lv_event_cb_t fn) { set(HOLD, fn, nullptr); }
void Button::set_hold_repeat_callback(lv_event_cb_t fn) { set(HOLD_REPEAT, fn, nullptr); }
void Button::set_release_callback(lv_event_cb_t fn) { set(RELEASE, fn, nullptr); }

void Button::show() { lv_obj_clear_flag(icon->lvgl_object(), LV_OBJ_FLAG_HIDDEN); }
void Button::hide() { icon->hide(); }

void Button::set_size(bounding_box_t box) { body->set_size(box); }
void Button::align(lv_align_t alignment) { body->align(alignment); }
void Button::set_background_colour(uint32_t rgb, uint32_t opacity) { body->set_background_colour(rgb, opacity); }
void Button::pad_bottom(int32_t n) { body->pad_bottom(n); }

void Button::set(int kind, lv_event_cb_t fn, void *user_data) {
    // Must come first: the old registration is found by the old fn and user_data, which are
    // overwritten next.
    detach(kind);
    slots[kind].fn = fn;
    slots[kind].user_data = user_data;
    attach(kind);
}

void Button::attach(int kind) {
    Slot &s = slots[kind];
    // The flag makes load() right after a setter add no second registration.
    if (s.fn == nullptr || s.attached)
        return;
    lv_obj_add_event_cb(body->lvgl_object(), s.fn, kCodes[kind], s.user_data);
    s.attached = true;
}

void Button::detach(int kind) {
    Slot &s = slots[kind];
    if (!s.attached)
        return;
    // Nothing to detach from when LVGL already deleted the body.
    if (lv_obj_t *o = body->lvgl_object())
        lv_obj_remove_event_cb_with_user_data(o, s.fn, s.user_data);
    // fn and user_data stay, so load() can attach them again.
    s.attached = false;
}
