#pragma once
// Where a bus or panel tool works: the simulator root named by --root or
// $VEXOR_SIM_ROOT, or the real devices when neither names one.

// Selects root (nullptr or "" selects the real devices). A root that is not
// a prepared simulator root (a typo, a folder nobody started a display or
// MCM simulator in) is refused with a message on standard error naming the
// tool, so that nothing goes nowhere. Returns 0, or -1 after the message.
int tool_select_root(const char *tool, const char *root);
