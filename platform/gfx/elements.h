#pragma once
// Element ids: a number per drawing client of the compositor.

#include <cstdint>

// Stands for no element; never handed out.
constexpr uint32_t ELEMENT_ID_NONE = 0xFFFFFFFFu;

// A new id: 10001 first, then one more per call; after 0xFFFFFFFE the next
// id is 10000. Main thread only.
uint32_t ElementGetNewId(void);
