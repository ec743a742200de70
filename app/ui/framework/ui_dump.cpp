/*
 * Flattens the LVGL object tree of the default display into a list and turns that into JSON lines.
 * ui_dump_tree() brings each root's layout up to date, then walk() adds the nodes depth first,
 * taking type and text from class_name() and text_of(). ui_dump_text() passes each node through
 * ui_dump_json(), which escapes the strings. Nodes hold plain pointers to live objects, so a list
 * must be used before the interface deletes any of them.
 */
#include "ui/framework/ui_dump.h"

#include <cstdio>

namespace {

struct CLASS_NAME_T {
    const lv_obj_class_t *cls;
    const char *name;
};

// Derived classes before their bases, so the first match is the closest.
const CLASS_NAME_T kClassNames[] = {
    {&lv_msgbox_backdrop_class, "msgbox_backdrop"},
    {&lv_msgbox_content_class, "msgbox_content"},
    {&lv_msgbox_class, "msgbox"},
    {&lv_list_btn_class, "list_btn"},
    {&lv_list_text_class, "list_text"},
    {&lv_list_class, "list"},
    {&lv_spinner_class, "spinner"},
    {&lv_arc_class, "arc"},
    {&lv_btnmatrix_class, "btnmatrix"},
    {&lv_btn_class, "btn"},
    {&lv_label_class, "label"},
    {&lv_img_class, "img"},
    {&lv_bar_class, "bar"},
    {&lv_win_class, "win"},
    {&lv_table_class, "table"},
    {&lv_obj_class, "obj"},
};

// The outer loop climbs from the object's own class to its bases, so the nearest listed class
// wins. A checkbox, for example, is not in the table and derives from lv_obj, so it is named
// "obj".
const char *class_name(const lv_obj_t *obj) {
    for (const lv_obj_class_t *c = lv_obj_get_class(obj); c != nullptr; c = c->base_class)
        for (const CLASS_NAME_T &known : kClassNames)
            if (known.cls == c)
                return known.name;
    return "obj";
}

// The type checks compare the exact class and do not accept derived ones; whatever matches neither
// gets an empty text.
std::string text_of(const lv_obj_t *obj) {
    if (lv_obj_check_type(obj, &lv_label_class)) {
        const char *t = lv_label_get_text(obj);
        return t != nullptr ? t : "";
    }
    if (lv_obj_check_type(obj, &lv_btnmatrix_class)) {
        std::string out;
        const char **map = lv_btnmatrix_get_map(obj);
        // LVGL ends a button map with an empty string. The map "A", "B", "\n", "C", "" gives A, B
        // and C joined by line feeds.
        for (int i = 0; map != nullptr && map[i] != nullptr && map[i][0] != '\0'; ++i) {
            if (map[i][0] == '\n' && map[i][1] == '\0')
                continue; // a row break, not a button
            if (!out.empty())
                out += '\n';
            out += map[i];
        }
        return out;
    }
    return "";
}

void walk(const lv_obj_t *obj, const char *layer, int depth, std::vector<UiDumpNode> *out) {
    // Leaving before the child loop is what drops the whole subtree.
    if (lv_obj_has_flag(obj, LV_OBJ_FLAG_HIDDEN))
        return;
    UiDumpNode n;
    n.obj = obj;
    n.type = class_name(obj);
    lv_area_t a;
    lv_obj_get_coords(obj, &a);
    n.x = a.x1;
    n.y = a.y1;
    // LVGL areas include both end pixels, hence the + 1: x1 = 12 and x2 = 211 make a width of 200.
    n.w = a.x2 - a.x1 + 1;
    n.h = a.y2 - a.y1 + 1;
    n.text = text_of(obj);
    n.focused = lv_obj_has_state(obj, LV_STATE_FOCUSED);
    n.layer = layer;
    n.depth = depth;
    // Added before the recursion so that a parent precedes its children; n is moved from here and
    // not read again.
    out->push_back(std::move(n));
    uint32_t count = lv_obj_get_child_cnt(obj);
    for (uint32_t i = 0; i < count; ++i)
        walk(lv_obj_get_child(obj, static_cast<int32_t>(i)), layer, depth + 1, out);
}

void append_json_string(std::string *out, const std::string &s) {
    *out += '"';
    // As unsigned char, a UTF-8 byte such as 0xC3 is 195. As a negative char it would pass the
    // test for control characters below.
    for (unsigned char c : s) {
        switch (c) {
        case '"':
            *out += "\\\"";
            break;
        case '\\':
            *out += "\\\\";
            break;
        case '\n':
            *out += "\\n";
            break;
        case '\r':
            *out += "\\r";
            break;
        case '\t':
            *out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char esc[8];
                snprintf(esc, sizeof esc, "\\u%04x", c);
                *out += esc;
            } else {
                *out += static_cast<char>(c); // UTF-8 passes through
            }
        }
    }
    *out += '"';
}

} // namespace

std::vector<UiDumpNode> ui_dump_tree() {
    std::vector<UiDumpNode> out;
    // Without a display the result is an empty list, and ui_dump_text() then gives an empty
    // string.
    lv_disp_t *disp = lv_disp_get_default();
    if (disp == nullptr)
        return out;
    const struct {
        lv_obj_t *root;
        const char *layer;
    } layers[] = {{lv_disp_get_scr_act(disp), "screen"}, {lv_disp_get_layer_top(disp), "top"}};
    for (const auto &l : layers) {
        if (l.root == nullptr)
            continue;
        // Positions as the next redraw will have them.
        lv_obj_update_layout(l.root);
        walk(l.root, l.layer, 0, &out);
    }
    return out;
}

std::string ui_dump_json(const UiDumpNode &n) {
    std::string out = "{\"type\":";
    append_json_string(&out, n.type);
    // Four ints of at most 11 characters and 28 characters of fixed text make 72, so the longest
    // result fits.
    char nums[96];
    snprintf(nums, sizeof nums, ",\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"text\":", n.x, n.y, n.w, n.h);
    out += nums;
    append_json_string(&out, n.text);
    out += n.focused ? ",\"focused\":true" : ",\"focused\":false";
    out += ",\"layer\":";
    append_json_string(&out, n.layer);
    snprintf(nums, sizeof nums, ",\"depth\":%d}", n.depth);
    out += nums;
    return out;
}

std::string ui_dump_text() {
    std::string out;
    for (const UiDumpNode &n : ui_dump_tree()) {
        out += ui_dump_json(n);
        out += '\n';
    }
    return out;
}
