// Sends CAN frames, written as can-utils writes them, on a bus.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "can_frame_text.h"
#include "can_node.h"
#include "tool_root.h"
#include "os/os_paths.h"

// Serves --help on stdout and, on stderr, a call without an interface and a frame.
static void usage(FILE *out) {
    fprintf(out, "Usage: vexor-cansend [--root DIR] IFNAME FRAME...\n"
                 "Sends each FRAME on IFNAME (can0, can1) in turn.\n"
                 "\n"
                 "  --root DIR  the simulator root (default $VEXOR_SIM_ROOT); without one\n"
                 "              the frames go to the real SocketCAN interface\n"
                 "  --help      this text\n"
                 "\n"
                 "FRAME is <id>#<data>: 3 hex digits for a standard identifier, 8 for an\n"
                 "extended one, then up to 8 bytes as hex pairs (dots allowed between\n"
                 "them), or R with an optional length for a remote request. 8 digits with\n"
                 "bit 29 set make an error frame; in the simulator its class 040 takes\n"
                 "every other node bus-off until its restart delay (1 s unless set) ends.\n"
                 "\n"
                 "Examples:\n"
                 "  vexor-cansend --root /tmp/boat can0 702#021F005000000000   # state: drive\n"
                 "  vexor-cansend can0 0FFFFFF1#1122334455667788             # extended id\n"
                 "  vexor-cansend can0 5E4#04 123#R 123#R2                   # three frames\n"
                 "  vexor-cansend can0 20000040#0000000000000000             # bus-off\n");
}

// Exit status 2 stands for a bad command line or frame, 1 for a root or bus that fails, 0 for help
// or when the frames have been sent.
int main(int argc, char **argv) {
    // The default; a --root argument replaces it, and the last one given counts. With neither,
    // root stays null and the real devices are selected.
    const char *root = getenv("VEXOR_SIM_ROOT");
    std::vector<std::string> args;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        }
        if (a == "--root") {
            if (i + 1 >= argc) {
                fprintf(stderr, "vexor-cansend: --root needs a directory\n");
                return 2;
            }
            root = argv[++i];
        } else {
            // Whatever is not an option handled above is kept in order: args[0] is the interface
            // and the rest are frames. The options may therefore stand before, between or after
            // them.
            args.push_back(a);
        }
    }
    if (args.size() < 2) {
        usage(stderr);
        return 2;
    }
    std::vector<CANBUS_FRAME_T> frames;
    // The frames are parsed before the bus is opened, so a typing error in the third one keeps the
    // first two from being sent.
    for (size_t i = 1; i < args.size(); i++) {
        CANBUS_FRAME_T f;
        std::string why;
        if (!can_frame_parse(args[i], &f, &why)) {
            fprintf(stderr, "vexor-cansend: %s\n", why.c_str());
            return 2;
        }
        frames.push_back(f);
    }
    // Comes before open, so that the interface name is looked for in the selected root.
    if (tool_select_root("vexor-cansend", root) != 0)
        return 1;
    CanNode node;
    if (node.open(args[0]) != 0) {
        fprintf(stderr, "vexor-cansend: %s\n", node.error().c_str());
        return 1;
    }
    // Sends in the order given, without a pause. The first failure ends the program; the frames
    // before it have already been handed to the node.
    for (const CANBUS_FRAME_T &f : frames) {
        if (node.send(f) != 0) {
            fprintf(stderr, "vexor-cansend: %s\n", node.error().c_str());
            return 1;
        }
    }
    return 0;
}
