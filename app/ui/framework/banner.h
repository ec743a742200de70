#pragma once
// A 320 x 40 strip with a message, a dismiss key over the rightmost footer
// slot and a countdown bar; it closes itself after its duration. Closing
// runs the close callback, on which the owner destroys the banner.

#include "ui/framework/button.h"
#include "ui/framework/horizontal_progress_bar.h"
#include "ui/framework/lvgl_object.h"

#include <cstdint>
#include <memory>
#include <string>

class Banner {
  public:
    using Close_Callback = void (*)(void *user_data);

    Banner(std::shared_ptr<Lvgl_Object> parent, const std::string &message, int64_t duration_seconds,
           Close_Callback close_callback, void *user_data);
    Banner(const Banner &) = delete;
    Banner &operator=(const Banner &) = delete;

    // Counts down; past the duration (and 200 ms of grace) it closes.
    void update();
    std::shared_ptr<Lvgl_Object> core() const { return root; }
    lv_obj_t *message_label() const { return message.lvgl_object(); }
    lv_obj_t *countdown_bar() const { return countdown.core()->lvgl_object(); }

  private:
    static void on_dismiss(lv_event_t *e);
    void run_close_callback();

    std::shared_ptr<Lvgl_Object> root;
    Lvgl_Object message;
    Button dismiss;
    HorizontalProgressBar countdown;
    uint64_t start_time_ns;
    int64_t duration;
    uint32_t full_scale = 100000;
    Close_Callback close_callback;
    void *user_data;
};
