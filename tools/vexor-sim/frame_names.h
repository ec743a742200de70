#pragma once
// Names of the frames the display and the boat exchange, for the page's
// trace, taken from the identifiers the display itself uses.

#include <cstdint>
#include <string>

// "MCM state", "battery status"...; nullptr for an identifier we do not know.
const char *can_frame_name(uint32_t id);
// Every known identifier and its name as one JSON object: {"702":"MCM state",...}
// with identifiers in upper-case hex.
std::string can_frame_names_json();
