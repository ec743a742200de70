#pragma once
// The LCD framebuffer: three pages in one mapping of /dev/fb0, shown in
// turn by panning, one page per vertical blank.
//
// The compositor draws each frame into lcd_buffer() and then calls
// lcd_swap(), which shows that page and hands out the next one. With three
// pages the page being drawn is never the one being scanned out. Pixels are
// RGB565; pages are spaced at two bytes per pixel of the device's xres x yres.

#include <cstdint>

// Opens and maps the framebuffer and prepares the pages; page 0 is drawn
// first. The process cannot run without a display: when the device cannot
// be opened or mapped the reason is printed and the process exits with -1.
// Does nothing while the device is already open. The screen size is the
// model's, from the platform information. depth is not used: pages are
// always RGB565.
void lcd_init(int depth = 16);

// The page to draw the next frame into. Not locked; main thread.
uint16_t *lcd_buffer(void);

// Waits for the vertical blank, shows the page of lcd_buffer() and advances
// to the next page (mod 3). Returns at once once the device is released.
void lcd_swap(void);

// The logical screen size in pixels (320 x 240 on this product).
int lcd_get_width(void);
int lcd_get_height(void);

// Shows page 0, blanks it and releases the device. lcd_buffer() and the
// sizes keep their old values afterwards and must not be drawn through.
void lcd_deinit(void);
