#pragma once
// The visible LVGL object tree: what vexor-ui-dump prints and what the
// application harness looks objects up in. Main thread only (it reads LVGL).
//
// Line format, one JSON object per object, parents before their children:
//   {"type":"label","x":12,"y":8,"w":200,"h":36,"text":"Settings",
//    "focused":false,"layer":"screen","depth":2}
// type   LVGL widget class without its lv_ prefix and _class suffix ("obj",
//        "label", "btn", "img", "bar", "btnmatrix", "msgbox", "win", ...);
//        a class of our own is named by the nearest LVGL class it derives from
// x, y   top-left corner on the screen, in pixels; w, h its size
// text   a label's text, or a button matrix's button texts joined by "\n";
//        empty for other objects
// focused  the object has the input focus
// layer  "screen" (the active screen) or "top" (the display's top layer)
// depth  0 for the screen and the top layer themselves, 1 for their
//        children, and so on
// Objects that are hidden, or under a hidden ancestor, are left out.

#include <string>
#include <vector>

#include "lvgl.h"

struct UiDumpNode {
    const lv_obj_t *obj = nullptr;
    std::string type;
    int x = 0, y = 0, w = 0, h = 0;
    std::string text;
    bool focused = false;
    std::string layer;
    int depth = 0;
};

// The visible objects of the active screen, then of the top layer, with
// their layouts brought up to date first.
std::vector<UiDumpNode> ui_dump_tree();

// One node as its JSON line, without the line feed.
std::string ui_dump_json(const UiDumpNode &node);

// The whole tree, one line per node, each ending in a line feed.
std::string ui_dump_text();
