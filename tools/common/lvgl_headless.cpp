/*
 * Runs LVGL with a flush callback that keeps frames in memory instead of sending them to a screen.
 * init() comes first, then widgets are built, run_ms() moves time on and render() forces a frame.
 * The state is file-wide, so it serves one display.
 */
#include "lvgl_headless.h"

namespace lvgl_headless {
namespace {

lv_disp_draw_buf_t m_draw_buf;
lv_disp_drv_t m_disp_drv;
lv_color_t m_buf1[width * height];
lv_color_t m_buf2[width * height];
const lv_color_t *m_last = nullptr;
uint32_t m_flushes = 0;

void flush(lv_disp_drv_t *drv, const lv_area_t *area, lv_color_t *pixels) {
    // Full refresh: every flush is the whole frame.
    (void)area;
    // Keeps a pointer into the draw buffer, not a copy, so later drawing overwrites the frame.
    m_last = pixels;
    m_flushes++;
    lv_disp_flush_ready(drv);
}

} // namespace

void init() {
    lv_init();
    m_last = nullptr;
    m_flushes = 0;
    lv_disp_draw_buf_init(&m_draw_buf, m_buf1, m_buf2, width * height);
    lv_disp_drv_init(&m_disp_drv);
    m_disp_drv.hor_res = width;
    m_disp_drv.ver_res = height;
    m_disp_drv.flush_cb = flush;
    m_disp_drv.draw_buf = &m_draw_buf;
    m_disp_drv.full_refresh = 1;
    lv_disp_drv_register(&m_disp_drv);
}

void deinit() {
    // LVGL 8.3 has lv_deinit only with its own heap.
#if !LV_MEM_CUSTOM || LV_ENABLE_GC
    lv_deinit();
#endif
    m_last = nullptr;
}

void run_ms(uint32_t ms) {
    // Rounds up to whole steps: 25 ms advances the tick by 30.
    for (uint32_t t = 0; t < ms; t += 10) {
        lv_tick_inc(10);
        lv_timer_handler();
    }
}

const uint16_t *render() {
    lv_obj_invalidate(lv_scr_act());
    lv_refr_now(nullptr);
    return last_frame();
}

const uint16_t *last_frame() {
    return reinterpret_cast<const uint16_t *>(m_last);
}
uint32_t flush_count() {
    return m_flushes;
}

} // namespace lvgl_headless
