/*
 * Supplies time, sleeps, polls and a periodic tick from either the monotonic system clock or a
 * virtual clock held in m_virtualNowUs. Virtual time goes forward through advance_to, which runs
 * the ticks that fall due and then wakes the waiting threads. A thread for which drives_clock()
 * holds moves the clock by its own sleeps and polls; other threads mostly wait until someone moves
 * it. Sleepers wait on m_moved, pollers on an event descriptor listed in m_pollWaiters, both under
 * m_mutex.
 */
#include "os/os_clock.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {
std::atomic<bool> m_virtual{false};
std::atomic<bool> m_autoAdvance{false};
std::atomic<bool> m_driven{false};
// Meaningful only while m_driven is true; it is written before that flag's release store, so a
// thread that reads true also sees the driver.
pthread_t m_driver{};
std::atomic<uint64_t> m_virtualNowUs{0};
std::mutex m_mutex;
std::condition_variable m_moved;
// Event descriptors of the threads waiting in os_clock_poll on the virtual
// clock: each move of the clock wakes them to look at their deadline.
std::vector<int> m_pollWaiters;

// With m_mutex held.
void notify_moved() {
    m_moved.notify_all();
    for (int fd : m_pollWaiters) {
        uint64_t one = 1;
        (void)!write(fd, &one, sizeof one);
    }
}

// Interval timer. Ticks run one at a time, under m_tickLock.
std::atomic<void (*)(void)> m_tick{nullptr};
std::atomic<uint64_t> m_tickPeriodUs{0};
std::atomic<uint64_t> m_tickNextUs{0};
std::mutex m_tickLock;
// Set while this thread runs ticks. A tick that sleeps comes back into run_ticks, and without this
// flag it would lock m_tickLock a second time.
thread_local bool t_inTick = false;

void move_to(uint64_t target) {
    uint64_t now = m_virtualNowUs.load(std::memory_order_acquire);
    // The clock is only ever raised here. A failed exchange reloads now, so if another thread has
    // already reached 700, a target of 500 changes nothing.
    while (now < target && !m_virtualNowUs.compare_exchange_weak(now, target, std::memory_order_acq_rel)) {
    }
    // Taking the mutex after the store closes a gap: a sleeper that has checked its deadline but
    // is not yet waiting still gets this wake-up.
    std::lock_guard<std::mutex> lock(m_mutex);
    notify_moved();
}

// Every expiry up to target, in order, with the clock at the expiry. A tick
// that sleeps moves the clock without ticking again.
void run_ticks(uint64_t target) {
    if (m_tick.load(std::memory_order_acquire) == nullptr || t_inTick)
        return;
    std::lock_guard<std::mutex> lock(m_tickLock);
    t_inTick = true;
    for (;;) {
        // Loaded anew on each pass, so a tick that stops the timer ends the loop.
        void (*tick)(void) = m_tick.load(std::memory_order_acquire);
        uint64_t next = m_tickNextUs.load(std::memory_order_acquire);
        if (tick == nullptr || next > target)
            break;
        move_to(next);
        // Counted from the expiry, not from the end of the tick, so the period does not drift.
        // With a period of 10000, next at 10000 and a target of 35000, ticks run at 10000, 20000
        // and 30000, and 40000 is left stored.
        m_tickNextUs.store(next + m_tickPeriodUs.load(std::memory_order_acquire), std::memory_order_release);
        tick();
    }
    t_inTick = false;
}

void advance_to(uint64_t target) {
    run_ticks(target);
    move_to(target);
}

bool drives_clock() {
    return m_autoAdvance.load(std::memory_order_acquire) ||
           (m_driven.load(std::memory_order_acquire) && pthread_equal(pthread_self(), m_driver));
}

int poll_resumed(struct pollfd *fds, nfds_t count, int timeout_ms) {
    int r;
    // Only an endless wait is resumed after a signal; an interrupted look with a timeout is
    // reported as 0, nothing ready.
    while ((r = poll(fds, count, timeout_ms)) < 0 && errno == EINTR && timeout_ms < 0) {
    }
    return r < 0 && errno == EINTR ? 0 : r;
}

// Real clock: one poll for the whole wait, resumed after signals with the
// time that is left.
int poll_real(struct pollfd *fds, nfds_t count, int64_t timeout_us) {
    if (timeout_us < 0)
        return poll_resumed(fds, count, -1);
    const uint64_t deadline = os_clock_now_us() + static_cast<uint64_t>(timeout_us);
    for (;;) {
        uint64_t now = os_clock_now_us();
        uint64_t left = deadline > now ? deadline - now : 0;
        // Rounded up to whole milliseconds, so 1500 us left becomes 2 ms; rounding down would end
        // the wait before its deadline.
        int r = poll(fds, count, static_cast<int>((left + 999) / 1000));
        if (r >= 0 || errno != EINTR)
            return r;
        if (os_clock_now_us() >= deadline)
            return 0;
    }
}

// A thread that moves the clock: each fruitless look moves it on, as its
// sleep would.
int poll_moving(struct pollfd *fds, nfds_t count, int64_t timeout_us) {
    constexpr uint64_t STEP_US = 1000;
    const uint64_t deadline = m_virtualNowUs.load(std::memory_order_acquire) + static_cast<uint64_t>(timeout_us);
    for (;;) {
        // The descriptors are looked at before the deadline is tested, so a timeout of 0 still
        // gets one look.
        int r = poll_resumed(fds, count, 0);
        uint64_t now = m_virtualNowUs.load(std::memory_order_acquire);
        if (r != 0 || now >= deadline)
            return r;
        // The last step is cut to what is left: a timeout of 2500 moves the clock by 1000, 1000
        // and 500. Ticks due on the way run inside advance_to and may make a descriptor ready.
        advance_to(now + (deadline - now < STEP_US ? deadline - now : STEP_US));
    }
}

// Any other thread: the fds and the clock's moves are waited for together,
// so a ready fd is seen at once and the deadline exactly.
int poll_waiting(struct pollfd *fds, nfds_t count, int64_t timeout_us) {
    const uint64_t deadline = m_virtualNowUs.load(std::memory_order_acquire) + static_cast<uint64_t>(timeout_us);
    int efd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (efd < 0)
        return -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Registered before the loop first checks the deadline, so a move between that check and
        // the poll leaves efd readable and is not lost.
        m_pollWaiters.push_back(efd);
    }
    std::vector<struct pollfd> all(fds, fds + count);
    // Placed last so that the first count entries keep the same indexes as fds.
    all.push_back({efd, POLLIN, 0});
    int r = 0;
    for (;;) {
        // A return to the real clock ends the wait too. Either way the caller's descriptors get
        // one last look.
        if (!m_virtual.load(std::memory_order_acquire) || m_virtualNowUs.load(std::memory_order_acquire) >= deadline) {
            r = poll_resumed(fds, count, 0);
            break;
        }
        for (struct pollfd &p : all)
            p.revents = 0;
        r = poll_resumed(all.data(), all.size(), -1);
        if (r < 0)
            break;
        // The event is drained, or the next poll would return at once, and is not counted as a
        // result. If only the clock moved, r becomes 0 and the loop checks the deadline again.
        if (all.back().revents & POLLIN) {
            uint64_t n;
            (void)!read(efd, &n, sizeof n);
            --r;
        }
        if (r > 0) {
            for (nfds_t i = 0; i < count; ++i)
                fds[i].revents = all[i].revents;
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Removed under the mutex before the close, so notify_moved cannot write to a number that
        // has since been reused.
        std::erase(m_pollWaiters, efd);
    }
    close(efd);
    return r;
}

// Splits the period into seconds and microseconds: 2500000 becomes 2 s and 500000 us. Zero disarms
// the timer.
void set_interval_timer(uint64_t us) {
    itimerval it{};
    it.it_value.tv_sec = static_cast<time_t>(us / 1000000u);
    it.it_value.tv_usec = static_cast<suseconds_t>(us % 1000000u);
    it.it_interval = it.it_value;
    setitimer(ITIMER_REAL, &it, nullptr);
}

void switch_to_virtual(uint64_t start_us, bool auto_advance, bool driven) {
    // A plain store rather than move_to, because the new start may lie before the present virtual
    // time.
    m_virtualNowUs.store(start_us, std::memory_order_release);
    m_autoAdvance.store(auto_advance, std::memory_order_release);
    if (driven)
        m_driver = pthread_self();
    m_driven.store(driven, std::memory_order_release);
    // The pending expiry is restated on the virtual clock: a start of 1000000 with a period of
    // 10000 gives 1010000.
    m_tickNextUs.store(start_us + m_tickPeriodUs.load(std::memory_order_acquire), std::memory_order_release);
    // Stored after the time and mode, so a thread that sees the virtual clock switched on also
    // sees those values.
    m_virtual.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> lock(m_mutex);
    notify_moved();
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
        if (drives_clock()) {
            advance_to(deadline);
            return;
        }
        // In driven mode a short pause on another thread falls through to a real sleep instead of
        // waiting for the driver to move the clock.
        if (!(m_driven.load(std::memory_order_acquire) && us < OS_CLOCK_HOST_PAUSE_US)) {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The predicate also ends the wait when the real clock comes back, since the virtual
            // deadline might then never be reached.
            m_moved.wait(lock, [&] {
                return !m_virtual.load(std::memory_order_acquire) ||
                       m_virtualNowUs.load(std::memory_order_acquire) >= deadline;
            });
            return;
        }
    }
    timespec req{static_cast<time_t>(us / 1000000u), static_cast<long>((us % 1000000u) * 1000u)};
    timespec rem;
    // Resume after signals: the process takes SIGALRM every 10 ms.
    while (nanosleep(&req, &rem) != 0 && errno == EINTR)
        req = rem;
}

int os_clock_poll(struct pollfd *fds, nfds_t count, int64_t timeout_us) {
    // A negative timeout has no deadline, so it needs no clock and takes the plain poll in either
    // mode.
    if (!m_virtual.load(std::memory_order_acquire) || timeout_us < 0)
        return poll_real(fds, count, timeout_us);
    if (drives_clock())
        return poll_moving(fds, count, timeout_us);
    return poll_waiting(fds, count, timeout_us);
}

void os_clock_use_virtual(uint64_t start_us, bool auto_advance) {
    switch_to_virtual(start_us, auto_advance, false);
}

void os_clock_use_virtual_driven(uint64_t start_us) {
    switch_to_virtual(start_us, false, true);
}

void os_clock_use_real() {
    m_driven.store(false, std::memory_order_release);
    m_virtual.store(false, std::memory_order_release);
    std::lock_guard<std::mutex> lock(m_mutex);
    notify_moved();
}

bool os_clock_is_virtual() {
    return m_virtual.load(std::memory_order_acquire);
}

void os_clock_advance_us(uint64_t us) {
    if (m_virtual.load(std::memory_order_acquire))
        advance_to(m_virtualNowUs.load(std::memory_order_acquire) + us);
}

void os_clock_interval_start(uint64_t period_us, void (*tick)(void)) {
    if (period_us == 0 || tick == nullptr) {
        os_clock_interval_stop();
        return;
    }
    {
        // Waits for a running tick to finish, so period and expiry do not change under run_ticks.
        // A tick must therefore not start a timer itself.
        std::lock_guard<std::mutex> lock(m_tickLock);
        m_tickPeriodUs.store(period_us, std::memory_order_release);
        m_tickNextUs.store(os_clock_now_us() + period_us, std::memory_order_release);
        // Stored last, so that whoever sees the tick also sees its period and first expiry.
        m_tick.store(tick, std::memory_order_release);
    }
    // On the real clock the expiries arrive as SIGALRM; on the virtual one run_ticks calls the
    // tick.
    if (!m_virtual.load(std::memory_order_acquire))
        set_interval_timer(period_us);
}

void os_clock_interval_stop() {
    // Takes no m_tickLock, so a tick can stop its own timer; one already running on another thread
    // may finish after this returns.
    m_tick.store(nullptr, std::memory_order_release);
    set_interval_timer(0);
}
