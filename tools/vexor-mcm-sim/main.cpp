// vexor-mcm-sim: takes the MCM's place on the simulator's CAN bus.

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "boat_model.h"
#include "can_drv.h"
#include "mcm_node.h"
#include "os/os_clock.h"
#include "os/os_paths.h"
#include "sim_commands.h"
#include "scenario.h"
#include "sim_keypad.h"
#include "update_stream.h"

namespace {

constexpr CAN_PORTS_T PORT = 0;
constexpr uint32_t BITRATE = 250000;
constexpr const char *SOCKET_NAME = "/mcm-sim.sock";
// Longest sleep of an idle loop turn. The CAN port is not among the polled descriptors, so this
// also bounds how long a received frame waits to be looked at.
constexpr int LOOP_WAIT_MS = 1;
// Must agree with the 10 ms that the main loop adds to model_ms for each step, or simulated time
// would drift from real time.
constexpr double MODEL_STEP_S = 0.01;

// Exit codes besides the installation results 0 to 3 of --send-update.
constexpr int EXIT_STREAM_BROKEN = 4;
constexpr int EXIT_USAGE = 64;
constexpr int EXIT_SETUP = 70;

// A type that a signal handler may write. The main loop tests it once per turn, and the end of a
// --send-update run sets it too, so both leave through the same cleanup.
volatile sig_atomic_t m_stop = 0;
void on_signal(int) {
    m_stop = 1;
}

void usage(FILE *out) {
    std::fprintf(
        out,
        "Usage: vexor-mcm-sim [--root DIR | --real-bus] [--update-archive FILE] [--admin-delay MS] [--sign-key KEY]\n"
        "                     [--scenario FILE]\n"
        "       vexor-mcm-sim [--root DIR | --real-bus] [--sign-key KEY] --send-update FILE\n"
        "       vexor-mcm-sim [--root DIR] --command \"LINE\"\n"
        "\n"
        "Takes the MCM's place on the simulator's CAN bus (port 0 under DIR, default\n"
        "$VEXOR_SIM_ROOT): sends the state frame every 100 ms and the motor\n"
        "controller's, battery's, charger's and GPS frames from a small boat model,\n"
        "answers the display's requests, reports admin commands (11, then the final\n"
        "result after the admin delay, 3000 ms unless --admin-delay says otherwise)\n"
        "and the fault, warning and history bitmaps. With --real-bus it joins the\n"
        "system's SocketCAN interface can0 instead (commands on standard input only).\n"
        "\n"
        "It reads commands from standard input and from the socket DIR/mcm-sim.sock;\n"
        "--command sends one line to a running simulator and prints its reply.\n"
        "\n"
        "When the display asks for an update it is sent the --update-archive file.\n"
        "--send-update streams FILE as soon as the display's heartbeat is heard,\n"
        "resending the lines the display asks for again, and exits with the\n"
        "display's installation result: 0 installed, 1 wrong size, 2 wrong checksum,\n"
        "3 refused or not installed, 4 when the display stopped answering.\n"
        "Other failures exit with 64 (usage) or 70 (no bus, unreadable archive).\n"
        "With --sign-key (an Ed25519 private key in PEM form, as openssl genpkey\n"
        "-algorithm ed25519 writes it) every archive sent carries the signature of\n"
        "its program, Q5_Display.sig, which a display holding the public key needs.\n"
        "\n"
        "--scenario FILE plays a scenario: command lines in time, with \"wait MS\",\n"
        "\"key N press|release|tap\" (the display's panel keys 1 to 5), \"repeat\"\n"
        "(from the top again) and # comments; a failing line stops it.\n"
        "\"scenario stop\" ends it, \"scenario play FILE\" starts another.\n"
        "\n"
        "%s"
        "\n"
        "Examples:\n"
        "  vexor-mcm-sim --root /tmp/boat &\n"
        "  vexor-mcm-sim --root /tmp/boat --command \"state 2\"\n"
        "  vexor-mcm-sim --root /tmp/boat --command \"throttle 60\"\n"
        "  vexor-mcm-sim --root /tmp/boat --command \"warning 0x218 on\"\n"
        "  vexor-mcm-sim --root /tmp/boat --command \"admin-result 10\"   # next USB action: no drive\n"
        "  vexor-mcm-sim --root /tmp/boat --command \"update-archive /tmp/Q5_Display.tar.bz2\"\n"
        "  vexor-mcm-sim --root /tmp/boat --send-update /tmp/Q5_Display.tar.bz2; echo $?\n"
        "  vexor-mcm-sim --root /tmp/boat --sign-key update-key.pem --send-update /tmp/Q5_Display.tar.bz2\n"
        "  printf 'state 3\\nsoc 40\\nstatus\\n' | socat - UNIX-CONNECT:/tmp/boat/mcm-sim.sock\n"
        "  printf 'state 2\\nthrottle 80\\nwait 5000\\nthrottle 0\\nstate 4\\n' > trip.txt\n"
        "  vexor-mcm-sim --root /tmp/boat < trip.txt   # a scenario; it runs on after the file\n"
        "  vexor-mcm-sim --root /tmp/boat --scenario build/bin/demo.scenario   # the demo boat\n",
        SimCommands::help_text());
}

std::string socket_path() {
    // Depends on the root set by os_set_sim_root(), so main sets that before any caller gets here.
    // With --real-bus this is not called.
    return std::string(os_sim_root()) + SOCKET_NAME;
}

bool fill_address(const std::string &path, sockaddr_un *addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    // A path that exactly fills sun_path is refused as well, because one byte must remain for the
    // terminating zero, which the memset supplies.
    if (path.size() >= sizeof addr->sun_path)
        return false;
    std::memcpy(addr->sun_path, path.c_str(), path.size());
    return true;
}

// Client mode: one line to the running simulator, its reply to stdout.
int send_command(const std::string &line) {
    sockaddr_un addr;
    std::string path = socket_path();
    if (!fill_address(path, &addr)) {
        std::fprintf(stderr, "vexor-mcm-sim: socket path too long: %s\n", path.c_str());
        return 1;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        std::fprintf(stderr, "vexor-mcm-sim: cannot reach %s: %s\n", path.c_str(), std::strerror(errno));
        if (fd >= 0)
            close(fd);
        return 1;
    }
    std::string out = line + "\n";
    bool failed = write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size());
    // Closing the sending side is how the simulator learns that no more lines follow. It then
    // closes the connection once the line has run, and that ends the read loop below.
    shutdown(fd, SHUT_WR);
    std::string reply;
    char buf[512];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        reply.append(buf, static_cast<size_t>(n));
    close(fd);
    std::fputs(reply.c_str(), stdout);
    // A reply that starts with "error:" makes the exit code 1, so scripts can test a command's
    // success. A short write counts as failure too, though any reply is still printed.
    return failed || reply.rfind("error:", 0) == 0 ? 1 : 0;
}

int listen_socket() {
    sockaddr_un addr;
    std::string path = socket_path();
    if (!fill_address(path, &addr)) {
        std::fprintf(stderr, "vexor-mcm-sim: socket path too long, commands only on standard input: %s\n",
                     path.c_str());
        return -1;
    }
    // bind() fails when the path already exists, so the file has to go first.
    unlink(path.c_str()); // a socket left by an earlier run
    // Non-blocking, so that accept4 in the main loop cannot hang when a client gives up between
    // poll() and the accept.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
        std::fprintf(stderr, "vexor-mcm-sim: cannot listen on %s: %s\n", path.c_str(), std::strerror(errno));
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

// One source of command lines: standard input or a socket client.
struct Input {
    int fd;
    // Bytes received but not yet run: whole lines held back by a "wait", and perhaps the start of
    // a line whose end has yet to arrive.
    std::string pending;
    uint64_t hold_until_ms = 0; // after a "wait"
    bool eof = false;           // the client sent all it will
};

// Runs the whole lines of pending that are not held back by a "wait";
// returns the replies.
std::string run_lines(SimCommands &commands, Input &in, uint64_t now_ms) {
    std::string replies;
    // The hold is tested before every line against the same now_ms. With "wait 5000" and "throttle
    // 0" pending at 1000, the first sets hold_until_ms to 6000 and the loop ends; "throttle 0"
    // stays in pending until a turn at 6000 or later. A line without a wait sets the hold to
    // now_ms, which lets the next one run at once.
    for (size_t end; now_ms >= in.hold_until_ms && (end = in.pending.find('\n')) != std::string::npos;) {
        uint32_t wait_ms = 0;
        replies += commands.execute(in.pending.substr(0, end), &wait_ms);
        in.pending.erase(0, end + 1);
        in.hold_until_ms = now_ms + wait_ms;
    }
    return replies;
}

void write_all(int fd, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        // A client that has gone away loses the rest of its reply, and the simulator runs on.
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

} // namespace

int main(int argc, char **argv) {
    std::string root;
    // The environment is read before the options, so --root overrides it.
    if (const char *env = std::getenv("VEXOR_SIM_ROOT"))
        root = env;
    std::string command_line, update_archive, send_update, sign_key, scenario_file;
    // Negative means not given and leaves the node's own delay in place.
    long admin_delay = -1;
    bool real_bus = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // see the value as an option. When there is none it ends the program with the usage code.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vexor-mcm-sim: %s needs a value\n", a.c_str());
                std::exit(EXIT_USAGE);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--root") {
            root = value();
        } else if (a == "--real-bus") {
            real_bus = true;
        } else if (a == "--command") {
            command_line = value();
        } else if (a == "--send-update") {
            send_update = value();
        } else if (a == "--update-archive") {
            update_archive = value();
        } else if (a == "--scenario") {
            scenario_file = value();
        } else if (a == "--sign-key") {
            sign_key = value();
        } else if (a == "--admin-delay") {
            admin_delay = std::strtol(value().c_str(), nullptr, 10);
        } else {
            std::fprintf(stderr, "vexor-mcm-sim: unknown option %s\n", a.c_str());
            usage(stderr);
            return EXIT_USAGE;
        }
    }
    if (real_bus) {
        // The board's own interface: no root, so no command socket either.
        if (!command_line.empty()) {
            std::fprintf(stderr, "vexor-mcm-sim: --command needs a simulator root\n");
            return EXIT_USAGE;
        }
        // From here on root is only text for the messages; --real-bus therefore wins over any
        // --root or VEXOR_SIM_ROOT.
        root = "the real bus";
        os_set_sim_root(nullptr);
    } else {
        if (root.empty()) {
            std::fprintf(stderr, "vexor-mcm-sim: no simulator root (--root DIR, VEXOR_SIM_ROOT or --real-bus)\n");
            return EXIT_USAGE;
        }
        // Must come before send_command(), which builds the socket path from this root. Client
        // mode returns before the bus is opened or the socket is replaced, so it leaves those of
        // the running simulator alone.
        os_set_sim_root(root.c_str());
        if (!command_line.empty())
            return send_command(command_line);
        if (os_sim_prepare() != 0)
            return EXIT_SETUP;
    }

    can_bitrate_set(PORT, BITRATE);
    if (can_open(PORT) != 0) {
        std::fprintf(stderr, "vexor-mcm-sim: cannot open can%u under %s\n", PORT, root.c_str());
        return EXIT_SETUP;
    }

    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    // Without this, writing a reply to a client that has already closed would end the whole
    // simulator. Ignored, the signal turns into a failed write, at which write_all stops.
    std::signal(SIGPIPE, SIG_IGN);

    auto transmit = [](const CAN_MSG_T &f) {
        CAN_MSG_T copy = f;
        can_transmit_message(PORT, &copy);
    };
    // The shared state of the simulator: commands change it, the main loop steps it and the node
    // reports it in frames. It is declared first and so destroyed after the objects built on it.
    BoatModel model;
    McmNode node(model, transmit);
    SimCommands commands(model, node);
    UpdateStream stream(transmit);
    if (!sign_key.empty()) {
        std::ifstream in(sign_key);
        std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The iterators read the stream's buffer directly and set no end-of-file state, so !in
        // here means that the file could not be opened. The content itself is judged by
        // set_sign_key.
        if (!in || !stream.set_sign_key(pem)) {
            std::fprintf(stderr, "vexor-mcm-sim: %s is no Ed25519 private key in PEM form\n", sign_key.c_str());
            return EXIT_USAGE;
        }
    }
    commands.update_archive = update_archive;
    if (admin_delay >= 0)
        node.admin_delay_ms = static_cast<uint32_t>(admin_delay);

    // Every time handed to the stream, the scenario, the node and the command holds is in
    // milliseconds since this moment.
    uint64_t start_ms = os_clock_now_us() / 1000;
    auto now = [&] { return os_clock_now_us() / 1000 - start_ms; };
    int exit_status = 0;
    bool send_update_waiting = !send_update.empty();
    commands.start_update = [&](const std::string &path) { return stream.start(path, now()); };
    // The archive is looked up when the request comes, so one set by a command in the meantime is
    // used. A failure to start is only printed, and the simulator keeps running.
    node.on_display_update_request = [&] {
        std::string failure = commands.update_archive.empty() ? "no archive (update-archive FILE)"
                                                              : stream.start(commands.update_archive, now());
        std::printf("vexor-mcm-sim: the display asks for an update%s%s\n", failure.empty() ? "" : ": ",
                    failure.c_str());
        std::fflush(stdout);
    };
    // A negative result means the stream broke off and error says why; otherwise it is the
    // display's installation result. With --send-update, that result becomes the exit code and the
    // loop ends. In the normal mode the simulator goes on.
    stream.on_finished = [&](int result, const std::string &error) {
        if (result < 0)
            std::printf("vexor-mcm-sim: update stopped: %s\n", error.c_str());
        else
            std::printf("vexor-mcm-sim: update result %d\n", result);
        std::fflush(stdout);
        if (!send_update.empty()) {
            exit_status = result < 0 ? EXIT_STREAM_BROKEN : result;
            m_stop = 1;
        }
    };

    // Scenario lines go through the same execute() as console lines, so both know the same
    // commands. Key lines use sim_keypad_edge.
    Scenario scenario([&](const std::string &line, uint32_t *wait_ms) { return commands.execute(line, wait_ms); },
                      sim_keypad_edge);
    // Any action other than "stop" is taken as a request to play path. The empty string from
    // load() means success.
    commands.scenario = [&](const std::string &action, const std::string &path) -> std::string {
        if (action == "stop") {
            scenario.stop();
            return "ok\n";
        }
        std::string why = scenario.load(path, now());
        return why.empty() ? "ok\n" : "error: " + why + "\n";
    };
    if (!scenario_file.empty()) {
        std::string why = scenario.load(scenario_file, now());
        if (!why.empty()) {
            std::fprintf(stderr, "vexor-mcm-sim: %s\n", why.c_str());
            return EXIT_USAGE;
        }
        std::printf("vexor-mcm-sim: playing %s\n", scenario_file.c_str());
    }

    // With -1 the loop simply leaves the socket out, so a failed listen still leaves a simulator
    // driven from standard input.
    int listen_fd = real_bus ? -1 : listen_socket();
    std::vector<Input> clients;
    bool stdin_open = true;
    Input console{STDIN_FILENO, "", 0, false};
    // How far the model has been advanced, in the same milliseconds as now().
    uint64_t model_ms = 0;
    std::printf("vexor-mcm-sim: on can%u under %s\n", PORT, root.c_str());
    std::fflush(stdout);

    while (!m_stop && !commands.quit_requested()) {
        // Rebuilt every turn because clients come and go and standard input may have ended.
        std::vector<pollfd> fds;
        if (stdin_open)
            fds.push_back({STDIN_FILENO, POLLIN, 0});
        if (listen_fd >= 0)
            fds.push_back({listen_fd, POLLIN, 0});
        // A client that has finished sending is left out: its descriptor would report end of file
        // at once on every poll and keep the loop spinning while its lines wait out a hold.
        for (const Input &c : clients)
            if (!c.eof)
                fds.push_back({c.fd, POLLIN, 0});
        if (stream.active()) {
            // A line waits for its answer (the stream is stop-and-wait): the
            // loop goes on the moment the answer lands, and the consoles are
            // looked at on the way round.
            if (poll(fds.data(), fds.size(), 0) == 0)
                can_wait_receive(-1, int64_t(LOOP_WAIT_MS) * 1000);
        } else {
            poll(fds.data(), fds.size(), LOOP_WAIT_MS);
        }

        for (const pollfd &p : fds) {
            // Hangups and errors are handled like input, since the read that follows then reports
            // the end and the source can be retired.
            if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            if (p.fd == STDIN_FILENO) {
                char buf[512];
                ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
                if (n <= 0) {
                    stdin_open = false; // run on without a terminal
                    continue;
                }
                console.pending.append(buf, static_cast<size_t>(n));
            } else if (p.fd == listen_fd) {
                // Adding to clients does not disturb this loop, which walks the separate fds list.
                // The new client is polled from the next turn on.
                int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    clients.push_back({fd, "", 0, false});
            } else {
                // Clients are found by descriptor because positions differ: fds may begin with
                // standard input and the listening socket, and it omits finished clients.
                for (size_t i = 0; i < clients.size(); ++i) {
                    if (clients[i].fd != p.fd)
                        continue;
                    char buf[512];
                    ssize_t n = read(p.fd, buf, sizeof buf);
                    if (n > 0)
                        clients[i].pending.append(buf, static_cast<size_t>(n));
                    else
                        clients[i].eof = true; // answered and closed once its lines have run
                    break;
                }
            }
        }

        // One time serves the rest of the turn, so holds, frames and ticks agree on what is due.
        uint64_t now_ms = now();
        std::string replies = run_lines(commands, console, now_ms);
        if (!replies.empty()) {
            std::fputs(replies.c_str(), stdout);
            std::fflush(stdout);
        }
        for (size_t i = 0; i < clients.size();) {
            Input &c = clients[i];
            write_all(c.fd, run_lines(commands, c, now_ms));
            // A client is closed only when no whole line is left, so one that sent "wait 5000" and
            // more lines before hanging up still gets them all run.
            if (c.eof && c.pending.find('\n') == std::string::npos) {
                // A last line without its end still counts.
                if (!c.pending.empty())
                    write_all(c.fd, commands.execute(c.pending));
                close(c.fd);
                // The next client moves into slot i, so the index stays where it is.
                clients.erase(clients.begin() + static_cast<long>(i));
                continue;
            }
            ++i;
        }
        CAN_MSG_T frame;
        // Empties the receive queue before the ticks below, so they already know of every answer
        // that has arrived. Frames with extended identifiers belong to the update stream, the
        // others to the node.
        while (can_receive_message(PORT, &frame) == 0) {
            if (frame.extended)
                stream.on_frame(frame, now_ms);
            else
                node.on_frame(frame, now_ms);
        }
        // Streaming waits for the first heartbeat, the sign that a display is there to answer. The
        // flag is cleared first so that the start is tried once; if it fails, the break leads to
        // the normal cleanup with exit code 70.
        if (send_update_waiting && node.heartbeats > 0) {
            send_update_waiting = false;
            std::string failure = stream.start(send_update, now_ms);
            if (!failure.empty()) {
                std::fprintf(stderr, "vexor-mcm-sim: %s\n", failure.c_str());
                exit_status = EXIT_SETUP;
                break;
            }
        }
        stream.tick(now_ms);
        if (scenario.playing()) {
            std::string said = scenario.tick(now_ms);
            if (!said.empty()) {
                std::printf("vexor-mcm-sim: %s\n", said.c_str());
                std::fflush(stdout);
            }
        }
        // Catches up in fixed steps, however long the turn took. With model_ms at 1000 and now_ms
        // at 1037 it runs three steps to 1030, and the remaining 7 ms wait for a later turn. It
        // runs before node.tick so that the node works from the advanced model.
        while (model_ms + 10 <= now_ms) {
            model.step(MODEL_STEP_S);
            model_ms += 10;
        }
        node.tick(now_ms);
    }

    for (const Input &c : clients)
        close(c.fd);
    if (listen_fd >= 0) {
        close(listen_fd);
        // Closing a Unix socket leaves its file behind. It is removed only if this run was
        // listening on it.
        unlink(socket_path().c_str());
    }
    can_close(PORT);
    // Stays 0 after a signal or a quit command, unless an update run has set it.
    return exit_status;
}
