/* Styles of objects: local and shared styles, look-up with states,
 * inheritance and class defaults; descriptors for the renderer. */
#include "lv_private.h"

#include <stdlib.h>

/* Each object carries one array of styles, its own local ones in front and shared ones behind, and
   a property is answered by searching that array, then the ancestors, then class or built-in
   defaults. Answers are kept in a global table stamped with a generation number, so code that
   alters a style, a list or a state has to advance the generation before anything reads again. A
   state change may put properties into a fixed pool of animated slots, which override the array
   and suspend the table while they run. The descriptor functions at the end read everything
   through these look-ups. */
static _lv_obj_style_t *find_local(lv_obj_t *obj, lv_style_selector_t selector) {
    for (uint32_t i = 0; i < obj->style_cnt; i++)
        if (obj->styles[i].is_local && obj->styles[i].selector == selector)
            return &obj->styles[i];
    return NULL;
}

/* The entry stores the style's pointer, not a copy, so a shared style must stay alive as long as
   it is listed. Growing may move the array, so pointers to entries obtained earlier are stale
   after a successful call. */
static bool insert_style(lv_obj_t *obj, uint32_t at, const lv_style_t *style, lv_style_selector_t selector,
                         bool local) {
    _lv_obj_style_t *s = realloc(obj->styles, (obj->style_cnt + 1) * sizeof(*s));
    /* On failure the old array is still valid and still owned by the object, which is why the
       result is not assigned to obj->styles before this test. */
    if (!s)
        return false;
    obj->styles = s;
    /* The new style may hold properties that the object's style_has bits lack, and a missing bit
       would hide them. A new generation makes get_prop_core rebuild the bits. */
    _lv_style_add_gen++;
    _lv_style_values_changed();
    /* Shifts the tail up by one: with 3 styles and at = 1, the 2 entries from index 1 move to
       index 2. */
    memmove(&s[at + 1], &s[at], (obj->style_cnt - at) * sizeof(*s));
    s[at].style = style;
    s[at].selector = selector;
    s[at].is_local = local;
    obj->style_cnt++;
    return true;
}

void lv_obj_add_style(lv_obj_t *obj, const lv_style_t *style, lv_style_selector_t selector) {
    if (!obj || !style)
        return;
    /* Local styles stay in front; among shared ones the newest wins. */
    uint32_t at = 0;
    while (at < obj->style_cnt && obj->styles[at].is_local)
        at++;
    if (insert_style(obj, at, style, selector, false))
        _lv_obj_changed(obj);
}

/* LV_STATE_ANY, LV_PART_ANY and a NULL style each act as wildcards, so with all three the whole
   list is emptied, local styles included. The style_has bits are not rebuilt here; a bit left over
   only costs a search that finds nothing. */
void lv_obj_remove_style(lv_obj_t *obj, const lv_style_t *style, lv_style_selector_t selector) {
    if (!obj)
        return;
    lv_state_t state = lv_obj_style_get_selector_state(selector);
    lv_part_t part = lv_obj_style_get_selector_part(selector);
    uint32_t i = 0;
    while (i < obj->style_cnt) {
        _lv_obj_style_t *s = &obj->styles[i];
        lv_state_t st = lv_obj_style_get_selector_state(s->selector);
        lv_part_t pt = lv_obj_style_get_selector_part(s->selector);
        bool match = (state == LV_STATE_ANY || st == state) && (part == LV_PART_ANY || pt == part) &&
                     (style == NULL || s->style == style);
        /* The index advances only past entries that stay. After a removal the next entry has slid
           into position i and must be tested there. */
        if (!match) {
            i++;
            continue;
        }
        /* Local styles are allocated by lv_obj_set_local_style_prop and belong to the object, so
           they are freed with their entries. Shared styles belong to the caller and are only
           unlinked. */
        if (s->is_local) {
            lv_style_t *ls = (lv_style_t *)s->style;
            free(ls->entries);
            free(ls);
        }
        memmove(s, s + 1, (obj->style_cnt - i - 1) * sizeof(*s));
        obj->style_cnt--;
    }
    _lv_style_values_changed();
    _lv_obj_changed(obj);
}

/* No record is kept of which objects use a style, so remembered values are dropped for all of
   them. They are dropped first, so that whatever reacts to the change reads fresh values. */
void lv_obj_report_style_change(lv_style_t *style) {
    (void)style;
    _lv_style_values_changed();
    _lv_style_changed();
}

/* Part and property do not narrow the refresh: the object is treated as changed as a whole. */
void lv_obj_refresh_style(lv_obj_t *obj, lv_part_t part, lv_style_prop_t prop) {
    (void)part;
    (void)prop;
    _lv_style_values_changed();
    _lv_obj_changed(obj);
}

void lv_obj_enable_style_refresh(bool en) {
    (void)en;
}

/* There is at most one local style per selector; it is created on first use and then extended.
   When memory runs out the call returns without setting anything. */
void lv_obj_set_local_style_prop(lv_obj_t *obj, lv_style_prop_t prop, lv_style_value_t value,
                                 lv_style_selector_t selector) {
    if (!obj)
        return;
    _lv_obj_style_t *s = find_local(obj, selector);
    if (!s) {
        lv_style_t *ls = calloc(1, sizeof(*ls));
        if (!ls)
            return;
        /* The object owns the new style only once it is in the list, so a failed insertion has to
           free it here. */
        if (!insert_style(obj, 0, ls, selector, true)) {
            free(ls);
            return;
        }
        /* Insertion at index 0 put the new entry in front, and the array may have moved, so the
           pointer is taken afresh. */
        s = &obj->styles[0];
    }
    /* The owner is set just around the call, marking the change as one object's. Left set, it
       would attribute later changes of shared styles to this object too. */
    _lv_style_local_owner = obj;
    lv_style_set_prop((lv_style_t *)s->style, prop, value);
    _lv_style_local_owner = NULL;
}

/* Looks only at the local style with exactly this selector. Shared styles, other states and
   inheritance play no part, so this is not the value the object shows. */
lv_res_t lv_obj_get_local_style_prop(lv_obj_t *obj, lv_style_prop_t prop, lv_style_value_t *value,
                                     lv_style_selector_t selector) {
    _lv_obj_style_t *s = find_local(obj, selector);
    return s ? lv_style_get_prop(s->style, prop, value) : LV_RES_INV;
}

/* The local style stays in the list even when its last property goes, ready for find_local to
   reuse. The result tells whether the property was there. */
bool lv_obj_remove_local_style_prop(lv_obj_t *obj, lv_style_prop_t prop, lv_style_selector_t selector) {
    _lv_obj_style_t *s = find_local(obj, selector);
    if (!s)
        return false;
    _lv_style_local_owner = obj;
    bool r = lv_style_remove_prop((lv_style_t *)s->style, prop);
    _lv_style_local_owner = NULL;
    _lv_obj_changed(obj);
    return r;
}

/* Style transitions: a fixed pool, so a state change allocates nothing. */
#define TRANSITION_MAX 32
/* One animated property of one part of an object. A slot is free when obj is NULL, and the slot's
   address serves as the animation's variable, so slots must not move while in use. */
typedef struct {
    lv_obj_t *obj;
    lv_part_t part;
    lv_style_prop_t prop;
    lv_style_value_t start, end;
    int32_t progress; /* 0 to 255 */
} transition_t;
static transition_t transitions[TRANSITION_MAX];
/* Number of slots in use. At zero, look-ups skip the pool and resolved values may be remembered,
   so it has to stay in step with the obj fields. */
static uint32_t transitions_active;

/* The property list expands to one case per property, each returning a type comparison made at
   compile time. A property added to the list is therefore classified without a change here. */
static bool is_color_prop(lv_style_prop_t p) {
    switch (p) {
#define _LV_COLOR_CASE(l, U, t, f, i, d)                                                                     \
    case LV_STYLE_##U:                                                                                       \
        return __builtin_types_compatible_p(t, lv_color_t);
        _LV_STYLE_PROPS(_LV_COLOR_CASE)
#undef _LV_COLOR_CASE
    default:
        return false;
    }
}

static bool is_ptr_prop(lv_style_prop_t p) {
    switch (p) {
#define _LV_PTR_CASE(l, U, t, f, i, d)                                                                       \
    case LV_STYLE_##U:                                                                                       \
        return __builtin_types_compatible_p(__typeof__(((lv_style_value_t *)0)->f), const void *);
        _LV_STYLE_PROPS(_LV_PTR_CASE)
#undef _LV_PTR_CASE
    default:
        return false;
    }
}

/* Gives the value in between for a running transition, or false if there is none. Colours are
   mixed, pointers cannot be and switch at progress 255, and numbers run linearly: from 10 to 20 at
   progress 51 gives 10 + 10 * 51 / 255 = 12. */
static bool transition_value(const lv_obj_t *obj, lv_part_t part, lv_style_prop_t prop, lv_style_value_t *v) {
    for (uint32_t i = 0; i < TRANSITION_MAX; i++) {
        const transition_t *t = &transitions[i];
        if (t->obj != obj || t->part != part || t->prop != prop)
            continue;
        if (is_color_prop(prop))
            v->color = lv_color_mix(t->end.color, t->start.color, (uint8_t)t->progress);
        else if (is_ptr_prop(prop))
            v->ptr = t->progress >= 255 ? t->end.ptr : t->start.ptr;
        else
            v->num = t->start.num + (t->end.num - t->start.num) * t->progress / 255;
        return true;
    }
    return false;
}

static void transition_free(transition_t *t) {
    /* Freeing a slot that is already free does nothing, so the count cannot drop twice for one
       transition. */
    if (t->obj) {
        t->obj = NULL;
        transitions_active--;
    }
}

static void transition_step(void *var, int32_t v) {
    transition_t *t = var;
    if (!t->obj)
        return;
    t->progress = v;
    _lv_style_local_owner = t->obj;
    _lv_style_prop_changed(t->prop);
    _lv_style_local_owner = NULL;
}

static void transition_ready(lv_anim_t *a) {
    transition_t *t = a->var;
    lv_obj_t *obj = t->obj;
    lv_style_prop_t prop = t->prop;
    /* The object and property were copied out first because freeing clears obj. The slot is freed
       before the change is reported, so look-ups made in response get the style's value and not
       the animated one. */
    transition_free(t);
    if (obj) {
        _lv_style_local_owner = obj;
        _lv_style_prop_changed(prop);
        _lv_style_local_owner = NULL;
    }
}

static bool get_prop_core(const lv_obj_t *obj, lv_part_t part, lv_style_prop_t prop, lv_style_value_t *v);

/* Starts an animation for each property listed by the transition that applies in the new state.
   obj->state is switched back and forth because get_prop_core reads the state from the object; it
   holds old_state again on return. */
static void start_transitions(lv_obj_t *obj, lv_part_t part, lv_state_t old_state, lv_state_t new_state) {
    lv_style_value_t trv;
    obj->state = new_state;
    bool has = get_prop_core(obj, part, LV_STYLE_TRANSITION, &trv);
    obj->state = old_state;
    const lv_style_transition_dsc_t *tr = has ? trv.ptr : NULL;
    /* Without a transition, or with a time of 0, no slot is taken and the new look applies at
       once, whatever the delay. */
    if (!tr || !tr->props || tr->time == 0)
        return;
    for (const lv_style_prop_t *p = tr->props; *p != 0; p++) {
        /* From what is shown now (a running transition included) to the new state's value. */
        lv_style_value_t from, to;
        obj->state = old_state;
        if (!transition_value(obj, part, *p, &from) && !get_prop_core(obj, part, *p, &from))
            from = lv_style_prop_get_default(*p);
        obj->state = new_state;
        if (!get_prop_core(obj, part, *p, &to))
            to = lv_style_prop_get_default(*p);
        obj->state = old_state;
        transition_t *slot = NULL;
        /* The pass covers the whole pool even after a free slot is found, since a transition of
           the same property may sit further on and must be ended. Two slots for one property would
           leave the answer to their order in the pool. */
        for (uint32_t i = 0; i < TRANSITION_MAX; i++) {
            transition_t *t = &transitions[i];
            if (t->obj == obj && t->part == part && t->prop == *p) {
                /* The animation goes before the slot is released; otherwise it would go on
                   stepping whatever transition takes the slot next. */
                lv_anim_del(t, NULL);
                transition_free(t);
            }
            if (!t->obj && !slot)
                slot = t;
        }
        /* Equal values need no animation. With all 32 slots taken the property simply changes
           without one. */
        if (memcmp(&from, &to, sizeof(from)) == 0 || !slot)
            continue;
        *slot = (transition_t){.obj = obj, .part = part, .prop = *p, .start = from, .end = to, .progress = 0};
        transitions_active++;
        lv_anim_t a;
        lv_anim_init(&a);
        lv_anim_set_var(&a, slot);
        lv_anim_set_exec_cb(&a, transition_step);
        lv_anim_set_ready_cb(&a, transition_ready);
        /* The range matches transition_value, which divides by 255 and shows the end value at 255. */
        lv_anim_set_values(&a, 0, 255);
        lv_anim_set_time(&a, tr->time);
        lv_anim_set_delay(&a, tr->delay);
        if (tr->path_xcb)
            lv_anim_set_path_cb(&a, tr->path_xcb);
        lv_anim_start(&a);
    }
}

void _lv_obj_style_state_changing(lv_obj_t *obj, lv_state_t old_state, lv_state_t new_state) {
    uint32_t done = 0; /* bit per part already handled */
    for (uint32_t i = 0; i < obj->style_cnt; i++) {
        lv_part_t part = lv_obj_style_get_selector_part(obj->styles[i].selector);
        /* The part number sits above the 16 state bits of a selector: part 0x020000 gives 2 and so
           bit 4. Several styles for one part then start its transitions once, not once per style. */
        uint32_t bit = 1u << ((part >> 16) & 0x1F);
        if (done & bit)
            continue;
        done |= bit;
        start_transitions(obj, part, old_state, new_state);
    }
}

/* Slots hold bare object pointers, so this has to run before an object's memory goes away. The
   loop ends early once no transition is left in the pool. */
void _lv_obj_style_transitions_del(lv_obj_t *obj) {
    for (uint32_t i = 0; i < TRANSITION_MAX && transitions_active; i++)
        if (transitions[i].obj == obj) {
            lv_anim_del(&transitions[i], NULL);
            transition_free(&transitions[i]);
        }
}

/* The value of the style that matches the object's state most specifically;
 * at equal specificity the first in the list (local, then newest). */
static bool get_prop_core(const lv_obj_t *obj, lv_part_t part, lv_style_prop_t prop, lv_style_value_t *v) {
    if (transitions_active && transition_value(obj, part, prop, v))
        return true;
    /* Most look-ups are for properties none of its styles hold. */
    if (prop < 128) {
        /* Rebuilds the union of the property bits of all the object's styles when any style list
           has grown since. It is a cached summary, so it is written even though the object is
           const here. */
        if (obj->style_has_gen != _lv_style_add_gen) {
            lv_obj_t *o = (lv_obj_t *)obj;
            o->style_has[0] = o->style_has[1] = 0;
            for (uint32_t i = 0; i < obj->style_cnt; i++) {
                o->style_has[0] |= obj->styles[i].style->has[0];
                o->style_has[1] |= obj->styles[i].style->has[1];
            }
            o->style_has_gen = _lv_style_add_gen;
        }
        /* Two 64-bit words cover properties 0 to 127: property 70 is bit 6 of word 1. A clear bit
           means that none of the styles holds it. */
        if (!((obj->style_has[prop >> 6] >> (prop & 63)) & 1))
            return false;
    }
    /* Starts below zero so that a style for the default state, 0, can still win. */
    int32_t best = -1;
    lv_state_t state = obj->state;
    for (uint32_t i = 0; i < obj->style_cnt; i++) {
        const _lv_obj_style_t *s = &obj->styles[i];
        if (lv_obj_style_get_selector_part(s->selector) != part)
            continue;
        lv_state_t st = lv_obj_style_get_selector_state(s->selector);
        /* A style applies if all its state bits are set in the object, and the larger state number
           wins. In state 0x22, styles for 0x00, 0x02 and 0x20 apply and 0x20 wins, while one for
           0x80 is passed over. Refusing equality keeps the first of equal entries. */
        if ((st & ~state) != 0 || (int32_t)st <= best)
            continue;
        lv_style_value_t tmp;
        if (prop < 128 && !_lv_style_may_have(s->style, prop))
            continue;
        /* Only a style that really holds the property raises best, so a more specific style
           without it does not hide a less specific one that has it. */
        if (lv_style_get_prop(s->style, prop, &tmp) == LV_RES_OK) {
            *v = tmp;
            best = st;
        }
    }
    return best >= 0;
}

/* The value the object shows: its own styles, then its ancestors' for an
 * inherited property, then the default (for the font, its theme's). */
static lv_style_value_t resolve_prop(const lv_obj_t *obj, lv_part_t part, lv_style_prop_t prop) {
    lv_style_value_t v;
    if (get_prop_core(obj, part, prop, &v))
        return v;
    if (_lv_style_prop_is_inherited(prop))
        for (const lv_obj_t *o = obj->parent; o; o = o->parent)
            if (get_prop_core(o, LV_PART_MAIN, prop, &v))
                return v;
    /* Sizes come from the class, so they must return before the table of defaults, which is shared
       by all objects. A class size of 0 means unset and passes the question to the base class; if
       none sets it, the result is 0. */
    if (prop == LV_STYLE_WIDTH || prop == LV_STYLE_HEIGHT) {
        const lv_obj_class_t *c = obj->class_p;
        while (c && (prop == LV_STYLE_WIDTH ? c->width_def : c->height_def) == 0)
            c = c->base_class;
        v.num = c ? (prop == LV_STYLE_WIDTH ? c->width_def : c->height_def) : 0;
        return v;
    }
    /* Defaults are constant: worked out once per property. */
    static lv_style_value_t defaults[128];
    static uint8_t known[128];
    if (prop < 128) {
        if (!known[prop]) {
            defaults[prop] = lv_style_prop_get_default(prop);
            known[prop] = 1;
        }
        v = defaults[prop];
    } else {
        v = lv_style_prop_get_default(prop);
    }
    /* The theme's font goes into the local copy only. Written into defaults, one object's theme
       font would be handed to every other object. */
    if (prop == LV_STYLE_TEXT_FONT && v.ptr == NULL)
        v.ptr = lv_theme_get_font_normal((lv_obj_t *)obj);
    return v;
}

/* Resolved values of recent look-ups, by object, part, property and the
 * object's state (a button matrix draws its buttons in states of their own):
 * a frame asks for the same few hundred again and again. Whatever may change
 * a resolved value (a style's property, the styles of an object, a state, the
 * tree, the display's theme) calls _lv_style_values_changed, which forgets
 * them all by moving to a new generation. Nothing is remembered while
 * transitions run; as they start only with a state change, which moves to a
 * new generation, nothing remembered answers while they run either. */
_lv_style_cache_entry_t _lv_style_cache[_LV_STYLE_CACHE_SIZE];
/* Starts at 1 because the zero-filled table carries generation 0 in its tags, and an unused entry
   must not match. */
uint32_t _lv_style_cache_gen = 1;

void _lv_style_values_changed(void) {
    /* An entry left from 2^32 generations ago must not come back valid. */
    if (++_lv_style_cache_gen == 0) {
        memset(_lv_style_cache, 0, sizeof(_lv_style_cache));
        _lv_style_cache_gen = 1;
    }
}

/* The tag packs the generation in the upper 32 bits, the state in bits 16 to 31 and the key below,
   so the key must fit in 16 bits. Part 0x020000 with property 5 gives key 2 * 128 + 5 = 261. The
   mask picks a slot correctly only if the table size is a power of two. */
static inline _lv_style_cache_entry_t *cache_entry(const lv_obj_t *obj, uint32_t key, uint64_t *tag) {
    *tag = (uint64_t)_lv_style_cache_gen << 32 | (uint32_t)obj->state << 16 | key;
    return &_lv_style_cache[(obj->style_slot + key) & (_LV_STYLE_CACHE_SIZE - 1)];
}

static inline void cache_store(_lv_style_cache_entry_t *e, const lv_obj_t *obj, uint64_t tag,
                               lv_style_value_t v) {
    e->id = obj->style_id;
    e->tag = tag;
    e->value = v;
}

lv_style_value_t lv_obj_get_style_prop(const lv_obj_t *obj, lv_part_t part, lv_style_prop_t prop) {
    /* These cases would break the key: a property of 128 or more would run into the part bits, and
       other bits in part would be lost or overflow. While transitions run, values change from
       frame to frame and are worked out each time. */
    if (prop >= 128 || (part & ~(lv_part_t)LV_PART_ANY) != 0 || transitions_active)
        return resolve_prop(obj, part, prop);
    uint64_t tag;
    _lv_style_cache_entry_t *e = cache_entry(obj, (part >> 16) << 7 | prop, &tag);
    /* Different objects can land on the same slot, and the tag does not name the object, so the id
       has to match as well. A mismatch just overwrites the entry. */
    if (e->tag == tag && e->id == obj->style_id)
        return e->value;
    lv_style_value_t v = resolve_prop(obj, part, prop);
    cache_store(e, obj, tag, v);
    return v;
}

/* Values worked out from styles alone (and the tree), remembered in the same
 * table under property numbers no style property has, and forgotten with the
 * rest. As with the accessors, a remembered value cannot answer while
 * transitions run; none is stored then. */
_Static_assert((int)_LV_STYLE_NUM_BUILT_IN_PROPS <= (int)_LV_STYLE_DERIVED_OPA,
               "derived values need free property numbers");

static void derived_store(const lv_obj_t *obj, lv_part_t part, uint32_t id, lv_style_value_t v) {
    if (transitions_active)
        return;
    uint64_t tag;
    _lv_style_cache_entry_t *e = cache_entry(obj, (part >> 16) << 7 | id, &tag);
    cache_store(e, obj, tag, v);
}

/* Multiplies the part's opacity by the main part's opacity of each ancestor: 128 under a parent at
   128 gives 128 * 128 / 255 = 64. The tag holds only this object's state, so a change in an
   ancestor is noticed through the generation alone. */
lv_opa_t lv_obj_get_style_opa_recursive(const lv_obj_t *obj, lv_part_t part) {
    lv_style_value_t v;
    bool plain = (part & ~(lv_part_t)LV_PART_ANY) == 0;
    if (plain && _lv_style_cache_get(obj, (part >> 16) << 7 | _LV_STYLE_DERIVED_OPA, &v))
        return (lv_opa_t)v.num;
    uint32_t opa = lv_obj_get_style_opa(obj, part);
    /* Once the product is down to LV_OPA_MIN, further ancestors are not asked; anything below that
       is returned as 0. */
    for (const lv_obj_t *o = obj->parent; o && opa > LV_OPA_MIN; o = o->parent)
        opa = opa * lv_obj_get_style_opa(o, LV_PART_MAIN) / 255;
    v.num = opa < LV_OPA_MIN ? 0 : (int32_t)opa;
    if (plain)
        derived_store(obj, part, _LV_STYLE_DERIVED_OPA, v);
    return (lv_opa_t)v.num;
}

void _lv_obj_content_insets_work_out(const lv_obj_t *obj, lv_style_value_t *hor, lv_style_value_t *ver) {
    /* Two 16-bit sides in one value. */
    lv_coord_t b = lv_obj_get_style_border_width(obj, LV_PART_MAIN);
    /* Left goes in the low half and right in the high half: border 2 with paddings 10 and 5 gives
       12 and 7, stored as 7 * 65536 + 12 = 458764. The uint16_t casts keep the sign bits of a
       negative side out of the other half. */
    hor->num = (int32_t)((uint32_t)(uint16_t)(b + lv_obj_get_style_pad_left(obj, LV_PART_MAIN)) |
                         (uint32_t)(uint16_t)(b + lv_obj_get_style_pad_right(obj, LV_PART_MAIN)) << 16);
    ver->num = (int32_t)((uint32_t)(uint16_t)(b + lv_obj_get_style_pad_top(obj, LV_PART_MAIN)) |
                         (uint32_t)(uint16_t)(b + lv_obj_get_style_pad_bottom(obj, LV_PART_MAIN)) << 16);
    derived_store(obj, LV_PART_MAIN, _LV_STYLE_DERIVED_INSET_HOR, *hor);
    derived_store(obj, LV_PART_MAIN, _LV_STYLE_DERIVED_INSET_VER, *ver);
}

/* Descriptors for drawing */

void lv_draw_rect_dsc_init(lv_draw_rect_dsc_t *d) {
    memset(d, 0, sizeof(*d));
    d->bg_color = lv_color_white();
    d->bg_opa = LV_OPA_COVER;
    d->bg_grad_stop = 255;
    d->border_opa = LV_OPA_COVER;
    d->border_side = LV_BORDER_SIDE_FULL;
    d->outline_opa = LV_OPA_COVER;
    d->shadow_opa = LV_OPA_COVER;
}

/* Clears the descriptor itself, so nothing from lv_draw_rect_dsc_init survives. Details of a
   background, border, outline or shadow that will not show are not looked up and stay zero. */
void lv_obj_init_draw_rect_dsc(lv_obj_t *obj, lv_part_t part, lv_draw_rect_dsc_t *d) {
    memset(d, 0, sizeof(*d));
    d->radius = lv_obj_get_style_radius(obj, part);
    d->bg_opa = lv_obj_get_style_bg_opa(obj, part);
    if (d->bg_opa > LV_OPA_MIN) {
        d->bg_color = lv_obj_get_style_bg_color(obj, part);
        d->bg_grad_dir = lv_obj_get_style_bg_grad_dir(obj, part);
        if (d->bg_grad_dir != LV_GRAD_DIR_NONE) {
            d->bg_grad_color = lv_obj_get_style_bg_grad_color(obj, part);
            d->bg_main_stop = (uint8_t)lv_obj_get_style_bg_main_stop(obj, part);
            d->bg_grad_stop = (uint8_t)lv_obj_get_style_bg_grad_stop(obj, part);
        }
        const lv_grad_dsc_t *g = lv_obj_get_style_bg_grad(obj, part);
        /* A gradient descriptor overrides the separate gradient properties read above, and the
           plain background colour too. It needs two stops, and only the first two are used. */
        if (g && g->stops_count >= 2) {
            d->bg_grad_dir = g->dir;
            d->bg_color = g->stops[0].color;
            d->bg_main_stop = g->stops[0].frac;
            d->bg_grad_color = g->stops[1].color;
            d->bg_grad_stop = g->stops[1].frac;
        }
    }
    d->border_width = lv_obj_get_style_border_width(obj, part);
    if (d->border_width) {
        d->border_opa = lv_obj_get_style_border_opa(obj, part);
        d->border_color = lv_obj_get_style_border_color(obj, part);
        d->border_side = lv_obj_get_style_border_side(obj, part);
    }
    d->outline_width = lv_obj_get_style_outline_width(obj, part);
    if (d->outline_width) {
        d->outline_opa = lv_obj_get_style_outline_opa(obj, part);
        d->outline_color = lv_obj_get_style_outline_color(obj, part);
        d->outline_pad = lv_obj_get_style_outline_pad(obj, part);
    }
    d->shadow_width = lv_obj_get_style_shadow_width(obj, part);
    if (d->shadow_width) {
        d->shadow_opa = lv_obj_get_style_shadow_opa(obj, part);
        d->shadow_color = lv_obj_get_style_shadow_color(obj, part);
        d->shadow_ofs_x = lv_obj_get_style_shadow_ofs_x(obj, part);
        d->shadow_ofs_y = lv_obj_get_style_shadow_ofs_y(obj, part);
        d->shadow_spread = lv_obj_get_style_shadow_spread(obj, part);
    }
    lv_opa_t opa = lv_obj_get_style_opa_recursive(obj, part);
    /* Scales each layer by the opacity of the object and its ancestors: 200 at 128 becomes 200 *
       128 / 255 = 100. At full opacity the products would change nothing. */
    if (opa < LV_OPA_COVER) {
        d->bg_opa = (lv_opa_t)(d->bg_opa * opa / 255);
        d->border_opa = (lv_opa_t)(d->border_opa * opa / 255);
        d->outline_opa = (lv_opa_t)(d->outline_opa * opa / 255);
        d->shadow_opa = (lv_opa_t)(d->shadow_opa * opa / 255);
    }
}

void lv_draw_label_dsc_init(lv_draw_label_dsc_t *d) {
    memset(d, 0, sizeof(*d));
    d->opa = LV_OPA_COVER;
    d->font = LV_FONT_DEFAULT;
}

/* Sets its fields without clearing the rest, so the caller should initialise the descriptor first,
   and other values set by the caller are kept. */
void lv_obj_init_draw_label_dsc(lv_obj_t *obj, lv_part_t part, lv_draw_label_dsc_t *d) {
    d->font = lv_obj_get_style_text_font(obj, part);
    d->color = lv_obj_get_style_text_color(obj, part);
    d->opa = lv_obj_get_style_text_opa(obj, part);
    uint32_t opa = lv_obj_get_style_opa_recursive(obj, part);
    d->opa = (lv_opa_t)(d->opa * opa / 255);
    d->letter_space = lv_obj_get_style_text_letter_space(obj, part);
    d->line_space = lv_obj_get_style_text_line_space(obj, part);
    d->align = lv_obj_get_style_text_align(obj, part);
    d->decor = lv_obj_get_style_text_decor(obj, part);
    d->flag = LV_TEXT_FLAG_NONE;
}

void lv_draw_img_dsc_init(lv_draw_img_dsc_t *d) {
    memset(d, 0, sizeof(*d));
    d->zoom = LV_IMG_ZOOM_NONE;
    d->opa = LV_OPA_COVER;
    d->antialias = true;
}

/* Only opacity and recolouring come from styles. Zoom, antialiasing and the other fields keep what
   lv_draw_img_dsc_init or the caller put there. */
void lv_obj_init_draw_img_dsc(lv_obj_t *obj, lv_part_t part, lv_draw_img_dsc_t *d) {
    d->opa =
        (lv_opa_t)(lv_obj_get_style_img_opa(obj, part) * lv_obj_get_style_opa_recursive(obj, part) / 255);
    d->recolor_opa = lv_obj_get_style_img_recolor_opa(obj, part);
    d->recolor = lv_obj_get_style_img_recolor(obj, part);
}

void lv_draw_arc_dsc_init(lv_draw_arc_dsc_t *d) {
    memset(d, 0, sizeof(*d));
    d->width = 1;
    d->opa = LV_OPA_COVER;
}

/* Fills in the styled fields only; the remaining ones must already hold valid values, for example
   from lv_draw_arc_dsc_init. */
void lv_obj_init_draw_arc_dsc(lv_obj_t *obj, lv_part_t part, lv_draw_arc_dsc_t *d) {
    d->width = lv_obj_get_style_arc_width(obj, part);
    d->color = lv_obj_get_style_arc_color(obj, part);
    d->opa =
        (lv_opa_t)(lv_obj_get_style_arc_opa(obj, part) * lv_obj_get_style_opa_recursive(obj, part) / 255);
    d->rounded = lv_obj_get_style_arc_rounded(obj, part);
}
