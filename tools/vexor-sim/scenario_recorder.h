#pragma once
// Writes what a person does on the page as a scenario that vexor-mcm-sim
// plays back: each action as its command line, with the pause before it as
// "wait MS". The file is written as it goes, so a stopped simulator leaves
// a complete recording.

#include <cstdint>
#include <string>

class ScenarioRecorder {
  public:
    explicit ScenarioRecorder(std::string path) : m_path(std::move(path)) {}
    // Appends one action at now_ms (the first starts the recording).
    void add(const std::string &line, uint64_t now_ms);
    const std::string &path() const { return m_path; }

  private:
    std::string m_path;
    bool m_started = false;
    uint64_t m_last_ms = 0;
};
