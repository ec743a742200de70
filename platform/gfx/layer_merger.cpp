#include "gfx/layer_merger.h"

#include "gfx/dirtyrect.h"
#include "lcd_drv.h"

#include <cstring>

alignas(64) uint16_t Layer1Buffer[LAYER_BUFFER_PIXELS];
alignas(64) uint16_t Layer2Buffer[LAYER_BUFFER_PIXELS];

namespace {

unsigned m_buttonOverlayHeight = 0;
unsigned m_prevButtonOverlayHeight = 0;

// One pixel pair in one 32-bit word per layer: each pixel is the overlay's
// unless that one is transparent. Both transparent gives the base pair,
// neither the overlay pair, one a mixed pair.
inline uint32_t compose_pair(uint32_t b, uint32_t o) {
    const uint32_t lo = ((o & 0x0000FFFFu) == 0x0000FFFFu) ? 0x0000FFFFu : 0u;
    const uint32_t hi = ((o & 0xFFFF0000u) == 0xFFFF0000u) ? 0xFFFF0000u : 0u;
    const uint32_t take_base = lo | hi;
    return (o & ~take_base) | (b & take_base);
}

// Sixteen pixels, eight pairs, at a time in vector registers; the compiler
// maps this onto AVX2, SSE2 or NEON. The rule is the pair rule, lane by lane.
typedef uint16_t PIXELS16_T __attribute__((vector_size(32)));

typedef void (*COMPOSE_ROW_T)(uint16_t *dst, const uint16_t *base, const uint16_t *overlay, size_t pairs);

__attribute__((always_inline)) inline void compose_row(uint16_t *dst, const uint16_t *base,
                                                       const uint16_t *overlay, size_t pairs) {
    const PIXELS16_T transparent = ~PIXELS16_T{};
    size_t i = 0;
    for (; i + 8 <= pairs; i += 8) {
        PIXELS16_T b, o;
        memcpy(&b, base + 2 * i, sizeof b);
        memcpy(&o, overlay + 2 * i, sizeof o);
        const PIXELS16_T take_base = reinterpret_cast<PIXELS16_T>(o == transparent);
        const PIXELS16_T out = (o & ~take_base) | (b & take_base);
        memcpy(dst + 2 * i, &out, sizeof out);
    }
    for (; i < pairs; ++i) {
        uint32_t b, o;
        memcpy(&b, base + 2 * i, sizeof b);
        memcpy(&o, overlay + 2 * i, sizeof o);
        const uint32_t out = compose_pair(b, o);
        memcpy(dst + 2 * i, &out, sizeof out);
    }
}

void compose_row_baseline(uint16_t *dst, const uint16_t *base, const uint16_t *overlay, size_t pairs) {
    compose_row(dst, base, overlay, pairs);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same loop with the host's wider registers, when it has them.
__attribute__((target("avx2"))) void compose_row_avx2(uint16_t *dst, const uint16_t *base,
                                                      const uint16_t *overlay, size_t pairs) {
    compose_row(dst, base, overlay, pairs);
}
#endif

// Chosen once, on first use (a loader-time choice would run before the
// sanitizers' runtime is up).
COMPOSE_ROW_T row_composer(void) {
    static const COMPOSE_ROW_T chosen = [] {
#if defined(__x86_64__) && defined(__GNUC__)
        if (__builtin_cpu_supports("avx2"))
            return &compose_row_avx2;
#endif
        return &compose_row_baseline;
    }();
    return chosen;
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

    const COMPOSE_ROW_T compose_pairs = row_composer();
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
