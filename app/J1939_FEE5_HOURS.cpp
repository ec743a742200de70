#include "J1939_FEE5_HOURS.h"

#include <cstring>

#include "legacy/database.h"

#define J1939_HOURS_RESOLUTION 0.05  // hours per bit
#define J1939_REVS_RESOLUTION 1000.0 // revolutions per bit

static uint32_t le32(const uint8_t *b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// 0xFE (error) and 0xFF (not available) in a field's top byte mark it invalid.
static bool field_valid(uint8_t top) {
    return top != 0xFE && top != 0xFF;
}

void J1939_PGN_FEE5_HOURS(CAN_PORTS_T port, const CAN_MSG_T *frame) {
    if (!frame)
        return;
    uint8_t source = uint8_t(frame->id & 0xFF);
    // Bytes past a short frame's length are left over from an earlier
    // frame; they read as "not available".
    uint8_t data[8];
    memset(data, 0xFF, sizeof data);
    memcpy(data, frame->data, frame->length < 8 ? frame->length : 8);
    if (field_valid(data[3])) {
        DBVAR_T v;
        v.f = float(double(float(le32(&data[0]))) * J1939_HOURS_RESOLUTION * 60 * 60);
        Database_Set_CAN(DATABASE_ITEM_ENGINE_HOURS, &v, DBVARTYPE_FLOAT, port, 0, source);
    }
    if (field_valid(data[7])) {
        DBVAR_T v;
        v.f = float(double(float(le32(&data[4]))) * J1939_REVS_RESOLUTION);
        Database_Set_CAN(DATABASE_ITEM_ENGINE_REVS_TOTAL, &v, DBVARTYPE_FLOAT, port, 0, source);
    }
}
