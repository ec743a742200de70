#include "os/os_clock.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <mutex>

namespace {
std::atomic<bool> m_virtual{false};
std::atomic<bool> m_autoAdvance{false};
std::atomic<uint64_t> m_virtualNowUs{0};
std::mutex m_mutex;
std::condition_variable m_moved;

void advance_to(uint64_t target) {
    uint64_t now = m_virtualNowUs.load(std::memory_order_acquire);
    while (now < target && !m_virtualNowUs.compare_exchange_weak(now, target, std::memory_order_acq_rel)) {
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_moved.notify_all();
}
} // namespace

uint64_t os_clock_now_us() {
    if (m_virtual.load(std::memory_order_acquire))
        return m_virtualNowUs.load(std::memory_order_acquire);
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void os_clock_sleep_us(uint64_t us) {
    if (m_virtual.load(std::memory_order_acquire)) {
        uint64_t deadline = m_virtualNowUs.load(std::memory_order_acquire) + us;
        if (m_autoAdvance.load(std::memory_order_acquire)) {
            advance_to(deadline);
            return;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_moved.wait(lock, [&] {
            return !m_virtual.load(std::memory_order_acquire) ||
                   m_virtualNowUs.load(std::memory_order_acquire) >= deadline;
        });
        return;
    }
    timespec req{static_cast<time_t>(us / 1000000u), static_cast<long>((us % 1000000u) * 1000u)};
    timespec rem;
    // Resume after signals: the process takes SIGALRM every 10 ms.
    while (nanosleep(&req, &rem) != 0 && errno == EINTR)
        req = rem;
}

void os_clock_use_virtual(uint64_t start_us, bool auto_advance) {
    m_virtualNowUs.store(start_us, std::memory_order_release);
    m_autoAdvance.store(auto_advance, std::memory_order_release);
    m_virtual.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_moved.notify_all();
}

void os_clock_use_real() {
    m_virtual.store(false, std::memory_order_release);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_moved.notify_all();
}

bool os_clock_is_virtual() { return m_virtual.load(std::memory_order_acquire); }

void os_clock_advance_us(uint64_t us) {
    if (m_virtual.load(std::memory_order_acquire))
        advance_to(m_virtualNowUs.load(std::memory_order_acquire) + us);
}
