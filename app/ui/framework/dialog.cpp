/*
 * Shows an LVGL message box, optionally with a button row and a progress bar, and tracks when its
 * parts are deleted. Both constructors go through build(); the dismissable one then takes the
 * keypad focus with take_keys(), while the mapped one routes clicks to the callbacks given.
 * close() moves the focus away, drops the pointers, lets LVGL delete the objects later and runs
 * the close callback. forget_deleted() clears the pointers when LVGL deletes the objects in
 * another way, so a null pointer means the part is gone or was not made.
 */
#include "ui/framework/dialog.h"

#include "ui/framework/display_driver.h"
#include "ui/framework/lvgl_fonts.h"
#include "ui/framework/lvgl_object.h"

#include <cmath>

namespace {

constexpr lv_style_selector_t kMain = LV_PART_MAIN | LV_STATE_DEFAULT;
constexpr uint16_t kBoxGrey = 8484;
constexpr uint16_t kButtonGrey = 14823;
constexpr uint16_t kTrackGrey = 35953;
constexpr uint16_t kFillFrom = 0x0539, kFillTo = 0xB819;
constexpr int32_t kProgressScale = 1000;

// LVGL keeps the pointer to a button map and does not copy it, so this one has static storage.
const char *buttonText[] = {"Press any button to dismiss", ""};

// One style shared by the dialogs: LVGL stores its address, so it must outlive the objects, and it
// is initialised once, on first use.
lv_style_t *btnmatrix_items_style() {
    static lv_style_t style;
    static bool ready = false;
    if (!ready) {
        lv_style_init(&style);
        lv_style_set_border_width(&style, 0);
        lv_style_set_shadow_width(&style, 0);
        lv_style_set_shadow_opa(&style, LV_OPA_TRANSP);
        lv_style_set_radius(&style, 0);
        lv_style_set_bg_color(&style, ui_colour565(kButtonGrey));
        lv_style_set_bg_opa(&style, LV_OPA_COVER);
        lv_style_set_text_color(&style, lv_color_white());
        ready = true;
    }
    return &style;
}

// Turns percent into tenths of a percent and rounds: 42.37 gives 424.2, cut to 424, on a bar of 0
// to 1000.
int32_t progress_value(float percent) { return static_cast<int32_t>(std::trunc(percent * 10 + 0.5f)); }

} // namespace

Dialog::Dialog(const std::string &title, const std::string &text, bool dismissable, lv_obj_t *parent,
               float progress) {
    // Without a map no button row is made, and the box takes no keys until make_dismissable().
    build(title, text, dismissable ? buttonText : nullptr, parent, progress);
    if (dismissable && button_matrix != nullptr)
        take_keys();
}

Dialog::Dialog(const std::string &title, const std::string &text, const ButtonMapping &first,
               const ButtonMapping &second, lv_obj_t *parent, float progress) {
    // Only the pointers are kept, so the texts must live as long as the box. Text and callback
    // share one index, which handle_mapped_click() relies on.
    button_texts[0] = first.text != nullptr ? first.text : "";
    button_texts[1] = second.text != nullptr ? second.text : "";
    button_texts[2] = "";
    button_callbacks[0] = first.callback;
    button_callbacks[1] = second.callback;
    build(title, text, button_texts, parent, progress);
    if (button_matrix != nullptr) {
        // A click runs the mapped callback and does not close the dialog by itself.
        lv_obj_add_event_cb(button_matrix, handle_mapped_click, LV_EVENT_CLICKED, this);
        lv_obj_set_width(button_matrix, lv_pct(100));
        lv_obj_set_style_pad_column(button_matrix, 48, kMain);
        lv_obj_set_style_pad_left(button_matrix, 16, kMain);
        lv_obj_set_style_pad_right(button_matrix, 16, kMain);
        lv_obj_set_style_pad_top(button_matrix, 4, kMain);
        lv_obj_set_style_pad_bottom(button_matrix, 0, kMain);
    }
    lv_obj_set_style_bg_opa(lv_obj_get_parent(message_box), LV_OPA_COVER, kMain);
}

Dialog::~Dialog() {
    // No callback of the owner runs while it destroys the dialog.
    close_callback = nullptr;
    if (is_open())
        close();
    // close() leaves no bar behind; this is for a bar still there when the box was already gone.
    if (progress_bar != nullptr) {
        // Taken off first, because the deletion happens later, when this dialog no longer exists.
        lv_obj_remove_event_cb_with_user_data(progress_bar, forget_deleted, this);
        lv_obj_del_async(progress_bar);
        progress_bar = nullptr;
    }
}

void Dialog::build(const std::string &title, const std::string &text, const char **map, lv_obj_t *parent,
                   float progress) {
    message_box = lv_msgbox_create(parent, title.c_str(), text.c_str(), map, false);
    lv_obj_add_event_cb(message_box, forget_deleted, LV_EVENT_DELETE, this);
    lv_obj_set_style_radius(message_box, 0, kMain);
    lv_obj_set_style_border_width(message_box, 0, kMain);
    lv_obj_set_style_bg_color(message_box, ui_colour565(kBoxGrey), kMain);
    lv_obj_set_style_text_color(message_box, lv_color_white(), kMain);
    // LVGL makes no title label for an empty title.
    if (lv_obj_t *title_label = lv_msgbox_get_title(message_box)) {
        lv_obj_set_style_text_font(title_label, lvgl_font(Aeonik_Regular_17), kMain);
        lv_obj_set_style_text_align(title_label, LV_TEXT_ALIGN_CENTER, kMain);
        lv_obj_set_style_pad_bottom(title_label, 2, kMain);
    }
    // With a null parent LVGL makes a backdrop window for the box; otherwise this is the given
    // parent, which gets the black colour.
    lv_obj_t *backdrop = lv_obj_get_parent(message_box);
    lv_obj_set_style_bg_color(backdrop, lv_color_black(), kMain);

    button_matrix = lv_msgbox_get_btns(message_box);
    if (button_matrix != nullptr)
        style_buttons();

    // A negative progress means no bar; 0 gives an empty one.
    if (progress >= 0) {
        // A sibling of the box and not its child, so close() deletes it separately.
        progress_bar = lv_bar_create(parent != nullptr ? parent : backdrop);
        lv_obj_add_event_cb(progress_bar, forget_deleted, LV_EVENT_DELETE, this);
        lv_bar_set_range(progress_bar, 0, kProgressScale);
        lv_obj_set_style_radius(progress_bar, 0, kMain);
        lv_obj_set_style_radius(progress_bar, 0, LV_PART_INDICATOR | LV_STATE_DEFAULT);
        lv_obj_set_style_bg_opa(progress_bar, LV_OPA_COVER, kMain);
        lv_obj_set_style_bg_color(progress_bar, ui_colour565(kTrackGrey), kMain);
        lv_obj_set_style_bg_opa(progress_bar, LV_OPA_COVER, LV_PART_INDICATOR | LV_STATE_DEFAULT);
        lv_obj_set_style_bg_color(progress_bar, ui_colour565(kFillFrom), LV_PART_INDICATOR | LV_STATE_DEFAULT);
        lv_obj_set_style_bg_grad_color(progress_bar, ui_colour565(kFillTo), LV_PART_INDICATOR | LV_STATE_DEFAULT);
        lv_obj_set_style_bg_grad_dir(progress_bar, LV_GRAD_DIR_HOR, LV_PART_INDICATOR | LV_STATE_DEFAULT);
        lv_bar_set_value(progress_bar, progress_value(progress), LV_ANIM_OFF);
        lv_obj_set_width(progress_bar, 232);
        lv_obj_align(progress_bar, LV_ALIGN_CENTER, 0, 60);
    }
    lv_obj_center(message_box);
}

void Dialog::style_buttons() {
    lv_obj_set_width(button_matrix, 400);
    lv_obj_add_style(button_matrix, btnmatrix_items_style(), LV_PART_ITEMS | LV_STATE_DEFAULT);
    // Repeated for key focus, so the theme's focus look does not replace these colours.
    lv_obj_add_style(button_matrix, btnmatrix_items_style(), LV_PART_ITEMS | LV_STATE_FOCUS_KEY);
}

void Dialog::take_keys() {
    lv_group_t *group = InputManager::keypad_group();
    // Read before the row joins the group, since that and the focus call can change which object
    // is focused.
    previous_focus = lv_group_get_focused(group);
    lv_group_add_obj(group, button_matrix);
    lv_group_focus_obj(button_matrix);
    lv_obj_add_event_cb(button_matrix, handle_keypad_click, LV_EVENT_CLICKED, this);
}

void Dialog::make_dismissable() {
    if (!is_open() || button_matrix != nullptr)
        return;
    // The same button a dismissable box is built with, at the box's foot.
    button_matrix = lv_btnmatrix_create(message_box);
    lv_btnmatrix_set_map(button_matrix, buttonText);
    // Sized as a message box sizes its own row: one line of the items' font
    // with a margin, never wider than the box.
    const lv_font_t *font = lv_obj_get_style_text_font(button_matrix, LV_PART_ITEMS);
    lv_obj_set_height(button_matrix, static_cast<lv_coord_t>(font->line_height + LV_DPI_DEF / 10));
    lv_obj_set_style_max_width(button_matrix, lv_pct(100), kMain);
    // build() adds no such callback to its row, which is forgotten together with the box.
    lv_obj_add_event_cb(button_matrix, forget_deleted, LV_EVENT_DELETE, this);
    style_buttons();
    take_keys();
    lv_obj_center(message_box);
}

void Dialog::close() {
    if (message_box != nullptr) {
        if (button_matrix != nullptr) {
            lv_group_t *group = InputManager::keypad_group();
            // Leaves the group now, because the row itself is deleted later and could otherwise
            // get the focus again.
            lv_group_remove_obj(button_matrix);
            lv_obj_remove_event_cb_with_user_data(button_matrix, handle_keypad_click, this);
            // The old object may have left the keypad group meanwhile; then the next one in the
            // group is focused.
            if (previous_focus != nullptr && lv_obj_get_group(previous_focus) == group)
                lv_group_focus_obj(previous_focus);
            else
                lv_group_focus_next(group);
            previous_focus = nullptr;
            lv_obj_remove_event_cb_with_user_data(button_matrix, forget_deleted, this);
            button_matrix = nullptr;
        }
        // The delete event comes after this function has returned, when the dialog may be gone.
        lv_obj_remove_event_cb_with_user_data(message_box, forget_deleted, this);
        // Not drawn again before LVGL deletes it: a mapped box's button map
        // lives in this dialog.
        lv_obj_add_flag(message_box, LV_OBJ_FLAG_HIDDEN);
        // Deferred because close() can run inside the click event of the box's own row.
        lv_msgbox_close_async(message_box);
        message_box = nullptr;
    }
    if (progress_bar != nullptr) {
        lv_obj_remove_event_cb_with_user_data(progress_bar, forget_deleted, this);
        lv_obj_del_async(progress_bar);
        progress_bar = nullptr;
    }
    // Runs after the pointers are cleared, so the callback finds the dialog closed.
    if (close_callback)
        close_callback();
    InputManager::enable_keypad();
}

void Dialog::set_progress(float percent) {
    if (progress_bar != nullptr)
        lv_bar_set_value(progress_bar, progress_value(percent), LV_ANIM_OFF);
}

void Dialog::set_text(const std::string &text) {
    if (is_open())
        lv_label_set_text(lv_msgbox_get_text(message_box), text.c_str());
}

void Dialog::set_title(const std::string &title) {
    if (!is_open())
        return;
    // A box built with an empty title has no title label to set.
    if (lv_obj_t *label = lv_msgbox_get_title(message_box))
        lv_label_set_text(label, title.c_str());
}

void Dialog::handle_keypad_click(lv_event_t *e) {
    static_cast<Dialog *>(lv_event_get_user_data(e))->close();
}

void Dialog::handle_mapped_click(lv_event_t *e) {
    auto *self = static_cast<Dialog *>(lv_event_get_user_data(e));
    uint16_t selected = lv_btnmatrix_get_selected_btn(lv_event_get_target(e));
    // With no button selected LVGL returns a number far above 1, so the range check comes before
    // the array access.
    if (selected < 2 && self->button_callbacks[selected])
        self->button_callbacks[selected]();
}

// The box or bar went with an ancestor (the backdrop window, the display).
void Dialog::forget_deleted(lv_event_t *e) {
    auto *self = static_cast<Dialog *>(lv_event_get_user_data(e));
    lv_obj_t *target = lv_event_get_target(e);
    // The row is a child of the box and goes with it. No close callback runs here and no focus is
    // given back.
    if (target == self->message_box) {
        self->message_box = nullptr;
        self->button_matrix = nullptr;
        self->previous_focus = nullptr;
    } else if (target == self->button_matrix) {
        self->button_matrix = nullptr;
    } else if (target == self->progress_bar) {
        self->progress_bar = nullptr;
    }
}
