/*
 * Keeps the set of active codes, a constant table of texts and a list of callbacks bound to codes.
 * add() and remove() change the set under one recursive mutex, and add() runs the matching
 * callbacks before it lets the mutex go. subscribe() appends to the list under the same mutex, and
 * the two counting functions walk the set under it, sorting codes by bits 8 to 11. Text lookup
 * reads only the constant table and takes no lock.
 */
#include "notifications/NotificationMapping.h"

#include <unordered_map>

namespace NotificationMapping {

std::unordered_set<NotificationCode> notificationCodes;
// Atomic because hasNewNotification() reads it without the mutex.
std::atomic<bool> newNotification{false};

namespace {

constexpr uint32_t TYPE_NIBBLE_WARNING = 2;

// Code to text, as the MCM's firmware numbers its faults and warnings.
const std::unordered_map<NotificationCode, const char *> DescriptionMapping = {
    {NotificationCode(0x100), "ESC Software Phase Overcurrent"},
    {NotificationCode(0x101), "ESC DC Link Over Voltage"},
    {NotificationCode(0x102), "ESC DC Link Under Voltage"},
    {NotificationCode(0x103), "ESC Heatsink overheat"},
    {NotificationCode(0x104), "ESC Capacitor overheat"},
    {NotificationCode(0x105), "Motor Overheat"},
    {NotificationCode(0x106), "ESC Current Offset Error"},
    {NotificationCode(0x107), "ESC CAN Timeout"},
    {NotificationCode(0x108), "ESC Phase A Overcurrent"},
    {NotificationCode(0x109), "ESC Phase B Overcurrent"},
    {NotificationCode(0x10A), "ESC Phase C Overcurrent"},
    {NotificationCode(0x10B), "Motor Feedback Error"},
    {NotificationCode(0x10C), "ESC IGBT A Error"},
    {NotificationCode(0x10D), "ESC IGBT B Error"},
    {NotificationCode(0x10E), "ESC IGBT C Error"},
    {NotificationCode(0x10F), "ESC Logic Supply Monitor Error"},
    {NotificationCode(0x110), "ESC DC Link Comparator Overvoltage"},
    {NotificationCode(0x111), "Motor leakage"},
    {NotificationCode(0x112), "ESC Gate Drive Error"},
    {NotificationCode(0x113), "ESC Hardware Interlock Error"},
    {NotificationCode(0x114), "ESC Motor Temp Sensor Error"},
    {NotificationCode(0x115), "ESC Capacitor Temp Sensor Error"},
    {NotificationCode(0x116), "ESC Bridge Temp Sensor Error"},
    {NotificationCode(0x117), "ESC Bridge Error"},
    {NotificationCode(0x118), "ESC Logic Supply Fault"},
    {NotificationCode(0x119), "ESC Bus Bar Fault"},
    {NotificationCode(0x11A), "ESC Initialisation Error"},
    {NotificationCode(0x11B), "ESC Generic Error"},
    {NotificationCode(0x11C), "ESC Dry Run Fault"},
    {NotificationCode(0x11D), "THROT ADC Over Range"},
    {NotificationCode(0x11E), "THROT ADC Under Range"},
    {NotificationCode(0x11F), "THROT CAN Over Range"},
    {NotificationCode(0x120), "THROT CAN Under Range"},
    {NotificationCode(0x121), "THROT Rate Of Change Error"},
    {NotificationCode(0x122), "BATT Over Voltage"},
    {NotificationCode(0x123), "BATT Under Voltage"},
    {NotificationCode(0x124), "BATT Charge Overcurrent"},
    {NotificationCode(0x125), "BATT Discharge Overcurrent"},
    {NotificationCode(0x126), "BATT Over Temp"},
    {NotificationCode(0x127), "BATT Under Temp"},
    {NotificationCode(0x128), "BATT Fuse Defect"},
    {NotificationCode(0x129), "BATT Not Ready"},
    {NotificationCode(0x12A), "BATT DC Over Current"},
    {NotificationCode(0x12B), "SYS ESC CAN Error"},
    {NotificationCode(0x12C), "SYS BATT CAN Error"},
    {NotificationCode(0x12D), "Throttle Communication Error"},
    {NotificationCode(0x12E), "SYS CHARGE CAN Comms"},
    {NotificationCode(0x12F), "SYS Kill Cord Remove"},
    {NotificationCode(0x130), "SYS Password Retires Fail"},
    {NotificationCode(0x131), "SYS No Configuration"},
    {NotificationCode(0x132), "System CAN Fault"},
    {NotificationCode(0x200), "ESC Heatsink high temp"},
    {NotificationCode(0x201), "Motor High Temp"},
    {NotificationCode(0x202), "ESC Capacitor high Temp"},
    {NotificationCode(0x203), "ESC DC Under Voltage"},
    {NotificationCode(0x204), "ESC DC Over Voltage Tref"},
    {NotificationCode(0x205), "ESC Dry Run Warn"},
    {NotificationCode(0x206), "Protected mode: THROT ADC redundancy fail"},
    {NotificationCode(0x207), "THROT non active timeout"},
    {NotificationCode(0x208), "Protected Mode: Low SOC"},
    {NotificationCode(0x209), "Protected Mode: Lost BCI CAN"},
    {NotificationCode(0x20A), "Protected Mode: Over Current "},
    {NotificationCode(0x20B), "BATT Over Voltage"},
    {NotificationCode(0x20C), "BATT Under Voltage"},
    {NotificationCode(0x20D), "BATT Charge Overcurrent"},
    {NotificationCode(0x20E), "BATT Discharge Overcurrent"},
    {NotificationCode(0x20F), "BATT Over Temp"},
    {NotificationCode(0x210), "BATT Under Temp"},
    {NotificationCode(0x211), "BATT Fuse Defect"},
    {NotificationCode(0x212), "BCI Over Temp"},
    {NotificationCode(0x213), "BCI Lost All Batteries"},
    {NotificationCode(0x214), "BCI Lost Some batteries"},
    {NotificationCode(0x215), "BCI Lost One Battery"},
    {NotificationCode(0x216), "BCI Measure Current,Relay Open"},
    {NotificationCode(0x217), "BATT DC Over Current"},
    {NotificationCode(0x218), "Low battery - protected mode will engage soon"},
    {NotificationCode(0x219), "Critical Low SOC: will shutdown soon"},
    {NotificationCode(0x21A), "No Kill Cord"},
    {NotificationCode(0x21B), "Password wrong, retry"},
    {NotificationCode(0x21C), "THROT not home pos"},
    {NotificationCode(0x21D), "Can't drive, charger is in"},
    {NotificationCode(0x21E), "Don't plug charger in drive"},
    {NotificationCode(0x21F), "Lost Display Comms"},
};

// Guarded by m_setMutex like the set. Entries are only appended, so an index stays valid while the
// list grows, but a reference may not.
std::vector<NotificationSubscription> subscriptions;
// Recursive because callbacks run while add() or subscribe() holds it, and a callback that calls
// back into this module locks it again on the same thread.
std::recursive_mutex m_setMutex;

// Moves bits 8 to 11 down and masks off what lies above: 0x218 gives 2, 0x132 gives 1.
uint32_t type_nibble(NotificationCode code) {
    return (static_cast<uint32_t>(code) >> 8) & 0xF;
}

} // namespace

// The returned guard owns the mutex until it is destroyed, so a caller must keep it in a named
// variable; an unnamed temporary would unlock at once.
std::unique_lock<std::recursive_mutex> lock() {
    return std::unique_lock<std::recursive_mutex>(m_setMutex);
}

void add(NotificationCode code) {
    auto guard = lock();
    // Raised while the mutex is held: a reader that sees the flag and then takes lock() waits
    // until the set has changed too.
    newNotification = true;
    // Goes in before the callbacks run. A subscription made for this code from one of them finds
    // it active, so subscribe() calls it, while the loop stops at the old count and does not call
    // it a second time.
    notificationCodes.insert(code);
    // By index, over the subscriptions present now: a subscriber may
    // subscribe from its callback and grow the array.
    const size_t count = subscriptions.size();
    for (size_t i = 0; i < count; ++i) {
        if (subscriptions[i].code == code) {
            // A copy, because push_back from inside the callback may move the array and destroy
            // the stored function while it runs.
            auto callback = subscriptions[i].callback;
            callback(code);
        }
    }
}

void remove(NotificationCode code) {
    auto guard = lock();
    newNotification = true;
    notificationCodes.erase(code);
}

NotificationDetails getNotificationDetails(NotificationCode code) {
    const char *text = catalogue_text(code);
    if (text == nullptr)
        return {Error, "Unknown code"};
    // The text does not decide the type: 0x126 and 0x20F both read "BATT Over Temp", yet nibble 1
    // gives Error and nibble 2 gives Warning.
    return {type_nibble(code) == TYPE_NIBBLE_WARNING ? Warning : Error, text};
}

// With 0x105, 0x200 and 0x218 active this returns 1, for 0x200, and nErrors() returns 1, for
// 0x105; 0x218 is in neither count.
int nWarnings() {
    auto guard = lock();
    int n = 0;
    for (NotificationCode code : notificationCodes)
        if (type_nibble(code) == TYPE_NIBBLE_WARNING && code != LOW_BATTERY_NOTIFICATION)
            ++n;
    return n;
}

int nErrors() {
    auto guard = lock();
    int n = 0;
    for (NotificationCode code : notificationCodes)
        if (type_nibble(code) != TYPE_NIBBLE_WARNING)
            ++n;
    return n;
}

bool hasNewNotification() {
    return newNotification;
}

void subscribe(NotificationCode code, std::function<void(NotificationCode)> callback) {
    auto guard = lock();
    // Stored before the call below, which uses the parameter and not the stored copy, so a
    // callback that subscribes again cannot move the running function.
    subscriptions.push_back({code, callback});
    if (notificationCodes.count(code) != 0)
        callback(code);
}

// The texts are string literals, so the pointer stays valid as long as the program runs.
const char *catalogue_text(NotificationCode code) {
    auto it = DescriptionMapping.find(code);
    return it == DescriptionMapping.end() ? nullptr : it->second;
}

} // namespace NotificationMapping
