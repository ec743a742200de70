#pragma once
// Asks the display running in a simulator root for its visible object tree
// (ROOT/ui-dump.sock, answered from its main loop between two frames).

#include <string>

// The tree as the display sends it, one JSON object a line, into *out.
// 0, or -1 with the reason in *why (no display, no answer in time).
int ui_dump_read(const std::string &root, int timeout_ms, std::string *out, std::string *why);
