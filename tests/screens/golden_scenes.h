#pragma once
// Screens compared with their golden screenshots: each scene is set up in a
// display of its own, laid out, drawn and flipped, then compared.

#include "app_harness.h"

#include <functional>
#include <vector>

namespace golden_scenes {

struct Scene {
    const char *golden;
    std::function<void(vexor_test::AppHarness &)> set_up;
};

// after_each runs in the scene's display once it is compared (to drop what
// the scene made outside the screens).
void expect_each_as_recorded(const std::vector<Scene> &scenes, const std::function<void()> &after_each = {});

} // namespace golden_scenes
