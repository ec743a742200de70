/*
 * Answers the HTTP requests of the simulator's page and keeps its live screen streams fed. A
 * request goes through handle(), which checks the host, then looks up path and method in one
 * table, then calls the member that builds the reply. Some work outlives the request: key() queues
 * the release of a tap for tick(), and screen_stream() opens a stream that feed_streams() goes on
 * filling. Those two share the last picture, its number and the table of fixed rates, with no
 * lock, so the calls must come from one thread. The loop has to call tick() and feed_streams()
 * regularly, and set_port() must come before the first request.
 */
#include "web_api.h"

#include "fb_snapshot.h"
#include "frame_names.h"
#include "mcm_link.h"
#include "png_image.h"
#include "sim_command_line.h"
#include "sim_keypad.h"
#include "ui_dump_client.h"
#include "web_page.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char *TEXT = "text/plain; charset=utf-8";

HttpResponse text(int status, const std::string &body) {
    return {status, TEXT, body, {}};
}

// Written here without the two leading dashes: screen_part() puts them before each part, while the
// Content-Type of the stream names the bare word.
constexpr const char *BOUNDARY = "frame";

// One part of the screen stream: a whole PNG with its length, so a reader
// never has to look for the boundary inside the picture.
std::string screen_part(const FbSnapshot &shot) {
    // A picture that cannot be encoded gives an empty string, not a part with no content, so a
    // reader never meets a header without its PNG.
    std::vector<uint8_t> png;
    if (png_encode_rgb565(shot.pixels.data(), shot.width, shot.height, shot.width, &png) != 0)
        return "";
    // The page's streamScreen() parses exactly this layout: it looks for the blank line, takes
    // Content-Length from the text before it, and skips two bytes after the picture for the
    // closing line break. Change one and the other must follow.
    return std::string("--") + BOUNDARY + "\r\nContent-Type: image/png\r\nContent-Length: " +
           std::to_string(png.size()) + "\r\n\r\n" + std::string(png.begin(), png.end()) + "\r\n";
}

// Reads a plain decimal number and leaves *out alone when it refuses. Signs, blanks and an empty
// string are refused. The limit of 19 digits keeps std::stoull from throwing: the largest such
// value, 9999999999999999999, is still below the 64-bit maximum of 18446744073709551615.
bool parse_seq(const std::string &s, uint64_t *out) {
    if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *out = std::stoull(s);
    return true;
}

} // namespace

// Looks at the first word alone and returns the reason for a refusal, or an empty string when the
// line may go on to the MCM simulator. mcm() turns a reason into a 403 before anything is sent.
std::string page_command_refusal(const std::string &line) {
    // Read as the simulator reads it, blanks and all, so no spelling of a
    // command gets past the check.
    const std::vector<std::string> words = sim_command_words(line);
    // Blank lines and comments carry no command, so they pass. The test for no words must come
    // first, as words[0] does not exist then.
    if (words.empty() || words[0][0] == '#')
        return "";
    const std::string &cmd = words[0];
    if (cmd == "update-archive" || cmd == "send-update" || cmd == "scenario")
        return cmd + " names a file: give it on the terminal (vexor-mcm-sim --command)";
    if (cmd == "quit")
        return "quit would end the MCM simulator for good: stop it on the terminal";
    return "";
}

// Compares the whole Host value, port included. With port 8080, "localhost:8080" passes, while
// "localhost" alone or a missing header does not. Until set_port() is called the port is 0 and
// ordinary requests fail here.
bool WebApi::host_allowed(const HttpRequest &req) const {
    const std::string port = ":" + std::to_string(m_port);
    auto host = req.header.find("host");
    if (host == req.header.end() ||
        (host->second != "127.0.0.1" + port && host->second != "localhost" + port))
        return false;
    if (req.method == "POST") {
        // Browsers name the page a POST comes from; tools like curl send none.
        auto origin = req.header.find("origin");
        // Only an Origin that is present and different is refused. The scheme is part of the
        // comparison, so an https origin with the same host and port does not match.
        if (origin != req.header.end() && origin->second != "http://127.0.0.1" + port &&
            origin->second != "http://localhost" + port)
            return false;
    }
    return true;
}

// Runs the host check before the routing, so a refused caller gets the same 403 for known and
// unknown paths. now_ms is the loop's clock, and the same clock must be passed to tick() and
// feed_streams(), since times stored here are compared there.
HttpResponse WebApi::handle(const HttpRequest &req, uint64_t now_ms) {
    if (!host_allowed(req))
        return text(403,
                    "this server answers only its own page on 127.0.0.1:" + std::to_string(m_port) + "\n");
    struct Route {
        const char *path;
        const char *method;
    };
    // A new path needs a row here and a branch in the loop below. A row without its branch falls
    // through to the last return and answers with the status.
    static const Route ROUTES[] = {{"/", "GET"},     {"/screen.png", "GET"}, {"/key", "POST"},
                                   {"/mcm", "POST"}, {"/trace", "GET"},      {"/status", "GET"},
                                   {SCREEN_STREAM, "GET"}, {"/ui", "GET"},
                                   {"/frames", "GET"}, {"/log", "GET"},
                                   {"/goldens", "GET"}, {"/golden", "GET"}};
    for (const Route &r : ROUTES) {
        if (req.path != r.path)
            continue;
        // A known path with the wrong method is a 405 that names the right one in Allow, as HTTP
        // asks; a 404 is left for paths outside the table. HEAD is not treated as GET, so it gets
        // the 405 too.
        if (req.method != r.method) {
            HttpResponse resp = text(405, std::string("use ") + r.method + "\n");
            resp.headers.emplace_back("Allow", r.method);
            return resp;
        }
        if (req.path == "/")
            return {200, "text/html; charset=utf-8", web_page_html(), {}};
        if (req.path == "/screen.png")
            return screen();
        if (req.path == SCREEN_STREAM)
            return screen_stream(req);
        if (req.path == "/ui")
            return ui_tree();
        if (req.path == "/log")
            return log(req);
        if (req.path == "/goldens")
            return goldens();
        if (req.path == "/golden")
            return golden(req);
        if (req.path == "/frames")
            return {200, "application/json", can_frame_names_json(), {}};
        if (req.path == "/key")
            return key(req, now_ms);
        if (req.path == "/mcm")
            return mcm(req, now_ms);
        if (req.path == "/trace")
            return trace(req);
        return status(now_ms);
    }
    return text(404, "not found\n");
}

// A single picture, read afresh for each request. It leaves m_frame and its number alone, so
// fetching it does not affect what the streams are sent next.
HttpResponse WebApi::screen() const {
    FbSnapshot shot;
    std::string why;
    // 503 means that there is no picture to read at the moment, with the reader's own reason; 500
    // below means that a picture was read but could not be turned into a PNG.
    if (fb_snapshot_read(&shot, &why) != 0)
        return text(503, why + "\n");
    std::vector<uint8_t> png;
    if (png_encode_rgb565(shot.pixels.data(), shot.width, shot.height, shot.width, &png) != 0)
        return text(500, "cannot encode the screen\n");
    return {200, "image/png", std::string(png.begin(), png.end()), {}};
}

// Waits inside the request for the display's answer, so the loop's other work, tap releases and
// stream parts included, can be held up for as long as UI_DUMP_TIMEOUT_MS.
HttpResponse WebApi::ui_tree() const {
    std::string tree, why;
    if (ui_dump_read(m_root, UI_DUMP_TIMEOUT_MS, &tree, &why) != 0)
        return text(503, why + "\n");
    return {200, "application/x-ndjson", tree, {}};
}

// Gives each rate a stream name of its own, such as "/screen.stream?fps=25". It is built from the
// parsed number, not from the query text, so "?fps=025" and "?fps=25" share one stream.
// screen_stream() and feed_streams() must both use it, or the parts would go to a name nobody
// reads.
std::string fixed_rate_stream(unsigned fps) {
    return std::string(WebApi::SCREEN_STREAM) + "?fps=" + std::to_string(fps);
}

// Opens one of two kinds of stream. Without fps, a part follows when the picture changes; with
// fps, parts follow at that rate whether it changes or not. The reply carries the current picture
// as its first part, and feed_streams() sends the rest.
HttpResponse WebApi::screen_stream(const HttpRequest &req) {
    unsigned fps = 0;
    auto f = req.query.find("fps");
    if (f != req.query.end()) {
        uint64_t v = 0;
        // Zero is refused because 0 stands for "no fixed rate" below, and because feed_streams()
        // divides 1000 by the rate.
        if (!parse_seq(f->second, &v) || v < 1 || v > MAX_FPS)
            return text(400, "fps is 1 to " + std::to_string(MAX_FPS) + " frames a second\n");
        fps = static_cast<unsigned>(v);
    }
    HttpResponse resp{200, std::string("multipart/x-mixed-replace; boundary=") + BOUNDARY, "", {}};
    resp.stream = true;
    if (fps) {
        resp.stream_name = fixed_rate_stream(fps);
        // The lookup creates the entry for a new rate, with number 0 and due at 0, so its next
        // part is due on the first round of feed_streams(). A rate already in use keeps its number
        // and its rhythm, and the new reader joins in.
        resp.stream_seq = m_fixed[fps].seq;
    }
    // The screen as it is now comes first; the display may be starting.
    FbSnapshot shot;
    std::string why;
    // Failure to read is not an error here: the stream opens with an empty body and its first
    // picture comes from feed_streams() once the display has one.
    if (fb_snapshot_read(&shot, &why) == 0) {
        resp.body = screen_part(shot);
        // This request may be the first to see a new picture. Raising the number here, as
        // feed_streams() does, keeps number and picture paired: streams opened earlier still hold
        // the lower number and so are due this picture on the next push.
        if (shot.pixels != m_frame) {
            m_frame = shot.pixels;
            ++m_frame_seq;
        }
        if (!fps)
            resp.stream_seq = m_frame_seq; // sent again only once it changes
    }
    return resp;
}

// The descriptor from fb_snapshot_watch() belongs to this object. Copying is deleted in the class,
// so it is closed once; a negative value means there was none to close.
WebApi::~WebApi() {
    if (m_screen_watch >= 0)
        close(m_screen_watch);
}

// Adds the watch only while someone reads the stream that follows changes. Fixed-rate streams run
// by the clock and have names of their own, so they do not count here.
void WebApi::add_poll_fds(const HttpServer &server, std::vector<pollfd> *fds) const {
    if (m_screen_watch >= 0 && server.streams(SCREEN_STREAM) > 0)
        fds->push_back({m_screen_watch, POLLIN, 0});
}

// Serves the fixed-rate streams first, then the one that follows changes. Both use the same
// snapshot, so the screen is read successfully at most once a round, and not at all when nothing
// is due.
void WebApi::feed_streams(HttpServer *server, uint64_t now_ms) {
    // Emptied on every round, streams or not, so it never keeps the loop awake.
    const bool shown = fb_snapshot_shown(m_screen_watch);
    FbSnapshot shot;
    bool have = false;
    // Remembers a success but not a failure: after a failed read the next caller in the same round
    // tries again.
    auto snapshot = [&] {
        std::string why;
        have = have || fb_snapshot_read(&shot, &why) == 0;
        return have;
    };
    // The loop header does not advance the iterator, because erase() already returns the next
    // entry; the other path advances it at the end.
    for (auto it = m_fixed.begin(); it != m_fixed.end();) {
        const std::string name = fixed_rate_stream(it->first);
        // The last reader of this rate has gone, so its entry goes too. streaming() in the class
        // looks at whether this map is empty, and a leftover entry would keep it true. A later
        // request for the rate starts again from 0.
        if (server->streams(name) == 0) {
            it = m_fixed.erase(it);
            continue;
        }
        // The due time is tested first, so no picture is read early. When the read fails, the due
        // time stays as it was and the part is tried again on the next round.
        if (now_ms >= it->second.due_ms && snapshot()) {
            // Kept in step with the clock, not with the loop's rounds.
            it->second.due_ms = std::max(it->second.due_ms + 1000 / it->first, now_ms);
            // The number goes up even for an unchanged picture, which is what makes a fixed rate
            // send it again. For the due time set above, at 50 frames a second: due at 1000 and
            // served at 1003 gives 1020, not 1023, so small delays do not add up. Served at 1100
            // it gives 1100, so missed parts are dropped, not sent in a burst. The lambda refers
            // to the local shot and must be run before this function returns.
            server->push(name, ++it->second.seq, [&] { return screen_part(shot); }, now_ms);
        }
        ++it;
    }
    // A page shown by the display goes on at once, whatever the timer says. Without that signal
    // the screen is looked at again only after FRAME_MS: looked at by timer at 500, it is next
    // read at 510 or later. This covers a display whose pages cannot be watched.
    if ((!shown && now_ms < m_next_frame_ms) || server->streams(SCREEN_STREAM) == 0)
        return;
    // Set before the read, so a screen that cannot be read is also retried at this pace and not on
    // every round.
    m_next_frame_ms = now_ms + FRAME_MS;
    if (!snapshot())
        return;
    // The number rises only when the pixels differ from the last picture, so a page that looks the
    // same gives no new number. The push below is still made, for readers that hold an older one.
    if (shot.pixels != m_frame) {
        m_frame = shot.pixels;
        ++m_frame_seq;
    }
    server->push(SCREEN_STREAM, m_frame_seq, [&] { return screen_part(shot); }, now_ms);
}

// Checks both parameters before touching the keypad, so a bad request moves no key. The page sends
// press and release as separate requests; tap does both with one, the release being left to
// tick().
HttpResponse WebApi::key(const HttpRequest &req, uint64_t now_ms) {
    auto k = req.query.find("k");
    auto a = req.query.find("a");
    // The key must be a single character, compared as a character, so "03" and "12" are refused.
    // The size is tested before the first character is read.
    if (k == req.query.end() || k->second.size() != 1 || k->second[0] < '1' ||
        k->second[0] > static_cast<char>('0' + SIM_KEYPAD_KEYS))
        return text(400, "k is a key from 1 to " + std::to_string(SIM_KEYPAD_KEYS) + "\n");
    if (a == req.query.end() || (a->second != "press" && a->second != "release" && a->second != "tap"))
        return text(400, "a is press, release or tap\n");
    const unsigned number = static_cast<unsigned>(k->second[0] - '0');
    std::string why;
    // Press and tap both put the key down; release lets it up. On failure the function leaves
    // here, so no release is queued and on_control hears nothing.
    if (sim_keypad_edge(number, a->second != "release", &why) != 0)
        return text(503, why + "\n");
    // Each tap is held for the same time, so entries are appended in the order they fall due.
    // tick() relies on that and looks only at the front of the queue.
    if (a->second == "tap")
        m_releases.push_back({number, now_ms + SIM_KEYPAD_TAP_MS});
    // An empty std::function throws when it is called, so it is tested first; having no listener
    // is allowed.
    if (on_control)
        on_control("key " + k->second + " " + a->second, now_ms);
    return text(200, "ok\n");
}

// Does the work that belongs to time and not to a request: it samples the buzzer and lets go of
// tapped keys. A key is released on the first round at or after its time, so long gaps between
// calls lengthen the taps.
void WebApi::tick(uint64_t now_ms) {
    // The buzzer sounds while its PWM output has a duty cycle; a click is
    // 100 ms, so it is looked at on every round of the loop.
    char duty[32] = {};
    // The file is opened anew each time to get the present value. If it is missing, duty stays all
    // zeros, reads as the number 0, and the buzzer counts as silent.
    if (FILE *f = std::fopen(m_buzzer_path.c_str(), "re")) {
        size_t n = std::fread(duty, 1, sizeof duty - 1, f);
        duty[n] = '\0';
        std::fclose(f);
    }
    const bool on = std::strtol(duty, nullptr, 10) > 0;
    // Counts the changes from silent to sounding, not the rounds: samples of 0, 500, 500, 0, 500
    // add two. The page compares this count with the last one it saw, so it can show a click that
    // began and ended between two of its polls.
    if (on && !m_buzzer_on)
        ++m_buzzer_sounds;
    m_buzzer_on = on;

    while (!m_releases.empty() && m_releases.front().at_ms <= now_ms) {
        std::string why;
        // A failed release is reported and then dropped like a finished one, so it is not tried
        // again and does not block the releases behind it.
        if (sim_keypad_edge(m_releases.front().key, false, &why) != 0)
            std::fprintf(stderr, "vexor-sim: key %u stays down: %s\n", m_releases.front().key, why.c_str());
        m_releases.pop_front();
    }
}

// Passes one line to the MCM simulator through its socket under the root and returns the answer.
// The checks run in order: trailing line ends off, length, characters, then the refusal of certain
// commands. Nothing reaches the socket before they have passed.
HttpResponse WebApi::mcm(const HttpRequest &req, uint64_t now_ms) {
    std::string line = req.body;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.empty() || line.size() > MAX_COMMAND)
        return text(400, "send one command line of at most " + std::to_string(MAX_COMMAND) + " characters\n");
    // Line ends at the tail are gone by now, so one found here lies inside the text and would make
    // two commands of it. Tabs and bytes from 0x7F up are refused as well. The unsigned type
    // matters: as a signed char, high bytes would be negative.
    for (unsigned char c : line)
        if (c < 0x20 || c >= 0x7F)
            return text(400, "one command line of plain characters\n");
    const std::string refusal = page_command_refusal(line);
    if (!refusal.empty())
        return text(403, refusal + "\n");
    std::string reply;
    // When the link fails, reply holds the reason, which goes out as a 502. A command that the
    // simulator itself rejects is still a 200 whose text begins with "error", and the page checks
    // for both.
    if (mcm_link_command(m_root + "/mcm-sim.sock", line, &reply) != 0)
        return text(502, reply + "\n");
    // Only commands that were not answered with an error are told on. The page's regular "status"
    // request comes this way too, so a listener hears that line as well.
    if (on_control && reply.rfind("error", 0) != 0)
        on_control(line, now_ms);
    return text(200, reply);
}

// Returns the lines from a given number on, with the number to ask for next in X-Trace-Next. The
// page sends that back as since; leaving it out asks from 0.
HttpResponse WebApi::trace(const HttpRequest &req) const {
    uint64_t since = 0;
    auto s = req.query.find("since");
    if (s != req.query.end() && !parse_seq(s->second, &since))
        return text(400, "since is a frame number\n");
    uint64_t next = 0;
    HttpResponse resp = text(200, m_trace.lines_since(since, &next));
    resp.headers.emplace_back("X-Trace-Next", std::to_string(next));
    return resp;
}

// Lets a reader follow a log by offset: it asks from the last X-Log-Next and gets what was added,
// at most MAX_LOG_READ bytes. The caller chooses a process by its place in the supervisor's list,
// the same order as in status(), and never a path.
HttpResponse WebApi::log(const HttpRequest &req) const {
    uint64_t index = 0, from = 0;
    auto p = req.query.find("p");
    auto f = req.query.find("from");
    if (p == req.query.end() || !parse_seq(p->second, &index) || index >= m_supervisor.children().size())
        return text(400, "p is the number of a process in /status\n");
    if (f != req.query.end() && !parse_seq(f->second, &from))
        return text(400, "from is a byte offset\n");
    const std::string &path = m_supervisor.children()[index].spec.log;
    std::string body;
    // If the file cannot be opened, the reader gets its own offset back with an empty body and can
    // simply ask again.
    uint64_t next = from;
    if (FILE *file = path.empty() ? nullptr : std::fopen(path.c_str(), "re")) {
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        // A log that was started again (a wiped root) is read from its start;
        // far behind, only its last part.
        if (size >= 0 && static_cast<uint64_t>(size) < from)
            from = 0;
        // Runs after the reset above, so from is never beyond size and the subtraction cannot
        // wrap. With a log of 200000 bytes and from 0, reading starts at 200000 - 65536 = 134464,
        // and the part before it is skipped.
        if (size >= 0 && static_cast<uint64_t>(size) - from > MAX_LOG_READ)
            from = static_cast<uint64_t>(size) - MAX_LOG_READ;
        if (std::fseek(file, static_cast<long>(from), SEEK_SET) == 0) {
            body.resize(MAX_LOG_READ);
            // Cut to the bytes really read, since the buffer was first made as large as the limit.
            // The next offset is counted from this length and not from the size measured earlier,
            // so bytes written in between are neither lost nor sent twice.
            body.resize(std::fread(body.data(), 1, body.size(), file));
        }
        next = from + body.size();
        std::fclose(file);
    }
    HttpResponse resp = text(200, body);
    // A value lower than the one the reader asked with means that the log began again; the page
    // then clears the text it has gathered.
    resp.headers.emplace_back("X-Log-Next", std::to_string(next));
    return resp;
}

namespace {

// A golden's file name: a plain name ending in .png, never a path.
bool golden_name(const std::string &n) {
    // Five characters is the shortest name possible, one before ".png". The size test comes first
    // because the comparison of the ending subtracts 4 from the size. A leading dot is refused,
    // and the loop below lets no slash through.
    if (n.size() < 5 || n.size() > 100 || n[0] == '.' || n.compare(n.size() - 4, 4, ".png") != 0)
        return false;
    for (unsigned char c : n)
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.')
            return false;
    return true;
}

} // namespace

// Lists the files that golden() would accept by name. With no gallery set, or a folder that cannot
// be opened, the answer is an empty array and not an error.
HttpResponse WebApi::goldens() const {
    std::vector<std::string> names;
    if (DIR *d = m_gallery.empty() ? nullptr : opendir(m_gallery.c_str())) {
        while (dirent *e = readdir(d))
            if (golden_name(e->d_name))
                names.emplace_back(e->d_name);
        closedir(d);
    }
    // readdir() gives no particular order, so the names are sorted to keep the gallery the same
    // from one load to the next.
    std::sort(names.begin(), names.end());
    return {200, "application/json", nlohmann::json(names).dump() + "\n", {}};
}

HttpResponse WebApi::golden(const HttpRequest &req) const {
    auto n = req.query.find("name");
    if (n == req.query.end() || !golden_name(n->second))
        return text(400, "name is the file name of a golden screenshot\n");
    const std::string path = m_gallery + "/" + n->second;
    // O_NOFOLLOW refuses a name that is a symbolic link, O_NONBLOCK keeps the open from waiting on
    // a pipe with no writer, and O_CLOEXEC keeps the descriptor from programs started later.
    int fd = m_gallery.empty() ? -1 : open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return text(404, "no such golden\n");
    struct stat st;
    std::string body;
    // Checks the opened descriptor, not the path, so the file that is checked is the one that is
    // read. Only a regular file of at most MAX_GOLDEN bytes (1 << 20 = 1048576) goes on.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= MAX_GOLDEN;
    if (ok) {
        body.resize(static_cast<size_t>(st.st_size));
        // A read shorter than the measured size counts as a failure, so a cut-off picture is never
        // sent as a whole one.
        ok = read(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
    }
    close(fd);
    if (!ok)
        return text(404, "no such golden\n");
    return {200, "image/png", body, {}};
}

// Gathers what the page shows in its header and its event list. The place of a process in the
// array is the number that log() takes as p, so the two must walk the supervisor's children in the
// same order.
HttpResponse WebApi::status(uint64_t now_ms) const {
    // Keys in this order, as the page and the tools have always read them.
    using json = nlohmann::ordered_json;
    json processes = json::array();
    // A process counts as running while its pid is above 0; otherwise its uptime is given as 0,
    // not worked out from an old start. The first start is no restart: 3 starts give 2, and none
    // gives 0, where a plain subtraction would go below zero.
    for (const ChildState &c : m_supervisor.children())
        processes.push_back({{"name", c.spec.name},
                             {"pid", c.pid},
                             {"running", c.pid > 0},
                             {"uptime_ms", c.pid > 0 ? now_ms - c.started_ms : 0},
                             {"restarts", c.starts > 0 ? c.starts - 1 : 0},
                             {"last_exit", c.last_exit},
                             {"log", c.spec.log}});
    json events = json::array();
    // The page keeps the highest seq it has shown and skips events up to it, so sending the same
    // list on every poll does not show a line twice.
    for (const auto &[seq, line] : m_supervisor.events())
        events.push_back({{"seq", seq}, {"text", line}});
    const json out = {{"root", m_root},
                      {"uptime_ms", now_ms},
                      {"processes", processes},
                      {"buzzer", {{"on", m_buzzer_on}, {"sounds", m_buzzer_sounds}}},
                      {"events", events}};
    // Text from the programs is not always UTF-8: such bytes are replaced,
    // never a reason to fail the answer.
    return {200, "application/json", out.dump(-1, ' ', false, json::error_handler_t::replace) + "\n", {}};
}
