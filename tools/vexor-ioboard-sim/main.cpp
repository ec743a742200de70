// vexor-ioboard-sim: an IO board on a pseudo-terminal linked as
// ROOT/dev/ttySP2, where the display's serial driver finds it.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "board.h"
#include "io/base_io.h"
#include "os/os_paths.h"

namespace {

// Set in the signal handler and read by the main loop; volatile sig_atomic_t is the type a handler
// may write without the loop missing or half-seeing the change.
volatile sig_atomic_t m_stop = 0;

void on_signal(int) {
    m_stop = 1;
}

const char kHelp[] =
    "Usage: vexor-ioboard-sim [options]\n"
    "\n"
    "Plays the display's IO board on a pseudo-terminal linked as ROOT/dev/ttySP2:\n"
    "a bootloader (\"$W\" versions, \"$e\" erase, \"$p\" program, \"$c\" checksum,\n"
    "\"$x\" start) over a simulated 32 KiB flash from 0x7C00, and an application that\n"
    "answers \"$W\", \"$Z\" (restart into the bootloader), \"$T\" (streaming mode),\n"
    "\"$D\"/\"$E\" (outputs of the flow-sensor board) and streams its measurements.\n"
    "The flash is kept in ROOT/ioboard/flash.bin between runs.\n"
    "\n"
    "Options:\n"
    "  --root DIR          simulator root (default $VEXOR_SIM_ROOT)\n"
    "  --port N            link ROOT/dev/ttySP<N> instead of ttySP2\n"
    "  --hw N              hardware version: 0 standard board (default), 1 flow sensor\n"
    "  --bootloader-version N   version the bootloader reports (default 3)\n"
    "  --app-version N     stamp application version N into the flash at start\n"
    "  --blank             start with an erased flash (no application: stays in the bootloader)\n"
    "  --flash FILE        keep the flash in FILE instead\n"
    "  --short-version     answer \"$W\" without the hardware field (15 characters)\n"
    "  --analog MV,MV,...  analog channels 1.. in millivolts (default 1000, 2000, ...)\n"
    "  --omit LETTERS      do not stream these message letters (e.g. \"n\" or \"GI\")\n"
    "  --period MS         streaming period (default 100)\n"
    "  --corrupt N         give every Nth sentence sent a wrong checksum\n"
    "  --fail-erase N      fail the Nth erase command (once)\n"
    "  --worn-flash        fail every erase command (a flash that cannot be written)\n"
    "  --fail-program N    fail the Nth program command (once)\n"
    "  --silent            hold the port but never answer (a board that is dead)\n"
    "  --log FILE          append every valid sentence received, one a line\n"
    "  --verbose           print the traffic\n"
    "  --help              this text\n"
    "\n"
    "Examples:\n"
    "  vexor-ioboard-sim --root /tmp/sim\n"
    "      a standard board running application v1 (from a fresh flash)\n"
    "  vexor-ioboard-sim --root /tmp/sim --blank --log /tmp/sim/io.log\n"
    "      an empty board: the display flashes /app/bin/ioboard0.bin into it;\n"
    "      the log shows the erase and program commands\n"
    "  vexor-ioboard-sim --root /tmp/sim --hw 1 --app-version 7\n"
    "      a flow-sensor board with application v7 (firmware file ioboard0_1.bin)\n"
    "  vexor-ioboard-sim --root /tmp/sim --corrupt 5 --omit n\n"
    "      a noisy line; the display drops every fifth sentence and, without the\n"
    "      \"n\" messages, never sees a complete set of measurements\n"
    "  vexor-ioboard-sim --root /tmp/sim --blank --fail-program 2\n"
    "      the first flashing fails at its second byte; the display starts over\n"
    "  vexor-ioboard-sim --root /tmp/sim --silent\n"
    "      the port exists but nothing answers: probes and reads time out\n";

// getopt_long() returns these values. They start at 1 and stay well below '?', its answer to an
// unknown option, so that case falls through to default.
enum {
    OPT_ROOT = 1,
    OPT_PORT,
    OPT_HW,
    OPT_BOOT,
    OPT_APP,
    OPT_BLANK,
    OPT_FLASH,
    OPT_SHORT,
    OPT_ANALOG,
    OPT_OMIT,
    OPT_PERIOD,
    OPT_CORRUPT,
    OPT_FAIL_ERASE,
    OPT_FAIL_PROGRAM,
    OPT_WORN_FLASH,
    OPT_SILENT,
    OPT_LOG,
    OPT_VERBOSE,
    OPT_HELP,
};

// Base 0 accepts decimal, 0x hex and octal with a leading 0: "0x10" is 16 and "010" is 8. On
// failure out keeps its old value.
bool parse_unsigned(const char *text, unsigned &out) {
    char *end = nullptr;
    // strtoul() sets errno on overflow but does not clear it on success, so an old error would
    // make a good number look bad.
    errno = 0;
    unsigned long v = strtoul(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || v > 0xFFFFFFFFul)
        return false;
    out = static_cast<unsigned>(v);
    return true;
}

// False for a missing file and for one shorter than the flash. A short file has by then
// overwritten part of the buffer, so the caller must fill the flash anew, as main() does.
bool load_flash(const std::string &path, std::vector<uint8_t> &flash) {
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    size_t n = fread(flash.data(), 1, flash.size(), f);
    fclose(f);
    return n == flash.size();
}

int save_flash(const std::string &path, const std::vector<uint8_t> &flash) {
    // Writing to a side file and renaming it over the old one means an interrupted write leaves
    // the last complete flash in place.
    std::string tmp = path + ".tmp";
    FILE *f = fopen(tmp.c_str(), "wb");
    if (f == nullptr) {
        fprintf(stderr, "vexor-ioboard-sim: cannot write %s: %s\n", tmp.c_str(), strerror(errno));
        return -1;
    }
    bool ok = fwrite(flash.data(), 1, flash.size(), f) == flash.size();
    // fclose() stands first so that it runs even after a failed fwrite(). Its result counts as
    // well, since buffered data may reach the disk only at this point.
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        fprintf(stderr, "vexor-ioboard-sim: cannot write %s: %s\n", path.c_str(), strerror(errno));
        return -1;
    }
    return 0;
}

// The monotonic clock does not jump when the system time is set, which would otherwise stall the
// streaming or set it off early. Example: 5 s and 250000000 ns give 5250.
uint64_t now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// In its default mode a terminal echoes input back and turns carriage returns into newlines. The
// echo would reach the board as commands, and the carriage return is what ends a sentence.
void set_raw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
    }
}

} // namespace

int main(int argc, char **argv) {
    static const option kOptions[] = {
        {"root", required_argument, nullptr, OPT_ROOT},
        {"port", required_argument, nullptr, OPT_PORT},
        {"hw", required_argument, nullptr, OPT_HW},
        {"bootloader-version", required_argument, nullptr, OPT_BOOT},
        {"app-version", required_argument, nullptr, OPT_APP},
        {"blank", no_argument, nullptr, OPT_BLANK},
        {"flash", required_argument, nullptr, OPT_FLASH},
        {"short-version", no_argument, nullptr, OPT_SHORT},
        {"analog", required_argument, nullptr, OPT_ANALOG},
        {"omit", required_argument, nullptr, OPT_OMIT},
        {"period", required_argument, nullptr, OPT_PERIOD},
        {"corrupt", required_argument, nullptr, OPT_CORRUPT},
        {"fail-erase", required_argument, nullptr, OPT_FAIL_ERASE},
        {"fail-program", required_argument, nullptr, OPT_FAIL_PROGRAM},
        {"worn-flash", no_argument, nullptr, OPT_WORN_FLASH},
        {"silent", no_argument, nullptr, OPT_SILENT},
        {"log", required_argument, nullptr, OPT_LOG},
        {"verbose", no_argument, nullptr, OPT_VERBOSE},
        {"help", no_argument, nullptr, OPT_HELP},
        {nullptr, 0, nullptr, 0},
    };
    BoardOptions options;
    // The environment gives the default and --root replaces it.
    const char *root = getenv("VEXOR_SIM_ROOT");
    unsigned port = 2, period = 100, value = 0;
    // -1 means no version was asked for, which keeps it apart from 0, a version that can be
    // stamped.
    int appVersion = -1;
    bool blank = false;
    std::string flashPath, logPath;
    int opt;
    while ((opt = getopt_long(argc, argv, "", kOptions, nullptr)) != -1) {
        switch (opt) {
        case OPT_ROOT:
            root = optarg;
            break;
        case OPT_PORT:
            if (!parse_unsigned(optarg, port) || port > 3) {
                fprintf(stderr, "vexor-ioboard-sim: --port takes 0 to 3\n");
                return 2;
            }
            break;
        case OPT_HW:
            if (!parse_unsigned(optarg, options.hardware) || options.hardware > 0xFF) {
                fprintf(stderr, "vexor-ioboard-sim: --hw takes 0 to 255\n");
                return 2;
            }
            break;
        case OPT_BOOT:
            if (!parse_unsigned(optarg, options.bootloaderVersion) || options.bootloaderVersion > 0xFF) {
                fprintf(stderr, "vexor-ioboard-sim: --bootloader-version takes 0 to 255\n");
                return 2;
            }
            break;
        case OPT_APP:
            if (!parse_unsigned(optarg, value) || value > 0xFF) {
                fprintf(stderr, "vexor-ioboard-sim: --app-version takes 0 to 255\n");
                return 2;
            }
            appVersion = static_cast<int>(value);
            break;
        case OPT_BLANK:
            blank = true;
            break;
        case OPT_FLASH:
            flashPath = optarg;
            break;
        case OPT_SHORT:
            options.shortVersion = true;
            break;
        case OPT_ANALOG: {
            std::string list = optarg;
            size_t pos = 0;
            // "<=" lets the loop see the empty item after a trailing comma, so "500," is refused
            // rather than read as one value. A repeated --analog adds to the list.
            while (pos <= list.size()) {
                size_t comma = list.find(',', pos);
                std::string item =
                    list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
                // The board streams each channel as four hex digits, hence the limit of 65535.
                if (!parse_unsigned(item.c_str(), value) || value > 0xFFFF) {
                    fprintf(stderr, "vexor-ioboard-sim: --analog takes millivolts 0 to 65535\n");
                    return 2;
                }
                options.analogMv.push_back(value);
                if (comma == std::string::npos)
                    break;
                pos = comma + 1;
            }
            break;
        }
        case OPT_OMIT:
            options.omit = optarg;
            break;
        case OPT_PERIOD:
            // A period of 0 would have the next round due at once each time, and the loop would
            // spin without waiting.
            if (!parse_unsigned(optarg, period) || period == 0) {
                fprintf(stderr, "vexor-ioboard-sim: --period takes milliseconds above 0\n");
                return 2;
            }
            break;
        case OPT_CORRUPT:
            // 0 is allowed here and means no sentence is spoiled.
            if (!parse_unsigned(optarg, options.corruptEvery)) {
                fprintf(stderr, "vexor-ioboard-sim: --corrupt takes a count\n");
                return 2;
            }
            break;
        case OPT_FAIL_ERASE:
        case OPT_FAIL_PROGRAM:
            // 0 is refused because it is the value that leaves these faults switched off, so
            // asking for it would do nothing.
            if (!parse_unsigned(optarg, value) || value == 0) {
                fprintf(stderr, "vexor-ioboard-sim: --fail-erase and --fail-program take a count from 1\n");
                return 2;
            }
            (opt == OPT_FAIL_ERASE ? options.failErase : options.failProgram) = value;
            break;
        case OPT_WORN_FLASH:
            options.wornFlash = true;
            break;
        case OPT_SILENT:
            options.silent = true;
            break;
        case OPT_LOG:
            logPath = optarg;
            break;
        case OPT_VERBOSE:
            options.verbose = true;
            break;
        case OPT_HELP:
            fputs(kHelp, stdout);
            return 0;
        default:
            fputs(kHelp, stderr);
            return 2;
        }
    }
    // Exit code 2 stands for wrong usage; failures while setting up return 1.
    if (root == nullptr || root[0] == '\0') {
        fprintf(stderr, "vexor-ioboard-sim: no simulator root (use --root DIR or set VEXOR_SIM_ROOT)\n");
        return 2;
    }
    // Has to come before the os_path() calls below, which place the folders, the flash file and
    // the link under this root.
    os_set_sim_root(root);
    if (os_mkdirs(os_path("/dev")) != 0 || os_mkdirs(os_path("/ioboard")) != 0) {
        fprintf(stderr, "vexor-ioboard-sim: cannot create folders under %s: %s\n", root, strerror(errno));
        return 1;
    }
    // Decided after all options are read. A path given with --flash is used as it stands, not
    // placed under the root.
    if (flashPath.empty())
        flashPath = os_path("/ioboard/flash.bin");
    if (!logPath.empty()) {
        options.log = fopen(logPath.c_str(), "a");
        if (options.log == nullptr) {
            fprintf(stderr, "vexor-ioboard-sim: cannot open %s: %s\n", logPath.c_str(), strerror(errno));
            return 1;
        }
    }

    // The board keeps its own copy of the options, so the log must be open by now; setting
    // options.log later would not reach it.
    Board board(options);
    // A reference to the board's own memory: what is loaded or stamped here is what the board runs
    // from, and what save_flash() later writes shows every erase and program command.
    std::vector<uint8_t> &flash = board.flash();
    // With --blank the file is not even read. Without it, a missing or short file gives an erased
    // flash stamped as version 1, unless --app-version names another. With --blank a version is
    // stamped only when asked for.
    if (blank || !load_flash(flashPath, flash)) {
        std::fill(flash.begin(), flash.end(), 0xFF);
        if (!blank)
            appVersion = appVersion < 0 ? 1 : appVersion; // a fresh board ships with application v1
    }
    // Subtracting FLASH_BASE turns the board address into an index. This is the byte
    // applicationVersion() reads, and a stamp of 255 equals erased flash, so the board would stay
    // in the bootloader.
    if (appVersion >= 0)
        flash[IOInterface::BaseIO::FLASH_START + IOInterface::BaseIO::IMAGE_VERSION_OFFSET -
              Board::FLASH_BASE] = static_cast<uint8_t>(appVersion);
    // Must follow the loading and stamping, because reset() picks application or bootloader from
    // the version byte.
    board.reset();

    int master = posix_openpt(O_RDWR | O_NOCTTY);
    // The other side cannot be opened before grantpt() and unlockpt() have succeeded.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        fprintf(stderr, "vexor-ioboard-sim: cannot create a pseudo-terminal: %s\n", strerror(errno));
        return 1;
    }
    const char *slaveName = ptsname(master);
    // Holding the other side open keeps the line up while the display has
    // the port closed between probes.
    int slave = slaveName ? open(slaveName, O_RDWR | O_NOCTTY) : -1;
    if (slave < 0) {
        fprintf(stderr, "vexor-ioboard-sim: cannot open %s: %s\n", slaveName ? slaveName : "pty",
                strerror(errno));
        return 1;
    }
    set_raw(slave);
    // Without this, a write to a full line would block the loop, and with it the streaming and the
    // reaction to signals.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    std::string link = os_path("/dev/ttySP" + std::to_string(port));
    // A run that was killed leaves its link behind, and symlink() fails when the name exists. The
    // result is ignored because normally there is nothing to remove.
    unlink(link.c_str());
    if (symlink(slaveName, link.c_str()) != 0) {
        fprintf(stderr, "vexor-ioboard-sim: cannot link %s: %s\n", link.c_str(), strerror(errno));
        return 1;
    }
    // Both signals just set m_stop, so the loop ends by itself and the flash is saved and the link
    // removed on the way out.
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    printf("vexor-ioboard-sim: %s -> %s, hardware %u, application v%u, %s\n", link.c_str(), slaveName,
           options.hardware, board.applicationVersion(),
           board.inApplication() ? "running" : "in the bootloader");
    // stdout is buffered in full when it is a pipe, so without the flush a script waiting for this
    // line would not see it while the board runs.
    fflush(stdout);

    uint64_t nextStream = now_ms() + period;
    bool wasApplication = board.inApplication();
    while (!m_stop) {
        uint64_t now = now_ms();
        // Waits for input no longer than until the next round is due. A round already overdue
        // gives 0, where the unsigned difference would wrap to a huge wait.
        int wait = nextStream > now ? static_cast<int>(nextStream - now) : 0;
        pollfd pfd{master, POLLIN, 0};
        int r = poll(&pfd, 1, wait);
        std::string out;
        // A signal makes poll() return -1, which skips the read and lets the loop test m_stop
        // again.
        if (r > 0 && (pfd.revents & POLLIN)) {
            char buf[4096];
            // A read may end in the middle of a sentence; the board keeps the unfinished part for
            // the next call.
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0)
                board.receive(buf, static_cast<size_t>(n), out);
        }
        if (now_ms() >= nextStream) {
            board.stream(out);
            // Stepping by the period, not from the current time, keeps small delays from adding
            // up: due at 1000 and run at 1005, the next is due at 1100. After a stall until 1250
            // it is set to 1350, so missed rounds are dropped rather than sent in a burst.
            nextStream += period;
            if (nextStream < now_ms())
                nextStream = now_ms() + period;
        }
        if (!out.empty()) {
            // A full line drops what does not fit, as a real UART would.
            ssize_t n = write(master, out.data(), out.size());
            (void)n;
        }
        // Entering the application is how a flashing session ends, so the new image is saved then
        // and survives even if this process is killed later. Going into the bootloader changes no
        // flash and saves nothing.
        if (board.inApplication() != wasApplication) {
            wasApplication = board.inApplication();
            if (wasApplication)
                save_flash(flashPath, flash);
        }
    }
    // Also keeps erase and program commands that were not followed by a start of the application.
    save_flash(flashPath, flash);
    unlink(link.c_str());
    if (options.log != nullptr)
        fclose(options.log);
    close(slave);
    close(master);
    return 0;
}
