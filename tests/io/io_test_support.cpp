/*
 * Gives the IO tests a far end for a serial port: either a pseudo-terminal held in the test
 * process or a simulator run as a child. Both appear as a ttySP link under the simulator root, so
 * that root must be selected before either is built. A failed start is not thrown but left for
 * ok() or ready() to report.
 */
#include "io_test_support.h"

#include "display_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "os/os_paths.h"

namespace io_test {

namespace {
void nap_ms(int ms) {
    timespec ts{0, ms * 1000000L};
    nanosleep(&ts, nullptr);
}
} // namespace

PtyPeer::PtyPeer(unsigned port) {
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        return;
    m_slaveName = ptsname(m_master);
    // Holding the device side keeps the line up between the driver's opens.
    m_slave = open(m_slaveName.c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    tcgetattr(m_slave, &tio);
    // Raw mode stops the terminal from echoing the test's bytes back to read_all() and from
    // turning CR into NL.
    cfmakeraw(&tio);
    tcsetattr(m_slave, TCSANOW, &tio);
    // With the master non-blocking, read_all() ends when nothing is left instead of hanging.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    os_mkdirs(os_path("/dev"));
    m_link = os_path("/dev/ttySP" + std::to_string(port));
    unlink(m_link.c_str());
    if (symlink(m_slaveName.c_str(), m_link.c_str()) != 0) {
        close(m_master);
        m_master = -1;
    }
}

PtyPeer::~PtyPeer() {
    if (!m_link.empty())
        unlink(m_link.c_str());
    if (m_slave >= 0)
        close(m_slave);
    if (m_master >= 0)
        close(m_master);
}

void PtyPeer::write(const std::string &bytes) {
    ssize_t n = ::write(m_master, bytes.data(), bytes.size());
    (void)n;
}

std::string PtyPeer::read_all() {
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = read(m_master, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

BoardSim::BoardSim(const std::vector<std::string> &options) {
    std::string root = os_sim_root() ? os_sim_root() : "";
    m_log = root + "/ioboard-received.log";
    std::string link = os_path("/dev/ttySP2");
    // A link left by an earlier peer would end the wait below before the simulator has made its
    // own.
    unlink(link.c_str());
    std::vector<std::string> rest = {"--root", root, "--log", m_log, "--period", "20"};
    rest.insert(rest.end(), options.begin(), options.end());
    std::vector<std::string> args = vexor_test::child_command(VEXOR_BIN_DIR "/vexor-ioboard-sim", rest);
    m_pid = fork();
    if (m_pid == 0) {
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and stdio flush inherited from the test process.
        _exit(127);
    }
    struct stat st;
    m_ready = m_pid > 0 && wait_until([&] { return lstat(link.c_str(), &st) == 0; }, 10000);
}

BoardSim::~BoardSim() {
    stop();
}

void BoardSim::stop() {
    // Makes a second stop() harmless, as when the destructor follows an explicit call, and keeps
    // the -1 of a failed fork from kill(), which would take it as every process.
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

std::vector<std::string> BoardSim::received() const {
    std::vector<std::string> lines;
    std::ifstream in(m_log);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Counts naps of 5 ms, so a limit of 10000 allows 2000 checks and a last one after them; a limit
// of zero still checks once.
bool wait_until_impl(bool (*cond)(void *), void *ctx, int limit_ms) {
    for (int waited = 0; waited < limit_ms; waited += 5) {
        if (cond(ctx))
            return true;
        nap_ms(5);
    }
    return cond(ctx);
}

// The sum covers the text and the star, modulo 256: "$W" gives 0x24 + 0x57 + 0x2A = 0xA5, hence
// "$W*A5" and CR.
std::string sentence(const std::string &text) {
    std::string s = text + "*";
    unsigned sum = 0;
    for (unsigned char c : s)
        sum += c;
    char cs[4];
    snprintf(cs, sizeof cs, "%02X", sum & 0xFF);
    return s + cs + "\r";
}

} // namespace io_test
