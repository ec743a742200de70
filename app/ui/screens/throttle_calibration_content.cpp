/*
 * Runs a calibration wizard as one content object whose pages are built and dropped in place, and
 * adds the builders that connect it and a text screen to the CAN data. A page loader calls
 * enter_calibration_page, turns and places the pictures, then sets the confirm action and hooks
 * option_clicked to the option on show. OK reaches button_pressed, which sends that option a
 * click; the handler saves the setpoint and loads the next page. The title, the step number, the
 * confirm action and the two page flags are the shared state that decides what a key means.
 * Widgets are held by shared pointers but also sit in LVGL's tree, so the order in which they are
 * reset matters throughout.
 */
#include "ui/screens/throttle_calibration_content.h"

#include "AdminActions.h"
#include "CANCommunicator.h"
#include "assets/assets.h"
#include "ui/framework/display_driver.h"
#include "ui/framework/lvgl_screen.h"
#include "ui/framework/state_machine.h"
#include "ui/screens/lvgl_ui.h"
#include "ui/screens/screen_style.h"
#include "ui/screens/text_content.h"
#include "ui/screens/value_text.h"

#include <cmath>
#include <sstream>

namespace {

constexpr lv_style_selector_t kMain = LV_PART_MAIN | LV_STATE_DEFAULT;
constexpr lv_style_selector_t kFocused = LV_PART_MAIN | LV_STATE_FOCUSED;
// Subtracted for reverse and neutral, added for bucket and forward. With a raw reading of 1500,
// reverse and neutral are saved as 1400, bucket and forward as 1600.
constexpr int32_t kSetpointOffset = 100;
// Between the lever's picture and the instruction under it on the calibration pages.
constexpr int16_t kInstructionGap = 12;

const char *const kSelectionTitle = "Select Throttle Type";
const char *const kConsoleName = "Console";
const char *const kTillerName = "Tiller";
const char *const kConsolePrompt = "and press 'OK' button";
const char *const kTillerPrompt = "then press 'OK' button";
// The five blanks leave room for the restart icon.
const char *const kEndText = "Move your throttle through its\nfull range to test its calibration.\n\n\n\n\n"
                             "Press 'OK' button to finish.\nPress     button to restart.";

// LVGL turns images in tenths of a degree.
int16_t tenths(float degrees) {
    // Rounded, not truncated: a product that lands just short of a whole number, such as
    // 575.99998, must give 576 and not 575. Negative angles round the same way, so -13.8 gives
    // -138.
    return static_cast<int16_t>(std::lround(degrees * 10.0f));
}

// Zoom is LVGL's scale with 256 as full size, so 128 draws the picture at half size. LVGL keeps
// the pointer to the image descriptor, so the source must outlive the image; the callers pass
// objects from assets.
std::shared_ptr<Lvgl_Object> make_image(const std::shared_ptr<Lvgl_Object> &parent, const void *source,
                                        uint16_t zoom) {
    auto image = std::make_shared<Lvgl_Object>(parent, LVGL_IMAGE);
    lv_img_set_src(image->lvgl_object(), source);
    lv_img_set_zoom(image->lvgl_object(), zoom);
    return image;
}

// A floating object is left out of its parent's flex layout. Without the flag, the highlight and
// the labels in content_area would be laid out as further columns beside the two options, and
// their own alignment would be lost.
void make_floating(const std::shared_ptr<Lvgl_Object> &object) {
    lv_obj_add_flag(object->lvgl_object(), LV_OBJ_FLAG_FLOATING);
}

} // namespace

// content_area is built inside root, so root has to stay declared before it: members are
// initialised in the order of the class, not of this list.
ThrottleCalibrationContent::ThrottleCalibrationContent(std::shared_ptr<Lvgl_Object> parent_)
    : parent(parent_),
      root(std::make_shared<Lvgl_Object>(parent_, constants::screen_bounding_box, LVGL_OBJECT)),
      content_area(std::make_shared<Lvgl_Object>(root, constants::content_bounding_box, LVGL_OBJECT)),
      gear_names{{GEAR_NEUTRAL, "Neutral"}, {GEAR_FORWARD, "Forward"}, {GEAR_REVERSE, "Reverse"}},
      footer_(parent_), header_(parent_) {
    // The header asks for the title through this function, so a page loader just assigns title and
    // need not touch the header.
    header_.title_source = [this] { return title; };
}

ThrottleCalibrationContent::~ThrottleCalibrationContent() {
    // Left to C++, the members would go in reverse order of declaration, progress_bar before
    // value_label. On the end page the label is a child of the bar, so the widgets are dropped
    // here in the right order first.
    drop_page_widgets();
}

void ThrottleCalibrationContent::initialise() {
    // Builds what stays for the life of the content. The pages' own widgets come later, from load,
    // and go again in teardown, while root and content_area remain.
    root->set_background_colour(screen_style::background, LV_OPA_COVER);
    content_area->set_background_colour(screen_style::background, LV_OPA_COVER);
    content_area->align(LV_ALIGN_TOP_MID, 0, screen_style::content_top);
    lv_obj_t *area = content_area->lvgl_object();
    // Wrapping columns: the two options stand side by side, each a full column.
    lv_obj_set_flex_flow(area, LV_FLEX_FLOW_COLUMN_WRAP);
    lv_obj_set_flex_align(area, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);
    // LVGL clips children to their parent by default; with this flag, pictures and labels may
    // reach beyond the content area.
    lv_obj_add_flag(area, LV_OBJ_FLAG_OVERFLOW_VISIBLE);
    footer_.set_format(FORMAT_WIZARD);
    footer_.initialise();
    header_.initialise();
}

void ThrottleCalibrationContent::load() {
    footer_.load();
    header_.load();
    // The wizard starts at the selection page whenever it is loaded, which is why the keys that go
    // back to that page call teardown and then load.
    load_selection_screen();
    finish_armed = false;
}

void ThrottleCalibrationContent::teardown() {
    // The keypad and its group are let go first, because the group holds the two options that
    // drop_page_widgets is about to destroy. After this a further load can follow, as the restart
    // key does.
    InputManager::disable_keypad();
    lv_group_remove_all_objs(InputManager::keypad_group());
    drop_page_widgets();
    finish_armed = false;
    footer_.teardown();
    header_.teardown();
}

// Children before the objects LVGL holds them in (the value label may sit in
// the bar, the highlight in a container).
void ThrottleCalibrationContent::drop_page_widgets() {
    value_label.reset();
    instruction_label.reset();
    progress_bar.reset();
    restart_image.reset();
    drop_pictures();
    // No page is left to confirm, so a click that still arrived would save nothing.
    confirm = Confirm::NONE;
}

void ThrottleCalibrationContent::drop_pictures() {
    arrow_image.reset();
    gradient_image.reset();
    highlight.reset();
    handle_image.reset();
    base_image.reset();
    tiller_image.reset();
    console.reset();
    tiller.reset();
    // The flags must fall together with the pictures. If one stayed set, enter_calibration_page
    // would skip the build and the page loader would go on to use an empty arrow_image.
    console_pictures = false;
    tiller_pictures = false;
}

void ThrottleCalibrationContent::update() {
    if (raw_throttle != nullptr)
        raw_throttle(); // keeps the raw reading fresh for the next confirm
    // As a percentage, sign kept. A reading of -0.5 in reverse gives x = -50: the bar below is set
    // to 50, its magnitude, while the label's text is made from -50 after the gear's name.
    float x = calculated_throttle != nullptr ? calculated_throttle() * 100.0f : 0.0f;
    ThrottleGear gear = throttle_gear ? throttle_gear() : GEAR_NEUTRAL;
    if (progress_bar) {
        progress_bar->set_value(static_cast<int32_t>(static_cast<uint32_t>(std::fabs(x))));
        if (value_label) {
            std::ostringstream text;
            auto name = gear_names.find(gear);
            // A gear without an entry in gear_names shows the percentage alone.
            if (name != gear_names.end())
                text << name->second << " ";
            text << value_text::fixed(x, 0) << "%";
            lv_label_set_text(value_label->lvgl_object(), text.str().c_str());
        }
        progress_bar->update();
    }
    // OK finishes only once the end page has been shown for a pass.
    if (on_end_page && !finish_armed)
        finish_armed = true;
    // Cached for button_pressed, which picks its route by the type reported here and not by the
    // option on show. Until the first report it is TILLER, the member's initial value.
    if (throttle_type) {
        int32_t reported = throttle_type();
        if (reported != reported_throttle_type)
            reported_throttle_type = reported;
    }
    footer_.update();
    header_.update();
}

void ThrottleCalibrationContent::button_pressed(global_enums::button_definitions button) {
    using namespace global_enums;
    // Restarts the wizard from whichever page is on show, so it is tested before the page flags.
    if (button == BUTTON_FAR_RIGHT) {
        teardown();
        load();
        return;
    }
    if (on_selection_page)
        return; // the keypad's ENTER clicks the focused option
    if (on_end_page) {
        switch (button) {
        case BUTTON_LEFT:
            // Back to the last calibration page. The console's pages are run through in turn
            // because the forward page relies on earlier ones: the reverse page puts the prompt in
            // the freshly built label, and the bucket page sets the arrow's picture and place. The
            // pages passed through save nothing, since saving happens on a click.
            if (reported_throttle_type == CONSOLE) {
                teardown();
                load();
                load_console_reverse_screen();
                load_console_bucket_screen();
                load_console_forward_screen();
            } else {
                teardown();
                load();
                load_tiller_neutral_screen();
                load_tiller_forward_screen();
            }
            break;
        case BUTTON_CENTRE:
            // Still false when the end page has just appeared, so the press that confirmed full
            // forward cannot also leave the wizard. BUTTON_RIGHT leaves without this wait.
            if (finish_armed) {
                finish_armed = false;
                State_Machine::process_event(State_Machine::EVENT_RETURN);
            }
            break;
        case BUTTON_RIGHT:
            State_Machine::process_event(State_Machine::EVENT_RETURN);
            break;
        default:
            break;
        }
        return;
    }
    if (button == BUTTON_CENTRE) {
        // Which options exist is decided before the first click: a click may
        // build the other type's page.
        lv_obj_t *console_object = console ? console->lvgl_object() : nullptr;
        lv_obj_t *tiller_object = tiller ? tiller->lvgl_object() : nullptr;
        if (console_object != nullptr)
            lv_event_send(console_object, LV_EVENT_CLICKED, nullptr);
        // The pointer is compared again because the first click may have dropped or replaced the
        // tiller option. The event goes out only if the object is still the one found before that
        // click.
        if (tiller_object != nullptr && tiller && tiller->lvgl_object() == tiller_object)
            lv_event_send(tiller_object, LV_EVENT_CLICKED, nullptr);
        return;
    }
    if (button != BUTTON_LEFT && button != BUTTON_RIGHT)
        return;
    // Left and right move between the pages without saving. Going left from the first page of a
    // type returns to the selection page, going right from step 3 opens the end page.
    bool left = button == BUTTON_LEFT;
    if (reported_throttle_type == CONSOLE) {
        switch (calibration_step) {
        case 0:
            left ? (teardown(), load()) : load_console_bucket_screen();
            break;
        case 1:
            left ? load_console_reverse_screen() : load_console_neutral_screen();
            break;
        case 2:
            left ? load_console_bucket_screen() : load_console_forward_screen();
            break;
        case 3:
            left ? load_console_neutral_screen() : load_end_screen();
            break;
        default:
            break;
        }
    } else {
        switch (calibration_step) {
        case 2:
            left ? (teardown(), load()) : load_tiller_forward_screen();
            break;
        case 3:
            left ? load_tiller_neutral_screen() : load_end_screen();
            break;
        default:
            break; // the console's first steps mean nothing to a tiller
        }
    }
}

// --- selection page ---

void ThrottleCalibrationContent::build_option(ThrottleType type) {
    // A reference to the console or tiller member itself, so the assignment below fills that
    // member and the images can then be hung on it by name.
    std::shared_ptr<Lvgl_Object> &option = container(type);
    option = std::make_shared<Lvgl_Object>(content_area, LVGL_OBJECT);
    lv_obj_set_size(option->lvgl_object(), lv_pct(45), lv_pct(100));
    option->set_background_colour(screen_style::background, LV_OPA_COVER);
    // Unfocused options are dimmed, the console to about half (127 of 255) and the tiller to a
    // fifth (51 of 255). The focused style on the next line overrides this while the option has
    // the focus.
    lv_obj_set_style_opa(option->lvgl_object(), type == CONSOLE ? 127 : 51, kMain);
    lv_obj_set_style_opa(option->lvgl_object(), LV_OPA_COVER, kFocused);
    lv_obj_add_event_cb(option->lvgl_object(), option_focused, LV_EVENT_FOCUSED, this);
    if (type == CONSOLE) {
        base_image = make_image(console, &assets::throttle_base, 166);
        base_image->align(LV_ALIGN_CENTER);
        handle_image = make_image(console, &assets::throttle_handle, 256);
        handle_image->align(LV_ALIGN_CENTER, -7, -19);
        lv_obj_t *handle = handle_image->lvgl_object();
        // The lever turns about a point near its lower end instead of its centre. The shares are
        // in thousandths and the division drops the fraction: a picture of 100 by 100 would turn
        // about (51, 80). The pages then only change the angle.
        lv_img_set_pivot(handle, static_cast<lv_coord_t>(assets::throttle_handle.header.w * 515 / 1000),
                         static_cast<lv_coord_t>(assets::throttle_handle.header.h * 807 / 1000));
        lv_img_set_angle(handle, tenths(-47.0f));
    } else {
        tiller_image = make_image(tiller, &assets::tiller_throttle, 128);
        tiller_image->align(LV_ALIGN_CENTER);
    }
}

void ThrottleCalibrationContent::build_options() {
    build_option(CONSOLE);
    build_option(TILLER);

    // Created in content_area but moved into an option by focus_option, so from then on it has to
    // be reset before that option.
    highlight = std::make_shared<Lvgl_Object>(content_area, bounding_box_t{135, 123}, LVGL_OBJECT);
    lv_obj_t *panel = highlight->lvgl_object();
    lv_obj_set_style_radius(panel, 15, kMain);
    lv_obj_set_style_bg_color(panel, lv_color_make(0, 207, 195), kMain);
    lv_obj_set_style_bg_grad_color(panel, ui_colour565(0x0539), kMain);
    lv_obj_set_style_bg_grad_dir(panel, LV_GRAD_DIR_VER, kMain);
    lv_obj_set_style_bg_opa(panel, 178, kMain);
    make_floating(highlight);

    instruction_label = std::make_shared<Lvgl_Object>(content_area, LVGL_LABEL);
    make_floating(instruction_label);
    instruction_label->set_font(Aeonik_Regular_17);
    instruction_label->set_font_colour(screen_style::white, LV_OPA_COVER);
}

void ThrottleCalibrationContent::option_focused(lv_event_t *e) {
    // The user data is the content that registered the callback in build_option; a static function
    // has no other way to reach it.
    auto *self = static_cast<ThrottleCalibrationContent *>(lv_event_get_user_data(e));
    lv_obj_t *target = lv_event_get_target(e);
    if (self->console && target == self->console->lvgl_object())
        self->focus_option(CONSOLE);
    else if (self->tiller && target == self->tiller->lvgl_object())
        self->focus_option(TILLER);
}

void ThrottleCalibrationContent::focus_option(ThrottleType type) {
    // LVGL hands the focus on when a focused object leaves its group, so this can be called while
    // a page is being taken down and the label or highlight is already gone.
    if (!instruction_label || !highlight || !container(type))
        return;
    lv_obj_t *label = instruction_label->lvgl_object();
    if (type == CONSOLE) {
        lv_label_set_text(label, kConsoleName);
        lv_obj_align_to(label, base_image->lvgl_object(), LV_ALIGN_OUT_BOTTOM_MID, -6, 0);
    } else {
        lv_label_set_text(label, kTillerName);
        lv_obj_align_to(label, tiller_image->lvgl_object(), LV_ALIGN_OUT_BOTTOM_MID, 0, -23);
    }
    lv_obj_t *panel = highlight->lvgl_object();
    // One highlight serves both options: it becomes a child of the focused one and is sent to the
    // back there, so that it lies behind the pictures.
    lv_obj_set_parent(panel, container(type)->lvgl_object());
    lv_obj_align(panel, LV_ALIGN_CENTER, 0, 10);
    lv_obj_move_background(panel);
}

void ThrottleCalibrationContent::load_selection_screen() {
    drop_page_widgets();
    title = kSelectionTitle;
    on_selection_page = true;
    on_end_page = false;
    // The calibration pages stretch the content area to its parent's full size; this puts the
    // smaller box below the header back.
    content_area->set_size(constants::content_bounding_box);
    content_area->align(LV_ALIGN_TOP_MID, 0, screen_style::content_top);
    build_options();
    // Has to come before the two callbacks are added, since set_confirm removes option_clicked
    // from both options.
    set_confirm(Confirm::NONE);
    lv_obj_add_event_cb(console->lvgl_object(), option_clicked, LV_EVENT_CLICKED, this);
    lv_obj_add_event_cb(tiller->lvgl_object(), option_clicked, LV_EVENT_CLICKED, this);

    lv_group_t *group = InputManager::keypad_group();
    lv_group_remove_all_objs(group);
    lv_group_add_obj(group, console->lvgl_object());
    lv_group_add_obj(group, tiller->lvgl_object());
    lv_group_focus_obj(console->lvgl_object());
    // Called directly so that the name and the highlight are in place even if the focus call sends
    // no event, as when the console already has the focus from being added first.
    focus_option(CONSOLE);
    InputManager::enable_keypad_alt();
}

// --- calibration pages ---

void ThrottleCalibrationContent::set_confirm(Confirm action) {
    // LVGL takes off one matching callback per call, so the loop runs until none is left. The page
    // loader then adds exactly one; with a leftover, a single OK would run the confirm action
    // twice and skip a page.
    for (ThrottleType type : {CONSOLE, TILLER})
        if (container(type))
            while (lv_obj_remove_event_cb(container(type)->lvgl_object(), option_clicked)) {
            }
    confirm = action;
}

void ThrottleCalibrationContent::option_clicked(lv_event_t *e) {
    auto *self = static_cast<ThrottleCalibrationContent *>(lv_event_get_user_data(e));
    lv_obj_t *target = lv_event_get_target(e);
    if (self->on_selection_page) {
        // The callback is attached to the two options alone, so a target that isn't the console is
        // the tiller.
        ThrottleType type = self->console && target == self->console->lvgl_object() ? CONSOLE : TILLER;
        // The choice is sent out before the page changes, because loading the page destroys the
        // option that was not chosen.
        if (self->save_type)
            self->save_type(type);
        type == CONSOLE ? self->load_console_reverse_screen() : self->load_tiller_neutral_screen();
        return;
    }
    // On a calibration page the action comes from confirm and not from the target. It is read once
    // here, before the save loads the next page and sets a new value.
    switch (self->confirm) {
    case Confirm::REVERSE:
        self->save_reverse_setpoint();
        break;
    case Confirm::BUCKET:
        self->save_bucket_setpoint();
        break;
    case Confirm::NEUTRAL:
        self->save_neutral_setpoint();
        break;
    case Confirm::FORWARD:
        self->save_forward_setpoint();
        break;
    case Confirm::NONE:
        break;
    }
}

// Shared steps of every calibration page: the chosen type's option fills the
// screen, the other option and the highlight go, and its pictures are built
// once.
void ThrottleCalibrationContent::enter_calibration_page(ThrottleType type, const char *page_title,
                                                        int32_t step, const char *instruction) {
    // From here on OK goes through button_pressed, which sends the click itself. The keypad's
    // ENTER would click the focused option as well.
    InputManager::disable_keypad();
    on_selection_page = false;
    on_end_page = false;
    calibration_step = step;
    title = page_title;
    if (progress_bar) // back from the end page: start the pictures afresh
        drop_page_widgets();
    // It may be a child of either option, so it goes before one of them is destroyed below.
    highlight.reset();
    ThrottleType other = type == CONSOLE ? TILLER : CONSOLE;
    if (other == CONSOLE) {
        handle_image.reset();
        base_image.reset();
        console_pictures = false;
    } else {
        tiller_image.reset();
        tiller_pictures = false;
    }
    // If the other option exists, the arrow and gradient may be its children and must go first. If
    // it doesn't, they belong to the current option and are kept from page to page.
    if (container(other)) {
        arrow_image.reset();
        gradient_image.reset();
        container(other).reset();
    }
    // The chosen option is missing when the type changes in mid-wizard, for instance when a
    // console's neutral page is followed by the tiller's forward page. It is then built anew, and
    // the page loader gives it its click callback.
    if (!container(type))
        build_option(type);
    lv_obj_set_size(content_area->lvgl_object(), lv_pct(100), lv_pct(100));
    content_area->align(LV_ALIGN_CENTER);
    lv_obj_t *option = container(type)->lvgl_object();
    lv_obj_set_size(option, lv_pct(100), lv_pct(100));
    lv_obj_set_style_pad_all(option, 0, kMain);
    // Shown in full, also when it was built for this page and never focused.
    lv_obj_set_style_opa(option, LV_OPA_COVER, kMain);
    lv_obj_center(option);
    if (type == CONSOLE && !console_pictures)
        build_console_pictures();
    if (type == TILLER && !tiller_pictures)
        build_tiller_pictures();
    // Under the lever's picture, as on the selection page; left where that
    // page put it, it would lie across the enlarged picture.
    if (instruction_label) {
        if (instruction != nullptr)
            lv_label_set_text(instruction_label->lvgl_object(), instruction);
        lv_obj_update_layout(instruction_label->lvgl_object()); // placed by its new size
        // A little below, clear of the letters and arrows (their places are fixed).
        instruction_label->align_to(type == CONSOLE ? *base_image : *tiller_image, LV_ALIGN_OUT_BOTTOM_MID, 0,
                                    kInstructionGap);
    }
}

void ThrottleCalibrationContent::build_common_pictures(const std::shared_ptr<Lvgl_Object> &option) {
    // These two are children of the option and go with it. The value label below belongs to
    // content_area instead, which lets it outlive a change of option and later move into the
    // progress bar.
    gradient_image = make_image(option, &assets::radial_gradient, 256);
    make_floating(gradient_image);
    arrow_image = make_image(option, &assets::arrow_r, 256);
    make_floating(arrow_image);
    if (!value_label) {
        value_label = std::make_shared<Lvgl_Object>(content_area, LVGL_LABEL);
        make_floating(value_label);
        value_label->set_font(Aeonik_Regular_20);
        value_label->set_font_colour(screen_style::white, LV_OPA_COVER);
    }
    // The glow under the footer shows through it.
    footer_.core()->set_background_colour(screen_style::background, LV_OPA_TRANSP);
}

void ThrottleCalibrationContent::build_console_pictures() {
    build_common_pictures(console);
    // The base grows from 166 to 256 and the handle from 256 to 393, both by a factor of about
    // 1.54, so the lever keeps its proportions from the selection page.
    lv_img_set_zoom(base_image->lvgl_object(), 256);
    base_image->align(LV_ALIGN_BOTTOM_MID, 10, -80);
    lv_obj_t *handle = handle_image->lvgl_object();
    lv_img_set_zoom(handle, 393);
    // The height read in the next statement is known only after a layout pass. The handle is
    // raised by 0.318 of it: at a height of 100 the offset is -31, as the cast drops the fraction.
    lv_obj_update_layout(handle);
    handle_image->align_to(*base_image, LV_ALIGN_CENTER, -18,
                           static_cast<int16_t>(-0.318f * static_cast<float>(lv_obj_get_height(handle))));
    // The order matters: the base is placed first, the handle by the base and the gradient by the
    // handle. In depth the gradient ends up at the back and the handle in front.
    gradient_image->align_to(*handle_image, LV_ALIGN_CENTER, 4, 10);
    lv_obj_move_background(gradient_image->lvgl_object());
    lv_obj_move_foreground(handle);
    console_pictures = true;
}

void ThrottleCalibrationContent::build_tiller_pictures() {
    build_common_pictures(tiller);
    lv_img_set_zoom(tiller_image->lvgl_object(), 256);
    tiller_image->align(LV_ALIGN_BOTTOM_MID, 0, -80);
    gradient_image->align_to(*tiller_image, LV_ALIGN_CENTER, 0, 0);
    lv_obj_move_background(gradient_image->lvgl_object());
    tiller_pictures = true;
}

void ThrottleCalibrationContent::show_letter(const char *letter, int16_t x, int16_t y) {
    // Needs value_label, which build_common_pictures creates, so loaders call this after
    // enter_calibration_page. The position counts from the centre of the content area.
    lv_label_set_text(value_label->lvgl_object(), letter);
    value_label->align(LV_ALIGN_CENTER, x, y);
}

void ThrottleCalibrationContent::load_console_reverse_screen() {
    // Replaces the option's name, left in the label by the selection page, with the prompt. The
    // console's later pages pass no text and so keep it.
    enter_calibration_page(CONSOLE, "Select Full Reverse", 0, kConsolePrompt);
    lv_img_set_angle(handle_image->lvgl_object(), tenths(57.6f));
    lv_img_set_src(arrow_image->lvgl_object(), &assets::arrow_r);
    lv_img_set_angle(arrow_image->lvgl_object(), tenths(78.9f));
    arrow_image->align_to(*base_image, LV_ALIGN_CENTER, -13, 0);
    show_letter("R", 90, -30);
    set_confirm(Confirm::REVERSE);
    // Added after set_confirm, which would otherwise take it off again; the other loaders keep the
    // same order.
    lv_obj_add_event_cb(console->lvgl_object(), option_clicked, LV_EVENT_CLICKED, this);
}

void ThrottleCalibrationContent::load_console_bucket_screen() {
    enter_calibration_page(CONSOLE, "Select Bucket Detent", 1);
    lv_img_set_angle(handle_image->lvgl_object(), tenths(39.9f));
    lv_img_set_src(arrow_image->lvgl_object(), &assets::arrow_l);
    lv_img_set_angle(arrow_image->lvgl_object(), tenths(-84.7f));
    arrow_image->align_to(*base_image, LV_ALIGN_CENTER, -15, 0);
    show_letter("B", 36, -87);
    set_confirm(Confirm::BUCKET);
    lv_obj_add_event_cb(console->lvgl_object(), option_clicked, LV_EVENT_CLICKED, this);
}

void ThrottleCalibrationContent::load_console_neutral_screen() {
    // Sets only the arrow's angle. Its picture and place are those the bucket page left, so this
    // page is meant to follow that one or to be returned to from the forward page.
    enter_calibration_page(CONSOLE, "Select Neutral Detent", 2);
    lv_img_set_angle(handle_image->lvgl_object(), tenths(-13.8f));
    lv_img_set_angle(arrow_image->lvgl_object(), tenths(-138.5f));
    show_letter("N", -52, -86);
    set_confirm(Confirm::NEUTRAL);
    lv_obj_add_event_cb(console->lvgl_object(), option_clicked, LV_EVENT_CLICKED, this);
}

void ThrottleCalibrationContent::load_console_forward_screen() {
    enter_calibration_page(CONSOLE, "Select Full Forward", 3);
    lv_img_set_angle(handle_image->lvgl_object(), tenths(-47.0f));
    lv_img_set_angle(arrow_image->lvgl_object(), tenths(-171.7f));
    show_letter("F", -95, -45);
    set_confirm(Confirm::FORWARD);
    lv_obj_add_event_cb(console->lvgl_object(), option_clicked, LV_EVENT_CLICKED, this);
}

void ThrottleCalibrationContent::load_tiller_neutral_screen() {
    // The tiller has just two positions and shares the numbers 2 and 3 with the console's neutral
    // and forward pages, so its first step is 2.
    enter_calibration_page(TILLER, "Release Throttle", 2, kTillerPrompt);
    lv_obj_t *arrow = arrow_image->lvgl_object();
    lv_img_set_src(arrow, &assets::arrow_r);
    lv_img_set_zoom(arrow, 128);
    lv_img_set_angle(arrow, 0);
    arrow_image->align_to(*tiller_image, LV_ALIGN_CENTER, 110, 55);
    show_letter("N", 110, -28);
    set_confirm(Confirm::NEUTRAL);
    lv_obj_add_event_cb(tiller->lvgl_object(), option_clicked, LV_EVENT_CLICKED, this);
}

void ThrottleCalibrationContent::load_tiller_forward_screen() {
    // The prompt is passed again because this page can follow the console's neutral page, whose
    // label still holds the console's wording. For the same reason the arrow's picture, zoom and
    // place are all set here.
    enter_calibration_page(TILLER, "Hold Full Throttle", 3, kTillerPrompt);
    lv_obj_t *arrow = arrow_image->lvgl_object();
    lv_img_set_src(arrow, &assets::arrow_l);
    lv_img_set_zoom(arrow, 128);
    lv_img_set_angle(arrow, tenths(-190.0f));
    arrow_image->align_to(*tiller_image, LV_ALIGN_CENTER, 110, 55);
    show_letter("F", 50, 35);
    set_confirm(Confirm::FORWARD);
    lv_obj_add_event_cb(tiller->lvgl_object(), option_clicked, LV_EVENT_CLICKED, this);
}

void ThrottleCalibrationContent::load_end_screen() {
    InputManager::disable_keypad();
    // Done while the options still exist, since it works on their callbacks; drop_pictures
    // destroys them a few lines later.
    set_confirm(Confirm::NONE);
    on_selection_page = false;
    on_end_page = true;
    title = "Check Calibration";
    drop_pictures();

    if (instruction_label) {
        lv_obj_t *label = instruction_label->lvgl_object();
        // Eight lines, of which the third to sixth are empty. Label and progress bar are both
        // centred on the screen, so the bar lies in that gap between the two halves of the text.
        lv_label_set_text(label, kEndText);
        lv_obj_set_style_text_align(label, LV_TEXT_ALIGN_CENTER, kMain);
        lv_obj_update_layout(label); // centred by its new size
        instruction_label->align_to(*root, LV_ALIGN_CENTER, 0, 0);
    }
    progress_bar = std::make_unique<HorizontalProgressBar>(root, bounding_box_t{280, 50});
    progress_bar->initialise();
    progress_bar->load();
    progress_bar->core()->align(LV_ALIGN_CENTER);
    progress_bar->set_value(0);
    if (value_label) {
        lv_obj_t *label = value_label->lvgl_object();
        // The label now belongs to the bar and must be reset before it. Its text stays empty until
        // update writes the gear and percentage.
        lv_obj_set_parent(label, progress_bar->core()->lvgl_object());
        lv_obj_center(label);
        lv_label_set_text(label, "");
    }
    restart_image = make_image(root, &assets::restart_icon, 192);
    // Measured from the label's centre to the blanks in its last line, so a change to the end text
    // or its font calls for new offsets.
    if (instruction_label)
        restart_image->align_to(*instruction_label, LV_ALIGN_CENTER, -51, 65);
}

// --- confirm actions ---

void ThrottleCalibrationContent::save(ThrottleSetpoints setpoint, int32_t offset) {
    // Without both functions nothing is saved, yet the callers still go on to the next page.
    if (!save_setpoint || raw_throttle == nullptr)
        return;
    // Truncated to 16 bits: a reading below 100 wraps round.
    auto value =
        static_cast<unsigned short>(static_cast<uint32_t>(raw_throttle()) + static_cast<uint32_t>(offset));
    save_setpoint(setpoint, value);
}

void ThrottleCalibrationContent::save_reverse_setpoint() {
    save(REVERSE_SETPOINT, -kSetpointOffset);
    load_console_bucket_screen();
}

void ThrottleCalibrationContent::save_bucket_setpoint() {
    save(BUCKET_SETPOINT, kSetpointOffset);
    load_console_neutral_screen();
}

void ThrottleCalibrationContent::save_neutral_setpoint() {
    // Shared by console and tiller, which is why the next page is looked up by type here and not
    // fixed as in the other confirm actions.
    save(NEUTRAL_SETPOINT, -kSetpointOffset);
    load_forward_page_of_reported_type();
}

void ThrottleCalibrationContent::save_forward_setpoint() {
    save(FORWARD_SETPOINT, kSetpointOffset);
    load_end_screen();
}

// The MCM may have changed its type since the option was chosen: its word now
// decides which forward page follows.
void ThrottleCalibrationContent::load_forward_page_of_reported_type() {
    // Asked afresh, as the cached value is only as recent as the last update. The cache serves
    // when no function is installed.
    int32_t type = throttle_type ? static_cast<int32_t>(throttle_type()) : reported_throttle_type;
    if (type == CONSOLE)
        load_console_forward_screen();
    else
        load_tiller_forward_screen();
}

// --- builders ---

namespace {

// Each read asks the MCM again, so the value is fresh at the next pass.
unsigned int read_raw_throttle() {
    requestThrottleConfig();
    // The guard lives until the function returns, so it covers both fetching the pointer and
    // reading through it.
    CANCommsGuard guard;
    const ThrottleInfo *throttle = findCANCommunicator()->throttle;
    if (throttle == nullptr)
        return 0;
    // A reading outside the unsigned range would be undefined as a cast.
    float raw = throttle->raw_value;
    // Written as a negated comparison so that NaN, for which every ordered comparison is false,
    // gives 0 just as a negative reading does.
    if (!(raw >= 0.0f))
        return 0;
    // As a float this constant is 4294967296, one more than the largest unsigned value. The next
    // float below is 4294967040, which fits, so whatever passes this test can be cast.
    if (raw >= 4294967295.0f)
        return 4294967295u;
    return static_cast<unsigned int>(raw);
}

// 1.0 means 100 %.
float read_calculated_throttle() {
    requestCalculatedThrottleValue();
    CANCommsGuard guard;
    const ThrottleInfo *throttle = findCANCommunicator()->throttle;
    return throttle != nullptr ? throttle->calculated_value : 0.0f;
}

ThrottleCalibrationContent::ThrottleType read_throttle_type() {
    CANCommsGuard guard;
    const ThrottleInfo *throttle = findCANCommunicator()->throttle;
    // Without throttle data the type is 0, which is CONSOLE. The content compares with CONSOLE
    // alone, so another value takes the tiller's path.
    return static_cast<ThrottleCalibrationContent::ThrottleType>(throttle != nullptr ? throttle->throttle_type
                                                                                     : 0);
}

ThrottleCalibrationContent::ThrottleGear read_throttle_gear() {
    CANCommsGuard guard;
    const ThrottleInfo *throttle = findCANCommunicator()->throttle;
    // Without throttle data the gear is 0, shown as Neutral.
    return static_cast<ThrottleCalibrationContent::ThrottleGear>(throttle != nullptr ? throttle->gear : 0);
}

} // namespace

std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_throttle_calibration_screen() {
    auto screen = std::make_unique<Lvgl_Screen<ThrottleCalibrationContent>>();
    ThrottleCalibrationContent &content = screen->get_content();
    // The two overloads are told apart by the return type of the function passed: unsigned int
    // installs the raw reading, float the calculated one. Changing a reader's return type would
    // break or redirect its installation.
    content.set_throttle_function(read_raw_throttle);
    content.set_throttle_function(read_calculated_throttle);
    content.set_save_type_function(
        [](ThrottleCalibrationContent::ThrottleType type) { saveThrottleType(type); });
    content.set_save_setpoint_function([](ThrottleCalibrationContent::ThrottleSetpoints setpoint,
                                          unsigned short value) { saveThrottleSetpoint(setpoint, value); });
    content.set_throttle_type_function(read_throttle_type);
    content.set_throttle_gear_function(read_throttle_gear);
    screen->initialise();
    return screen;
}

std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_throttle_diagnostic_screen() {
    auto screen = std::make_unique<Lvgl_Screen<TextContent>>();
    TextContent &content = screen->get_content();
    content.footer()->set_format(FORMAT_INFO);
    content.header()->title_source = [] { return std::string("Throttle Diagnostic"); };
    // Asks for the configuration on each call, then builds the text from the values held at that
    // moment. Without throttle data the page's text is empty.
    content.text_getter = [] {
        requestThrottleConfig();
        CANCommsGuard guard;
        const ThrottleInfo *throttle = findCANCommunicator()->throttle;
        if (throttle == nullptr)
            return std::string();
        std::ostringstream text;
        text << "Current value: " << value_text::fixed(throttle->raw_value, 2) << "\n";
        return text.str();
    };
    screen->initialise();
    return screen;
}
