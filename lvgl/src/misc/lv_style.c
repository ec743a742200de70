/* Style property lists and the defaults of every property. */
#include "lv_style.h"

#include <stdlib.h>

/* Keeps each style as a growing array of property/value pairs and fills in defaults for properties
   nobody sets. A bitmap beside the array mirrors which properties it holds, so a look-up can miss
   without a search. A change first drops the remembered look-up results and then notifies the
   objects, so that anything resolved during the notification sees the new value. Both the
   inheritance table and the defaults are expanded from the property table in the header. */
void _lv_style_changed(void);
void _lv_style_prop_changed(lv_style_prop_t prop);

uint32_t _lv_style_add_gen = 1;

/* Slots without a row in the table, such as index 0, stay zero and so count as not inherited. */
static const uint8_t inherited[_LV_STYLE_NUM_BUILT_IN_PROPS] = {
#define _LV_INH(l, U, t, f, i, d) [LV_STYLE_##U] = i,
    _LV_STYLE_PROPS(_LV_INH)
#undef _LV_INH
};

void lv_style_transition_dsc_init(lv_style_transition_dsc_t *tr, const lv_style_prop_t props[],
                                  int32_t (*path_cb)(const struct _lv_anim_t *), uint32_t time,
                                  uint32_t delay, void *user_data) {
    memset(tr, 0, sizeof(*tr));
    tr->props = props;
    tr->path_xcb = path_cb;
    tr->time = time;
    tr->delay = delay;
    tr->user_data = user_data;
}

void lv_style_init(lv_style_t *style) {
    /* No memory is released here; a style that already holds entries goes through lv_style_reset
       instead. */
    memset(style, 0, sizeof(*style));
    /* A style taken again from the start may still be on objects. */
    _lv_style_values_changed();
}

void lv_style_reset(lv_style_t *style) {
    free(style->entries);
    memset(style, 0, sizeof(*style));
    _lv_style_values_changed();
    /* Several properties may go at once, so the general notification is used rather than one per
       property. */
    _lv_style_changed();
}

void lv_style_set_prop(lv_style_t *style, lv_style_prop_t prop, lv_style_value_t value) {
    for (uint16_t i = 0; i < style->count; i++) {
        if (style->entries[i].prop == prop) {
            /* Setting the value it already has changes nothing on screen. */
            if (memcmp(&style->entries[i].value, &value, sizeof(value)) == 0)
                return;
            style->entries[i].value = value;
            _lv_style_values_changed();
            _lv_style_prop_changed(prop);
            return;
        }
    }
    if (style->count == style->capacity) {
        /* Capacity runs 4, 8, 16 and so on: the fifth property finds count 4 equal to capacity 4
           and grows the array to 8. */
        uint16_t cap = style->capacity ? (uint16_t)(style->capacity * 2) : 4;
        lv_style_entry_t *e = realloc(style->entries, cap * sizeof(*e));
        /* When memory runs out the old array stays valid and the property is simply not added; the
           caller gets no report. */
        if (!e)
            return;
        style->entries = e;
        style->capacity = cap;
    }
    /* Without this bit lv_style_get_prop would report a miss before searching the array. */
    style->has[prop >> 6] |= 1ULL << (prop & 63);
    _lv_style_add_gen++;
    style->entries[style->count].prop = prop;
    style->entries[style->count].value = value;
    style->count++;
    _lv_style_values_changed();
    _lv_style_prop_changed(prop);
}

lv_res_t lv_style_get_prop(const lv_style_t *style, lv_style_prop_t prop, lv_style_value_t *value) {
    /* The bitmap has 128 bits, so the range test must come first; LV_STYLE_PROP_ANY would index
       far past it. */
    if (prop >= 128 || !_lv_style_may_have(style, prop))
        return LV_RES_INV;
    for (uint16_t i = 0; i < style->count; i++) {
        if (style->entries[i].prop == prop) {
            *value = style->entries[i].value;
            return LV_RES_OK;
        }
    }
    return LV_RES_INV;
}

bool lv_style_remove_prop(lv_style_t *style, lv_style_prop_t prop) {
    for (uint16_t i = 0; i < style->count; i++) {
        if (style->entries[i].prop == prop) {
            /* The ranges overlap, hence memmove. Removing index 1 of 5 entries shifts 3 down and
               keeps the order. */
            memmove(&style->entries[i], &style->entries[i + 1],
                    (style->count - i - 1) * sizeof(style->entries[0]));
            style->count--;
            /* Clearing the bit is right because lv_style_set_prop keeps one entry per property. */
            style->has[prop >> 6] &= ~(1ULL << (prop & 63));
            _lv_style_values_changed();
            _lv_style_prop_changed(prop);
            return true;
        }
    }
    return false;
}

bool lv_style_is_empty(const lv_style_t *style) {
    return style->count == 0;
}

lv_style_value_t lv_style_prop_get_default(lv_style_prop_t prop) {
    lv_style_value_t v;
    /* Unknown properties and the bytes a smaller field leaves unused read as zero. */
    memset(&v, 0, sizeof(v));
    switch (prop) {
/* The field column picks the helper by token pasting. The helpers may follow this macro, since
   they are needed only when the table is expanded below. */
#define _LV_DEF(l, U, t, f, i, d)                                                                            \
    case LV_STYLE_##U:                                                                                       \
        _LV_DEF_##f(v, d);                                                                                   \
        break;
#define _LV_DEF_num(v, d) (v).num = (int32_t)(d)
#define _LV_DEF_ptr(v, d) (v).ptr = NULL
#define _LV_DEF_color(v, d) (v).color.full = (uint16_t)(d)
        _LV_STYLE_PROPS(_LV_DEF)
    default:
        break;
    }
    return v;
}

bool _lv_style_prop_is_inherited(lv_style_prop_t prop) {
    /* The bounds test guards the array, so LV_STYLE_PROP_ANY gives false. */
    return prop < _LV_STYLE_NUM_BUILT_IN_PROPS && inherited[prop];
}
