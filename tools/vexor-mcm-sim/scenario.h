#pragma once
// A scenario: a file of the simulator's command lines played in time, for a
// demo boat or a recorded session played back. Besides every command of
// SimCommands a scenario may say:
//   wait MS                  hold the next line for MS milliseconds
//   key N press|release|tap  a key of the display's panel (1 to 5, left to
//                            right); a tap holds the key 100 ms
//   repeat                   start the file again from its first line
//   # text                   a comment
// A line that fails stops the scenario with its line number.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Scenario {
  public:
    // Runs one command line of the simulator and returns its reply; sets
    // *wait_ms for "wait".
    using Run = std::function<std::string(const std::string &line, uint32_t *wait_ms)>;
    // Presses or releases a panel key; 0, or -1 with the reason in *why.
    using Key = std::function<int(unsigned key, bool down, std::string *why)>;

    Scenario(Run run, Key key) : m_run(std::move(run)), m_key(std::move(key)) {}

    // Reads the file and starts it at now_ms. Empty, or the reason it
    // cannot be played.
    std::string load(const std::string &path, uint64_t now_ms);
    // Plays the lines that are due. Returns what to report (a stop with its
    // reason), or empty.
    std::string tick(uint64_t now_ms);
    // Stops playing; a key held by a tap is let go.
    void stop();
    bool playing() const { return m_playing; }
    const std::string &path() const { return m_path; }

  private:
    std::string fail(size_t line, const std::string &why);

    Run m_run;
    Key m_key;
    std::string m_path;
    std::vector<std::string> m_lines;
    size_t m_next = 0;
    uint64_t m_hold_until_ms = 0;
    unsigned m_tapped_key = 0; // held by a tap until m_hold_until_ms
    bool m_playing = false;
};
