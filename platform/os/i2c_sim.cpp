// The simulated bus: one 512-byte EEPROM chip kept in an image file, read
// and written in place so that the file always shows the chip's content.
#include "os/i2c.h"
#include "os/i2c_backend.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "os/os_paths.h"

namespace {

constexpr unsigned SIM_CHIP_SIZE = 512;
constexpr unsigned SIM_BLOCK_SIZE = 256;
constexpr unsigned SIM_FIRST_ADDRESS = 0x50; // block 0; 0x51 is block 1
constexpr unsigned SIM_NO_ADDRESS = 0;
constexpr const char *SIM_IMAGE_SUFFIX = ".eeprom";
constexpr const char *SIM_CONF_SUFFIX = ".conf";

struct SimChip {
    unsigned address = SIM_NO_ADDRESS;
    unsigned wordAddress[SIM_CHIP_SIZE / SIM_BLOCK_SIZE] = {0, 0};
};

std::mutex m_simLock;
std::map<int, SimChip> m_chips;
unsigned m_failTransfers = 0;
int m_writesLeft = -1;

// Consumes one injected fault. Called with m_simLock held.
bool injected_failure() {
    if (m_failTransfers == 0)
        return false;
    m_failTransfers--;
    errno = EIO;
    return true;
}

// The chip block addressed by the selected bus address, or null (no device
// answers: ENXIO, as the kernel reports a missing acknowledge).
SimChip *selected(int handle, unsigned *block) {
    auto it = m_chips.find(handle);
    if (it == m_chips.end()) {
        errno = EBADF;
        return nullptr;
    }
    unsigned address = it->second.address;
    if (address < SIM_FIRST_ADDRESS || address >= SIM_FIRST_ADDRESS + SIM_CHIP_SIZE / SIM_BLOCK_SIZE) {
        errno = ENXIO;
        return nullptr;
    }
    *block = address - SIM_FIRST_ADDRESS;
    return &it->second;
}

// A blank chip when the image is missing; a short image is completed with
// erased bytes so that every chip address exists.
int prepare_image(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = ENODEV;
        return -1;
    }
    const unsigned char erased = 0xFF;
    for (off_t pos = st.st_size; pos < static_cast<off_t>(SIM_CHIP_SIZE); pos++)
        if (pwrite(fd, &erased, 1, pos) != 1)
            return -1;
    return 0;
}

// Faults asked for in ROOT/dev/i2c-N.conf ("fail_transfers N",
// "truncate_writes N"), so a whole process can be run against a failing chip.
// Called with m_simLock held.
void read_conf_locked(const std::string &path) {
    FILE *f = fopen(path.c_str(), "r");
    if (f == nullptr)
        return;
    char key[32];
    long long v;
    while (fscanf(f, "%31s %lld", key, &v) == 2) {
        if (strcmp(key, "fail_transfers") == 0 && v >= 0)
            m_failTransfers = v > UINT32_MAX ? UINT32_MAX : static_cast<unsigned>(v);
        else if (strcmp(key, "truncate_writes") == 0)
            m_writesLeft = v < 0 ? -1 : (v > INT32_MAX ? INT32_MAX : static_cast<int>(v));
    }
    fclose(f);
}

int sim_open(const char *device) {
    if (device == nullptr) {
        errno = EINVAL;
        return -1;
    }
    std::string image = os_path(device) + SIM_IMAGE_SUFFIX;
    int fd = open(image.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    if (prepare_image(fd) != 0) {
        int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    std::lock_guard<std::mutex> lock(m_simLock);
    m_chips[fd] = SimChip{};
    read_conf_locked(os_path(device) + SIM_CONF_SUFFIX);
    return fd;
}

int sim_close(int handle) {
    {
        std::lock_guard<std::mutex> lock(m_simLock);
        if (m_chips.erase(handle) == 0) {
            errno = EBADF;
            return -1;
        }
    }
    return close(handle);
}

int sim_set_address(int handle, unsigned address) {
    std::lock_guard<std::mutex> lock(m_simLock);
    auto it = m_chips.find(handle);
    if (it == m_chips.end()) {
        errno = EBADF;
        return -1;
    }
    // Like the kernel, any 7-bit address may be selected; only a transfer
    // finds out whether something answers there.
    if (address > 0x7F) {
        errno = EINVAL;
        return -1;
    }
    it->second.address = address;
    return 0;
}

int sim_send_byte(int handle, uint8_t value) {
    std::lock_guard<std::mutex> lock(m_simLock);
    unsigned block;
    SimChip *chip = selected(handle, &block);
    if (chip == nullptr || injected_failure())
        return -1;
    chip->wordAddress[block] = value;
    return 0;
}

int sim_receive_byte(int handle) {
    std::lock_guard<std::mutex> lock(m_simLock);
    unsigned block;
    SimChip *chip = selected(handle, &block);
    if (chip == nullptr || injected_failure())
        return -1;
    unsigned char byte;
    if (pread(handle, &byte, 1, block * SIM_BLOCK_SIZE + chip->wordAddress[block]) != 1) {
        errno = EIO;
        return -1;
    }
    // The chip's address counter rolls over within its block.
    chip->wordAddress[block] = (chip->wordAddress[block] + 1) % SIM_BLOCK_SIZE;
    return byte;
}

int sim_write_byte_data(int handle, uint8_t command, uint8_t value) {
    std::lock_guard<std::mutex> lock(m_simLock);
    unsigned block;
    SimChip *chip = selected(handle, &block);
    if (chip == nullptr || injected_failure())
        return -1;
    if (m_writesLeft == 0) {
        errno = EIO;
        return -1;
    }
    if (pwrite(handle, &value, 1, block * SIM_BLOCK_SIZE + command) != 1) {
        errno = EIO;
        return -1;
    }
    if (m_writesLeft > 0)
        m_writesLeft--;
    chip->wordAddress[block] = (command + 1u) % SIM_BLOCK_SIZE;
    return 0;
}

} // namespace

const I2C_OPS i2c_sim_ops = {sim_open,      sim_close,        sim_set_address,
                             sim_send_byte, sim_receive_byte, sim_write_byte_data};

void i2c_sim_fail_transfers(unsigned count) {
    std::lock_guard<std::mutex> lock(m_simLock);
    m_failTransfers = count;
}

void i2c_sim_truncate_writes(int bytes) {
    std::lock_guard<std::mutex> lock(m_simLock);
    m_writesLeft = bytes < 0 ? -1 : bytes;
}
