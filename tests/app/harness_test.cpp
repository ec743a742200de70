// The application harness itself: time, the bus both ways, keys, the tree
// and the screen, and a child's failures reaching the test.

#include "app_harness.h"

#include "AdminActions.h"
#include "keypad_drv.h"
#include "ui/framework/display_driver.h"

#include <gtest/gtest-spi.h>

using namespace vexor_test;

// 40 frames make 1000 ms, so one frame is 25 ms. A beat every 500 ms gives 2 in that second, or 3
// if one falls on the edge; 6000 ms give 12, with one either way allowed.
APP_TEST(AppHarness, frames_pass_boat_time_and_the_display_beats_every_500_ms) {
    EXPECT_EQ(app.now_ms(), 0u);
    app.frames(40);
    EXPECT_EQ(app.now_ms(), 1000u);
    EXPECT_EQ(app.frame_count(), 40u);
    size_t beats = app.sent(0x764).size();
    EXPECT_GE(beats, 2u);
    EXPECT_LE(beats, 3u);
    app.run_ms(5000);
    EXPECT_EQ(app.now_ms(), 6000u);
    EXPECT_NEAR(static_cast<double>(app.sent(0x764).size()), 12.0, 1.0);
}

APP_TEST(AppHarness, a_frame_sent_is_decoded_before_the_next_frame) {
    // State 7 is what the display holds before it has heard the MCM.
    EXPECT_EQ(app.vehicle().system_state, 7);
    app.state(2);
    app.frames(1);
    EXPECT_EQ(app.vehicle().system_state, 2);
    // The first data byte of 702 carries the state, here 03.
    app.send("702#0300000000000000");
    app.frames(1);
    EXPECT_EQ(app.vehicle().system_state, 3);
}

APP_TEST(AppHarness, the_mcm_hears_the_display_and_its_traffic_keeps_the_link) {
    app.frames(1);
    // The history requests of the start-up reached the MCM's node.
    auto heard = [&](const std::string &prefix) {
        // rfind with position 0 matches only at the start of the line, so this is a prefix test.
        for (const std::string &line : app.mcm().received_log)
            if (line.rfind(prefix, 0) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(heard("5E4#0220")) << "fault history";
    EXPECT_TRUE(heard("5E4#0520")) << "warning history";
    app.send("702#0400000000000000");
    app.run_ms(3000);
    // Silent for more than three supervision periods: no communication.
    EXPECT_EQ(app.vehicle().system_state, 7);
    app.mcm_start();
    app.state(2);
    // The same 3000 ms that ended in state 7 above now keep state 2, because the MCM's traffic
    // goes on.
    app.run_ms(3000);
    EXPECT_EQ(app.vehicle().system_state, 2);
    EXPECT_EQ(app.vehicle().battery->soc, 80u);
}

APP_TEST(AppHarness, keys_reach_the_keypad_and_the_input_manager) {
    app.frames(2);
    app.press(5);
    // Keys count from 1 and bits from 0: key 5 is bit 4, value 16. The keypad shows it at once,
    // while the input manager needs a frame to pick it up and reports it as 4.
    EXPECT_EQ(keypad_read(), 1 << 4);
    app.frames(1);
    EXPECT_EQ(InputManager::get_last_key(), 4u);
    EXPECT_EQ(InputManager::get_last_key_state(), LV_INDEV_STATE_PRESSED);
    app.release(5);
    app.frames(1);
    EXPECT_EQ(keypad_read(), 0);
    EXPECT_EQ(InputManager::get_last_key_state(), LV_INDEV_STATE_RELEASED);
}

APP_TEST(AppHarness, the_tree_and_the_screen_are_what_is_shown) {
    app.frames(1); // the first frame builds the user interface
    lv_obj_t *label = lv_label_create(lv_scr_act());
    lv_label_set_text(label, "Harness \"quoted\"\nline");
    lv_obj_set_pos(label, 10, 20);
    lv_obj_t *hidden = lv_obj_create(lv_scr_act());
    lv_obj_add_flag(hidden, LV_OBJ_FLAG_HIDDEN);
    // Carries no hidden flag of its own, so it checks that a hidden parent hides its children too.
    lv_obj_t *under_hidden = lv_label_create(hidden);
    app.frames(4);

    auto found = app.find("label", "Harness \"quoted\"\nline");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->x, 10);
    EXPECT_EQ(found->y, 20);
    EXPECT_EQ(found->layer, "screen");
    EXPECT_EQ(found->depth, 1);
    for (const UiDumpNode &n : app.tree())
        EXPECT_TRUE(n.obj != hidden && n.obj != under_hidden) << "hidden objects are left out";
    // The dump is JSON: the quotes and the line break of the label must come out escaped.
    EXPECT_NE(app.dump().find("\"text\":\"Harness \\\"quoted\\\"\\nline\""), std::string::npos) << app.dump();

    std::vector<uint16_t> px = app.screen();
    EXPECT_EQ(px.size(), 320u * 240u);
    std::string png = app.root() + "/shot.png";
    ASSERT_TRUE(app.save_png(png));
    // Byte 0 of a PNG file is a non-text marker; the letters follow at bytes 1 to 3.
    EXPECT_EQ(read_file(png).substr(1, 3), "PNG");
}

// Each body runs in a child process, so its failures must be carried over to the parent, with the
// row name in front. The macro passes only if exactly one non-fatal failure containing the given
// text arrives.
TEST(AppHarness, failures_and_crashes_of_the_child_are_the_tests_own) {
    EXPECT_NONFATAL_FAILURE(run_app([](AppHarness &) { ADD_FAILURE() << "seen in the child"; }, {}, "row 1"),
                            "row 1: Failed\nseen in the child");
    // SIGKILL cannot be caught, so the child has no chance to report; the parent has to notice the
    // death itself.
    EXPECT_NONFATAL_FAILURE(run_app([](AppHarness &) { raise(SIGKILL); }), "died of signal 9");
}
