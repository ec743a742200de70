#pragma once
// The data dictionary: named measurements, each with four source slots, that
// expire a while after their last update. Written by the J1939 engine-hours
// reader and the IO-board reader. All access is serialised by the module's
// mutex, since the ageing pass runs on the signal thread.

#include "can_drv.h"

#include <cstdint>

constexpr int DATABASE_ITEM_COUNT = 29;
constexpr int DATABASE_SLOT_COUNT = 4;
// How long a value stays valid after its update.
constexpr uint32_t DATABASE_VALIDITY_MS = 6000;
// Remaining validity of a value that never expires.
constexpr uint32_t DATABASE_NEVER_EXPIRES = 0xFFFFFFFFu;
// Period of the ageing pass.
constexpr uint32_t DATABASE_AGEING_PERIOD_MS = 500;

// Item indices the writers use.
constexpr int DATABASE_ITEM_ENGINE_HOURS = 3;
constexpr int DATABASE_ITEM_ENGINE_REVS_TOTAL = 4;

typedef union {
    float f;
    int32_t i;
    uint32_t u;
} DBVAR_T;

typedef enum {
    DBVARTYPE_FLOAT = 5,
} DBVARTYPE_T;

// Where a slot's value came from.
typedef enum {
    DBSTATE_INVALID = 0,
    DBSTATE_IO = 2,
    DBSTATE_CAN = 3,
} DBSTATE_T;

// Port, source address and instance recorded for a value from the IO board.
constexpr int DATABASE_IO_PORT = 2;
constexpr uint8_t DATABASE_IO_SOURCE = 255;
constexpr uint8_t DATABASE_IO_INSTANCE = 255;

typedef struct {
    DBVAR_T value;
    DBVAR_T previousValue;
    DBVARTYPE_T type;
    int state; // DBSTATE_T
    int port;
    uint8_t sourceAddress;
    uint8_t instance;
    uint32_t remainingMs; // counts down to 0; DATABASE_NEVER_EXPIRES never
    uint32_t timeoutMs;
    int unitKind;
    uint32_t updateTimeMs;
    uint32_t previousUpdateTimeMs;
    int item;
} DBELEMENT_T;

typedef struct {
    int index;
    const char *name; // "" for the unnamed items
    int unitKind;
} DBINFO_T;

// The item table, DATABASE_ITEM_COUNT entries in index order.
extern const DBINFO_T m_DBINFO[DATABASE_ITEM_COUNT];

// Creates the mutex (once), clears every slot (value 0, float, invalid,
// timeout 6000 ms, the item's unit kind) and registers the ageing pass with
// the timer service: first after 500 ms, then every 500 ms. 1, or 0 when the
// mutex or the timer cannot be had.
int DataBase_Init(void);

// Stores a value from CAN in all four slots of item (0..28). 1, or 0 for a
// bad item or a null value.
int Database_Set_CAN(int item, const DBVAR_T *value, DBVARTYPE_T type, CAN_PORTS_T port, uint8_t instance,
                     uint8_t sourceAddress);

// Stores a value from the IO board in one slot (0..3) of item (0..28). 1, or
// 0 for a bad item, slot or null value.
int Database_Set_IO(int item, const DBVAR_T *value, DBVARTYPE_T type, uint8_t slot);

// Copies one slot, taken under the mutex. 1, or 0 for a bad item, slot, a
// null out or before DataBase_Init.
int DataBase_GetElement(int item, int slot, DBELEMENT_T *out);
