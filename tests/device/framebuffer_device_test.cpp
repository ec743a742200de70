// The LCD on the kernel's framebuffer (vfb, set to the panel's 320 x 240
// RGB565 with three pages of virtual height).
#include <gtest/gtest.h>

#include <set>

#include "device_fixture.h"
#include "fb_snapshot.h"
#include "os/fbdev.h"
#include "os/os_paths.h"

using namespace vexor_device;

namespace {

// The row of the page on show, through the framebuffer seam (device or
// simulator, as selected); -1 when unreadable.
int shown_row() {
    int fd = fbdev_open("/dev/fb0");
    if (fd < 0)
        return -1;
    fb_var_screeninfo var{};
    int r = fbdev_get_vscreeninfo(fd, &var);
    fbdev_close(fd);
    return r == 0 ? static_cast<int>(var.yoffset) : -1;
}

// The screen once two different pages have shown the same picture (the
// display has drawn and settled), from the device or a simulator root.
bool settled_screen(DisplayProcess &display, const char *root, FbSnapshot *out) {
    FbSnapshot last;
    int last_row = -1;
    return display.wait_until(
        [&] {
            os_set_sim_root(root);
            FbSnapshot now;
            int row = shown_row();
            bool read = fb_snapshot_read(&now, nullptr) == 0 && shown_row() == row;
            os_set_sim_root(nullptr);
            if (!read)
                return false;
            bool settled = row != last_row && last_row >= 0 && now.pixels == last.pixels;
            last = now;
            last_row = row;
            if (settled)
                *out = now;
            return settled;
        },
        30000);
}

TEST(FramebufferDevice, the_display_pans_through_the_three_pages) {
    Product product;
    ASSERT_TRUE(product.start()) << product.out() << product.err();
    std::set<int> offsets;
    bool all = product.process().wait_until(
        [&] {
            offsets.insert(fb_yoffset());
            return offsets.size() >= 3;
        },
        30000);
    EXPECT_TRUE(all);
    EXPECT_EQ(offsets, (std::set<int>{0, 240, 480}));
    EXPECT_EQ(product.stop(), 0);
    // Released: back on page 0.
    EXPECT_EQ(fb_yoffset(), 0);
}

TEST(FramebufferDevice, the_screen_matches_the_simulators_rendering_of_the_same_state) {
    Product product;
    ASSERT_TRUE(product.start()) << product.out() << product.err();
    FbSnapshot device;
    ASSERT_TRUE(settled_screen(product.process(), nullptr, &device));

    vexor_test::ScratchDir sim;
    DisplayProcess simulated(sim.path(), {{"WATCHDOG_OFF", "1"}});
    ASSERT_TRUE(simulated.start());
    ASSERT_TRUE(simulated.wait_for_output("CAN status:"));
    FbSnapshot expected;
    ASSERT_TRUE(settled_screen(simulated, sim.path().c_str(), &expected));

    ASSERT_EQ(device.width, 320u);
    ASSERT_EQ(device.height, 240u);
    ASSERT_EQ(expected.pixels.size(), device.pixels.size());
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < device.pixels.size(); ++i) {
        if (device.pixels[i] != expected.pixels[i] && differ++ == 0)
            first = i;
    }
    EXPECT_EQ(differ, 0u) << "first at x " << first % 320 << " y " << first / 320 << ": device " << std::hex
                          << device.pixels[first] << ", simulator " << expected.pixels[first];
    simulated.send_signal(SIGTERM);
    EXPECT_EQ(simulated.wait().status, 0);
    EXPECT_EQ(product.stop(), 0);
}

} // namespace
