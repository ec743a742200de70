/*
 * Drives the screen scheduler and the button bar one frame at a time in a simulated root and
 * checks the exact sequence of calls they make. Screen callbacks and hooks append their names to
 * one shared vector, so a single comparison proves both what ran and in which order. MMIScreenGoto
 * runs the exit and enter callbacks itself, while create and update wait for MMIProcess, which is
 * one frame. The button tests set a key mask on the simulated panel and then run frames. The last
 * test routes keys through an interface table that logs them separately.
 */
#include "vexor_test.h"

#include "buzzer_drv.h"
#include "gfx/buttonbar.h"
#include "gfx/layer_merger.h"
#include "gfx/mmi.h"
#include "gfx/screens.h"
#include "panel_keys.h"
#include "timer_drv.h"

#include <gmock/gmock.h>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Outlives a single test, so SetUp empties it, and a test clears it again after preparatory steps
// whose calls should not count.
std::vector<std::string> g_calls;

// The hook's data pointer must be a zero-terminated string, since it is turned into a std::string
// here. A null would be undefined behaviour.
void record(void *what) {
    g_calls.push_back(static_cast<const char *>(what));
}
// Screen callbacks take no argument, so the name is a template parameter and each name yields its
// own function.
template <const char *Name> void screen_call() {
    g_calls.push_back(Name);
}

// Named arrays with static storage are needed because a string literal cannot be a template
// argument.
constexpr char kEnterA[] = "enter A", kCreateA[] = "create A", kUpdateA[] = "update A", kExitA[] = "exit A";
constexpr char kEnterB[] = "enter B", kCreateB[] = "create B", kUpdateB[] = "update B", kExitB[] = "exit B";

// Indexed by hook type number, so the names must stay in the order of the enum. Not const, because
// hooks take their data as a plain void pointer.
char kHookNames[MMI_HOOK_TYPE_COUNT][16] = {"changed",       "leaving",      "frame start",   "frame end",
                                            "before create", "after create", "before update", "after update"};

// Appends to the very list that is being run when this hook is called.
void register_late(void *) {
    g_calls.push_back("first");
    MMIRegisterCallback(MMI_HOOK_FRAME_END, record, const_cast<char *>("late"));
}

} // namespace

// Registers screens 1 and 2 but goes to neither, so until MMIScreenGoto is called a frame runs
// nothing but hooks.
class SchedulerTest : public vexor_test::SimRootTest {
  protected:
    void SetUp() override {
        SimRootTest::SetUp();
        g_calls.clear();
        ASSERT_EQ(MMIInit(100, 100, 10), 1);
        MMIRegisterScreen(1, screen_call<kEnterA>, screen_call<kCreateA>, screen_call<kUpdateA>,
                          screen_call<kExitA>);
        MMIRegisterScreen(2, screen_call<kEnterB>, screen_call<kCreateB>, screen_call<kUpdateB>,
                          screen_call<kExitB>);
    }
};

// The first change fires the leaving hook although there is no screen to exit. On the second,
// "exit A" precedes it. Screen 2 gets two frames to show that create belongs to the first one and
// that later frames go straight to update.
TEST_F(SchedulerTest, hooks_and_screen_callbacks_run_in_their_order) {
    for (int t = 0; t < MMI_HOOK_TYPE_COUNT; ++t)
        ASSERT_EQ(MMIRegisterCallback(static_cast<MMI_HOOK_T>(t), record, kHookNames[t]), 1);
    MMIScreenGoto(1);
    MMIProcess();
    MMIScreenGoto(2);
    MMIProcess();
    MMIProcess();
    EXPECT_THAT(g_calls,
                ElementsAre("leaving", "changed", "enter A",                                           //
                            "frame start", "before create", "create A", "after create",                //
                            "before update", "update A", "after update", "frame end",                  //
                            "exit A", "leaving", "changed", "enter B",                                 //
                            "frame start", "before create", "create B", "after create",                //
                            "before update", "update B", "after update", "frame end",                  //
                            "frame start", "before update", "update B", "after update", "frame end")); //
}

// The next frame is a plain update of A: the failed change neither exits the screen nor makes it
// run create again.
TEST_F(SchedulerTest, going_to_an_unknown_screen_changes_nothing) {
    MMIScreenGoto(1);
    MMIProcess();
    g_calls.clear();
    MMIScreenGoto(99);
    MMIProcess();
    EXPECT_THAT(g_calls, ElementsAre("update A"));
}

// The request is used up by one frame, so of the two frames here the first creates and the second
// just updates. The enter callback is not repeated.
TEST_F(SchedulerTest, invalidating_runs_the_create_step_again) {
    MMIScreenGoto(1);
    MMIProcess();
    g_calls.clear();
    MMIInvalidate();
    MMIProcess();
    MMIProcess();
    EXPECT_THAT(g_calls, ElementsAre("create A", "update A", "update A"));
}

TEST_F(SchedulerTest, a_hook_registers_once_per_function_and_data_and_lists_are_bounded) {
    // Only the addresses of these elements matter, as distinct data pointers; their contents are
    // not read.
    char data[11];
    EXPECT_EQ(MMIRegisterCallback(MMI_HOOK_FRAME_END, record, const_cast<char *>("once")), 1);
    // Registering the same pair again still reports 1 but adds no entry, so the frame below calls
    // it once.
    EXPECT_EQ(MMIRegisterCallback(MMI_HOOK_FRAME_END, record, const_cast<char *>("once")), 1);
    MMIProcess();
    EXPECT_THAT(g_calls, ElementsAre("once"));
    // Starts at 1 because "once" already holds the first place: 1 + 9 fills the list of ten. The
    // lambda is one and the same function on each pass, so the data pointer is what makes the
    // entries distinct.
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(MMIRegisterCallback(
                      MMI_HOOK_FRAME_END, [](void *) {}, &data[i]),
                  1)
            << i;
    EXPECT_EQ(MMIRegisterCallback(
                  MMI_HOOK_FRAME_END, [](void *) {}, &data[10]),
              0)
        << "the eleventh";
    EXPECT_EQ(MMIRegisterCallback(
                  MMI_HOOK_FRAME_START, [](void *) {}, &data[10]),
              1)
        << "other types have room";
    // Type 8 lies past the eight named types. Because it is refused, record is not called with the
    // null data.
    EXPECT_EQ(MMIRegisterCallback(static_cast<MMI_HOOK_T>(8), record, nullptr), 0);
}

// A pass reaches entries appended while it runs, so a hook may extend its own list and see the
// newcomer called before the frame finishes.
TEST_F(SchedulerTest, a_hook_registered_while_its_list_runs_is_called_in_the_same_pass) {
    MMIRegisterCallback(MMI_HOOK_FRAME_END, register_late, nullptr);
    MMIProcess();
    EXPECT_THAT(g_calls, ElementsAre("first", "late"));
}

// The button bar on the scheduler, with the simulated panel's keys.
class ButtonBarTest : public SchedulerTest {
  protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        // The panel object is shared between tests. A key left down would keep the suppression in
        // force through the frame below.
        ASSERT_TRUE(keys.hold(0));
        ASSERT_EQ(timer_init(20), 1);
        buzzer_init();
        ButtonBarInit();
        MMIScreenGoto(1);
        MMIProcess(); // all keys up: the change's suppression is lifted
        // Mode and callbacks come after that first frame because creating a screen resets the bar,
        // which would drop both.
        ButtonBarSetMode(BUTTONBARMODE_KEYS_ONLY);
        for (int k = 0; k < BUTTONBAR_KEY_COUNT; ++k) {
            ButtonBarRegisterKeyPressCallback(k, record, kPress[k]);
            ButtonBarRegisterKeyReleaseCallback(k, record, kRelease[k]);
        }
        g_calls.clear();
    }
    void TearDown() override {
        ASSERT_TRUE(keys.hold(0));
        SchedulerTest::TearDown();
    }
    // Lets a beep run out on the timer service.
    static void end_beep() {
        // Twenty ticks are enough for the click to end, which the later checks for a silent buzzer
        // depend on.
        for (int i = 0; i < 20; ++i)
            timer_process();
    }
    // Frames of the scheduler with the given keys held.
    void frames(int mask, int count = 1) {
        // Bit k of the mask is key k, so 0x04 holds key 2. A failed ASSERT leaves this helper but
        // not the test that called it.
        ASSERT_TRUE(keys.hold(mask));
        for (int i = 0; i < count; ++i)
            MMIProcess();
    }
    PanelKeys &keys = PanelKeys::get();
    // Members rather than locals, since the bar uses these pointers in frames long after they were
    // registered.
    char kPress[5][10] = {"press 0", "press 1", "press 2", "press 3", "press 4"};
    char kRelease[5][12] = {"release 0", "release 1", "release 2", "release 3", "release 4"};
};

// Of the eight frames, one gives the press and one the release, each ahead of the screen's update
// in the same frame. The other six give an update alone.
TEST_F(ButtonBarTest, a_held_key_gives_one_press_and_one_click_and_its_release_one_callback) {
    frames(0x04);
    EXPECT_EQ(buzzer_is_on(), 1) << "the click";
    end_beep();
    frames(0x04, 5);
    EXPECT_EQ(buzzer_is_on(), 0) << "one click per press";
    frames(0x00, 2);
    EXPECT_THAT(g_calls, ElementsAre("press 2", "update A", "update A", "update A", "update A", "update A",
                                     "update A", "release 2", "update A", "update A"));
}

TEST_F(ButtonBarTest, keys_pressed_in_one_frame_are_delivered_in_index_order) {
    // 0x19 is 0001 1001 in binary: keys 0, 3 and 4.
    frames(0x19);
    frames(0x00);
    EXPECT_THAT(g_calls, ElementsAre("press 0", "press 3", "press 4", "update A", "release 0", "release 3",
                                     "release 4", "update A"));
}

TEST_F(ButtonBarTest, a_key_held_across_a_screen_change_delivers_nothing_until_all_keys_are_up) {
    frames(0x01);
    MMIScreenGoto(2);
    // Drops "press 0" and the exit and enter calls, leaving a log that starts with the create of
    // screen 2.
    g_calls.clear();
    // The new screen's create resets the bar; it takes its keys again.
    MMIRegisterCallback(
        MMI_HOOK_AFTER_CREATE, [](void *) { ScreensSetupDefaultKeys(); }, nullptr);
    ScreensSetUserInterface(nullptr);
    frames(0x01);
    // Registered after the create frame for the same reason as in SetUp. The held key must stay
    // silent even though it has a callback again.
    for (int k = 0; k < BUTTONBAR_KEY_COUNT; ++k) {
        ButtonBarRegisterKeyPressCallback(k, record, kPress[k]);
        ButtonBarRegisterKeyReleaseCallback(k, record, kRelease[k]);
    }
    frames(0x03); // a second key joins the held one
    EXPECT_EQ(buzzer_is_on(), 1) << "suppressed presses still click";
    end_beep();
    // Key 0 is up but key 1 is still down, so the suppression continues and neither change is
    // delivered.
    frames(0x02);
    frames(0x00); // all up: the suppression ends
    frames(0x10);
    frames(0x00);
    EXPECT_THAT(g_calls, ElementsAre("create B", "update B", "update B", "update B", "update B", "press 4",
                                     "update B", "release 4", "update B"));
}

// The bar compares key levels from frame to frame. Down and up again in between looks like no
// change, so there is no callback and no click.
TEST_F(ButtonBarTest, a_key_pressed_and_released_between_frames_is_not_seen) {
    ASSERT_TRUE(keys.hold(0x02));
    ASSERT_TRUE(keys.hold(0x00));
    MMIProcess();
    EXPECT_THAT(g_calls, ElementsAre("update A"));
    EXPECT_EQ(buzzer_is_on(), 0);
}

TEST_F(ButtonBarTest, callbacks_for_keys_outside_the_panel_are_ignored_and_reset_clears_them) {
    // The valid keys are 0 to 4, so these two calls try just past either end.
    ButtonBarRegisterKeyPressCallback(5, record, const_cast<char *>("key 5"));
    ButtonBarRegisterKeyPressCallback(-1, record, const_cast<char *>("key -1"));
    frames(0x1F);
    frames(0x00);
    EXPECT_THAT(g_calls,
                ElementsAre("press 0", "press 1", "press 2", "press 3", "press 4", "update A", "release 0",
                            "release 1", "release 2", "release 3", "release 4", "update A"));
    g_calls.clear();
    ButtonBarReset(nullptr);
    EXPECT_EQ(ButtonBarGetMode(), BUTTONBARMODE_OFF);
    // Switching the keys on again shows that the silence below comes from the cleared callbacks
    // and not from the mode.
    ButtonBarSetMode(BUTTONBARMODE_KEYS_ONLY);
    frames(0x01);
    frames(0x00);
    EXPECT_THAT(g_calls, ElementsAre("update A", "update A"));
}

TEST_F(ButtonBarTest, with_the_bar_off_keys_neither_click_nor_call) {
    ButtonBarSetMode(BUTTONBARMODE_OFF);
    // A height of 5 requested while the bar is off reads back as 0.
    SetButtonOverlayHeight(5);
    frames(0x01);
    EXPECT_EQ(buzzer_is_on(), 0);
    EXPECT_EQ(GetButtonOverlayHeight(), 0u);
    ButtonBarSetMode(BUTTONBARMODE_KEYS_ONLY);
    // The mask is the same as before, yet the key counts as newly pressed, because frames with the
    // bar off do not record key state.
    frames(0x01);
    EXPECT_THAT(g_calls, ElementsAre("update A", "press 0", "update A")) << "seen as a press once processed";
}

namespace {
std::vector<std::pair<int, int>> g_keys;
int g_initialised = 0;
// Initialise, update and key callbacks, in that order. They capture nothing, so they convert to
// plain function pointers and report through the globals above.
const SCREENS_UI_T kUi = {[] { ++g_initialised; }, [] { g_calls.push_back("ui update"); },
                          [](int key, int down) { g_keys.emplace_back(key, down); }};
} // namespace

TEST_F(ButtonBarTest, the_blank_screen_builds_the_interface_and_hands_it_the_keys_from_the_second_frame) {
    g_keys.clear();
    g_initialised = 0;
    ScreensSetUserInterface(&kUi);
    ASSERT_TRUE(keys.hold(0x01)); // held through start-up
    ScreensInit();
    // The first frame builds the interface and switches the keys on. Key 0, held since before,
    // stays suppressed until the next frame sees no key down, so g_keys holds nothing about it.
    MMIProcess();
    EXPECT_EQ(g_initialised, 1);
    EXPECT_EQ(ButtonBarGetMode(), BUTTONBARMODE_KEYS_ONLY);
    frames(0x00);
    frames(0x02);
    frames(0x00);
    // The interface is a global setting, so it is taken back before the next test runs.
    ScreensSetUserInterface(nullptr);
    EXPECT_THAT(g_keys, ElementsAre(std::make_pair(1, 1), std::make_pair(1, 0)));
    // Starting the screens leaves screen A, and the four frames since then give one interface
    // update each.
    EXPECT_THAT(g_calls, ElementsAre("exit A", "ui update", "ui update", "ui update", "ui update"));
}
