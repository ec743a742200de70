/*
 * Carries out the simulator's text commands, one line per call. execute() splits the line into
 * words, compares the first with each command in turn, and parses and checks the arguments before
 * it changes the boat model or the MCM node. Updates and scenarios are handed to callbacks. The
 * reply is text: "ok", an error, or the output of help and status, and it is empty for blank lines
 * and comments.
 */
#include "sim_commands.h"

#include "sim_command_line.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

const char *const OK = "ok\n";

// The whole text must be a number, so "12x" fails. Empty text needs its own test: strtod would
// stop at once on the terminator, which looks like a full match.
bool parse_number(const std::string &text, double *out) {
    if (text.empty())
        return false;
    char *end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0';
}

bool parse_unsigned(const std::string &text, unsigned long max, unsigned long *out) {
    // strtoul accepts a minus sign and wraps the value round to a large one, so it is refused
    // here. Base 0 also means that a leading 0 is read as octal: "010" is 8.
    if (text.empty() || text[0] == '-')
        return false;
    char *end = nullptr;
    *out = std::strtoul(text.c_str(), &end, 0); // 0x.. for codes
    return end != nullptr && *end == '\0' && *out <= max;
}

// *out is left as it was when the text is neither word.
bool parse_switch(const std::string &text, const char *on, const char *off, bool *out) {
    if (text == on)
        *out = true;
    else if (text == off)
        *out = false;
    else
        return false;
    return true;
}

// "1.2.3-4" or "1.12.1": count numbers separated by '.' (and '-' for the last).
bool parse_version(const std::string &text, int count, unsigned long max, unsigned long *parts) {
    // Both separators become spaces, so "1.2.3-4" is read as the words 1, 2, 3 and 4, and it does
    // not matter which separator stands where.
    std::string t = text;
    for (char &c : t)
        if (c == '.' || c == '-')
            c = ' ';
    std::istringstream in(t);
    std::string word;
    int n = 0;
    while (in >> word) {
        // The count is tested first, so a surplus number fails before anything is written past the
        // end of parts. On failure some parts may already be set, so callers copy them only on
        // success.
        if (n == count || !parse_unsigned(word, max, &parts[n]))
            return false;
        ++n;
    }
    return n == count;
}

// Scenario::tick() recognises a failed line by a reply that begins with "error", so this prefix
// must stay.
std::string error(const std::string &text) {
    return "error: " + text + "\n";
}

} // namespace

// Kept by hand beside execute(): a new command needs a line here as well. The key and repeat lines
// of a scenario are absent because Scenario handles them itself.
const char *SimCommands::help_text() {
    return "Commands (one per line; codes in hex like 0x105 or decimal):\n"
           "  state N                 operating state: 0 powering down, 1 starting, 2 drive,\n"
           "                          3 charging, 4 standby, 5 fault\n"
           "  throttle P              throttle demand, percent, -100 (reverse) to 100\n"
           "  soc P                   state of charge, 0 to 100\n"
           "  tether on|off           emergency tether connected\n"
           "  plug in|out             charger plug\n"
           "  system-ok on|off        system status reported as good\n"
           "  night on|off            night mode\n"
           "  temp ambient|motor|capacitor|battery C\n"
           "  charge-rate KW          charger power\n"
           "  gps fix|nofix\n"
           "  error CODE on|off       active error (0x100 to 0x1FF)\n"
           "  warning CODE on|off     active warning (0x200 to 0x2FF)\n"
           "  history error|warning CODE on|off\n"
           "  clear                   no active errors or warnings\n"
           "  silent mcm|esc|battery|charger|gps on|off\n"
           "  admin-result N          final result of the next admin commands:\n"
           "                          0 complete, 10 no USB drive, other failed\n"
           "  admin-delay MS          time from an admin command to its result\n"
           "  version A.B.C-D         MCM firmware version\n"
           "  log N                   MCM log number\n"
           "  drive-version A.B.C     motor controller firmware version\n"
           "  drive-config CRC COUNT  drive configuration CRC and bad-config count\n"
           "  throttle-raw N          raw throttle input reported on request\n"
           "  update-archive FILE     archive sent when the display asks for an update\n"
           "  send-update FILE        stream an archive to the display now\n"
           "  status                  print the boat's values and the display's requests\n"
           "  wait MS                 hold the next lines of this input for MS ms (scenario files)\n"
           "  scenario play FILE      play a scenario file (see --help); scenario stop ends it\n"
           "  help\n"
           "  quit\n";
}

// Arguments are parsed into the locals below and stored only once all checks have passed, so a
// refused line leaves the model and the node as they were.
std::string SimCommands::execute(const std::string &line, uint32_t *wait_ms) {
    const std::vector<std::string> w = sim_command_words(line);
    if (w.empty() || w[0][0] == '#')
        return "";
    const std::string &cmd = w[0];
    // A missing word reads as empty text, which the parsers refuse, so commands need not check the
    // word count first. Surplus words are ignored, except by scenario, which does check the count.
    auto arg = [&](size_t i) -> std::string { return i < w.size() ? w[i] : std::string(); };
    double x = 0;
    unsigned long u = 0;
    bool b = false;

    if (cmd == "state") {
        if (!parse_unsigned(arg(1), 5, &u))
            return error("state takes 0 to 5");
        m_model.state = static_cast<uint8_t>(u);
        // Charging implies a plug that is in. Leaving state 3 does not pull it out again; that
        // takes "plug out".
        if (u == 3)
            m_model.plug_disconnected = false;
        return OK;
    }
    if (cmd == "throttle") {
        if (!parse_number(arg(1), &x) || x < -100 || x > 100)
            return error("throttle takes -100 to 100");
        m_model.throttle_demand = static_cast<float>(x);
        // Maps -100 to 1000, 0 to 2500 and 100 to 4000. throttle-raw writes the same field, so it
        // has to come after throttle to have an effect.
        m_model.throttle_raw = static_cast<int32_t>(2500 + x * 15); // the lever's ADC counts
        return OK;
    }
    if (cmd == "soc") {
        if (!parse_number(arg(1), &x) || x < 0 || x > 100)
            return error("soc takes 0 to 100");
        m_model.soc = static_cast<float>(x);
        return OK;
    }
    if (cmd == "tether" || cmd == "system-ok" || cmd == "night") {
        // The three switches share this code, and the last branch of the choice below is
        // system-ok. A fourth name added to the condition needs a branch of its own, or it would
        // set system_ok.
        if (!parse_switch(arg(1), "on", "off", &b))
            return error(cmd + " takes on or off");
        (cmd == "tether" ? m_model.tether : cmd == "night" ? m_model.night_mode : m_model.system_ok) = b;
        return OK;
    }
    if (cmd == "plug") {
        if (!parse_switch(arg(1), "in", "out", &b))
            return error("plug takes in or out");
        // The model stores the opposite sense, so "in" clears the flag.
        m_model.plug_disconnected = !b;
        return OK;
    }
    if (cmd == "temp") {
        float *t = arg(1) == "ambient"     ? &m_model.ambient
                   : arg(1) == "motor"     ? &m_model.motor_temperature
                   : arg(1) == "capacitor" ? &m_model.capacitor_temperature
                   : arg(1) == "battery"   ? &m_model.battery_temperature
                                           : nullptr;
        // An unknown name gives a null pointer, so that test must come before the pointer is used.
        // One range serves all four temperatures.
        if (t == nullptr || !parse_number(arg(2), &x) || x < -60 || x > 200)
            return error("temp takes ambient, motor, capacitor or battery and -60 to 200");
        *t = static_cast<float>(x);
        return OK;
    }
    if (cmd == "charge-rate") {
        if (!parse_number(arg(1), &x) || x < 0 || x > 100)
            return error("charge-rate takes 0 to 100 kW");
        m_model.charge_kw = static_cast<float>(x);
        return OK;
    }
    if (cmd == "gps") {
        if (!parse_switch(arg(1), "fix", "nofix", &b))
            return error("gps takes fix or nofix");
        m_model.gps_fix = b;
        return OK;
    }
    if (cmd == "error" || cmd == "warning" || cmd == "history") {
        // Position of the code word: 1 in "error 0x105 on", 2 in "history error 0x105 on", where
        // the kind comes in between.
        size_t at = 1;
        bool history = cmd == "history";
        bool errors = cmd == "error";
        if (history) {
            if (arg(1) != "error" && arg(1) != "warning")
                return error("history takes error or warning");
            errors = arg(1) == "error";
            at = 2;
        }
        unsigned long base = errors ? 0x100 : 0x200;
        // Masking off the low byte must leave the base: 0x105 gives 0x100 and passes as an error,
        // while 0x205 gives 0x200 and is refused. Decimal 261 is the same code as 0x105.
        if (!parse_unsigned(arg(at), 0xFFFF, &u) || (u & ~0xFFul) != base ||
            !parse_switch(arg(at + 1), "on", "off", &b))
            return error(
                std::string(errors ? "error codes are 0x100 to 0x1FF" : "warning codes are 0x200 to 0x2FF") +
                ", then on or off");
        // Picks one of the model's four sets by reference, so the change below acts on the model
        // itself. Setting a code twice, or clearing one that is not there, changes nothing.
        std::set<uint32_t> &set = history ? (errors ? m_model.error_history : m_model.warning_history)
                                          : (errors ? m_model.errors : m_model.warnings);
        if (b)
            set.insert(static_cast<uint32_t>(u));
        else
            set.erase(static_cast<uint32_t>(u));
        // A history change sends nothing here; McmNode::on_request() sends those bitmaps when the
        // display asks for them.
        if (!history)
            m_node.send_active(); // show it at once, not at the next second
        return OK;
    }
    if (cmd == "clear") {
        // The histories are left alone. The node still sends the error pages it has used before,
        // now empty, which is what clears them on the display.
        m_model.errors.clear();
        m_model.warnings.clear();
        m_node.send_active();
        return OK;
    }
    if (cmd == "silent") {
        // Points at the node's own flag, which its senders read each time they run, so the change
        // counts from the next frame on.
        bool *flag = arg(1) == "mcm"       ? &m_node.mcm_silent
                     : arg(1) == "esc"     ? &m_node.esc_silent
                     : arg(1) == "battery" ? &m_node.battery_silent
                     : arg(1) == "charger" ? &m_node.charger_silent
                     : arg(1) == "gps"     ? &m_node.gps_silent
                                           : nullptr;
        if (flag == nullptr || !parse_switch(arg(2), "on", "off", &b))
            return error("silent takes mcm, esc, battery, charger or gps, then on or off");
        *flag = b;
        return OK;
    }
    if (cmd == "admin-result") {
        if (!parse_unsigned(arg(1), 255, &u))
            return error("admin-result takes 0 to 255");
        // Also changes the outcome of commands already under way, because McmNode::tick() reads
        // this value when a result falls due.
        m_node.admin_result = static_cast<uint8_t>(u);
        return OK;
    }
    if (cmd == "admin-delay") {
        if (!parse_unsigned(arg(1), 3600000, &u))
            return error("admin-delay takes milliseconds");
        // Applies only to commands that arrive from now on, as those under way have their due time
        // fixed. The upper limit is one hour.
        m_node.admin_delay_ms = static_cast<uint32_t>(u);
        return OK;
    }
    if (cmd == "version") {
        unsigned long p[4];
        // The limit of 0xFFFF makes the narrowing casts below lossless, and each part fills two
        // bytes of the version frame.
        if (!parse_version(arg(1), 4, 0xFFFF, p))
            return error("version takes A.B.C-D");
        for (int i = 0; i < 4; ++i)
            m_model.mcm_version[i] = static_cast<uint16_t>(p[i]);
        return OK;
    }
    if (cmd == "log") {
        if (!parse_unsigned(arg(1), 0xFFFFFFFFul, &u))
            return error("log takes a number");
        m_model.log_number = static_cast<uint32_t>(u);
        return OK;
    }
    if (cmd == "drive-version") {
        unsigned long p[3];
        // Each part is sent as a single byte, hence the limit of 255.
        if (!parse_version(arg(1), 3, 255, p))
            return error("drive-version takes A.B.C, each 0 to 255");
        for (int i = 0; i < 3; ++i)
            m_model.drive_version[i] = static_cast<uint8_t>(p[i]);
        return OK;
    }
    if (cmd == "drive-config") {
        unsigned long crc = 0, count = 0;
        // Both values are checked before either is stored, so a bad COUNT does not leave a new CRC
        // behind.
        if (!parse_unsigned(arg(1), 0xFFFF, &crc) || !parse_unsigned(arg(2), 0xFFFF, &count))
            return error("drive-config takes CRC and COUNT");
        m_model.drive_config_crc = static_cast<uint16_t>(crc);
        m_model.drive_bad_config_count = static_cast<uint16_t>(count);
        return OK;
    }
    if (cmd == "throttle-raw") {
        // Parsed as a double because parse_unsigned() refuses negative values. The range must be
        // checked before the cast, since converting a double that does not fit in int32_t is
        // undefined. A fraction is cut off: 12.7 becomes 12.
        if (!parse_number(arg(1), &x) || x < -2147483648.0 || x > 2147483647.0)
            return error("throttle-raw takes a 32-bit number");
        m_model.throttle_raw = static_cast<int32_t>(x);
        return OK;
    }
    if (cmd == "update-archive") {
        if (arg(1).empty())
            return error("update-archive takes a file");
        // Only the name is kept; the file is not opened here, so a wrong name is not noticed by
        // this command.
        update_archive = arg(1);
        return OK;
    }
    if (cmd == "send-update") {
        if (arg(1).empty() || !start_update)
            return error("send-update takes a file");
        // An empty string means the update has started; other text is the reason it did not, and
        // becomes the error reply.
        std::string failure = start_update(arg(1));
        return failure.empty() ? OK : error(failure);
    }
    if (cmd == "status") {
        std::string out = m_model.describe();
        // Large enough for the longest values: 10 digits of heartbeats, 20 digits of time and the
        // fixed text come to 63 characters.
        char line[96];
        std::snprintf(line, sizeof line, "display heartbeats %u, last at %llu ms\n", m_node.heartbeats,
                      static_cast<unsigned long long>(m_node.last_heartbeat_ms));
        out += line;
        // The node keeps only the latest 64 lines, oldest first, which bounds the length of this
        // reply.
        for (const std::string &r : m_node.received_log)
            out += "received " + r + "\n";
        return out;
    }
    if (cmd == "wait") {
        if (!parse_unsigned(arg(1), 3600000, &u))
            return error("wait takes milliseconds");
        // Nothing sleeps here. The time is handed to the caller, which holds back its next line; a
        // caller that passes null gets "ok" and no delay.
        if (wait_ms != nullptr)
            *wait_ms = static_cast<uint32_t>(u);
        return OK;
    }
    if (cmd == "scenario") {
        const std::string action = arg(1);
        if (!((action == "play" && w.size() == 3) || (action == "stop" && w.size() == 2)))
            return error("scenario takes play FILE or stop");
        if (!scenario)
            return error("no scenarios here");
        // The callback's reply is returned as it stands, so an error from it needs the same prefix
        // as those made by error().
        return scenario(action, arg(2));
    }
    if (cmd == "help")
        return help_text();
    if (cmd == "quit") {
        // Only sets a flag, and the call still returns a normal reply.
        m_quit = true;
        return OK;
    }
    return error("unknown command \"" + cmd + "\" (try help)");
}
