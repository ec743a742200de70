// Start-up's reading of the platform block (operating time, backlight
// levels) from the I2C EEPROM: any chip content.
#include "eeprom_platform_common.h"
#include "fuzz_support.h"
#include "i2c_eeprom_drv.h"
#include "os/os_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = [] {
        fuzz_sim_root();
        return true;
    }();
    (void)ready;
    // The simulated chip is an image file beside its device, read in place.
    fuzz_write_file(os_path("/dev/i2c-0") + ".eeprom", data, size);
    i2c_eeprom_init();
    eeprom_platform_common_init();
    eeprom_platform_common_getDisplayUptime_s();
    eeprom_platform_common_getBacklightLevelEx();
    eeprom_platform_common_getKeypadBacklightLevelEx();
    return 0;
}
