// vexor-ui-dump: prints the visible LVGL object tree of a running display,
// one JSON object a line, as the display's main loop serves it on
// ROOT/ui-dump.sock between two frames.

#include "ui_dump_client.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Used both as the starting timeout and in the help text, so the two cannot drift apart.
constexpr int kDefaultTimeoutMs = 3000;

// The caller picks the stream: stdout for requested help, stderr for a bad command line, so a pipe
// reading the tree never receives usage text.
void usage(FILE *out) {
    fprintf(out,
            "Usage: vexor-ui-dump [--root DIR] [--timeout MS]\n"
            "Prints the visible object tree of the display running in a simulator root,\n"
            "one JSON object a line, parents before their children:\n"
            "  {\"type\":\"label\",\"x\":12,\"y\":8,\"w\":200,\"h\":36,\"text\":\"Settings\",\n"
            "   \"focused\":false,\"layer\":\"screen\",\"depth\":2}\n"
            "Objects that are hidden, or under a hidden parent, are left out.\n"
            "\n"
            "  --root DIR    the simulator root (default $VEXOR_SIM_ROOT)\n"
            "  --timeout MS  how long to wait for the display's answer (default %d)\n"
            "\n"
            "Examples:\n"
            "  vexor-ui-dump --root /tmp/boat\n"
            "  vexor-ui-dump --root sim-root | grep '\"layer\":\"top\"'\n"
            "  vexor-ui-dump --root sim-root | jq -r 'select(.type==\"label\") | .text'\n",
            kDefaultTimeoutMs);
}

} // namespace

// Exits with 0 on success or help, 2 for bad arguments or no root, and 1 when reading or writing
// the tree fails.
int main(int argc, char **argv) {
    const char *root = getenv("VEXOR_SIM_ROOT");
    int timeout_ms = kDefaultTimeoutMs;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            usage(stdout);
            return 0;
        } else if (a == "--root" && i + 1 < argc) {
            // A trailing --root with no value fails the i + 1 test and ends in the usage error. If
            // repeated, the last one wins.
            root = argv[++i];
        } else if (a == "--timeout" && i + 1 < argc) {
            char *end = nullptr;
            long v = strtol(argv[++i], &end, 10);
            // The index has already moved to the value. "abc" leaves end at its start, and "50ms"
            // stops at 'm', so both are refused. An overflowing number is clamped by strtol and
            // fails the range test, which also keeps the cast to int lossless.
            if (end == argv[i] || *end != '\0' || v <= 0 || v > 600000) {
                fprintf(stderr, "vexor-ui-dump: --timeout takes milliseconds, 1 to 600000\n");
                return 2;
            }
            timeout_ms = static_cast<int>(v);
        } else {
            usage(stderr);
            return 2;
        }
    }
    // An empty value counts as unset, whether it came from the environment or --root.
    if (root == nullptr || root[0] == '\0') {
        fprintf(stderr, "vexor-ui-dump: no simulator root: give --root DIR or set VEXOR_SIM_ROOT\n");
        return 2;
    }
    std::string tree, why;
    if (ui_dump_read(root, timeout_ms, &tree, &why) != 0) {
        fprintf(stderr, "vexor-ui-dump: %s\n", why.c_str());
        return 1;
    }
    // Flushing here makes a full disk or similar error show in the exit status, since buffered
    // output may not fail until then. An empty tree passes as success.
    if (fwrite(tree.data(), 1, tree.size(), stdout) != tree.size() || fflush(stdout) != 0) {
        fprintf(stderr, "vexor-ui-dump: cannot write: %s\n", strerror(errno));
        return 1;
    }
    return 0;
}
