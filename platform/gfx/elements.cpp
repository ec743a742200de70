#include "gfx/elements.h"

namespace {
// Ids below this are left to fixed clients.
constexpr uint32_t kFirstDynamicId = 10000;
uint32_t m_uniqueId = kFirstDynamicId;
} // namespace

uint32_t ElementGetNewId(void) {
    m_uniqueId = (m_uniqueId >= ELEMENT_ID_NONE - 1) ? kFirstDynamicId : m_uniqueId + 1;
    return m_uniqueId;
}
