#pragma once
// Catalogue of the MCM's fault and warning codes and the set of those active
// now, mirrored from the bitmap frames the decoder receives.
//
// The set is written on the CAN poll thread and read on the UI thread. Every
// operation takes the module's lock; a reader that walks notificationCodes
// holds lock() for the whole walk.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

// Bits 0-7: index within its kind; bits 8-11: type nibble (1 error, 2 warning).
enum NotificationCode : uint32_t {};

// The low-battery warning: raised through the banner, left out of the counts.
constexpr NotificationCode LOW_BATTERY_NOTIFICATION = NotificationCode(0x218);

namespace NotificationMapping {
enum NotificationType : uint32_t { Warning = 0, Error = 1 };
}

// Result of a catalogue lookup.
struct NotificationDetails {
    NotificationMapping::NotificationType type;
    std::string description;
};

namespace NotificationMapping {

struct NotificationSubscription {
    NotificationCode code;
    std::function<void(NotificationCode)> callback;
};

// Active codes. Walk only while holding lock().
extern std::unordered_set<NotificationCode> notificationCodes;
// Raised by the first add or remove, never lowered.
extern std::atomic<bool> newNotification;

// Holds the set's lock (recursive: the operations below may be called while
// it is held).
std::unique_lock<std::recursive_mutex> lock();

// Marks code active (if it was not) and calls every subscriber of code, in
// subscription order, each time. Subscribers run on the caller's thread (the
// CAN poll thread) with the lock held: they only set a flag, and never take
// the vehicle state's lock, which the UI holds while it takes this one.
void add(NotificationCode code);
// Marks code inactive (if it was active). No subscriber is called.
void remove(NotificationCode code);

// Catalogue text and type; type Error and "Unknown code" for other codes.
NotificationDetails getNotificationDetails(NotificationCode code);
// Active codes of type nibble 2, not counting the low-battery code.
int nWarnings();
// Active codes of any type nibble but 2.
int nErrors();
bool hasNewNotification();
// Appends a subscription; calls callback once at once when code is active.
void subscribe(NotificationCode code, std::function<void(NotificationCode)> callback);

// Catalogue text of code, or nullptr when the catalogue does not know it.
// Shared with the fault history, which describes codes with the same texts.
const char *catalogue_text(NotificationCode code);

} // namespace NotificationMapping
