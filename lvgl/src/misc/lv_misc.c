/* Areas, colours, memory and small maths. */
#include "lv_types.h"

#include <math.h>
#include <stdlib.h>

/* Small helpers for the rest of the library: area tests, colour mixing, heap wrappers, sine,
   pseudo-random numbers and range mapping. Lightening and darkening, of plain and palette colours
   alike, all go through lv_color_mix. The functions keep no state apart from the random seed. This
   table is indexed by lv_palette_t, so its order must match that enum. */
static const uint32_t palette_main[_LV_PALETTE_LAST] = {
    0xF44336, 0xE91E63, 0x9C27B0, 0x673AB7, 0x3F51B5, 0x2196F3, 0x03A9F4, 0x00BCD4, 0x009688, 0x4CAF50,
    0x8BC34A, 0xCDDC39, 0xFFEB3B, 0xFFC107, 0xFF9800, 0xFF5722, 0x795548, 0x607D8B, 0x9E9E9E,
};

/* Edges are inclusive, so areas sharing one pixel column do intersect. res is written even on
   false, and may be one of the inputs because the result is built in a local first. */
bool _lv_area_intersect(lv_area_t *res, const lv_area_t *a1, const lv_area_t *a2) {
    lv_area_t r;
    r.x1 = LV_MAX(a1->x1, a2->x1);
    r.y1 = LV_MAX(a1->y1, a2->y1);
    r.x2 = LV_MIN(a1->x2, a2->x2);
    r.y2 = LV_MIN(a1->y2, a2->y2);
    *res = r;
    return r.x1 <= r.x2 && r.y1 <= r.y2;
}

bool _lv_area_is_point_on(const lv_area_t *a, const lv_point_t *p, lv_coord_t radius) {
    (void)radius;
    return p->x >= a->x1 && p->x <= a->x2 && p->y >= a->y1 && p->y <= a->y2;
}

/* mix is the weight of c1: 255 gives c1, 0 gives c2. Adding 127 rounds to nearest: channels 31 and
   0 at mix 128 give 16, not 15. */
lv_color_t lv_color_mix(lv_color_t c1, lv_color_t c2, uint8_t mix) {
    lv_color_t r;
    r.ch.red = (uint16_t)((c1.ch.red * mix + c2.ch.red * (255 - mix) + 127) / 255);
    r.ch.green = (uint16_t)((c1.ch.green * mix + c2.ch.green * (255 - mix) + 127) / 255);
    r.ch.blue = (uint16_t)((c1.ch.blue * mix + c2.ch.blue * (255 - mix) + 127) / 255);
    return r;
}

lv_color_t lv_color_lighten(lv_color_t c, lv_opa_t lvl) {
    return lv_color_mix(lv_color_white(), c, lvl);
}
lv_color_t lv_color_darken(lv_color_t c, lv_opa_t lvl) {
    return lv_color_mix(lv_color_black(), c, lvl);
}

/* Hue wraps at 360; s and v are percentages. Hue 90 at full s and v falls in sector 1 with f 0.5,
   giving 127, 255, 0. */
lv_color_t lv_color_hsv_to_rgb(uint16_t h, uint8_t s, uint8_t v) {
    float hf = (float)(h % 360) / 60.0f, sf = s / 100.0f, vf = v / 100.0f;
    int i = (int)hf;
    float f = hf - (float)i, p = vf * (1 - sf), q = vf * (1 - sf * f), t = vf * (1 - sf * (1 - f));
    float r, g, b;
    switch (i) {
    case 0:
        r = vf, g = t, b = p;
        break;
    case 1:
        r = q, g = vf, b = p;
        break;
    case 2:
        r = p, g = vf, b = t;
        break;
    case 3:
        r = p, g = q, b = vf;
        break;
    case 4:
        r = t, g = p, b = vf;
        break;
    default:
        r = vf, g = p, b = q;
        break;
    }
    return lv_color_make((uint8_t)(r * 255), (uint8_t)(g * 255), (uint8_t)(b * 255));
}

lv_color_t lv_palette_main(lv_palette_t p) {
    if (p >= _LV_PALETTE_LAST)
        return lv_color_black();
    return lv_color_hex(palette_main[p]);
}

lv_color_t lv_palette_lighten(lv_palette_t p, uint8_t lvl) {
    /* Capped to fit the byte: level 5 mixes in 250, level 6 and above give pure white. */
    return lv_color_mix(lv_color_white(), lv_palette_main(p), (uint8_t)LV_MIN(lvl * 50, 255));
}

lv_color_t lv_palette_darken(lv_palette_t p, uint8_t lvl) {
    return lv_color_mix(lv_color_black(), lv_palette_main(p), (uint8_t)LV_MIN(lvl * 40, 255));
}

void *lv_mem_alloc(size_t size) {
    /* Asking for at least one byte means NULL can only signal failure. */
    return malloc(size ? size : 1);
}
void *lv_mem_realloc(void *p, size_t size) {
    return realloc(p, size ? size : 1);
}
void lv_mem_free(void *p) {
    free(p);
}

int16_t lv_trigo_sin(int16_t angle) {
    int a = angle % 360;
    /* The C remainder keeps the sign, so -90 becomes 270. */
    if (a < 0)
        a += 360;
    return (int16_t)lrint(sin(a * M_PI / 180.0) * LV_TRIGO_SIN_MAX);
}

uint32_t lv_rand(uint32_t min, uint32_t max) {
    static uint32_t seed = 0x1234ABCD;
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    /* Both bounds are inclusive. The fixed starting seed repeats the same sequence on every run. */
    return max > min ? min + seed % (max - min + 1) : min;
}

/* Clamps to the output ends and accepts a reversed input range: 25 in 100 to 0, mapped to 0 to
   200, gives 150. With equal input bounds one of the checks returns first, so the division never
   sees zero. */
int32_t lv_map(int32_t x, int32_t min_in, int32_t max_in, int32_t min_out, int32_t max_out) {
    if (max_in >= min_in && x >= max_in)
        return max_out;
    if (max_in >= min_in && x <= min_in)
        return min_out;
    if (max_in <= min_in && x <= max_in)
        return max_out;
    if (max_in <= min_in && x >= min_in)
        return min_out;
    return (int32_t)(((int64_t)(x - min_in) * (max_out - min_out)) / (max_in - min_in) + min_out);
}
