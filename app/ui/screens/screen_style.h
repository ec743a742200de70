#pragma once
// The look every screen content shares: its background, the two text
// colours and where the content band starts below the header.

#include <cstdint>

namespace screen_style {

constexpr uint32_t background = 0x1F1F1F;
constexpr uint32_t white = 0xFFFFFF;
// Captions, units, dividers and whatever is not in force.
constexpr uint32_t grey = 0xA5A5A5;
// The content band lies right below the 36-pixel header.
constexpr int16_t content_top = 36;

} // namespace screen_style
