#pragma once
// The port that joins LVGL to the platform: one 320 x 240 display whose
// frames go into the compositor's base layer, and a keypad and a button
// input device fed from the five panel keys through InputManager.

#include "lvgl.h"

#include <cstdint>

// One-time set-up after lv_init(), on the main thread.
void lv_port_disp_init(void);

// LVGL callbacks of the display and the two input devices.
void disp_flush(lv_disp_drv_t *disp_drv, const lv_area_t *area, lv_color_t *color_p);
void keypad_read(lv_indev_drv_t *indev_drv, lv_indev_data_t *data);
void button_read(lv_indev_drv_t *indev_drv, lv_indev_data_t *data);

// While disabled, flushes are acknowledged but nothing reaches the compositor.
void disp_enable_update(void);
void disp_disable_update(void);

// Keypad modes of InputManager.
enum : int32_t {
    KEYPAD_STATE_DISABLED = 0,
    KEYPAD_STATE_ENABLED = 1,
    KEYPAD_STATE_ALTERNATIVE = 2,
    KEYPAD_STATE_ENTERS = 3,
};

// Which key becomes an LVGL key for the focused widget and which a press on
// a footer point. Main thread only.
class InputManager {
  public:
    InputManager() = delete;

    static lv_group_t *keypad_group();
    static bool keypad_active() { return keypad_state != KEYPAD_STATE_DISABLED; }
    static void enable_keypad() { keypad_state = KEYPAD_STATE_ENABLED; }
    static void enable_keypad_alt() { keypad_state = KEYPAD_STATE_ALTERNATIVE; }
    static void enable_keypad_enters() { keypad_state = KEYPAD_STATE_ENTERS; }
    static void disable_keypad() { keypad_state = KEYPAD_STATE_DISABLED; }
    static int32_t get_keypad_state() { return keypad_state; }
    // Bit k set: key index k is ignored.
    static void set_button_mask(uint32_t mask) { button_mask = mask; }
    static void lock() { inputs_locked = true; }
    static void unlock() { inputs_locked = false; }
    static bool locked() { return inputs_locked; }
    static void enable_alternative_button_points();
    static void disable_alternative_button_points();
    // Every key press and release; key index 0..4 (panel key 1..5).
    static void set_last_key(uint32_t key, lv_indev_state_t state);
    static uint32_t get_last_key() { return last_key; }
    static lv_indev_state_t get_last_key_state() { return last_key_state; }

    static lv_indev_t *my_indev_buttons;
    static lv_indev_t *my_indev_keypad;

  private:
    static bool inputs_locked;
    static int32_t keypad_state;
    static uint32_t last_key;
    static lv_indev_state_t last_key_state;
    static uint32_t button_mask;
};

// The footer slot centres pressed by the button device, in key order.
extern const lv_point_t points_array[5];
extern const lv_point_t alt_points_array[5];
