/*
 * Starts LVGL without a real display and registers a keypad and a button device that report
 * whatever the fixture's static fields hold. A test changes those fields and then runs the timers,
 * which call the read functions. SetUp resets the fields before the devices exist, and TearDown
 * deletes the group while LVGL is still up.
 */
#include "lvgl_fixture.h"

// The middles of five 64-pixel columns: 32 + 64 * i.
const lv_point_t LvglTest::s_points[5] = {{32, 220}, {96, 220}, {160, 220}, {224, 220}, {288, 220}};

namespace {
// LVGL keeps pointers to the registered drivers, so they can't be locals of SetUp.
lv_indev_drv_t m_keypad_drv;
lv_indev_drv_t m_button_drv;

void keypad_read(lv_indev_drv_t *, lv_indev_data_t *data) {
    data->key = LvglTest::s_key;
    data->state = LvglTest::s_key_state;
}

void button_read(lv_indev_drv_t *, lv_indev_data_t *data) {
    data->btn_id = LvglTest::s_btn;
    data->state = LvglTest::s_btn_state;
}
} // namespace

void LvglTest::SetUp() {
    s_key = 0;
    s_key_state = LV_INDEV_STATE_RELEASED;
    s_btn = 0;
    s_btn_state = LV_INDEV_STATE_RELEASED;
    lvgl_headless::init();
    lv_indev_drv_init(&m_keypad_drv);
    m_keypad_drv.type = LV_INDEV_TYPE_KEYPAD;
    m_keypad_drv.read_cb = keypad_read;
    m_keypad = lv_indev_drv_register(&m_keypad_drv);
    lv_indev_drv_init(&m_button_drv);
    m_button_drv.type = LV_INDEV_TYPE_BUTTON;
    m_button_drv.read_cb = button_read;
    m_buttons = lv_indev_drv_register(&m_button_drv);
    lv_indev_set_button_points(m_buttons, s_points);
    m_group = lv_group_create();
    lv_indev_set_group(m_keypad, m_group);
}

void LvglTest::TearDown() {
    lv_group_del(m_group);
    lvgl_headless::deinit();
}
