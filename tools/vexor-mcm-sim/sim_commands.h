#pragma once
// The simulator's command language, shared by standard input and the
// command socket: one command per line, one reply per command ("ok", an
// error line, or the requested values).

#include <cstdint>
#include <functional>
#include <string>

#include "boat_model.h"
#include "mcm_node.h"

class SimCommands {
  public:
    SimCommands(BoatModel &model, McmNode &node) : m_model(model), m_node(node) {}

    // Runs one command line; returns the reply, ending in a line end. Blank
    // lines and lines starting with '#' give an empty reply. "wait MS" sets
    // *wait_ms: the caller holds back that source's next lines for so long.
    std::string execute(const std::string &line, uint32_t *wait_ms = nullptr);

    // Set once "quit" was given.
    bool quit_requested() const { return m_quit; }

    // Starts streaming an archive to the display (the owner supplies it);
    // returns an error text, or empty when the stream started.
    std::function<std::string(const std::string &path)> start_update;
    // "scenario stop" and "scenario play FILE" (the owner plays them);
    // returns the reply.
    std::function<std::string(const std::string &action, const std::string &path)> scenario;
    // Archive streamed when the display asks for an update.
    std::string update_archive;

    // The command summary shown by "help" and --help.
    static const char *help_text();

  private:
    BoatModel &m_model;
    McmNode &m_node;
    bool m_quit = false;
};
