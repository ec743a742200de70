// Keypad and button devices: group navigation, focus states, press, long
// press and repeat timing on the controlled tick, button points, scrolling.
#include <string>
#include <vector>

#include "lvgl_fixture.h"

namespace {

// Each event code with its tick relative to `g_t0`, in order of arrival.
std::vector<std::pair<lv_event_code_t, uint32_t>> g_events;
// Set only by the test that checks timing. The others just count codes, so the times they record
// mean nothing.
uint32_t g_t0;

void record_cb(lv_event_t *e) {
    g_events.emplace_back(lv_event_get_code(e), lv_tick_get() - g_t0);
}

int count(lv_event_code_t code) {
    int n = 0;
    for (auto &e : g_events)
        n += e.first == code;
    return n;
}

// The result is 0 both for an event at the very start and for a code that was never recorded.
uint32_t first_time(lv_event_code_t code) {
    for (auto &e : g_events)
        if (e.first == code)
            return e.second;
    return 0;
}

// Puts four buttons into the keypad's group in index order. The first one added to an empty group
// takes the focus, so tests start at button 0.
class LvglInput : public LvglTest {
  protected:
    void SetUp() override {
        LvglTest::SetUp();
        g_events.clear();
        for (auto &b : m_btns) {
            b = lv_btn_create(lv_scr_act());
            lv_group_add_obj(m_group, b);
        }
    }
    lv_obj_t *m_btns[4] = {};
};

TEST_F(LvglInput, next_and_prev_wrap_and_skip_hidden_objects) {
    EXPECT_EQ(lv_group_get_focused(m_group), m_btns[0]);
    // With button 2 hidden, NEXT goes 0, 1, 3 and wraps to 0, then PREV wraps back to 3. Once
    // wrapping is off, NEXT has nowhere to go from 3.
    lv_obj_add_flag(m_btns[2], LV_OBJ_FLAG_HIDDEN);
    tap_key(LV_KEY_NEXT);
    EXPECT_EQ(lv_group_get_focused(m_group), m_btns[1]);
    tap_key(LV_KEY_NEXT);
    EXPECT_EQ(lv_group_get_focused(m_group), m_btns[3]);
    tap_key(LV_KEY_NEXT);
    EXPECT_EQ(lv_group_get_focused(m_group), m_btns[0]);
    tap_key(LV_KEY_PREV);
    EXPECT_EQ(lv_group_get_focused(m_group), m_btns[3]);
    lv_group_set_wrap(m_group, false);
    tap_key(LV_KEY_NEXT);
    EXPECT_EQ(lv_group_get_focused(m_group), m_btns[3]);
}

TEST_F(LvglInput, keypad_focus_sets_focused_and_key_focused_states) {
    tap_key(LV_KEY_NEXT);
    EXPECT_TRUE(lv_obj_has_state(m_btns[1], LV_STATE_FOCUSED | LV_STATE_FOCUS_KEY));
    EXPECT_FALSE(lv_obj_has_state(m_btns[0], LV_STATE_FOCUSED));
    // Focus from code is plain focus, not key focus.
    lv_group_focus_obj(m_btns[3]);
    EXPECT_TRUE(lv_obj_has_state(m_btns[3], LV_STATE_FOCUSED));
    EXPECT_FALSE(lv_obj_has_state(m_btns[3], LV_STATE_FOCUS_KEY));
    EXPECT_FALSE(lv_obj_has_state(m_btns[1], LV_STATE_FOCUSED));
    // Removing the focused object moves the focus on.
    lv_group_remove_obj(m_btns[3]);
    EXPECT_EQ(lv_group_get_focused(m_group), m_btns[0]);
    EXPECT_FALSE(lv_obj_has_state(m_btns[3], LV_STATE_FOCUSED));
}

TEST_F(LvglInput, enter_presses_and_clicks_the_focused_object) {
    lv_obj_add_event_cb(m_btns[0], record_cb, LV_EVENT_ALL, nullptr);
    g_events.clear();
    press_key(LV_KEY_ENTER);
    // The devices are read every 30 ms, so this is just enough for one read to see the press. The
    // same wait after the release lets that be seen too.
    run_ms(30);
    EXPECT_TRUE(lv_obj_has_state(m_btns[0], LV_STATE_PRESSED));
    release_key();
    run_ms(30);
    EXPECT_FALSE(lv_obj_has_state(m_btns[0], LV_STATE_PRESSED));
    EXPECT_EQ(count(LV_EVENT_PRESSED), 1);
    EXPECT_EQ(count(LV_EVENT_RELEASED), 1);
    // A release before the long press time counts as both a short click and a click.
    EXPECT_EQ(count(LV_EVENT_SHORT_CLICKED), 1);
    EXPECT_EQ(count(LV_EVENT_CLICKED), 1);
    EXPECT_EQ(count(LV_EVENT_LONG_PRESSED), 0);
}

TEST_F(LvglInput, a_held_key_long_presses_after_400_ms_and_repeats_every_100_ms) {
    lv_obj_add_event_cb(m_btns[0], record_cb, LV_EVENT_ALL, nullptr);
    // Align with the read timer so the first read sees the press.
    run_ms(30);
    g_events.clear();
    g_t0 = lv_tick_get();
    press_key(LV_KEY_ENTER);
    run_ms(1000);
    release_key();
    run_ms(30);
    EXPECT_EQ(count(LV_EVENT_LONG_PRESSED), 1);
    uint32_t pressed = first_time(LV_EVENT_PRESSED);
    uint32_t lp = first_time(LV_EVENT_LONG_PRESSED);
    EXPECT_GE(lp - pressed, 400u);
    // Reads come 30 ms apart, so the first one past 400 ms is the fourteenth after the press, at
    // 420 ms.
    EXPECT_LT(lp - pressed, 430u);
    // One repeat per 100 ms (read every 30 ms) from the long press to the release at 1000 ms.
    int repeats = count(LV_EVENT_LONG_PRESSED_REPEAT);
    EXPECT_GE(repeats, 4);
    EXPECT_LE(repeats, 5);
    uint32_t last = 0;
    for (auto &e : g_events) {
        if (e.first != LV_EVENT_LONG_PRESSED_REPEAT)
            continue;
        // 0 stands for no repeat so far. A real repeat can't have that time, as it follows the
        // long press.
        if (last) {
            EXPECT_GE(e.second - last, 100u);
        }
        last = e.second;
    }
    // After a long press the release clicks but does not short-click.
    EXPECT_EQ(count(LV_EVENT_CLICKED), 1);
    EXPECT_EQ(count(LV_EVENT_SHORT_CLICKED), 0);
}

TEST_F(LvglInput, a_held_next_key_steps_the_focus_with_the_repeat) {
    run_ms(30);
    press_key(LV_KEY_NEXT);
    run_ms(30);
    EXPECT_EQ(lv_group_get_focused(m_group), m_btns[1]);
    // Four more steps would bring the focus round to button 1 again. Little over 200 ms of the
    // hold lie past the 400 ms mark, which leaves room for three at most.
    run_ms(600); // long press at 400 ms, then repeats
    release_key();
    run_ms(30);
    EXPECT_NE(lv_group_get_focused(m_group), m_btns[1]);
}

TEST_F(LvglInput, a_button_id_presses_its_point_and_clicks_the_object_there) {
    lv_obj_t *slot = lv_obj_create(lv_scr_act());
    // Placed at (64, 200), the slot covers x 64 to 127 and y 200 to 239.
    lv_obj_set_size(slot, 64, 40);
    lv_obj_set_pos(slot, 64, 200);        // holds point 1, (96, 220)
    lv_obj_t *icon = lv_img_create(slot); // images are not clickable: the slot takes the press
    lv_obj_set_size(icon, 20, 20);
    lv_obj_center(icon);
    lv_obj_add_event_cb(slot, record_cb, LV_EVENT_ALL, nullptr);
    g_events.clear();
    press_button(1);
    run_ms(30);
    EXPECT_TRUE(lv_obj_has_state(slot, LV_STATE_PRESSED));
    release_button();
    run_ms(30);
    EXPECT_EQ(count(LV_EVENT_PRESSED), 1);
    EXPECT_EQ(count(LV_EVENT_CLICKED), 1);
    // Button 3 presses (224, 220), where nothing is.
    g_events.clear();
    press_button(3);
    run_ms(30);
    release_button();
    run_ms(30);
    EXPECT_EQ(count(LV_EVENT_PRESSED), 0);
}

TEST_F(LvglInput, the_top_layer_takes_presses_before_the_screen) {
    lv_obj_t *under = lv_obj_create(lv_scr_act());
    lv_obj_set_size(under, 320, 240);
    lv_obj_add_event_cb(under, record_cb, LV_EVENT_CLICKED, nullptr);
    lv_obj_t *hidden_top = lv_obj_create(lv_layer_top());
    lv_obj_set_size(hidden_top, 320, 240);
    // A hidden object must not block the layer below, although it covers the whole screen. The
    // first click therefore still reaches `under`.
    lv_obj_add_flag(hidden_top, LV_OBJ_FLAG_HIDDEN);
    g_events.clear();
    press_button(2);
    run_ms(30);
    release_button();
    run_ms(30);
    EXPECT_EQ(count(LV_EVENT_CLICKED), 1);
    // The button matrix keeps the pointer to this array instead of copying it, so it has to be
    // static.
    static const char *btns[] = {"OK", ""};
    // Without a parent the box is modal: it gets a backdrop over the whole top layer, which also
    // covers the point (160, 220) of button 2.
    lv_msgbox_create(nullptr, "Title", "Text", btns, false);
    g_events.clear();
    press_button(2);
    run_ms(30);
    release_button();
    run_ms(30);
    EXPECT_EQ(count(LV_EVENT_CLICKED), 0); // the modal backdrop takes it
}

TEST_F(LvglInput, up_and_down_keys_scroll_a_focused_text_area_by_a_quarter_of_its_height) {
    lv_obj_t *area = lv_obj_create(lv_scr_act());
    // Padding and borders of the theme would shrink the visible height. Without them it is exactly
    // 164, and a quarter of that is 41.
    lv_obj_remove_style_all(area);
    lv_obj_set_size(area, 320, 164);
    lv_obj_t *text = lv_obj_create(area);
    lv_obj_remove_style_all(text);
    lv_obj_set_size(text, 300, 400);
    // The fixture's four buttons would otherwise keep the focus, and the keys would go to them.
    lv_group_remove_all_objs(m_group);
    lv_group_add_obj(m_group, area);
    // Each scroll is animated (at most 400 ms); the test waits it out.
    auto key = [&](uint32_t k) {
        tap_key(k);
        run_ms(400);
    };
    key(LV_KEY_DOWN);
    EXPECT_EQ(lv_obj_get_scroll_y(area), 41);
    key(LV_KEY_DOWN);
    EXPECT_EQ(lv_obj_get_scroll_y(area), 82);
    key(LV_KEY_UP);
    key(LV_KEY_UP);
    // The first two presses go from 82 to 41 to 0; this third one has nothing left to scroll.
    key(LV_KEY_UP);
    EXPECT_EQ(lv_obj_get_scroll_y(area), 0); // never past the top
    // Ten steps of 41 would make 410, more than the 236 available.
    for (int i = 0; i < 10; i++)
        key(LV_KEY_DOWN);
    EXPECT_EQ(lv_obj_get_scroll_y(area), 400 - 164); // nor past the bottom
    lv_obj_update_layout(text);
    // The area sits at the top of the screen, so scrolling by 236 puts the top edge of the text at
    // -236.
    EXPECT_EQ(text->coords.y1, -(400 - 164));
}

TEST_F(LvglInput, focusing_a_list_button_scrolls_it_into_view) {
    lv_obj_t *list = lv_list_create(lv_scr_act());
    lv_obj_set_size(list, 320, 100);
    lv_group_remove_all_objs(m_group);
    lv_obj_t *last = nullptr;
    for (int i = 0; i < 8; i++) {
        last = lv_list_add_btn(list, nullptr, "Item");
        lv_group_add_obj(m_group, last);
    }
    // The group was emptied first, so the first item added has the focus and PREV wraps from
    // there.
    press_key(LV_KEY_PREV); // wraps to the last one
    run_ms(30);
    EXPECT_EQ(lv_group_get_focused(m_group), last);
    // The list scrolls there in an eased animation, not at once.
    const lv_coord_t target = lv_obj_get_scroll_bottom(list) + lv_obj_get_scroll_y(list);
    EXPECT_TRUE(lv_obj_is_scrolling(list));
    // Released early, so that a long press can't move the focus on to another item.
    release_key();
    run_ms(60);
    EXPECT_GT(lv_obj_get_scroll_y(list), 0);
    EXPECT_LT(lv_obj_get_scroll_y(list), target);
    run_ms(400);
    EXPECT_FALSE(lv_obj_is_scrolling(list));
    lv_obj_update_layout(list);
    // The list itself doesn't move, so its content area is read once and holds for the checks
    // below. Only the item's coordinates change with scrolling.
    lv_area_t cont;
    lv_obj_get_content_coords(list, &cont);
    EXPECT_LE(last->coords.y2, cont.y2);
    EXPECT_GE(last->coords.y1, cont.y1);
    // Without animation the view jumps.
    lv_obj_scroll_to_y(list, 0, LV_ANIM_OFF);
    lv_obj_update_layout(list);
    EXPECT_GT(last->coords.y2, cont.y2);
    lv_obj_scroll_to_view(last, LV_ANIM_OFF);
    EXPECT_FALSE(lv_obj_is_scrolling(list));
    lv_obj_update_layout(list);
    EXPECT_LE(last->coords.y2, cont.y2);
}

TEST_F(LvglInput, a_message_box_button_matrix_reports_the_button_pressed_by_point) {
    static const char *btns[] = {"Yes", "No", ""};
    lv_obj_t *mbox = lv_msgbox_create(nullptr, "Q", "Text", btns, false);
    lv_obj_t *m = lv_msgbox_get_btns(mbox);
    lv_obj_set_width(m, lv_pct(100));
    lv_obj_align(mbox, LV_ALIGN_BOTTOM_MID, 0, 0);
    // The coordinates read below are only valid once the new width and alignment have been laid
    // out.
    lv_obj_update_layout(mbox);
    lv_obj_add_event_cb(m, record_cb, LV_EVENT_VALUE_CHANGED, nullptr);
    // The device keeps the pointer, hence static. It replaces the fixture's five points, so only
    // ids 0 and 1 may be pressed from here on.
    static lv_point_t pts[2];
    // 5 pixels in from the left and right edges at half height: point 0 lies on "Yes" and point 1
    // on "No".
    pts[0] = {static_cast<lv_coord_t>(m->coords.x1 + 5),
              static_cast<lv_coord_t>((m->coords.y1 + m->coords.y2) / 2)};
    pts[1] = {static_cast<lv_coord_t>(m->coords.x2 - 5), pts[0].y};
    lv_indev_set_button_points(m_buttons, pts);
    g_events.clear();
    press_button(1);
    run_ms(30);
    release_button();
    run_ms(30);
    EXPECT_EQ(lv_msgbox_get_active_btn(mbox), 1);
    EXPECT_STREQ(lv_msgbox_get_active_btn_text(mbox), "No");
    EXPECT_EQ(count(LV_EVENT_VALUE_CHANGED), 1);
    lv_msgbox_close(mbox);
    // Closing the box must take its backdrop along, or the top layer would go on catching presses.
    EXPECT_EQ(lv_obj_get_child_cnt(lv_layer_top()), 0u);
}

// Deleting the box right here would destroy the matrix whose click is still being dispatched, so
// the closing is put off. The recorded entry serves as a call counter, and its time of 0 has no
// meaning.
void close_async_cb(lv_event_t *e) {
    lv_obj_t *mbox = static_cast<lv_obj_t *>(lv_event_get_user_data(e));
    lv_msgbox_close_async(mbox);
    g_events.emplace_back(LV_EVENT_CLICKED, 0);
}

TEST_F(LvglInput, a_message_box_closed_from_its_own_click_goes_with_its_backdrop_on_the_next_run) {
    static const char *btns[] = {"Press any button to dismiss", ""};
    lv_obj_t *mbox = lv_msgbox_create(nullptr, "Complete!", "Text", btns, false);
    lv_obj_t *m = lv_msgbox_get_btns(mbox);
    lv_group_add_obj(m_group, m);
    // Adding the matrix to the group leaves the focus on button 0; without this call Enter would
    // go there.
    lv_group_focus_obj(m);
    EXPECT_EQ(lv_btnmatrix_get_selected_btn(m), 0);
    lv_obj_add_event_cb(m, close_async_cb, LV_EVENT_CLICKED, mbox);
    g_events.clear();
    // The tap runs the timers for 80 ms, long enough for the click and the deferred closing after
    // it.
    tap_key(LV_KEY_ENTER);
    EXPECT_EQ(g_events.size(), 1u);
    EXPECT_EQ(lv_obj_get_child_cnt(lv_layer_top()), 0u);
    // Deleting the matrix also takes it out of the group, which leaves the fixture's four buttons.
    EXPECT_EQ(lv_group_get_obj_count(m_group), 4u);
    EXPECT_NE(lv_group_get_focused(m_group), nullptr);
    tap_key(LV_KEY_ENTER); // the focus moved on to a button: nothing left to close
    EXPECT_EQ(g_events.size(), 1u);
}

// The index of the last slot clicked, or -1 for none.
int g_clicked_slot = -1;
void slot_clicked_cb(lv_event_t *e) {
    // The slot number is stored in the user data pointer itself; nothing is dereferenced.
    g_clicked_slot = static_cast<int>(reinterpret_cast<intptr_t>(lv_event_get_user_data(e)));
}

TEST_F(LvglInput, each_button_point_clicks_its_slot_of_a_flex_footer) {
    // A footer band laid out by flex: five 64-wide slots across 320 pixels.
    lv_obj_t *root = lv_obj_create(lv_scr_act());
    lv_obj_remove_style_all(root);
    lv_obj_set_size(root, 320, 40);
    lv_obj_align(root, LV_ALIGN_BOTTOM_MID, 0, 0);
    lv_obj_set_flex_flow(root, LV_FLEX_FLOW_ROW);
    // Five slots of 64 fill the 320 pixels exactly, so the even spacing has nothing to share out.
    // Slot i starts at 64 * i, and point 3 at x = 224 falls into slot 3, which covers 192 to 255.
    lv_obj_set_flex_align(root, LV_FLEX_ALIGN_SPACE_EVENLY, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START);
    for (intptr_t i = 0; i < 5; i++) {
        lv_obj_t *slot = lv_obj_create(root);
        lv_obj_remove_style_all(slot);
        lv_obj_set_size(slot, 64, 40);
        lv_obj_t *icon = lv_img_create(slot);
        lv_obj_center(icon);
        lv_obj_add_event_cb(slot, slot_clicked_cb, LV_EVENT_CLICKED, reinterpret_cast<void *>(i));
    }
    for (uint32_t k = 0; k < 5; k++) {
        // Reset for each round, so that a press that hits nothing can't pass with an old value.
        g_clicked_slot = -1;
        press_button(k);
        run_ms(30);
        release_button();
        run_ms(30);
        EXPECT_EQ(g_clicked_slot, static_cast<int>(k));
    }
}

} // namespace
