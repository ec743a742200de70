#pragma once
// The dirty-rectangle store: which parts of each of the three framebuffer
// pages must be composed again.
//
// Every rectangle added is entered into all three page lists, merged with
// the records it overlaps, so that records of one list never overlap. The
// list of the page composed next is the current one; DirtyRectFlip empties
// it and moves on, once per composed frame, in step with the LCD's pages.
// Records come from a pool of DIRTYRECT_POOL_SIZE built once; when it runs
// dry the whole screen is marked instead. Main thread only.

#include "gfx/gfx_types.h"

#include <cstdint>

struct DIRTY_RECT_T {
    GFX_RECT_T rect;
    DIRTY_RECT_T *next;
};

constexpr int DIRTYRECT_POOL_SIZE = 18000;
constexpr int DIRTYRECT_LIST_COUNT = 3;

// Builds the pool if it is not built yet; every call below does so too.
void DirtyRectInit(void);

// Marks (x1, y1)-(x2, y2), inclusive, dirty in all three lists, clipped to
// the screen; an empty rectangle after clipping adds nothing.
void DirtyRectAdd(int x1, int y1, int x2, int y2);

// First record of the current list; null when it is empty.
DIRTY_RECT_T *DirtyRectGetFirst(void);

// Frees the records of the current list and makes the next list current.
void DirtyRectFlip(void);

// 1 while dirty tracking is on (always, in this system).
int DirtyRectIsEnabled(void);

// How often the pool ran dry and the whole screen was marked instead.
uint64_t DirtyRectGetOverflowCount(void);
