#pragma once
// The scheduler's screens. This system has one, the blank screen (id 26):
// creating it hands the panel keys to the user interface and builds that
// interface; updating it runs the interface's frame. Every screen the user
// sees is the interface's own.
//
// The interface lives in the application, above this layer, so it hands its
// entry points over with ScreensSetUserInterface before ScreensInit.

constexpr int SCREEN_BLANK_ID = 26;

struct SCREENS_UI_T {
    void (*initialise)(void);                // builds the user interface once
    void (*update)(void);                    // one frame of the interface
    void (*set_last_key)(int key, int down); // a panel key went down (1) or up (0)
};

// The interface the blank screen drives; ui must stay valid. Null entries
// are skipped.
void ScreensSetUserInterface(const SCREENS_UI_T *ui);

// Registers the blank screen and goes to it.
void ScreensInit(void);

void ScreenBlankEnter(void);
// ScreensSetupDefaultKeys, then the interface's initialise.
void ScreenBlankCreate(void);
// The interface's update.
void ScreenBlankUpdate(void);
void ScreenBlankExit(void);

// Button bar in keys-only mode with a press and a release callback on each
// of the five keys, passing the key index to the interface.
void ScreensSetupDefaultKeys(void);

// The menu service of the platform; this system has no platform menus.
void MenuInit(void);
