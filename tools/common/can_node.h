#pragma once
// A plain node on a CAN interface, for the bus tools: a raw socket bound to
// the interface without configuring it (the interface is left as the
// system, or the display, set it up). Works on SocketCAN and on the
// simulator's virtual bus alike.

#include <string>

#include "os/canbus.h"

class CanNode {
  public:
    CanNode() = default;
    ~CanNode();
    CanNode(const CanNode &) = delete;
    CanNode &operator=(const CanNode &) = delete;

    // Binds to ifname ("can0"). 0, or -1 with the reason in error().
    int open(const std::string &ifname);
    void close();
    bool is_open() const { return m_fd >= 0; }

    // Whether other sockets of this host hear what this node sends (on by
    // default, as on SocketCAN). 0, or -1 with the reason in error().
    int set_loopback(bool on);

    // Sends one frame. 0, or -1 with the reason in error().
    int send(const CANBUS_FRAME_T &frame);
    // Reads one frame, waiting at most timeout_ms (0: only what is waiting,
    // negative: for ever). 1 read, 0 none in time, -1 failure.
    int receive(CANBUS_FRAME_T *frame, int timeout_ms);

    // The socket, to wait on several nodes at once with poll().
    int fd() const { return m_fd; }
    const std::string &ifname() const { return m_ifname; }
    const std::string &error() const { return m_error; }

  private:
    int fail(const char *what);
    int m_fd = -1;
    std::string m_ifname;
    std::string m_error;
};
