// Events: bubbling, stopping, registrations changed during dispatch, and
// deletion from inside events.
#include <string>
#include <vector>

#include "lvgl_fixture.h"

namespace {

// Callbacks append here in the order they run, so comparing the whole vector checks the order of
// dispatch as well as who was called. SetUp empties it for each test.
std::vector<std::string> g_log;

// Logs the tag given as user data, which must be a C string and not null. A "<" is added when the
// event was sent to another object and bubbled up to this one.
void log_cb(lv_event_t *e) {
    const char *tag = static_cast<const char *>(lv_event_get_user_data(e));
    g_log.push_back(std::string(tag) + (lv_event_get_target(e) == lv_event_get_current_target(e) ? "" : "<"));
}

void stop_bubbling_cb(lv_event_t *e) {
    lv_event_stop_bubbling(e);
}
void stop_processing_cb(lv_event_t *e) {
    lv_event_stop_processing(e);
}

// Removal goes by function, not by registration: with two equal registrations on the object, one
// call takes out the first match.
void remove_self_cb(lv_event_t *e) {
    g_log.push_back("remove");
    lv_obj_remove_event_cb(lv_event_get_current_target(e), remove_self_cb);
}

// Deletes the object the event was sent to, which differs from the one being handled if the event
// has bubbled.
void delete_target_cb(lv_event_t *e) {
    g_log.push_back("delete");
    lv_obj_del(lv_event_get_target(e));
}

// Adds a parent and a child on the active screen. The base SetUp must come first, since without
// its display there is no screen to put them on.
class LvglEvents : public LvglTest {
  protected:
    void SetUp() override {
        LvglTest::SetUp();
        g_log.clear();
        parent = lv_obj_create(lv_scr_act());
        child = lv_obj_create(parent);
    }
    lv_obj_t *parent = nullptr;
    lv_obj_t *child = nullptr;
};

TEST_F(LvglEvents, bubble_only_with_the_flag_and_until_stopped) {
    // User data is a plain void pointer that LVGL stores without copying the text, hence static
    // and writable arrays.
    static char p[] = "parent", c[] = "child", s[] = "screen";
    lv_obj_add_event_cb(child, log_cb, LV_EVENT_CLICKED, c);
    lv_obj_add_event_cb(parent, log_cb, LV_EVENT_CLICKED, p);
    lv_obj_add_event_cb(lv_scr_act(), log_cb, LV_EVENT_CLICKED, s);
    lv_event_send(child, LV_EVENT_CLICKED, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"child"}));

    g_log.clear();
    // The flag is tested on each object on the way up: the child's lets the event reach the
    // parent, the parent's lets it reach the screen.
    lv_obj_add_flag(child, LV_OBJ_FLAG_EVENT_BUBBLE);
    lv_obj_add_flag(parent, LV_OBJ_FLAG_EVENT_BUBBLE);
    lv_event_send(child, LV_EVENT_CLICKED, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"child", "parent<", "screen<"}));

    g_log.clear();
    // The parent's logging callback was registered earlier and still runs. Stopping the bubbling
    // only keeps the event from the screen.
    lv_obj_add_event_cb(parent, stop_bubbling_cb, LV_EVENT_CLICKED, nullptr);
    lv_event_send(child, LV_EVENT_CLICKED, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"child", "parent<"}));
}

TEST_F(LvglEvents, filter_and_stop_processing_on_one_object) {
    static char a[] = "a", b[] = "b", all[] = "all";
    lv_obj_add_event_cb(child, log_cb, LV_EVENT_PRESSED, a);
    lv_obj_add_event_cb(child, log_cb, LV_EVENT_ALL, all);
    lv_obj_add_event_cb(child, stop_processing_cb, LV_EVENT_RELEASED, nullptr);
    lv_obj_add_event_cb(child, log_cb, LV_EVENT_RELEASED, b);
    lv_event_send(child, LV_EVENT_PRESSED, nullptr);
    lv_event_send(child, LV_EVENT_RELEASED, nullptr);
    // PRESSED gives "a" and "all". RELEASED gives "all", then the stop keeps the later "b" from
    // running, although it is registered on the same object.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a", "all", "all"}));
}

TEST_F(LvglEvents, a_callback_that_removes_its_first_registration_skips_the_second) {
    lv_obj_add_event_cb(child, remove_self_cb, LV_EVENT_CLICKED, nullptr);
    lv_obj_add_event_cb(child, remove_self_cb, LV_EVENT_CLICKED, nullptr);
    // Removing entry 0 moves the second registration into its place while the dispatch goes on to
    // index 1, so one is left over for the next send.
    lv_event_send(child, LV_EVENT_CLICKED, nullptr);
    EXPECT_EQ(g_log.size(), 1u);
    EXPECT_EQ(child->event_dsc_cnt, 1u);
    lv_event_send(child, LV_EVENT_CLICKED, nullptr);
    EXPECT_EQ(g_log.size(), 2u);
    EXPECT_EQ(child->event_dsc_cnt, 0u);
}

TEST_F(LvglEvents, deleting_the_target_inside_its_event_ends_the_dispatch) {
    static char after[] = "after", p[] = "parent";
    lv_obj_add_flag(child, LV_OBJ_FLAG_EVENT_BUBBLE);
    lv_obj_add_event_cb(child, delete_target_cb, LV_EVENT_CLICKED, nullptr);
    lv_obj_add_event_cb(child, log_cb, LV_EVENT_CLICKED, after);
    lv_obj_add_event_cb(parent, log_cb, LV_EVENT_CLICKED, p);
    // LV_RES_INV tells the sender that the target is gone and must not be used. Neither the second
    // callback nor the parent is reached.
    EXPECT_EQ(lv_event_send(child, LV_EVENT_CLICKED, nullptr), LV_RES_INV);
    EXPECT_EQ(g_log, (std::vector<std::string>{"delete"}));
    EXPECT_EQ(lv_obj_get_child_cnt(parent), 0u);
}

TEST_F(LvglEvents, deferred_deletion_waits_for_the_next_timer_run) {
    lv_obj_t *grandchild = lv_obj_create(child);
    lv_obj_del_async(child);
    lv_obj_del_async(grandchild); // goes with its parent first; must not be freed twice
    EXPECT_TRUE(lv_obj_is_valid(child));
    run_ms(10);
    EXPECT_FALSE(lv_obj_is_valid(child));
    EXPECT_EQ(lv_obj_get_child_cnt(parent), 0u);
    // A further run gives a deletion still pending for the grandchild the chance to show itself.
    run_ms(10);
}

void del_async_self_cb(lv_event_t *e) {
    lv_obj_del_async(lv_event_get_current_target(e));
    g_log.push_back("scheduled");
}

TEST_F(LvglEvents, an_object_can_schedule_its_own_deletion_from_its_event) {
    lv_obj_add_event_cb(child, del_async_self_cb, LV_EVENT_CLICKED, nullptr);
    // The deletion is only scheduled, so the object outlives the dispatch and the result is
    // LV_RES_OK, unlike a direct deletion.
    EXPECT_EQ(lv_event_send(child, LV_EVENT_CLICKED, nullptr), LV_RES_OK);
    EXPECT_TRUE(lv_obj_is_valid(child));
    run_ms(10);
    EXPECT_FALSE(lv_obj_is_valid(child));
}

TEST_F(LvglEvents, delete_event_reaches_children_and_a_deleted_screen_is_forgotten) {
    static char c[] = "child-delete";
    lv_obj_add_event_cb(child, log_cb, LV_EVENT_DELETE, c);
    lv_obj_t *scr = lv_obj_create(nullptr);
    // Loading the new screen makes the one holding parent and child the previous screen. Deleting
    // that one takes the child along, which logs the event, and must also clear the display's
    // pointer to it.
    lv_disp_load_scr(scr);
    lv_obj_t *old = lv_disp_get_scr_prev(lv_disp_get_default());
    lv_obj_del(old);
    EXPECT_EQ(g_log, (std::vector<std::string>{"child-delete"}));
    EXPECT_EQ(lv_disp_get_scr_prev(lv_disp_get_default()), nullptr);
    EXPECT_EQ(lv_scr_act(), scr);
}

} // namespace
