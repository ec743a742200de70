/* Image descriptors: pixel data compiled into the program. */
#ifndef LV_IMG_BUF_H
#define LV_IMG_BUF_H

#include "../misc/lv_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LV_IMG_PX_SIZE_ALPHA_BYTE 3 /* RGB565 little-endian, then alpha */
#define LV_IMG_ZOOM_NONE 256

enum {
    LV_IMG_CF_UNKNOWN = 0,
    LV_IMG_CF_RAW,
    LV_IMG_CF_RAW_ALPHA,
    LV_IMG_CF_RAW_CHROMA_KEYED,
    LV_IMG_CF_TRUE_COLOR,              /* RGB565 */
    LV_IMG_CF_TRUE_COLOR_ALPHA,        /* RGB565 + 8-bit alpha per pixel */
    LV_IMG_CF_TRUE_COLOR_CHROMA_KEYED, /* RGB565, pure green is transparent */
    LV_IMG_CF_INDEXED_1BIT,
    LV_IMG_CF_INDEXED_2BIT,
    LV_IMG_CF_INDEXED_4BIT,
    LV_IMG_CF_INDEXED_8BIT,
    LV_IMG_CF_ALPHA_1BIT,
    LV_IMG_CF_ALPHA_2BIT,
    LV_IMG_CF_ALPHA_4BIT,
    LV_IMG_CF_ALPHA_8BIT,
    LV_IMG_CF_RGB888,
    LV_IMG_CF_RGBA8888,
    LV_IMG_CF_RGBX8888,
    LV_IMG_CF_RGB565,
    LV_IMG_CF_RGBA5658,
    LV_IMG_CF_RGB565A8,
};
typedef uint8_t lv_img_cf_t;

typedef struct {
    uint32_t cf : 5;
    uint32_t always_zero : 3;
    uint32_t reserved : 2;
    uint32_t w : 11;
    uint32_t h : 11;
} lv_img_header_t;

typedef struct {
    lv_img_header_t header;
    uint32_t data_size;
    const uint8_t *data;
} lv_img_dsc_t;

#define LV_IMG_DECLARE(var_name) extern const lv_img_dsc_t var_name;

typedef enum {
    LV_IMG_SRC_VARIABLE,
    LV_IMG_SRC_FILE,
    LV_IMG_SRC_SYMBOL,
    LV_IMG_SRC_UNKNOWN,
} lv_img_src_t;

/* Descriptors are the one kind of source drawn; symbol texts start with a
 * byte of 0xEF/0xF7 in LVGL and file names with a drive letter. */
lv_img_src_t lv_img_src_get_type(const void *src);

#ifdef __cplusplus
}
#endif
#endif
