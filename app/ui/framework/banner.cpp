/*
 * Builds a strip with a message, a dismiss key and a countdown bar, and tells its owner when to
 * close it. The countdown moves only when update() is called. update() and the key's on_dismiss()
 * both end in run_close_callback(), after which the banner may no longer exist.
 */
#include "ui/framework/banner.h"

#include "assets/assets.h"
#include "timer_drv.h"

namespace {

constexpr uint32_t kBackground = 0x262626;
constexpr uint32_t kKeyBackground = 0x3F3F3F;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr bounding_box_t kStrip{320, 40};
constexpr int64_t kGraceMs = 200;

uint64_t now_ns() { return get_uptime_microseconds() * 1000ULL; }

} // namespace

Banner::Banner(std::shared_ptr<Lvgl_Object> parent, const std::string &text, int64_t duration_seconds,
               Close_Callback close_callback_, void *user_data_)
    : root(std::make_shared<Lvgl_Object>(std::move(parent), kStrip, LVGL_OBJECT)), message(root, LVGL_LABEL),
      dismiss(root), countdown(root, {lv_pct(100), 4}), start_time_ns(now_ns()), duration(duration_seconds),
      close_callback(close_callback_), user_data(user_data_) {
    root->set_background_colour(kBackground, LV_OPA_COVER);
    // Keeps the parent's layout and scrolling from moving the strip.
    lv_obj_add_flag(root->lvgl_object(), LV_OBJ_FLAG_FLOATING);

    lv_label_set_text(message.lvgl_object(), text.c_str());
    message.set_font(Aeonik_Regular_17);
    message.set_font_colour(kWhite, LV_OPA_COVER);
    message.pad_left(7);
    message.align(LV_ALIGN_LEFT_MID);

    dismiss.initialise();
    dismiss.set_image(&assets::ui_img_down_png);
    dismiss.set_size({63, lv_pct(100)});
    dismiss.set_background_colour(kKeyBackground, LV_OPA_COVER);
    dismiss.pad_bottom(4);
    dismiss.align(LV_ALIGN_RIGHT_MID);
    dismiss.set_callback(on_dismiss, this);

    countdown.initialise();
    countdown.set_background_colour(kKeyBackground, LV_OPA_TRANSP);
    countdown.core()->align(LV_ALIGN_BOTTOM_MID);
    lv_bar_set_range(countdown.core()->lvgl_object(), 0, static_cast<int32_t>(full_scale));
    countdown.set_value(static_cast<int32_t>(full_scale));
}

void Banner::update() {
    int64_t elapsed = static_cast<int64_t>((now_ns() - start_time_ns) / 1'000'000ULL);
    int64_t timeout = duration * 1000;
    // With a duration of 5 s the bar reaches 0 at 5000 ms, and the close comes after 5200 ms.
    if (elapsed > timeout + kGraceMs) {
        // Nothing may touch a member after this call, since the owner destroys the banner in it.
        run_close_callback();
        return;
    }
    // At 1250 ms of 5 s: 100000 * (1 - 0.25) = 75000. In the grace time the result is negative and
    // shown as 0; a duration of 0 skips the division.
    int64_t value = timeout > 0 ? static_cast<int64_t>(full_scale * (1.0 - static_cast<double>(elapsed) / timeout))
                                : 0;
    countdown.set_value_animated(static_cast<int32_t>(value < 0 ? 0 : value));
}

void Banner::on_dismiss(lv_event_t *e) {
    // Comes before the close, which may delete the object this event belongs to.
    lv_event_stop_processing(e);
    static_cast<Banner *>(lv_event_get_user_data(e))->run_close_callback();
}

void Banner::run_close_callback() {
    if (close_callback != nullptr)
        close_callback(user_data);
}
