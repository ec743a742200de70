#pragma once
// Frames and log lines as text, byte for byte as can-utils writes them, so
// recordings move freely between these tools and can-utils:
//   frame    702#021F005000000000   0FFFFFF1#11.22.33   123#R   123#R3
//            123#1122334455667788_E (length code 14 on the bus)
//            20000040#0000000000000000 (an error frame: 8 digits, bit 29)
//   log line (1700000000.123456) can0 702#021F005000000000
//   dump     "  can0  702   [8]  02 1F 00 50 00 00 00 00"

#include <cstdint>
#include <string>

#include "os/canbus.h"

// Parses a frame: 3 hex digits give a standard identifier, 8 an extended
// one (or an error frame when bit 29 is set); after '#' either up to 8
// data bytes as hex pairs, optionally separated by '.', or R with an
// optional length digit for a remote request; a frame of length 8 may end
// in "_C", the length code 9 to F it had on the bus (123#1122334455667788_E).
// False, with the reason in why, for anything else (CAN FD "##" included).
bool can_frame_parse(const std::string &text, CANBUS_FRAME_T *frame, std::string *why = nullptr);

// The frame in the syntax above, upper-case hex.
std::string can_frame_format(const CANBUS_FRAME_T &frame);

// One log line without its line end.
struct CanLogEntry {
    uint64_t seconds = 0;
    uint32_t microseconds = 0;
    std::string ifname;
    CANBUS_FRAME_T frame = {};
};
std::string can_log_format(const CanLogEntry &entry);
// Parses a log line; a trailing direction mark (R or T) is accepted.
bool can_log_parse(const std::string &line, CanLogEntry *entry, std::string *why = nullptr);

// candump's default line for a frame received on ifname, with the name
// padded to width. Once candump has shown an extended identifier it pads
// standard ones to the same 8 columns (wide_ids), as does canplayer -v.
std::string can_dump_format(const std::string &ifname, const CANBUS_FRAME_T &frame, size_t width = 0,
                            bool wide_ids = false);
// The part after the interface name: "702   [8]  02 1F ...".
std::string can_dump_frame(const CANBUS_FRAME_T &frame, bool wide_ids);
