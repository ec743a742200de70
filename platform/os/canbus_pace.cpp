#include "os/canbus_pace.h"

#include "os/os_clock.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

struct CANBUS_PACE_T {
    uint64_t *busy_until; // ns of the program's clock at which the wire is free, shared by every process
};

namespace {

constexpr uint32_t SFF_OVERHEAD_BITS = 47;
constexpr uint32_t EFF_OVERHEAD_BITS = 67;

// The end of a wait that is not left to a sleep's wake-up.
constexpr uint64_t SPIN_NS = 50'000;

// A frame that would wait this long behind the wire's last one finds a word
// written on another clock (a root kept across a reboot): no queue of real
// senders reaches that far, so the wire counts as free.
constexpr uint64_t MAX_BACKLOG_NS = 1'000'000'000;

// The program's clock (the virtual one in tests), in ns. It counts whole
// microseconds: a frame may start up to 1 us before the call, less than the
// datagram takes to reach the others after its wait.
uint64_t now_ns() {
    return os_clock_now_us() * 1000;
}

// Waits on the program's clock until end. A sleep's wake-up comes late: by
// the thread's timer slack (50 us by default), so the sleep is taken with the
// least slack the kernel allows, and by the host's wake-up latency (15 to
// 50 us on a shared machine), so on the monotonic clock the last SPIN_NS are
// waited for on the clock itself. Twice per line of the display update, these
// delays would cost a tenth of its rate on the paced bus. The virtual clock
// only moves when told, so there the whole wait is a sleep.
void wait_until(uint64_t end) {
    const uint64_t spin = os_clock_is_virtual() ? 0 : SPIN_NS;
    const int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    for (uint64_t now = now_ns(); now + spin < end; now = now_ns())
        os_clock_sleep_us((end - spin - now + 999) / 1000);
    if (slack > 0)
        prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack), 0, 0, 0);
    while (now_ns() < end) {
    }
}

} // namespace

uint32_t canbus_frame_wire_bits(const CANBUS_FRAME_T &f) {
    uint32_t overhead = (f.can_id & CANBUS_EFF_FLAG) ? EFF_OVERHEAD_BITS : SFF_OVERHEAD_BITS;
    uint32_t data = (f.can_id & CANBUS_RTR_FLAG) ? 0 : (f.len > 8 ? 8u : f.len);
    return ((overhead + 7) / 8 + data) * 8;
}

CANBUS_PACE_T *canbus_pace_open(const std::string &root, const std::string &bus_dir) {
    struct stat st;
    if (stat((root + "/can/paced").c_str(), &st) != 0)
        return nullptr;
    const std::string path = bus_dir + "/.wire";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_size < off_t(sizeof(uint64_t)) && ftruncate(fd, sizeof(uint64_t)) != 0)) {
        fprintf(stderr, "ERROR: cannot open the bus timing %s: %s\n", path.c_str(), strerror(errno));
        if (fd >= 0)
            close(fd);
        return nullptr;
    }
    void *map = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) {
        fprintf(stderr, "ERROR: cannot map the bus timing %s: %s\n", path.c_str(), strerror(errno));
        return nullptr;
    }
    return new CANBUS_PACE_T{static_cast<uint64_t *>(map)};
}

void canbus_pace_close(CANBUS_PACE_T *pace) {
    if (!pace)
        return;
    munmap(pace->busy_until, sizeof(uint64_t));
    delete pace;
}

void canbus_pace_transmit(CANBUS_PACE_T *pace, const CANBUS_FRAME_T &frame, uint32_t bitrate) {
    if (!pace || bitrate == 0)
        return;
    const uint64_t bits = canbus_frame_wire_bits(frame);
    const uint64_t duration = (bits * 1000000000ull + bitrate - 1) / bitrate;
    std::atomic_ref<uint64_t> busy(*pace->busy_until);
    uint64_t seen = busy.load(), end;
    do {
        const uint64_t now = now_ns();
        // After the frame on the wire, if any.
        const uint64_t start = seen > now && seen - now <= MAX_BACKLOG_NS ? seen : now;
        end = start + duration;
    } while (!busy.compare_exchange_weak(seen, end));
    wait_until(end);
}
