// Start-up's reading of the settings record from its simulated EEPROM: any
// image and any backup, as a damaged data partition leaves them. The first
// input byte says where the image ends and the backup begins.
#include "eeprom_simulated.h"
#include "fuzz_support.h"
#include "legacy/settings.h"
#include "timer_drv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = [] {
        fuzz_sim_root();
        timer_init(20);
        return true;
    }();
    (void)ready;
    if (size == 0)
        return 0;
    size_t split = data[0] * (size - 1) / 255;
    EEPROM_Simulated &e = eeprom_simulated_instance();
    fuzz_write_file(e.getFileName(), data + 1, split);
    fuzz_write_file(e.getBackupFileName(), data + 1 + split, size - 1 - split);
    SettingsInit();
    SettingsIsBleepEnabled();
    return 0;
}
