#pragma once
// A fresh simulator root with a blank EEPROM chip, the driver closed and the
// chip's fault hooks cleared. The clock advances by itself when the driver
// waits between attempts, so elapsed virtual time counts the retries.

#include <string>

#include "i2c_eeprom_drv.h"
#include "os/i2c.h"
#include "vexor_test.h"

class StorageTest : public vexor_test::SimRootTest {
  protected:
    void SetUp() override {
        SimRootTest::SetUp();
        os_clock_use_virtual(START_US, true);
        reset_chip();
    }
    void TearDown() override {
        reset_chip();
        SimRootTest::TearDown();
    }
    static void reset_chip() {
        _i2c_eeprom_deinit();
        i2c_sim_fail_transfers(0);
        i2c_sim_truncate_writes(-1);
    }
    std::string chip_path() const { return root_path("/dev/i2c-0.eeprom"); }
    std::string chip() const { return vexor_test::read_file(chip_path()); }
    void set_chip(const std::string &image) { ASSERT_TRUE(vexor_test::write_file(chip_path(), image)); }
    uint64_t elapsed_ms() const { return (os_clock_now_us() - START_US) / 1000; }

    static constexpr uint64_t START_US = 1'000'000;
};
