// The platform block in the board's EEPROM, on i2c-stub: two SMBus chips at
// the EEPROM's bus addresses behind /dev/i2c-0.
#include <gtest/gtest.h>

#include <unistd.h>

#include "device_fixture.h"

using namespace vexor_device;

namespace {

// The last 128 of the 512 bytes, which lie in the second chip (0x51) from offset 128.
constexpr unsigned BLOCK = 384;
constexpr unsigned BLOCK_SIZE = 128;
constexpr unsigned LCD_CHANNEL = 4;
constexpr unsigned KEYPAD_CHANNEL = 1;
// A level of 0..10000 on the 680000 ns period.
std::string duty(unsigned level) {
    // The multiplication comes first to keep precision, and in 64 bits because 680000 * 10000
    // exceeds 32. Level 3620 gives 246160 and level 5000 gives 340000.
    return std::to_string(680000ull * level / 10000);
}

PlatformBlock read_block() {
    std::vector<uint8_t> bytes;
    // A failed read is recorded but doesn't stop the test; the short result then decodes with
    // check_ok false.
    EXPECT_TRUE(eeprom_read(BLOCK, BLOCK_SIZE, &bytes));
    return decode_platform_block(bytes);
}

// The I2C modules loaded again with other chips (none: no bus at all); the
// rig's own chips come back at the end.
class I2cBus {
  public:
    explicit I2cBus(const std::string &chips) { load(chips); }
    ~I2cBus() { load("0x50,0x51"); }

  private:
    // A function of its own because ASSERT_EQ returns from the function it is in, which a
    // constructor doesn't allow. A failure therefore ends the load, not the test. The stub takes
    // its addresses only when loaded, so both modules are removed first. It keeps its contents in
    // memory, so a reload loses what was stored.
    static void load(const std::string &chips) {
        std::string out;
        ASSERT_EQ(run("/sbin/modprobe", {"-r", "i2c_dev", "i2c_stub"}, &out), 0) << out;
        if (chips.empty())
            return;
        ASSERT_EQ(run("/sbin/modprobe", {"i2c-stub", "chip_addr=" + chips}, &out), 0) << out;
        ASSERT_EQ(run("/sbin/modprobe", {"i2c-dev"}, &out), 0) << out;
    }
};

TEST(EepromDevice, a_blank_chip_gets_the_defaults_and_each_start_credits_its_time) {
    ASSERT_TRUE(eeprom_write(BLOCK, std::vector<uint8_t>(BLOCK_SIZE, 0xFF)));
    for (uint32_t start = 1; start <= 2; ++start) {
        Product product;
        ASSERT_TRUE(product.start()) << product.out() << product.err();
        EXPECT_EQ(product.stop(), 0) << product.err();
        EXPECT_EQ(product.err().find("ERROR: _i2c_eeprom"), std::string::npos) << product.err();
        // Read after the product has stopped, so the block is no longer changing.
        PlatformBlock b = read_block();
        EXPECT_TRUE(b.check_ok);
        // The first start credits 90 seconds to a blank block; the second must find that block
        // valid and add to it, giving 180.
        EXPECT_EQ(b.seconds, 90 * start);
        EXPECT_EQ(b.lcd_level, 10000);
        EXPECT_EQ(b.keypad_level, 0);
    }
    std::vector<uint8_t> reserved;
    // Bytes 8 to 123 lie between the levels and the check, and must still be blank after both
    // starts.
    ASSERT_TRUE(eeprom_read(BLOCK + 8, 116, &reserved));
    EXPECT_EQ(reserved, std::vector<uint8_t>(116, 0xFF));
}

TEST(EepromDevice, stored_backlight_levels_are_applied_at_start_and_kept) {
    // Both levels differ from the defaults of 10000 and 0, so seeing them on the PWM outputs shows
    // that the stored block was used.
    ASSERT_TRUE(eeprom_write(BLOCK, encode_platform_block(1000, 3620, 5000)));
    // Created before the product starts, so that values written during its start-up are caught.
    PwmWatch lcd(LCD_CHANNEL), keypad(KEYPAD_CHANNEL);
    Product product;
    ASSERT_TRUE(product.start()) << product.out() << product.err();
    EXPECT_TRUE(product.process().wait_until(
        [&] { return lcd.current() == duty(3620) && keypad.current() == duty(5000); }, 20000))
        << lcd.current() << " " << keypad.current();
    EXPECT_EQ(product.stop(), 0);
    PlatformBlock b = read_block();
    EXPECT_TRUE(b.check_ok);
    // The stored 1000 seconds plus the 90 credited for this start.
    EXPECT_EQ(b.seconds, 1090u);
    EXPECT_EQ(b.lcd_level, 3620);
    EXPECT_EQ(b.keypad_level, 5000);
}

TEST(EepromDevice, without_the_chip_the_display_runs_on_the_defaults) {
    struct Case {
        const char *chips;
        bool messages; // transfers were tried and failed
    } const cases[] = {
        {"0x52", true}, // a bus, but nothing answers at the EEPROM's addresses
        {"", false},    // no /dev/i2c-0 at all
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chips);
        // Declared before the product so that it is destroyed after it: the modules are swapped
        // back only once the display is gone.
        I2cBus bus(c.chips);
        EXPECT_EQ(access("/dev/i2c-0", F_OK) == 0, c.chips[0] != '\0');
        PwmWatch lcd(LCD_CHANNEL);
        Product product;
        ASSERT_TRUE(product.start()) << product.out() << product.err();
        // The default level of 10000 is the full period, 680000 ns.
        EXPECT_TRUE(product.process().wait_until([&] { return lcd.current() == duty(10000); }, 20000))
            << lcd.current();
        EXPECT_EQ(product.stop(), 0);
        const std::string err = product.err();
        bool read_failed = err.find("ERROR: _i2c_eeprom_read_byte() - ") != std::string::npos;
        bool write_failed = err.find("ERROR: _i2c_eeprom_write_byte() - ") != std::string::npos;
        // With a bus but no chip both reads and writes must complain; without the device file
        // neither may.
        EXPECT_EQ(read_failed, c.messages) << err;
        EXPECT_EQ(write_failed, c.messages) << err;
    }
}

} // namespace
