/*
 * Answers page requests and feeds long-running streams from a loop the caller drives. MHD_run() in
 * handle() makes the library call back through HttpServerCallbacks: connection() tracks peers,
 * request() gathers head and body in a Pending and then runs the handler, and answer() queues the
 * result. A streaming answer stays in m_streams, where stream_read() hands out its part and
 * suspends the connection until push() brings another. The callbacks run in the caller's thread,
 * so the lists need no lock; listen() has to succeed before handle() does any work.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr const char *TEXT = "text/plain; charset=utf-8";
// What the library may use per connection: the request head (capped lower,
// by MAX_HEAD) and the buffer a stream's parts go out through.
constexpr size_t CONNECTION_MEMORY = 64 * 1024;
constexpr size_t STREAM_BLOCK = 32 * 1024;

std::string lower(const char *s) {
    std::string out = s ? s : "";
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Collects headers or query parameters; a later one of a name wins.
MHD_Result collect(void *cls, MHD_ValueKind kind, const char *key, const char *value) {
    // Header names are case-insensitive, so they are stored in lower case for lookup; query names
    // keep their case. A parameter without a value is stored as an empty string.
    auto *into = static_cast<std::map<std::string, std::string> *>(cls);
    (*into)[kind == MHD_HEADER_KIND ? lower(key) : std::string(key)] = value ? value : "";
    return MHD_YES;
}

// collect() keeps one value per name, which would hide a repeated length, so the occurrences are
// counted separately.
MHD_Result count_lengths(void *cls, MHD_ValueKind, const char *key, const char *) {
    *static_cast<int *>(cls) += lower(key) == "content-length";
    return MHD_YES;
}

bool loopback(const sockaddr *addr) {
    if (addr == nullptr || addr->sa_family != AF_INET)
        return false;
    return (ntohl(reinterpret_cast<const sockaddr_in *>(addr)->sin_addr.s_addr) >> 24) == 127;
}

} // namespace

// The library's callbacks, with its own signatures.
struct HttpServerCallbacks {
    static MHD_Result accept(void *, const sockaddr *addr, socklen_t) {
        // Bound to loopback already; a peer from elsewhere is refused all the same.
        return loopback(addr) ? MHD_YES : MHD_NO;
    }
    static MHD_Result request(void *cls, MHD_Connection *connection, const char *url, const char *method,
                              const char *version, const char *upload, size_t *upload_size, void **pending) {
        auto **p = reinterpret_cast<HttpServer::Pending **>(pending);
        return static_cast<HttpServer *>(cls)->request(connection, url, method, version, upload, upload_size, p)
                   ? MHD_YES
                   : MHD_NO;
    }
    static void completed(void *, MHD_Connection *, void **pending, MHD_RequestTerminationCode) {
        // The library calls this when a request ends, however it ended, so the Pending made by
        // request() is freed here. Deleting null does nothing.
        delete static_cast<HttpServer::Pending *>(*pending);
        *pending = nullptr;
    }
    static void connection(void *cls, MHD_Connection *connection, void **peer, MHD_ConnectionNotificationCode what) {
        auto *self = static_cast<HttpServer *>(cls);
        if (what == MHD_CONNECTION_NOTIFY_STARTED) {
            // A std::list never moves its elements, so this address can serve as the library's
            // socket context until the connection closes.
            self->m_peers.push_back({connection, self->m_now_ms});
            *peer = &self->m_peers.back();
            return;
        }
        for (auto it = self->m_peers.begin(); it != self->m_peers.end(); ++it)
            if (&*it == *peer) {
                self->m_peers.erase(it);
                break;
            }
        *peer = nullptr;
    }
    static ssize_t stream_read(void *cls, uint64_t, char *buf, size_t max) {
        auto *s = static_cast<HttpServer::Stream *>(cls);
        if (s->server->m_closing)
            return MHD_CONTENT_READER_END_OF_STREAM;
        // A part larger than max goes out over several calls: 70000 bytes with a max of 32768 move
        // given to 32768, 65536 and then 70000.
        if (s->given < s->part.size()) {
            const size_t n = std::min(max, s->part.size() - s->given);
            memcpy(buf, s->part.data() + s->given, n);
            s->given += n;
            return static_cast<ssize_t>(n);
        }
        // Nothing new: the connection waits, without being polled, for push().
        MHD_suspend_connection(s->connection);
        s->suspended = true;
        return 0;
    }
    // Runs when the library lets go of the response. Erasing by address leaves the pointers to the
    // other streams valid.
    static void stream_free(void *cls) {
        auto *s = static_cast<HttpServer::Stream *>(cls);
        std::list<HttpServer::Stream> &all = s->server->m_streams;
        for (auto it = all.begin(); it != all.end(); ++it)
            if (&*it == s) {
                all.erase(it);
                return;
            }
    }
};

HttpServer::~HttpServer() {
    if (m_daemon == nullptr)
        return;
    // The library must not be stopped with connections suspended.
    m_closing = true;
    // m_closing is set first so that the resumed streams report their end in the MHD_run() below
    // instead of suspending themselves again.
    for (Stream &s : m_streams)
        if (s.suspended) {
            s.suspended = false;
            MHD_resume_connection(s.connection);
        }
    MHD_run(m_daemon);
    MHD_stop_daemon(m_daemon);
}

// The limit itself counts as overdue: a connection taken at 1000 is still in time at 5999 and
// overdue at 6000.
bool HttpServer::request_overdue(uint64_t accepted_ms, uint64_t now_ms) {
    return now_ms - accepted_ms >= REQUEST_TIMEOUT_MS;
}

int HttpServer::listen(uint16_t port) {
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Cleared so that an error left by some earlier call is not reported as the reason below.
    errno = 0;
    // No threading flag is given, so the library works only when MHD_run() is called. The options
    // travel through a variable argument list, so each value must have exactly the type the
    // library reads; hence the cast and the unsigned literals.
    m_daemon = MHD_start_daemon(
        MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME, port, &HttpServerCallbacks::accept, this,
        &HttpServerCallbacks::request, this, MHD_OPTION_SOCK_ADDR, &addr, MHD_OPTION_LISTENING_ADDRESS_REUSE, 1u,
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(MAX_CONNECTIONS), MHD_OPTION_LISTEN_BACKLOG_SIZE, 16u,
        MHD_OPTION_CONNECTION_TIMEOUT, IDLE_TIMEOUT_S, MHD_OPTION_CONNECTION_MEMORY_LIMIT, CONNECTION_MEMORY,
        MHD_OPTION_NOTIFY_CONNECTION, &HttpServerCallbacks::connection, this, MHD_OPTION_NOTIFY_COMPLETED,
        &HttpServerCallbacks::completed, this, MHD_OPTION_END);
    // With port 0 the system chooses, so the real port is asked back from the library.
    const MHD_DaemonInfo *bound = m_daemon ? MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT) : nullptr;
    const MHD_DaemonInfo *poll_fd = m_daemon ? MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_EPOLL_FD) : nullptr;
    if (bound == nullptr || poll_fd == nullptr) {
        m_error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                  (errno ? strerror(errno) : "the HTTP library refused");
        if (m_daemon)
            MHD_stop_daemon(m_daemon);
        m_daemon = nullptr;
        return -1;
    }
    m_port = bound->port;
    m_poll_fd = poll_fd->epoll_fd;
    return 0;
}

void HttpServer::add_poll_fds(std::vector<pollfd> *fds) const {
    // One epoll descriptor stands for the listening socket and the connections, so nothing else
    // has to be polled.
    if (m_poll_fd >= 0)
        fds->push_back({m_poll_fd, POLLIN, 0});
}

void HttpServer::handle(const std::vector<pollfd> &, uint64_t now_ms) {
    if (m_daemon == nullptr)
        return;
    // Set before MHD_run(), so that connections accepted there start their deadline at this turn's
    // time.
    m_now_ms = now_ms;
    // Slow senders each hold a place: without a deadline a few dozen that
    // trickle a byte now and then keep everyone else out. Nothing has been
    // answered on such a connection, so the answer goes out first; the
    // library then sees its end and lets it go.
    for (Peer &p : m_peers) {
        if (p.answered || !request_overdue(p.accepted_ms, now_ms))
            continue;
        // Marked before sending, so a later turn does not send a second 408 while the library
        // still holds the connection.
        p.answered = true;
        const MHD_ConnectionInfo *info = MHD_get_connection_info(p.connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (info == nullptr)
            continue;
        // Written straight to the socket, past the library, so the length is fixed by hand: the
        // text with its line end has 17 bytes and must change together with that number. The send
        // does not block, so a full socket cannot stall the loop.
        static const char TOO_SLOW[] = "HTTP/1.1 408 Request Timeout\r\nContent-Type: text/plain; charset=utf-8\r\n"
                                       "Content-Length: 17\r\nConnection: close\r\n\r\nrequest too slow\n";
        (void)!send(info->connect_fd, TOO_SLOW, sizeof TOO_SLOW - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        shutdown(info->connect_fd, SHUT_RDWR);
    }
    MHD_run(m_daemon);
}

// Called several times per request: first with the head, then with each piece of the body, and at
// last with no data, which is when the handler runs. *pending is null only on the first call and
// carries the state to the later ones. Returning false makes the library drop the connection.
bool HttpServer::request(MHD_Connection *connection, const char *url, const char *method, const char *version,
                        const char *upload, size_t *upload_size, Pending **pending) {
    (void)upload;
    // Marking the request as done makes later calls discard its body instead of running the
    // handler.
    auto refuse = [&](int status, const std::string &why) {
        (*pending)->done = true;
        return answer(connection, {status, TEXT, why, {}}, "");
    };
    if (*pending == nullptr) {
        // The head is in: what is refused is refused before any body is read.
        *pending = new Pending;
        HttpRequest &req = (*pending)->req;
        req.method = method;
        req.path = url;
        MHD_get_connection_values(connection, MHD_HEADER_KIND, collect, &req.header);
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, collect, &req.query);
        // Estimates the size of the head from its parsed pieces. For "GET / HTTP/1.1" that is 3 +
        // 1 + 8 + 4 = 16, the 4 being two spaces and the line end; each header adds 4 for its
        // colon, space and line end.
        size_t head = req.method.size() + req.path.size() + strlen(version) + 4;
        for (const auto &[k, v] : req.header)
            head += k.size() + v.size() + 4;
        for (const auto &[k, v] : req.query)
            head += k.size() + v.size() + 2;
        if (head > MAX_HEAD)
            return refuse(431, "request head too large\n");
        if (req.method != "GET" && req.method != "POST")
            return refuse(405, "Method Not Allowed\n");
        if (strcmp(version, MHD_HTTP_VERSION_1_1) == 0 && !req.header.count("host"))
            return refuse(400, "Bad Request\n");
        // A body sent this way declares no length, so its size could not be judged before it
        // arrives.
        if (req.header.count("transfer-encoding"))
            return refuse(411, "send a Content-Length\n");
        // A repeated length could make two readers see two different bodies.
        int lengths = 0;
        MHD_get_connection_values(connection, MHD_HEADER_KIND, count_lengths, &lengths);
        if (lengths > 1)
            return refuse(400, "bad Content-Length\n");
        auto cl = req.header.find("content-length");
        if (cl != req.header.end()) {
            const std::string &v = cl->second;
            // At most nine digits keep the value within what std::stoul() can return, so it cannot
            // throw. Signs and spaces are refused too. After that 4096 passes and 4097 gets 413.
            if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos)
                return refuse(400, "bad Content-Length\n");
            if (std::stoul(v) > MAX_BODY)
                return refuse(413, "request body too large\n");
        }
        return true;
    }
    Pending &p = **pending;
    if (p.done) {
        *upload_size = 0; // the rest of a refused request is not kept
        return true;
    }
    if (*upload_size > 0) {
        // Checks the bytes that really arrive before they are stored, so the body never grows
        // beyond MAX_BODY.
        if (p.req.body.size() + *upload_size > MAX_BODY)
            return false;
        p.req.body.append(upload, *upload_size);
        *upload_size = 0;
        return true;
    }
    p.done = true;
    return answer(connection, m_handler(p.req), p.req.path);
}

bool HttpServer::answer(MHD_Connection *connection, const HttpResponse &resp, const std::string &path) {
    MHD_Response *r = nullptr;
    if (resp.stream && resp.status == 200) {
        const std::string name = !resp.stream_name.empty() ? resp.stream_name : path.empty() ? "/" : path;
        // The library keeps a pointer to this element, which is why the streams live in a list and
        // not in a vector.
        m_streams.push_back({this, connection, name, resp.stream_seq, resp.body});
        Stream *s = &m_streams.back();
        r = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, STREAM_BLOCK, &HttpServerCallbacks::stream_read, s,
                                              &HttpServerCallbacks::stream_free);
        if (r == nullptr) {
            // No response took over the stream, so stream_free() will not run and the entry is
            // removed here.
            m_streams.pop_back();
            return false;
        }
        // Parts go out as they are, not in chunks, until the connection closes.
        MHD_set_response_options(r, MHD_RF_HTTP_1_0_COMPATIBLE_STRICT, MHD_RO_END);
    } else {
        // The library may still be sending after resp is gone, so it gets its own copy of the
        // body.
        r = MHD_create_response_from_buffer(resp.body.size(), const_cast<char *>(resp.body.data()),
                                            MHD_RESPMEM_MUST_COPY);
        if (r == nullptr)
            return false;
    }
    MHD_add_response_header(r, "Content-Type", resp.content_type.c_str());
    MHD_add_response_header(r, "Cache-Control", "no-store");
    MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
    for (const auto &[name, value] : resp.headers)
        MHD_add_response_header(r, name.c_str(), value.c_str());
    MHD_add_response_header(r, "Connection", "close");
    const bool queued = MHD_queue_response(connection, static_cast<unsigned>(resp.status), r) == MHD_YES;
    // Gives up our reference only; a queued response lives on in the library. If queuing failed,
    // this frees it and, for a stream, runs stream_free().
    MHD_destroy_response(r);
    // Takes the connection off the request deadline; otherwise handle() would cut an open stream
    // after 5 seconds.
    if (const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT))
        if (info->socket_context)
            static_cast<Peer *>(info->socket_context)->answered = true;
    return queued;
}

size_t HttpServer::streams(const std::string &name) const {
    size_t n = 0;
    for (const Stream &s : m_streams)
        n += s.name == name;
    return n;
}

void HttpServer::push(const std::string &name, uint64_t seq, const std::function<std::string()> &make,
                      uint64_t now_ms) {
    std::string part;
    bool made = false;
    for (Stream &s : m_streams) {
        // A stream still sending part 5 when 6 is pushed misses 6 and can take 7 next. Numbers
        // have to rise, as one not above the stream's last is ignored.
        if (s.name != name || s.seq >= seq || s.given < s.part.size())
            continue;
        if (!made) {
            part = make();
            made = true;
        }
        s.part = part;
        s.given = 0;
        s.seq = seq;
        // Only a suspended connection is resumed. One that is still active finds the new part when
        // the library next calls stream_read().
        if (s.suspended) {
            s.suspended = false;
            MHD_resume_connection(s.connection);
        }
    }
    // A resumed connection wakes the poll descriptor: its part goes out at
    // the loop's next turn, outside whatever called push().
    m_now_ms = now_ms;
}
