#pragma once
// Shared set-up of the vehicle-link tests: the process-wide vehicle state and
// notification sets brought back to their start values.

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "CANCommunicator.h"
#include "vexor_test.h"

namespace link_test {

inline void reset_vehicle_state() {
    CANUpdateInfoObj *s = findCANCommunicator();
    CANCommsGuard guard;
    EscInfo *esc = s->esc;
    BatteryInfo *battery = s->battery;
    ThrottleInfo *throttle = s->throttle;
    GpsInfo *gps = s->gps;
    AdminStatus *admin = s->admin_status;
    *esc = EscInfo{};
    *battery = BatteryInfo{};
    *throttle = ThrottleInfo{};
    *gps = GpsInfo{};
    *admin = AdminStatus{};
    *s = CANUpdateInfoObj{};
    s->esc = esc;
    s->battery = battery;
    s->throttle = throttle;
    s->gps = gps;
    s->admin_status = admin;
}

inline void clear_sets() {
    {
        auto guard = NotificationMapping::lock();
        NotificationMapping::notificationCodes.clear();
    }
    auto guard = HistoryMapping::lock();
    HistoryMapping::HistoryCodes.clear();
}

inline CAN_MSG_T frame(uint32_t id, std::initializer_list<uint8_t> bytes, bool extended = false) {
    CAN_MSG_T f;
    std::memset(&f, 0, sizeof f);
    f.id = id;
    f.extended = extended ? 1 : 0;
    for (uint8_t b : bytes)
        f.data[f.length++] = b;
    return f;
}

inline void receive(CAN_MSG_T f, CAN_PORTS_T port = 0) {
    canReceiveInterpret(port, &f);
}

// Four bytes of an IEEE float, little-endian, for building frames.
inline void put_f32(uint8_t *out, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

} // namespace link_test

#include <mutex>
#include <string>
#include <vector>

#include "can_drv.h"

namespace link_test {

// Frames the display sent on port 0, recorded by the driver's transmit
// callback (registered once: the driver's table lives for the process).
struct SentFrames {
    std::mutex mutex;
    std::vector<CAN_MSG_T> frames;
};
inline SentFrames &sent() {
    static SentFrames s;
    return s;
}
inline void record_sent(CAN_PORTS_T, CAN_MSG_T *msg) {
    std::lock_guard<std::mutex> lock(sent().mutex);
    sent().frames.push_back(*msg);
}
inline std::vector<CAN_MSG_T> take_sent() {
    std::lock_guard<std::mutex> lock(sent().mutex);
    std::vector<CAN_MSG_T> out;
    out.swap(sent().frames);
    return out;
}

// "5E4#0520000" in can-utils' notation, for comparing frames as text.
inline std::string frame_text(const CAN_MSG_T &f) {
    char out[32];
    int n = std::snprintf(out, sizeof out, f.extended ? "%08X#" : "%03X#", f.id);
    for (int i = 0; i < f.length && i < 8; ++i)
        n += std::snprintf(out + n, sizeof out - n, "%02X", f.data[i]);
    return out;
}

// A simulator root with port 0 open on its virtual bus, the virtual clock,
// and the display's sent frames recorded.
class LinkBusTest : public vexor_test::SimRootTest {
  protected:
    void SetUp() override {
        SimRootTest::SetUp();
        static std::once_flag registered;
        std::call_once(registered, [] { can_set_transmit_callback(0, record_sent); });
        ASSERT_EQ(can_open(0), 0);
        take_sent();
        reset_vehicle_state();
        clear_sets();
    }
    void TearDown() override {
        can_close(0);
        clear_sets();
        SimRootTest::TearDown();
    }
};

} // namespace link_test
