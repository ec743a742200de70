/*
 * Turns the active notifications and the fault history into plain text and builds the two screens
 * that show them. Each screen is a TextContent given a title, a font and one of the text
 * functions, which its update() calls to fetch the text afresh. The text functions hold their
 * mapping's lock while they walk its codes.
 */
#include "ui/screens/notification_screens.h"

#include "notifications/HistoryMapping.h"
#include "notifications/NotificationMapping.h"
#include "ui/framework/lvgl_screen.h"
#include "ui/screens/lvgl_ui.h"
#include "ui/screens/text_content.h"

#include <sstream>

namespace {

constexpr int kTextFontSize = 12;

// Both lists: a header title, the small monospaced text, the history keys.
std::unique_ptr<Lvgl_Screen<TextContent>> build_list_screen(const char *title) {
    // The caller must still set text_getter and then call initialise(); the font has to be chosen
    // before that call.
    auto screen = std::make_unique<Lvgl_Screen<TextContent>>();
    TextContent &content = screen->get_content();
    content.footer()->set_format(FORMAT_HISTORY);
    // Captures the pointer, not the characters, so the title must outlive the screen; both callers
    // pass string literals.
    content.header()->title_source = [title] { return std::string(title); };
    content.set_font_size(kTextFontSize);
    return screen;
}

} // namespace

std::string notification_screens::active_notifications_text() {
    std::ostringstream text;
    // Both settings stick to the stream, so code 266 is written as 10A. No width is set, so 10
    // comes out as a bare A.
    text << std::hex << std::uppercase;
    // Must be a named variable: a temporary would release the lock at once. It is held until the
    // text is complete, details lookups included.
    auto lock = NotificationMapping::lock();
    for (NotificationCode code : NotificationMapping::notificationCodes) {
        NotificationDetails details = NotificationMapping::getNotificationDetails(code);
        text << (details.type == NotificationMapping::Warning ? "W" : "E") << static_cast<uint32_t>(code)
             << " " << details.description << "\n";
    }
    return text.str();
}

// Same walk over the history under its own lock, with the type spelled out and 0x before the code.
// An empty history gives an empty text.
std::string notification_screens::fault_history_text() {
    std::ostringstream text;
    text << std::hex << std::uppercase;
    auto lock = HistoryMapping::lock();
    for (NotificationCode code : HistoryMapping::HistoryCodes) {
        NotificationDetails details = HistoryMapping::getHistoryDetails(code);
        text << (details.type == NotificationMapping::Warning ? "Warning" : "Error") << " 0x"
             << static_cast<uint32_t>(code) << " " << details.description << "\n";
    }
    return text.str();
}

std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_notification_screen() {
    auto screen = build_list_screen("Errors");
    TextContent &content = screen->get_content();
    // Nothing to show until the first bitmap has arrived.
    content.refresh_predicate = [] { return NotificationMapping::hasNewNotification(); };
    content.text_getter = notification_screens::active_notifications_text;
    screen->initialise();
    return screen;
}

std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_diagnostic_fault_history() {
    auto screen = build_list_screen("Fault History");
    // Must be in place before the first update(), which calls it without a check.
    screen->get_content().text_getter = notification_screens::fault_history_text;
    screen->initialise();
    return screen;
}
