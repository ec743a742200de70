#include "can.h"

#include <atomic>
#include <cstring>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "CANCommunicator.h"
#include "J1939_FEE5_HOURS.h"

#define CAN_BITRATE 250000

static pthread_t m_pollThread;
static bool m_pollThreadExists = false;
static std::atomic<bool> m_pollStop{false};
// Written by the stop: ends the thread's wait at once.
static int m_pollWake = -1;

static void drain_port(CAN_PORTS_T port) {
    CAN_MSG_T frame = {};
    while (can_receive_message(port, &frame) == 0) {
        // The receive callback has decoded the frame already.
        if (frame.extended && ((frame.id >> 8) & 0xFFFF) == J1939_PGN_FEE5)
            J1939_PGN_FEE5_HOURS(port, &frame);
    }
}

// Drains both ports, then sleeps in the kernel until a frame (or the stop)
// arrives: an idle bus costs no CPU, and a frame is taken as it lands.
static void *poll_can(void *) {
    while (!m_pollStop.load(std::memory_order_seq_cst)) {
        CANProcessRx();
        if (can_wait_receive(m_pollWake, -1) < 0)
            break;
    }
    return nullptr;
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
    if (m_pollThreadExists)
        return 1;
    m_pollStop.store(false, std::memory_order_seq_cst);
    if (m_pollWake < 0)
        m_pollWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_pollWake < 0)
        return 0;
    // A standard thread with default attributes: it shares the CPU with
    // the UI instead of taking it from it.
    if (pthread_create(&m_pollThread, nullptr, poll_can, nullptr) != 0)
        return 0;
    pthread_setname_np(m_pollThread, "can-poll");
    m_pollThreadExists = true;
    return 1;
}

void CANPollThreadStop(void) {
    if (!m_pollThreadExists)
        return;
    m_pollStop.store(true, std::memory_order_seq_cst);
    uint64_t one = 1;
    (void)!write(m_pollWake, &one, sizeof one);
    pthread_join(m_pollThread, nullptr);
    m_pollThreadExists = false;
    uint64_t n;
    (void)!read(m_pollWake, &n, sizeof n);
}
