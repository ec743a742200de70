/*
 * Plays a file of command lines against the caller's clock. load() reads the whole file into
 * memory, and each tick() takes lines until a wait or a tap sets a hold time, the lines run out or
 * the limit per tick is reached. Key lines, repeats and comments are handled here, and other lines
 * go to the run callback. An error goes through fail(), which stops play and names the line.
 */
#include "scenario.h"

#include "sim_command_line.h"

#include <fstream>

namespace {

// The release comes in the first tick after this time, so a slow caller holds the key longer.
constexpr uint32_t TAP_MS = 100;
// Lines taken in one tick at most: a file of commands without waits (or a
// repeat without one) must not hold the simulator's loop.
constexpr int LINES_PER_TICK = 64;

} // namespace

std::string Scenario::load(const std::string &path, uint64_t now_ms) {
    stop();
    std::ifstream in(path);
    if (!in)
        return "cannot read " + path;
    m_lines.clear();
    for (std::string line; std::getline(in, line);)
        m_lines.push_back(line);
    m_path = path;
    m_next = 0;
    m_hold_until_ms = now_ms;
    m_playing = true;
    return "";
}

void Scenario::stop() {
    if (m_tapped_key) {
        std::string why;
        m_key(m_tapped_key, false, &why);
        m_tapped_key = 0;
    }
    m_playing = false;
}

std::string Scenario::fail(size_t line, const std::string &why) {
    stop();
    return m_path + ":" + std::to_string(line + 1) + ": " + why + "; scenario stopped";
}

std::string Scenario::tick(uint64_t now_ms) {
    for (int taken = 0; m_playing && now_ms >= m_hold_until_ms && taken < LINES_PER_TICK; taken++) {
        // A tap is let go before the next line is taken, or before play ends if it was the last
        // line. The key is cleared first so that stop(), called by fail(), does not release it a
        // second time.
        if (m_tapped_key) {
            std::string why;
            unsigned key = m_tapped_key;
            m_tapped_key = 0;
            // The tap ended the loop of its tick, so m_next - 1 is still its own line.
            if (m_key(key, false, &why) != 0)
                return fail(m_next - 1, why);
        }
        if (m_next >= m_lines.size()) {
            m_playing = false;
            return "";
        }
        const size_t at = m_next++;
        std::vector<std::string> w = sim_command_words(m_lines[at]);
        if (w.empty() || w[0][0] == '#')
            continue;
        if (w[0] == "repeat") {
            m_next = 0;
            continue;
        }
        if (w[0] == "key") {
            // Text that is not a number gives 0, which the range check refuses.
            unsigned long key = w.size() > 1 ? std::strtoul(w[1].c_str(), nullptr, 10) : 0;
            const std::string action = w.size() > 2 ? w[2] : "";
            if (w.size() != 3 || key < 1 || key > 5 || (action != "press" && action != "release" && action != "tap"))
                return fail(at, "key takes 1 to 5 and press, release or tap");
            std::string why;
            if (m_key(unsigned(key), action != "release", &why) != 0)
                return fail(at, why);
            if (action == "tap") {
                m_tapped_key = unsigned(key);
                m_hold_until_ms = now_ms + TAP_MS;
            }
            continue;
        }
        uint32_t wait_ms = 0;
        std::string reply = m_run(m_lines[at], &wait_ms);
        if (reply.rfind("error", 0) == 0) {
            while (!reply.empty() && reply.back() == '\n')
                reply.pop_back();
            return fail(at, reply);
        }
        if (wait_ms)
            m_hold_until_ms = now_ms + wait_ms;
    }
    return "";
}
