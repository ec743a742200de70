/*
 * Runs scenes one after another, each in a fresh app, and compares the page on display with the
 * scene's recorded image.
 */
#include "golden_scenes.h"

#include "golden_image.h"

#include <gtest/gtest.h>

namespace golden_scenes {

void expect_each_as_recorded(const std::vector<Scene> &scenes, const std::function<void()> &after_each) {
    for (const Scene &scene : scenes) {
        vexor_test::run_app(
            [&](vexor_test::AppHarness &app) {
                app.frames(2);
                scene.set_up(app);
                // Layout, a redraw and the compositor's page flip.
                app.frames(6);
                const std::vector<uint16_t> page = app.screen();
                // The pointer passed below carries no length, so a page of another size has to
                // stop the scene here.
                ASSERT_EQ(page.size(), 320u * 240u);
                EXPECT_TRUE(vexor_test::matches_golden(scene.golden, page.data(), 320, 240));
                if (after_each)
                    after_each();
            },
            {}, scene.golden);
    }
}

} // namespace golden_scenes
