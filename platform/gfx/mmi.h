#pragma once
// The screen scheduler: a registry of screens with four callbacks each, the
// screen that is current, and lists of hooks run at fixed points of every
// frame and of every screen change. MMIProcess runs one frame; the main loop
// calls it once per frame. Main thread only.

typedef void (*MMI_SCREEN_FUNC_T)(void);
typedef void (*MMI_HOOK_FUNC_T)(void *data);

struct MMI_SCREEN_T {
    int id;
    MMI_SCREEN_FUNC_T enter;  // the screen became current
    MMI_SCREEN_FUNC_T create; // first frame after it became current
    MMI_SCREEN_FUNC_T update; // every frame while it is current
    MMI_SCREEN_FUNC_T exit;   // another screen replaces it
};

enum MMI_HOOK_T {
    MMI_HOOK_SCREEN_CHANGED = 0, // new screen current, before its enter
    MMI_HOOK_SCREEN_LEAVING = 1, // after the old screen's exit
    MMI_HOOK_FRAME_START = 2,
    MMI_HOOK_FRAME_END = 3,
    MMI_HOOK_BEFORE_CREATE = 4,
    MMI_HOOK_AFTER_CREATE = 5,
    MMI_HOOK_BEFORE_UPDATE = 6,
    MMI_HOOK_AFTER_UPDATE = 7,
};
constexpr int MMI_HOOK_TYPE_COUNT = 8;

// (Re)initialises with room for that many screens, stack entries and hooks
// per type; each count below 10 is raised to 10. Earlier registrations are
// dropped. 1, or 0 when memory is short (the scheduler then does nothing).
int MMIInit(unsigned screens, unsigned stack, unsigned hooks);

// Appends a screen; any callback may be null. Ids are not checked for
// duplicates (the first entry with an id wins). 1, or 0 when not
// initialised or full.
int MMIRegisterScreen(int id, MMI_SCREEN_FUNC_T enter, MMI_SCREEN_FUNC_T create, MMI_SCREEN_FUNC_T update,
                      MMI_SCREEN_FUNC_T exit);

// Makes the screen with that id current: the old one's exit, the leaving
// hooks, the change, the changed hooks, the new one's enter; its create runs
// at the next frame. Nothing happens for an id that is not registered.
void MMIScreenGoto(int id);

// Adds a hook of a type, replacing an identical (function, data) one. 1, or
// 0 when not initialised, the type is unknown or its list is full.
int MMIRegisterCallback(MMI_HOOK_T type, MMI_HOOK_FUNC_T function, void *data);

// The current screen's create runs again at the next frame.
void MMIInvalidate(void);

// One frame: frame-start hooks; the pending create step with its hooks;
// the update with its hooks; frame-end hooks.
void MMIProcess(void);
