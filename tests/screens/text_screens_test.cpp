// The text page that the notification list and the fault history are
// shown on: what it asks the MCM each time it is shown, and its keys.

#include "app_harness.h"
#include "vehicle_frames.h"

#include "AdminActions.h"

using namespace vexor_test;
namespace vf = vehicle_frames;

namespace {

size_t requests(const AppHarness &app, uint8_t command) {
    size_t n = 0;
    for (const CAN_MSG_T &f : app.sent(CAN_ID_DISPLAY_REQUEST))
        n += f.length == 1 && f.data[0] == command;
    return n;
}

// The scrolling page of the screen on show.
lv_obj_t *text_page(const AppHarness &app) {
    for (const auto &node : app.find_all("obj"))
        if (node.w == 320 && node.h == 164 && lv_obj_has_flag(node.obj, LV_OBJ_FLAG_SCROLLABLE))
            return const_cast<lv_obj_t *>(node.obj);
    return nullptr;
}

} // namespace

APP_TEST(TextScreens, each_showing_asks_for_the_versions_and_the_keys_scroll_the_page) {
    app.send(vf::state(4, vf::ALL_READY, 80));
    app.frames(2);
    // More warnings than the page has lines.
    for (uint32_t code = 0x201; code <= 0x20E; ++code)
        app.warning(code);
    app.frames(2);
    app.clear_sent();
    app.tap(2); // notifications
    ASSERT_TRUE(app.find("label", "Errors")) << app.dump();
    EXPECT_EQ(requests(app, MCM_REQ_MCM_VERSIONS), 1u);
    EXPECT_EQ(requests(app, MCM_REQ_LOG_VERSION), 1u);
    app.frames(40);
    EXPECT_EQ(requests(app, MCM_REQ_MCM_VERSIONS), 1u) << "on showing only";

    lv_obj_t *page = text_page(app);
    ASSERT_TRUE(page) << app.dump();
    EXPECT_EQ(lv_obj_get_scroll_y(page), 0);
    app.tap(2); // down
    const lv_coord_t down = lv_obj_get_scroll_y(page);
    EXPECT_GT(down, 0);
    app.tap(4); // up
    EXPECT_LT(lv_obj_get_scroll_y(page), down);

    // Home and back: asked again.
    app.tap(3);
    app.tap(2);
    EXPECT_EQ(requests(app, MCM_REQ_MCM_VERSIONS), 2u);
    EXPECT_EQ(requests(app, MCM_REQ_LOG_VERSION), 2u);
}
