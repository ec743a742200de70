#pragma once
// The MCM's side of the bus, driven by the boat model: the periodic frames of
// the MCM and of the devices whose traffic it carries (motor controller,
// battery interface, charger, GPS), the answers to the display's requests,
// the progress of admin commands, and the fault, warning and history
// bitmaps. Time is given by the caller in milliseconds.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "boat_model.h"
#include "can_drv.h"

class McmNode {
  public:
    using Sender = std::function<void(const CAN_MSG_T &)>;

    McmNode(BoatModel &model, Sender send) : m_model(model), m_send(std::move(send)) {}

    // Sends every periodic frame that is due and the admin results whose
    // delay has passed.
    void tick(uint64_t now_ms);
    // Handles one frame from the display.
    void on_frame(const CAN_MSG_T &frame, uint64_t now_ms);

    // Devices that can be made to fall silent.
    bool mcm_silent = false;
    bool esc_silent = false;
    bool battery_silent = false;
    bool charger_silent = false;
    bool gps_silent = false;

    // Final result of the next admin commands (0 complete, 10 no USB drive,
    // other failed) and the time from the command to that result.
    uint8_t admin_result = 0;
    uint32_t admin_delay_ms = 3000;

    // Called when the display asks for a new copy of its program.
    std::function<void()> on_display_update_request;

    // The display's heartbeats: how many, and when the last arrived.
    uint32_t heartbeats = 0;
    uint64_t last_heartbeat_ms = 0;
    // Requests and commands received, one line each, for "status" and tests.
    std::vector<std::string> received_log;

    // The periodic frames; off, tick() sends only the admin results due.
    bool periodic = true;

    // Sends the history bitmaps of one kind at once.
    void send_history(bool errors);
    // Sends the active bitmaps at once.
    void send_active();
    // Sends the state frame of the model at once.
    void send_state();
    // Sends an admin status (action code, result) at once.
    void send_admin_status(uint16_t action, uint8_t result);

  private:
    struct Periodic {
        uint32_t period_ms;
        uint64_t next_ms;
        void (McmNode::*send)();
    };
    struct PendingAdmin {
        uint16_t action;
        uint64_t due_ms;
    };

    void send(uint32_t id, const uint8_t *data, uint8_t length);
    void send_indexed(uint16_t index, uint8_t sub, const uint8_t *values, uint8_t count);
    void send_bitmaps(uint32_t id, const std::set<uint32_t> &codes, std::set<uint32_t> &pages);
    void on_request(const CAN_MSG_T &frame);
    void on_admin(const CAN_MSG_T &frame, uint64_t now_ms);

    void send_esc_fast();
    void send_esc_slow();
    void send_torque();
    void send_battery();
    void send_charger();
    void send_gps();
    void send_mcm_slow();

    BoatModel &m_model;
    Sender m_send;
    std::vector<Periodic> m_periodic{
        {100, 0, &McmNode::send_state}, {100, 0, &McmNode::send_esc_fast},  {500, 0, &McmNode::send_esc_slow},
        {50, 0, &McmNode::send_torque}, {100, 0, &McmNode::send_battery},   {1000, 0, &McmNode::send_charger},
        {1000, 0, &McmNode::send_gps},  {1000, 0, &McmNode::send_mcm_slow},
    };
    std::vector<PendingAdmin> m_pending;
    // Pages ever sent per bitmap, so a page whose codes all cleared is sent
    // once more as all clear.
    std::set<uint32_t> m_error_pages{0}, m_warning_pages{0}, m_error_history_pages{0},
        m_warning_history_pages{0};
};
