#pragma once
// Rectangles of the compositor: inclusive corners in screen pixels, x to the
// right, y down, origin top left.

#include <cstdint>

struct GFX_RECT_T {
    int32_t x1; // left column
    int32_t y1; // top row
    int32_t x2; // right column, inclusive
    int32_t y2; // bottom row, inclusive
};

// 1 when a and b share at least one pixel, else 0. Rectangles that only
// touch at an edge do not intersect.
int GfxRectDoesIntersect(const GFX_RECT_T *a, const GFX_RECT_T *b);

// Grows a to the bounding box of a and b; returns a.
GFX_RECT_T *GfxRectUnion(GFX_RECT_T *a, const GFX_RECT_T *b);
