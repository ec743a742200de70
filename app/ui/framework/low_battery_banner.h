#pragma once
// The banner of a low battery: "Note: Battery is at N%" over the footer
// for five seconds.

#include "ui/framework/banner.h"

#include <cstdint>
#include <memory>

class LowBatteryBanner {
  public:
    LowBatteryBanner(std::shared_ptr<Lvgl_Object> parent, uint32_t state_of_charge,
                     Banner::Close_Callback close_callback, void *user_data);

    void update() { banner->update(); }
    Banner &get_banner() { return *banner; }

  private:
    std::shared_ptr<Banner> banner;
};
