#pragma once
// The display-update stream inside the simulator's loop: one line in flight,
// sent again after the answer timeout, resent from the display's expected
// line when it asks, while the periodic traffic goes on.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "can_drv.h"
#include "can_update_sender.h"

class UpdateStream {
  public:
    using Sender = std::function<void(const CAN_MSG_T &)>;
    explicit UpdateStream(Sender send) : m_send(std::move(send)) {}

    // Signs every archive from now on with this PEM private key; false when
    // it is none.
    bool set_sign_key(const std::string &pem);

    // Reads the archive (signing it when a key is set) and starts streaming
    // it; an error text, or empty.
    std::string start(const std::string &path, uint64_t now_ms);
    bool active() const { return m_sender != nullptr; }

    // Takes a frame from the display.
    void on_frame(const CAN_MSG_T &frame, uint64_t now_ms);
    // Sends the frame in flight when it is new or its answer is overdue.
    void tick(uint64_t now_ms);

    // Called once when a stream ends: the display's installation result (0
    // to 3), or -1 with the reason.
    std::function<void(int result, const std::string &error)> on_finished;

  private:
    void finish(int result, std::string error);

    Sender m_send;
    std::string m_signKey;
    std::unique_ptr<UpdateSender> m_sender;
    bool m_due = false;
    uint64_t m_sent_ms = 0;
    int m_retries = 0;
};
