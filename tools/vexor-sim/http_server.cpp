#include "http_server.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string lower(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string &s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Percent-decoding of a query part; false for a broken escape.
bool url_decode(const std::string &in, std::string *out) {
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '+') {
            *out += ' ';
        } else if (in[i] == '%') {
            if (i + 2 >= in.size())
                return false;
            int hi = hex_digit(in[i + 1]), lo = hex_digit(in[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            *out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            *out += in[i];
        }
    }
    return true;
}

} // namespace

const char *http_reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Unknown";
    }
}

HttpServer::~HttpServer() {
    for (const Connection &c : m_connections)
        close(c.fd);
    if (m_fd >= 0)
        close(m_fd);
}

int HttpServer::listen(uint16_t port) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        m_error = std::string("cannot open a socket: ") + strerror(errno);
        return -1;
    }
    int one = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(m_fd, 16) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        m_error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + strerror(errno);
        close(m_fd);
        m_fd = -1;
        return -1;
    }
    m_port = ntohs(addr.sin_port);
    return 0;
}

void HttpServer::add_poll_fds(std::vector<pollfd> *fds) const {
    if (m_fd >= 0 && m_connections.size() < MAX_CONNECTIONS)
        fds->push_back({m_fd, POLLIN, 0});
    for (const Connection &c : m_connections)
        fds->push_back({c.fd, static_cast<short>(c.answered && c.sent < c.out.size() ? POLLOUT : POLLIN), 0});
}

void HttpServer::handle(const std::vector<pollfd> &fds, uint64_t now_ms) {
    for (const pollfd &p : fds) {
        if (p.revents == 0)
            continue;
        if (p.fd == m_fd) {
            accept_new(now_ms);
            continue;
        }
        for (Connection &c : m_connections) {
            if (c.fd != p.fd)
                continue;
            if (c.answered && c.sent < c.out.size()) {
                c.last_ms = now_ms;
                write_to(c);
            } else if (c.answered) {
                drain(c);
            } else
                read_from(c, now_ms);
            break;
        }
    }
    for (size_t i = 0; i < m_connections.size();) {
        Connection &c = m_connections[i];
        // Slow senders each hold a place: without a deadline a few dozen
        // that trickle a byte now and then keep everyone else out.
        if (c.fd >= 0 && !c.answered && request_overdue(c.accepted_ms, now_ms))
            answer(c, {408, "text/plain; charset=utf-8", "request too slow\n", {}});
        const bool drained = c.answered && c.sent == c.out.size();
        bool done = c.fd < 0 || (drained && c.stream.empty());
        // A client that stops sending, or stops reading its answer, gives
        // up its place; a stream waiting for its next part is not idle.
        if (!done && !(drained && !c.stream.empty()) && now_ms - c.last_ms > IDLE_TIMEOUT_MS)
            done = true;
        if (done) {
            if (c.fd >= 0)
                close(c.fd);
            m_connections.erase(m_connections.begin() + static_cast<long>(i));
            continue;
        }
        ++i;
    }
}

bool HttpServer::request_overdue(uint64_t accepted_ms, uint64_t now_ms) {
    return now_ms - accepted_ms >= REQUEST_TIMEOUT_MS;
}

void HttpServer::accept_new(uint64_t now_ms) {
    for (;;) {
        sockaddr_in peer = {};
        socklen_t len = sizeof peer;
        int fd = accept4(m_fd, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        // Bound to loopback already; a peer from elsewhere is refused all the same.
        if (peer.sin_family != AF_INET || (ntohl(peer.sin_addr.s_addr) >> 24) != 127 ||
            m_connections.size() >= MAX_CONNECTIONS) {
            close(fd);
            continue;
        }
        m_connections.push_back({fd, "", "", 0, now_ms, false, "", 0, now_ms});
    }
}

void HttpServer::read_from(Connection &c, uint64_t now_ms) {
    char buf[4096];
    ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n <= 0) {
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            close(c.fd);
            c.fd = -1;
        }
        return;
    }
    c.last_ms = now_ms;
    c.in.append(buf, static_cast<size_t>(n));
    size_t head_end = c.in.find("\r\n\r\n");
    if (head_end == std::string::npos) {
        if (c.in.size() > MAX_HEAD)
            answer(c, {431, "text/plain; charset=utf-8", "request head too large\n", {}});
        return;
    }
    if (head_end + 4 > MAX_HEAD) {
        answer(c, {431, "text/plain; charset=utf-8", "request head too large\n", {}});
        return;
    }
    HttpRequest req;
    int status = parse_head(c.in.substr(0, head_end + 2), &req);
    if (status != 0) {
        answer(c, {status, "text/plain; charset=utf-8", std::string(http_reason(status)) + "\n", {}});
        return;
    }
    size_t length = 0;
    auto cl = req.header.find("content-length");
    if (req.header.count("transfer-encoding")) {
        answer(c, {411, "text/plain; charset=utf-8", "send a Content-Length\n", {}});
        return;
    }
    if (cl != req.header.end()) {
        const std::string &v = cl->second;
        if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos) {
            answer(c, {400, "text/plain; charset=utf-8", "bad Content-Length\n", {}});
            return;
        }
        length = std::stoul(v);
    }
    if (length > MAX_BODY) {
        answer(c, {413, "text/plain; charset=utf-8", "request body too large\n", {}});
        return;
    }
    if (c.in.size() < head_end + 4 + length)
        return; // the rest of the body is still on its way
    req.body = c.in.substr(head_end + 4, length);
    answer(c, m_handler(req), req.path);
}

void HttpServer::answer(Connection &c, const HttpResponse &resp, const std::string &path) {
    c.out = serialize(resp);
    c.sent = 0;
    c.answered = true;
    c.in.clear();
    if (resp.stream && resp.status == 200) {
        c.stream = !resp.stream_name.empty() ? resp.stream_name : path.empty() ? "/" : path;
        c.stream_seq = resp.stream_seq;
    }
    write_to(c);
}

// What a stream's client sends is not read as a request; its end closes the
// stream.
void HttpServer::drain(Connection &c) {
    char buf[1024];
    ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        close(c.fd);
        c.fd = -1;
    }
}

size_t HttpServer::streams(const std::string &name) const {
    size_t n = 0;
    for (const Connection &c : m_connections)
        n += c.fd >= 0 && c.stream == name;
    return n;
}

void HttpServer::push(const std::string &name, uint64_t seq, const std::function<std::string()> &make,
                      uint64_t now_ms) {
    std::string part;
    bool made = false;
    for (Connection &c : m_connections) {
        if (c.fd < 0 || c.stream != name || c.stream_seq >= seq || c.sent < c.out.size())
            continue;
        if (!made) {
            part = make();
            made = true;
        }
        c.out = part;
        c.sent = 0;
        c.stream_seq = seq;
        c.last_ms = now_ms;
        write_to(c);
    }
}

void HttpServer::write_to(Connection &c) {
    while (c.sent < c.out.size()) {
        ssize_t n = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno != EAGAIN && errno != EINTR) {
                close(c.fd);
                c.fd = -1;
            }
            return;
        }
        c.sent += static_cast<size_t>(n);
    }
    // Nothing more will be read: the client sees the end of the answer.
    if (c.stream.empty())
        shutdown(c.fd, SHUT_WR);
}

int HttpServer::parse_head(const std::string &head, HttpRequest *req) {
    size_t eol = head.find("\r\n");
    if (eol == std::string::npos)
        return 400;
    const std::string line = head.substr(0, eol);
    size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
    if (sp1 == std::string::npos || sp2 == sp1)
        return 400;
    req->method = line.substr(0, sp1);
    std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string version = line.substr(sp2 + 1);
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return version.rfind("HTTP/", 0) == 0 ? 505 : 400;
    if (req->method != "GET" && req->method != "POST")
        return 405;
    if (target.empty() || target[0] != '/')
        return 400;
    size_t q = target.find('?');
    req->path = target.substr(0, q);
    if (q != std::string::npos) {
        std::string rest = target.substr(q + 1);
        size_t start = 0;
        while (start <= rest.size()) {
            size_t amp = rest.find('&', start);
            std::string part = rest.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
            if (!part.empty()) {
                size_t eq = part.find('=');
                std::string key, value;
                if (!url_decode(part.substr(0, eq), &key) ||
                    !url_decode(eq == std::string::npos ? "" : part.substr(eq + 1), &value))
                    return 400;
                req->query[key] = value;
            }
            if (amp == std::string::npos)
                break;
            start = amp + 1;
        }
    }
    for (size_t at = eol + 2; at < head.size();) {
        size_t end = head.find("\r\n", at);
        if (end == std::string::npos)
            end = head.size();
        std::string h = head.substr(at, end - at);
        at = end + 2;
        if (h.empty())
            continue;
        size_t colon = h.find(':');
        if (colon == std::string::npos || colon == 0)
            return 400;
        std::string name = lower(h.substr(0, colon));
        if (name.find_first_of(" \t") != std::string::npos)
            return 400;
        // A repeated length could make two readers see two different bodies.
        if (name == "content-length" && req->header.count(name))
            return 400;
        req->header[name] = trim(h.substr(colon + 1));
    }
    if (version == "HTTP/1.1" && !req->header.count("host"))
        return 400;
    return 0;
}

std::string HttpServer::serialize(const HttpResponse &resp) {
    std::string out = "HTTP/1.1 " + std::to_string(resp.status) + " " + http_reason(resp.status) + "\r\n";
    out += "Content-Type: " + resp.content_type + "\r\n";
    if (!resp.stream)
        out += "Content-Length: " + std::to_string(resp.body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\n";
    out += "X-Content-Type-Options: nosniff\r\n";
    for (const auto &[name, value] : resp.headers)
        out += name + ": " + value + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += resp.body;
    return out;
}
