#pragma once
// The piezo buzzer on PWM output 0: on, off, timed beeps and a global mute.
// The state is shared between the main thread and the timer callback that
// ends a timed beep (signal thread); every entry point serialises on it.

// Duty cycle of a sounding buzzer (49.8 % of the period).
constexpr unsigned BUZZER_DUTY_ON = 4980;

// Switches the buzzer off if it sounds and is not muted, then clears the
// mute.
void buzzer_init(void);

// Switches the buzzer on (non-zero) or off, unless muted or already so.
void buzzer_out(int on);

// A beep of ms milliseconds. A request while a beep sounds extends it: it
// ends ms after the latest request. Muted, it makes no sound. When the timer
// service cannot take the end of the beep, the buzzer is not switched on.
void buzzer_out_timed(unsigned ms);

// Mutes (non-zero) or unmutes; muting silences a sounding buzzer at once.
void buzzer_mute(int muted);

// 1 while the buzzer sounds, else 0.
int buzzer_is_on(void);
// 1 while muted, else 0.
int buzzer_is_muted(void);
