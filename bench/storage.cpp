// Cost of the storage paths that run on the signal thread or per change:
// the settings save (a timer callback every 60 s, so it delays that tick's
// other timers), the platform block save and the CRC.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "crc16.h"
#include "eeprom_platform_common.h"
#include "i2c_eeprom_drv.h"
#include "legacy/settings.h"
#include "os/os_paths.h"

namespace {

// A simulator root for the run, on the temporary folder's file system.
class BenchRoot {
  public:
    BenchRoot() {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/vexor-bench-XXXXXX";
        m_path = mkdtemp(tmpl.data());
        os_set_sim_root(m_path.c_str());
        os_sim_prepare();
    }
    ~BenchRoot() {
        _i2c_eeprom_deinit();
        os_set_sim_root(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }

  private:
    std::string m_path;
};

void BM_Crc16SettingsRecord(benchmark::State &state) {
    unsigned char record[24] = {1, 0, 0, 0, 2};
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc16(0x1D0F, record, sizeof record));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Crc16SettingsRecord);

// The periodic save when nothing changed: one read of the stored record.
void BM_SettingsSaveUnchanged(benchmark::State &state) {
    BenchRoot root;
    SettingsSave();
    for (auto _ : state)
        SettingsSave();
}
BENCHMARK(BM_SettingsSaveUnchanged)->Unit(benchmark::kMicrosecond);

// A toggle: backup copy, write and the syncs that force both to the medium.
void BM_SettingsToggle(benchmark::State &state) {
    BenchRoot root;
    SettingsSave();
    for (auto _ : state)
        SettingsToggleBleep();
}
BENCHMARK(BM_SettingsToggle)->Unit(benchmark::kMicrosecond);

// One changed platform block, 128 byte transfers to the simulated chip.
void BM_PlatformBlockSave(benchmark::State &state) {
    BenchRoot root;
    eeprom_platform_common_init();
    for (auto _ : state)
        eeprom_platform_common_addToDisplayUptime_s(1);
}
BENCHMARK(BM_PlatformBlockSave)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
