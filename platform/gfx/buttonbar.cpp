/*
 * Turns the keypad's bit mask into press and release callbacks, one key per bit, once for each
 * frame-start hook call. ButtonBarInit clears the state and registers the hooks; after that,
 * ButtonBarReset drops the callbacks and switches the mode off, so a screen has to set a mode and
 * register its callbacks again. A screen change also holds back callbacks until all keys are up.
 */
#include "gfx/buttonbar.h"

#include "buzzer_drv.h"
#include "gfx/layer_merger.h"
#include "gfx/mmi.h"
#include "keypad_drv.h"
#include "timer_drv.h"

#include <cstdio>

namespace {

struct KEY_RECORD_T {
    int state; // 0 released, 1 pressed
    uint32_t timestamp;
    BUTTONBAR_CALLBACK_T releaseCallback;
    void *releaseData;
    BUTTONBAR_CALLBACK_T pressCallback;
    void *pressData;
};

struct BUTTONBAR_T {
    BUTTONBARMODE_T mode;
    int isEnabled;
    int isRedrawRequested;
};

KEY_RECORD_T m_keypadKeys[BUTTONBAR_KEY_COUNT];
BUTTONBAR_T m_buttonBar = {BUTTONBARMODE_OFF, 0, 0};
int m_isKeyCallbacksDisabled = 0;
uint8_t m_prevKeypadCode = 0;
uint32_t m_prevKeypadCodeTimeMs = 0;

void clear_callbacks(void) {
    for (KEY_RECORD_T &k : m_keypadKeys) {
        k.releaseCallback = nullptr;
        k.releaseData = nullptr;
        k.pressCallback = nullptr;
        k.pressData = nullptr;
    }
}

// Asked again for each key, since a callback earlier in the same pass may have changed the mode.
bool delivers(void) {
    return !m_isKeyCallbacksDisabled && m_buttonBar.isEnabled;
}

void process_keys(void *) {
    const uint32_t now = get_uptime_milliseconds();
    const int mask = keypad_read();
    // Key states stand still while the mode is off. A key pressed in that time and still held
    // counts as a new press once a mode is set.
    if (m_buttonBar.mode != BUTTONBARMODE_OFF) {
        for (int i = 0; i < BUTTONBAR_KEY_COUNT; ++i) {
            KEY_RECORD_T &k = m_keypadKeys[i];
            const bool held = (mask >> i) & 1;
            if (held && k.state == 0) {
                // The state follows the key even when no callback is delivered, so a later release
                // is still recognised.
                k.state = 1;
                k.timestamp = now;
                buzzer_out_timed(BUTTONBAR_CLICK_MS);
                if (k.pressCallback != nullptr && delivers())
                    k.pressCallback(k.pressData);
            } else if (!held && k.state == 1) {
                k.state = 0;
                k.timestamp = now;
                if (k.releaseCallback != nullptr && delivers())
                    k.releaseCallback(k.releaseData);
            }
        }
    }
    // Keys only: no bar covers the screen.
    SetButtonOverlayHeight(0);
    // Must come after the key loop. If a key is held across a screen change, its release is seen
    // above with callbacks still disabled, so the new screen does not receive it; the next press
    // is delivered.
    if (m_isKeyCallbacksDisabled && mask == 0)
        m_isKeyCallbacksDisabled = 0;
    if (mask != m_prevKeypadCode) {
        m_prevKeypadCode = static_cast<uint8_t>(mask);
        m_prevKeypadCodeTimeMs = now;
    }
}

void disable_key_callbacks(void *) {
    m_isKeyCallbacksDisabled = 1;
}

} // namespace

void ButtonBarInit(void) {
    for (KEY_RECORD_T &k : m_keypadKeys)
        k = {};
    m_buttonBar = {BUTTONBARMODE_OFF, 0, 0};
    m_isKeyCallbacksDisabled = 0;
    m_prevKeypadCode = 0;
    m_prevKeypadCodeTimeMs = get_uptime_milliseconds();
    MMIRegisterCallback(MMI_HOOK_FRAME_START, process_keys, nullptr);
    MMIRegisterCallback(MMI_HOOK_BEFORE_CREATE, ButtonBarReset, nullptr);
    MMIRegisterCallback(MMI_HOOK_SCREEN_CHANGED, disable_key_callbacks, nullptr);
}

// Key states are kept, so a key held through the reset does not click again. The unused parameter
// lets this serve as an MMI callback.
void ButtonBarReset(void *) {
    clear_callbacks();
    ButtonBarSetMode(BUTTONBARMODE_OFF);
}

void ButtonBarSetMode(BUTTONBARMODE_T mode) {
    m_buttonBar.mode = mode;
    m_buttonBar.isEnabled = mode != BUTTONBARMODE_OFF;
    m_buttonBar.isRedrawRequested = 1;
}

BUTTONBARMODE_T ButtonBarGetMode(void) {
    return m_buttonBar.mode;
}

// A null function removes the callback. The data pointer is kept as given, so its target must stay
// valid until it is replaced or reset.
void ButtonBarRegisterKeyPressCallback(KEYINDEX_T key, BUTTONBAR_CALLBACK_T function, void *data) {
    if (key < 0 || key >= BUTTONBAR_KEY_COUNT)
        return;
    m_keypadKeys[key].pressCallback = function;
    m_keypadKeys[key].pressData = data;
}

void ButtonBarRegisterKeyReleaseCallback(KEYINDEX_T key, BUTTONBAR_CALLBACK_T function, void *data) {
    if (key < 0 || key >= BUTTONBAR_KEY_COUNT)
        return;
    m_keypadKeys[key].releaseCallback = function;
    m_keypadKeys[key].releaseData = data;
    printf("key is valid\n");
}
