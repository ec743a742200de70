// vexor-screenshot: saves the framebuffer page on show as a PNG file.

#include "os/fbdev.h"
#include "os/os_paths.h"
#include "png_image.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>

namespace {

void usage(FILE *out) {
    fprintf(out, "Usage: vexor-screenshot [--root DIR] OUT.png\n"
                 "Saves the framebuffer page the display shows as a PNG image.\n"
                 "\n"
                 "  --root DIR  the simulator root (default $VEXOR_SIM_ROOT); without one the\n"
                 "              device's own /dev/fb0 is read\n"
                 "\n"
                 "Examples:\n"
                 "  vexor-screenshot --root /tmp/boat drive.png\n"
                 "  VEXOR_SIM_ROOT=/tmp/boat vexor-screenshot /tmp/now.png\n");
}

} // namespace

int main(int argc, char **argv) {
    const char *root = getenv("VEXOR_SIM_ROOT");
    const char *out = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            usage(stdout);
            return 0;
        } else if (a == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (out == nullptr && a.rfind("--", 0) != 0) {
            out = argv[i];
        } else {
            usage(stderr);
            return 2;
        }
    }
    if (out == nullptr) {
        usage(stderr);
        return 2;
    }
    os_set_sim_root(root);
    const std::string device = os_path("/dev/fb0");
    struct stat st;
    if (os_is_simulated() && stat(device.c_str(), &st) != 0) {
        // Opening would make a blank device; there is nothing to save yet.
        fprintf(stderr, "vexor-screenshot: no framebuffer at %s (has the display run?)\n", device.c_str());
        return 1;
    }
    int fd = fbdev_open("/dev/fb0");
    if (fd < 0) {
        fprintf(stderr, "vexor-screenshot: cannot open %s: %s\n", device.c_str(), strerror(errno));
        return 1;
    }
    fb_var_screeninfo var;
    fb_fix_screeninfo fix;
    if (fbdev_get_vscreeninfo(fd, &var) != 0 || fbdev_get_fscreeninfo(fd, &fix) != 0) {
        fprintf(stderr, "vexor-screenshot: cannot read the screen information of %s: %s\n", device.c_str(),
                strerror(errno));
        fbdev_close(fd);
        return 1;
    }
    if (var.bits_per_pixel != 16 || var.yoffset + var.yres > var.yres_virtual ||
        fix.line_length < var.xres * 2) {
        fprintf(stderr, "vexor-screenshot: %s is not an RGB565 screen this tool can read\n", device.c_str());
        fbdev_close(fd);
        return 1;
    }
    const size_t size = static_cast<size_t>(fix.line_length) * var.yres_virtual;
    void *map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        fprintf(stderr, "vexor-screenshot: cannot map %s: %s\n", device.c_str(), strerror(errno));
        fbdev_close(fd);
        return 1;
    }
    const uint16_t *shown =
        static_cast<const uint16_t *>(map) + static_cast<size_t>(var.yoffset) * (fix.line_length / 2);
    int rc = png_write_rgb565(out, shown, var.xres, var.yres, fix.line_length / 2);
    if (rc != 0)
        fprintf(stderr, "vexor-screenshot: cannot write %s: %s\n", out, strerror(errno));
    munmap(map, size);
    fbdev_close(fd);
    return rc == 0 ? 0 : 1;
}
