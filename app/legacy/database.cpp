/*
 * Keeps the latest value of each measurement in a table of items and slots, and marks values
 * invalid once they stop being refreshed. A CAN value fills all slots of its item, an IO value
 * just one; either way the slot's countdown restarts. A timer callback runs the countdowns, and
 * readers get a copy of a slot. One mutex guards the table, and until DataBase_Init has created it
 * the setters and the getter return 0.
 */
#include "legacy/database.h"

#include "multithread.h"
#include "timer_drv.h"

namespace {
// Doubles as the "initialised" flag: the public functions test it before locking.
MUTEX_T *m_mutexHandle = nullptr;
DBELEMENT_T m_DBElements[DATABASE_ITEM_COUNT][DATABASE_SLOT_COUNT];
uint32_t m_timerFunctionLastUptime = 0;

bool valid_item(int item) {
    return item >= 0 && item < DATABASE_ITEM_COUNT;
}

// The caller holds the mutex. The old value and time must be moved to the previous fields before
// they are overwritten; timeoutMs and unitKind stay as DataBase_Init set them.
void store(DBELEMENT_T *e, const DBVAR_T *value, DBVARTYPE_T type, int state, int port, uint8_t source,
           uint8_t instance, uint32_t now) {
    e->previousValue = e->value;
    e->previousUpdateTimeMs = e->updateTimeMs;
    e->value = *value;
    e->type = type;
    e->state = state;
    e->port = port;
    e->sourceAddress = source;
    e->instance = instance;
    e->updateTimeMs = now;
    e->remainingMs = e->timeoutMs;
}

void database_ageing(void *) {
    MutexLock(&m_mutexHandle);
    uint32_t now = get_uptime_milliseconds();
    // Unsigned subtraction stays right across the wrap: from 0xFFFFFFF0 to 0x1E4 gives 0x1F4,
    // which is 500 ms.
    uint32_t delta = now - m_timerFunctionLastUptime; // wraps with the uptime
    m_timerFunctionLastUptime = now;
    for (auto &item : m_DBElements) {
        for (DBELEMENT_T &e : item) {
            if (e.remainingMs == DATABASE_NEVER_EXPIRES)
                continue;
            // Clamped, since 300 - 500 would wrap to a huge remaining time. The whole interval is
            // taken off even from a value stored just before the pass, so 6000 ms may run out
            // after about 5500.
            e.remainingMs = e.remainingMs > delta ? e.remainingMs - delta : 0;
            // Only the state changes: an expired slot keeps its last value, so readers have to
            // look at the state before using it.
            if (e.remainingMs == 0)
                e.state = DBSTATE_INVALID;
        }
    }
    MutexUnlock(&m_mutexHandle);
}
} // namespace

// clang-format off
const DBINFO_T m_DBINFO[DATABASE_ITEM_COUNT] = {
    {0, "Magnetic Variation", 15},
    {1, "Demo Data", 8},
    {2, "Speed (Nav)", 9},
    {3, "Engine Hours", 6},
    {4, "Engine Revs (Total)", 18},
    {5, "Supply Voltage", 10},
    {6, "Analogue Input 01", 19},
    {7, "Analogue Input 02", 19},
    {8, "Analogue Input 03", 19},
    {9, "Analogue Input 04", 19},
    {10, "Analogue Input 05", 19},
    {11, "Analogue Input 06", 19},
    {12, "Analogue Input 07", 19},
    {13, "", 10},
    {14, "", 10},
    {15, "", 10},
    {16, "", 10},
    {17, "", 10},
    {18, "", 10},
    {19, "", 10},
    {20, "Digital Input 01 State", 20},
    {21, "Digital Input 02 State", 20},
    {22, "Digital Input 01 Count", 20},
    {23, "Digital Input 02 Count", 20},
    {24, "Frequency Input", 17},
    {25, "Output 01 Sense Voltage", 10},
    {26, "Output 02 Sense Voltage", 10},
    {27, "Output 03 Sense Voltage", 10},
    {28, "Output 04 Sense Voltage", 10},
};
// clang-format on

int DataBase_Init(void) {
    if (m_mutexHandle == nullptr && !MutexCreate(&m_mutexHandle))
        return 0;
    MutexLock(&m_mutexHandle);
    for (int i = 0; i < DATABASE_ITEM_COUNT; ++i) {
        for (DBELEMENT_T &e : m_DBElements[i]) {
            e = DBELEMENT_T{};
            e.value.f = 0.0f;
            e.previousValue.f = 0.0f;
            e.type = DBVARTYPE_FLOAT;
            e.state = DBSTATE_INVALID;
            e.timeoutMs = DATABASE_VALIDITY_MS;
            // Starts out expired, so a slot is invalid until its first store.
            e.remainingMs = 0;
            e.unitKind = m_DBINFO[i].unitKind;
            e.item = i;
        }
    }
    // The first ageing pass measures from here and not from an uptime of 0.
    m_timerFunctionLastUptime = get_uptime_milliseconds();
    MutexUnlock(&m_mutexHandle);
    return timer_register(database_ageing, nullptr, DATABASE_AGEING_PERIOD_MS, DATABASE_AGEING_PERIOD_MS);
}

int Database_Set_CAN(int item, const DBVAR_T *value, DBVARTYPE_T type, CAN_PORTS_T port, uint8_t instance,
                     uint8_t sourceAddress) {
    if (!valid_item(item) || value == nullptr || m_mutexHandle == nullptr)
        return 0;
    MutexLock(&m_mutexHandle);
    // Read once, so the four slots carry the same update time.
    uint32_t now = get_uptime_milliseconds();
    for (DBELEMENT_T &e : m_DBElements[item])
        store(&e, value, type, DBSTATE_CAN, static_cast<int>(port), sourceAddress, instance, now);
    MutexUnlock(&m_mutexHandle);
    return 1;
}

int Database_Set_IO(int item, const DBVAR_T *value, DBVARTYPE_T type, uint8_t slot) {
    if (!valid_item(item) || slot >= DATABASE_SLOT_COUNT || value == nullptr || m_mutexHandle == nullptr)
        return 0;
    MutexLock(&m_mutexHandle);
    store(&m_DBElements[item][slot], value, type, DBSTATE_IO, DATABASE_IO_PORT, DATABASE_IO_SOURCE,
          DATABASE_IO_INSTANCE, get_uptime_milliseconds());
    MutexUnlock(&m_mutexHandle);
    return 1;
}

int DataBase_GetElement(int item, int slot, DBELEMENT_T *out) {
    if (!valid_item(item) || slot < 0 || slot >= DATABASE_SLOT_COUNT || out == nullptr ||
        m_mutexHandle == nullptr)
        return 0;
    // Copying under the lock keeps value, state and times from the same update together.
    MutexLock(&m_mutexHandle);
    *out = m_DBElements[item][slot];
    MutexUnlock(&m_mutexHandle);
    return 1;
}
