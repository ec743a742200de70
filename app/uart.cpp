/*
 * Cuts received bytes into lines and keeps them in a ring that readers copy from by index.
 * UARTInit() hands UARTReceive() to the port driver; UARTReceive() gathers a line in m_RxMsgBuf,
 * and queue_line() copies it into the ring. queue_line() and the readers hold m_queueLock, which
 * UARTInit() creates, so UARTInit() must run first.
 */
#include "uart.h"

#include <cctype>
#include <cstring>

#include "multithread.h"
#include "uart_drv.h"

namespace {

// oldest and newest are row numbers in the ring and mean nothing while count is 0.
struct QUEUE_INFO_T {
    unsigned size;
    unsigned oldest;
    unsigned newest;
    unsigned count;
};

char m_RxMsgBuf[UART_LINE_LENGTH + 1]; // and its terminator
uint8_t m_RxMsgIdx;
// Set while the rest of an overlong line is skipped, so its tail does not
// come out as a line of its own.
bool m_skipToLineEnd;
// A row has no extra byte: a line is dropped on reaching 120 characters, so the longest one kept
// is 119 and its terminator.
char m_MsgQueue[UART_QUEUE_LINES][UART_LINE_LENGTH];
QUEUE_INFO_T m_QueueInfo;
MUTEX_T *m_queueLock;

constexpr unsigned kSpeed38400 = 7;

void queue_line() {
    m_RxMsgBuf[m_RxMsgIdx] = '\0';
    MutexLock(&m_queueLock);
    if (m_QueueInfo.count == 0) {
        m_QueueInfo.oldest = m_QueueInfo.newest = 0;
        m_QueueInfo.count = 1;
    } else {
        // Wraps: after row 254 comes (254 + 1) % 255 = 0.
        m_QueueInfo.newest = (m_QueueInfo.newest + 1) % m_QueueInfo.size;
        if (m_QueueInfo.count == m_QueueInfo.size)
            m_QueueInfo.oldest = (m_QueueInfo.oldest + 1) % m_QueueInfo.size; // full: drop the oldest
        else
            m_QueueInfo.count++;
    }
    memcpy(m_MsgQueue[m_QueueInfo.newest], m_RxMsgBuf, m_RxMsgIdx + 1u);
    MutexUnlock(&m_queueLock);
    m_RxMsgIdx = 0;
}

} // namespace

void UARTInit(void) {
    unsigned port = uart_get_rs232_rs422_port();
    // The receive thread writes the buffers: stop it before clearing them.
    uart_close(port);
    memset(m_RxMsgBuf, 0, sizeof m_RxMsgBuf);
    m_RxMsgIdx = 0;
    m_skipToLineEnd = false;
    memset(m_MsgQueue, 0, sizeof m_MsgQueue);
    m_QueueInfo = {UART_QUEUE_LINES, 0, 0, 0};
    if (m_queueLock == nullptr)
        MutexCreate(&m_queueLock);
    if (uart_open(port, kSpeed38400, 1, 0, 0, UARTReceive))
        uart_flush(port, 1, 1);
}

// The assembly state is kept between calls, so a line may arrive in pieces.
void UARTReceive(const uint8_t *data, int length) {
    for (int i = 0; i < length; i++) {
        char c = static_cast<char>(data[i]);
        if (c == '\r' || c == '\n') {
            if (m_skipToLineEnd)
                m_skipToLineEnd = false;
            else
                queue_line();
        } else if (m_skipToLineEnd) {
            continue;
        } else if (m_RxMsgIdx == 0 && isspace(static_cast<unsigned char>(c))) {
            continue;
        } else {
            m_RxMsgBuf[m_RxMsgIdx++] = c;
            if (m_RxMsgIdx >= UART_LINE_LENGTH) {
                m_RxMsgIdx = 0;
                m_skipToLineEnd = true;
            }
        }
    }
}

unsigned UARTQueueCount(void) {
    MutexLock(&m_queueLock);
    unsigned n = m_QueueInfo.count;
    MutexUnlock(&m_queueLock);
    return n;
}

int UARTQueueLine(unsigned i, char *out) {
    if (out == nullptr)
        return 0;
    MutexLock(&m_queueLock);
    int ok = 0;
    if (i < m_QueueInfo.count) {
        memcpy(out, m_MsgQueue[(m_QueueInfo.oldest + i) % m_QueueInfo.size], UART_LINE_LENGTH);
        ok = 1;
    }
    MutexUnlock(&m_queueLock);
    return ok;
}
