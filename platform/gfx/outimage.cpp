/*
 * Copies a clipped part of an image into a layer, row by row, either as a plain move or pixel by
 * pixel with transparency and blending. The source corners are first clamped to the image; then
 * the target is cut to the layer and the source start shifted by the same amount, so the pixels
 * that remain keep their place.
 */
#include "gfx/outimage.h"

#include "gfx/dirtyrect.h"
#include "gfx/layer_merger.h"
#include "lcd_drv.h"

#include <algorithm>
#include <cstring>

namespace {

int clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

uint16_t blend565(uint16_t src, uint16_t dst, unsigned alpha) {
    // alpha must not exceed 100, or the unsigned 100 - alpha wraps. The division truncates: red 31
    // over 0 at 50 percent is 1550 / 100 = 15.
    const unsigned r = (((src >> 11) & 0x1F) * alpha + ((dst >> 11) & 0x1F) * (100 - alpha)) / 100;
    const unsigned g = (((src >> 5) & 0x3F) * alpha + ((dst >> 5) & 0x3F) * (100 - alpha)) / 100;
    const unsigned b = ((src & 0x1F) * alpha + (dst & 0x1F) * (100 - alpha)) / 100;
    return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

} // namespace

void outimageExEle_data(uint32_t element, int x, int y, int width, int height, const uint16_t *pixels,
                        unsigned alpha, int opaque, int layer) {
    if (pixels == nullptr)
        return;
    outimageareaEle_data(element, x, y, width, height, pixels, 0, 0, width - 1, height - 1, alpha, opaque,
                         layer);
}

void outimageareaEle_data(uint32_t element, int x, int y, int imageWidth, int imageHeight,
                          const uint16_t *pixels, int sx1, int sy1, int sx2, int sy2, unsigned alpha,
                          int opaque, int layer) {
    (void)element;
    if (pixels == nullptr || imageWidth <= 0 || imageHeight <= 0)
        return;
    const int w = lcd_get_width();
    // Twice the screen height, because the overlay keeps the button-bar band in its second half;
    // DirtyRectAdd clips to the screen, so drawing there marks nothing.
    const int rows = 2 * lcd_get_height();
    sx1 = clamp(sx1, 0, imageWidth - 1);
    sx2 = clamp(sx2, 0, imageWidth - 1);
    sy1 = clamp(sy1, 0, imageHeight - 1);
    sy2 = clamp(sy2, 0, imageHeight - 1);
    if (x < 0) {
        // An image that ends left of the layer has nothing to show; shifting
        // its start would otherwise smear its last column into column 0.
        if (static_cast<long long>(sx1) - x > sx2)
            return;
        // A 20-pixel-wide image at x = -5 starts at source column 5 and fills columns 0 to 14.
        sx1 -= x;
        x = 0;
    }
    if (y < 0) {
        if (static_cast<long long>(sy1) - y > sy2)
            return;
        sy1 -= y;
        y = 0;
    }
    int x2 = std::max(0, x + sx2 - sx1);
    int y2 = std::max(0, y + sy2 - sy1);
    if (x2 >= w)
        x2 = w - 1;
    if (y2 >= rows)
        y2 = rows - 1;
    // Marked before the alpha test, so a call with alpha 0 still gets the area composed again.
    DirtyRectAdd(x, y, x2, y2);
    if (alpha == 0 || x >= w || y >= rows || x2 < x || y2 < y)
        return;

    uint16_t *dst = layer == 1 ? Layer1Buffer : Layer2Buffer;
    const size_t count = static_cast<size_t>(x2 - x + 1);
    for (int r = y; r <= y2; ++r) {
        const uint16_t *src = pixels + static_cast<size_t>(sy1 + (r - y)) * imageWidth + sx1;
        uint16_t *out = dst + static_cast<size_t>(r) * w + x;
        if (alpha >= 100 && opaque) {
            // The source may be a layer itself.
            memmove(out, src, count * sizeof(uint16_t));
            continue;
        }
        for (size_t i = 0; i < count; ++i) {
            if (!opaque && src[i] == LAYER_TRANSPARENT)
                continue;
            out[i] = alpha >= 100 ? src[i] : blend565(src[i], out[i], alpha);
        }
    }
}
