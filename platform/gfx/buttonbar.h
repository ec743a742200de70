#pragma once
// The button bar: turns the keypad's mask into press and release callbacks
// of the five panel keys, once per frame, with a short click on each press.
//
// It runs as a frame-start hook of the screen scheduler. After a screen
// change no callback is delivered until a frame sees every key up, so a key
// held across the change neither releases on the new screen nor lets keys
// pressed with it through. Main thread only.

#include <cstdint>

enum BUTTONBARMODE_T {
    BUTTONBARMODE_OFF = 0,       // keys are not processed
    BUTTONBARMODE_KEYS_ONLY = 1, // keys are processed, no bar is drawn
};

// Key indices 0..4, left to right on the panel.
typedef int KEYINDEX_T;
constexpr int BUTTONBAR_KEY_COUNT = 5;
// Length of the click on a key press.
constexpr unsigned BUTTONBAR_CLICK_MS = 100;

typedef void (*BUTTONBAR_CALLBACK_T)(void *data);

// Clears every key's callbacks and the settings (mode off), lifts the
// suppression and hooks the bar into the scheduler (MMIInit must have run).
void ButtonBarInit(void);

// Clears every key's callbacks and switches the bar off; key states stay.
// Also the scheduler's before-create hook, hence the data argument.
void ButtonBarReset(void *data);

void ButtonBarSetMode(BUTTONBARMODE_T mode);
BUTTONBARMODE_T ButtonBarGetMode(void);

// Stores the callback called when the key goes down (up); indices outside
// 0..4 are ignored.
void ButtonBarRegisterKeyPressCallback(KEYINDEX_T key, BUTTONBAR_CALLBACK_T function, void *data);
void ButtonBarRegisterKeyReleaseCallback(KEYINDEX_T key, BUTTONBAR_CALLBACK_T function, void *data);
