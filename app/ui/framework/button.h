#pragma once
// A footer slot: a 40 x 40 clickable body with a centred icon, and the LVGL
// callbacks of its key (click, long press, long-press repeat, release).
//
// A callback is attached to the body once, when it is set, and stays
// attached while its screen is loaded: teardown() detaches it, load()
// attaches it again. One registration per callback, so a key action runs
// each callback once.

#include "lvgl.h"
#include "ui/framework/lvgl_object.h"

#include <memory>

class Button {
  public:
    explicit Button(std::shared_ptr<Lvgl_Object> parent);
    ~Button();
    Button(const Button &) = delete;
    Button &operator=(const Button &) = delete;

    // Body 40 x 40, icon centred.
    void initialise();
    void load();
    void teardown();
    void update() {}

    void set_image(const void *image);
    // An empty fn removes the callback.
    void set_callback(lv_event_cb_t fn, void *user_data = nullptr);
    void set_hold_callback(lv_event_cb_t fn);
    void set_hold_repeat_callback(lv_event_cb_t fn);
    void set_release_callback(lv_event_cb_t fn);

    // Only the icon is hidden; the body still receives presses.
    void show();
    void hide();

    void set_size(bounding_box_t box);
    void align(lv_align_t alignment);
    void set_background_colour(uint32_t rgb, uint32_t opacity);
    void pad_bottom(int32_t n);

    lv_obj_t *lvgl_object() const { return body->lvgl_object(); }
    const std::shared_ptr<Lvgl_Object> &core() const { return body; }
    const std::shared_ptr<Lvgl_Object> &icon_element() const { return icon; }

  private:
    enum { CLICK, HOLD, HOLD_REPEAT, RELEASE, KINDS };
    struct Slot {
        lv_event_cb_t fn = nullptr;
        void *user_data = nullptr;
        bool attached = false;
    };

    void set(int kind, lv_event_cb_t fn, void *user_data);
    void attach(int kind);
    void detach(int kind);

    std::shared_ptr<Lvgl_Object> body;
    std::shared_ptr<Lvgl_Object> icon;
    Slot slots[KINDS];
};
