#pragma once
// Words the whole user interface shares: the footer layouts a screen asks
// for and the footer slots forwarded to a screen.

// Key layout of a screen's footer; only the footer acts on it.
enum display_format {
    FORMAT_STANDARD = 0,
    FORMAT_INFO = 1,
    FORMAT_DRIVE = 2,
    FORMAT_LIST = 4,
    FORMAT_CHARGING = 6,
    FORMAT_WIZARD = 9,
    FORMAT_HISTORY = 10,
};

namespace global_enums {
// A footer slot forwarded to the active screen; the value is the slot
// index, 0 leftmost (also the key index of the keypad).
enum button_definitions {
    BUTTON_FAR_LEFT = 0,
    BUTTON_LEFT = 1,
    BUTTON_CENTRE = 2,
    BUTTON_RIGHT = 3,
    BUTTON_FAR_RIGHT = 4,
};
} // namespace global_enums
