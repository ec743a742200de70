/* Label: a text with wrapping, clipping and scrolling modes. */
#include "../core/lv_private.h"
#include "lv_widgets.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

/* Holds a text, either its own copy or a borrowed string, and measures, wraps, shortens or scrolls
   it to fit the content box. Every change of text or mode passes through one routine that drops
   the cached sizes, measures again and repaints just the label if its size holds, or asks for a
   new layout if not. Measurements are cached because layout and drawing both ask for them.
   Scrolling is started and stopped while drawing, when the width of both box and text are known,
   and each animation step moves an offset and requests the next draw. */
#define MY_CLASS &lv_label_class
#define SCROLL_SPEED (LV_DPI_DEF / 3) /* pixels per second */

static void lv_label_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj);
static void lv_label_destructor(const lv_obj_class_t *class_p, lv_obj_t *obj);
static void lv_label_event(const lv_obj_class_t *class_p, lv_event_t *e);

const lv_obj_class_t lv_label_class = {
    .base_class = &lv_obj_class,
    .constructor_cb = lv_label_constructor,
    .destructor_cb = lv_label_destructor,
    .event_cb = lv_label_event,
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .instance_size = sizeof(lv_label_t),
};

lv_obj_t *lv_label_create(lv_obj_t *parent) {
    lv_obj_t *obj = lv_obj_class_create_obj(MY_CLASS, parent);
    if (obj)
        lv_obj_class_init_obj(obj);
    return obj;
}

static void lv_label_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj) {
    (void)class_p;
    lv_label_t *l = (lv_label_t *)obj;
    l->long_mode = LV_LABEL_LONG_WRAP;
    lv_obj_clear_flag(obj, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_SCROLLABLE);
    lv_label_set_text(obj, "Text");
}

static void lv_label_destructor(const lv_obj_class_t *class_p, lv_obj_t *obj) {
    (void)class_p;
    lv_label_t *l = (lv_label_t *)obj;
    /* A static text belongs to the caller and must not be freed; the shortened copy is always the
       label's own. */
    if (!l->static_txt)
        free(l->text);
    l->text = NULL;
    free(l->dot_text);
    l->dot_text = NULL;
}

static void measure(lv_obj_t *obj, lv_coord_t max_w, lv_point_t *size);
static void anim_x(void *var, int32_t v);

/* A new text of the same size: repaint the span the old and the new text
 * cover where drawing places a single line plainly (left, centred or right
 * in the content box), the whole label otherwise. */
static void repaint_text(lv_obj_t *obj, lv_point_t size) {
    lv_label_t *l = (lv_label_t *)obj;
    const lv_font_t *font = lv_obj_get_style_text_font(obj, 0);
    lv_coord_t ls = lv_obj_get_style_text_letter_space(obj, 0);
    lv_text_align_t align = lv_obj_get_style_text_align(obj, 0);
    lv_area_t box;
    lv_obj_get_content_coords(obj, &box);
    lv_coord_t cw = lv_area_get_width(&box);
    /* Overhang is how far glyphs may reach beyond their measured width. Without a font it becomes
       -1, which makes plain false before font->line_height is read. */
    lv_coord_t over = font ? _lv_font_get_overhang(font) : -1;
    bool plain = over >= 0 && !l->recolor && l->long_mode != LV_LABEL_LONG_DOT && ls >= 0 &&
                 size.y == font->line_height && size.x <= cw && !lv_anim_get(obj, anim_x);
    lv_coord_t x = align == LV_TEXT_ALIGN_CENTER  ? (lv_coord_t)((cw - size.x) / 2)
                   : align == LV_TEXT_ALIGN_RIGHT ? (lv_coord_t)(cw - size.x)
                                                  : 0;
    /* In a box 200 wide, a centred text of 60 with an overhang of 2 spans 70 - 2 = 68 to 131. If
       the old text was 80 wide its span was 58 to 141, and the union of the two is repainted. */
    lv_coord_t x1 = (lv_coord_t)(x - over), x2 = (lv_coord_t)(x + size.x - 1 + over);
    /* The stored span describes the old text only if it too was plain and box, font, spacing and
       alignment are unchanged; otherwise its position is unknown. */
    if (plain && l->span_valid && l->span_font == font && l->span_cw == cw && l->span_letter_space == ls &&
        l->span_align == align) {
        lv_area_t a = {(lv_coord_t)(box.x1 + LV_MIN(x1, l->span_x1)), box.y1,
                       (lv_coord_t)(box.x1 + LV_MAX(x2, l->span_x2)), box.y2};
        /* Drawing clips the text to the content box. */
        if (_lv_area_intersect(&a, &a, &box))
            lv_obj_invalidate_area(obj, &a);
    } else {
        lv_obj_invalidate(obj);
    }
    /* Recorded even after a full repaint, so that the next change can use the smaller area. */
    l->span_valid = plain;
    l->span_x1 = x1;
    l->span_x2 = x2;
    l->span_cw = cw;
    l->span_letter_space = ls;
    l->span_font = font;
    l->span_align = align;
}

void _lv_label_text_laid_out(lv_obj_t *obj, bool moved) {
    /* Moved: repainted whole where it was and where it is; the next text
     * change repaints it whole too. */
    if (moved) {
        ((lv_label_t *)obj)->span_valid = 0;
        return;
    }
    lv_area_t box;
    lv_obj_get_content_coords(obj, &box);
    lv_point_t size;
    /* Measuring here also refills the cache that the following draw will use. */
    measure(obj, lv_area_get_width(&box), &size);
    repaint_text(obj, size);
}

static void text_changed(lv_obj_t *obj) {
    lv_label_t *l = (lv_label_t *)obj;
    /* The old size and width are saved before the cache is cleared, as they are what the new text
       is compared with. */
    bool had = l->text_measured;
    lv_point_t old = l->text_size;
    lv_coord_t old_w = l->measured_w;
    l->text_measured = l->free_measured = 0;
    free(l->dot_text);
    l->dot_text = NULL;
    /* A new text that leaves the label's size as it is moves nothing:
     * repaint the label only, without laying the screen out again. */
    if (had && obj->painted.x2 >= obj->painted.x1) {
        lv_point_t now;
        measure(obj, old_w, &now);
        /* A fixed side cannot be changed by the text, so only sides sized to content need to
           match. */
        bool w_fixed = lv_obj_get_style_width(obj, 0) != LV_SIZE_CONTENT;
        bool h_fixed = lv_obj_get_style_height(obj, 0) != LV_SIZE_CONTENT;
        if ((w_fixed || now.x == old.x) && (h_fixed || now.y == old.y)) {
            repaint_text(obj, now);
            return;
        }
    }
    _lv_obj_content_changed(obj);
}

void lv_label_set_text(lv_obj_t *obj, const char *text) {
    if (!obj)
        return;
    lv_label_t *l = (lv_label_t *)obj;
    /* NULL means the current text was edited in place: nothing is replaced, but the cached sizes
       are dropped and the label is shown afresh. */
    if (text == NULL) {
        text_changed(obj);
        return;
    }
    /* A static text is not skipped even when equal, because the label must switch from the
       caller's memory to its own copy. */
    if (l->text && !l->static_txt && strcmp(l->text, text) == 0)
        return;
    /* The new text may be the old one's memory: copy before freeing. */
    char *copy = strdup(text);
    if (!copy)
        return;
    if (!l->static_txt)
        free(l->text);
    l->text = copy;
    l->static_txt = 0;
    text_changed(obj);
}

void lv_label_set_text_fmt(lv_obj_t *obj, const char *fmt, ...) {
    va_list ap, ap2;
    va_start(ap, fmt);
    /* The first vsnprintf uses up ap, so the second, which writes the text, needs its own list. */
    va_copy(ap2, ap);
    int n = vsnprintf(NULL, 0, fmt, ap);
    va_end(ap);
    /* A formatting error or a failed allocation leaves the old text in place. */
    char *s = n >= 0 ? malloc((size_t)n + 1) : NULL;
    if (s) {
        vsnprintf(s, (size_t)n + 1, fmt, ap2);
        lv_label_set_text(obj, s);
        free(s);
    }
    va_end(ap2);
}

/* The string is not copied, so it must outlive its use by the label. After editing it, call
   lv_label_set_text with NULL to have the change measured and drawn. */
void lv_label_set_text_static(lv_obj_t *obj, const char *text) {
    lv_label_t *l = (lv_label_t *)obj;
    if (!l->static_txt)
        free(l->text);
    l->text = (char *)(text ? text : "");
    l->static_txt = 1;
    text_changed(obj);
}

void lv_label_set_long_mode(lv_obj_t *obj, lv_label_long_mode_t long_mode) {
    lv_label_t *l = (lv_label_t *)obj;
    if (l->long_mode == long_mode)
        return;
    /* Leftover scrolling would keep shifting the text in the new mode; the next draw starts it
       again if needed. */
    lv_anim_del(obj, NULL);
    l->offset.x = l->offset.y = 0;
    l->long_mode = long_mode;
    /* Scrolling and clipping keep lines whole; wrapping modes break them. */
    l->expand = long_mode == LV_LABEL_LONG_SCROLL || long_mode == LV_LABEL_LONG_SCROLL_CIRCULAR ||
                long_mode == LV_LABEL_LONG_CLIP;
    text_changed(obj);
}

void lv_label_set_recolor(lv_obj_t *obj, bool en) {
    lv_label_t *l = (lv_label_t *)obj;
    if (l->recolor == en)
        return;
    l->recolor = en;
    /* Recolour commands in the text take up no width once they are interpreted, so the measured
       size changes as well. */
    text_changed(obj);
}
char *lv_label_get_text(const lv_obj_t *obj) {
    /* As in LVGL, a dotted label's text is the shortened one. */
    const lv_label_t *l = (const lv_label_t *)obj;
    return l->long_mode == LV_LABEL_LONG_DOT && l->dot_text ? l->dot_text : l->text;
}
lv_label_long_mode_t lv_label_get_long_mode(const lv_obj_t *obj) {
    return ((const lv_label_t *)obj)->long_mode;
}
bool lv_label_get_recolor(const lv_obj_t *obj) {
    return ((const lv_label_t *)obj)->recolor;
}

/* pos counts bytes, not letters, and a position past the end appends. Inserting "XY" at 2 in
   "abcd" gives "abXYcd". */
void lv_label_ins_text(lv_obj_t *obj, uint32_t pos, const char *txt) {
    lv_label_t *l = (lv_label_t *)obj;
    size_t old = strlen(l->text), add = strlen(txt);
    if (pos == LV_LABEL_POS_LAST || pos > old)
        pos = (uint32_t)old;
    /* The result is built in a new buffer, so a static text is never written to and becomes an
       owned copy. */
    char *s = malloc(old + add + 1);
    if (!s)
        return;
    memcpy(s, l->text, pos);
    memcpy(s + pos, txt, add);
    /* The extra byte carries the terminator over. */
    memcpy(s + pos + add, l->text + pos, old - pos + 1);
    lv_label_set_text(obj, s);
    free(s);
}

void lv_label_cut_text(lv_obj_t *obj, uint32_t pos, uint32_t cnt) {
    lv_label_t *l = (lv_label_t *)obj;
    size_t old = strlen(l->text);
    if (pos >= old)
        return;
    /* Limiting the count keeps the move below inside the string and avoids an overflow in pos +
       cnt. */
    if (cnt > old - pos)
        cnt = (uint32_t)(old - pos);
    char *s = strdup(l->text);
    if (!s)
        return;
    /* Cutting 3 bytes at 2 from "abcdef" moves 6 - 2 - 3 + 1 = 2 bytes, the "f" and the
       terminator, leaving "abf". The ranges can overlap, hence memmove. */
    memmove(s + pos, s + pos + cnt, old - pos - cnt + 1);
    lv_label_set_text(obj, s);
    free(s);
}

/* The height of the text broken only at its line breaks, as lv_txt_get_size
 * counts lines (a text ending in a break has an empty last line). */
static lv_coord_t unbroken_height(const char *txt, const lv_font_t *font, lv_coord_t line_space) {
    int32_t lines = 1;
    /* The pair "\r\n" counts once, at its "\n". With a line height of 16 and a spacing of 4,
       "a\r\nb" has two lines and a height of 2 * 20 - 4 = 36. */
    for (const char *c = txt; c && *c; c++)
        if (*c == '\n' || (*c == '\r' && c[1] != '\n'))
            lines++;
    return (lv_coord_t)(lines * (font->line_height + line_space) - line_space);
}

/* Answers from two caches before measuring: the last result for exactly this width, and the size
   of the text without wrapping. If the unwrapped text is 80 wide, requests for 200 and then 120
   need one real measurement. */
static void measure(lv_obj_t *obj, lv_coord_t max_w, lv_point_t *size) {
    lv_label_t *l = (lv_label_t *)obj;
    const lv_font_t *font = lv_obj_get_style_text_font(obj, 0);
    lv_coord_t ls = lv_obj_get_style_text_letter_space(obj, 0);
    lv_coord_t lsp = lv_obj_get_style_text_line_space(obj, 0);
    /* Modes that keep lines whole ignore the width offered, so one result serves every request. */
    if (l->expand)
        max_w = LV_COORD_MAX;
    /* Font and spacing are part of the cached result, so a difference in either discards both
       sizes. */
    if (l->measured_font != font || l->measured_space[0] != ls || l->measured_space[1] != lsp)
        l->text_measured = l->free_measured = 0;
    if (l->text_measured && l->measured_w == max_w) {
        *size = l->text_size;
        return;
    }
    /* Text whose every line fits breaks only where it has line breaks: its
     * unbroken size answers every width at least as wide (with letters that
     * never overlap, a line's widest point is its end). */
    if (l->free_measured && ls >= 0 && l->free_size.x <= max_w) {
        *size = l->free_size;
    } else {
        lv_txt_get_size(size, l->text, font, ls, lsp, max_w, l->recolor ? LV_TEXT_FLAG_RECOLOR : 0);
        /* A height equal to that of the unbroken text proves that no line was wrapped, so this
           size holds for wider boxes too. */
        if (max_w == LV_COORD_MAX || (ls >= 0 && font && size->y == unbroken_height(l->text, font, lsp))) {
            l->free_size = *size;
            l->free_measured = 1;
        }
    }
    l->measured_space[0] = ls;
    l->measured_space[1] = lsp;
    l->text_size = *size;
    l->measured_w = max_w;
    l->measured_font = font;
    l->text_measured = 1;
}

/* The text cut on the last line that fits, where the dots still fit after
 * it (the lines wrapped at words as usual), ending in "..."; made once per
 * text and box size. NULL when the whole text fits. */
static const char *dotted(lv_obj_t *obj, lv_coord_t cw, lv_coord_t ch, const lv_point_t *size) {
    lv_label_t *l = (lv_label_t *)obj;
    if (size->y <= ch)
        return NULL;
    if (l->dot_text && l->dot_w == cw && l->dot_h == ch)
        return l->dot_text;
    free(l->dot_text);
    l->dot_text = NULL;
    const lv_font_t *font = lv_obj_get_style_text_font(obj, 0);
    lv_coord_t ls = lv_obj_get_style_text_letter_space(obj, 0);
    lv_coord_t line_sp = lv_obj_get_style_text_line_space(obj, 0);
    lv_text_flag_t flag = l->recolor ? LV_TEXT_FLAG_RECOLOR : 0;
    /* Index of the last whole line, counted from 0. With a box of 50, lines of 16 and a spacing of
       2, (50 - 16) / 18 = 1: the second line ends at 34, while a third would reach 52. */
    int32_t last_line = (ch - font->line_height) / (font->line_height + line_sp);
    if (last_line < 0)
        last_line = 0;
    uint32_t pos = 0;
    /* Skips the lines above by the same break rule that drawing uses, so pos is where the last
       visible line really starts. */
    for (int32_t i = 0; i < last_line && l->text[pos]; i++)
        pos += _lv_txt_get_line_end(&l->text[pos], font, ls, cw, flag);
    uint32_t end = pos + _lv_txt_get_line_end(&l->text[pos], font, ls, cw, flag);
    /* Width left for letters once the dots and the spacing before them are taken off. */
    lv_coord_t room = (lv_coord_t)(cw - _lv_txt_get_width("...", 3, font, ls, 0) - ls);
    /* The first letter reaching past the room, or the line's last letter. */
    uint32_t cut = pos, i = pos;
    int32_t x = 0;
    while (i < end && l->text[i] && l->text[i] != '\n' && l->text[i] != '\r') {
        uint32_t next = i;
        uint32_t cp = _lv_txt_utf8_next(l->text, &next);
        uint32_t j = next;
        uint32_t cp_next = next < end && l->text[next] ? _lv_txt_utf8_next(l->text, &j) : 0;
        /* The following letter is passed along because kerning can change this one's width. */
        x += lv_font_get_glyph_width(font, cp, cp_next);
        /* The letter at cut is left out. With letters 10 wide, no spacing, a box of 50 and dots of
           12, room is 38; the fourth letter reaches 40, so three letters and the dots take 42. */
        cut = i;
        if (x > room)
            break;
        x += ls;
        i = next;
    }
    /* Room for three dots and the terminator. */
    l->dot_text = malloc(cut + 4);
    if (!l->dot_text)
        return NULL;
    memcpy(l->dot_text, l->text, cut);
    memcpy(l->dot_text + cut, "...", 4);
    l->dot_w = cw;
    l->dot_h = ch;
    return l->dot_text;
}

/* Also serves as the key by which the scroll animation is found, apart from other animations on
   the label. */
static void anim_x(void *var, int32_t v) {
    lv_label_t *l = var;
    l->offset.x = (lv_coord_t)v;
    lv_obj_invalidate(var);
}

/* Starts or stops the scrolling of a text wider than the label. */
static void refresh_scroll(lv_obj_t *obj, lv_coord_t cw, lv_coord_t text_w) {
    lv_label_t *l = (lv_label_t *)obj;
    bool scroll = l->long_mode == LV_LABEL_LONG_SCROLL || l->long_mode == LV_LABEL_LONG_SCROLL_CIRCULAR;
    lv_anim_t *running = lv_anim_get(obj, anim_x);
    if (!scroll || text_w <= cw) {
        if (running) {
            lv_anim_del(obj, anim_x);
            l->offset.x = 0;
        }
        return;
    }
    const lv_font_t *font = lv_obj_get_style_text_font(obj, 0);
    int32_t end;
    /* The text travels its full width plus the gap, at which point the second copy stands where
       the first began, so the restart is not visible. A text of 150 with a gap of 12 ends at -162. */
    if (l->long_mode == LV_LABEL_LONG_SCROLL_CIRCULAR)
        end = -(text_w + lv_font_get_glyph_width(font, ' ', ' ') * LV_LABEL_WAIT_CHAR_COUNT);
    else
        end = cw - text_w;
    /* Every step causes a draw, and every draw comes through here; without this check the
       animation would start over each time and never advance. */
    if (running && running->end_value == end)
        return;
    /* A style without a speed falls back on SCROLL_SPEED. */
    uint32_t speed = lv_obj_get_style_anim_speed(obj, 0);
    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_var(&a, obj);
    lv_anim_set_exec_cb(&a, anim_x);
    lv_anim_set_values(&a, 0, end);
    lv_anim_set_time(&a, lv_anim_speed_to_time(speed ? speed : SCROLL_SPEED, 0, end));
    lv_anim_set_repeat_count(&a, LV_ANIM_REPEAT_INFINITE);
    if (l->long_mode == LV_LABEL_LONG_SCROLL) {
        /* Reads the duration set above, so it has to follow it. The way back takes as long, with a
           pause of one second at each end. */
        lv_anim_set_playback_time(&a, (uint32_t)a.time);
        lv_anim_set_playback_delay(&a, 1000);
        lv_anim_set_repeat_delay(&a, 1000);
        lv_anim_set_delay(&a, 1000);
    }
    lv_anim_start(&a);
}

static void lv_label_event(const lv_obj_class_t *class_p, lv_event_t *e) {
    if (lv_obj_event_base(MY_CLASS, e) != LV_RES_OK)
        return;
    (void)class_p;
    lv_obj_t *obj = lv_event_get_current_target(e);
    lv_label_t *l = (lv_label_t *)obj;
    switch (lv_event_get_code(e)) {
    case LV_EVENT_GET_SELF_SIZE: {
        lv_point_t *p = lv_event_get_param(e);
        lv_point_t size;
        /* The layout code passes the available width in this shared variable, so it is read while
           the event is being handled. */
        measure(obj, _lv_self_size_avail_w, &size);
        p->x = LV_MAX(p->x, size.x);
        p->y = LV_MAX(p->y, size.y);
        break;
    }
    case LV_EVENT_STYLE_CHANGED:
        /* A style change can alter font or spacing, so neither cached size may be reused. */
        l->text_measured = l->free_measured = 0;
        break;
    case LV_EVENT_DRAW_MAIN: {
        lv_draw_ctx_t *ctx = lv_event_get_param(e);
        lv_area_t txt;
        lv_obj_get_content_coords(obj, &txt);
        lv_coord_t cw = lv_area_get_width(&txt);
        lv_point_t size;
        measure(obj, cw, &size);
        /* This comes before the test for a running animation below, because it may start or stop
           one for this very draw. */
        refresh_scroll(obj, cw, size.x);
        lv_draw_label_dsc_t d;
        lv_obj_init_draw_label_dsc(obj, 0, &d);
        if (l->recolor)
            d.flag = LV_TEXT_FLAG_RECOLOR;
        /* Text is clipped to the content box on a copy, so the caller's clip area is not changed. */
        lv_draw_ctx_t sub = *ctx;
        lv_area_t clip;
        if (!_lv_area_intersect(&clip, &txt, &ctx->clip))
            break;
        sub.clip = clip;
        lv_coord_t max_w = l->expand ? LV_COORD_MAX : cw;
        bool scrolling = lv_anim_get(obj, anim_x) != NULL;
        /* The animated offset is counted from the left edge, so any other alignment would shift
           the start. */
        if (scrolling)
            d.align = LV_TEXT_ALIGN_LEFT;
        lv_area_t area = txt;
        /* A centred text too wide for the box would lose both ends; aligned left, its beginning
           shows. Right alignment is kept. */
        if (l->expand && size.x > cw && !scrolling)
            d.align = d.align == LV_TEXT_ALIGN_CENTER ? LV_TEXT_ALIGN_LEFT : d.align;
        const char *text = l->text;
        if (l->long_mode == LV_LABEL_LONG_DOT) {
            const char *cut = dotted(obj, cw, lv_area_get_height(&txt), &size);
            if (cut)
                text = cut;
        }
        /* Every line fits (its measure says so): drawing breaks lines only
         * at line breaks, without measuring them again. */
        if (text == l->text && l->free_measured && d.letter_space >= 0 && l->free_size.x <= max_w)
            max_w = LV_COORD_MAX;
        lv_draw_label(&sub, &d, &area, text, max_w, l->offset);
        if (scrolling && l->long_mode == LV_LABEL_LONG_SCROLL_CIRCULAR) {
            /* The second copy follows the first after the gap. */
            const lv_font_t *font = d.font;
            lv_point_t ofs2 = l->offset;
            /* With a text of 150, a gap of 12 and an offset of -100, the second copy starts at 62. */
            ofs2.x = (lv_coord_t)(ofs2.x + size.x +
                                  lv_font_get_glyph_width(font, ' ', ' ') * LV_LABEL_WAIT_CHAR_COUNT);
            lv_draw_label(&sub, &d, &area, l->text, max_w, ofs2);
        }
        break;
    }
    default:
        break;
    }
}
