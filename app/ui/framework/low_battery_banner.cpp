/*
 * Composes the text once at construction, so a later change of charge does not alter it, and hands
 * duration and close callback to Banner. Charge is capped at 100: 12 gives "12%", 130 gives
 * "100%".
 */
#include "ui/framework/low_battery_banner.h"

#include <algorithm>
#include <string>

namespace {

const char *const kMessage = "Note: Battery is at ";
constexpr int64_t kDurationSeconds = 5;
constexpr uint32_t kFullCharge = 100;

} // namespace

LowBatteryBanner::LowBatteryBanner(std::shared_ptr<Lvgl_Object> parent, uint32_t state_of_charge,
                                   Banner::Close_Callback close_callback, void *user_data)
    : banner(std::make_shared<Banner>(std::move(parent),
                                      kMessage + std::to_string(std::min(state_of_charge, kFullCharge)) + "%",
                                      kDurationSeconds, close_callback, user_data)) {
    banner->core()->align(LV_ALIGN_BOTTOM_MID);
}
