#include "event_drv.h"

#include <atomic>

namespace {
// Written by the main thread at start, read by the signal thread.
std::atomic<EVENT_CALLBACK_T> m_pEventCallback{nullptr};
} // namespace

void event_register(EVENT_CALLBACK_T callback) { m_pEventCallback.store(callback); }

void event_trigger(EVENTID_T id) {
    if (id != EVENT_ID_USR1 && id != EVENT_ID_USR2)
        return;
    EVENT_CALLBACK_T cb = m_pEventCallback.load();
    if (cb != nullptr)
        cb(id);
}
