/*
 * Keeps a set of notification codes behind one recursive mutex and gives each code a text and a
 * type, the text coming from the catalogue in NotificationMapping.
 */
#include "notifications/HistoryMapping.h"

namespace HistoryMapping {

std::unordered_set<NotificationCode> HistoryCodes;
std::atomic<bool> newHistory{false};

namespace {
std::recursive_mutex m_setMutex;
constexpr uint32_t ERROR_BIT = 0x100;
} // namespace

std::unique_lock<std::recursive_mutex> lock() {
    return std::unique_lock<std::recursive_mutex>(m_setMutex);
}

void add(NotificationCode code) {
    auto guard = lock();
    newHistory = true;
    HistoryCodes.insert(code);
}

void remove(NotificationCode code) {
    auto guard = lock();
    newHistory = true;
    HistoryCodes.erase(code);
}

NotificationDetails getHistoryDetails(NotificationCode code) {
    const char *text = NotificationMapping::catalogue_text(code);
    if (text == nullptr)
        return {NotificationMapping::Error, "Unknown kCode"};
    // 0x105 & 0x100 is not zero and gives Error; 0x205 & 0x100 is 0 and gives Warning.
    return {(code & ERROR_BIT) != 0 ? NotificationMapping::Error : NotificationMapping::Warning, text};
}

} // namespace HistoryMapping
