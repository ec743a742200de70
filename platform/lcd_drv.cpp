#include "lcd_drv.h"

#include "lcd_backlight.h"
#include "os/fbdev.h"
#include "platform_sysinfo.h"
#include "touch_drv.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/fb.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr const char *kDevicePath = "/dev/fb0";
constexpr int kPageCount = 3;
constexpr unsigned kBitsPerPixel = 16;

// Atomic: lcd_swap looks at it before taking the lock.
std::atomic<int> m_handleFB{-1};
fb_var_screeninfo m_screenInfo;
int m_sizeFB = 0;
void *m_pFB = nullptr;
uint16_t *m_pBuffers[kPageCount] = {nullptr, nullptr, nullptr};
PLATFORM_INFO_T m_platformInfo;
int m_screenWidth = 0;
int m_screenHeight = 0;
pthread_mutex_t m_mutex = PTHREAD_MUTEX_INITIALIZER;
int m_curBufferIndex = 0;

// Without a display the process cannot run. The keypad reader is already
// running, so no static destructors may tear its state down under it.
[[noreturn]] void end_process(void) {
    fflush(nullptr);
    _exit(-1);
}

// The compositor writes three pages of the model's size at 16 bits a pixel
// through the mapping: a screen record that cannot hold them is refused
// before anything is mapped. The size is worked out in 64 bits and must
// fit the mapping's int.
bool screen_fits(const fb_var_screeninfo &v, const PLATFORM_INFO_T &model, int *size) {
    const uint64_t bytes = uint64_t(v.xres_virtual) * v.yres_virtual * (kBitsPerPixel / 8);
    const bool fits = v.bits_per_pixel == kBitsPerPixel && v.xres >= model.screenWidth &&
                      v.yres >= model.screenHeight && v.xres > 0 && v.yres > 0 && v.xres_virtual >= v.xres &&
                      uint64_t(v.yres_virtual) >= uint64_t(v.yres) * kPageCount && bytes <= uint64_t(INT_MAX);
    *size = fits ? static_cast<int>(bytes) : 0;
    return fits;
}

} // namespace

void lcd_init(int depth) {
    (void)depth;
    if (m_handleFB >= 0)
        return;
    int fd = fbdev_open(kDevicePath);
    if (fd < 0) {
        printf("LCD: Failed to open framebuffer device /dev/fb0 (%s)\n", strerror(errno));
        end_process();
    }
    memset(&m_screenInfo, 0, sizeof m_screenInfo);
    fbdev_get_vscreeninfo(fd, &m_screenInfo);
    m_screenInfo.yoffset = 0;
    fbdev_pan_display(fd, &m_screenInfo);

    // The model's size, not the device's: xres and yres only place the pages.
    GetPlatformInfo(&m_platformInfo);
    if (!screen_fits(m_screenInfo, m_platformInfo, &m_sizeFB)) {
        printf("LCD: Framebuffer /dev/fb0 cannot hold three %ux%u pages of 16 bits (%ux%u, virtual %ux%u, %u bits "
               "per pixel)\n",
               m_platformInfo.screenWidth, m_platformInfo.screenHeight, m_screenInfo.xres, m_screenInfo.yres,
               m_screenInfo.xres_virtual, m_screenInfo.yres_virtual, m_screenInfo.bits_per_pixel);
        fbdev_close(fd);
        end_process();
    }
    errno = 0;
    m_pFB = mmap(nullptr, static_cast<size_t>(m_sizeFB), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (m_pFB == MAP_FAILED) {
        printf("LCD: Could not mmap() framebuffer /dev/fb0 (%s)\n", strerror(errno));
        end_process();
    }
    const size_t page = static_cast<size_t>(m_screenInfo.xres) * m_screenInfo.yres;
    for (int i = 0; i < kPageCount; ++i)
        m_pBuffers[i] = static_cast<uint16_t *>(m_pFB) + page * i;
    m_curBufferIndex = 0;

    m_screenWidth = static_cast<int>(m_platformInfo.screenWidth);
    m_screenHeight = static_cast<int>(m_platformInfo.screenHeight);
    m_handleFB = fd;

    lcd_backlight_init();
    if (m_platformInfo.hasTouch)
        touch_init();
}

uint16_t *lcd_buffer(void) {
    return m_pBuffers[m_curBufferIndex];
}

void lcd_swap(void) {
    if (m_handleFB < 0)
        return;
    pthread_mutex_lock(&m_mutex);
    // Re-checked under the lock: the display may have been released while
    // this thread waited for it.
    if (m_handleFB >= 0) {
        if (fbdev_wait_for_vsync(m_handleFB) != 0)
            printf("FBIO_WAITFORVSYNC: failed!!\n");
        m_screenInfo.yoffset = static_cast<uint32_t>(m_curBufferIndex) * m_screenInfo.yres;
        m_curBufferIndex = (m_curBufferIndex + 1) % kPageCount;
        if (fbdev_pan_display(m_handleFB, &m_screenInfo) != 0)
            printf("FBIOPAN_DISPLAY: failed!!\n");
    }
    pthread_mutex_unlock(&m_mutex);
}

int lcd_get_width(void) {
    return m_screenWidth;
}
int lcd_get_height(void) {
    return m_screenHeight;
}

void lcd_deinit(void) {
    if (m_handleFB < 0)
        return;
    pthread_mutex_lock(&m_mutex);
    if (m_handleFB >= 0) {
        m_screenInfo.yoffset = 0;
        fbdev_pan_display(m_handleFB, &m_screenInfo);
        memset(m_pBuffers[0], 0,
               static_cast<size_t>(m_screenInfo.xres) * m_screenInfo.yres * sizeof(uint16_t));
        munmap(m_pFB, static_cast<size_t>(m_sizeFB));
        fbdev_close(m_handleFB);
        m_handleFB = -1;
    }
    pthread_mutex_unlock(&m_mutex);
}
