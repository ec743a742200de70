/*
 * Turns CAN frames and log lines into text and back, and frames into dump lines. The parsers fill
 * a local copy and assign it to the caller's object only on success, so a refused text leaves the
 * output untouched and puts the reason in why. The log functions wrap the frame functions with a
 * time stamp and interface name. The formatters test the error flag before the extended one and
 * treat a length above 8 as 8.
 */
#include "can_frame_text.h"

#include <cstdio>
#include <cstring>

static int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Returns false so that a caller can report and fail in one statement; why may be null.
static bool refuse(std::string *why, const std::string &text) {
    if (why)
        *why = text;
    return false;
}

// The "_C" suffix of a full frame: the length code 9 to F that a classic
// frame of 8 bytes may carry. It must end the text.
static bool parse_length_code(const std::string &text, size_t at, CANBUS_FRAME_T *f, std::string *why) {
    // Anything but an underscore and one last character becomes -1, so the single test below
    // refuses bad syntax, non-hex characters and the codes 0 to 8 alike.
    int code = at + 2 == text.size() && text[at] == '_' ? hex_value(text[at + 1]) : -1;
    if (code < 9)
        return refuse(why, "length code of '" + text + "' must be _9 to _F at its end");
    // The length must already be parsed when this runs: "123#11_E" is refused because only one
    // byte was counted.
    if (f->len != 8)
        return refuse(why, "a length code in '" + text + "' needs 8 data bytes");
    f->len8_dlc = uint8_t(code);
    return true;
}

bool can_frame_parse(const std::string &text, CANBUS_FRAME_T *frame, std::string *why) {
    CANBUS_FRAME_T f = {};
    size_t hash = text.find('#');
    if (hash == std::string::npos)
        return refuse(why, "no '#' in frame '" + text + "'");
    // The position of '#' equals the number of identifier digits, and that count alone selects
    // standard or extended.
    if (hash != 3 && hash != 8)
        return refuse(why, "identifier of '" + text + "' needs 3 or 8 hex digits");
    uint32_t id = 0;
    for (size_t i = 0; i < hash; i++) {
        int v = hex_value(text[i]);
        if (v < 0)
            return refuse(why, "identifier of '" + text + "' is not hex");
        // Eight digits of 4 bits exactly fill the 32-bit id, so the shift loses nothing.
        id = (id << 4) | uint32_t(v);
    }
    if (hash == 3) {
        // Three digits can reach FFF, beyond the 11 bits of a standard identifier.
        if (id > CANBUS_SFF_MASK)
            return refuse(why, "standard identifier of '" + text + "' above 7FF");
        f.can_id = id;
    } else if (id & CANBUS_ERR_FLAG) {
        // Bits 30 and 31 are masked off, so "E0000040" is stored as 20000040.
        f.can_id = id & (CANBUS_ERR_FLAG | CANBUS_EFF_MASK);
    } else {
        if (id & ~CANBUS_EFF_MASK)
            return refuse(why, "extended identifier of '" + text + "' above 1FFFFFFF");
        // The flag keeps "00000123" distinct from "123" and makes the formatter write 8 digits
        // again.
        f.can_id = id | CANBUS_EFF_FLAG;
    }
    size_t at = hash + 1;
    if (at < text.size() && text[at] == '#')
        return refuse(why, "'" + text + "' is a CAN FD frame; only classic frames are carried");
    if (at < text.size() && (text[at] == 'R' || text[at] == 'r')) {
        f.can_id |= CANBUS_RTR_FLAG;
        at++;
        // The digit is optional: "R" leaves length 0, "R3" gives 3, and "R8_C" gives 8 with code
        // 12. Whatever follows the digit must be a length code, so "R34" is refused.
        if (at < text.size() && text[at] != '_') {
            if (text[at] < '0' || text[at] > '8')
                return refuse(why, "remote length of '" + text + "' must be one digit 0 to 8");
            f.len = uint8_t(text[at++] - '0');
        }
        if (at < text.size() && !parse_length_code(text, at, &f, why))
            return false;
        *frame = f;
        return true;
    }
    while (at < text.size()) {
        if (text[at] == '_') {
            if (!parse_length_code(text, at, &f, why))
                return false;
            break;
        }
        // Dots are skipped between pairs, also when leading, repeated or trailing, but "1.1" is
        // refused because it splits a pair.
        if (text[at] == '.') {
            at++;
            continue;
        }
        // Checked before the store below, which keeps f.len a valid index into the 8 data bytes.
        if (f.len == 8)
            return refuse(why, "'" + text + "' has more than 8 data bytes");
        int hi = hex_value(text[at]);
        int lo = at + 1 < text.size() ? hex_value(text[at + 1]) : -1;
        if (hi < 0 || lo < 0)
            return refuse(why, "data of '" + text + "' must be pairs of hex digits");
        f.data[f.len++] = uint8_t(hi << 4 | lo);
        at += 2;
    }
    *frame = f;
    return true;
}

std::string can_frame_format(const CANBUS_FRAME_T &f) {
    // The longest text takes 28 bytes: 8 digits, '#', 16 data digits, a 2-character suffix and the
    // terminator.
    char buf[40];
    int n;
    if (f.can_id & CANBUS_ERR_FLAG)
        n = snprintf(buf, sizeof buf, "%08X#", f.can_id & (CANBUS_ERR_FLAG | CANBUS_EFF_MASK));
    else if (f.can_id & CANBUS_EFF_FLAG)
        n = snprintf(buf, sizeof buf, "%08X#", f.can_id & CANBUS_EFF_MASK);
    else
        n = snprintf(buf, sizeof buf, "%03X#", f.can_id & CANBUS_SFF_MASK);
    uint8_t len = f.len > 8 ? 8 : f.len;
    if (f.can_id & CANBUS_RTR_FLAG) {
        buf[n++] = 'R';
        if (len > 0)
            buf[n++] = char('0' + len);
        buf[n] = '\0';
    } else {
        for (uint8_t i = 0; i < len; i++)
            n += snprintf(buf + n, sizeof buf - size_t(n), "%02X", f.data[i]);
    }
    // Writes the suffix under the same conditions the parser demands, length 8 and code 9 to 15,
    // so the code survives a round trip.
    if (len == 8 && f.len8_dlc > 8 && f.len8_dlc <= 15)
        snprintf(buf + n, sizeof buf - size_t(n), "_%X", f.len8_dlc);
    return buf;
}

std::string can_log_format(const CanLogEntry &e) {
    char head[64];
    snprintf(head, sizeof head, "(%010llu.%06u) ", (unsigned long long)e.seconds, e.microseconds);
    return head + e.ifname + " " + can_frame_format(e.frame);
}

bool can_log_parse(const std::string &line, CanLogEntry *entry, std::string *why) {
    std::string l = line;
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r'))
        l.pop_back();
    unsigned long long sec = 0;
    char usec[16] = {}, ifname[32] = {}, frame[64] = {}, dir[4] = {};
    // The fraction is read as text because its digit count matters: "5" and "000005" would be the
    // same number. Each width is one less than its buffer, to leave room for the terminator. The
    // count is 4 without a direction mark and 5 with one.
    int got = sscanf(l.c_str(), "(%llu.%15[0-9]) %31s %63s %3s", &sec, usec, ifname, frame, dir);
    if (got < 4)
        return refuse(why, "not a log line: '" + l + "'");
    if (got == 5 && strcmp(dir, "R") != 0 && strcmp(dir, "T") != 0)
        return refuse(why, "unexpected text after the frame: '" + l + "'");
    if (strlen(usec) != 6)
        return refuse(why, "time stamp needs 6 decimal places: '" + l + "'");
    CanLogEntry e;
    e.seconds = sec;
    e.microseconds = uint32_t(strtoul(usec, nullptr, 10));
    e.ifname = ifname;
    if (!can_frame_parse(frame, &e.frame, why))
        return false;
    *entry = e;
    return true;
}

std::string can_dump_frame(const CANBUS_FRAME_T &f, bool wide_ids) {
    char buf[64];
    if (f.can_id & CANBUS_ERR_FLAG)
        snprintf(buf, sizeof buf, "%08X", f.can_id & (CANBUS_ERR_FLAG | CANBUS_EFF_MASK));
    else if (f.can_id & CANBUS_EFF_FLAG)
        snprintf(buf, sizeof buf, "%08X", f.can_id & CANBUS_EFF_MASK);
    else
        snprintf(buf, sizeof buf, wide_ids ? "%8X" : "%03X", f.can_id & CANBUS_SFF_MASK);
    std::string out = buf;
    uint8_t len = f.len > 8 ? 8 : f.len;
    snprintf(buf, sizeof buf, "   [%u] ", len);
    out += buf;
    // A remote frame carries no data, so only its length is shown: "123#R3" gives "123   [3]
    // remote request".
    if (f.can_id & CANBUS_RTR_FLAG)
        return out + " remote request";
    for (uint8_t i = 0; i < len; i++) {
        snprintf(buf, sizeof buf, " %02X", f.data[i]);
        out += buf;
    }
    return out;
}

std::string can_dump_format(const std::string &ifname, const CANBUS_FRAME_T &f, size_t width, bool wide_ids) {
    std::string out = "  " + ifname;
    // A name longer than width is kept whole; the test also stops the unsigned subtraction from
    // wrapping.
    if (ifname.size() < width)
        out.append(width - ifname.size(), ' ');
    return out + "  " + can_dump_frame(f, wide_ids);
}
