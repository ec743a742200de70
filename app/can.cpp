#include "can.h"

#include <atomic>
#include <cstring>
#include <pthread.h>

#include "CANCommunicator.h"
#include "J1939_FEE5_HOURS.h"
#include "multithread.h"
#include "os/os_clock.h"

#define CAN_BITRATE 250000
#define CAN_POLL_PAUSE_US 10

static THREAD_T *m_pollThread = nullptr;
static std::atomic<bool> m_pollStop{false};

static void drain_port(CAN_PORTS_T port) {
    CAN_MSG_T frame = {};
    while (can_receive_message(port, &frame) == 0) {
        // The receive callback has decoded the frame already.
        if (frame.extended && ((frame.id >> 8) & 0xFFFF) == J1939_PGN_FEE5)
            J1939_PGN_FEE5_HOURS(port, &frame);
    }
}

// Drains both ports continuously; the short pause keeps it from spinning.
static int poll_can(THREAD_T **, void *) {
    while (!m_pollStop.load(std::memory_order_seq_cst)) {
        CANProcessRx();
        os_clock_sleep_us(CAN_POLL_PAUSE_US);
    }
    return 0;
}

// Every received frame goes to the decoder, on the caller's thread.
static void receive_frame(CAN_PORTS_T port, CAN_MSG_T *msg) {
    canReceiveInterpret(port, msg);
}

void CANInit(void) {
    // Registered once: a second registration would decode every frame twice.
    static bool registered = false;
    if (!registered) {
        can_set_receive_callback(0, receive_frame);
        can_set_receive_callback(1, receive_frame);
        registered = true;
    }
    can_bitrate_set(0, CAN_BITRATE);
    can_open(0);
    can_bitrate_set(1, CAN_BITRATE);
    can_open(1);
}

void CANDeInit(void) {}

void CANProcessRx(void) {
    drain_port(0);
    drain_port(1);
}

int CANSend(CAN_PORTS_T port, uint32_t id, int extended, const uint8_t *data, uint32_t length) {
    if (length > 8 || (length > 0 && !data))
        return 0;
    CAN_MSG_T msg = {};
    msg.id = id;
    msg.extended = extended ? 1 : 0;
    msg.length = uint8_t(length);
    if (length > 0)
        memcpy(msg.data, data, length);
    return can_transmit_message(port, &msg) == 0 ? 1 : 0;
}

int CANPollThreadStart(void) {
    if (m_pollThread)
        return 1;
    m_pollStop.store(false, std::memory_order_seq_cst);
    return ThreadCreate(&m_pollThread, poll_can, nullptr, 0);
}

void CANPollThreadStop(void) {
    if (!m_pollThread)
        return;
    m_pollStop.store(true, std::memory_order_seq_cst);
    pthread_join(m_pollThread->thread, nullptr);
}
