// The page's own checks, one function at a time: which MCM commands it may
// send, and how long a request may take to arrive.
#include <arpa/inet.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "http_server.h"
#include "web_api.h"

namespace {

TEST(PageChecks, commands_are_read_as_the_mcm_simulator_reads_them) {
    struct Case {
        const char *line;
        bool refused;
    } cases[] = {
        {"send-update /etc/hostname", true},
        {" send-update /etc/hostname", true},
        {"\tupdate-archive /etc/passwd", true},
        {" scenario /etc/passwd", true},
        {"update-archive\t/etc/passwd", true},
        {"  send-update\r", true},
        {"quit", true},
        {"  quit  ", true},
        {"state 2", false},
        {"  soc 40", false},
        {"# quit", false}, // a comment: the simulator runs nothing
        {"", false},
        {"send-updates /etc/hostname", false}, // not a command of the simulator
    };
    for (const Case &c : cases)
        EXPECT_EQ(!page_command_refusal(c.line).empty(), c.refused) << "'" << c.line << "'";
}

// Without waiting: more clients than the listen queue holds are let in
// only as the server takes them.
int connect_to(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int r = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    EXPECT_TRUE(r == 0 || errno == EINPROGRESS);
    return fd;
}

TEST(PageChecks, slow_requests_run_out_of_time_and_cannot_lock_the_page_out) {
    EXPECT_FALSE(HttpServer::request_overdue(1000, 1000 + HttpServer::REQUEST_TIMEOUT_MS - 1));
    EXPECT_TRUE(HttpServer::request_overdue(1000, 1000 + HttpServer::REQUEST_TIMEOUT_MS));

    int served = 0;
    HttpServer server([&](const HttpRequest &) {
        ++served;
        return HttpResponse{200, "text/plain", "ok\n", {}};
    });
    ASSERT_EQ(server.listen(0), 0) << server.error();
    uint64_t now = 0;
    auto turn = [&] {
        std::vector<pollfd> fds;
        server.add_poll_fds(&fds);
        poll(fds.data(), fds.size(), 0);
        server.handle(fds, now);
    };

    // Forty clients that trickle their heads, a byte a second (well within
    // the idle limit), more than the server takes at once; then a real
    // request, which waits behind them in the listen queue.
    std::vector<int> slow;
    for (int i = 0; i < 40; i++) {
        slow.push_back(connect_to(server.port()));
        if (i % 10 == 9)
            turn(); // within the listen queue's length
    }
    int fd = connect_to(server.port());
    const std::string req = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    bool sent = false;
    std::string answer;
    while (answer.find("ok\n") == std::string::npos && now < 4 * HttpServer::REQUEST_TIMEOUT_MS) {
        for (int s : slow)
            send(s, "G", 1, MSG_NOSIGNAL); // fails on one still in the queue, or dropped
        for (int i = 0; i < 20; i++) {
            if (!sent)
                sent = send(fd, req.data(), req.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(req.size());
            turn();
            char buf[512];
            ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0)
                answer.append(buf, size_t(n));
        }
        now += 1000;
    }
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_EQ(served, 1);
    EXPECT_LE(now, HttpServer::REQUEST_TIMEOUT_MS + 2000) << "the page was locked out for so long";

    // The slow ones were told why.
    char buf[256];
    ssize_t n = recv(slow[0], buf, sizeof buf - 1, MSG_DONTWAIT);
    ASSERT_GT(n, 0);
    buf[n] = '\0';
    EXPECT_EQ(std::string(buf).rfind("HTTP/1.1 408", 0), 0u) << buf;
    for (int s : slow)
        close(s);
    close(fd);
}

} // namespace
