#pragma once
// The hardware watchdog: armed at start-up with a 3 second timeout and fed
// once per frame, so a hung application resets the board. Setting the
// environment variable WATCHDOG_OFF (to anything) leaves it alone.

// Seconds the card waits for a feed.
constexpr int WATCHDOG_TIMEOUT_S = 3;

// Opens and arms the watchdog (closing an earlier one first) and feeds it
// once. Without the device the program runs unguarded.
void watchdog_init(void);

// Feeds the watchdog when it is open and enabled.
void watchdog_refresh(void);

// Disarms (magic close character) and closes it: the result of the close,
// or -1 when nothing was open.
int watchdog_deinit(void);
