#pragma once
// Writing RGB565 pixels as a PNG file (8-bit RGB, no interlace), with libpng.

#include <cstdint>
#include <string>
#include <vector>

// The PNG file of width x height pixels, row i starting at pixels + i *
// stride (stride in pixels), into out. Returns 0, or -1 with errno set to
// EINVAL for an empty image or a failed encoding (ENOMEM without memory).
int png_encode_rgb565(const uint16_t *pixels, unsigned width, unsigned height, unsigned stride,
                      std::vector<uint8_t> *out);

// Writes the same PNG file to path. Returns 0, or -1 with errno set (EINVAL for
// an empty image or a failed compression).
int png_write_rgb565(const std::string &path, const uint16_t *pixels, unsigned width, unsigned height,
                     unsigned stride);

// The 8-bit channels of an RGB565 pixel, with the low bits filled from the
// high ones so that white stays 255.
inline void rgb565_to_rgb888(uint16_t p, uint8_t *rgb) {
    const unsigned r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
    rgb[0] = static_cast<uint8_t>(r << 3 | r >> 2);
    rgb[1] = static_cast<uint8_t>(g << 2 | g >> 4);
    rgb[2] = static_cast<uint8_t>(b << 3 | b >> 2);
}
