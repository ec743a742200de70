// The application's side of the process: the entry points the platform
// calls at start-up, once per frame and at shutdown.

#include "platform_runtime.h"

#include "CANCommunicator.h"
#include "can.h"
#include "buzzer_drv.h"
#include "difftimer.h"
#include "gpio_drv.h"
#include "keypad_drv.h"
#include "lcd_drv.h"
#include "timer_drv.h"
#include "watchdog_drv.h"
#include "uart.h"
#include "gfx/buttonbar.h"
#include "gfx/dirtyrect.h"
#include "gfx/layer_merger.h"
#include "gfx/lcd_blan.h"
#include "gfx/mmi.h"
#include "gfx/screens.h"
#include "gfx/ttfonts.h"
#include "legacy/database.h"
#include "legacy/eventhandler.h"
#include "legacy/iouser.h"
#include "legacy/settings.h"
#include "lvgl.h"
#include "ui/framework/display_driver.h"
#include "ui/framework/ui_dump_server.h"
#include "ui/screens/lvgl_ui.h"

#include <cstdio>

void VexorMainExit(void);

namespace {

constexpr uint32_t kTimerSlots = 20;
constexpr uint32_t kStopwatches = 6;
constexpr uint32_t kLvglTickMs = 10;
constexpr unsigned kScreens = 100;
constexpr unsigned kScreenStack = 100;
constexpr unsigned kHooksPerType = 10;
const char *const kAppBanner = "Talon Q5 STARTER APP";

// The LVGL tick, on the signal thread every 10 ms.
void update_lvgl(void *) { lv_tick_inc(kLvglTickMs); }

// Panel keys reach LVGL's input devices through the input manager.
void ui_set_last_key(int key, int down) {
    InputManager::set_last_key(static_cast<uint32_t>(key), down ? LV_INDEV_STATE_PRESSED : LV_INDEV_STATE_RELEASED);
}

const SCREENS_UI_T kUserInterface = {lvgl_ui::initialise, lvgl_ui::update, ui_set_last_key};

// The platform's drivers, in their start-up order.
void sdk_init() {
    watchdog_init();
    timer_init(kTimerSlots);
    gpio_init();
    keypad_init();
    buzzer_init();
    buzzer_out(0);
    lcd_init(16);
    DirtyRectInit();
    // Base layer black, overlay transparent: the screen starts black.
    vLcdBlankerEx(0, LAYER_TRANSPARENT);
}

} // namespace

void VexorMainInit(void) {
    PlatformShutdownRegisterCallback(VexorMainExit);
    sdk_init();
    FontInit();
    SettingsInit();
    CANInit();
    UARTInit();
    MMIInit(kScreens, kScreenStack, kHooksPerType);
    EventHandlerInit();
    LightingInit();
    DataBase_Init();
    if (!IOUserInit())
        printf("I/O Board Failed!!\n");
    DiffTimerInit(kStopwatches);
    timer_register(update_lvgl, nullptr, 0, kLvglTickMs);
    lv_init();
    lv_port_disp_init();
}

void VexorMain(void) {
    CANPollThreadStart();
    printf("%s %s - %s\n", __DATE__, __TIME__, kAppBanner);
    watchdog_refresh();
    ButtonBarInit();
    MenuInit();
    ScreensSetUserInterface(&kUserInterface);
    ScreensInit();
    ui_dump_server_init();
    pollingInit();
}

void VexorMainLoop(void) {
    watchdog_refresh();
    lv_timer_handler();
    MMIProcess();
    merge_layers();
    EventHandlerProcess();
    pollCANCheck();
    // Between frames, so the tree is read while LVGL stands still.
    ui_dump_server_process();
}

void VexorMainExit(void) {
    CANDeInit();
    CANPollThreadStop();
}
