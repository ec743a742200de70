#pragma once
// What the simulator's page asks of vexor-sim: the page itself, the screen,
// the keys, the MCM simulator's commands, the bus trace and the status of
// the processes. Requests must name this server as their host (so another
// site cannot reach it through its own name) and a POST from a browser must
// come from the page itself.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "bus_trace.h"
#include "http_server.h"
#include "supervisor.h"

class WebApi {
  public:
    // Longest MCM command line taken from the page.
    static constexpr size_t MAX_COMMAND = 200;

    WebApi(const Supervisor &supervisor, const BusTrace &trace, std::string root)
        : m_supervisor(supervisor), m_trace(trace), m_root(std::move(root)) {}

    // The port the server listens on, for the host check.
    void set_port(uint16_t port) { m_port = port; }
    HttpResponse handle(const HttpRequest &req, uint64_t now_ms);
    // Releases the keys of taps whose hold is over.
    void tick(uint64_t now_ms);
    // Told of every key and MCM command the page carried out, as a line of
    // a scenario ("key 3 tap", "state 2").
    std::function<void(const std::string &line, uint64_t now_ms)> on_control;

  private:
    bool host_allowed(const HttpRequest &req) const;
    HttpResponse screen() const;
    HttpResponse key(const HttpRequest &req, uint64_t now_ms);
    HttpResponse mcm(const HttpRequest &req, uint64_t now_ms);
    HttpResponse trace(const HttpRequest &req) const;
    HttpResponse status(uint64_t now_ms) const;

    struct PendingRelease {
        unsigned key;
        uint64_t at_ms;
    };
    const Supervisor &m_supervisor;
    const BusTrace &m_trace;
    std::string m_root;
    uint16_t m_port = 0;
    std::deque<PendingRelease> m_releases;
};
