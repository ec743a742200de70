// vexor-lvgl-render: renders one of the LVGL widget scenes headless and
// writes it as PNG.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "lvgl_headless.h"
#include "lvgl_scenes.h"
#include "png_image.h"

static void usage(FILE *f) {
    std::fprintf(f, "usage: vexor-lvgl-render SCENE OUT.png\n"
                    "       vexor-lvgl-render --list\n"
                    "Renders a widget scene on a 320 x 240 display and saves the frame.\n"
                    "Example: vexor-lvgl-render message_box /tmp/mbox.png\n");
}

int main(int argc, char **argv) {
    // Prints the same names that SCENE is matched against. A single argument other than --list or
    // --help falls through to the count check and ends with the usage text and exit code 2.
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const auto &s : lvgl_scenes::all())
            std::printf("%s\n", s.name);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        usage(stdout);
        return 0;
    }
    if (argc != 3) {
        usage(stderr);
        return 2;
    }
    const lvgl_scenes::Scene *scene = nullptr;
    // Building a std::string makes this compare characters, not pointers. The loop runs to the
    // end, so of two scenes with the same name the later one would be taken.
    for (const auto &s : lvgl_scenes::all())
        if (s.name == std::string(argv[1]))
            scene = &s;
    if (!scene) {
        std::fprintf(stderr, "vexor-lvgl-render: no scene named %s (see --list)\n", argv[1]);
        return 2;
    }
    // The scene is looked up first, so a mistyped name ends before any display is set up. Building
    // needs the display from init(), and the frame is taken only after the simulated 100 ms.
    lvgl_headless::init();
    scene->build();
    // Let layouts settle and animations start as the running display would.
    lvgl_headless::run_ms(100);
    const uint16_t *frame = lvgl_headless::render();
    // A null frame short-circuits the PNG writer, and both failures share the message and exit
    // code 1.
    if (!frame || png_write_rgb565(argv[2], frame, lvgl_headless::width, lvgl_headless::height,
                                   lvgl_headless::width) != 0) {
        std::fprintf(stderr, "vexor-lvgl-render: cannot write %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    lvgl_headless::deinit();
    return 0;
}
