#pragma once
// A copy of the framebuffer page on show, for the screenshot tool and the
// simulator's web page.

#include <cstdint>
#include <string>
#include <vector>

struct FbSnapshot {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint16_t> pixels; // RGB565, width x height, row after row
};

// Copies the page the display shows from /dev/fb0 (ROOT/dev/fb0 in the
// simulator). In the simulator a missing device is not created: there is
// nothing to show until the display has run. 0, or -1 with the reason in
// why.
int fb_snapshot_read(FbSnapshot *out, std::string *why);

// In the simulator, a descriptor that becomes readable whenever the display
// shows a page (its pan rewrites the screen record, ROOT/dev/fb0.info), so a
// watcher need not look again and again. -1 when there is none to watch.
int fb_snapshot_watch();
// Empties the watch; true when a page was shown since the last call.
bool fb_snapshot_shown(int watch);
