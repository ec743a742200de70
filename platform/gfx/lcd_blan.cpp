/*
 * Fills the screen-sized start of a layer with one colour and has the whole screen composed again.
 */
#include "gfx/lcd_blan.h"

#include "gfx/dirtyrect.h"
#include "gfx/layer_merger.h"
#include "lcd_drv.h"

#include <cstring>

void fill_lcd_screen(uint16_t colour, int layer) {
    const int w = lcd_get_width();
    const int h = lcd_get_height();
    DirtyRectAdd(0, 0, w - 1, h - 1);
    uint16_t *dst = layer == 1 ? Layer1Buffer : Layer2Buffer;
    size_t pixels = static_cast<size_t>(w) * h;
    if (pixels > LAYER_BUFFER_PIXELS)
        pixels = LAYER_BUFFER_PIXELS;
    // Two pixels per store.
    const uint32_t pair = static_cast<uint32_t>(colour) << 16 | colour;
    for (size_t i = 0; i + 1 < pixels; i += 2)
        memcpy(dst + i, &pair, sizeof pair);
    // An odd count leaves one pixel over: with 5 the loop writes 0 to 3 and this sets pixel 4.
    if (pixels & 1)
        dst[pixels - 1] = colour;
}

void vLcdBlankerEx(uint16_t base, uint16_t overlay) {
    fill_lcd_screen(base, 1);
    fill_lcd_screen(overlay, 2);
}
