/*
 * Compares an RGB565 frame with a stored PNG, pixel by pixel, and reports the outcome as a gtest
 * result. When the update switch is on, the frame is written over the PNG and nothing is compared.
 * Otherwise the PNG is loaded as 8-bit RGB, the frame is widened to the same depth, and the pixels
 * that are clearly off are counted. Too many of them fail the check and leave two images behind
 * for a person to look at.
 */
#include "golden_image.h"

#include "png_image.h"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vexor_test {

namespace {

// A channel may be off by this much (of 255) and still count as equal.
constexpr int kChannelTolerance = 12;
// At most this many pixels may differ by more.
constexpr unsigned kPixelTolerance = 40;

bool updating() {
    // Just the exact value "1" switches to writing; "0", "true" or an empty value still compare.
    const char *v = std::getenv("VEXOR_UPDATE_GOLDENS");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

// The golden's pixels as 8-bit RGB, or false when it cannot be read.
bool read_golden(const std::string &path, unsigned width, unsigned height, std::vector<uint8_t> *rgb,
                 std::string *why) {
    // cairo hands back a surface object even when loading fails, so the error is asked of the
    // surface, and it has to be destroyed on the failing paths too.
    cairo_surface_t *surface = cairo_image_surface_create_from_png(path.c_str());
    const cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        *why = std::string("cannot read ") + path + ": " + cairo_status_to_string(status);
        cairo_surface_destroy(surface);
        return false;
    }
    const unsigned w = static_cast<unsigned>(cairo_image_surface_get_width(surface));
    const unsigned h = static_cast<unsigned>(cairo_image_surface_get_height(surface));
    // Must come before the pixel loops: they run over the caller's width and height and would
    // leave the surface if it were smaller.
    if (w != width || h != height) {
        *why = path + " is " + std::to_string(w) + " x " + std::to_string(h) + ", the frame " +
               std::to_string(width) + " x " + std::to_string(height);
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_surface_flush(surface);
    const unsigned char *data = cairo_image_surface_get_data(surface);
    // The stride is in bytes and may include padding, so rows are found through it and not through
    // width * 4.
    const int stride = cairo_image_surface_get_stride(surface);
    rgb->resize(size_t(width) * height * 3);
    for (unsigned y = 0; y < height; ++y) {
        const uint32_t *row = reinterpret_cast<const uint32_t *>(data + size_t(y) * stride);
        for (unsigned x = 0; x < width; ++x) {
            // Our PNGs are opaque, so the premultiplied channels are the colour.
            const uint32_t p = row[x];
            uint8_t *out = &(*rgb)[(size_t(y) * width + x) * 3];
            // Shifts on the native 32-bit word work in either byte order: 0xFF12A0FF gives 0x12,
            // 0xA0 and 0xFF.
            out[0] = static_cast<uint8_t>(p >> 16);
            out[1] = static_cast<uint8_t>(p >> 8);
            out[2] = static_cast<uint8_t>(p);
        }
    }
    cairo_surface_destroy(surface);
    return true;
}

} // namespace

std::string golden_dir() { return std::string(VEXOR_SOURCE_DIR) + "/tests/screens/goldens"; }

::testing::AssertionResult matches_golden(const std::string &name, const uint16_t *pixels, unsigned width,
                                          unsigned height) {
    const std::string path = golden_dir() + "/" + name + ".png";
    if (updating()) {
        if (png_write_rgb565(path, pixels, width, height, width) != 0)
            return ::testing::AssertionFailure() << "cannot write " << path << ": " << std::strerror(errno);
        return ::testing::AssertionSuccess() << "wrote " << path;
    }

    std::vector<uint8_t> golden;
    std::string why;
    if (!read_golden(path, width, height, &golden, &why))
        return ::testing::AssertionFailure() << why << " (scripts/update-goldens writes it)";

    unsigned differing = 0;
    int worst = 0;
    // Differing pixels in red over a dimmed copy of the frame.
    std::vector<uint16_t> diff(size_t(width) * height);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        uint8_t actual[3];
        rgb565_to_rgb888(pixels[i], actual);
        int largest = 0;
        for (int c = 0; c < 3; ++c)
            largest = std::max(largest, std::abs(int(actual[c]) - int(golden[i * 3 + c])));
        worst = std::max(worst, largest);
        // A difference of 12 still passes and 13 counts. A pixel counts once, however many of its
        // channels are off.
        if (largest > kChannelTolerance) {
            ++differing;
            diff[i] = 0xF800;
        } else {
            // Quarters each channel; the mask drops bits shifted in from the neighbouring channel.
            // White, 0xFFFF, becomes 0x39E7.
            diff[i] = static_cast<uint16_t>((pixels[i] >> 2) & 0x39E7);
        }
    }
    if (differing <= kPixelTolerance)
        return ::testing::AssertionSuccess();

    const std::string actual_path = name + ".actual.png", diff_path = name + ".diff.png";
    png_write_rgb565(actual_path, pixels, width, height, width);
    png_write_rgb565(diff_path, diff.data(), width, height, width);
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ from " << path
                                         << " (largest channel difference " << worst << "); see "
                                         << actual_path << " and " << diff_path
                                         << ", or scripts/update-goldens if the change is meant";
}

} // namespace vexor_test
