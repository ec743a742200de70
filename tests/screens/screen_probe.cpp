/*
 * Wraps the harness's tree search and LVGL's style getters, so that a test can go from a caption
 * to its object and compare font or colours in RGB565.
 */
#include "screen_probe.h"

namespace screen_probe {

lv_obj_t *label(const vexor_test::AppHarness &app, const std::string &text) {
    auto node = app.find("label", text);
    return node ? const_cast<lv_obj_t *>(node->obj) : nullptr;
}

// A bar exactly as high as it is wide counts as horizontal.
std::vector<lv_obj_t *> bars(const vexor_test::AppHarness &app, bool vertical) {
    std::vector<lv_obj_t *> out;
    for (const auto &node : app.find_all("bar"))
        if ((node.h > node.w) == vertical)
            out.push_back(const_cast<lv_obj_t *>(node.obj));
    return out;
}

bool has_font(const lv_obj_t *obj, lvgl_fonts font) {
    return obj != nullptr && lv_obj_get_style_text_font(obj, LV_PART_MAIN) == lvgl_font(font);
}

uint16_t text_colour(const lv_obj_t *obj) { return lv_obj_get_style_text_color(obj, LV_PART_MAIN).full; }

uint16_t background_colour(const lv_obj_t *obj, lv_part_t part) {
    return lv_obj_get_style_bg_color(obj, part).full;
}

// Keeps the top 5, 6 and 5 bits of red, green and blue: 0x00D65D gives 0, 0x06A0 and 0x000B, so
// 0x06AB.
uint16_t rgb565(uint32_t rgb) {
    return static_cast<uint16_t>(((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x001F));
}

} // namespace screen_probe
