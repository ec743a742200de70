#pragma once
// What the simulator's page asks of vexor-sim: the page itself, the screen,
// the keys, the MCM simulator's commands, the bus trace and the status of
// the processes. Requests must name this server as their host (so another
// site cannot reach it through its own name) and a POST from a browser must
// come from the page itself.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bus_trace.h"
#include "fb_snapshot.h"
#include "http_server.h"
#include "supervisor.h"

// Why the page may not send this MCM command line (a command that names a
// file of this machine, or one that ends the simulator), or empty.
std::string page_command_refusal(const std::string &line);

class WebApi {
  public:
    // Longest MCM command line taken from the page.
    static constexpr size_t MAX_COMMAND = 200;

    WebApi(const Supervisor &supervisor, const BusTrace &trace, std::string root)
        : m_supervisor(supervisor), m_trace(trace), m_root(std::move(root)),
          m_buzzer_path(m_root + "/sys/class/pwm/pwmchip0/pwm0/duty_cycle"), m_screen_watch(fb_snapshot_watch()) {}
    ~WebApi();
    WebApi(const WebApi &) = delete;
    WebApi &operator=(const WebApi &) = delete;

    // The folder of the golden screenshots the page shows as a gallery.
    void set_gallery(std::string dir) { m_gallery = std::move(dir); }
    static constexpr size_t MAX_GOLDEN = 1 << 20;
    // The port the server listens on, for the host check.
    void set_port(uint16_t port) { m_port = port; }
    HttpResponse handle(const HttpRequest &req, uint64_t now_ms);
    // Releases the keys of taps whose hold is over.
    void tick(uint64_t now_ms);
    // Sends the screen to its streams when it has changed: at once when the
    // display has shown a page, else looking at most once a FRAME_MS.
    void feed_streams(HttpServer *server, uint64_t now_ms);
    static constexpr uint64_t FRAME_MS = 10;
    // What to poll for the display's pages while the screen streams.
    void add_poll_fds(const HttpServer &server, std::vector<pollfd> *fds) const;
    // Whether any screen stream is open, for the loop to wake often enough.
    bool streaming(const HttpServer &server) const {
        return server.streams(SCREEN_STREAM) > 0 || !m_fixed.empty();
    }
    static constexpr unsigned MAX_FPS = 50;
    static constexpr const char *SCREEN_STREAM = "/screen.stream";
    // Told of every key and MCM command the page carried out, as a line of
    // a scenario ("key 3 tap", "state 2").
    std::function<void(const std::string &line, uint64_t now_ms)> on_control;

  private:
    bool host_allowed(const HttpRequest &req) const;
    HttpResponse screen() const;
    HttpResponse screen_stream(const HttpRequest &req);
    // The display's object tree; the loop waits this long for it at most.
    HttpResponse ui_tree() const;
    static constexpr int UI_DUMP_TIMEOUT_MS = 300;
    HttpResponse key(const HttpRequest &req, uint64_t now_ms);
    HttpResponse mcm(const HttpRequest &req, uint64_t now_ms);
    HttpResponse trace(const HttpRequest &req) const;
    HttpResponse status(uint64_t now_ms) const;
    // A process's console from a byte offset of its log file.
    HttpResponse log(const HttpRequest &req) const;
    HttpResponse goldens() const;
    HttpResponse golden(const HttpRequest &req) const;
    static constexpr size_t MAX_LOG_READ = 65536;

    struct PendingRelease {
        unsigned key;
        uint64_t at_ms;
    };
    const Supervisor &m_supervisor;
    const BusTrace &m_trace;
    std::string m_root;
    uint16_t m_port = 0;
    std::deque<PendingRelease> m_releases;
    std::vector<uint16_t> m_frame;   // the last screen the streams were sent
    uint64_t m_frame_seq = 0;
    std::string m_buzzer_path;
    std::string m_gallery;
    bool m_buzzer_on = false;
    uint64_t m_buzzer_sounds = 0; // times it started sounding
    uint64_t m_next_frame_ms = 0;
    int m_screen_watch = -1; // readable when the display shows a page
    // Streams asked for a fixed number of frames a second (?fps=N), changed
    // or not, as a recorder wants them: by rate, the next part and when it is due.
    struct FixedRate {
        uint64_t seq = 0;
        uint64_t due_ms = 0;
    };
    std::map<unsigned, FixedRate> m_fixed;
};
