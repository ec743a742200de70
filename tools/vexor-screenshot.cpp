// vexor-screenshot: saves the framebuffer page on show as a PNG file.

#include "tool_root.h"
#include "fb_snapshot.h"
#include "os/os_paths.h"
#include "png_image.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The caller picks the stream: help that was asked for goes to stdout with status 0, the same text
// after a bad command line to stderr with status 2.
void usage(FILE *out) {
    fprintf(out, "Usage: vexor-screenshot [--root DIR] OUT.png\n"
                 "Saves the framebuffer page the display shows as a PNG image.\n"
                 "\n"
                 "  --root DIR  the simulator root (default $VEXOR_SIM_ROOT); without one the\n"
                 "              device's own /dev/fb0 is read\n"
                 "\n"
                 "Examples:\n"
                 "  vexor-screenshot --root /tmp/boat drive.png\n"
                 "  VEXOR_SIM_ROOT=/tmp/boat vexor-screenshot /tmp/now.png\n");
}

} // namespace

int main(int argc, char **argv) {
    // The environment gives the default, which --root replaces; null means that neither was given.
    const char *root = getenv("VEXOR_SIM_ROOT");
    const char *out = nullptr;
    // One bare argument names the output file. A second one, an unknown argument starting with two
    // dashes, or a --root with no value after it ends in the usage text.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            usage(stdout);
            return 0;
        } else if (a == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (out == nullptr && a.rfind("--", 0) != 0) {
            out = argv[i];
        } else {
            usage(stderr);
            return 2;
        }
    }
    if (out == nullptr) {
        usage(stderr);
        return 2;
    }
    // Must come before the snapshot, since the root decides which framebuffer is read. Failures
    // from here on give status 1, so a script can tell them from a wrong call.
    if (tool_select_root("vexor-screenshot", root) != 0)
        return 1;
    FbSnapshot shot;
    std::string why;
    if (fb_snapshot_read(&shot, &why) != 0) {
        fprintf(stderr, "vexor-screenshot: %s\n", why.c_str());
        return 1;
    }
    if (png_write_rgb565(out, shot.pixels.data(), shot.width, shot.height, shot.width) != 0) {
        fprintf(stderr, "vexor-screenshot: cannot write %s: %s\n", out, strerror(errno));
        return 1;
    }
    return 0;
}
