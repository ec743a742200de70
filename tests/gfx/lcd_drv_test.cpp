/*
 * Tests how the LCD driver cycles through three framebuffer pages, looking at the result through a
 * second opener of the device or in its pixel file. After lcd_init, lcd_buffer gives the page to
 * draw on; lcd_swap shows that page, waits for the vertical blank and moves on to the next.
 * lcd_deinit goes back to page 0 and blanks it. The tests change the .info record to present
 * screens the driver must refuse, or a pan that fails.
 */
#include "vexor_test.h"

#include "lcd_drv.h"
#include "os/fbdev.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace vexor_test;

class LcdDrvTest : public SimRootTest {
  protected:
    void SetUp() override {
        SimRootTest::SetUp();
        // Vertical-blank waits move this clock instead of taking real time, so the tests can
        // measure them exactly.
        os_clock_use_virtual(1'000'000, true);
    }
    void TearDown() override {
        // Also runs after tests that have released the LCD themselves; a second release does
        // nothing.
        lcd_deinit();
        SimRootTest::TearDown();
    }
    // The pan offset the device shows, as another reader of it sees it.
    static unsigned shown_yoffset() {
        int fd = fbdev_open("/dev/fb0");
        fb_var_screeninfo var{};
        fbdev_get_vscreeninfo(fd, &var);
        fbdev_close(fd);
        return var.yoffset;
    }
};

TEST_F(LcdDrvTest, four_swaps_show_pages_0_1_2_0_one_vertical_blank_apart) {
    lcd_init();
    EXPECT_EQ(lcd_get_width(), 320);
    EXPECT_EQ(lcd_get_height(), 240);
    uint16_t *page0 = lcd_buffer();
    const long page = 320 * 240;
    // Each swap shows the page just drawn and hands out the one after it: the first shows offset 0
    // and gives page 1, the third shows 480 and gives page 0 again.
    const unsigned shown[4] = {0, 240, 480, 0};
    const long next[4] = {1, 2, 0, 1};
    uint64_t last = os_clock_now_us();
    for (int i = 0; i < 4; ++i) {
        lcd_swap();
        EXPECT_EQ(shown_yoffset(), shown[i]) << "swap " << i;
        EXPECT_EQ(lcd_buffer() - page0, next[i] * page) << "swap " << i;
        uint64_t now = os_clock_now_us();
        // The clock starts exactly on a blank, so even the first swap waits a full period.
        EXPECT_NEAR(static_cast<double>(now - last), 1e6 / 60, 1.0) << "swap " << i;
        last = now;
    }
}

TEST_F(LcdDrvTest, the_pages_are_the_three_screens_of_the_device) {
    lcd_init();
    lcd_buffer()[0] = 0x1111;
    lcd_swap();
    lcd_buffer()[0] = 0x2222;
    lcd_swap();
    // This is the last pixel of page 2, number 230399 of the file, so it checks the far end of the
    // mapping.
    lcd_buffer()[320 * 240 - 1] = 0x3333;
    lcd_deinit();
    std::string fb = read_file(root_path("/dev/fb0"));
    auto pixel = [&](long i) {
        // Puts the pixel together from its two bytes, low byte first.
        return static_cast<uint16_t>((uint8_t)fb[2 * i] | (uint8_t)fb[2 * i + 1] << 8);
    };
    EXPECT_EQ(pixel(0), 0) << "page 0 is blanked on release";
    EXPECT_EQ(pixel(320 * 240), 0x2222);
    EXPECT_EQ(pixel(3 * 320 * 240 - 1), 0x3333);
}

TEST_F(LcdDrvTest, release_shows_page_0_black_and_later_swaps_do_nothing) {
    lcd_init();
    // Two swaps leave pages 0 and 1 white and page 1 on show, so the release has to both move the
    // pan back and clear page 0.
    for (int i = 0; i < 2; ++i) {
        std::fill(lcd_buffer(), lcd_buffer() + 320 * 240, 0xFFFF);
        lcd_swap();
    }
    ASSERT_EQ(shown_yoffset(), 240u);
    lcd_deinit();
    EXPECT_EQ(shown_yoffset(), 0u);
    std::string fb = read_file(root_path("/dev/fb0"));
    EXPECT_EQ(fb.substr(0, 320 * 240 * 2), std::string(320 * 240 * 2, '\0'));
    EXPECT_EQ(static_cast<uint8_t>(fb[320 * 240 * 2]), 0xFF) << "only page 0 is blanked";
    // Only a wait would move the virtual clock, so an unchanged time shows that none took place.
    uint64_t before = os_clock_now_us();
    lcd_swap();
    lcd_deinit();
    EXPECT_EQ(os_clock_now_us(), before) << "no vertical-blank wait once released";
    EXPECT_EQ(shown_yoffset(), 0u);
}

TEST_F(LcdDrvTest, a_missing_framebuffer_ends_the_process_with_status_minus_1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_EQ(mkdir(root_path("/dev/fb0").c_str(), 0755), 0); // cannot be opened read-write
    // An exit status keeps only its low eight bits, so -1 arrives as 255.
    EXPECT_EXIT(lcd_init(), testing::ExitedWithCode(255), "");
}

TEST_F(LcdDrvTest, a_refused_pan_is_reported_and_the_pages_go_on) {
    // The device shrinks to two pages once mapped: showing the third is
    // refused.
    lcd_init();
    ASSERT_TRUE(
        write_file(root_path("/dev/fb0.info"),
                   "xres 320\nyres 240\nxres_virtual 320\nyres_virtual 480\nbits_per_pixel 16\nyoffset 0\n"));
    testing::internal::CaptureStdout();
    lcd_swap();
    lcd_swap();
    std::string quiet = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    // This swap asks for offset 480, but 480 + 240 is more than the 480 lines now recorded. The
    // driver reports it and still moves on, so the next swap shows page 0.
    lcd_swap();
    std::string refused = testing::internal::GetCapturedStdout();
    EXPECT_EQ(quiet, "");
    EXPECT_EQ(refused, "FBIOPAN_DISPLAY: failed!!\n");
    EXPECT_EQ(shown_yoffset(), 240u) << "page 1 stays on show";
    lcd_swap();
    EXPECT_EQ(shown_yoffset(), 0u);
}

// The record is written to fb0.info as it stands. Each one breaks a single requirement: 16 bits
// per pixel, three pages of lines, or at least 320 x 240.
struct ScreenCase {
    const char *name;
    const char *record;
};

TEST_F(LcdDrvTest, a_screen_that_cannot_hold_three_pages_is_refused_before_it_is_mapped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ScreenCase cases[] = {
        {"8 bits per pixel", "xres 320\nyres 240\nxres_virtual 320\nyres_virtual 720\nbits_per_pixel 8\n"},
        {"two pages", "xres 320\nyres 240\nxres_virtual 320\nyres_virtual 480\nbits_per_pixel 16\n"},
        {"smaller than the model", "xres 160\nyres 120\nxres_virtual 160\nyres_virtual 360\nbits_per_pixel 16\n"},
        {"32 bits per pixel", "xres 320\nyres 240\nxres_virtual 320\nyres_virtual 720\nbits_per_pixel 32\n"},
    };
    for (const ScreenCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file(root_path("/dev/fb0.info"), c.record));
        // Removes the pixel file of the previous geometry, so that the open starts from the new
        // record alone.
        unlink(root_path("/dev/fb0").c_str());
        // lcd_init ends only the child process, so the loop can go on to the next record.
        EXPECT_EXIT(lcd_init(), testing::ExitedWithCode(255), "");
    }
    // A screen with room to spare is taken.
    ASSERT_TRUE(write_file(root_path("/dev/fb0.info"),
                           "xres 320\nyres 240\nxres_virtual 320\nyres_virtual 960\nbits_per_pixel 16\n"));
    // 960 lines hold four pages; three are the minimum, not an exact demand.
    lcd_init();
    EXPECT_EQ(lcd_get_width(), 320);
}
