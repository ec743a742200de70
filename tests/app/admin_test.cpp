// Admin commands from the menus, end to end: the gate that lets one command
// through per quiet period, the MCM's progress and result in a dialog that
// the user dismisses, and the display update's phases over a real update
// stream from the MCM simulator's sender.

#include "app_harness.h"

#include "AdminActions.h"
#include "can_update_sender.h"
#include "os/os_program.h"
#include "ui/framework/display_driver.h"

using namespace vexor_test;

namespace {

using S = Screen_Manager::Screen_Type;

constexpr unsigned kEnterKey = 1; // the list's OK
constexpr unsigned kDownKey = 2;  // next item

// Admin commands the display sent with a command byte.
size_t commands_sent(const AppHarness &app, uint8_t command) {
    size_t n = 0;
    for (const CAN_MSG_T &f : app.sent(CAN_ID_ADMIN_COMMAND))
        n += f.length >= 2 && f.data[0] == command && f.data[1] == CAN_DISPLAY_NODE;
    return n;
}

// The logs menu with its second item, "Export to USB", focused.
void at_export_to_usb(AppHarness &app) {
    app.boat().state = 4;
    app.mcm_start();
    app.run_ms(2000); // well past the 51 quiet passes of the start
    app.show(S::SCREEN_LOGS);
    app.tap(kDownKey);
    auto focus = app.focused();
    ASSERT_TRUE(focus);
    ASSERT_TRUE(app.find("label", "Export to USB"));
}

// Texts of the labels on the top layer (dialogs, backdrop), joined.
std::string top_texts(const AppHarness &app) {
    std::string out;
    for (const UiDumpNode &n : app.tree())
        if (n.layer == "top" && (n.type == "label" || n.type == "btnmatrix") && !n.text.empty())
            out += n.text + "|";
    return out;
}

bool has_top(const AppHarness &app, const std::string &type) {
    for (const UiDumpNode &n : app.tree())
        if (n.layer == "top" && n.type == type)
            return true;
    return false;
}

} // namespace

APP_TEST(AdminCommands, two_exports_within_51_passes_send_one_command) {
    app.mcm().mcm_silent = true; // no status comes back to restart the count
    at_export_to_usb(app);
    app.tap(kEnterKey);
    app.tap(kEnterKey); // eight frames later
    EXPECT_EQ(commands_sent(app, ADMIN_CMD_EXPORT_LOG), 1u);
    app.frames(30); // 38 passes since the first: still closed
    app.tap(kEnterKey);
    EXPECT_EQ(commands_sent(app, ADMIN_CMD_EXPORT_LOG), 1u);
    app.frames(52);
    app.tap(kEnterKey);
    EXPECT_EQ(commands_sent(app, ADMIN_CMD_EXPORT_LOG), 2u);
}

APP_TEST(AdminCommands, an_export_shows_progress_then_a_result_any_key_dismisses_and_the_focus_returns) {
    app.mcm().admin_delay_ms = 2000;
    app.mcm().admin_result = 0;
    at_export_to_usb(app);
    const lv_obj_t *item = app.focused()->obj;
    app.tap(kEnterKey);
    ASSERT_EQ(commands_sent(app, ADMIN_CMD_EXPORT_LOG), 1u);

    // In progress: title and the warning over a full-screen backdrop, no button.
    std::string shown = top_texts(app);
    EXPECT_NE(shown.find("Export Logs|"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Do not remove USB drive.\nDo not power off.\n\n"), std::string::npos) << shown;
    EXPECT_TRUE(has_top(app, "win"));
    EXPECT_FALSE(has_top(app, "btnmatrix"));
    EXPECT_EQ(InputManager::get_keypad_state(), 1) << "a progress dialog leaves the keys as they were";

    // The result, in place: dismissable, the backdrop gone (deleted in the
    // next frame), any key presses its one button.
    app.run_ms(2500);
    shown = top_texts(app);
    EXPECT_NE(shown.find("Complete!\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Press any button to dismiss"), std::string::npos) << shown;
    EXPECT_FALSE(has_top(app, "win"));
    EXPECT_EQ(InputManager::get_keypad_state(), 3);
    auto focus = app.focused();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->type, "btnmatrix");

    app.tap(4);
    EXPECT_EQ(top_texts(app), "");
    EXPECT_EQ(InputManager::get_keypad_state(), 1);
    focus = app.focused();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->obj, item) << "the list item focused before gets the focus back";
    EXPECT_EQ(app.active_screen(), S::SCREEN_LOGS);

    // Dismissed, the same action opens a dialog of its own again.
    app.frames(52);
    app.tap(kEnterKey);
    EXPECT_EQ(commands_sent(app, ADMIN_CMD_EXPORT_LOG), 2u);
    EXPECT_NE(top_texts(app).find("Export Logs|"), std::string::npos);
}

TEST(AdminCommands, each_final_result_reads_as_written) {
    struct Row {
        const char *name;
        uint8_t result;
        const char *text;
    } rows[] = {
        {"complete", 0, "Complete!\n"},
        {"no usb drive", 10,
         "No USB drive found.\nPlease ensure that your USB drive is inserted into the MCM, and is formatted "
         "with FAT32.\n"},
        {"failed", 7, "Failed!\n"},
    };
    for (const Row &row : rows)
        run_app(
            [&](AppHarness &app) {
                app.frames(2);
                app.admin_status(ADMIN_ACTION_LOAD_CONFIG, row.result);
                app.frames(2);
                std::string shown = top_texts(app);
                EXPECT_NE(shown.find(std::string("Load Configuration|") + row.text), std::string::npos)
                    << shown;
                EXPECT_NE(shown.find("Press any button to dismiss"), std::string::npos) << shown;
            },
            {}, row.name);
}

namespace {

// A display program and its checksum line, packed as the MCM sends them.
std::string make_archive(const std::string &dir, bool good_checksum) {
    const std::string program = "#!/bin/sh\necho new display program\n";
    std::vector<uint8_t> bytes(program.begin(), program.end());
    uint32_t sum = update_cksum(bytes) + (good_checksum ? 0 : 1);
    EXPECT_TRUE(write_file(dir + "/src/Q5_Display", program));
    EXPECT_TRUE(write_file(dir + "/src/cksum.txt", std::to_string(sum) + "\n"));
    const std::string archive = dir + "/Q5_Display.tar.bz2";
    EXPECT_EQ(program_run({"tar", "-cjf", archive, "-C", dir + "/src", "Q5_Display", "cksum.txt"}), 0);
    return archive;
}

// Runs frames until the final, dismissable status is shown (and a frame
// more, which deletes the backdrop), noting each phase the dialog shows.
std::vector<std::string> watch_update(AppHarness &app, bool *backdrop_while_progress,
                                      bool *bar_while_progress) {
    const char *const progress[] = {"Setting Up", "Downloading:\n",
                                    "Installing: this should take about a minute"};
    const char *const final[] = {"Please remove your USB drive", "Encountered an error during update!"};
    std::vector<std::string> phases;
    *backdrop_while_progress = true;
    *bar_while_progress = true;
    for (int i = 0; i < 4000; ++i) {
        app.frames(1);
        std::string shown = top_texts(app);
        for (const char *m : progress)
            if (shown.find(m) != std::string::npos) {
                if (phases.empty() || phases.back() != m)
                    phases.push_back(m);
                *backdrop_while_progress = *backdrop_while_progress && has_top(app, "win");
                *bar_while_progress = *bar_while_progress && has_top(app, "bar");
            }
        for (const char *m : final)
            if (shown.find(m) != std::string::npos && shown.find("Press any button") != std::string::npos) {
                phases.push_back(m);
                app.frames(1);
                return phases;
            }
    }
    return phases;
}

// With the MCM's traffic on: while the display installs it decodes
// nothing, the MCM counts as silent (state 7), and when it is heard again
// the standby state switches screens under the result.
void ask_for_display_update(AppHarness &app) {
    app.boat().state = 4;
    app.mcm_start();
    app.run_ms(2000);
    app.show(S::SCREEN_UPDATE_MENU);
    app.tap(kDownKey); // "Display"
    ASSERT_TRUE(app.find("label", "Display"));
    // Released and then watched at once: the first phase is short.
    app.press(kEnterKey);
    app.frames(4);
    app.release(kEnterKey);
}

} // namespace

APP_TEST(DisplayUpdate, every_phase_is_shown_over_a_backdrop_then_a_dismissable_result) {
    ASSERT_TRUE(write_file(app.root() + "/work/Q5_Display", "old display program"));
    app.update_archive(make_archive(app.root() + "/../update", true));
    ask_for_display_update(app);

    bool backdrop = false, bar = false;
    std::vector<std::string> phases = watch_update(app, &backdrop, &bar);
    EXPECT_EQ(commands_sent(app, ADMIN_CMD_DISPLAY_UPDATE), 1u);
    EXPECT_EQ(phases, (std::vector<std::string>{"Setting Up", "Downloading:\n",
                                                "Installing: this should take about a minute",
                                                "Please remove your USB drive"}));
    EXPECT_EQ(app.update_result(), 0) << app.update_error();
    EXPECT_TRUE(backdrop) << "the backdrop stays while the update runs";
    EXPECT_TRUE(bar) << "a progress bar while the update runs";
    std::string shown = top_texts(app);
    EXPECT_NE(shown.find("Display Update|Complete!\nPlease remove your USB drive, power off, and power on."),
              std::string::npos)
        << shown;
    EXPECT_FALSE(has_top(app, "win"));
    EXPECT_EQ(read_file(app.root() + "/work/Q5_Display"), "#!/bin/sh\necho new display program\n");

    // The MCM heard again: the standby state's screen comes, and any key
    // still dismisses the result.
    app.run_ms(1000);
    EXPECT_EQ(app.active_screen(), S::SCREEN_ACCESSORY);
    EXPECT_EQ(InputManager::get_keypad_state(), 3);
    app.tap(2);
    EXPECT_EQ(top_texts(app), "");
}

APP_TEST(DisplayUpdate, a_program_that_fails_its_check_ends_in_the_error_text) {
    app.update_archive(make_archive(app.root() + "/../update", false));
    ask_for_display_update(app);
    bool backdrop = false, bar = false;
    std::vector<std::string> phases = watch_update(app, &backdrop, &bar);
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.back(), "Encountered an error during update!");
    std::string shown = top_texts(app);
    EXPECT_NE(
        shown.find("Display Update|Encountered an error during update!\n\nPlease verify the USB drive's "
                   "content, restart your system, and try again."),
        std::string::npos)
        << shown;
    EXPECT_NE(shown.find("Press any button to dismiss"), std::string::npos);
    EXPECT_FALSE(has_top(app, "win"));
}
