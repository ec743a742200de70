#pragma once
// Filling whole layers with one colour.

#include <cstdint>

// Marks the whole screen dirty and sets every screen pixel of the base layer
// (layer 1) or of the overlay layer (any other value) to colour.
void fill_lcd_screen(uint16_t colour, int layer);

// fill_lcd_screen(base, 1), then fill_lcd_screen(overlay, 2).
void vLcdBlankerEx(uint16_t base, uint16_t overlay);
