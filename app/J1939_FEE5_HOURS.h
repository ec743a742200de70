#pragma once
// J1939 engine hours and revolutions (parameter group 65253, 0xFEE5).

#include "can_drv.h"

// Group number of engine hours and revolutions, bits 8 to 23 of the id.
constexpr uint32_t J1939_PGN_FEE5 = 0xFEE5;

// Stores total engine hours (as seconds, item 3) and total revolutions
// (item 4) in the data dictionary, each only when its field is valid (its
// top byte not 0xFE or 0xFF, and within the frame's length). The source
// address is the id's low byte.
void J1939_PGN_FEE5_HOURS(CAN_PORTS_T port, const CAN_MSG_T *frame);
