/*
 * Copies the visible framebuffer page into a tightly packed pixel buffer and, in the simulator,
 * reports when a new page was shown. fb_snapshot_read() opens, checks, maps, copies and closes in
 * one call. The watch is independent of it: the caller keeps the descriptor from
 * fb_snapshot_watch(), waits on it and drains it with fb_snapshot_shown().
 */
#include "fb_snapshot.h"

#include "os/fbdev.h"
#include "os/os_paths.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *DEVICE = "/dev/fb0";

int fail(std::string *why, const std::string &text) {
    if (why != nullptr)
        *why = text;
    return -1;
}

} // namespace

int fb_snapshot_read(FbSnapshot *out, std::string *why) {
    const std::string device = os_path(DEVICE);
    struct stat st;
    if (os_is_simulated() && stat(device.c_str(), &st) != 0)
        return fail(why, "no framebuffer at " + device + " (has the display run?)");
    int fd = fbdev_open(DEVICE);
    if (fd < 0)
        return fail(why, "cannot open " + device + ": " + strerror(errno));
    fb_var_screeninfo var;
    fb_fix_screeninfo fix;
    if (fbdev_get_vscreeninfo(fd, &var) != 0 || fbdev_get_fscreeninfo(fd, &fix) != 0) {
        // Taken before the close, which may change errno.
        std::string reason = strerror(errno);
        fbdev_close(fd);
        return fail(why, "cannot read the screen information of " + device + ": " + reason);
    }
    // These checks keep the copy below inside the mapping: the page must end within the virtual
    // height, and a row must hold xres pixels of 2 bytes.
    if (var.bits_per_pixel != 16 || var.xres == 0 || var.yres == 0 ||
        var.yoffset + var.yres > var.yres_virtual || fix.line_length < var.xres * 2) {
        fbdev_close(fd);
        return fail(why, device + " is not an RGB565 screen this tool can read");
    }
    // Covers the whole virtual height, because the page on show may start at any yoffset.
    const size_t size = static_cast<size_t>(fix.line_length) * var.yres_virtual;
    // A device file shorter than its record says would fault on access.
    if (os_is_simulated() && (fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) < size)) {
        fbdev_close(fd);
        return fail(why, device + " is shorter than its screen information says");
    }
    void *map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        std::string reason = strerror(errno);
        fbdev_close(fd);
        return fail(why, "cannot map " + device + ": " + reason);
    }
    // line_length is in bytes, the stride in pixels: 640 bytes give 320, and a yoffset of 240 then
    // starts the page at pixel 76800. Padding at the row ends is left out of the copy.
    const unsigned stride = fix.line_length / 2;
    const uint16_t *shown = static_cast<const uint16_t *>(map) + static_cast<size_t>(var.yoffset) * stride;
    out->width = var.xres;
    out->height = var.yres;
    out->pixels.resize(static_cast<size_t>(var.xres) * var.yres);
    for (unsigned y = 0; y < var.yres; ++y)
        memcpy(&out->pixels[static_cast<size_t>(y) * var.xres], shown + static_cast<size_t>(y) * stride,
               var.xres * sizeof(uint16_t));
    munmap(map, size);
    fbdev_close(fd);
    return 0;
}

int fb_snapshot_watch() {
    if (!os_is_simulated())
        return -1;
    // Non-blocking, so that the read loop in fb_snapshot_shown() ends once the queue is empty.
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The folder, not the record: the record may not exist yet, or be made anew.
    if (fd >= 0 && inotify_add_watch(fd, os_path("/dev").c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

bool fb_snapshot_shown(int watch) {
    // Events from a watched folder carry the bare file name, here fb0.info.
    const std::string record = std::string(DEVICE).substr(std::string(DEVICE).rfind('/') + 1) + ".info";
    bool shown = false;
    alignas(inotify_event) char buf[4096];
    ssize_t n;
    // Reads on after a match, since events left in the queue would keep the descriptor readable.
    while (watch >= 0 && (n = read(watch, buf, sizeof buf)) > 0) {
        for (char *p = buf; p < buf + n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(p);
            shown = shown || (e->len > 0 && record == e->name);
            p += sizeof(inotify_event) + e->len;
        }
    }
    return shown;
}
