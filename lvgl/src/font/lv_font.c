/* Glyph look-up in lv_font_conv descriptors, with kerning and fallbacks. */
#include "../core/lv_private.h"

#include <stdio.h>
#include <stdlib.h>

static uint32_t glyph_id_of(const lv_font_fmt_txt_dsc_t *fdsc, uint32_t letter);
static int8_t kern_value(const lv_font_fmt_txt_dsc_t *fdsc, uint32_t gid_left, uint32_t gid_right);

/* Tries the font and then each fallback until one has the letter. A true return can also mean a
   placeholder box, so callers that go on to read a bitmap have to look at is_placeholder as well. */
bool lv_font_get_glyph_dsc(const lv_font_t *font, lv_font_glyph_dsc_t *dsc_out, uint32_t letter,
                           uint32_t letter_next) {
    for (const lv_font_t *f = font; f; f = f->fallback) {
        if (f->get_glyph_dsc && f->get_glyph_dsc(f, dsc_out, letter, letter_next)) {
            dsc_out->resolved_font = f;
            return true;
        }
    }
    /* Nothing in the chain answered, so clear the output: the placeholder below sets just some of
       the fields, and the caller's struct may hold old values. */
    memset(dsc_out, 0, sizeof(*dsc_out));
    dsc_out->resolved_font = NULL;
#if LV_USE_FONT_PLACEHOLDER
    /* A visible letter no font has shows as an empty box over the line, so a
     * missing glyph is seen rather than silently dropped. The zero-width
     * non-joiner and LV_SYMBOL_DUMMY stay invisible. */
    if (font && letter >= 0x20 && letter != 0x7F && letter != 0x200C && letter != 0xF8FF) {
        dsc_out->resolved_font = font;
        /* With a line height of 20 the box is 10 wide and 20 high, and its advance of 12 leaves a
           two pixel gap before the next letter. */
        dsc_out->box_w = (uint16_t)(font->line_height / 2);
        dsc_out->box_h = (uint16_t)font->line_height;
        dsc_out->adv_w = (uint16_t)(dsc_out->box_w + 2);
        dsc_out->ofs_y = (int16_t)-font->base_line;
        dsc_out->is_placeholder = 1;
        return true;
    }
#endif
    return false;
}

/* Asks this one font and does not follow fallbacks, so pass the resolved_font from
   lv_font_get_glyph_dsc when the letter may have come from a fallback. */
const uint8_t *lv_font_get_glyph_bitmap(const lv_font_t *font, uint32_t letter) {
    return font && font->get_glyph_bitmap ? font->get_glyph_bitmap(font, letter) : NULL;
}

/* Measuring text asks for the same pairs again and again: the last advances
 * of pairs, keyed by everything the answer depends on. */
static struct {
    const lv_font_t *font;
    /* The descriptor and fallback are compared as well as the font's address, so changing either
       pointer in a font makes its old entries miss. */
    const void *dsc;
    const lv_font_t *fallback;
    uint32_t letter, next;
    uint16_t w;
} seen[256];

static uint16_t pair_width(const lv_font_t *font, uint32_t letter, uint32_t letter_next) {
    /* Fonts with another glyph callback bypass the cache and are asked again on each call. */
    bool tables = font && font->get_glyph_dsc == lv_font_get_glyph_dsc_fmt_txt;
    /* Different pairs can share a slot. The full key is compared before use, so a collision costs
       a new look-up and overwrites the entry, but does not return a wrong width. */
    uint32_t slot = (letter * 31u + letter_next * 7u + (uint32_t)((uintptr_t)font >> 4)) & 255u;
    if (tables && seen[slot].font == font && seen[slot].letter == letter && seen[slot].next == letter_next &&
        seen[slot].dsc == font->dsc && seen[slot].fallback == font->fallback)
        return seen[slot].w;
    lv_font_glyph_dsc_t g;
    uint16_t w = lv_font_get_glyph_dsc(font, &g, letter, letter_next) ? g.adv_w : 0;
    if (tables) {
        seen[slot].font = font;
        seen[slot].dsc = font->dsc;
        seen[slot].fallback = font->fallback;
        seen[slot].letter = letter;
        seen[slot].next = letter_next;
        seen[slot].w = w;
    }
    return w;
}

/* ASCII letters go through the per-font glyph table when the font qualifies for one; the rest, and
   fonts without a table, use the pair cache. */
uint16_t lv_font_get_glyph_width(const lv_font_t *font, uint32_t letter, uint32_t letter_next) {
    if (_lv_font_ascii(letter)) {
        const _lv_font_table_t *t = _lv_font_table(font);
        if (t)
            return _lv_font_table_adv(t, _lv_font_table_glyph(t, letter), letter, letter_next);
    }
    return pair_width(font, letter, letter_next);
}

#define TABLE_CNT 8

/* Pointers handed out by _lv_font_table point into this array. Once all entries are taken, asking
   for another font can reuse the entry behind a pointer obtained earlier. */
static _lv_font_table_t tables[TABLE_CNT];
static uint32_t tables_used, table_next;
static const _lv_font_table_t *last_table;

static bool is_fmt_txt(const lv_font_t *f) {
    return f->get_glyph_dsc == lv_font_get_glyph_dsc_fmt_txt && f->dsc;
}

/* Compares the values copied when the table was set up, so an edited font gets a new table. Line
   height and base line count because placeholder boxes are sized from them. A NULL font fails the
   first comparison against a table in use, before it is dereferenced. */
static bool table_fits(const _lv_font_table_t *t, const lv_font_t *font) {
    return t->font == font && t->dsc == font->dsc && t->fallback == font->fallback &&
           t->fallback_dsc == (font->fallback ? font->fallback->dsc : NULL) &&
           t->line_height == font->line_height && t->base_line == font->base_line;
}

const _lv_font_table_t *_lv_font_table(const lv_font_t *font) {
    if (last_table && table_fits(last_table, font))
        return last_table;
    if (!font || !is_fmt_txt(font))
        return NULL;
    const lv_font_t *fb = font->fallback;
    /* A table records one fallback and its descriptor. A longer chain could change further down
       without table_fits noticing, so such fonts get no table. */
    if (fb && (!is_fmt_txt(fb) || fb->fallback))
        return NULL;
    for (uint32_t i = 0; i < tables_used; i++)
        if (table_fits(&tables[i], font))
            return last_table = &tables[i];
    /* A new font takes a free table, else the oldest one. */
    _lv_font_table_t *t;
    if (tables_used < TABLE_CNT) {
        t = &tables[tables_used++];
    } else {
        t = &tables[table_next];
        table_next = (table_next + 1) % TABLE_CNT;
    }
    /* Clearing also drops the ready flags, so glyphs of the font that held this entry are not
       taken for the new one's. */
    memset(t, 0, sizeof(*t));
    t->font = font;
    t->dsc = font->dsc;
    t->fallback = fb;
    t->fallback_dsc = fb ? fb->dsc : NULL;
    t->line_height = font->line_height;
    t->base_line = font->base_line;
    return last_table = t;
}

/* Fills one entry on demand. The letter must lie in the table's ASCII range, since the index is
   not checked here. */
const _lv_font_glyph_t *_lv_font_table_fill(const _lv_font_table_t *table, uint32_t letter) {
    _lv_font_table_t *t = (_lv_font_table_t *)table;
    _lv_font_glyph_t *g = &t->g[letter - _LV_FONT_ASCII_FIRST];
    memset(g, 0, sizeof(*g));
    lv_font_glyph_dsc_t d;
    /* A next letter of 0 turns kerning off, so adv holds the plain rounded advance. */
    if (lv_font_get_glyph_dsc(t->font, &d, letter, 0)) {
        g->font = d.resolved_font;
        g->adv = d.adv_w;
        g->box_w = d.box_w;
        g->box_h = d.box_h;
        g->ofs_x = d.ofs_x;
        g->ofs_y = d.ofs_y;
        g->bpp = d.bpp;
        g->placeholder = d.is_placeholder;
        if (!d.is_placeholder) {
            const lv_font_fmt_txt_dsc_t *fdsc = d.resolved_font->dsc;
            g->gid = (uint16_t)glyph_id_of(fdsc, letter);
            /* The advance is kept in sixteenths of a pixel too, because kerning has to be added
               before rounding. */
            g->adv16 = (uint16_t)fdsc->glyph_dsc[g->gid].adv_w;
            g->kern = fdsc->kern_dsc != NULL;
        }
    }
    /* Set for missing letters as well, with font left NULL, so that a failed search is remembered. */
    g->ready = 1;
    return g;
}

/* Advance of a letter with kerning against the next one. The glyph must come from a real font with
   kerning data (g->kern set), because kern_value reads kern_dsc without checking it. */
uint16_t _lv_font_table_kerned(const _lv_font_table_t *t, const _lv_font_glyph_t *g, uint32_t letter,
                               uint32_t next) {
    if (_lv_font_ascii(next)) {
        const _lv_font_glyph_t *n = _lv_font_table_glyph(t, next);
        /* No font of the chain has the next letter: neither has the glyph's. */
        if (!n->font || n->placeholder)
            return g->adv;
        if (n->font == g->font) {
            const lv_font_fmt_txt_dsc_t *fdsc = g->font->dsc;
            int32_t kv = ((int32_t)kern_value(fdsc, g->gid, n->gid) * fdsc->kern_scale) >> 4;
            /* With adv16 152 (9.5 pixels), a kern value of -20 and a scale of 16, kv is -20 and
               the result is (152 - 20 + 8) >> 4 = 8, against 10 without kerning. */
            int32_t adv = ((int32_t)g->adv16 + kv + 8) >> 4;
            return (uint16_t)(adv < 0 ? 0 : adv);
        }
    }
    /* The next letter is not ASCII or resolves to another font. The glyph's own font may still
       contain it and kern against it, so the full look-up decides. */
    return pair_width(t->font, letter, next);
}

/* The caches recognise fonts by address, so this must run before a different font at a known
   address is measured. last_table has to be cleared too: a zeroed table would match a NULL font,
   which table_fits would then dereference. */
void _lv_font_core_reset(void) {
    memset(tables, 0, sizeof(tables));
    tables_used = table_next = 0;
    last_table = NULL;
    memset(seen, 0, sizeof(seen));
}

bool lv_font_get_glyph_dsc_fmt_txt(const lv_font_t *font, lv_font_glyph_dsc_t *dsc_out,
                                   uint32_t unicode_letter, uint32_t unicode_letter_next) {
    const lv_font_fmt_txt_dsc_t *fdsc = font->dsc;
    /* A non-breaking space is drawn as a space. */
    if (unicode_letter == 0x00A0)
        unicode_letter = ' ';
    uint32_t gid = glyph_id_of(fdsc, unicode_letter);
    /* Glyph id 0 means "not in this font"; returning false lets lv_font_get_glyph_dsc move on to
       the fallback. */
    if (!gid)
        return false;
    int32_t kv = 0;
    if (fdsc->kern_dsc && unicode_letter_next) {
        uint32_t gid_next = glyph_id_of(fdsc, unicode_letter_next);
        /* Kerning is looked up within this font alone; if it lacks the next letter, kv stays 0. */
        if (gid_next)
            kv = ((int32_t)kern_value(fdsc, gid, gid_next) * fdsc->kern_scale) >> 4;
    }
    const lv_font_fmt_txt_glyph_dsc_t *g = &fdsc->glyph_dsc[gid];
    int32_t adv = (int32_t)g->adv_w + kv;
    adv = (adv + 8) >> 4;
    /* Strong negative kerning could take the sum below zero, which would wrap to a huge unsigned
       advance. */
    dsc_out->adv_w = (uint16_t)(adv < 0 ? 0 : adv);
    dsc_out->box_w = g->box_w;
    dsc_out->box_h = g->box_h;
    dsc_out->ofs_x = g->ofs_x;
    dsc_out->ofs_y = g->ofs_y;
    dsc_out->bpp = (uint8_t)fdsc->bpp;
    dsc_out->is_placeholder = 0;
    dsc_out->resolved_font = font;
    return true;
}

const uint8_t *lv_font_get_bitmap_fmt_txt(const lv_font_t *font, uint32_t letter) {
    const lv_font_fmt_txt_dsc_t *fdsc = font->dsc;
    if (letter == '\t' || letter == 0x00A0)
        letter = ' ';
    uint32_t gid = glyph_id_of(fdsc, letter);
    if (!gid)
        return NULL;
    if (fdsc->bitmap_format != LV_FONT_FMT_TXT_PLAIN) {
        static bool told;
        if (!told) {
            fprintf(stderr, "lvgl: compressed font bitmaps are not supported; convert with --no-compress\n");
            told = true;
        }
        return NULL;
    }
    /* Points into the font's own bitmap data, so the caller must not free it. */
    return &fdsc->glyph_bitmap[fdsc->glyph_dsc[gid].bitmap_index];
}

static int cmp_u16(const void *key, const void *elem) {
    return (int)*(const uint16_t *)key - (int)*(const uint16_t *)elem;
}

/* Maps a letter to its glyph id, or 0 if no character map has it. The first map giving a nonzero
   id wins. */
static uint32_t glyph_id_of(const lv_font_fmt_txt_dsc_t *fdsc, uint32_t letter) {
    if (letter == 0)
        return 0;
    /* A cached id of 0 is not trusted, so a missing letter searches the maps again each time. */
    if (fdsc->cache && fdsc->cache->last_letter == letter && fdsc->cache->last_glyph_id)
        return fdsc->cache->last_glyph_id;
    uint32_t gid = 0;
    for (uint16_t i = 0; i < fdsc->cmap_num && !gid; i++) {
        const lv_font_fmt_txt_cmap_t *c = &fdsc->cmaps[i];
        if (letter < c->range_start)
            continue;
        uint32_t rcp = letter - c->range_start;
        if (rcp >= c->range_length)
            continue;
        switch (c->type) {
        case LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY:
            /* For a range starting at 0x20 with glyph_id_start 1, 'A' (0x41) has rcp 33 and
               becomes glyph 34. */
            gid = c->glyph_id_start + rcp;
            break;
        case LV_FONT_FMT_TXT_CMAP_FORMAT0_FULL: {
            const uint8_t *ofs = c->glyph_id_ofs_list;
            gid = c->glyph_id_start + ofs[rcp];
            break;
        }
        case LV_FONT_FMT_TXT_CMAP_SPARSE_TINY:
        case LV_FONT_FMT_TXT_CMAP_SPARSE_FULL: {
            uint16_t key = (uint16_t)rcp;
            /* The list holds offsets from range_start and must be sorted ascending for bsearch. If
               offset 5 is found at index 1 and glyph_id_start is 40, the tiny form gives glyph 41,
               while the full form adds entry 1 of the offset list instead. */
            const uint16_t *p = bsearch(&key, c->unicode_list, c->list_length, sizeof(uint16_t), cmp_u16);
            if (p) {
                size_t idx = (size_t)(p - c->unicode_list);
                if (c->type == LV_FONT_FMT_TXT_CMAP_SPARSE_TINY)
                    gid = c->glyph_id_start + idx;
                else
                    gid = c->glyph_id_start + ((const uint16_t *)c->glyph_id_ofs_list)[idx];
            }
            break;
        }
        }
    }
    if (fdsc->cache) {
        fdsc->cache->last_letter = letter;
        fdsc->cache->last_glyph_id = gid;
    }
    return gid;
}

/* Orders pairs by left glyph and then by right; the font's pair list has to be sorted the same
   way. */
static int cmp_pair8(const void *key, const void *elem) {
    const uint8_t *k = key, *e = elem;
    return k[0] != e[0] ? (int)k[0] - (int)e[0] : (int)k[1] - (int)e[1];
}

static int cmp_pair16(const void *key, const void *elem) {
    const uint16_t *k = key, *e = elem;
    return k[0] != e[0] ? (int)k[0] - (int)e[0] : (int)k[1] - (int)e[1];
}

static int8_t kern_value(const lv_font_fmt_txt_dsc_t *fdsc, uint32_t gid_left, uint32_t gid_right) {
    if (fdsc->kern_classes == 0) {
        const lv_font_fmt_txt_kern_pair_t *kp = fdsc->kern_dsc;
        if (kp->glyph_ids_size == 0) {
            /* This list stores one-byte ids. Without the check, glyph 300 would be cut to 44 and
               could pick up another glyph's kerning. */
            if (gid_left > 0xFF || gid_right > 0xFF)
                return 0;
            uint8_t key[2] = {(uint8_t)gid_left, (uint8_t)gid_right};
            const uint8_t *ids = kp->glyph_ids;
            const uint8_t *p = bsearch(key, ids, kp->pair_cnt, 2, cmp_pair8);
            return p ? kp->values[(p - ids) / 2] : 0;
        }
        uint16_t key[2] = {(uint16_t)gid_left, (uint16_t)gid_right};
        const uint16_t *ids = kp->glyph_ids;
        const uint16_t *p = bsearch(key, ids, kp->pair_cnt, 4, cmp_pair16);
        /* Elements are 4 bytes, but p - ids counts 16-bit ids, two to a pair, so halving gives the
           pair's index here as in the 8-bit case. */
        return p ? kp->values[(p - ids) / 2] : 0;
    }
    const lv_font_fmt_txt_kern_classes_t *kc = fdsc->kern_dsc;
    /* Both mappings are indexed by glyph id without a bounds check, so they must cover every glyph
       of the font. Class 0 means the glyph takes no part in kerning. */
    uint8_t lc = kc->left_class_mapping[gid_left];
    uint8_t rc = kc->right_class_mapping[gid_right];
    if (lc == 0 || rc == 0)
        return 0;
    /* Classes count from 1 and the table is stored row by left class: left 2, right 3 with 10
       right classes reads index 12. */
    return kc->class_pair_values[(lc - 1) * kc->right_class_cnt + (rc - 1)];
}

/* The highest glyph id a descriptor's character maps reach. */
static uint32_t last_glyph_id(const lv_font_fmt_txt_dsc_t *fdsc) {
    uint32_t last = 0;
    for (uint16_t i = 0; i < fdsc->cmap_num; i++) {
        const lv_font_fmt_txt_cmap_t *c = &fdsc->cmaps[i];
        /* Dense maps have a glyph slot for each letter of the range, sparse ones just for the
           listed letters. */
        uint32_t n = c->type == LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY || c->type == LV_FONT_FMT_TXT_CMAP_FORMAT0_FULL
                         ? c->range_length
                         : c->list_length;
        for (uint32_t k = 0; k < n; k++) {
            uint32_t id = c->glyph_id_start + k;
            if (c->type == LV_FONT_FMT_TXT_CMAP_FORMAT0_FULL)
                id = c->glyph_id_start + ((const uint8_t *)c->glyph_id_ofs_list)[k];
            else if (c->type == LV_FONT_FMT_TXT_CMAP_SPARSE_FULL)
                id = c->glyph_id_start + ((const uint16_t *)c->glyph_id_ofs_list)[k];
            if (id > last)
                last = id;
        }
    }
    return last;
}

/* How many pixels a glyph may reach outside its advance, on either side, over the whole fallback
   chain; -1 if a font in the chain cannot be inspected. */
lv_coord_t _lv_font_get_overhang(const lv_font_t *font) {
    /* Worked out once per font: fonts are constant. */
    static struct {
        const lv_font_t *font;
        lv_coord_t overhang;
    } known[16];
    static uint32_t known_cnt;
    for (uint32_t i = 0; i < known_cnt; i++)
        if (known[i].font == font)
            return known[i].overhang;
    int32_t most = 0;
    for (const lv_font_t *f = font; f && most >= 0; f = f->fallback) {
        if (f->get_glyph_dsc != lv_font_get_glyph_dsc_fmt_txt || !f->dsc) {
            most = -1;
            break;
        }
        const lv_font_fmt_txt_dsc_t *fdsc = f->dsc;
        uint32_t last = last_glyph_id(fdsc);
        /* Starts at 1 because id 0 stands for a missing glyph. */
        for (uint32_t id = 1; id <= last; id++) {
            const lv_font_fmt_txt_glyph_dsc_t *g = &fdsc->glyph_dsc[id];
            int32_t adv = ((int32_t)g->adv_w + 8) >> 4;
            most = LV_MAX(most, -(int32_t)g->ofs_x);
            /* A glyph with ofs_x 1, box_w 12 and an advance of 10 sticks out 3 pixels on the
               right; if that is the largest, the result is 5 with the margin added below. */
            most = LV_MAX(most, (int32_t)g->ofs_x + g->box_w - adv);
        }
    }
    /* Rounding of the advance, and kerning that pulls the last letter back. */
    lv_coord_t r = most < 0 ? -1 : (lv_coord_t)(most + 2);
    /* Once 16 fonts are known, further ones still get a correct answer but are scanned on each
       call. */
    if (known_cnt < 16) {
        known[known_cnt].font = font;
        known[known_cnt].overhang = r;
        known_cnt++;
    }
    return r;
}
