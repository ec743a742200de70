#include "os/fbdev_backend.h"
#include "os/fbdev.h"

#include "os/os_clock.h"
#include "os/os_file.h"
#include "os/os_paths.h"
#include "platform_sysinfo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The panel when the model is unknown; a root may describe another one in
// its record.
constexpr unsigned kDefaultXres = 320;
constexpr unsigned kDefaultYres = 240;
constexpr unsigned kPages = 3;
constexpr unsigned kBitsPerPixel = 16;
// Beyond any panel: a record past these (negative numbers read as huge
// ones) describes no device, and its size would not even fit the arithmetic.
constexpr unsigned kMaxDimension = 16384;
constexpr unsigned kMaxBitsPerPixel = 32;

struct SIM_RECORD_T {
    unsigned xres, yres, xres_virtual, yres_virtual, bits_per_pixel, yoffset;
};

std::mutex m_mutex;
std::map<int, std::string> m_infoPaths; // open descriptor -> its side record

std::string info_path_of(const std::string &device) {
    return device + ".info";
}

// The record's text: every number at a fixed width, so that a pan rewrites
// it in place at the same length.
std::string record_text(const SIM_RECORD_T &rec) {
    char text[256];
    int n = snprintf(text, sizeof text,
                     "xres %10u\nyres %10u\nxres_virtual %10u\nyres_virtual %10u\nbits_per_pixel %10u\nyoffset %10u\n",
                     rec.xres, rec.yres, rec.xres_virtual, rec.yres_virtual, rec.bits_per_pixel, rec.yoffset);
    return std::string(text, static_cast<size_t>(n));
}

// The whole file through an open descriptor, or false.
bool read_text(int fd, std::string *out) {
    char buf[1024];
    ssize_t n;
    while ((n = pread(fd, buf, sizeof buf, 0)) < 0 && errno == EINTR) {
    }
    if (n < 0)
        return false;
    out->assign(buf, static_cast<size_t>(n));
    return true;
}

// The record behind an open descriptor. A pan rewrites it in place: two
// reads that agree are a whole one.
int read_record(int fd, SIM_RECORD_T *rec) {
    std::string text, again;
    if (!read_text(fd, &text))
        return -1;
    for (int i = 0; i < 5 && read_text(fd, &again) && again != text; i++)
        text = again;
    *rec = {};
    char key[32];
    unsigned value;
    int used = 0;
    for (const char *at = text.c_str(); sscanf(at, "%31s %u%n", key, &value, &used) == 2; at += used) {
        if (strcmp(key, "xres") == 0)
            rec->xres = value;
        else if (strcmp(key, "yres") == 0)
            rec->yres = value;
        else if (strcmp(key, "xres_virtual") == 0)
            rec->xres_virtual = value;
        else if (strcmp(key, "yres_virtual") == 0)
            rec->yres_virtual = value;
        else if (strcmp(key, "bits_per_pixel") == 0)
            rec->bits_per_pixel = value;
        else if (strcmp(key, "yoffset") == 0)
            rec->yoffset = value;
    }
    if (rec->xres == 0 || rec->yres == 0 || rec->bits_per_pixel == 0 || rec->bits_per_pixel % 8 != 0 ||
        rec->bits_per_pixel > kMaxBitsPerPixel || rec->xres > kMaxDimension || rec->yres > kMaxDimension ||
        rec->xres_virtual > kMaxDimension || rec->yres_virtual > kMaxDimension) {
        errno = EINVAL;
        return -1;
    }
    if (rec->xres_virtual < rec->xres)
        rec->xres_virtual = rec->xres;
    if (rec->yres_virtual < rec->yres)
        rec->yres_virtual = rec->yres;
    return 0;
}

int read_record(const std::string &path, SIM_RECORD_T *rec) {
    int fd = os_file_open(path, O_RDONLY);
    if (fd < 0)
        return -1;
    int r = read_record(fd, rec);
    close(fd);
    return r;
}

// Replaces the record through a rename, so a viewer never reads half of it.
int write_record(const std::string &path, const SIM_RECORD_T &rec) {
    std::string tmp = path + ".tmp";
    const std::string text = record_text(rec);
    FILE *f = fopen(tmp.c_str(), "w");
    if (f == nullptr)
        return -1;
    fwrite(text.data(), 1, text.size(), f);
    if (fclose(f) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return -1;
    }
    return 0;
}

// A pan changes one number every frame: rewritten in place through the
// descriptor it was read from, at the same length, rather than by a new
// file and a rename, which the file system makes wait for the disk.
// Readers take two agreeing reads.
int update_record(int fd, const std::string &path, const SIM_RECORD_T &rec) {
    const std::string text = record_text(rec);
    struct stat st;
    bool done = fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) == text.size() &&
                pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    return done ? 0 : write_record(path, rec);
}

// A missing device appears at its full size in one step, so that a viewer
// never finds it shorter than its record says.
int create_device(const std::string &device, off_t size) {
    struct stat st;
    if (stat(device.c_str(), &st) == 0)
        return 0;
    std::string tmp = device + ".new." + std::to_string(getpid());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    const bool sized = ftruncate(fd, size) == 0;
    close(fd);
    // link, not rename: a device another process made meanwhile is kept.
    const bool placed = sized && (link(tmp.c_str(), device.c_str()) == 0 || errno == EEXIST);
    unlink(tmp.c_str());
    return placed ? 0 : -1;
}

int sim_open(const char *path) {
    std::string device = os_path(path);
    std::string info = info_path_of(device);
    SIM_RECORD_T rec;
    if (read_record(info, &rec) != 0) {
        // A record that is there but describes no device is refused, not
        // replaced: the tester put it there.
        if (errno != ENOENT)
            return -1;
        // A new device is set up for the model's panel, as the board's is:
        // the compositor draws at the model's size.
        PLATFORM_INFO_T model{};
        GetPlatformInfo(&model);
        const unsigned w = model.screenWidth != 0 ? model.screenWidth : kDefaultXres;
        const unsigned h = model.screenHeight != 0 ? model.screenHeight : kDefaultYres;
        rec = {w, h, w, h * kPages, kBitsPerPixel, 0};
        if (write_record(info, rec) != 0)
            return -1;
    }
    // The whole virtual screen must be backed, or touching a page through the
    // mapping would fault.
    off_t need = static_cast<off_t>(rec.xres_virtual) * rec.yres_virtual * (rec.bits_per_pixel / 8);
    if (create_device(device, need) != 0)
        return -1;
    int fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || (st.st_size < need && ftruncate(fd, need) != 0)) {
        int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_infoPaths[fd] = info;
    return fd;
}

int sim_close(int fd) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_infoPaths.erase(fd);
    }
    return close(fd);
}

int info_of(int fd, std::string *path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_infoPaths.find(fd);
    if (it == m_infoPaths.end()) {
        errno = EBADF;
        return -1;
    }
    *path = it->second;
    return 0;
}

int sim_get_vscreeninfo(int fd, fb_var_screeninfo *info) {
    std::string path;
    SIM_RECORD_T rec;
    if (info == nullptr) {
        errno = EFAULT;
        return -1;
    }
    if (info_of(fd, &path) != 0 || read_record(path, &rec) != 0)
        return -1;
    *info = {};
    info->xres = rec.xres;
    info->yres = rec.yres;
    info->xres_virtual = rec.xres_virtual;
    info->yres_virtual = rec.yres_virtual;
    info->bits_per_pixel = rec.bits_per_pixel;
    info->yoffset = rec.yoffset;
    info->red = {11, 5, 0};
    info->green = {5, 6, 0};
    info->blue = {0, 5, 0};
    return 0;
}

int sim_get_fscreeninfo(int fd, fb_fix_screeninfo *info) {
    std::string path;
    SIM_RECORD_T rec;
    if (info == nullptr) {
        errno = EFAULT;
        return -1;
    }
    if (info_of(fd, &path) != 0 || read_record(path, &rec) != 0)
        return -1;
    *info = {};
    snprintf(info->id, sizeof info->id, "vexor-sim");
    info->line_length = rec.xres_virtual * (rec.bits_per_pixel / 8);
    info->smem_len = info->line_length * rec.yres_virtual;
    info->type = FB_TYPE_PACKED_PIXELS;
    info->visual = FB_VISUAL_TRUECOLOR;
    info->ypanstep = 1;
    return 0;
}

int sim_pan_display(int fd, const fb_var_screeninfo *info) {
    std::string path;
    SIM_RECORD_T rec;
    if (info == nullptr) {
        errno = EFAULT;
        return -1;
    }
    if (info_of(fd, &path) != 0)
        return -1;
    int rfd = os_file_open(path, O_RDWR);
    if (rfd < 0) // not writable in place: read here, replaced by a rename
        rfd = os_file_open(path, O_RDONLY);
    if (rfd < 0)
        return -1;
    int r = read_record(rfd, &rec);
    // The kernel refuses an offset that would scan out rows past the memory.
    if (r == 0 && info->yoffset > rec.yres_virtual - rec.yres) {
        errno = EINVAL;
        r = -1;
    }
    if (r == 0) {
        rec.yoffset = info->yoffset;
        r = update_record(rfd, path, rec);
    }
    int e = errno;
    close(rfd);
    errno = e;
    return r;
}

int sim_wait_for_vsync(int fd) {
    std::string path;
    if (info_of(fd, &path) != 0)
        return -1;
    // Vertical blanks fall on whole multiples of the refresh period of the
    // program's clock; the wait always ends at the next one, never the
    // current instant, like a real panel.
    uint64_t now = os_clock_now_us();
    uint64_t blank = now * FBDEV_SIM_REFRESH_HZ / 1000000u + 1;
    uint64_t next = (blank * 1000000u + FBDEV_SIM_REFRESH_HZ - 1) / FBDEV_SIM_REFRESH_HZ;
    os_clock_sleep_us(next - now);
    return 0;
}

} // namespace

const FBDEV_OPS_T fbdev_sim_ops = {
    sim_open, sim_close, sim_get_vscreeninfo, sim_get_fscreeninfo, sim_pan_display, sim_wait_for_vsync};
