#pragma once
// One command line to the running MCM simulator over its socket
// ROOT/mcm-sim.sock, and its answer.

#include <string>

// Largest answer kept ("status" is a few hundred bytes).
constexpr size_t MCM_LINK_MAX_REPLY = 65536;
// How long the simulator may take to answer.
constexpr int MCM_LINK_TIMEOUT_MS = 2000;

// Sends line (one command, no line end) and collects the reply until the
// simulator closes the connection. 0 with the reply, or -1 with the reason
// in *reply.
int mcm_link_command(const std::string &socket_path, const std::string &line, std::string *reply);
