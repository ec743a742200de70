#pragma once
// The simulated IO board: its bootloader and application, a 32 KiB
// application flash from 0x7C00, and the measurement sentences it streams.
// Bytes come in through receive(); everything the board says is appended
// to the output string.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct BoardOptions {
    unsigned hardware = 0;          // 0 standard board, 1 flow-sensor board
    unsigned bootloaderVersion = 3; // reported in "W" replies
    bool shortVersion = false;      // 15-character "W" replies without hardware
    unsigned corruptEvery = 0;      // every Nth sentence sent gets a wrong checksum
    bool silent = false;            // never answers nor streams
    std::string omit;               // letters not streamed
    std::vector<unsigned> analogMv; // channels 1..14 in millivolts
    unsigned failErase = 0;         // the Nth erase command fails (once)
    unsigned failProgram = 0;       // the Nth program command fails (once)
    bool wornFlash = false;         // every erase command fails
    FILE *log = nullptr;            // every valid sentence received, one a line
    bool verbose = false;
};

class Board {
  public:
    static constexpr uint32_t FLASH_BASE = 0x7C00;
    static constexpr uint32_t FLASH_SIZE = 0x8000;

    explicit Board(const BoardOptions &options);

    // The flash contents (FLASH_SIZE bytes from FLASH_BASE).
    std::vector<uint8_t> &flash() { return m_flash; }
    uint8_t applicationVersion() const;
    bool inApplication() const { return m_inApplication; }
    // Power-on: the application runs when the flash holds one.
    void reset();

    void receive(const char *data, size_t length, std::string &out);
    // One round of streamed sentences (application only).
    void stream(std::string &out);

  private:
    void handle(const std::string &sentence, std::string &out);
    void handle_bootloader(char letter, const std::vector<std::string> &fields, std::string &out);
    void handle_application(char letter, const std::vector<std::string> &fields, std::string &out);
    void say(const std::string &text, std::string &out);
    void stream_standard(std::string &out);
    void stream_flow(std::string &out);
    bool streams(char letter) const { return m_options.omit.find(letter) == std::string::npos; }

    BoardOptions m_options;
    std::vector<uint8_t> m_flash;
    bool m_inApplication = false;
    unsigned m_streamingMode = 0;
    std::string m_line;
    bool m_inSentence = false;
    unsigned m_sentCount = 0;
    uint32_t m_pulses = 0;
    unsigned m_erases = 0;
    unsigned m_programs = 0;
};
