/*
 * Appends each action to a text file that is opened and closed on every call, so none waits in a
 * buffer.
 */
#include "scenario_recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

void ScenarioRecorder::add(const std::string &line, uint64_t now_ms) {
    FILE *f = std::fopen(m_path.c_str(), m_started ? "a" : "w");
    if (!f) {
        std::fprintf(stderr, "vexor-sim: cannot record into %s: %s\n", m_path.c_str(), std::strerror(errno));
        return;
    }
    // Actions at 1000 and 1250 ms give "wait 250"; two in the same millisecond give no wait.
    if (!m_started)
        std::fputs("# Recorded on vexor-sim's page; play it with ./run --scenario FILE\n", f);
    else if (now_ms > m_last_ms)
        std::fprintf(f, "wait %llu\n", static_cast<unsigned long long>(now_ms - m_last_ms));
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
    m_started = true;
    m_last_ms = now_ms;
}
