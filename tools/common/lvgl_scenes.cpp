/*
 * Builds fixed LVGL screens whose texts, sizes and values are constants, so that their pictures
 * can be compared or timed. A scene function darkens the active screen and adds its widgets, but
 * leaves rendering to the caller. Nothing is deleted first, so a scene built on a used screen is
 * added to what is there. Scenes with images share the one picture from test_image(), and all()
 * offers the scenes by name.
 */
#include "lvgl_scenes.h"

#include <cmath>
#include <cstdint>

// The scenes' fonts (tools/CMakeLists.txt), as they were when the real LVGL
// drew the scenes for tests/lvgl/reference.
extern "C" {
LV_FONT_DECLARE(scene_mono_40)
LV_FONT_DECLARE(scene_mono_80)
LV_FONT_DECLARE(scene_outfit_30)
LV_FONT_DECLARE(scene_outfit_35)
LV_FONT_DECLARE(scene_outfit_40)
LV_FONT_DECLARE(scene_spartan_120)
}

namespace lvgl_scenes {
namespace {

constexpr int img_size = 64;
// LVGL refers to the descriptor and the pixels by pointer and does not copy them, so both need
// static storage to outlive the widgets.
uint8_t m_img_data[img_size * img_size * LV_IMG_PX_SIZE_ALPHA_BYTE];
lv_img_dsc_t m_img;

void dark_screen() {
    lv_obj_t *scr = lv_scr_act();
    lv_obj_set_style_bg_color(scr, lv_color_hex(0x1F1F1F), 0);
    lv_obj_set_style_bg_opa(scr, LV_OPA_COVER, 0);
}

// Builds a bar with square corners: the MAIN part is the grey track, the INDICATOR part the filled
// length with the gradient. LVGL treats a bar taller than it is wide as vertical and fills it from
// the bottom.
lv_obj_t *gradient_bar_at(lv_obj_t *parent, lv_coord_t w, lv_coord_t h, lv_color_t from, lv_color_t to,
                          lv_grad_dir_t dir, int value) {
    lv_obj_t *bar = lv_bar_create(parent);
    lv_obj_set_size(bar, w, h);
    lv_bar_set_range(bar, 0, 100);
    lv_obj_set_style_radius(bar, 0, LV_PART_MAIN);
    lv_obj_set_style_radius(bar, 0, LV_PART_INDICATOR);
    lv_obj_set_style_bg_color(bar, lv_color_hex(0x8C8C8C), LV_PART_MAIN);
    lv_obj_set_style_bg_opa(bar, LV_OPA_COVER, LV_PART_MAIN);
    lv_obj_set_style_bg_opa(bar, LV_OPA_COVER, LV_PART_INDICATOR);
    lv_obj_set_style_bg_color(bar, from, LV_PART_INDICATOR);
    lv_obj_set_style_bg_grad_color(bar, to, LV_PART_INDICATOR);
    lv_obj_set_style_bg_grad_dir(bar, dir, LV_PART_INDICATOR);
    // Without animation the fill is at its final length in the first frame, whatever the tick.
    lv_bar_set_value(bar, value, LV_ANIM_OFF);
    return bar;
}

} // namespace

// Writes the same pixels to the same storage on each call, so images that already use the
// descriptor keep their look.
const lv_img_dsc_t *test_image() {
    for (int y = 0; y < img_size; y++) {
        for (int x = 0; x < img_size; x++) {
            // The centre 31.5 lies between pixels 31 and 32, which makes the disc symmetric in 64
            // pixels.
            const double dx = x - 31.5, dy = y - 31.5, r = std::sqrt(dx * dx + dy * dy);
            // An upward arrow: a shaft 8 pixels wide and a head that widens by one pixel on each
            // side per row. At y = 26 the limit is 14, so the head spans x = 18 to 45. Having one
            // clear direction, it shows which way the image was turned.
            const bool arrow = (x >= 28 && x <= 35 && y >= 14 && y <= 50) ||
                               (y >= 14 && y <= 26 && std::abs(x - 31.5) <= (y - 12));
            // Red grows to the right and blue downwards; the largest value is 63 * 4 = 252, so the
            // cast to a byte loses nothing.
            lv_color_t c = arrow
                               ? lv_color_hex(0xFFFFFF)
                               : lv_color_make(static_cast<uint8_t>(x * 4), 80, static_cast<uint8_t>(y * 4));
            // Opaque up to radius 28, then fading to nothing at 32: at r = 30 the alpha is 255 * 2
            // / 4 = 127.5, stored as 127.
            const double a = r < 28 ? 255 : r < 32 ? 255 * (32 - r) / 4 : 0;
            uint8_t *p = &m_img_data[(y * img_size + x) * LV_IMG_PX_SIZE_ALPHA_BYTE];
            // The order must match the TRUE_COLOR_ALPHA format at 16-bit colour: low colour byte,
            // high colour byte, alpha. Pure red, 0xF800, becomes 0x00, 0xF8 and its alpha.
            p[0] = static_cast<uint8_t>(lv_color_to16(c) & 0xFF);
            p[1] = static_cast<uint8_t>(lv_color_to16(c) >> 8);
            p[2] = static_cast<uint8_t>(a);
        }
    }
    m_img.header.cf = LV_IMG_CF_TRUE_COLOR_ALPHA;
    m_img.header.always_zero = 0;
    m_img.header.w = img_size;
    m_img.header.h = img_size;
    m_img.data_size = sizeof(m_img_data);
    m_img.data = m_img_data;
    return &m_img;
}

void label_4bit() {
    dark_screen();
    lv_obj_t *scr = lv_scr_act();
    // The degree sign is written as its two UTF-8 bytes. The literal is split before the C, which
    // would otherwise be read as another hex digit of the escape.
    const char *texts[] = {"Left: Battery 87% 12.4 V",
                           "Centre: kn, kW, \xC2\xB0"
                           "C",
                           "Right aligned"};
    const lv_text_align_t aligns[] = {LV_TEXT_ALIGN_LEFT, LV_TEXT_ALIGN_CENTER, LV_TEXT_ALIGN_RIGHT};
    for (int i = 0; i < 3; i++) {
        lv_obj_t *l = lv_label_create(scr);
        // Text alignment needs a box wider than the text; a label without a set width shrinks to
        // its text, and the three alignments would look alike.
        lv_obj_set_width(l, 300);
        lv_obj_set_style_text_align(l, aligns[i], 0);
        lv_obj_set_style_text_color(l, lv_color_hex(0xFFFFFF), 0);
        lv_label_set_text(l, texts[i]);
        lv_obj_align(l, LV_ALIGN_TOP_MID, 0, static_cast<lv_coord_t>(10 + 24 * i));
    }
    lv_obj_t *wrap = lv_label_create(scr);
    // With a fixed width the label wraps by default and its height follows the number of lines.
    lv_obj_set_width(wrap, 150);
    lv_obj_set_style_text_color(wrap, lv_color_hex(0xA5A5A5), 0);
    lv_label_set_text(wrap, "A longer text that wraps onto several lines inside its box.");
    lv_obj_align(wrap, LV_ALIGN_BOTTOM_LEFT, 10, -10);
    lv_obj_t *big = lv_label_create(scr);
    lv_obj_set_style_text_font(big, &scene_mono_40, 0);
    lv_obj_set_style_text_color(big, lv_color_hex(0xFF9900), 0);
    lv_label_set_text(big, "12.5");
    lv_obj_align(big, LV_ALIGN_BOTTOM_RIGHT, -10, -10);
}

void gradient_bar() {
    dark_screen();
    lv_obj_t *scr = lv_scr_act();
    lv_obj_t *h =
        gradient_bar_at(scr, 232, 20, lv_color_hex(0x00A5CC), lv_color_hex(0xB800CC), LV_GRAD_DIR_HOR, 70);
    lv_obj_align(h, LV_ALIGN_TOP_MID, 0, 20);
    // A value of 60 fills about 90 of the 150 rows.
    lv_obj_t *v =
        gradient_bar_at(scr, 50, 150, lv_color_hex(0x2CFC68), lv_color_hex(0x00CCC0), LV_GRAD_DIR_VER, 60);
    lv_obj_align(v, LV_ALIGN_BOTTOM_LEFT, 40, -20);
    lv_obj_t *v2 =
        gradient_bar_at(scr, 50, 150, lv_color_hex(0xFFFC28), lv_color_hex(0xC83C00), LV_GRAD_DIR_VER, 30);
    lv_obj_align(v2, LV_ALIGN_BOTTOM_LEFT, 110, -20);
    // Keeps the theme's rounded ends and colours and the default range of 0 to 100, in contrast to
    // the square bars above.
    lv_obj_t *round = lv_bar_create(scr);
    lv_obj_set_size(round, 120, 16);
    lv_bar_set_value(round, 40, LV_ANIM_OFF);
    lv_obj_align(round, LV_ALIGN_BOTTOM_RIGHT, -20, -40);
}

void image_transform() {
    dark_screen();
    lv_obj_t *scr = lv_scr_act();
    const lv_img_dsc_t *src = test_image();
    lv_obj_t *plain_img = lv_img_create(scr);
    lv_img_set_src(plain_img, src);
    lv_obj_align(plain_img, LV_ALIGN_LEFT_MID, 10, 0);
    lv_obj_t *turned = lv_img_create(scr);
    lv_img_set_src(turned, src);
    // Angles are in tenths of a degree and 256 is the natural size: this is 30 degrees at 1.5
    // times, so 64 pixels are drawn as 96.
    lv_img_set_angle(turned, 300);
    lv_img_set_zoom(turned, 384);
    // Alignment works on the widget's own 64 x 64 box; turn and zoom affect just the drawing.
    lv_obj_align(turned, LV_ALIGN_CENTER, 0, 0);
    lv_obj_t *small = lv_img_create(scr);
    lv_img_set_src(small, src);
    lv_img_set_zoom(small, 128);
    lv_img_set_angle(small, -470);
    // The pivot counts from the image's top left corner and defaults to the centre. Here it sits
    // near the lower left, so the half-size image also shifts as it turns 47 degrees
    // anticlockwise.
    lv_img_set_pivot(small, 10, 54);
    // The recolour mixes the pixels about halfway to blue; the image opacity then blends the
    // result with the background.
    lv_obj_set_style_img_recolor(small, lv_color_hex(0x0539FF), 0);
    lv_obj_set_style_img_recolor_opa(small, LV_OPA_50, 0);
    lv_obj_set_style_img_opa(small, LV_OPA_80, 0);
    lv_obj_align(small, LV_ALIGN_RIGHT_MID, -20, 0);
}

void message_box() {
    dark_screen();
    // Static because the button matrix keeps the pointer to this array instead of copying it.
    static const char *btns[] = {"Yes", "No", ""};
    // A null parent makes the box modal: LVGL puts it in a backdrop on the top layer, outside the
    // active screen. Cleaning the active screen therefore does not remove it.
    lv_obj_t *mbox =
        lv_msgbox_create(nullptr, "Enable Night Mode?", "This turns LCD/beeps/lights off.", btns, false);
    lv_obj_set_style_radius(mbox, 0, 0);
    lv_obj_set_style_border_width(mbox, 0, 0);
    lv_obj_set_style_bg_color(mbox, lv_color_hex(0x424242), 0);
    lv_obj_set_style_text_color(mbox, lv_color_hex(0xFFFFFF), 0);
    lv_obj_set_style_text_align(lv_msgbox_get_title(mbox), LV_TEXT_ALIGN_CENTER, 0);
    // The parent is that backdrop, so this colours the area around the box.
    lv_obj_set_style_bg_color(lv_obj_get_parent(mbox), lv_color_hex(0x000000), 0);
    lv_obj_center(mbox);
}

void drive_screen() {
    dark_screen();
    lv_obj_t *scr = lv_scr_act();
    lv_obj_t *speed = lv_label_create(scr);
    lv_obj_set_style_text_font(speed, &scene_spartan_120, 0);
    lv_obj_set_style_text_color(speed, lv_color_hex(0xFFFFFF), 0);
    lv_label_set_text(speed, "27");
    lv_obj_align(speed, LV_ALIGN_TOP_LEFT, 20, 46);
    lv_obj_t *unit = lv_label_create(scr);
    lv_obj_set_style_text_font(unit, &scene_outfit_35, 0);
    lv_obj_set_style_text_color(unit, lv_color_hex(0xA5A5A5), 0);
    lv_label_set_text(unit, "kn");
    lv_obj_align(unit, LV_ALIGN_TOP_LEFT, 20, 165);
    lv_obj_t *soc = lv_label_create(scr);
    lv_obj_set_style_text_font(soc, &scene_outfit_40, 0);
    lv_obj_set_style_text_color(soc, lv_color_hex(0xFFFFFF), 0);
    lv_label_set_text(soc, "87%");
    // On a 320-pixel screen the text ends at x = 230, which leaves 10 pixels before the battery
    // bar at 240.
    lv_obj_align(soc, LV_ALIGN_TOP_RIGHT, -90, 60);
    lv_obj_t *title = lv_label_create(scr);
    lv_obj_set_style_text_font(title, &scene_outfit_30, 0);
    lv_obj_set_style_text_color(title, lv_color_hex(0xFFFFFF), 0);
    lv_label_set_text(title, "Drive");
    lv_obj_align(title, LV_ALIGN_TOP_MID, 0, 4);
    // The 87 repeats the number in the label above; the two are separate constants and have to be
    // changed together.
    lv_obj_t *battery =
        gradient_bar_at(scr, 60, 120, lv_color_hex(0x2CFC68), lv_color_hex(0x00CCC0), LV_GRAD_DIR_VER, 87);
    lv_obj_align(battery, LV_ALIGN_TOP_RIGHT, -20, 50);
    lv_obj_t *torque =
        gradient_bar_at(scr, 232, 12, lv_color_hex(0x00A5CC), lv_color_hex(0xB800CC), LV_GRAD_DIR_HOR, 45);
    lv_obj_align(torque, LV_ALIGN_BOTTOM_MID, 0, -48);
    lv_obj_t *img = lv_img_create(scr);
    lv_img_set_src(img, test_image());
    lv_img_set_angle(img, 450);
    // Created last, so it is drawn over the earlier widgets wherever they overlap.
    lv_obj_align(img, LV_ALIGN_CENTER, 30, 10);
}

void busy_screen() {
    dark_screen();
    lv_obj_t *scr = lv_scr_act();
    lv_obj_t *list = lv_list_create(scr);
    lv_obj_set_size(list, 320, 164);
    lv_obj_align(list, LV_ALIGN_TOP_MID, 0, 36);
    // A local array is enough here, as the list's labels copy their text, unlike the button array
    // further down.
    const char *items[] = {"Load MCM Config", "Export MCM Logs", "Fault History",
                           "Options",         "About",           "Diagnostics"};
    for (const char *t : items)
        lv_list_add_btn(list, nullptr, t);
    // Starts at the top edge and reaches into the list, which begins at row 36; being created
    // later, it is drawn over it.
    lv_obj_t *big = lv_label_create(scr);
    lv_obj_set_style_text_font(big, &scene_mono_80, 0);
    lv_obj_set_style_text_color(big, lv_color_hex(0xFFFFFF), 0);
    lv_label_set_text(big, "42.7");
    lv_obj_align(big, LV_ALIGN_TOP_LEFT, 4, 0);
    lv_obj_t *img = lv_img_create(scr);
    lv_img_set_src(img, test_image());
    lv_img_set_angle(img, 300);
    lv_obj_align(img, LV_ALIGN_BOTTOM_RIGHT, -10, -10);
    static const char *btns[] = {"Press any button to dismiss", ""};
    lv_obj_t *mbox = lv_msgbox_create(nullptr, "Export MCM Logs",
                                      "Do not remove USB drive.\nDo not power off.", btns, false);
    lv_obj_set_style_bg_color(mbox, lv_color_hex(0x424242), 0);
    lv_obj_set_style_text_color(mbox, lv_color_hex(0xFFFFFF), 0);
    lv_obj_center(mbox);
}

void arc_spinner() {
    dark_screen();
    lv_obj_t *scr = lv_scr_act();
    lv_obj_t *arc = lv_arc_create(scr);
    lv_obj_set_size(arc, 100, 100);
    // The default range is 0 to 100 over a 270-degree track, so 70 covers 189 degrees.
    lv_arc_set_value(arc, 70);
    lv_obj_align(arc, LV_ALIGN_LEFT_MID, 20, 0);
    // One turn takes 1000 ms with an arc 60 degrees long. Its position follows LVGL's tick, so
    // equal pictures need the same run time before rendering.
    lv_obj_t *spinner = lv_spinner_create(scr, 1000, 60);
    lv_obj_set_size(spinner, 60, 60);
    lv_obj_set_style_arc_color(spinner, lv_color_hex(0x00A5CC), LV_PART_INDICATOR);
    lv_obj_set_style_arc_color(spinner, lv_color_hex(0xA5A5A5), LV_PART_MAIN);
    lv_obj_align(spinner, LV_ALIGN_TOP_MID, 40, 50);
    lv_obj_t *msg = lv_label_create(scr);
    lv_obj_set_style_text_font(msg, &scene_outfit_35, 0);
    lv_obj_set_style_text_color(msg, lv_color_hex(0xFFFFFF), 0);
    lv_label_set_text(msg, "Powering Down...");
    lv_obj_align(msg, LV_ALIGN_BOTTOM_MID, 0, -30);
}

void list_menu() {
    dark_screen();
    lv_obj_t *list = lv_list_create(lv_scr_act());
    lv_obj_set_size(list, 320, 164);
    lv_obj_align(list, LV_ALIGN_TOP_MID, 0, 36);
    lv_obj_set_style_bg_color(list, lv_color_hex(0x1F1F1F), 0);
    // Leaves 320 - 2 * 64 = 192 pixels for the entries.
    lv_obj_set_style_pad_hor(list, 64, 0);
    lv_obj_set_style_border_width(list, 0, 0);
    const char *items[] = {"Battery", "Logs", "Update", "Service", "Options", "About"};
    for (int i = 0; i < 6; i++) {
        lv_obj_t *b = lv_list_add_btn(list, nullptr, items[i]);
        lv_obj_set_style_bg_color(b, lv_color_hex(0x1F1F1F), 0);
        lv_obj_set_style_text_color(b, lv_color_hex(i == 1 ? 0xFFFFFF : 0xA5A5A5), 0);
        // Entries have just a top border, so the frame around entry 1 is made of its own top line
        // and that of entry 2. The other lines take the background colour but keep their 2 pixels,
        // so choosing another entry to frame would not move the rows.
        lv_obj_set_style_border_side(b, LV_BORDER_SIDE_TOP, 0);
        lv_obj_set_style_border_width(b, i == 0 ? 0 : 2, 0);
        lv_obj_set_style_border_color(b, lv_color_hex(i == 1 || i == 2 ? 0x00A5CC : 0x1F1F1F), 0);
    }
}

const std::vector<Scene> &all() {
    // Built on the first call and kept for the program's lifetime, so the returned reference stays
    // valid. A scene missing here cannot be reached by callers that walk the list.
    static const std::vector<Scene> scenes = {
        {"label_4bit", label_4bit},   {"gradient_bar", gradient_bar}, {"image_transform", image_transform},
        {"message_box", message_box}, {"drive_screen", drive_screen}, {"busy_screen", busy_screen},
        {"arc_spinner", arc_spinner}, {"list_menu", list_menu},
    };
    return scenes;
}

} // namespace lvgl_scenes
