/*
 * Checks the LVGL images that the screens place, first their headers and data sizes against a
 * table, then their pixels. The pixel tests read the raw bytes through one helper, which relies on
 * the colour format and size that the first test confirms. The last test compares sample colours
 * in two images with the RGB565 values expected of them.
 */
#include <gtest/gtest.h>

#include "assets/assets.h"

#include <cstdint>

namespace {

struct ImageCase {
    const char *name;
    const lv_img_dsc_t *img;
    // Expected size in pixels. The screens position the images by it, so a different size shifts
    // the layout.
    uint32_t w, h;
};

// Sizes as the screens place them.
const ImageCase kImages[] = {
    {"ui_img_warning", &assets::ui_img_warning, 29, 25},
    {"ui_img_error", &assets::ui_img_error, 25, 25},
    {"ui_img_r", &assets::ui_img_r, 28, 28},
    {"ui_img_home_png", &assets::ui_img_home_png, 28, 28},
    {"ui_img_brightness", &assets::ui_img_brightness, 27, 27},
    {"ui_img_right_png", &assets::ui_img_right_png, 17, 20},
    {"ui_img_left_png", &assets::ui_img_left_png, 17, 20},
    {"ui_img_up_png", &assets::ui_img_up_png, 20, 17},
    {"ui_img_down_png", &assets::ui_img_down_png, 20, 17},
    {"okButton", &assets::okButton, 64, 38},
    {"return_icon", &assets::return_icon, 23, 23},
    {"restart_icon", &assets::restart_icon, 31, 31},
    {"radial_gradient", &assets::radial_gradient, 320, 208},
    {"powerbutton", &assets::powerbutton, 33, 33},
    {"throttle_base", &assets::throttle_base, 150, 90},
    {"throttle_handle", &assets::throttle_handle, 34, 100},
    {"tiller_throttle", &assets::tiller_throttle, 200, 120},
    {"arrow_r", &assets::arrow_r, 120, 120},
    {"arrow_l", &assets::arrow_l, 120, 120},
};

// Pixel (x, y) of a 16-bit colour image with alpha: RGB565 low byte first,
// then the alpha byte.
struct Pixel {
    uint16_t rgb565;
    uint8_t alpha;
};
Pixel pixel(const lv_img_dsc_t *img, uint32_t x, uint32_t y) {
    // Rows follow each other without padding, three bytes to a pixel. In an image 25 pixels wide,
    // pixel (3, 12) starts at byte (12 * 25 + 3) * 3 = 909. Nothing checks the range, so x and y
    // must lie inside the image.
    const uint8_t *p = img->data + (static_cast<size_t>(y) * img->header.w + x) * LV_IMG_PX_SIZE_ALPHA_BYTE;
    return {static_cast<uint16_t>(p[0] | p[1] << 8), p[2]};
}

} // namespace

TEST(Images, every_image_has_its_size_and_16_bit_colour_with_alpha) {
    for (const ImageCase &c : kImages) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.img->header.cf, LV_IMG_CF_TRUE_COLOR_ALPHA);
        // LVGL looks at the first byte of an image source to tell a descriptor from a path or a
        // symbol text, which needs these bits to be zero.
        EXPECT_EQ(c.img->header.always_zero, 0u);
        EXPECT_EQ(c.img->header.w, c.w);
        EXPECT_EQ(c.img->header.h, c.h);
        // For the 29 by 25 warning image this is 29 * 25 * 3 = 2175 bytes.
        EXPECT_EQ(c.img->data_size, c.w * c.h * LV_IMG_PX_SIZE_ALPHA_BYTE);
        ASSERT_NE(c.img->data, nullptr);
    }
}

TEST(Images, every_image_is_a_shape_on_a_transparent_ground) {
    for (const ImageCase &c : kImages) {
        SCOPED_TRACE(c.name);
        const lv_img_dsc_t *img = c.img;
        uint32_t w = img->header.w, h = img->header.h;
        // Corners are background, so the images blend into any screen.
        for (auto [x, y] : {std::pair{0u, 0u}, {w - 1, 0u}, {0u, h - 1}, {w - 1, h - 1}})
            EXPECT_EQ(pixel(img, x, y).alpha, 0) << "corner " << x << "," << y;
        uint8_t most = 0;
        size_t drawn = 0;
        bool clear_pixels_have_no_colour = true;
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                Pixel p = pixel(img, x, y);
                most = p.alpha > most ? p.alpha : most;
                drawn += p.alpha > 0;
                // Stays true only if each fully transparent pixel has colour 0, so that no
                // leftover colour hides behind zero alpha.
                clear_pixels_have_no_colour &= p.alpha != 0 || p.rgb565 == 0;
            }
        }
        EXPECT_GT(most, 200) << "something is drawn nearly opaque";
        // More than a fiftieth of the area, rounded down: 28 * 28 / 50 gives 15, so at least 16
        // pixels must be drawn.
        EXPECT_GT(drawn, w * h / 50) << "the shape covers a fair part of the image";
        EXPECT_TRUE(clear_pixels_have_no_colour);
    }
}

TEST(Images, colours_are_reduced_by_keeping_the_top_bits) {
    // The error disc is drawn in 0xE53935: its centre keeps 5, 6 and 5 bits.
    Pixel disc = pixel(&assets::ui_img_error, 3, 12);
    EXPECT_EQ(disc.alpha, 255);
    // The parts are 28, 14 and 6, which make 0xE1C6. Rounding instead of cutting off would give 29
    // for red.
    EXPECT_EQ(disc.rgb565, ((0xE5 >> 3) << 11) | ((0x39 >> 2) << 5) | (0x35 >> 3));
    // The glow is teal (no red, about as much green as blue) at its centre
    // and fades out.
    Pixel centre = pixel(&assets::radial_gradient, 160, 104);
    // Green has six bits and blue five, so green is halved below before the two are compared.
    unsigned r5 = centre.rgb565 >> 11, g6 = (centre.rgb565 >> 5) & 0x3F, b5 = centre.rgb565 & 0x1F;
    EXPECT_EQ(r5, 0u);
    EXPECT_NEAR(static_cast<int>(g6 / 2), static_cast<int>(b5), 2);
    EXPECT_GT(b5, 20u);
    // The second sample lies 100 pixels to the left of the centre on the same row.
    EXPECT_GT(centre.alpha, pixel(&assets::radial_gradient, 60, 104).alpha);
}
