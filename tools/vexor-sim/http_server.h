#pragma once
// The simulator page's HTTP/1.1 server: libmicrohttpd on the loopback
// interface only, run from the caller's poll loop without threads. One
// request per connection (every answer closes it); requests are capped in
// size and must arrive whole within a deadline of the caller's clock. The
// server never touches a file.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <poll.h>
#include <string>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

struct HttpRequest {
    std::string method;                        // "GET", "POST"
    std::string path;                          // without the query
    std::map<std::string, std::string> query;  // decoded parameters
    std::map<std::string, std::string> header; // names in lower case
    std::string body;
};

struct HttpResponse {
    int status = 200;
    std::string content_type = "text/plain; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers; // extra header lines
    // The body is the first part of an answer that goes on: the connection
    // stays open for push() (no Content-Length, ended by closing).
    bool stream = false;
    uint64_t stream_seq = 0; // the number of the part in body, for push()
    std::string stream_name = ""; // what push() calls the stream; "" is its path
};

class HttpServer {
  public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    // Largest request head and body accepted (431 and 413 beyond).
    static constexpr size_t MAX_HEAD = 8192;
    static constexpr size_t MAX_BODY = 4096;
    // Connections served at once; more wait in the listen queue.
    static constexpr size_t MAX_CONNECTIONS = 32;
    // A connection that sends or takes nothing for this long is dropped.
    static constexpr unsigned IDLE_TIMEOUT_S = 10;
    // A request must arrive whole (head and body) this soon after its
    // connection was taken, however it trickles in; else 408.
    static constexpr uint64_t REQUEST_TIMEOUT_MS = 5000;

    // True when a request still incomplete at now_ms, on a connection taken
    // at accepted_ms, has run out of time.
    static bool request_overdue(uint64_t accepted_ms, uint64_t now_ms);

    explicit HttpServer(Handler handler) : m_handler(std::move(handler)) {}
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Listens on 127.0.0.1:port (0 picks a free port). 0, or -1 with the
    // reason in error().
    int listen(uint16_t port);
    uint16_t port() const { return m_port; }
    const std::string &error() const { return m_error; }

    // The descriptors to poll, then the work for what poll() reported.
    void add_poll_fds(std::vector<pollfd> *fds) const;
    void handle(const std::vector<pollfd> &fds, uint64_t now_ms);

    // Open streams of a name (their path unless the answer named them).
    size_t streams(const std::string &name) const;
    // Sends part number seq to each stream of that name that has handed on
    // all it had and has not had that part yet; a stream that is slow to
    // read skips parts rather than piling them up. make() is called once,
    // only when some stream takes the part.
    void push(const std::string &name, uint64_t seq, const std::function<std::string()> &make, uint64_t now_ms);

  private:
    // A connection from its start, for the request deadline.
    struct Peer {
        MHD_Connection *connection;
        uint64_t accepted_ms;
        bool answered = false;
    };
    // A request while its head and body come in.
    struct Pending {
        HttpRequest req;
        bool done = false; // answered before its body was read
    };
    // An answer that goes on, part after part.
    struct Stream {
        HttpServer *server;
        MHD_Connection *connection;
        std::string name;
        uint64_t seq;
        std::string part;
        size_t given = 0; // bytes of part handed to the library
        bool suspended = false;
    };

    friend struct HttpServerCallbacks; // the library's callbacks, in http_server.cpp
    bool request(MHD_Connection *connection, const char *url, const char *method, const char *version,
                const char *upload, size_t *upload_size, Pending **pending);
    bool answer(MHD_Connection *connection, const HttpResponse &resp, const std::string &path);

    Handler m_handler;
    MHD_Daemon *m_daemon = nullptr;
    int m_poll_fd = -1;
    uint16_t m_port = 0;
    std::string m_error;
    uint64_t m_now_ms = 0;
    bool m_closing = false;
    std::list<Peer> m_peers;
    std::list<Stream> m_streams;
};
