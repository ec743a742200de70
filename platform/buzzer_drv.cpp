#include "buzzer_drv.h"

#include "pwm_drv.h"
#include "timer_drv.h"

#include <mutex>

namespace {
// Guards the state and the buzzer's PWM output, which the signal thread's
// timer callback drives as well.
std::mutex m_mutex;
int m_isMuted = 0;
int m_isBuzzerOn = 0;

void drive(int on) {
    pwm_set_dutycycle(PWM_INDEX_BUZZER, on ? BUZZER_DUTY_ON : 0);
    m_isBuzzerOn = on ? 1 : 0;
}

void buzzer_timed_off(void *) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_isMuted && m_isBuzzerOn)
        drive(0);
}
} // namespace

void buzzer_init(void) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_isBuzzerOn && !m_isMuted)
        drive(0);
    m_isMuted = 0;
}

void buzzer_out(int on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    int want = on ? 1 : 0;
    if (!m_isMuted && want != m_isBuzzerOn)
        drive(want);
}

void buzzer_out_timed(unsigned ms) {
    // Registered before taking the lock: the timer callback takes it too.
    // Without a timer to end it, a beep would never stop.
    if (!timer_register(buzzer_timed_off, nullptr, ms, 0))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_isMuted && !m_isBuzzerOn)
        drive(1);
}

void buzzer_mute(int muted) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (muted && m_isBuzzerOn)
        drive(0);
    m_isMuted = muted ? 1 : 0;
}

int buzzer_is_on(void) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_isBuzzerOn;
}

int buzzer_is_muted(void) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_isMuted;
}
