/*
 * Drives one current screen through its callbacks and runs hook lists around them. MMIInit must
 * come first, since the other calls do nothing without it; screens are then registered, and
 * MMIScreenGoto picks one by id, runs the change at once and raises the invalidated flag. The next
 * MMIProcess takes that flag down and runs create before update, so building a screen waits for a
 * frame while exit and enter do not.
 */
#include "gfx/mmi.h"

#include <cstring>
#include <new>

namespace {

struct HOOK_T {
    MMI_HOOK_FUNC_T function;
    void *data;
};

constexpr unsigned kMinimumCount = 10;

MMI_SCREEN_T *m_pScreenRegistry = nullptr;
MMI_SCREEN_T **m_pScreenStack = nullptr;
HOOK_T *m_pHookCallbackFuncs = nullptr;
unsigned m_screenRegistryMax = 0;
unsigned m_screenStackMax = 0;
unsigned m_hookCallbacksMax = 0;
unsigned m_screenRegistryCount = 0;
unsigned m_screenStackIndex = 0;
int m_isInitialised = 0;
int m_isInvalidated = 0;

// Also cleans up after a partly failed MMIInit, because delete[] of null does nothing; nulling the
// pointers keeps a second call from freeing twice.
void release(void) {
    delete[] m_pScreenRegistry;
    delete[] m_pScreenStack;
    delete[] m_pHookCallbackFuncs;
    m_pScreenRegistry = nullptr;
    m_pScreenStack = nullptr;
    m_pHookCallbackFuncs = nullptr;
}

// All types share one flat array: with 10 hooks per type, type 2 owns slots 20 to 29.
HOOK_T *hooks_of(int type) {
    return m_pHookCallbackFuncs + static_cast<unsigned>(type) * m_hookCallbacksMax;
}

// By index, so that a hook registered into a later slot while the list
// runs is called in the same pass.
void run_hooks(MMI_HOOK_T type) {
    for (unsigned i = 0; i < m_hookCallbacksMax; ++i) {
        HOOK_T hook = hooks_of(type)[i];
        if (hook.function != nullptr)
            hook.function(hook.data);
    }
}

MMI_SCREEN_T *current(void) {
    return m_pScreenStack[m_screenStackIndex];
}

} // namespace

int MMIInit(unsigned screens, unsigned stack, unsigned hooks) {
    m_isInitialised = 0;
    release();
    screens = screens < kMinimumCount ? kMinimumCount : screens;
    stack = stack < kMinimumCount ? kMinimumCount : stack;
    hooks = hooks < kMinimumCount ? kMinimumCount : hooks;
    // The empty parentheses zero the arrays, which the code relies on: a null function marks a
    // free hook slot, and a null stack entry means that no screen is current yet.
    m_pScreenRegistry = new (std::nothrow) MMI_SCREEN_T[screens]();
    m_pScreenStack = new (std::nothrow) MMI_SCREEN_T *[stack]();
    m_pHookCallbackFuncs = new (std::nothrow) HOOK_T[static_cast<size_t>(MMI_HOOK_TYPE_COUNT) * hooks]();
    if (m_pScreenRegistry == nullptr || m_pScreenStack == nullptr || m_pHookCallbackFuncs == nullptr) {
        release();
        return 0;
    }
    m_screenRegistryMax = screens;
    m_screenStackMax = stack;
    m_hookCallbacksMax = hooks;
    m_screenRegistryCount = 0;
    m_screenStackIndex = 0;
    m_isInvalidated = 0;
    m_isInitialised = 1;
    return 1;
}

int MMIRegisterScreen(int id, MMI_SCREEN_FUNC_T enter, MMI_SCREEN_FUNC_T create, MMI_SCREEN_FUNC_T update,
                      MMI_SCREEN_FUNC_T exit) {
    if (!m_isInitialised || m_screenRegistryCount >= m_screenRegistryMax)
        return 0;
    m_pScreenRegistry[m_screenRegistryCount++] = {id, enter, create, update, exit};
    return 1;
}

void MMIScreenGoto(int id) {
    if (!m_isInitialised)
        return;
    MMI_SCREEN_T *next = nullptr;
    for (unsigned i = 0; i < m_screenRegistryCount && next == nullptr; ++i) {
        if (m_pScreenRegistry[i].id == id)
            next = &m_pScreenRegistry[i];
    }
    if (next == nullptr)
        return;
    MMI_SCREEN_T *old = current();
    if (old != nullptr && old->exit != nullptr)
        old->exit();
    run_hooks(MMI_HOOK_SCREEN_LEAVING);
    // The stack is used as a ring: with 10 entries the step after index 9 is 0, which overwrites
    // the oldest. The first change fills slot 1, as MMIInit leaves the index at 0 with a null
    // entry there.
    m_screenStackIndex = (m_screenStackIndex + 1) % m_screenStackMax;
    m_pScreenStack[m_screenStackIndex] = next;
    m_isInvalidated = 1;
    run_hooks(MMI_HOOK_SCREEN_CHANGED);
    if (next->enter != nullptr)
        next->enter();
}

int MMIRegisterCallback(MMI_HOOK_T type, MMI_HOOK_FUNC_T function, void *data) {
    if (!m_isInitialised || static_cast<int>(type) < 0 || static_cast<int>(type) >= MMI_HOOK_TYPE_COUNT ||
        function == nullptr)
        return 0;
    HOOK_T *list = hooks_of(type);
    // Dropping the identical hook first frees its slot, so registering it again works even in a
    // full list, though it may move to an earlier slot.
    for (unsigned i = 0; i < m_hookCallbacksMax; ++i) {
        if (list[i].function == function && list[i].data == data)
            list[i] = {nullptr, nullptr};
    }
    for (unsigned i = 0; i < m_hookCallbacksMax; ++i) {
        if (list[i].function == nullptr) {
            list[i] = {function, data};
            return 1;
        }
    }
    return 0;
}

void MMIInvalidate(void) {
    if (m_isInitialised)
        m_isInvalidated = 1;
}

void MMIProcess(void) {
    if (!m_isInitialised)
        return;
    // No touch hot areas, per-element records or gestures exist in this
    // system, so the frame has nothing of them to handle or reset.
    run_hooks(MMI_HOOK_FRAME_START);
    // A hook or a callback may change the screen: always ask for the current one.
    MMI_SCREEN_T *screen;
    if (m_isInvalidated) {
        // Cleared before the hooks and create run, so that an MMIInvalidate or MMIScreenGoto made
        // by them stays pending for the next frame.
        m_isInvalidated = 0;
        run_hooks(MMI_HOOK_BEFORE_CREATE);
        screen = current();
        if (screen != nullptr && screen->create != nullptr)
            screen->create();
        run_hooks(MMI_HOOK_AFTER_CREATE);
    }
    run_hooks(MMI_HOOK_BEFORE_UPDATE);
    screen = current();
    if (screen != nullptr && screen->update != nullptr)
        screen->update();
    run_hooks(MMI_HOOK_AFTER_UPDATE);
    run_hooks(MMI_HOOK_FRAME_END);
}
