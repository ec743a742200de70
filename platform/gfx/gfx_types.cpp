/*
 * Tests and merges rectangles with inclusive corners, so columns 0 to 9 and 10 to 19 do not
 * intersect: 10 <= 9 fails.
 */
#include "gfx/gfx_types.h"

int GfxRectDoesIntersect(const GFX_RECT_T *a, const GFX_RECT_T *b) {
    return (a->x1 <= b->x2 && b->x1 <= a->x2 && a->y1 <= b->y2 && b->y1 <= a->y2) ? 1 : 0;
}

GFX_RECT_T *GfxRectUnion(GFX_RECT_T *a, const GFX_RECT_T *b) {
    if (b->x1 < a->x1)
        a->x1 = b->x1;
    if (b->y1 < a->y1)
        a->y1 = b->y1;
    if (b->x2 > a->x2)
        a->x2 = b->x2;
    if (b->y2 > a->y2)
        a->y2 = b->y2;
    return a;
}
