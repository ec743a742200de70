#pragma once
// The throttle calibration wizard: choose console or tiller, move the lever
// to each position and confirm it (the MCM's raw reading, offset by 100, is
// saved as that setpoint), then watch the calibrated throttle live. The
// content knows nothing of CAN: its builder installs the functions that read
// the vehicle state and send the commands.

#include "ui/framework/footer.h"
#include "ui/framework/header.h"
#include "ui/framework/horizontal_progress_bar.h"
#include "ui/framework/lvgl_content_base.h"
#include "ui/framework/lvgl_object.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class ThrottleCalibrationContent : public interfaces::Lvgl_Content_Base {
  public:
    enum ThrottleType { CONSOLE = 0, TILLER = 1 };
    enum ThrottleSetpoints {
        REVERSE_SETPOINT = 0,
        BUCKET_SETPOINT = 1,
        NEUTRAL_SETPOINT = 2,
        FORWARD_SETPOINT = 3
    };
    enum ThrottleGear { GEAR_NEUTRAL = 0, GEAR_FORWARD = 1, GEAR_REVERSE = 2 };

    explicit ThrottleCalibrationContent(std::shared_ptr<Lvgl_Object> parent);
    ~ThrottleCalibrationContent() override;

    void initialise() override;
    void load() override;
    void teardown() override;
    void update() override;
    Footer *footer() override { return &footer_; }
    Header *header() override { return &header_; }
    void button_pressed(global_enums::button_definitions button) override;

    void set_throttle_function(unsigned int (*raw)()) { raw_throttle = raw; }
    void set_throttle_function(float (*calculated)()) { calculated_throttle = calculated; }
    void set_save_type_function(std::function<void(ThrottleType)> fn) { save_type = std::move(fn); }
    void set_save_setpoint_function(std::function<void(ThrottleSetpoints, unsigned short)> fn) {
        save_setpoint = std::move(fn);
    }
    void set_throttle_type_function(std::function<ThrottleType()> fn) { throttle_type = std::move(fn); }
    void set_throttle_gear_function(std::function<ThrottleGear()> fn) { throttle_gear = std::move(fn); }

    // Page loaders, each replacing the page on show.
    void load_selection_screen();
    void load_console_reverse_screen();
    void load_console_bucket_screen();
    void load_console_neutral_screen();
    void load_console_forward_screen();
    void load_tiller_neutral_screen();
    void load_tiller_forward_screen();
    void load_end_screen();

    // Confirm actions of the calibration pages.
    void save_reverse_setpoint();
    void save_bucket_setpoint();
    void save_neutral_setpoint();
    void save_forward_setpoint();

  private:
    enum class Confirm { NONE, REVERSE, BUCKET, NEUTRAL, FORWARD };

    void build_option(ThrottleType type);
    void build_options();
    void focus_option(ThrottleType type);
    void drop_page_widgets();
    // The throttle pictures of a page (console or tiller), children first.
    void drop_pictures();
    // instruction: the label's new text, or nullptr to keep it.
    void enter_calibration_page(ThrottleType type, const char *title, int32_t step,
                                const char *instruction = nullptr);
    void build_common_pictures(const std::shared_ptr<Lvgl_Object> &option);
    void build_console_pictures();
    void build_tiller_pictures();
    void set_confirm(Confirm action);
    void show_letter(const char *letter, int16_t x, int16_t y);
    void load_forward_page_of_reported_type();
    void save(ThrottleSetpoints setpoint, int32_t offset);
    std::shared_ptr<Lvgl_Object> &container(ThrottleType type) { return type == CONSOLE ? console : tiller; }

    static void option_focused(lv_event_t *e);
    static void option_clicked(lv_event_t *e);

    std::shared_ptr<Lvgl_Object> parent;
    std::shared_ptr<Lvgl_Object> root;
    std::shared_ptr<Lvgl_Object> content_area;
    std::shared_ptr<Lvgl_Object> console;
    std::shared_ptr<Lvgl_Object> tiller;
    std::shared_ptr<Lvgl_Object> highlight;
    std::shared_ptr<Lvgl_Object> base_image;
    std::shared_ptr<Lvgl_Object> handle_image;
    std::shared_ptr<Lvgl_Object> tiller_image;
    std::shared_ptr<Lvgl_Object> gradient_image;
    std::shared_ptr<Lvgl_Object> arrow_image;
    std::shared_ptr<Lvgl_Object> restart_image;
    std::shared_ptr<Lvgl_Object> value_label;
    std::shared_ptr<Lvgl_Object> instruction_label;
    std::unique_ptr<HorizontalProgressBar> progress_bar;

    std::map<ThrottleGear, std::string> gear_names;
    int32_t reported_throttle_type = TILLER;
    bool on_selection_page = true;
    bool on_end_page = false;
    bool finish_armed = false;
    int32_t calibration_step = 0;
    // Which pictures the calibration pages have built, if any.
    bool console_pictures = false;
    bool tiller_pictures = false;
    Confirm confirm = Confirm::NONE;
    std::string title;

    unsigned int (*raw_throttle)() = nullptr;
    float (*calculated_throttle)() = nullptr;
    std::function<void(ThrottleType)> save_type;
    std::function<void(ThrottleSetpoints, unsigned short)> save_setpoint;
    std::function<ThrottleType()> throttle_type;
    std::function<ThrottleGear()> throttle_gear;

    Footer footer_;
    Header header_;
};
