#pragma once
// The texts of the two code lists shown on text screens: the notifications
// active now and the MCM's fault history, one line per code.

#include <string>

namespace notification_screens {
// "E10A ESC Phase C Overcurrent" lines, in the active set's order.
std::string active_notifications_text();
// "Error 0x10A ESC Phase C Overcurrent" lines, in the history's order.
std::string fault_history_text();
} // namespace notification_screens
