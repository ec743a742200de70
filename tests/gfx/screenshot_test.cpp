/*
 * Runs the vexor-screenshot program on a simulated display and decodes the PNG it writes. The test
 * draws 16-bit pages through the LCD driver inside a scratch root, hands that root to the tool
 * with --root and reads the image back through libpng. The tool is a separate process, so the page
 * must be swapped into view before it starts.
 */
#include "display_process.h"
#include "vexor_test.h"

#include "lcd_drv.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <png.h>

using namespace vexor_test;

namespace {

// The RGB rows of a PNG written by the tool, read by libpng (which checks
// every chunk on the way).
bool decode(const std::string &png, unsigned *w, unsigned *h, std::vector<uint8_t> *rgb) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return false;
    // Set between the two read calls: the first fills in the header, and the format then decides
    // both the conversion and the buffer size. RGB takes three bytes a pixel, 230400 for 320 by
    // 240.
    image.format = PNG_FORMAT_RGB;
    rgb->resize(PNG_IMAGE_SIZE(image));
    *w = image.width;
    *h = image.height;
    const bool ok = png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

} // namespace

class ScreenshotTest : public SimRootTest {
  protected:
    void SetUp() override {
        SimRootTest::SetUp();
        os_clock_use_virtual(1'000'000, true);
    }
    void TearDown() override {
        lcd_deinit();
        SimRootTest::TearDown();
    }
    // Gives the status of the shell command, which the tests compare with 0 and nothing else.
    int shoot(const std::string &args) {
        return system(
            (vexor_test::shell_command(std::string(VEXOR_BIN_DIR) + "/vexor-screenshot") + " --root " + m_root.path() + " " + args).c_str());
    }
};

TEST_F(ScreenshotTest, saves_the_page_on_show_in_full_colour) {
    lcd_init();
    lcd_swap(); // page 0 shown, page 1 next
    uint16_t *page1 = lcd_buffer();
    std::fill(page1, page1 + 320 * 240, 0xF800); // red
    // Marking the first and last pixels would reveal a flipped or shifted image. Full 5- and 6-bit
    // channels must widen to 255.
    page1[0] = 0xFFFF;
    page1[320 * 240 - 1] = 0x07E0;
    lcd_swap();
    std::fill(lcd_buffer(), lcd_buffer() + 320 * 240, 0x001F); // drawn, not shown

    const std::string out = m_root.file("shot.png");
    ASSERT_EQ(shoot(out), 0);
    unsigned w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(decode(read_file(out), &w, &h, &rgb));
    ASSERT_EQ(w, 320u);
    ASSERT_EQ(h, 240u);
    auto at = [&](unsigned x, unsigned y) {
        const uint8_t *p = &rgb[(y * w + x) * 3];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(0, 0), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(at(1, 0), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(at(160, 120), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(at(319, 239), (std::vector<int>{0, 255, 0}));
}

TEST_F(ScreenshotTest, a_root_without_a_display_or_a_missing_argument_is_an_error) {
    EXPECT_NE(shoot(m_root.file("x.png") + " 2>/dev/null"), 0);
    EXPECT_FALSE(file_exists(m_root.file("x.png")));
    EXPECT_FALSE(file_exists(root_path("/dev/fb0"))) << "no blank device is made";
    EXPECT_NE(shoot("2>/dev/null"), 0);
}
