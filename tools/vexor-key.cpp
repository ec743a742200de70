// vexor-key: presses and releases the simulated display's front-panel keys.

#include "tool_root.h"
#include "os/os_clock.h"
#include "os/os_paths.h"
#include "sim_keypad.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void usage(FILE *out) {
    fprintf(out,
            "Usage: vexor-key [--root DIR] KEY press|release|tap [--hold MS]\n"
            "Presses or releases a front-panel key of the simulated display.\n"
            "\n"
            "  KEY        1 to 5, the keys from left to right as on the panel\n"
            "  press      the key goes down and stays down\n"
            "  release    the key comes up\n"
            "  tap        press, hold for MS milliseconds (default %u), release\n"
            "  --root DIR the simulator root (default $VEXOR_SIM_ROOT)\n"
            "\n"
            "Examples:\n"
            "  vexor-key --root /tmp/boat 3 tap\n"
            "  vexor-key --root /tmp/boat 1 tap --hold 2000   # a long press\n"
            "  VEXOR_SIM_ROOT=/tmp/boat vexor-key 5 press; vexor-key 5 release\n",
            SIM_KEYPAD_TAP_MS);
}

// Strict decimal parser shared by --hold and KEY. The whole text must be a number of at most
// 3600000, so "1500" gives 1500 while "1500ms" fails because end stops at the m. On failure *out
// keeps its old value.
bool parse_uint(const char *text, unsigned *out) {
    char *end = nullptr;
    // strtoul sets errno on overflow but does not clear it on success, so a stale value would look
    // like an error.
    errno = 0;
    unsigned long v = strtoul(text, &end, 10);
    // The minus sign needs its own test because strtoul accepts it and wraps the result around to
    // an unsigned value.
    if (errno != 0 || end == text || *end != '\0' || v > 3600000ul || text[0] == '-')
        return false;
    *out = static_cast<unsigned>(v);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    const char *root = getenv("VEXOR_SIM_ROOT");
    const char *args[2] = {nullptr, nullptr};
    const char *action = nullptr;
    unsigned hold = SIM_KEYPAD_TAP_MS;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            usage(stdout);
            return 0;
        } else if (a == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (a == "--hold" && i + 1 < argc) {
            if (!parse_uint(argv[++i], &hold)) {
                fprintf(stderr, "vexor-key: --hold wants milliseconds, not '%s'\n", argv[i]);
                return 2;
            }
        } else if (positional < 2 && a.rfind("--", 0) != 0) {
            // Options and positionals may be mixed in any order. A third positional, an unknown
            // option, or --root or --hold as the last argument with no value ends in the usage
            // branch.
            args[positional++] = argv[i];
        } else {
            usage(stderr);
            return 2;
        }
    }
    action = args[1];
    unsigned keyNumber = 0;
    // The count is tested first, since args[0] is null when no KEY was given and parse_uint would
    // read through it. Passing this test also means action is not null for the strcmp calls below.
    if (positional != 2 || !parse_uint(args[0], &keyNumber) || keyNumber < 1 || keyNumber > SIM_KEYPAD_KEYS) {
        usage(stderr);
        return 2;
    }
    if (strcmp(action, "press") != 0 && strcmp(action, "release") != 0 && strcmp(action, "tap") != 0) {
        fprintf(stderr, "vexor-key: unknown action '%s' (press, release or tap)\n", action);
        return 2;
    }
    if (root == nullptr || root[0] == '\0') {
        fprintf(stderr, "vexor-key: no simulator root: give --root DIR or set VEXOR_SIM_ROOT\n");
        return 2;
    }
    if (tool_select_root("vexor-key", root) != 0)
        return 1;
    std::string why;
    int fd = sim_keypad_open(&why);
    if (fd < 0) {
        fprintf(stderr, "vexor-key: %s\n", why.c_str());
        return 1;
    }
    bool ok = true;
    // press and tap send the key down, and release skips this step.
    if (strcmp(action, "release") != 0)
        ok = sim_keypad_send(fd, keyNumber, true) == 0;
    // The milliseconds are widened to 64 bits before they become microseconds: --hold 2000 sleeps
    // 2000000 us.
    if (ok && strcmp(action, "tap") == 0)
        os_clock_sleep_us(static_cast<uint64_t>(hold) * 1000u);
    // A tap whose press failed sends no release, so ok still tells of the first failure.
    if (ok && strcmp(action, "press") != 0)
        ok = sim_keypad_send(fd, keyNumber, false) == 0;
    // errno is read before close(), which could overwrite it.
    if (!ok)
        fprintf(stderr, "vexor-key: cannot write the key: %s\n", strerror(errno));
    close(fd);
    return ok ? 0 : 1;
}
