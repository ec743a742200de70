#pragma once
// A small HTTP/1.1 server for the simulator's page, on the loopback
// interface only. One request per connection (every answer closes it), run
// from the caller's poll loop without threads. Requests are capped in size;
// the server never touches a file.

#include <cstdint>
#include <functional>
#include <map>
#include <poll.h>
#include <string>
#include <vector>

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
    static constexpr uint64_t IDLE_TIMEOUT_MS = 10000;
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
    // Sends part number seq to each stream of that name that has sent all it had
    // and has not had that part yet; a stream that is slow to read skips
    // parts rather than piling them up. make() is called once, only when
    // some stream takes the part.
    void push(const std::string &name, uint64_t seq, const std::function<std::string()> &make, uint64_t now_ms);

    // Parses a complete request head ("GET /x?a=1 HTTP/1.1\r\n...") into req.
    // 0, or the HTTP status to answer with (400, 405, 505).
    static int parse_head(const std::string &head, HttpRequest *req);
    // The response as it goes on the wire.
    static std::string serialize(const HttpResponse &resp);

  private:
    struct Connection {
        int fd;
        std::string in;
        std::string out;
        size_t sent = 0;
        uint64_t last_ms = 0;
        bool answered = false;
        std::string stream; // the path of an open stream
        uint64_t stream_seq = 0;
        uint64_t accepted_ms = 0;
    };
    void accept_new(uint64_t now_ms);
    void read_from(Connection &c, uint64_t now_ms);
    void write_to(Connection &c);
    void drain(Connection &c);
    void answer(Connection &c, const HttpResponse &resp, const std::string &path = "");

    Handler m_handler;
    int m_fd = -1;
    uint16_t m_port = 0;
    std::string m_error;
    std::vector<Connection> m_connections;
};

// The text of a status code ("OK", "Not Found").
const char *http_reason(int status);
