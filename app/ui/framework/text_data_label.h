#pragma once
// A value with its unit side by side on one baseline, and a grey caption
// above. Each of the three texts is set by hand or driven by a source.

#include "ui/framework/lvgl_object.h"

#include <functional>
#include <memory>
#include <string>

class TextDataLabel {
  public:
    TextDataLabel(std::shared_ptr<Lvgl_Object> parent, lvgl_fonts data_font, lvgl_fonts suffix_font,
                  lvgl_fonts subtitle_font);

    void initialise();
    void load() {}
    void teardown() {}
    // Every part with a source gets its text from it, every pass.
    void update();

    // Refused (false) while the part is driven by its source.
    bool set_data(const std::string &text);
    bool set_suffix(const std::string &text);
    bool set_subtitle(const std::string &text);

    // An empty function leaves the part to its setter again.
    void set_data_source(std::function<std::string()> source);
    void set_suffix_source(std::function<std::string()> source);
    void set_subtitle_source(std::function<std::string()> source);

    Lvgl_Object &core() { return *root; }
    lv_obj_t *data_label() const { return data->lvgl_object(); }
    lv_obj_t *suffix_label() const { return suffix->lvgl_object(); }
    lv_obj_t *subtitle_label() const { return subtitle->lvgl_object(); }

  private:
    std::shared_ptr<Lvgl_Object> root;
    std::shared_ptr<Lvgl_Object> row;
    std::shared_ptr<Lvgl_Object> data;
    std::shared_ptr<Lvgl_Object> suffix;
    std::shared_ptr<Lvgl_Object> subtitle;
    lvgl_fonts data_font, suffix_font, subtitle_font;
    std::function<std::string()> data_source, suffix_source, subtitle_source;
    bool has_data_source = false, has_suffix_source = false, has_subtitle_source = false;
};
