/*
 * Plays an IO board as a state machine fed with raw bytes, answering in sentences of the form
 * $text*SS and a carriage return, where SS is a checksum. receive() gathers bytes into sentences,
 * handle() checks and splits them, and m_inApplication selects which of the two command handlers
 * runs. Replies and streamed measurements both pass through say(), which adds the checksum and
 * appends to the caller's string, so no port is touched here. Erase and program commands change
 * m_flash, whose version byte decides whether an application can run, so reset() belongs after the
 * flash has been filled.
 */
#include "board.h"

#include <cstdlib>
#include <cstring>

#include "io/base_io.h"

using IOInterface::BaseIO;

namespace {

// Adds all bytes, "$" and "*" included, and keeps the low 8 bits. Example: "$e,0*" adds up to 271
// = 0x10F, so the sentence ends in "0F".
uint8_t sum_of(const std::string &text) {
    unsigned sum = 0;
    for (unsigned char c : text)
        sum += c;
    return static_cast<uint8_t>(sum);
}

bool parse_hex(const std::string &text, uint32_t &value) {
    // Eight digits are the most that fit 32 bits. Empty text needs its own test, because strtoul()
    // would stop at the terminator and pass it off as 0.
    if (text.empty() || text.size() > 8)
        return false;
    char *end = nullptr;
    unsigned long v = strtoul(text.c_str(), &end, 16);
    if (*end != '\0')
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

// digits is a minimum: hex(5, 4) gives "0005", while a larger value widens the field instead of
// being cut.
std::string hex(uint32_t value, int digits) {
    char buf[16];
    snprintf(buf, sizeof buf, "%0*X", digits, value);
    return buf;
}

} // namespace

Board::Board(const BoardOptions &options) : m_options(options), m_flash(FLASH_SIZE, 0xFF) {
    if (m_options.analogMv.empty())
        for (unsigned ch = 1; ch <= 14; ch++)
            m_options.analogMv.push_back(ch * 1000);
    // stream_standard() reads exactly 14 channels, so a short list is filled up with 0 mV and a
    // long one is cut.
    m_options.analogMv.resize(14, 0);
}

uint8_t Board::applicationVersion() const {
    return m_flash[BaseIO::FLASH_START + BaseIO::IMAGE_VERSION_OFFSET - FLASH_BASE];
}

void Board::reset() {
    m_inApplication = applicationVersion() != 0xFF;
    m_streamingMode = 0;
}

void Board::say(const std::string &text, std::string &out) {
    if (m_options.silent)
        return;
    std::string sentence = text + "*";
    uint8_t sum = sum_of(sentence);
    // Replies and streamed sentences share this count: with corruptEvery at 5, the 5th, 10th and
    // so on go out with a checksum one too high. A silent board returns before counting.
    m_sentCount++;
    if (m_options.corruptEvery != 0 && m_sentCount % m_options.corruptEvery == 0)
        sum = static_cast<uint8_t>(sum + 1);
    out += sentence + hex(sum, 2) + "\r";
}

void Board::receive(const char *data, size_t length, std::string &out) {
    for (size_t i = 0; i < length; i++) {
        char c = data[i];
        // A "$" starts afresh even in the middle of a sentence, so one that lost its end cannot
        // spoil the next. m_line and m_inSentence outlive the call, which lets a sentence arrive
        // in several pieces.
        if (c == '$') {
            m_line = "$";
            m_inSentence = true;
        } else if (!m_inSentence) {
            continue;
        } else if (c == '\r') {
            m_inSentence = false;
            handle(m_line, out);
        } else if (m_line.size() < 300) {
            m_line += c;
        } else {
            m_inSentence = false; // too long for any command
        }
    }
}

void Board::handle(const std::string &sentence, std::string &out) {
    size_t star = sentence.rfind('*');
    uint32_t stated = 0;
    // Exactly two characters must follow the last "*". Example: "$x*C6" is accepted, since 0x24 +
    // 0x78 + 0x2A = 0xC6. A bad sentence gets no reply.
    if (star == std::string::npos || star + 3 != sentence.size() ||
        !parse_hex(sentence.substr(star + 1), stated) || sum_of(sentence.substr(0, star + 1)) != stated) {
        if (m_options.verbose)
            printf("bad sentence: %s\n", sentence.c_str());
        return;
    }
    std::string text = sentence.substr(0, star);
    if (m_options.log != nullptr) {
        fprintf(m_options.log, "%s\n", text.c_str());
        fflush(m_options.log);
    }
    if (m_options.verbose)
        printf("%s: %s\n", m_inApplication ? "app" : "boot", text.c_str());
    if (text.size() < 2)
        return;
    // The letter sits at index 1, so fields start at index 2: "$p,7C00,5A" gives "7C00" and "5A".
    // A trailing comma yields an empty field, which parse_hex() then refuses.
    std::vector<std::string> fields;
    size_t pos = 2;
    while (pos < text.size() && text[pos] == ',') {
        size_t next = text.find(',', pos + 1);
        fields.push_back(
            text.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1));
        pos = next == std::string::npos ? text.size() : next;
    }
    if (m_inApplication)
        handle_application(text[1], fields, out);
    else
        handle_bootloader(text[1], fields, out);
}

void Board::handle_bootloader(char letter, const std::vector<std::string> &fields, std::string &out) {
    uint32_t a = 0, b = 0;
    switch (letter) {
    case 'W': {
        // The short form, such as "$W,b,03,a=01" with "*" and two checksum digits, makes the 15
        // characters. The application's reply names its own version first instead.
        std::string text =
            "$W,b," + hex(m_options.bootloaderVersion, 2) + ",a=" + hex(applicationVersion(), 2);
        if (!m_options.shortVersion)
            text += ",h=" + hex(m_options.hardware, 2);
        say(text, out);
        break;
    }
    case 'e': {
        // Only whole blocks of the application area can be erased.
        bool ok = fields.size() == 1 && parse_hex(fields[0], a) && a >= BaseIO::FLASH_START &&
                  (a - BaseIO::FLASH_START) % BaseIO::FLASH_BLOCK_SIZE == 0 &&
                  (a - BaseIO::FLASH_START) / BaseIO::FLASH_BLOCK_SIZE < BaseIO::FLASH_BLOCK_COUNT;
        // Only commands with a valid address are counted. The count goes up before the comparison,
        // so the first one is number 1 and a failErase of 0 leaves the fault off. A failed erase
        // leaves the block as it was.
        if (ok && (++m_erases == m_options.failErase || m_options.wornFlash))
            ok = false; // a worn block
        if (ok)
            memset(&m_flash[a - FLASH_BASE], 0xFF, BaseIO::FLASH_BLOCK_SIZE);
        say(ok ? "$e,0" : "$e,1", out);
        break;
    }
    case 'p': {
        bool ok = fields.size() == 2 && parse_hex(fields[0], a) && parse_hex(fields[1], b) && b <= 0xFF &&
                  a >= FLASH_BASE && a < FLASH_BASE + FLASH_SIZE;
        if (ok && ++m_programs == m_options.failProgram)
            ok = false;
        if (ok) {
            // Flash cells only lose bits; a byte not erased first reads back wrong.
            uint8_t &cell = m_flash[a - FLASH_BASE];
            // Writing 5A over an erased FF gives 5A and succeeds; over 0F it gives 0A, which is
            // reported as a failure, and the cell keeps the 0A.
            cell = static_cast<uint8_t>(cell & b);
            ok = cell == b;
        }
        say(ok ? "$p,0" : "$p,1", out);
        break;
    }
    case 'c': {
        // The field is a length counted from FLASH_BASE, not an address. The reply holds the low
        // 16 bits: 0x200 erased bytes add up to 0x1FE00 and give "$c,FE00".
        if (fields.size() != 1 || !parse_hex(fields[0], a) || a > FLASH_SIZE) {
            say("$Q", out);
            break;
        }
        unsigned sum = 0;
        for (uint32_t i = 0; i < a; i++)
            sum += m_flash[i];
        say("$c," + hex(sum & 0xFFFF, 4), out);
        break;
    }
    case 'x':
        // Without a valid application the bootloader stays.
        if (applicationVersion() != 0xFF) {
            m_inApplication = true;
            m_streamingMode = 0;
        }
        break;
    case 'Z':
    // The board itself sends "$Q" to refuse a command, so a received one stays unanswered and
    // refusals cannot bounce back and forth.
    case 'Q':
        break;
    default:
        say("$Q", out);
        break;
    }
}

void Board::handle_application(char letter, const std::vector<std::string> &fields, std::string &out) {
    uint32_t a = 0, b = 0;
    switch (letter) {
    case 'W': {
        std::string text =
            "$W,m," + hex(applicationVersion(), 2) + ",b=" + hex(m_options.bootloaderVersion, 2);
        if (!m_options.shortVersion)
            text += ",h=" + hex(m_options.hardware, 2);
        say(text, out);
        break;
    }
    case 'Z': {
        // The restart needs the guard word, so line noise cannot trigger it.
        char guard[8];
        snprintf(guard, sizeof guard, "%04x", IOInterface::IO_BOOTLOADER_GUARD);
        // Compared as text, so the guard must come in lower-case hex with its leading zeros.
        // Success sends no reply; the board is simply in the bootloader for the next sentence.
        if (fields.size() == 1 && fields[0] == guard)
            m_inApplication = false;
        else
            say("$Q", out);
        break;
    }
    case 'T':
        if (fields.size() == 1 && fields[0].size() == 1 && fields[0][0] >= '0' && fields[0][0] <= '9')
            m_streamingMode = static_cast<unsigned>(fields[0][0] - '0');
        else
            say("$Q", out);
        break;
    case 'D':
        // Outputs are acknowledged but not stored, and boards with another hardware number refuse
        // the command.
        if (m_options.hardware == 1 && fields.size() == 2 && parse_hex(fields[0], a) && a < 2 &&
            parse_hex(fields[1], b))
            say("$D,0", out);
        else
            say("$Q", out);
        break;
    case 'E':
        if (m_options.hardware == 1 && fields.size() == 1 && parse_hex(fields[0], a))
            say("$E,0", out);
        else
            say("$Q", out);
        break;
    case 'Q':
    case 'x':
        break;
    default:
        say("$Q", out);
        break;
    }
}

void Board::stream(std::string &out) {
    if (!m_inApplication || m_options.silent)
        return;
    if (m_options.hardware == 1)
        stream_flow(out);
    else
        stream_standard(out);
}

void Board::stream_standard(std::string &out) {
    const std::vector<unsigned> &mv = m_options.analogMv;
    // Mode 1 is the reduced set that ends at the early return below; each other mode sends the
    // full set.
    bool full = m_streamingMode != 1;
    m_pulses++;
    if (streams('G'))
        say("$G,0,01," + hex(m_pulses, 8) + ",00000000", out);
    // Seven channels to a page: page 0 carries channels 1 to 7, page 1 carries 8 to 14. 1000 mV
    // goes out as "03E8".
    for (unsigned page = 0; page < 2; page++) {
        if (!streams('I'))
            break;
        std::string text = "$I," + hex(page, 1);
        for (unsigned i = 0; i < 7; i++)
            text += "," + hex(mv[page * 7 + i], 4);
        say(text, out);
    }
    for (unsigned page = 0; page < 2 && streams('L'); page++)
        say("$L," + hex(page, 1) + ",0000", out);
    if (streams('P'))
        say("$P,0,000003E8", out); // 1 kHz on input 1
    if (streams('k'))
        say("$k,0,27D8,1388", out); // 12 V through the 0.85 divider, 5 V reference
    if (!full)
        return;
    if (streams('P'))
        say("$P,1,00000000", out);
    for (unsigned page = 0; page < 2 && streams('S'); page++)
        say("$S," + hex(page, 1) + ",2EE0,0000", out); // output 1 (and 3) at 12 V
    if (streams('e'))
        say("$e,0,05", out);
    for (unsigned page = 0; page < 2 && streams('n'); page++)
        say("$n," + hex(page, 1) + ",0CE4,0CE4", out);
}

// The streaming mode plays no part here. Flow is in hundredths, 0x04E2 = 1250 for 12.5 l/min, and
// temperature in tenths, 0x00D7 = 215.
void Board::stream_flow(std::string &out) {
    m_pulses += 25;
    if (streams('f'))
        say("$f,04E2," + hex(m_pulses, 8), out); // 12.5 l/min
    if (streams('t'))
        say("$t,00D7,0800", out); // 21.5 degC
    if (streams('r'))
        say("$r,05DC", out); // 1500 rpm
}
