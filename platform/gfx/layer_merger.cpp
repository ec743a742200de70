#include "gfx/layer_merger.h"

#include "gfx/dirtyrect.h"
#include "lcd_drv.h"

#include <cstring>

alignas(64) uint16_t Layer1Buffer[LAYER_BUFFER_PIXELS];
alignas(64) uint16_t Layer2Buffer[LAYER_BUFFER_PIXELS];

namespace {

unsigned m_buttonOverlayHeight = 0;
unsigned m_prevButtonOverlayHeight = 0;

// One row of pixel pairs: each pixel is the overlay's unless that one is
// transparent. Branch-free on 32-bit pairs, so the compiler can run it on
// vector registers; both transparent gives the base pair, neither the overlay
// pair, one a mixed pair.
void compose_pairs(uint16_t *dst, const uint16_t *base, const uint16_t *overlay, size_t pairs) {
    for (size_t i = 0; i < pairs; ++i) {
        uint32_t b, o;
        memcpy(&b, base + 2 * i, sizeof b);
        memcpy(&o, overlay + 2 * i, sizeof o);
        const uint32_t lo = ((o & 0x0000FFFFu) == 0x0000FFFFu) ? 0x0000FFFFu : 0u;
        const uint32_t hi = ((o & 0xFFFF0000u) == 0xFFFF0000u) ? 0xFFFF0000u : 0u;
        const uint32_t take_base = lo | hi;
        const uint32_t out = (o & ~take_base) | (b & take_base);
        memcpy(dst + 2 * i, &out, sizeof out);
    }
}

} // namespace

void SetButtonOverlayHeight(unsigned rows) {
    const unsigned h = static_cast<unsigned>(lcd_get_height());
    m_buttonOverlayHeight = rows > h ? h : rows;
}

unsigned GetButtonOverlayHeight(void) {
    return m_buttonOverlayHeight;
}

void merge_layers_compose(uint16_t *page) {
    const int w = lcd_get_width();
    const int h = lcd_get_height();
    const unsigned ov = m_buttonOverlayHeight;
    if (ov < m_prevButtonOverlayHeight) {
        // The band shrank: what it covered shows the layers again.
        DirtyRectAdd(0, h - static_cast<int>(m_prevButtonOverlayHeight) - 1, w - 1,
                     h - static_cast<int>(ov) - 1);
    }
    m_prevButtonOverlayHeight = ov;

    for (DIRTY_RECT_T *r = DirtyRectGetFirst(); r != nullptr; r = r->next) {
        GFX_RECT_T &q = r->rect;
        if (q.y2 < q.y1 || q.x2 < q.x1)
            continue;
        // Whole pairs, so every access is one aligned 32-bit word.
        if (q.x1 & 1)
            q.x1 -= 1;
        if (!(q.x2 & 1))
            q.x2 += 1;
        const size_t pairs = static_cast<size_t>(q.x2 - q.x1 + 1) / 2;
        for (int y = q.y1; y <= q.y2; ++y) {
            const size_t at = static_cast<size_t>(y) * w + q.x1;
            compose_pairs(page + at, Layer1Buffer + at, Layer2Buffer + at, pairs);
        }
    }

    if (ov > 0) {
        // The band is kept below the visible part of the overlay layer.
        const size_t pairs = static_cast<size_t>(w) / 2;
        for (int y = h - static_cast<int>(ov); y < h; ++y) {
            const size_t at = static_cast<size_t>(y) * w;
            const size_t band = static_cast<size_t>(y + static_cast<int>(ov)) * w;
            compose_pairs(page + at, Layer1Buffer + at, Layer2Buffer + band, pairs);
        }
    }
}

void merge_layers(void) {
    uint16_t *page = lcd_buffer();
    if (page == nullptr)
        return;
    merge_layers_compose(page);
    DirtyRectFlip();
    lcd_swap();
}
