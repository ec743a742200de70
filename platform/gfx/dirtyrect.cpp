/*
 * Keeps three linked lists of screen rectangles, one per page, whose records come from a single
 * preallocated pool. An add clips the rectangle and enters it into all three lists, each of which
 * folds in the records it overlaps; a flip hands the current list's records back and moves on to
 * the next list. After setup nothing is allocated: a record is only relinked between the free list
 * and the page lists, and sits in one of them at a time.
 */
#include "gfx/dirtyrect.h"

#include "lcd_drv.h"

#include <new>

namespace {

DIRTY_RECT_T *m_pDirtyRectLists[DIRTYRECT_LIST_COUNT] = {nullptr, nullptr, nullptr};
DIRTY_RECT_T *m_pDirtyRectFreeList = nullptr;
DIRTY_RECT_T *m_dirtyRectFreePool = nullptr;
const int m_numDirtyRects = DIRTYRECT_POOL_SIZE;
uint64_t m_numberOfTimesDirtyRectLimitExceeded = 0;
int m_isDirtyRectInitialised = 0;
int m_isDirtyRectEnabled = 1;
int m_curDirtyRectListIndex = 0;

void free_record(DIRTY_RECT_T *r) {
    r->next = m_pDirtyRectFreeList;
    m_pDirtyRectFreeList = r;
}

void free_list(int index) {
    while (m_pDirtyRectLists[index] != nullptr) {
        DIRTY_RECT_T *r = m_pDirtyRectLists[index];
        m_pDirtyRectLists[index] = r->next;
        free_record(r);
    }
}

bool same_rect(const GFX_RECT_T &a, const GFX_RECT_T &b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

// Enters q into one list, absorbing the records it meets. false when a record
// was needed and the pool is empty.
bool add_to_list(int index, GFX_RECT_T q) {
    bool grew;
    do {
        grew = false;
        DIRTY_RECT_T **link = &m_pDirtyRectLists[index];
        while (*link != nullptr) {
            DIRTY_RECT_T *s = *link;
            if (!GfxRectDoesIntersect(&q, &s->rect)) {
                link = &s->next;
                continue;
            }
            // With (0,0)-(9,9) stored and (5,5)-(14,14) added, u is (0,0)-(14,14): it differs from
            // both, so the record goes and the list is scanned again with the larger q.
            GFX_RECT_T u = s->rect;
            GfxRectUnion(&u, &q);
            if (same_rect(u, s->rect))
                return true; // already covered
            if (!same_rect(u, q))
                grew = true;
            q = u;
            *link = s->next;
            free_record(s);
        }
        // A larger q may now meet records the scan has passed.
    } while (grew);
    // Any record absorbed above is back on the free list by now, so null here means that q
    // overlapped nothing and the pool is used up.
    DIRTY_RECT_T *r = m_pDirtyRectFreeList;
    if (r == nullptr)
        return false;
    m_pDirtyRectFreeList = r->next;
    r->rect = q;
    r->next = m_pDirtyRectLists[index];
    m_pDirtyRectLists[index] = r;
    return true;
}

} // namespace

void DirtyRectInit(void) {
    if (m_isDirtyRectInitialised)
        return;
    m_dirtyRectFreePool = new (std::nothrow) DIRTY_RECT_T[m_numDirtyRects];
    if (m_dirtyRectFreePool == nullptr)
        return;
    for (int i = m_numDirtyRects - 1; i >= 0; --i)
        free_record(&m_dirtyRectFreePool[i]);
    m_isDirtyRectInitialised = 1;
}

void DirtyRectAdd(int x1, int y1, int x2, int y2) {
    DirtyRectInit();
    if (!m_isDirtyRectInitialised || !m_isDirtyRectEnabled)
        return;
    const int w = lcd_get_width();
    const int h = lcd_get_height();
    if (x1 < 0)
        x1 = 0;
    if (y1 < 0)
        y1 = 0;
    if (x2 >= w)
        x2 = w - 1;
    if (y2 >= h)
        y2 = h - 1;
    // A rectangle wholly off the screen ends up inverted: columns -5 to -1 become 0 to -1 and are
    // dropped.
    if (x2 < x1 || y2 < y1)
        return;
    const GFX_RECT_T q = {x1, y1, x2, y2};
    for (int i = 0; i < DIRTYRECT_LIST_COUNT; ++i) {
        if (add_to_list(i, q))
            continue;
        // Out of records: recompose the whole screen on every page instead;
        // the lists still to come find q inside it.
        for (int k = 0; k < DIRTYRECT_LIST_COUNT; ++k)
            free_list(k);
        // Needs only three records, which are available now that every list is empty, so this call
        // does not recurse again.
        DirtyRectAdd(0, 0, w - 1, h - 1);
        ++m_numberOfTimesDirtyRectLimitExceeded;
    }
}

DIRTY_RECT_T *DirtyRectGetFirst(void) {
    DirtyRectInit();
    if (!m_isDirtyRectEnabled)
        return nullptr;
    return m_pDirtyRectLists[m_curDirtyRectListIndex];
}

void DirtyRectFlip(void) {
    DirtyRectInit();
    free_list(m_curDirtyRectListIndex);
    m_curDirtyRectListIndex = (m_curDirtyRectListIndex + 1) % DIRTYRECT_LIST_COUNT;
}

int DirtyRectIsEnabled(void) {
    return m_isDirtyRectEnabled;
}

uint64_t DirtyRectGetOverflowCount(void) {
    return m_numberOfTimesDirtyRectLimitExceeded;
}
