/* Writes a bitmap font descriptor (lv_font_fmt_txt) from a TrueType file
 * with FreeType: used once to make the library's default font.
 *   cc fontgen.c $(pkg-config --cflags --libs freetype2) -o fontgen
 *   ./fontgen /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 14 4 lv_font_dejavu_14 > ../src/font/lv_font_dejavu_14.c
 * Glyphs: printable ASCII and the degree sign. */
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdio.h>
#include <stdlib.h>

/* First and last code point of each range, both included: 95 glyphs and 1, so 96 in all. The loops
   below must walk the ranges in this same order, because glyph ids are counted through them. */
static const unsigned ranges[][2] = {{0x20, 0x7E}, {0xB0, 0xB0}};

int main(int argc, char **argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: fontgen FONT.ttf SIZE BPP NAME\n");
        return 2;
    }
    int size = atoi(argv[2]), bpp = atoi(argv[3]);
    const char *name = argv[4];
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, argv[1], 0, &face) || FT_Set_Pixel_Sizes(face, 0, size)) {
        fprintf(stderr, "fontgen: cannot open %s\n", argv[1]);
        return 1;
    }
    /* FreeType gives these in 1/64 pixel; adding 63 before the shift rounds up, so 832 gives 13
       and 833 gives 14. The descender is negative below the baseline, hence the sign change. */
    int asc = (int)((face->size->metrics.ascender + 63) >> 6);
    int desc = (int)((-face->size->metrics.descender + 63) >> 6);
    printf("/* %s: %d px, %d bpp, from %s by lvgl/scripts/fontgen.c. */\n", name, size, bpp, argv[1]);
    printf("#include \"lv_font.h\"\n\nstatic const uint8_t glyph_bitmap[] = {\n");
    unsigned nglyphs = 0;
    for (size_t r = 0; r < sizeof(ranges) / sizeof(ranges[0]); r++)
        nglyphs += ranges[r][1] - ranges[r][0] + 1;
    struct g {
        unsigned idx, adv, w, h;
        int ox, oy;
    } *gl = calloc(nglyphs + 1, sizeof(*gl));
    /* Entry 0 stays empty because glyph id 0 means "no glyph" in LVGL; real glyphs start at 1,
       which is why the table has one entry more. */
    unsigned pos = 0, gi = 1;
    for (size_t r = 0; r < sizeof(ranges) / sizeof(ranges[0]); r++) {
        for (unsigned cp = ranges[r][0]; cp <= ranges[r][1]; cp++, gi++) {
            FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL);
            FT_GlyphSlot s = face->glyph;
            gl[gi].idx = pos;
            /* From 1/64 pixel to the 1/16 pixel of adv_w, rounded: 550 becomes 552 / 4 = 138. */
            gl[gi].adv = (unsigned)((s->advance.x + 2) / 4);
            gl[gi].w = s->bitmap.width;
            gl[gi].h = s->bitmap.rows;
            gl[gi].ox = s->bitmap_left;
            /* Bottom edge of the box relative to the baseline: a top of 8 with 11 rows gives -3, a
               glyph that hangs below the line. */
            gl[gi].oy = s->bitmap_top - (int)s->bitmap.rows;
            /* Pixels are packed without padding between rows, so the accumulator runs on across
               them; only a new glyph starts on a fresh byte. */
            unsigned acc = 0, nbits = 0, bytes = 0;
            printf("    /* U+%04X */", cp);
            for (unsigned y = 0; y < s->bitmap.rows; y++) {
                for (unsigned x = 0; x < s->bitmap.width; x++) {
                    /* Keeps the top bpp bits of the 8-bit coverage: at 4 bpp, 0xB7 becomes 0xB. */
                    unsigned v = s->bitmap.buffer[y * s->bitmap.pitch + x] >> (8 - bpp);
                    acc = (acc << bpp) | v;
                    nbits += bpp;
                    /* A byte is written at exactly 8 bits, so bpp has to divide 8: 1, 2, 4 or 8. */
                    if (nbits == 8) {
                        printf("%s0x%02x,", bytes % 16 ? " " : "\n    ", acc);
                        bytes++;
                        acc = nbits = 0;
                    }
                }
            }
            /* Left-aligns the last partial byte: three pixels at 4 bpp are 12 bits, so the
               remaining 4 move to the upper half. */
            if (nbits) {
                printf("%s0x%02x,", bytes % 16 ? " " : "\n    ", acc << (8 - nbits));
                bytes++;
            }
            printf("\n");
            pos += bytes;
        }
    }
    printf("};\n\nstatic const lv_font_fmt_txt_glyph_dsc_t glyph_dsc[] = {\n    {0},\n");
    for (unsigned i = 1; i <= nglyphs; i++)
        printf("    {.bitmap_index = %u, .adv_w = %u, .box_w = %u, .box_h = %u, .ofs_x = %d, .ofs_y = %d},\n",
               gl[i].idx, gl[i].adv, gl[i].w, gl[i].h, gl[i].ox, gl[i].oy);
    printf("};\n\nstatic const lv_font_fmt_txt_cmap_t cmaps[] = {\n");
    unsigned start = 1;
    for (size_t r = 0; r < sizeof(ranges) / sizeof(ranges[0]); r++) {
        unsigned len = ranges[r][1] - ranges[r][0] + 1;
        /* Ids carry on from range to range: the first starts at 1, the second at 1 + 95 = 96. */
        printf("    {.range_start = %u, .range_length = %u, .glyph_id_start = %u, .unicode_list = NULL,\n"
               "     .glyph_id_ofs_list = NULL, .list_length = 0, .type = LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY},\n",
               ranges[r][0], len, start);
        start += len;
    }
    printf("};\n\nstatic lv_font_fmt_txt_glyph_cache_t cache;\n\n");
    printf("static const lv_font_fmt_txt_dsc_t font_dsc = {\n    .glyph_bitmap = glyph_bitmap,\n"
           "    .glyph_dsc = glyph_dsc,\n    .cmaps = cmaps,\n    .kern_dsc = NULL,\n    .kern_scale = 0,\n"
           "    .cmap_num = %zu,\n    .bpp = %d,\n    .kern_classes = 0,\n    .bitmap_format = 0,\n"
           "    .cache = &cache,\n};\n\n",
           sizeof(ranges) / sizeof(ranges[0]), bpp);
    /* base_line counts up from the bottom of the line, so it equals the descent. */
    printf("const lv_font_t %s = {\n    .get_glyph_dsc = lv_font_get_glyph_dsc_fmt_txt,\n"
           "    .get_glyph_bitmap = lv_font_get_bitmap_fmt_txt,\n    .line_height = %d,\n    .base_line = %d,\n"
           "    .subpx = LV_FONT_SUBPX_NONE,\n    .underline_position = -1,\n    .underline_thickness = 1,\n"
           "    .dsc = &font_dsc,\n    .fallback = NULL,\n    .user_data = NULL,\n};\n",
           name, asc + desc, desc);
    return 0;
}
