#pragma once
// What the screen tests read off the running display: the value shown next
// to a caption, a screen's title, and the request frames the display sent.

#include "app_harness.h"
#include "ui/framework/screen_manager.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace screen_lookup {

// The label on the same row as the label captioned caption and right of it
// (the value column of an information page); nullopt when there is none.
inline std::optional<std::string> value_beside(const vexor_test::AppHarness &app,
                                               const std::string &caption) {
    auto label = app.find("label", caption);
    if (!label)
        return std::nullopt;
    for (const UiDumpNode &node : app.find_all("label"))
        if (node.y == label->y && node.x > label->x)
            return node.text;
    return std::nullopt;
}

// Shows a screen as the state machine would, and lets it settle. The user
// interface is built in the first frame.
inline void show(vexor_test::AppHarness &app, Screen_Manager::Screen_Type type) {
    if (app.frame_count() == 0)
        app.frames(1);
    Screen_Manager::switch_screen(type);
    app.frames(2);
}

// Frames the display sent with this identifier and exactly these bytes.
inline size_t count_sent(const vexor_test::AppHarness &app, uint32_t id, const std::vector<uint8_t> &bytes) {
    size_t n = 0;
    for (const CAN_MSG_T &frame : app.sent(id))
        if (frame.length == bytes.size() && std::equal(bytes.begin(), bytes.end(), frame.data))
            n++;
    return n;
}

// The data of every frame the display sent with this identifier, as text
// ("01 07 01 9C 07"), in order.
inline std::vector<std::string> sent_bytes(const vexor_test::AppHarness &app, uint32_t id) {
    std::vector<std::string> out;
    for (const CAN_MSG_T &frame : app.sent(id)) {
        std::string text;
        char byte[4];
        for (unsigned i = 0; i < frame.length; i++) {
            std::snprintf(byte, sizeof byte, i ? " %02X" : "%02X", frame.data[i]);
            text += byte;
        }
        out.push_back(text);
    }
    return out;
}

} // namespace screen_lookup
