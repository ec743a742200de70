/*
 * Tests the simulated framebuffer through its calls, its memory mapping and the files behind it.
 * Opening a device reads the geometry from its .info record and provides a pixel file of matching
 * size; the pan offset is kept where a second opener can read it. Calls return 0 or a descriptor
 * on success, and -1 with errno set when the geometry or the pan is impossible.
 */
#include "vexor_test.h"

#include "os/fbdev.h"

#include <cerrno>
#include <cstdint>
#include <sys/mman.h>

using namespace vexor_test;

class FbdevSimTest : public SimRootTest {
  protected:
    void SetUp() override {
        SimRootTest::SetUp();
        m_fd = fbdev_open("/dev/fb0");
        ASSERT_GE(m_fd, 0);
    }
    void TearDown() override {
        if (m_fd >= 0)
            fbdev_close(m_fd);
        SimRootTest::TearDown();
    }
    // -1 means there is nothing to close. Tests that close the device themselves set it back, so
    // TearDown doesn't close the descriptor twice.
    int m_fd = -1;
};

TEST_F(FbdevSimTest, a_fresh_device_is_a_320_by_240_panel_with_three_pages_on_page_0) {
    fb_var_screeninfo var;
    fb_fix_screeninfo fix;
    ASSERT_EQ(fbdev_get_vscreeninfo(m_fd, &var), 0);
    ASSERT_EQ(fbdev_get_fscreeninfo(m_fd, &fix), 0);
    EXPECT_EQ(var.xres, 320u);
    EXPECT_EQ(var.yres, 240u);
    EXPECT_EQ(var.yres_virtual, 720u);
    EXPECT_EQ(var.bits_per_pixel, 16u);
    EXPECT_EQ(var.yoffset, 0u);
    // 320 pixels of 2 bytes make a line of 640 bytes; 720 lines, three pages of 240, make 460800
    // bytes.
    EXPECT_EQ(fix.line_length, 640u);
    EXPECT_EQ(fix.smem_len, 320u * 720u * 2u);
    EXPECT_EQ(read_file(root_path("/dev/fb0")).size(), 320u * 720u * 2u);
}

TEST_F(FbdevSimTest, pixels_written_through_the_mapping_reach_the_device_file_and_the_pan_is_recorded) {
    size_t size = 320u * 720u * 2u;
    // The mapping must be shared: writes to a private one would never reach the file.
    void *map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    ASSERT_NE(map, MAP_FAILED);
    uint16_t *pixels = static_cast<uint16_t *>(map);
    pixels[320 * 240] = 0xF800; // first pixel of page 1
    ASSERT_EQ(msync(map, size, MS_SYNC), 0);
    munmap(map, size);

    std::string file = read_file(root_path("/dev/fb0"));
    // The low byte is stored first, so 0xF800 reads as 00 F8, starting at byte 153600.
    EXPECT_EQ(static_cast<unsigned char>(file[320 * 240 * 2]), 0x00);
    EXPECT_EQ(static_cast<unsigned char>(file[320 * 240 * 2 + 1]), 0xF8);

    fb_var_screeninfo var;
    // Reads the current geometry first, so that the pan request differs from it only in yoffset.
    ASSERT_EQ(fbdev_get_vscreeninfo(m_fd, &var), 0);
    var.yoffset = 240;
    ASSERT_EQ(fbdev_pan_display(m_fd, &var), 0);
    // A second opener (the screenshot tool) sees the page on show.
    int other = fbdev_open("/dev/fb0");
    ASSERT_GE(other, 0);
    fb_var_screeninfo seen;
    ASSERT_EQ(fbdev_get_vscreeninfo(other, &seen), 0);
    EXPECT_EQ(seen.yoffset, 240u);
    fbdev_close(other);
}

TEST_F(FbdevSimTest, a_pan_past_the_virtual_screen_is_refused) {
    fb_var_screeninfo var;
    ASSERT_EQ(fbdev_get_vscreeninfo(m_fd, &var), 0);
    // The 240 visible lines must fit in the 720 virtual ones, so 480 is the last offset allowed.
    var.yoffset = 481;
    errno = 0;
    EXPECT_EQ(fbdev_pan_display(m_fd, &var), -1);
    EXPECT_EQ(errno, EINVAL);
    var.yoffset = 480;
    EXPECT_EQ(fbdev_pan_display(m_fd, &var), 0);
}

TEST_F(FbdevSimTest, the_vertical_blank_wait_ends_on_the_next_60_hz_blank) {
    os_clock_use_virtual(1'000'000, true);
    uint64_t before = os_clock_now_us();
    ASSERT_EQ(fbdev_wait_for_vsync(m_fd), 0);
    uint64_t first = os_clock_now_us();
    ASSERT_EQ(fbdev_wait_for_vsync(m_fd), 0);
    uint64_t second = os_clock_now_us();
    // 1 s is itself a blank (60 per second), so the wait goes to the next one.
    EXPECT_EQ(first - before, 16667u);
    EXPECT_NEAR(static_cast<double>(second - first), 1e6 / 60, 1.0);
}

TEST_F(FbdevSimTest, a_root_describing_another_panel_is_honoured) {
    fbdev_close(m_fd);
    m_fd = -1;
    ASSERT_TRUE(write_file(
        root_path("/dev/fb1.info"),
        "xres 800\nyres 480\nxres_virtual 800\nyres_virtual 1440\nbits_per_pixel 16\nyoffset 0\n"));
    // The record is in place before the open, which then makes a pixel file of 800 * 1440 * 2 =
    // 2304000 bytes.
    int fd = fbdev_open("/dev/fb1");
    ASSERT_GE(fd, 0);
    fb_var_screeninfo var;
    ASSERT_EQ(fbdev_get_vscreeninfo(fd, &var), 0);
    EXPECT_EQ(var.xres, 800u);
    EXPECT_EQ(read_file(root_path("/dev/fb1")).size(), 800u * 1440u * 2u);
    fbdev_close(fd);
}

TEST_F(FbdevSimTest, a_record_of_no_possible_panel_is_refused_and_kept) {
    fbdev_close(m_fd);
    m_fd = -1;
    // Negative numbers read as huge ones; their product would overflow.
    const std::string huge = "xres 4294967295\nyres 4294967295\nxres_virtual 4294967295\nyres_virtual "
                             "4294967295\nbits_per_pixel 4294967288\nyoffset 0\n";
    // As signed 32-bit numbers these are -1 and, for the depth, -8.
    ASSERT_TRUE(write_file(root_path("/dev/fb1.info"), huge));
    errno = 0;
    EXPECT_EQ(fbdev_open("/dev/fb1"), -1);
    EXPECT_EQ(errno, EINVAL);
    // A refused open must neither rewrite the record nor leave a pixel file behind.
    EXPECT_EQ(read_file(root_path("/dev/fb1.info")), huge);
    EXPECT_FALSE(file_exists(root_path("/dev/fb1")));
}
