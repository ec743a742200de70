#pragma once
// The MCM's record of faults and warnings that have occurred, mirrored from
// its history bitmaps; described with the active set's catalogue.
//
// Written on the CAN poll thread, walked on the UI thread: every operation
// takes the module's lock, and a walk over HistoryCodes holds lock().

#include <atomic>
#include <mutex>
#include <unordered_set>

#include "notifications/NotificationMapping.h"

namespace HistoryMapping {

enum HistoryType : uint32_t { Warning = 0, Error = 1 };

// Codes in the MCM's history. Walk only while holding lock().
extern std::unordered_set<NotificationCode> HistoryCodes;
// Raised by the first add or remove, never lowered.
extern std::atomic<bool> newHistory;

std::unique_lock<std::recursive_mutex> lock();

void add(NotificationCode code);
void remove(NotificationCode code);

// Catalogue text, type Error when bit 8 is set, else Warning; type Error and
// "Unknown kCode" for codes the catalogue does not know.
NotificationDetails getHistoryDetails(NotificationCode code);

} // namespace HistoryMapping
