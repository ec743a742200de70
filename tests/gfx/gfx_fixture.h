/*
 * Puts the dirty lists, the band height and both layers, which are shared by the whole process,
 * into a known state around each test. The simulated root must exist before lcd_init opens the
 * framebuffer in it, and the LCD is released before the root goes. The helpers read the current
 * dirty list and address layer pixels by column and row.
 */
#pragma once
// A simulated 320 x 240 panel with the compositor in its start state.

#include "vexor_test.h"

#include <gmock/gmock.h>

#include "gfx/dirtyrect.h"
#include "gfx/layer_merger.h"
#include "lcd_drv.h"

#include <cstring>
#include <vector>

class GfxTest : public vexor_test::SimRootTest {
  protected:
    void SetUp() override {
        SimRootTest::SetUp();
        // Vertical-blank waits pass at once and move the clock on.
        os_clock_use_virtual(1'000'000, true);
        lcd_init();
        for (int i = 0; i < DIRTYRECT_LIST_COUNT; ++i)
            DirtyRectFlip();
        SetButtonOverlayHeight(0);
        // Composing into a scratch buffer leaves the real pages untouched.
        merge_layers_compose(m_scratch); // settles the remembered band height
        memset(Layer1Buffer, 0, sizeof Layer1Buffer);
        // Bytes of 0xFF make each pixel 0xFFFF, the transparent value.
        memset(Layer2Buffer, 0xFF, sizeof Layer2Buffer);
    }
    void TearDown() override {
        for (int i = 0; i < DIRTYRECT_LIST_COUNT; ++i)
            DirtyRectFlip();
        lcd_deinit();
        SimRootTest::TearDown();
    }
    // Copies the list without consuming it; after a DirtyRectFlip the same call shows the next
    // list.
    static std::vector<GFX_RECT_T> current_list() {
        std::vector<GFX_RECT_T> out;
        for (DIRTY_RECT_T *r = DirtyRectGetFirst(); r != nullptr; r = r->next)
            out.push_back(r->rect);
        return out;
    }
    static uint16_t &base(int x, int y) { return Layer1Buffer[y * 320 + x]; }
    static uint16_t &overlay(int x, int y) { return Layer2Buffer[y * 320 + x]; }
    uint16_t m_scratch[320 * 240];
};

// The gmock matchers compare rectangles with this operator and print them with the one below.
inline bool operator==(const GFX_RECT_T &a, const GFX_RECT_T &b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}
inline std::ostream &operator<<(std::ostream &os, const GFX_RECT_T &r) {
    return os << "(" << r.x1 << "," << r.y1 << "," << r.x2 << "," << r.y2 << ")";
}
