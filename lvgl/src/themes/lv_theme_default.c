/* The default theme in its light variant: white surfaces, dark text, the
 * primary colour on buttons, indicators and the key-focus outline. The
 * sizes are LVGL's for a small display (up to 320 pixels wide) at the
 * configured DPI. */
#include "../core/lv_private.h"
#include "../widgets/lv_widgets.h"

/* Builds one shared set of styles from two colours and attaches them to objects according to their
   class. Initialising fills the styles and the theme record, whose callback is apply;
   lv_theme_apply later finds the theme through an object's display, strips the object's styles and
   runs that callback along the chain of parent themes. The styles, the theme record and the ready
   flag are static, so there is a single instance, and a second initialisation changes the look of
   objects already using it. The theme has to be initialised and set on the display before
   lv_theme_apply has any effect. The lookup helpers fall back to defaults when there is no theme. */
typedef struct {
    lv_style_t scr, card, btn, btn_pressed, btn_checked, focus_outline, bar_bg, bar_indic, arc_bg, arc_indic,
        knob, btnm_items, btnm_items_pressed, msgbox, backdrop, list, list_btn, list_btn_focus, win_header,
        pad_small, scrollbar, table_cell, anim_time;
} theme_styles_t;

/* Handed out by address, so its pointer stays the same across initialisations while its contents
   are overwritten. */
static lv_theme_t theme;
/* Objects hold pointers to these styles rather than copies, so they must live as long as the
   objects do. */
static theme_styles_t st;
static bool inited;

static void apply(lv_theme_t *th, lv_obj_t *obj);

/* Can be run again with other colours: the styles are emptied first, so nothing set by an earlier
   run lingers. */
static void make_styles(lv_color_t primary, lv_color_t secondary) {
    lv_color_t text = lv_color_hex(0x212121);
    lv_color_t grey = lv_color_hex(0xE0E0E0);
    /* Has to list the same styles as theme_styles_t. One left out would not be reset, and a
       repeated initialisation would write over its old properties. */
    lv_style_t *all[] = {&st.scr,
                         &st.card,
                         &st.btn,
                         &st.btn_pressed,
                         &st.btn_checked,
                         &st.focus_outline,
                         &st.bar_bg,
                         &st.bar_indic,
                         &st.arc_bg,
                         &st.arc_indic,
                         &st.knob,
                         &st.btnm_items,
                         &st.btnm_items_pressed,
                         &st.msgbox,
                         &st.backdrop,
                         &st.list,
                         &st.list_btn,
                         &st.list_btn_focus,
                         &st.win_header,
                         &st.pad_small,
                         &st.scrollbar,
                         &st.table_cell,
                         &st.anim_time};
    /* Runs before the first setter, since a reset afterwards would wipe what was just set. */
    for (size_t i = 0; i < sizeof(all) / sizeof(all[0]); i++)
        lv_style_reset(all[i]);

    /* Text colour is inherited in LVGL, so a label without its own colour takes the one set here
       or on a nearer ancestor. */
    lv_style_set_bg_color(&st.scr, lv_color_hex(0xF5F5F5));
    lv_style_set_bg_opa(&st.scr, LV_OPA_COVER);
    lv_style_set_text_color(&st.scr, text);

    /* The general container look. It is also the base for button matrices and tables, which then
       adjust its padding, so a change here reaches them too. */
    lv_style_set_bg_color(&st.card, lv_color_white());
    lv_style_set_bg_opa(&st.card, LV_OPA_COVER);
    lv_style_set_border_color(&st.card, grey);
    lv_style_set_border_width(&st.card, 2);
    lv_style_set_radius(&st.card, 7);
    lv_style_set_pad_all(&st.card, 13);
    lv_style_set_pad_gap(&st.card, 8);
    lv_style_set_text_color(&st.card, text);

    lv_style_set_bg_color(&st.btn, primary);
    lv_style_set_bg_opa(&st.btn, LV_OPA_COVER);
    lv_style_set_radius(&st.btn, 7);
    lv_style_set_pad_hor(&st.btn, 13);
    lv_style_set_pad_ver(&st.btn, 8);
    lv_style_set_shadow_color(&st.btn, lv_color_hex(0x9E9E9E));
    lv_style_set_shadow_width(&st.btn, 2);
    lv_style_set_shadow_ofs_y(&st.btn, 2);
    lv_style_set_shadow_opa(&st.btn, LV_OPA_50);
    lv_style_set_text_color(&st.btn, lv_color_white());
    /* The pressed and checked styles change the background colour alone; radius, padding and
       shadow still come from the base button style. */
    lv_style_set_bg_color(&st.btn_pressed, lv_color_darken(primary, 60));
    lv_style_set_bg_color(&st.btn_checked, secondary);

    /* An outline is drawn outside the object's box, so gaining key focus does not move the layout.
       With a gap of 2 and a width of 2 it reaches 4 pixels beyond the edge, which needs room in
       the parent. */
    lv_style_set_outline_color(&st.focus_outline, primary);
    lv_style_set_outline_width(&st.focus_outline, 2);
    lv_style_set_outline_pad(&st.focus_outline, 2);
    lv_style_set_outline_opa(&st.focus_outline, LV_OPA_50);

    /* The track is the indicator's own colour at opacity 51 of 255, so it shows as a pale tint
       whatever primary colour was chosen. */
    lv_style_set_bg_color(&st.bar_bg, primary);
    lv_style_set_bg_opa(&st.bar_bg, LV_OPA_20);
    lv_style_set_radius(&st.bar_bg, LV_RADIUS_CIRCLE);
    lv_style_set_bg_color(&st.bar_indic, primary);
    lv_style_set_bg_opa(&st.bar_indic, LV_OPA_COVER);
    lv_style_set_radius(&st.bar_indic, LV_RADIUS_CIRCLE);
    /* In milliseconds. It is a separate style so that it can be added to a widget without bringing
       other properties. */
    lv_style_set_anim_time(&st.anim_time, 200);

    /* Track and indicator share the width 12, so the indicator covers the track exactly; change
       both together. */
    lv_style_set_arc_color(&st.arc_bg, grey);
    lv_style_set_arc_width(&st.arc_bg, 12);
    lv_style_set_arc_rounded(&st.arc_bg, true);
    lv_style_set_arc_color(&st.arc_indic, primary);
    lv_style_set_arc_width(&st.arc_indic, 12);
    lv_style_set_arc_rounded(&st.arc_indic, true);
    lv_style_set_bg_color(&st.knob, primary);
    lv_style_set_bg_opa(&st.knob, LV_OPA_COVER);
    lv_style_set_radius(&st.knob, LV_RADIUS_CIRCLE);
    /* For an arc's knob this is added to half the indicator width, giving a radius of 12 / 2 + 5 =
       11. */
    lv_style_set_pad_all(&st.knob, 5);

    lv_style_set_bg_color(&st.btnm_items, grey);
    lv_style_set_bg_opa(&st.btnm_items, LV_OPA_COVER);
    lv_style_set_radius(&st.btnm_items, 7);
    lv_style_set_shadow_color(&st.btnm_items, lv_color_hex(0x9E9E9E));
    lv_style_set_shadow_width(&st.btnm_items, 2);
    lv_style_set_shadow_ofs_y(&st.btnm_items, 2);
    lv_style_set_shadow_opa(&st.btnm_items, LV_OPA_50);
    lv_style_set_text_color(&st.btnm_items, text);
    /* Shared with the list's buttons, where it turns the white row grey while pressed. */
    lv_style_set_bg_color(&st.btnm_items_pressed, grey);

    /* Added after the card on a button matrix, so its gap of 6 takes the place of the card's 8. */
    lv_style_set_pad_all(&st.pad_small, 13);
    lv_style_set_pad_gap(&st.pad_small, 6);

    lv_style_set_bg_color(&st.msgbox, lv_color_white());
    lv_style_set_bg_opa(&st.msgbox, LV_OPA_COVER);
    lv_style_set_radius(&st.msgbox, 7);
    lv_style_set_pad_all(&st.msgbox, 13);
    lv_style_set_border_color(&st.msgbox, grey);
    lv_style_set_border_width(&st.msgbox, 2);
    lv_style_set_pad_gap(&st.msgbox, 8);
    lv_style_set_text_color(&st.msgbox, text);
    /* Half opaque, so the screen behind an open message box stays visible but dimmed. */
    lv_style_set_bg_color(&st.backdrop, lv_color_hex(0x9E9E9E));
    lv_style_set_bg_opa(&st.backdrop, LV_OPA_50);

    lv_style_set_bg_color(&st.list, lv_color_white());
    lv_style_set_bg_opa(&st.list, LV_OPA_COVER);
    lv_style_set_border_color(&st.list, grey);
    lv_style_set_border_width(&st.list, 2);
    lv_style_set_radius(&st.list, 7);
    /* There is no vertical padding, so the first and last rows can reach the top and bottom edges. */
    lv_style_set_pad_hor(&st.list, 13);
    lv_style_set_text_color(&st.list, text);
    lv_style_set_bg_color(&st.list_btn, lv_color_white());
    lv_style_set_bg_opa(&st.list_btn, LV_OPA_COVER);
    lv_style_set_border_color(&st.list_btn, grey);
    lv_style_set_border_width(&st.list_btn, 1);
    /* Restricting the border to the bottom side makes it a separator between rows instead of a box
       around them. */
    lv_style_set_border_side(&st.list_btn, LV_BORDER_SIDE_BOTTOM);
    lv_style_set_pad_all(&st.list_btn, 8);
    lv_style_set_pad_column(&st.list_btn, 8);
    lv_style_set_text_color(&st.list_btn, text);
    lv_style_set_bg_color(&st.list_btn_focus, primary);
    /* The text turns white together with the primary background, since dark text would be hard to
       read on it. */
    lv_style_set_text_color(&st.list_btn_focus, lv_color_white());

    lv_style_set_bg_color(&st.win_header, lv_color_hex(0xEEEEEE));
    lv_style_set_bg_opa(&st.win_header, LV_OPA_COVER);
    lv_style_set_pad_all(&st.win_header, 6);
    lv_style_set_pad_gap(&st.win_header, 6);

    lv_style_set_bg_color(&st.scrollbar, lv_color_hex(0x9E9E9E));
    lv_style_set_bg_opa(&st.scrollbar, LV_OPA_40);
    lv_style_set_radius(&st.scrollbar, LV_RADIUS_CIRCLE);
    /* For the scrollbar part, width is the bar's thickness, and the paddings below keep it off the
       object's edges. */
    lv_style_set_width(&st.scrollbar, 5);
    lv_style_set_pad_right(&st.scrollbar, 5);
    lv_style_set_pad_top(&st.scrollbar, 5);
    lv_style_set_pad_bottom(&st.scrollbar, 5);

    lv_style_set_border_color(&st.table_cell, grey);
    lv_style_set_border_width(&st.table_cell, 1);
    lv_style_set_pad_all(&st.table_cell, 13);
}

/* The light colours are built whatever dark says. The three font sizes all point at the one font
   given, which must outlive the theme because the pointer is kept. */
lv_theme_t *lv_theme_default_init(lv_disp_t *disp, lv_color_t color_primary, lv_color_t color_secondary,
                                  bool dark, const lv_font_t *font) {
    (void)dark;
    /* Comes before the theme is returned, so the styles are filled by the time apply can attach
       them. */
    make_styles(color_primary, color_secondary);
    theme.apply_cb = apply;
    theme.disp = disp;
    theme.color_primary = color_primary;
    theme.color_secondary = color_secondary;
    theme.font_small = font;
    theme.font_normal = font;
    theme.font_large = font;
    /* Objects that set no font show the theme's: look them up again. */
    _lv_style_values_changed();
    /* Objects that set no font show the theme's. */
    _lv_style_values_changed();
    inited = true;
    return &theme;
}

/* NULL until the first initialisation, so a caller can tell that the static record is not filled
   yet. */
lv_theme_t *lv_theme_default_get(void) {
    return inited ? &theme : NULL;
}
bool lv_theme_default_is_inited(void) {
    return inited;
}

/* A null object stands for the default display. The result is NULL when there is no display or it
   has no theme, and callers check for that. */
lv_theme_t *lv_theme_get_from_obj(lv_obj_t *obj) {
    lv_disp_t *d = obj ? lv_obj_get_disp(obj) : lv_disp_get_default();
    return d ? d->theme : NULL;
}

/* Replaces the object's styles, including local ones, so run it before setting styles by hand.
   Without a theme the object keeps what it has. */
void lv_theme_apply(lv_obj_t *obj) {
    lv_theme_t *th = lv_theme_get_from_obj(obj);
    if (!th)
        return;
    /* Done once ahead of the loop; inside it, each theme would wipe what the previous one added. */
    lv_obj_remove_style_all(obj);
    for (lv_theme_t *t = th; t; t = t->parent)
        if (t->apply_cb)
            t->apply_cb(t, obj);
}

/* Falls back to LV_FONT_DEFAULT both when there is no theme and when the theme has no normal font. */
const lv_font_t *lv_theme_get_font_normal(lv_obj_t *obj) {
    lv_theme_t *th = lv_theme_get_from_obj(obj);
    return th && th->font_normal ? th->font_normal : LV_FONT_DEFAULT;
}

lv_color_t lv_theme_get_color_primary(lv_obj_t *obj) {
    lv_theme_t *th = lv_theme_get_from_obj(obj);
    return th ? th->color_primary : lv_palette_main(LV_PALETTE_BLUE);
}

/* Compares class pointers exactly, without looking at base classes. A derived class gets nothing
   but the scrollbar style until it has its own branch, which is why the spinner has one although
   it derives from the arc. */
static void apply(lv_theme_t *th, lv_obj_t *obj) {
    (void)th;
    lv_obj_add_style(obj, &st.scrollbar, LV_PART_SCROLLBAR);
    /* An object without a parent is a screen. Returning here keeps the class tests from adding a
       card to it, as screens are plain objects too. */
    if (obj->parent == NULL) {
        lv_obj_add_style(obj, &st.scr, 0);
        return;
    }
    const lv_obj_class_t *c = obj->class_p;
    if (c == &lv_obj_class) {
        /* The window's parts and the message box's content take no card. */
        lv_obj_t *p = obj->parent;
        if (p && lv_obj_check_type(p, &lv_win_class)) {
            /* The parts of a window are told apart by position: child 0 is the header and later
               children are content. Creating them in another order would swap their looks. */
            if (lv_obj_get_index(obj) == 0)
                lv_obj_add_style(obj, &st.win_header, 0);
            else
                lv_obj_add_style(obj, &st.scr, 0);
            /* Leaves before the card is added, so window parts get no border, radius or card
               padding. */
            return;
        }
        lv_obj_add_style(obj, &st.card, 0);
        lv_obj_add_style(obj, &st.focus_outline, LV_STATE_FOCUS_KEY);
    } else if (c == &lv_btn_class) {
        lv_obj_add_style(obj, &st.btn, 0);
        lv_obj_add_style(obj, &st.btn_pressed, LV_STATE_PRESSED);
        lv_obj_add_style(obj, &st.btn_checked, LV_STATE_CHECKED);
        lv_obj_add_style(obj, &st.focus_outline, LV_STATE_FOCUS_KEY);
    } else if (c == &lv_bar_class) {
        lv_obj_add_style(obj, &st.bar_bg, 0);
        lv_obj_add_style(obj, &st.anim_time, 0);
        lv_obj_add_style(obj, &st.bar_indic, LV_PART_INDICATOR);
    } else if (c == &lv_arc_class) {
        lv_obj_add_style(obj, &st.arc_bg, 0);
        lv_obj_add_style(obj, &st.arc_indic, LV_PART_INDICATOR);
        lv_obj_add_style(obj, &st.knob, LV_PART_KNOB);
    } else if (c == &lv_spinner_class) {
        /* Like the arc but without a knob style, matching draw_arc, which skips the knob for
           spinners. */
        lv_obj_add_style(obj, &st.arc_bg, 0);
        lv_obj_add_style(obj, &st.arc_indic, LV_PART_INDICATOR);
    } else if (c == &lv_btnmatrix_class) {
        /* Inside a message box the matrix gets item styles but no card, since the box already
           supplies the white surface and border. */
        if (obj->parent && lv_obj_check_type(obj->parent, &lv_msgbox_class)) {
            lv_obj_add_style(obj, &st.btnm_items, LV_PART_ITEMS);
            lv_obj_add_style(obj, &st.btnm_items_pressed, LV_PART_ITEMS | LV_STATE_PRESSED);
            lv_obj_add_style(obj, &st.focus_outline, LV_PART_ITEMS | LV_STATE_FOCUS_KEY);
            /* Set as local styles, which take precedence over added ones and need no further
               shared style. */
            lv_obj_set_style_pad_all(obj, 3, 0);
            lv_obj_set_style_pad_gap(obj, 8, 0);
            return;
        }
        lv_obj_add_style(obj, &st.card, 0);
        lv_obj_add_style(obj, &st.pad_small, 0);
        lv_obj_add_style(obj, &st.btnm_items, LV_PART_ITEMS);
        lv_obj_add_style(obj, &st.btnm_items_pressed, LV_PART_ITEMS | LV_STATE_PRESSED);
        lv_obj_add_style(obj, &st.focus_outline, LV_PART_ITEMS | LV_STATE_FOCUS_KEY);
    } else if (c == &lv_msgbox_class) {
        lv_obj_add_style(obj, &st.msgbox, 0);
    } else if (c == &lv_msgbox_backdrop_class) {
        lv_obj_add_style(obj, &st.backdrop, 0);
    } else if (c == &lv_list_class) {
        lv_obj_add_style(obj, &st.list, 0);
    } else if (c == &lv_list_btn_class) {
        lv_obj_add_style(obj, &st.list_btn, 0);
        lv_obj_add_style(obj, &st.btnm_items_pressed, LV_STATE_PRESSED);
        lv_obj_add_style(obj, &st.list_btn_focus, LV_STATE_FOCUS_KEY);
    } else if (c == &lv_list_text_class) {
        lv_obj_add_style(obj, &st.win_header, 0);
    } else if (c == &lv_win_class) {
        lv_obj_add_style(obj, &st.scr, 0);
    } else if (c == &lv_table_class) {
        lv_obj_add_style(obj, &st.card, 0);
        /* Local zeros override the card's padding and radius, so the cells' borders run right to
           the table's edge and meet square corners. */
        lv_obj_set_style_pad_all(obj, 0, 0);
        lv_obj_set_style_radius(obj, 0, 0);
        lv_obj_add_style(obj, &st.table_cell, LV_PART_ITEMS);
    }
}
