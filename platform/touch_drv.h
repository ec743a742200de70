#pragma once
// The touch screen of the models that have one, read through tslib. This
// product has none: its state then reads as TOUCH_STATE_NONE.

// How the screen is read.
constexpr int TOUCH_TYPE_NONE = 0;
constexpr int TOUCH_TYPE_TSLIB = 2;

// The state of a sample.
constexpr int TOUCH_STATE_NONE = 0; // no touch screen
constexpr int TOUCH_STATE_RELEASED = 1;
constexpr int TOUCH_STATE_PRESSED = 2;

typedef struct {
    int x;
    int y;
    int state; // TOUCH_STATE_*
} TOUCH_STATE_T;

// Asks the platform whether the model has a touch screen and, if so, opens
// it with tslib. Called once by the LCD start-up.
void touch_init(void);

// The last sample after reading at most one new one without blocking; state
// TOUCH_STATE_NONE without a touch screen. A null state is ignored.
void touch_get_state(TOUCH_STATE_T *state);

// The touch type chosen by touch_init.
int touch_get_type(void);
