#include "os/sysattr_backend.h"

#include "os/os_paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const kPwmClass = "/sys/class/pwm/";
const char *const kPwmChip = "/sys/class/pwm/pwmchip0";
// Channels of the simulated chip, as "npwm" reports them.
constexpr int kPwmChannels = 8;
// The kernel reads at most one page of an attribute.
constexpr size_t kPageSize = 4096;

bool is_dir(const std::string &host_path) {
    struct stat st;
    return stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void put_default(const std::string &host_path, const char *text) {
    os_write_default_file(host_path, text, strlen(text));
}

// The chip's own files, which a fresh root lacks; no channel is exported.
// Only accesses under the PWM class come here: the CAN counters, read
// every frame, need no chip.
void prepare_pwm_chip(const char *path) {
    if (strncmp(path, kPwmClass, strlen(kPwmClass)) != 0)
        return;
    std::string chip = os_path(kPwmChip);
    struct stat st;
    if (stat((chip + "/npwm").c_str(), &st) == 0)
        return;
    if (os_mkdirs(chip) != 0)
        return;
    put_default(chip + "/export", "");
    put_default(chip + "/unexport", "");
    put_default(chip + "/npwm", std::to_string(kPwmChannels).append("\n").c_str());
}

// What the kernel does on a write to a chip's export file: the channel
// directory appears with its attributes.
void export_pwm_channel(const std::string &export_path, const char *value, size_t len) {
    std::string text(value, len);
    char *end = nullptr;
    long channel = strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || channel < 0 || channel >= kPwmChannels)
        return;
    std::string dir = export_path.substr(0, export_path.rfind('/')) + "/pwm" + std::to_string(channel);
    if (os_mkdirs(dir) != 0)
        return;
    put_default(dir + "/period", "0\n");
    put_default(dir + "/duty_cycle", "0\n");
    put_default(dir + "/enable", "0\n");
}

bool is_pwm_export(const char *path) {
    std::string p(path);
    std::string suffix = "/export";
    return p.compare(0, strlen(kPwmClass), kPwmClass) == 0 && p.size() > suffix.size() &&
           p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0;
}

SYSATTR_RESULT_T sim_write(const char *path, const char *value, size_t len) {
    prepare_pwm_chip(path);
    std::string host = os_path(path);
    // Like sysfs, a missing attribute is not created by writing it.
    int fd = open(host.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return SYSATTR_ERR_OPEN;
    size_t done = 0;
    while (done < len) {
        ssize_t n = write(fd, value + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    bool ok = close(fd) == 0 && done == len;
    if (!ok)
        return SYSATTR_ERR_IO;
    if (is_pwm_export(path))
        export_pwm_channel(host, value, len);
    return SYSATTR_OK;
}

SYSATTR_RESULT_T sim_read(const char *path, char *dst, size_t size) {
    prepare_pwm_chip(path);
    int fd = open(os_path(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return SYSATTR_ERR_OPEN;
    char page[kPageSize + 1];
    size_t used = 0;
    bool failed = false;
    while (used < kPageSize) {
        ssize_t n = read(fd, page + used, kPageSize - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = true;
        if (n <= 0)
            break;
        used += static_cast<size_t>(n);
    }
    close(fd);
    if (failed)
        return SYSATTR_ERR_IO;
    page[used] = '\0';
    size_t copy = used < size - 1 ? used : size - 1;
    memcpy(dst, page, copy);
    dst[copy] = '\0';
    return SYSATTR_OK;
}

int sim_is_dir(const char *path) {
    prepare_pwm_chip(path);
    return is_dir(os_path(path)) ? 1 : 0;
}

} // namespace

const SYSATTR_OPS_T sysattr_sim_ops = {sim_write, sim_read, sim_is_dir};
