// The simulator page's HTTP server (the library's parser under our caps,
// refusals and body handling) and its MCM command check, on anything a
// client may send: each input is one connection's bytes over loopback.
#include "fuzz_support.h"
#include "http_server.h"
#include "web_api.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

HttpServer &server() {
    static HttpServer *s = [] {
        auto *made = new HttpServer([](const HttpRequest &req) {
            page_command_refusal(req.body);
            return HttpResponse{200, "text/plain", req.body, {}};
        });
        if (made->listen(0) != 0)
            abort();
        return made;
    }();
    return *s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    HttpServer &http = server();
    static uint64_t now_ms = 0;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(http.port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    size_t sent = 0;
    bool ended = false;
    // The clock moves a second a turn, so the request deadline ends any
    // input that never completes a request.
    for (int turn = 0; turn < 200 && !ended; turn++, now_ms += 1000) {
        if (sent < size) {
            ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
            sent += n > 0 ? static_cast<size_t>(n) : 0;
        }
        std::vector<pollfd> fds;
        http.add_poll_fds(&fds);
        poll(fds.data(), fds.size(), 1);
        http.handle(fds, now_ms);
        char buf[4096];
        ssize_t n;
        while ((n = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) {
        }
        ended = n == 0 || (n < 0 && errno != EAGAIN);
    }
    close(fd);
    // The server lets the connection go before the next input.
    std::vector<pollfd> fds;
    http.add_poll_fds(&fds);
    http.handle(fds, now_ms);
    return 0;
}
