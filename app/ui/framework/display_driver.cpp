/*
 * Carries key events into LVGL and rendered frames out to the compositor. set_last_key filters an
 * event and stores it; LVGL then polls keypad_read and button_read, which both look at that one
 * stored key and use the lock and the keypad mode to decide whether to report it. Frames leave
 * through disp_flush under the id taken in lv_port_disp_init, which must run before the button
 * points are switched, since it registers the device they belong to.
 */
#include "ui/framework/display_driver.h"

#include "CANCommunicator.h"
#include "SystemControl.h"
#include "gfx/elements.h"
#include "gfx/outimage.h"
#include "lcd_backlight.h"

#include <mutex>

// The five slots are 64 pixels wide (320 / 5), so key k presses at x = 32 + 64k, for example 160
// for key 2. LVGL keeps the pointer instead of copying the points, so both arrays need static
// storage.
const lv_point_t points_array[5] = {{32, 220}, {96, 220}, {160, 220}, {224, 220}, {288, 220}};
const lv_point_t alt_points_array[5] = {{32, 180}, {96, 180}, {160, 180}, {224, 180}, {288, 180}};

lv_indev_t *InputManager::my_indev_buttons = nullptr;
lv_indev_t *InputManager::my_indev_keypad = nullptr;
bool InputManager::inputs_locked = false;
int32_t InputManager::keypad_state = KEYPAD_STATE_DISABLED;
uint32_t InputManager::last_key = 0;
lv_indev_state_t InputManager::last_key_state = LV_INDEV_STATE_RELEASED;
uint32_t InputManager::button_mask = 0;

namespace {

constexpr lv_coord_t kHorRes = 320;
constexpr lv_coord_t kVerRes = 240;
constexpr uint32_t kFramePixels = static_cast<uint32_t>(kHorRes) * kVerRes;
constexpr uint32_t kWakeExemptKey = 3;
constexpr unsigned kOpacityPercent = 100;
constexpr int kBaseLayer = 1;

bool disp_flush_enabled = true;
int32_t frame_id = -1;
// LVGL keeps pointers to this descriptor and to the driver structs below after registration, so
// none of them may live on the stack.
lv_disp_draw_buf_t draw_buf_dsc_3;
lv_color_t buf_3_1[kFramePixels];
lv_color_t buf_3_2[kFramePixels];
lv_disp_drv_t disp_drv;
lv_indev_drv_t indev_drv_buttons;
lv_indev_drv_t indev_drv_keypad;

// LVGL key of each key index per keypad mode; 0 stands for none.
uint32_t keypad_key(int32_t mode, uint32_t key) {
    // The index is the key index. In enabled mode key 1 gives LV_KEY_NEXT, while key 2 gives 0, so
    // keypad_read skips it and button_read reports it as a click.
    static const uint32_t kEnabled[5] = {LV_KEY_ENTER, LV_KEY_NEXT, 0, LV_KEY_PREV, 0};
    static const uint32_t kAlternative[5] = {0, LV_KEY_PREV, LV_KEY_ENTER, LV_KEY_NEXT, 0};
    static const uint32_t kEnters[5] = {LV_KEY_ENTER, LV_KEY_ENTER, LV_KEY_ENTER, LV_KEY_ENTER, LV_KEY_ENTER};
    static const uint32_t kDisabled[5] = {0, LV_KEY_DOWN, 0, LV_KEY_UP, 0};
    if (key >= 5)
        return 0;
    switch (mode) {
    case KEYPAD_STATE_ENABLED:
        return kEnabled[key];
    case KEYPAD_STATE_ALTERNATIVE:
        return kAlternative[key];
    case KEYPAD_STATE_ENTERS:
        return kEnters[key];
    default:
        return kDisabled[key];
    }
}

// Whether the button device reports a key (the keys the keypad does not take).
bool button_reports(bool locked, int32_t mode, uint32_t key) {
    if (locked)
        return true;
    // Keep these cases in step with the tables in keypad_key: enabled mode has keypad keys 0, 1
    // and 3, which leaves 2 and 4 here. In disabled mode keys 1 and 3 go out through both devices.
    switch (mode) {
    case KEYPAD_STATE_DISABLED:
        return true;
    case KEYPAD_STATE_ENABLED:
        return key == 2 || key == 4;
    case KEYPAD_STATE_ALTERNATIVE:
        return key == 0 || key == 4;
    case KEYPAD_STATE_ENTERS:
        return false;
    default:
        return key == 0 || key == 2 || key == 4;
    }
}

bool night_mode_on() {
    CANUpdateInfoObj *state = findCANCommunicator();
    CANCommsGuard guard;
    return state != nullptr && state->night_mode == NIGHT_MODE_ON;
}

} // namespace

lv_group_t *InputManager::keypad_group() {
    // Created on the first call, which must come after lv_init().
    static lv_group_t *group = lv_group_create();
    return group;
}

void InputManager::enable_alternative_button_points() { lv_indev_set_button_points(my_indev_buttons, alt_points_array); }

void InputManager::disable_alternative_button_points() { lv_indev_set_button_points(my_indev_buttons, points_array); }

void InputManager::set_last_key(uint32_t key, lv_indev_state_t state) {
    // At the darkest night level any key but one wakes the screen and does
    // nothing else.
    if (key != kWakeExemptKey && lcd_get_current_backlight_level() == 0 && night_mode_on()) {
        // Stepping on the release alone gives one brightness change per key stroke. Press and
        // release are both dropped, so the stored key stays as it was.
        if (state == LV_INDEV_STATE_RELEASED)
            System::enumerate_brightness_levels();
        return;
    }
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
    if (key < 32 && (button_mask & (1u << key)) != 0)
        return;
    last_key = key;
    last_key_state = state;
}

void lv_port_disp_init(void) {
    frame_id = static_cast<int32_t>(ElementGetNewId());
    for (uint32_t k = 0; k < 5; ++k)
        InputManager::set_last_key(k, LV_INDEV_STATE_RELEASED);

    lv_disp_draw_buf_init(&draw_buf_dsc_3, buf_3_1, buf_3_2, kFramePixels);
    lv_disp_drv_init(&disp_drv);
    disp_drv.hor_res = kHorRes;
    disp_drv.ver_res = kVerRes;
    disp_drv.flush_cb = disp_flush;
    disp_drv.draw_buf = &draw_buf_dsc_3;
    // Each flush carries the whole frame, which is why both buffers hold 320 x 240 = 76800 pixels.
    disp_drv.full_refresh = 1;
    lv_disp_drv_register(&disp_drv);

    lv_indev_drv_init(&indev_drv_buttons);
    indev_drv_buttons.type = LV_INDEV_TYPE_BUTTON;
    indev_drv_buttons.read_cb = button_read;
    InputManager::my_indev_buttons = lv_indev_drv_register(&indev_drv_buttons);
    lv_indev_set_button_points(InputManager::my_indev_buttons, points_array);

    lv_indev_drv_init(&indev_drv_keypad);
    indev_drv_keypad.type = LV_INDEV_TYPE_KEYPAD;
    indev_drv_keypad.read_cb = keypad_read;
    InputManager::my_indev_keypad = lv_indev_drv_register(&indev_drv_keypad);
    lv_indev_set_group(InputManager::my_indev_keypad, InputManager::keypad_group());
}

void disp_flush(lv_disp_drv_t *drv, const lv_area_t *area, lv_color_t *color_p) {
    if (disp_flush_enabled) {
        // lv_color_t is RGB565 in this configuration: the pixels go as they are.
        outimageExEle_data(static_cast<uint32_t>(frame_id), area->x1, area->y1, area->x2 - area->x1 + 1,
                           area->y2 - area->y1 + 1, reinterpret_cast<const uint16_t *>(color_p), kOpacityPercent,
                           1, kBaseLayer);
    }
    // Needed even when the frame was dropped: LVGL waits for this call before it reuses the
    // buffer.
    lv_disp_flush_ready(drv);
}

void keypad_read(lv_indev_drv_t *, lv_indev_data_t *data) {
    // Returning without writing data keeps the released state LVGL preset, so a locked keypad
    // reports no press.
    if (InputManager::locked())
        return;
    uint32_t key = keypad_key(InputManager::get_keypad_state(), InputManager::get_last_key());
    if (key == 0)
        return;
    data->key = key;
    data->state = InputManager::get_last_key_state();
}

void button_read(lv_indev_drv_t *, lv_indev_data_t *data) {
    uint32_t key = InputManager::get_last_key();
    if (!button_reports(InputManager::locked(), InputManager::get_keypad_state(), key))
        return;
    data->btn_id = key;
    data->state = InputManager::get_last_key_state();
}

void disp_enable_update(void) { disp_flush_enabled = true; }

void disp_disable_update(void) { disp_flush_enabled = false; }
