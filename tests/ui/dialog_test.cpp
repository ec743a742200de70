/*
 * Drives the dialogs and the low battery banner with simulated keys and elapsed time, then checks
 * the LVGL objects, the focus and the callbacks. The tests lean on the gap between an owner object
 * and its LVGL box: either may go first, and neither may then reach into the other. Keys arrive
 * through InputManager, whose mode, lock and mask decide which input device sees them, so several
 * tests choose a mode before tapping.
 */
#include "ui_fixture.h"

#include "ui/framework/dialog.h"
#include "ui/framework/low_battery_banner.h"
#include "ui/framework/night_mode_dialog.h"

namespace {

class DialogTest : public ui_test::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        screen = std::make_shared<Lvgl_Object>(nullptr, LVGL_OBJECT);
        lv_disp_load_scr(screen->lvgl_object());
    }
    void TearDown() override {
        // The screen goes before the base fixture is torn down, the reverse of the order in
        // SetUp().
        screen.reset();
        UiTest::TearDown();
    }
    std::shared_ptr<Lvgl_Object> screen;
};

uint32_t button_count(lv_obj_t *matrix) {
    uint32_t n = 0;
    // An LVGL button map ends with an empty string. A "\n" row break would be counted as a button,
    // so this suits maps of a single row.
    for (const char **m = lv_btnmatrix_get_map(matrix); m[n][0] != '\0'; ++n)
        ;
    return n;
}

// lv_obj_is_valid() searches the object trees for the pointer without following it, so a pointer
// to a deleted object may be passed.
bool on_screen(lv_obj_t *o) { return o != nullptr && lv_obj_is_valid(o); }

} // namespace

TEST_F(DialogTest, a_dismissable_dialog_takes_the_focus_and_any_key_gives_it_back) {
    lv_group_t *group = InputManager::keypad_group();
    lv_obj_t *item = lv_btn_create(screen->lvgl_object());
    lv_group_add_obj(group, item);
    // The item holds the focus before the dialog is built, so that there is something to give back
    // when it closes.
    lv_group_focus_obj(item);

    int closed = 0;
    Dialog dialog("Export Logs", "Complete!\n", true);
    dialog.set_close_callback([&] { ++closed; });
    ASSERT_NE(dialog.buttons(), nullptr);
    EXPECT_EQ(button_count(dialog.buttons()), 1u);
    EXPECT_STREQ(lv_btnmatrix_get_btn_text(dialog.buttons(), 0), "Press any button to dismiss");
    EXPECT_EQ(lv_group_get_focused(group), dialog.buttons());
    EXPECT_EQ(lv_obj_get_parent(lv_obj_get_parent(dialog.box())), lv_layer_top()) << "modal, over a backdrop";

    // In this mode all five keys act as Enter, so key 3 presses the focused dismiss button. The
    // ENABLED state checked below therefore comes from the dismissal.
    InputManager::enable_keypad_enters();
    tap(3);
    EXPECT_FALSE(dialog.is_open());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(lv_group_get_focused(group), item);
    EXPECT_EQ(InputManager::get_keypad_state(), KEYPAD_STATE_ENABLED);

    // Setters on a closed dialog have no effect, but close() calls the callback again, so an
    // owner's callback must cope with more than one call.
    dialog.set_text("ignored");
    dialog.set_title("ignored");
    dialog.close();
    EXPECT_EQ(closed, 2) << "closing again only tells the owner again";
}

TEST_F(DialogTest, a_dialog_without_button_stays_until_closed_and_shows_progress_in_tenths) {
    lv_obj_t *window = lv_obj_create(lv_layer_top());
    Dialog dialog("Display Update", "Setting Up", false, window, 42.36f);
    EXPECT_EQ(lv_msgbox_get_btns(dialog.box()), nullptr);
    ASSERT_NE(dialog.progress(), nullptr);
    // The bar counts tenths of a percent and rounds: 42.36 becomes 423.6 and then 424, where
    // cutting off would give 423. In the same way 99.96 reaches the full 1000.
    EXPECT_EQ(lv_bar_get_value(dialog.progress()), 424);
    EXPECT_EQ(lv_bar_get_max_value(dialog.progress()), 1000);
    dialog.set_progress(99.96f);
    EXPECT_EQ(lv_bar_get_value(dialog.progress()), 1000);

    InputManager::enable_keypad_enters();
    for (uint32_t k = 0; k < 5; ++k)
        tap(k);
    EXPECT_TRUE(dialog.is_open()) << "no key closes it";

    dialog.set_text("Installing");
    EXPECT_STREQ(lv_label_get_text(lv_msgbox_get_text(dialog.box())), "Installing");

    // Both pointers are fetched while the dialog is open, to look for the objects after close().
    // The 20 ms leave room for a deletion that LVGL carries out later.
    lv_obj_t *box = dialog.box();
    lv_obj_t *bar = dialog.progress();
    dialog.close();
    run_ms(20);
    EXPECT_FALSE(on_screen(box));
    EXPECT_FALSE(on_screen(bar));
}

TEST_F(DialogTest, a_dialog_built_without_button_can_be_made_dismissable_in_place) {
    Dialog dialog("Export Logs", "Do not remove USB drive.\nDo not power off.\n\n", false);
    lv_obj_t *box = dialog.box();
    dialog.set_text("Complete!\n");
    dialog.make_dismissable();
    EXPECT_EQ(dialog.box(), box) << "the same box";
    ASSERT_NE(dialog.buttons(), nullptr);
    EXPECT_EQ(button_count(dialog.buttons()), 1u);
    EXPECT_EQ(lv_group_get_focused(InputManager::keypad_group()), dialog.buttons());

    // A second call must not add another button matrix, hence the count of three children.
    dialog.make_dismissable();
    EXPECT_EQ(lv_obj_get_child_cnt(box), 3u) << "title, text and one button matrix";

    // It looks as a box built dismissable does.
    Dialog built("Export Logs", "Complete!\n", true);
    // LVGL works out layouts lazily; without this the coordinates read below could be out of date.
    lv_obj_update_layout(lv_layer_top());
    lv_area_t a, b;
    lv_obj_get_coords(box, &a);
    lv_obj_get_coords(built.box(), &b);
    EXPECT_TRUE(a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2)
        << a.x1 << "," << a.y1 << " " << a.x2 << "," << a.y2 << " against " << b.x1 << "," << b.y1 << " " << b.x2
        << "," << b.y2;
    lv_obj_get_coords(dialog.buttons(), &a);
    lv_obj_get_coords(built.buttons(), &b);
    EXPECT_EQ(a.x2 - a.x1, b.x2 - b.x1);
    EXPECT_EQ(a.y2 - a.y1, b.y2 - b.y1);
    // The dialog built last took the focus, so it has to close before key 0 can reach the first
    // one.
    built.close();

    InputManager::enable_keypad_enters();
    tap(0);
    EXPECT_FALSE(dialog.is_open());
}

TEST_F(DialogTest, a_dialog_whose_parent_is_deleted_forgets_its_box) {
    lv_obj_t *window = lv_obj_create(lv_layer_top());
    Dialog dialog("Display Update", "Downloading", false, window, 10);
    // Deleting the window takes its children along without a call to the Dialog, which must notice
    // and drop its pointers. The setters below would otherwise touch freed objects.
    lv_obj_del(window);
    EXPECT_FALSE(dialog.is_open());
    EXPECT_EQ(dialog.progress(), nullptr);
    dialog.set_text("nothing happens");
    dialog.set_progress(50);
}

TEST_F(DialogTest, the_night_mode_dialog_takes_keys_1_and_3_for_its_buttons) {
    int yes = 0, no = 0;
    {
        // The inner scope ends the dialog's life before the last checks, which show that its
        // destruction releases the lock.
        NightModeDialog dialog(nullptr, [&] { ++yes; }, [&] { ++no; });
        ASSERT_NE(dialog.dialog().buttons(), nullptr);
        EXPECT_STREQ(lv_btnmatrix_get_btn_text(dialog.dialog().buttons(), 0), "Yes");
        EXPECT_STREQ(lv_btnmatrix_get_btn_text(dialog.dialog().buttons(), 1), "No");
        EXPECT_TRUE(InputManager::locked());
        run_ms(40);

        for (uint32_t k : {0u, 2u, 4u})
            tap(k);
        EXPECT_EQ(yes + no, 0) << "keys 0, 2 and 4 do nothing";
        lv_indev_data_t d{};
        // A marker value: if it is still there after keypad_read(), nothing was written.
        d.key = 0xDEAD;
        InputManager::set_last_key(1, LV_INDEV_STATE_PRESSED);
        keypad_read(nullptr, &d);
        EXPECT_EQ(d.key, 0xDEADu) << "the keypad device reports nothing";
        InputManager::set_last_key(1, LV_INDEV_STATE_RELEASED);
        run_ms(40);

        // An answer does not close the dialog by itself, which is why key 3 can still answer No
        // after key 1 answered Yes.
        tap(1);
        EXPECT_EQ(yes, 1);
        tap(3);
        EXPECT_EQ(no, 1);
    }
    EXPECT_FALSE(InputManager::locked());
    InputManager::disable_keypad();
    lv_indev_data_t d{};
    InputManager::set_last_key(1, LV_INDEV_STATE_PRESSED);
    // d starts zeroed, so a btn_id of 1 must have been written by button_read().
    button_read(nullptr, &d);
    EXPECT_EQ(d.btn_id, 1u) << "the mask is lifted";
    InputManager::set_last_key(1, LV_INDEV_STATE_RELEASED);
}

TEST_F(DialogTest, the_low_battery_banner_reads_at_most_100_and_closes_after_five_seconds) {
    int closed = 0;
    auto on_close = [](void *user) { ++*static_cast<int *>(user); };
    LowBatteryBanner banner(screen, 130, on_close, &closed);
    EXPECT_STREQ(lv_label_get_text(banner.get_banner().message_label()), "Note: Battery is at 100%");
    lv_obj_t *bar = banner.get_banner().countdown_bar();
    EXPECT_EQ(lv_bar_get_max_value(bar), 100000);

    run_ms(2500);
    banner.update();
    // No update() runs during these 600 ms, so the bar still shows the 2500 of 5000 ms seen by the
    // last one. A bar that followed the clock would be 12000 away by now.
    run_ms(600);
    EXPECT_NEAR(lv_bar_get_value(bar), 50000, 1000) << "half the time, half the bar";

    run_ms(1900); // 5.0 s after it was built
    banner.update();
    EXPECT_EQ(closed, 0);
    run_ms(200);
    banner.update();
    EXPECT_EQ(closed, 0) << "5.2 s is still within the grace";
    // This brings the total to 5210 ms. The limit lies between 5200 and 5210 ms, and it is
    // update() that acts on it.
    run_ms(10);
    banner.update();
    EXPECT_EQ(closed, 1);
}

TEST_F(DialogTest, the_fifth_key_dismisses_a_banner_over_the_footer) {
    int closed = 0;
    auto on_close = [](void *user) { ++*static_cast<int *>(user); };
    LowBatteryBanner banner(screen, 12, on_close, &closed);
    EXPECT_STREQ(lv_label_get_text(banner.get_banner().message_label()), "Note: Battery is at 12%");
    lv_obj_t *root = banner.get_banner().core()->lvgl_object();
    lv_obj_update_layout(root);
    lv_area_t a;
    lv_obj_get_coords(root, &a);
    // LVGL areas include both ends, so 200 to 239 is 40 rows.
    EXPECT_EQ(a.y1, 200);
    EXPECT_EQ(a.y2, 239);
    tap(3);
    EXPECT_EQ(closed, 0);
    // The key closes the banner straight away, with no update() in between.
    tap(4);
    EXPECT_EQ(closed, 1);
}

TEST_F(DialogTest, a_closed_mapped_dialog_is_not_drawn_while_it_waits_for_deletion) {
    auto dialog = std::make_unique<Dialog>("Enable Night Mode?", "text", Dialog::ButtonMapping{"Yes", [] {}},
                                           Dialog::ButtonMapping{"No", [] {}});
    lv_obj_t *box = dialog->box();
    run_ms(40);
    // The LVGL button matrix keeps a pointer to the map and no copy, so drawing the box after this
    // line would read freed memory. The forced refresh below falls exactly into the time between
    // this reset and the deletion of the box.
    dialog.reset(); // its button map goes with it
    EXPECT_TRUE(lv_obj_is_valid(box)) << "LVGL deletes the box later";
    lv_obj_invalidate(lv_layer_top());
    lv_refr_now(nullptr);
    run_ms(20);
    EXPECT_FALSE(lv_obj_is_valid(box));
}
