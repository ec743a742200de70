#include "os/canbus_pace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

struct CANBUS_PACE_T {
    uint64_t *busy_until; // monotonic ns at which the wire is free, shared by every process
};

namespace {

constexpr uint32_t SFF_OVERHEAD_BITS = 47;
constexpr uint32_t EFF_OVERHEAD_BITS = 67;

uint64_t now_ns() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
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
    const uint64_t duration = uint64_t(canbus_frame_wire_bits(frame)) * 1000000000ull / bitrate;
    std::atomic_ref<uint64_t> busy(*pace->busy_until);
    uint64_t seen = busy.load(), start, end;
    do {
        uint64_t now = now_ns();
        start = seen > now ? seen : now; // after the frame on the wire, if any
        end = start + duration;
    } while (!busy.compare_exchange_weak(seen, end));
    struct timespec until = {time_t(end / 1000000000ull), long(end % 1000000000ull)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}
