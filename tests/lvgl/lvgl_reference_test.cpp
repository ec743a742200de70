// Every scene against what the real LVGL 8.3.11 draws for it. A pixel differs
// when any channel is more than 24 of 255 away; a scene may differ in at most
// 3 % of its pixels (what remains is Montserrat's newer kerning and
// antialiasing). VEXOR_REFERENCE_DIFF=dir writes each scene as
// ours | LVGL's | differing pixels into dir.
#include <cairo.h>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "lvgl_fixture.h"
#include "png_image.h"

namespace {

// Draws each scene, lets it run for 100 ms and compares the frame pixel by pixel with a stored
// PNG. The RGB565 frame is widened to 8 bits a channel first, so both sides are on one scale.
// Differing pixels are counted for the verdict and also flagged in a map; the optional picture is
// made from that map before the verdict, so a failing scene gets one too. The reference's status
// and size are checked before its pixels are indexed by the frame's dimensions.
const std::string reference_dir = std::string(VEXOR_SOURCE_DIR) + "/tests/lvgl/reference/";

class LvglReference : public LvglTest, public ::testing::WithParamInterface<lvgl_scenes::Scene> {};

// Borrows all its inputs. differs holds one byte per pixel, row by row, and ref must have the
// frame's size, which the caller has asserted.
void write_diff(const std::string &dir, const std::string &name, const uint16_t *frame, cairo_surface_t *ref,
                const std::vector<uint8_t> &differs) {
    const int w = lvgl_headless::width, h = lvgl_headless::height;
    cairo_surface_t *out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3 * w, h);
    unsigned char *o = cairo_image_surface_get_data(out);
    // A stride is in bytes and may exceed the row's pixels, so a row is found by byte offset and
    // only then read as 32-bit pixels.
    const int os = cairo_image_surface_get_stride(out);
    const unsigned char *r = cairo_image_surface_get_data(ref);
    const int rs = cairo_image_surface_get_stride(ref);
    for (int y = 0; y < h; y++) {
        uint32_t *row = reinterpret_cast<uint32_t *>(o + y * os);
        const uint32_t *rrow = reinterpret_cast<const uint32_t *>(r + y * rs);
        for (int x = 0; x < w; x++) {
            uint8_t rgb[3];
            rgb565_to_rgb888(frame[y * w + x], rgb);
            // A cairo RGB24 pixel is a native 32-bit word with red in bits 16 to 23 and its top
            // byte unused.
            row[x] = static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
            row[w + x] = rrow[x];
            row[2 * w + x] = differs[y * w + x] ? 0xFF0000u : 0;
        }
    }
    // Cairo has to be told about pixels written directly into its memory before it reads them
    // again.
    cairo_surface_mark_dirty(out);
    cairo_surface_write_to_png(out, (dir + "/" + name + ".png").c_str());
    cairo_surface_destroy(out);
}

TEST_P(LvglReference, scene_is_within_three_percent_of_the_real_lvgl) {
    const lvgl_scenes::Scene &scene = GetParam();
    scene.build();
    run_ms(100);
    const uint16_t *frame = lvgl_headless::render();
    ASSERT_NE(frame, nullptr);
    const std::string path = reference_dir + scene.name + ".png";
    cairo_surface_t *ref = cairo_image_surface_create_from_png(path.c_str());
    // A failed load yields a surface in an error state and not a null pointer, so the status is
    // what tells.
    ASSERT_EQ(cairo_surface_status(ref), CAIRO_STATUS_SUCCESS) << "missing reference " << path;
    ASSERT_EQ(cairo_image_surface_get_width(ref), lvgl_headless::width);
    ASSERT_EQ(cairo_image_surface_get_height(ref), lvgl_headless::height);
    const unsigned char *data = cairo_image_surface_get_data(ref);
    const int stride = cairo_image_surface_get_stride(ref);
    const int n = lvgl_headless::width * lvgl_headless::height;
    std::vector<uint8_t> differs(n);
    int differing = 0;
    for (int y = 0; y < lvgl_headless::height; y++) {
        const uint32_t *row = reinterpret_cast<const uint32_t *>(data + y * stride);
        for (int x = 0; x < lvgl_headless::width; x++) {
            uint8_t rgb[3];
            rgb565_to_rgb888(frame[y * lvgl_headless::width + x], rgb);
            const uint32_t p = row[x];
            const int ch[3] = {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                               static_cast<int>(p & 0xFF)};
            bool d = false;
            // Channels are judged one by one: 24 off in all three still counts as equal, 25 off in
            // one does not.
            for (int c = 0; c < 3; c++)
                d = d || std::abs(ch[c] - rgb[c]) > 24;
            differs[y * lvgl_headless::width + x] = d;
            differing += d;
        }
    }
    if (const char *dir = std::getenv("VEXOR_REFERENCE_DIFF"))
        write_diff(dir, scene.name, frame, ref, differs);
    cairo_surface_destroy(ref);
    const double percent = 100.0 * differing / n;
    std::printf("%s: %.2f %% of the pixels differ from the real LVGL\n", scene.name, percent);
    EXPECT_LE(percent, 3.0) << scene.name;
}

INSTANTIATE_TEST_SUITE_P(Scenes, LvglReference, ::testing::ValuesIn(lvgl_scenes::all()),
                         scene_test_name);

} // namespace
