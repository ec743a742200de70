/*
 * Checks a named folder before os_set_sim_root is called, so a refused one leaves the earlier
 * selection as it was; a null or empty name skips the check.
 */
#include "tool_root.h"

#include <cstdio>

#include "os/os_paths.h"

int tool_select_root(const char *tool, const char *root) {
    if (root == nullptr || root[0] == '\0') {
        os_set_sim_root(nullptr);
        return 0;
    }
    if (!os_is_sim_root(root)) {
        std::fprintf(stderr,
                     "%s: %s is not a simulator root (no etc/VERSION and work/ in it): start vexor-sim, the display "
                     "or vexor-mcm-sim there first, or give the right --root\n",
                     tool, root);
        return -1;
    }
    os_set_sim_root(root);
    return 0;
}
