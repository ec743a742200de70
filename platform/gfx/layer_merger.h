#pragma once
// The two layers the user interface draws into and their composition into
// the LCD's pages.
//
// Layer1Buffer is the base, Layer2Buffer the overlay, whose pixels of value
// LAYER_TRANSPARENT let the base show through. Both have a row stride of the
// screen width and two screen heights of rows: the second screen height of
// the overlay holds the button-bar band. Main thread only.

#include <cstddef>
#include <cstdint>

constexpr uint16_t LAYER_TRANSPARENT = 0xFFFF;
// Enough for two screen heights of the largest panel of the family, 800 x 480.
constexpr size_t LAYER_BUFFER_BYTES = 1536000;
constexpr size_t LAYER_BUFFER_PIXELS = LAYER_BUFFER_BYTES / sizeof(uint16_t);

extern uint16_t Layer1Buffer[LAYER_BUFFER_PIXELS];
extern uint16_t Layer2Buffer[LAYER_BUFFER_PIXELS];

// Height in rows of the band at the bottom of the screen that the button bar
// covers, limited to the screen height.
void SetButtonOverlayHeight(unsigned rows);
unsigned GetButtonOverlayHeight(void);

// Composes the current dirty list (and the button-bar band) into page, a
// full screen at the screen stride, without flipping anything. Records are
// widened to whole pixel pairs in place.
void merge_layers_compose(uint16_t *page);

// One frame: composes into lcd_buffer(), empties the current dirty list and
// shows the page (lcd_swap, which waits for the vertical blank). Does
// nothing before the LCD is initialised.
void merge_layers(void);
