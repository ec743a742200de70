/*
 * Forwards the blank screen's create and update steps and the panel keys' events to a table of
 * function pointers. The table pointer is read afresh on each call, so events are simply dropped
 * while none is set.
 */
#include "gfx/screens.h"

#include "gfx/buttonbar.h"
#include "gfx/mmi.h"

namespace {

const SCREENS_UI_T *m_ui = nullptr;

// Key and Down are template arguments, so each pair has its own function and needs no data
// pointer.
template <int Key, int Down> void key_callback(void *) {
    if (m_ui != nullptr && m_ui->set_last_key != nullptr)
        m_ui->set_last_key(Key, Down);
}

template <int Key> void setup_key(void) {
    ButtonBarRegisterKeyPressCallback(Key, key_callback<Key, 1>, nullptr);
    ButtonBarRegisterKeyReleaseCallback(Key, key_callback<Key, 0>, nullptr);
}

} // namespace

void ScreensSetUserInterface(const SCREENS_UI_T *ui) {
    m_ui = ui;
}

void ScreensInit(void) {
    MMIRegisterScreen(SCREEN_BLANK_ID, ScreenBlankEnter, ScreenBlankCreate, ScreenBlankUpdate,
                      ScreenBlankExit);
    // Needs the registration above, as an unknown id is ignored; create waits for the next
    // MMIProcess.
    MMIScreenGoto(SCREEN_BLANK_ID);
}

void ScreenBlankEnter(void) {}

void ScreenBlankCreate(void) {
    ScreensSetupDefaultKeys();
    if (m_ui != nullptr && m_ui->initialise != nullptr)
        m_ui->initialise();
}

void ScreenBlankUpdate(void) {
    if (m_ui != nullptr && m_ui->update != nullptr)
        m_ui->update();
}

void ScreenBlankExit(void) {}

void ScreensSetupDefaultKeys(void) {
    ButtonBarSetMode(BUTTONBARMODE_KEYS_ONLY);
    static_assert(BUTTONBAR_KEY_COUNT == 5, "one setup per panel key");
    setup_key<0>();
    setup_key<1>();
    setup_key<2>();
    setup_key<3>();
    setup_key<4>();
}

void MenuInit(void) {}
