/*
 * Checks how the LCD and keypad backlight levels are applied, saved and restored. A level runs
 * from 0 to 10000 and reaches the PWM duty_cycle attribute as 68 ns per step of the 680000 ns
 * period. The saved LCD level lives in two stores, the boot environment and the EEPROM, and the
 * driver remembers it after the first reading. Tests that depend on that first reading therefore
 * run their scenario in a fresh process, and they give the two stores different values to show
 * which one was used.
 */
#include "drivers_fixture.h"

#include "crc16.h"
#include "eeprom_platform_common.h"
#include "i2c_eeprom_drv.h"
#include "keypad_drv.h"
#include "lcd_backlight.h"
#include "os/os_clock.h"
#include "pwm_drv.h"

using namespace vexor_test;
using namespace drivers_test;

namespace {

// The channel number on the chip, which the attribute paths need; the PWM driver's own calls take
// the output index instead.
const unsigned kLcdChannel = PWM_CHANNEL[PWM_INDEX_LCD_BACKLIGHT];

// The kick from 0 sleeps on the program's clock; here a sleep moves it.
class BacklightTest : public SimRootTest {
  protected:
    void SetUp() override {
        SimRootTest::SetUp();
        os_clock_use_virtual(1'000'000, true);
        // With the channels already exported, the driver has no export, period or enable to write,
        // only duty cycles.
        for (unsigned ch : PWM_CHANNEL)
            pre_export_channel(ch);
    }
    std::string fw_env() const { return read_file(root_path("/etc/fw_env")); }
    void set_fw_env(const std::string &text) { write_file(root_path("/etc/fw_env"), text); }
    // The EEPROM platform block of this root, with the given LCD level.
    static void eeprom_with_lcd_level(uint16_t level) {
        // The chip is opened first, then the platform block on it, and only then can the level be
        // stored.
        i2c_eeprom_init();
        eeprom_platform_common_init();
        eeprom_platform_common_setBacklightLevelEx(level);
    }
};

} // namespace

TEST_F(BacklightTest, switching_on_from_off_kicks_the_converter_at_full_for_a_millisecond) {
    // Done before the recorder is attached, so that whatever this call writes stays out of the
    // recording and the next call is a true switch from off.
    lcd_set_current_backlight_level(0);
    AttributeRecorder duty(pwm_file(kLcdChannel, "duty_cycle"));
    ASSERT_TRUE(duty.ok());
    uint64_t before = os_clock_now_us();
    lcd_set_current_backlight_level(6000);
    // No real time needs to pass: the driver's sleep moves the virtual clock by at least 1000 us.
    EXPECT_GE(os_clock_now_us() - before, 1000u);
    lcd_set_current_backlight_level(6000);
    lcd_set_current_backlight_level(2500);
    // The recorded writes run together without separators: 680000 for the kick, 6000 * 68 =
    // 408000, then 2500 * 68 = 170000.
    EXPECT_EQ(duty.stop(), "680000"
                           "408000"
                           "170000")
        << "full first, then the level; the same level again writes nothing; no kick between lit levels";
    EXPECT_EQ(lcd_get_current_backlight_level(), 2500);
}

TEST_F(BacklightTest, saved_level_comes_from_the_boot_environment_before_the_eeprom) {
    // 3620 can only come from the environment, as the EEPROM holds 4321, and it gives a duty of
    // 3620 * 68 = 246160 ns.
    RUN_IN_FRESH_PROCESS({
        eeprom_with_lcd_level(4321);
        set_fw_env("version=uboot_2019_04\nlcd_backlight_level=3620\n");
        FRESH_CHECK(lcd_get_saved_backlight_level() == 3620);
        lcd_backlight_init();
        FRESH_CHECK(lcd_get_current_backlight_level() == 3620);
        FRESH_CHECK(read_file(pwm_file(kLcdChannel, "duty_cycle")) == "246160");
        // Read once per process, then served from memory.
        set_fw_env("lcd_backlight_level=1000\n");
        FRESH_CHECK(lcd_get_saved_backlight_level() == 3620);
    });
}

TEST_F(BacklightTest, without_a_boot_variable_the_eeprom_level_is_the_saved_level) {
    RUN_IN_FRESH_PROCESS({
        eeprom_with_lcd_level(4321);
        FRESH_CHECK(lcd_get_saved_backlight_level() == 4321);
    });
}

TEST_F(BacklightTest, saving_writes_the_boot_environment_and_the_eeprom_together) {
    // The planted 7 shows that a save is compared with the level in memory, not with the file:
    // 5000 is already remembered, so the 7 stays.
    RUN_IN_FRESH_PROCESS({
        eeprom_with_lcd_level(10000);
        set_fw_env("lcd_backlight_level=0\n");
        FRESH_CHECK(lcd_get_saved_backlight_level() == 0);
        FRESH_CHECK(lcd_set_saved_backlight_level(5000) == 1);
        FRESH_CHECK(fw_env().find("lcd_backlight_level=5000\n") != std::string::npos);
        FRESH_CHECK(eeprom_platform_common_getBacklightLevelEx() == 5000);
        FRESH_CHECK(lcd_get_saved_backlight_level() == 5000);
        // A save of the saved level runs no tool and changes nothing.
        set_fw_env("lcd_backlight_level=7\n");
        FRESH_CHECK(lcd_set_saved_backlight_level(5000) == 1);
        FRESH_CHECK(fw_env() == "lcd_backlight_level=7\n");
    });
}

TEST_F(BacklightTest, a_first_save_of_0_is_not_mistaken_for_the_initial_level) {
    // Nothing reads the saved level before this save. If the driver's initial 0 counted as already
    // saved, both stores would keep their old contents and the EEPROM would still say 8000.
    RUN_IN_FRESH_PROCESS({
        eeprom_with_lcd_level(8000);
        FRESH_CHECK(lcd_set_saved_backlight_level(0) == 1);
        FRESH_CHECK(fw_env().find("lcd_backlight_level=0\n") != std::string::npos);
        FRESH_CHECK(eeprom_platform_common_getBacklightLevelEx() == 0);
    });
}

TEST_F(BacklightTest, a_save_the_environment_refuses_changes_nothing) {
    // A directory in place of the file makes the write fail even for root, which file permissions
    // would not. The refused save must leave both the remembered 3000 and the EEPROM's 8000, so
    // that no store holds a level the caller was told had failed.
    RUN_IN_FRESH_PROCESS({
        eeprom_with_lcd_level(8000);
        set_fw_env("lcd_backlight_level=3000\n");
        FRESH_CHECK(lcd_get_saved_backlight_level() == 3000);
        // An environment that cannot be written.
        unlink(root_path("/etc/fw_env").c_str());
        os_mkdirs(root_path("/etc/fw_env"));
        FRESH_CHECK(lcd_set_saved_backlight_level(6000) == 0);
        FRESH_CHECK(lcd_get_saved_backlight_level() == 3000);
        FRESH_CHECK(eeprom_platform_common_getBacklightLevelEx() == 8000);
    });
}

TEST_F(BacklightTest, keypad_level_is_the_one_stored_in_the_eeprom) {
    RUN_IN_FRESH_PROCESS({
        i2c_eeprom_init();
        eeprom_platform_common_init();
        FRESH_CHECK(keypad_get_saved_backlight_level() == eeprom_platform_common_getKeypadBacklightLevelEx());
        FRESH_CHECK(keypad_get_saved_backlight_level() == EEPROM_PLATFORM_COMMON_DEFAULT_KEYPAD_LEVEL);
    });
}

namespace {

// The chip of this root with a valid platform block holding a keypad level.
void chip_with_keypad_level(uint16_t keypad) {
    // The block is 128 bytes, with the two levels stored low byte first: a keypad level of 3000,
    // 0x0BB8, becomes B8 0B at bytes 6 and 7.
    std::string block(128, '\xFF');
    const uint16_t lcd = EEPROM_PLATFORM_COMMON_DEFAULT_LCD_LEVEL;
    for (int i = 0; i < 4; i++)
        block[i] = 0;
    block[4] = static_cast<char>(lcd);
    block[5] = static_cast<char>(lcd >> 8);
    block[6] = static_cast<char>(keypad);
    block[7] = static_cast<char>(keypad >> 8);
    // Taken after the fields are filled in, since it covers the first 124 bytes. The inverted CRC
    // follows them, also low byte first; a block changed later would need it computed again.
    uint16_t check =
        static_cast<uint16_t>(~crc16(0xFFFF, reinterpret_cast<const unsigned char *>(block.data()), 124));
    block[124] = static_cast<char>(check);
    block[125] = static_cast<char>(check >> 8);
    block[126] = block[127] = 0;
    // The block takes the last 128 bytes of a 512-byte image, at offset 384; the rest reads as
    // erased, 0xFF.
    write_file(os_path("/dev/i2c-0.eeprom"), std::string(384, '\xFF') + block);
}

// Product id 0x100: the touch model, which has no keypad backlight.
void identity_of_touch_model() {
    std::string id(16, '\0');
    id[5] = 0x01;
    write_file(os_path("/sys/uid/otp/id.bin"), id);
}

} // namespace

TEST_F(BacklightTest, keypad_start_up_lights_the_keys_at_the_stored_level) {
    const unsigned kKeypadChannel = PWM_CHANNEL[PWM_INDEX_KEYPAD_BACKLIGHT];
    struct Case {
        const char *name;
        uint16_t stored;
        bool touchModel;
        const char *duty; // what the keypad channel holds afterwards
    } cases[] = {
        {"a stored level is applied", 3000, false, "204000"},
        {"a level above full is clamped to full", 12000, false, "680000"},
        {"a stored 0 equals the level in force and writes nothing", 0, false, "untouched"},
        {"a model without a keypad backlight is left alone", 3000, true, "untouched"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Planted anew for each case, so that a duty left by an earlier one cannot be taken for
        // this one's.
        write_file(pwm_file(kKeypadChannel, "duty_cycle"), "untouched");
        // Each case needs a new process because keypad_init starts from the level in force, which
        // is 0 only at process start. The chip and the identity are written before the drivers
        // read them.
        RUN_IN_FRESH_PROCESS({
            chip_with_keypad_level(c.stored);
            if (c.touchModel)
                identity_of_touch_model();
            i2c_eeprom_init();
            eeprom_platform_common_init();
            FRESH_CHECK(keypad_init() == 1);
            FRESH_CHECK(read_file(pwm_file(kKeypadChannel, "duty_cycle")) == c.duty);
        });
    }
}
