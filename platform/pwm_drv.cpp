/*
 * Turns a duty cycle into nanoseconds and writes it to the output's sysfs attribute. The first
 * call for an index prepares its channel, and a flag per index makes later calls skip that step.
 */
#include "pwm_drv.h"

#include "os/sysattr.h"
#include "sysfs_attribute.h"

#include <cstdio>

namespace {
const char *const kChipPath = "/sys/class/pwm/pwmchip0";

int m_isPwmInitialised[PWM_COUNT] = {0, 0, 0};

void prepare_channel(unsigned index) {
    char dir[96];
    char path[128];
    char value[16];
    snprintf(dir, sizeof dir, "%s/pwm%u", kChipPath, PWM_CHANNEL[index]);
    // An exported channel keeps the period and enable it already has.
    if (!sysattr_is_dir(dir)) {
        // The order matters: the kernel creates the channel's directory on export, and it refuses
        // to enable a channel whose period is still 0.
        snprintf(path, sizeof path, "%s/export", kChipPath);
        snprintf(value, sizeof value, "%u", PWM_CHANNEL[index]);
        write_attribute(path, value);
        snprintf(path, sizeof path, "%s/period", dir);
        snprintf(value, sizeof value, "%u", static_cast<unsigned>(PWM_PERIOD_NS[index]));
        write_attribute(path, value);
        snprintf(path, sizeof path, "%s/enable", dir);
        write_attribute(path, "1");
    }
    m_isPwmInitialised[index] = 1;
}
} // namespace

void pwm_set_dutycycle(unsigned index, unsigned dutycycle) {
    if (index >= PWM_COUNT)
        return;
    if (dutycycle > PWM_DUTY_MAX)
        dutycycle = PWM_DUTY_MAX;
    // Multiplied in 64 bits because 680000 * 10000 exceeds 32 bits. A duty of 2500 gives 170000
    // ns.
    uint64_t ns = static_cast<uint64_t>(PWM_PERIOD_NS[index]) * dutycycle / PWM_DUTY_MAX;
    if (!m_isPwmInitialised[index])
        prepare_channel(index);
    char path[128];
    char value[16];
    snprintf(path, sizeof path, "%s/pwm%u/duty_cycle", kChipPath, PWM_CHANNEL[index]);
    snprintf(value, sizeof value, "%u", static_cast<unsigned>(ns));
    write_attribute(path, value);
}
