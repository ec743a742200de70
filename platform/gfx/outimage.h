#pragma once
// Copying RGB565 images into the compositor's layers.

#include <cstdint>

// Copies the whole width x height image (row stride = width) to (x, y):
// outimageareaEle_data with source corners (0, 0) and (width-1, height-1).
void outimageExEle_data(uint32_t element, int x, int y, int width, int height, const uint16_t *pixels,
                        unsigned alpha, int opaque, int layer);

// Copies the source sub-rectangle (sx1, sy1)-(sx2, sy2) of an image of
// imageWidth x imageHeight pixels to (x, y) of the base layer (layer 1) or
// the overlay (any other value), clipped to the layer, and marks the area
// dirty. alpha is a strength in percent: 100 and above copy, 0 draws
// nothing, between them the image is blended over the layer. opaque = 1
// copies every pixel; 0 leaves the layer where the image is 0xFFFF. A null
// image, an empty one or a part wholly outside the layer draws nothing.
void outimageareaEle_data(uint32_t element, int x, int y, int imageWidth, int imageHeight,
                          const uint16_t *pixels, int sx1, int sy1, int sx2, int sy2, unsigned alpha,
                          int opaque, int layer);
