#pragma once
// The simulated panel of this test process: the keypad reader lives as long
// as the process, so it is started once, in a root of its own holding a
// touch panel (event0) and the keypad (event1), whose name only begins with
// "gpio-keys".

#include <cstdint>
#include <string>

class PanelKeys {
  public:
    // Starts the reader on first use and waits until it follows the keypad.
    static PanelKeys &get();

    void send(uint16_t type, uint16_t code, int32_t value) { send_to(m_keypad, type, code, value); }
    // A key event with its report, on the keypad or the touch panel.
    void key(uint16_t code, int32_t value) { key_to(m_keypad, code, value); }
    void touch_key(uint16_t code, int32_t value) { key_to(m_touch, code, value); }
    // Holds exactly the panel keys of mask (bit i = key index i) and waits
    // until the driver reports them.
    bool hold(int mask);
    // The reader runs on its own: true once keypad_read() gives want, false
    // after a generous bound.
    static bool mask_becomes(int want);
    const std::string &root() const { return m_root; }

  private:
    PanelKeys();
    static void send_to(int fd, uint16_t type, uint16_t code, int32_t value);
    static void key_to(int fd, uint16_t code, int32_t value);
    std::string m_root;
    int m_keypad = -1;
    int m_touch = -1;
};
