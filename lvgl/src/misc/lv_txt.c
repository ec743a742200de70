/* UTF-8 text: decoding, line breaking and measuring. */
#include "../core/lv_private.h"

uint32_t _lv_txt_utf8_next(const char *txt, uint32_t *i) {
    const uint8_t *s = (const uint8_t *)txt;
    uint32_t c = s[*i];
    if (c < 0x80) {
        (*i)++;
        return c;
    }
    /* Malformed bytes are taken one at a time so the text always advances. */
    int n = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
    if (n == 0) {
        (*i)++;
        return 0xFFFD;
    }
    uint32_t cp = c & (0x3F >> n);
    for (int k = 1; k <= n; k++) {
        uint8_t b = s[*i + k];
        if ((b & 0xC0) != 0x80) {
            (*i)++;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    *i += (uint32_t)n + 1;
    return cp;
}

/* A font with its ASCII table when it has one, looked up once per text. */
typedef struct {
    const lv_font_t *font;
    const _lv_font_table_t *table;
} widths_t;

static inline widths_t widths_of(const lv_font_t *font) {
    widths_t w = {font, _lv_font_table(font)};
    return w;
}

static inline lv_coord_t letter_w(const widths_t *w, uint32_t cp, uint32_t next) {
    if (w->table && _lv_font_ascii(cp))
        return (lv_coord_t)_lv_font_table_adv(w->table, _lv_font_table_glyph(w->table, cp), cp, next);
    return (lv_coord_t)lv_font_get_glyph_width(w->font, cp, next);
}

bool _lv_txt_is_cmd(uint8_t *state, uint32_t c) {
    if (c == '#') {
        if (*state == LV_TXT_CMD_STATE_WAIT) {
            *state = LV_TXT_CMD_STATE_PAR;
            return true;
        }
        /* "##" is a '#' of the text. */
        bool in = *state == LV_TXT_CMD_STATE_IN;
        *state = LV_TXT_CMD_STATE_WAIT;
        return in;
    }
    if (*state == LV_TXT_CMD_STATE_PAR) {
        if (c == ' ')
            *state = LV_TXT_CMD_STATE_IN;
        return true;
    }
    return false;
}

/* The line's end; *width is the line's width when it ends at a line break
 * or the text's end, and -1 when it broke to fit max_w. */
static uint32_t line_end(const char *txt, const lv_font_t *font, lv_coord_t letter_space, lv_coord_t max_w,
                         lv_text_flag_t flag, int32_t *width) {
    uint32_t i = 0, last_break = 0;
    int32_t w = 0;
    bool any = false;
    *width = -1;
    uint8_t cmd = LV_TXT_CMD_STATE_WAIT;
    widths_t ws = widths_of(font);
    while (txt[i]) {
        uint32_t start = i;
        uint32_t cp = _lv_txt_next(txt, &i);
        if (cp == '\n' || cp == '\r') {
            if (cp == '\r' && txt[i] == '\n')
                i++;
            *width = any ? w - letter_space : 0;
            return i;
        }
        if ((flag & LV_TEXT_FLAG_RECOLOR) && _lv_txt_is_cmd(&cmd, cp))
            continue;
        uint32_t j = i;
        uint32_t next = txt[j] ? _lv_txt_next(txt, &j) : 0;
        int32_t lw = letter_w(&ws, cp, next);
        if (max_w < LV_COORD_MAX && w + lw > max_w && start > 0) {
            /* Break after the last space or dash; a word wider than the line
             * is cut where it overflows. */
            if (last_break)
                return last_break;
            return start;
        }
        w += lw + letter_space;
        any = true;
        if (cp == ' ' || cp == '-' || cp == '\t')
            last_break = i;
    }
    *width = any ? w - letter_space : 0;
    return i;
}

uint32_t _lv_txt_get_line_end(const char *txt, const lv_font_t *font, lv_coord_t letter_space,
                              lv_coord_t max_w, lv_text_flag_t flag) {
    if (max_w == LV_COORD_MAX) {
        /* Nothing to fit: the line ends after its line break (a byte that
         * no UTF-8 sequence holds), without measuring its letters. */
        uint32_t i = 0;
        while (txt[i] && txt[i] != '\n' && txt[i] != '\r')
            i++;
        if (txt[i] == '\r' && txt[i + 1] == '\n')
            return i + 2;
        return txt[i] ? i + 1 : i;
    }
    int32_t w;
    return line_end(txt, font, letter_space, max_w, flag, &w);
}

lv_coord_t _lv_txt_get_width(const char *txt, uint32_t length, const lv_font_t *font, lv_coord_t letter_space,
                             lv_text_flag_t flag) {
    uint32_t i = 0;
    int32_t w = 0;
    bool any = false;
    uint8_t cmd = LV_TXT_CMD_STATE_WAIT;
    widths_t ws = widths_of(font);
    while (i < length && txt[i]) {
        uint32_t cp = _lv_txt_next(txt, &i);
        if (cp == '\n' || cp == '\r')
            break;
        if ((flag & LV_TEXT_FLAG_RECOLOR) && _lv_txt_is_cmd(&cmd, cp))
            continue;
        uint32_t j = i;
        uint32_t next = (j < length && txt[j]) ? _lv_txt_next(txt, &j) : 0;
        w += letter_w(&ws, cp, next) + letter_space;
        any = true;
    }
    if (any)
        w -= letter_space;
    return (lv_coord_t)LV_MIN(w, LV_COORD_MAX);
}

void lv_txt_get_size(lv_point_t *size_res, const char *text, const lv_font_t *font, lv_coord_t letter_space,
                     lv_coord_t line_space, lv_coord_t max_width, lv_text_flag_t flag) {
    size_res->x = 0;
    size_res->y = 0;
    if (!text || !font)
        return;
    lv_coord_t line_h = font->line_height;
    if (text[0] == '\0') {
        size_res->y = line_h;
        return;
    }
    uint32_t pos = 0;
    int32_t h = 0, w = 0;
    while (text[pos]) {
        int32_t whole;
        uint32_t len = line_end(&text[pos], font, letter_space, max_width, flag, &whole);
        /* A line that broke to fit is measured up to where it broke. */
        lv_coord_t lw = whole >= 0 ? (lv_coord_t)LV_MIN(whole, LV_COORD_MAX)
                                   : _lv_txt_get_width(&text[pos], len, font, letter_space, flag);
        w = LV_MAX(w, lw);
        h += line_h + line_space;
        pos += len;
        /* A text ending in a line break has an empty last line. */
        if (text[pos] == '\0' && pos > 0 && text[pos - 1] == '\n')
            h += line_h + line_space;
    }
    size_res->x = (lv_coord_t)w;
    size_res->y = (lv_coord_t)(h - line_space);
}
