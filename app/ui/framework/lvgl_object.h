#pragma once
// The element every widget of the user interface is built from: one owned
// LVGL object with the program's default look (no border, outline, radius
// or padding, transparent, not scrollable), holding its parent alive.

#include "lvgl.h"
#include "ui/framework/lvgl_fonts.h"

#include <cstdint>
#include <memory>

// Width and height in pixels (LVGL's content-size and percentage encodings
// are allowed).
struct bounding_box_t {
    int32_t width;
    int32_t height;
};

namespace constants {
inline constexpr bounding_box_t screen_bounding_box{320, 240};
inline constexpr bounding_box_t header_bounding_box{320, 36};
inline constexpr bounding_box_t content_bounding_box{320, 164};
inline constexpr bounding_box_t footer_bounding_box{320, 40};
} // namespace constants

// Which LVGL widget an Lvgl_Object creates; any other value makes a plain object.
enum lvgl_object_type : int32_t {
    LVGL_OBJECT = 0,
    LVGL_LABEL = 1,
    LVGL_IMAGE = 2,
    LVGL_ARC = 3,
    LVGL_BAR = 4,
    LVGL_TABLE = 5,
    LVGL_LIST = 6,
};

// A 24-bit 0xRRGGBB colour reduced to the display's RGB565 (top 5, 6 and 5 bits).
lv_color_t ui_colour(uint32_t rgb);
// A colour given directly as RGB565, as some styles are.
lv_color_t ui_colour565(uint16_t rgb565);

class Lvgl_Object {
  public:
    // On the top layer, drawn above every screen (dialogs, banners).
    explicit Lvgl_Object(lvgl_object_type type);
    // As a child of parent; an empty parent makes a new screen object.
    Lvgl_Object(std::shared_ptr<Lvgl_Object> parent, lvgl_object_type type);
    Lvgl_Object(std::shared_ptr<Lvgl_Object> parent, bounding_box_t size, lvgl_object_type type);
    ~Lvgl_Object();
    Lvgl_Object(const Lvgl_Object &) = delete;
    Lvgl_Object &operator=(const Lvgl_Object &) = delete;

    lv_obj_t *lvgl_object() const { return object; }
    bounding_box_t get_size() const { return size; }

    void set_size(bounding_box_t box);
    void set_background_colour(uint32_t rgb, uint32_t opacity);
    void set_font_colour(uint32_t rgb, uint32_t opacity);
    // A value outside the font table changes nothing.
    void set_font(lvgl_fonts font);
    void align(lv_align_t alignment);
    void align(lv_align_t alignment, int16_t x, int16_t y);
    void align_to(const Lvgl_Object &base, lv_align_t alignment, int16_t x, int16_t y);
    void align_to(const std::shared_ptr<Lvgl_Object> &base, lv_align_t alignment, int16_t x, int16_t y);
    void align_to(const lv_obj_t *base, lv_align_t alignment, int16_t x, int16_t y);
    void hide();
    void pad_left(int32_t n);
    void pad_right(int32_t n);
    void pad_top(int32_t n);
    void pad_bottom(int32_t n);

  private:
    void apply_default_look();
    // LVGL deleted the object with an ancestor: nothing is left to delete.
    static void forget_deleted(lv_event_t *e);

    std::shared_ptr<Lvgl_Object> parent;
    lv_obj_t *object = nullptr;
    bounding_box_t size{0, 0};
};
