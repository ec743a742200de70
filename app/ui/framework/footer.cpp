/*
 * Gives the five key slots their pictures and callbacks for the chosen display format, and turns
 * clicks and holds on them into actions. Handlers raise State_Machine events, except that the
 * wizard's slots 1 to 4 send button events through Screen_Manager and the brightness handlers call
 * System directly. initialise() builds the flex layout, prepares the slots and then applies the
 * format; after that update() only decides whether the notifications slot shows. The hold flags
 * and the hold start time belong to the file, not to one footer.
 */
#include "ui/framework/footer.h"

#include "SystemControl.h"
#include "assets/assets.h"
#include "notifications/NotificationMapping.h"
#include "timer_drv.h"
#include "ui/framework/screen_manager.h"
#include "ui/framework/state_machine.h"

namespace {

// The hold of the list layout's next key that enables diagnostics, in ns.
constexpr uint64_t kDiagnosticHoldNs = 2'500'000'000ULL;

// Shared by every footer: a hold that already acted keeps the click that
// ends it from acting too.
bool diagnostic_menu_held = false;
bool max_brightness_held = false;
// Set by on_list_next_hold and read by on_list_next_hold_repeat, so the 2.5 s run from the hold
// event, not from the moment the key went down.
uint64_t hold_start_time = 0;

uint64_t now_ns() { return get_uptime_microseconds() * 1000ULL; }

void raise(State_Machine::Event event) { State_Machine::process_event(event); }

void on_home(lv_event_t *) { raise(State_Machine::EVENT_HOME); }
void on_next(lv_event_t *) { raise(State_Machine::EVENT_NEXT); }
void on_notifications(lv_event_t *) { raise(State_Machine::EVENT_NOTIFICATIONS); }

// Hold and release work as a pair: the hold raises the ON event and the release the OFF event. The
// release handler does not check that a hold came first.
void on_reverse_hold(lv_event_t *e) {
    lv_event_stop_processing(e);
    raise(State_Machine::EVENT_REVERSE_FLOW_ON);
}

void on_reverse_release(lv_event_t *e) {
    lv_event_stop_processing(e);
    raise(State_Machine::EVENT_REVERSE_FLOW_OFF);
}

void on_brightness_hold_repeat(lv_event_t *e) {
    lv_event_stop_processing(e);
    // Repeats keep coming while the key is down; only the first may toggle, or the mode would flip
    // back and forth.
    if (max_brightness_held)
        return;
    max_brightness_held = true;
    if (System::is_max_brightness_mode())
        System::clear_max_brightness_mode();
    else
        System::set_max_brightness_mode();
}

void on_brightness_click(lv_event_t *e) {
    lv_event_stop_processing(e);
    // A click that ends a hold only clears the flag. Any other click leaves maximum brightness if
    // it is on, and otherwise changes the brightness level.
    if (!max_brightness_held) {
        if (System::is_max_brightness_mode())
            System::clear_max_brightness_mode();
        else
            System::enumerate_brightness_levels();
    }
    max_brightness_held = false;
}

void on_list_next_click(lv_event_t *e) {
    if (!diagnostic_menu_held) {
        raise(State_Machine::EVENT_NEXT);
        return;
    }
    // This click ends the hold that enabled diagnostics. It is swallowed once, so that it does not
    // raise EVENT_NEXT as well, and the next click works normally.
    diagnostic_menu_held = false;
    lv_event_stop_processing(e);
}

void on_list_next_hold(lv_event_t *) {
    if (!State_Machine::show_diagnostic())
        hold_start_time = now_ns();
}

void on_list_next_hold_repeat(lv_event_t *) {
    // The flag makes the event go out once per hold. With a hold that starts at 10.0 s, a repeat
    // at 12.4 s does nothing and one at 12.6 s raises the event.
    if (State_Machine::show_diagnostic() || diagnostic_menu_held)
        return;
    if (now_ns() - hold_start_time > kDiagnosticHoldNs) {
        diagnostic_menu_held = true;
        raise(State_Machine::EVENT_ENABLE_DIAGNOSTICS);
    }
}

// Keeps the event from the slot's remaining handlers and from its parent objects.
void stop(lv_event_t *e) {
    lv_event_stop_processing(e);
    lv_event_stop_bubbling(e);
}

void on_return(lv_event_t *e) {
    stop(e);
    raise(State_Machine::EVENT_RETURN);
}

void forward(lv_event_t *e, global_enums::button_definitions button) {
    stop(e);
    Screen_Manager::send_button_event(button);
}

void on_wizard_left(lv_event_t *e) { forward(e, global_enums::BUTTON_LEFT); }
void on_wizard_enter(lv_event_t *e) { forward(e, global_enums::BUTTON_CENTRE); }
void on_wizard_right(lv_event_t *e) { forward(e, global_enums::BUTTON_RIGHT); }
void on_wizard_restart(lv_event_t *e) { forward(e, global_enums::BUTTON_FAR_RIGHT); }

void make_home(Button &b) {
    b.set_image(&assets::ui_img_home_png);
    b.set_callback(on_home);
}

void make_next(Button &b) {
    b.set_image(&assets::ui_img_right_png);
    b.set_callback(on_next);
}

void make_notifications(Button &b) {
    b.set_image(&assets::ui_img_error);
    b.set_callback(on_notifications);
}

void make_brightness(Button &b) {
    b.set_image(&assets::ui_img_brightness);
    b.set_hold_repeat_callback(on_brightness_hold_repeat);
    b.set_callback(on_brightness_click);
}

void make_reverse(Button &b) {
    b.set_image(&assets::ui_img_r);
    b.set_hold_callback(on_reverse_hold);
    b.set_release_callback(on_reverse_release);
}

void make_list_next(Button &b) {
    b.set_image(&assets::ui_img_right_png);
    b.set_callback(on_list_next_click);
    b.set_hold_callback(on_list_next_hold);
    b.set_hold_repeat_callback(on_list_next_hold_repeat);
}

// Layouts whose slot 1 is the notifications key, which shows its icon only
// while something is active.
bool shows_notifications(display_format format) {
    // Must list exactly the formats whose case in apply_layout calls make_notifications. In the
    // list, wizard and history layouts slot 1 is an arrow, which update() would hide whenever
    // nothing is active.
    return format == FORMAT_STANDARD || format == FORMAT_INFO || format == FORMAT_DRIVE || format == FORMAT_CHARGING;
}

} // namespace

// Members are initialised in the order of their declaration, and each is the parent of the next:
// root, row, slots. Slots are created in key order, which the row flow lays out from left to
// right.
Footer::Footer(std::shared_ptr<Lvgl_Object> parent)
    : root(std::make_shared<Lvgl_Object>(std::move(parent), LVGL_OBJECT)),
      row(std::make_shared<Lvgl_Object>(root, LVGL_OBJECT)), slots{Button(row), Button(row), Button(row),
                                                                    Button(row), Button(row)} {}

void Footer::initialise() {
    root->set_size(constants::footer_bounding_box);
    root->align(LV_ALIGN_BOTTOM_MID);
    lv_obj_t *r = root->lvgl_object();
    lv_obj_set_flex_flow(r, LV_FLEX_FLOW_COLUMN);
    lv_obj_set_flex_align(r, LV_FLEX_ALIGN_SPACE_EVENLY, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START);
    lv_obj_set_style_pad_row(r, 0, LV_PART_MAIN | LV_STATE_DEFAULT);

    row->set_size(constants::footer_bounding_box);
    lv_obj_t *w = row->lvgl_object();
    lv_obj_set_flex_flow(w, LV_FLEX_FLOW_ROW);
    lv_obj_set_flex_align(w, LV_FLEX_ALIGN_SPACE_EVENLY, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START);
    // No gap beyond the even spacing: the slots must cover the key points.
    lv_obj_set_style_pad_column(w, 0, LV_PART_MAIN | LV_STATE_DEFAULT);

    for (Button &b : slots)
        b.initialise();
    apply_layout();
}

void Footer::apply_layout() {
    // A case sets only the slots it uses and clears nothing, so a second call with another format
    // could leave old pictures and callbacks behind. Slots a case does not name get neither, such
    // as slot 0 in the standard layout.
    switch (format) {
    case FORMAT_STANDARD:
    case FORMAT_INFO:
        make_notifications(slots[1]);
        make_home(slots[2]);
        make_brightness(slots[3]);
        make_next(slots[4]);
        break;
    case FORMAT_DRIVE:
        make_reverse(slots[0]);
        make_notifications(slots[1]);
        make_home(slots[2]);
        make_brightness(slots[3]);
        make_next(slots[4]);
        break;
    // Slots 0, 1 and 3 get no callback: in KEYPAD_STATE_ENABLED keypad_key turns exactly these
    // keys into LVGL keys, while 2 and 4 arrive as clicks.
    case FORMAT_LIST:
        // Enter, down and up are the keypad's (the list's group).
        slots[0].set_image(&assets::okButton);
        slots[1].set_image(&assets::ui_img_down_png);
        make_home(slots[2]);
        slots[3].set_image(&assets::ui_img_up_png);
        make_list_next(slots[4]);
        break;
    case FORMAT_CHARGING:
        make_notifications(slots[1]);
        break;
    case FORMAT_WIZARD:
        slots[0].set_image(&assets::return_icon);
        slots[0].set_callback(on_return);
        slots[1].set_image(&assets::ui_img_left_png);
        slots[1].set_callback(on_wizard_left);
        slots[2].set_image(&assets::okButton);
        slots[2].set_callback(on_wizard_enter);
        slots[3].set_image(&assets::ui_img_right_png);
        slots[3].set_callback(on_wizard_right);
        slots[4].set_image(&assets::restart_icon);
        slots[4].set_callback(on_wizard_restart);
        break;
    case FORMAT_HISTORY:
        slots[1].set_image(&assets::ui_img_down_png);
        make_home(slots[2]);
        slots[3].set_image(&assets::ui_img_up_png);
        break;
    }
}

void Footer::load() {
    for (Button &b : slots)
        b.load();
}

void Footer::teardown() {
    for (Button &b : slots)
        b.teardown();
}

void Footer::update() {
    // Runs before the show or hide below, which therefore has the last word on slot 1.
    for (Button &b : slots)
        b.update();
    if (!shows_notifications(format))
        return;
    if (NotificationMapping::nErrors() != 0 || NotificationMapping::nWarnings() != 0)
        slots[1].show();
    else
        slots[1].hide();
}
