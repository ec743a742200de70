/*
 * Each of the three texts has one owner at a time: while a source function is set, the matching
 * setter refuses and update() writes the source's string, otherwise the setter's text stands. The
 * has_ flags carry this rule between the source setters, the text setters and update(). The
 * constructor already creates the LVGL objects, so texts and sources can be given before
 * initialise(), which applies sizes, fonts and positions.
 */
#include "ui/framework/text_data_label.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGrey = 0xA5A5A5;
constexpr bounding_box_t kContent{LV_SIZE_CONTENT, LV_SIZE_CONTENT};

bool set_unless_driven(bool driven, lv_obj_t *label, const std::string &text) {
    // The label keeps what the source wrote, and false tells the caller that its text was dropped.
    if (driven)
        return false;
    // LVGL copies the string, so text need not outlive the call.
    lv_label_set_text(label, text.c_str());
    return true;
}

} // namespace

// Members are initialised in the order the class declares them, so root exists before row, and row
// before the two labels that take it as parent. Reordering the fields would hand on empty parents.
TextDataLabel::TextDataLabel(std::shared_ptr<Lvgl_Object> parent, lvgl_fonts data_font_, lvgl_fonts suffix_font_,
                             lvgl_fonts subtitle_font_)
    : root(std::make_shared<Lvgl_Object>(std::move(parent), LVGL_OBJECT)),
      row(std::make_shared<Lvgl_Object>(root, LVGL_OBJECT)), data(std::make_shared<Lvgl_Object>(row, LVGL_LABEL)),
      suffix(std::make_shared<Lvgl_Object>(row, LVGL_LABEL)),
      subtitle(std::make_shared<Lvgl_Object>(root, LVGL_LABEL)), data_font(data_font_), suffix_font(suffix_font_),
      subtitle_font(subtitle_font_) {
    // A new LVGL label shows a default text; clearing all three keeps that off the screen until a
    // real text arrives.
    lv_label_set_text(data->lvgl_object(), "");
    lv_label_set_text(suffix->lvgl_object(), "");
    lv_label_set_text(subtitle->lvgl_object(), "");
}

void TextDataLabel::initialise() {
    root->set_size(kContent);
    // The caption sits above the row, outside the content-sized root.
    lv_obj_add_flag(root->lvgl_object(), LV_OBJ_FLAG_OVERFLOW_VISIBLE);
    row->set_size(kContent);
    lv_obj_t *r = row->lvgl_object();
    lv_obj_set_flex_flow(r, LV_FLEX_FLOW_ROW);
    // Value and unit share the bottom as their baseline.
    lv_obj_set_flex_align(r, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_END, LV_FLEX_ALIGN_CENTER);
    lv_obj_set_style_pad_column(r, 0, LV_PART_MAIN | LV_STATE_DEFAULT);

    data->set_font(data_font);
    data->set_font_colour(kWhite, LV_OPA_COVER);
    lv_obj_set_width(data->lvgl_object(), LV_SIZE_CONTENT);

    suffix->set_font(suffix_font);
    suffix->set_font_colour(kWhite, LV_OPA_COVER);
    suffix->pad_bottom(5);

    subtitle->set_font(subtitle_font);
    subtitle->set_font_colour(kGrey, LV_OPA_COVER);
    // Done after the fonts are set, because placing the caption outside the value's top edge
    // depends on the caption's height. The -3 lifts it three pixels further.
    subtitle->align_to(data, LV_ALIGN_OUT_TOP_LEFT, 0, -3);
}

void TextDataLabel::update() {
    if (has_data_source)
        lv_label_set_text(data->lvgl_object(), data_source().c_str());
    if (has_suffix_source)
        lv_label_set_text(suffix->lvgl_object(), suffix_source().c_str());
    if (has_subtitle_source)
        lv_label_set_text(subtitle->lvgl_object(), subtitle_source().c_str());
}

bool TextDataLabel::set_data(const std::string &text) {
    return set_unless_driven(has_data_source, data->lvgl_object(), text);
}

bool TextDataLabel::set_suffix(const std::string &text) {
    return set_unless_driven(has_suffix_source, suffix->lvgl_object(), text);
}

bool TextDataLabel::set_subtitle(const std::string &text) {
    return set_unless_driven(has_subtitle_source, subtitle->lvgl_object(), text);
}

void TextDataLabel::set_data_source(std::function<std::string()> source) {
    // Read before the move, which leaves source in an unspecified state. An empty function gives
    // false, and the last text stays on the label until the setter replaces it.
    has_data_source = static_cast<bool>(source);
    data_source = std::move(source);
}

void TextDataLabel::set_suffix_source(std::function<std::string()> source) {
    has_suffix_source = static_cast<bool>(source);
    suffix_source = std::move(source);
}

void TextDataLabel::set_subtitle_source(std::function<std::string()> source) {
    has_subtitle_source = static_cast<bool>(source);
    subtitle_source = std::move(source);
}
