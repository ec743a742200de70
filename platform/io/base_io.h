#pragma once
// The IO board's sentence protocol, its probe and its firmware update.
//
// Sentences in both directions read "$" letter [",field"...] "*" CC CR,
// where CC is the sum modulo 256 of every byte from "$" up to and including
// "*", in two upper-case hexadecimal digits. BaseIO speaks the protocol on
// serial port 2; the board variants derive from it and handle the messages
// their board streams. Every measurement operation and handler of the base
// class returns IO_STATUS_NOT_SUPPORTED.

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <pthread.h>

typedef enum {
    IO_STATUS_FAILED = 0,
    IO_STATUS_OK = 1,
    IO_STATUS_BAD_CHECKSUM_FIELD = 5,
    IO_STATUS_CHECKSUM_MISMATCH = 7,
    IO_STATUS_INVALID_CHANNEL = 10,
    IO_STATUS_NOT_PRESENT = 11,
    IO_STATUS_NOT_SUPPORTED = 12,
    IO_STATUS_NO_DEVICE = 13,
} IO_STATUS_T;

namespace IOInterface {

// The word the board's firmware wants after "$Z," before it restarts into
// its bootloader; the board simulator checks the same value.
constexpr uint16_t IO_BOOTLOADER_GUARD = 0x5a3c;

// The "W" reply, 15 or 20 characters without the carriage return:
//   "$W,m,AA,b=BB,h=HH*CC" from the application (AA application version,
//   BB bootloader version, HH hardware version),
//   "$W,b,BB,a=AA,h=HH*CC" from the bootloader.
// Only the letter at position 3 and the digits at 5, 10 and 15 are read; a
// 15-character reply ends after the second version and means hardware 0.

class BaseIO {
  public:
    // Sizes of the protocol's buffers.
    static constexpr unsigned RX_BUFFER_SIZE = 10240;
    static constexpr unsigned SENTENCE_MAX = 1022;
    static constexpr unsigned COMMAND_TEXT_MAX = 251;
    static constexpr unsigned REPLY_TIMEOUT_MS = 1000;

    // Firmware image: the board's application flash from 0x7C00; only the
    // first 32256 bytes (0x7C00..0xF9FF) are programmed, erased in 42 blocks
    // of 768 bytes. The last five programmed bytes hold the version, the
    // checksum and the length it covers (both big-endian).
    static constexpr unsigned FIRMWARE_FILE_SIZE = 33792;
    static constexpr unsigned FIRMWARE_IMAGE_SIZE = 32256;
    static constexpr uint32_t FLASH_START = 0x7C00;
    static constexpr uint32_t FLASH_BLOCK_SIZE = 768;
    static constexpr uint32_t FLASH_BLOCK_COUNT = 42;
    static constexpr unsigned IMAGE_VERSION_OFFSET = 0x7DFB;
    static constexpr unsigned IMAGE_CHECKSUM_OFFSET = 0x7DFC;
    static constexpr unsigned IMAGE_CHECKSUM_LENGTH_OFFSET = 0x7DFE;
    // A flash that keeps failing is tried this often with a pause between;
    // then the image is given up and the board runs what it has.
    static constexpr unsigned FLASH_ATTEMPTS = 3;
    static constexpr unsigned FLASH_RETRY_PAUSE_MS = 1000;
    static constexpr const char *FIRMWARE_PREFIX = "/app/bin/ioboard";
    static constexpr const char *FIRMWARE_SUFFIX = ".bin";

    // Takes the product id of the platform; unprobed, two probe attempts.
    BaseIO();
    virtual ~BaseIO();
    BaseIO(const BaseIO &) = delete;
    BaseIO &operator=(const BaseIO &) = delete;

    // Body of the worker thread. The base class has none and says so.
    virtual void Update();

    // Channel counts of the platform description.
    virtual uint32_t GetNumberAnalogInputs();
    virtual uint32_t GetNumberDigitalSwitchInputs();
    virtual uint32_t GetNumberDigitalSwitchOutputs();
    virtual uint32_t GetNumberDigitalTachInputs();
    virtual uint32_t GetNumberDigitalTachOutputs();

    virtual IO_STATUS_T GetAnalogInputCapabilities(uint8_t channel, uint32_t &capabilities);
    virtual IO_STATUS_T GetDigitalInputCapabilities(uint8_t channel, uint32_t &capabilities);
    virtual IO_STATUS_T GetDigitalOutputCapabilities(uint8_t channel, uint32_t &capabilities);
    virtual IO_STATUS_T GetAnalogInputMode(uint8_t channel, uint8_t &mode);
    virtual IO_STATUS_T SetAnalogInputMode(uint8_t channel, uint8_t mode);
    virtual IO_STATUS_T GetDigitalInputMode(uint8_t channel, uint8_t &mode);
    virtual IO_STATUS_T SetDigitalInputMode(uint8_t channel, uint8_t mode);
    virtual IO_STATUS_T GetDigitalOutputMode(uint8_t channel, uint8_t &mode);
    virtual IO_STATUS_T SetDigitalOutputMode(uint8_t channel, uint8_t mode);
    virtual IO_STATUS_T GetAnalogInputValue(uint8_t channel, float &value);
    virtual IO_STATUS_T GetDigitalInputPinState(uint8_t channel, bool &state);
    virtual IO_STATUS_T GetDigitalInputCount(uint8_t channel, uint32_t &count);
    virtual IO_STATUS_T GetFrequencyInputValue(uint8_t channel, float &hertz);

    // Opens port 2, restarts the board into its bootloader and asks for
    // its versions; an absent board is tried twice in all (one attempt per
    // call), a found one once. Returns whether a board answered.
    virtual bool Probe();
    // Opens the board for use: IO_STATUS_OK or IO_STATUS_FAILED; the base
    // class cannot (IO_STATUS_NOT_SUPPORTED).
    virtual IO_STATUS_T Open();
    // Stops the worker thread and closes the port.
    virtual void Close();
    virtual bool IsRunning();

    // Probes if needed; IO_STATUS_NOT_PRESENT without a board.
    virtual IO_STATUS_T GetVersionInfo(uint32_t &bootloader, uint32_t &application, uint32_t &hardware);
    // The same as decimal strings, "?" each without a board; the fourth
    // string is always "?".
    virtual IO_STATUS_T GetVersionInfoStrings(char *bootloader, uint8_t bootloaderLen, char *application,
                                              uint8_t applicationLen, char *hardware, uint8_t hardwareLen,
                                              char *fourth, uint8_t fourthLen);

    virtual IO_STATUS_T EnableThirdConnector(bool enable);
    virtual IO_STATUS_T GetSupplyVoltage(float &volts);
    virtual IO_STATUS_T GetAdjustedSupplyVoltage(float &volts);
    virtual IO_STATUS_T SetADCMUXConfig(uint8_t channel, uint8_t mode, float filterRate);
    virtual IO_STATUS_T GetADCMUXConfig(uint8_t channel, uint8_t &mode, float &filterRate);
    virtual IO_STATUS_T SetADCMUXMode(uint8_t channel, uint8_t mode);
    virtual IO_STATUS_T GetADCMUXMode(uint8_t channel, uint8_t &mode);
    virtual IO_STATUS_T SetADCMUXFilterRate(uint8_t channel, float rate);
    virtual IO_STATUS_T GetADCMUXFilterRate(uint8_t channel, float &rate);
    virtual IO_STATUS_T GetADCMUXData(uint8_t channel, float &value);
    virtual IO_STATUS_T SetRelayOutConfig(uint8_t channel, uint8_t config);
    virtual IO_STATUS_T GetRelayOutConfig(uint8_t channel, uint8_t &config);
    virtual IO_STATUS_T GetRelayOutData(uint8_t channel, float &volts);
    virtual IO_STATUS_T SetRelayOutPWMFrequency(uint32_t hertz);
    virtual IO_STATUS_T SetRelayOutPWMDutyCycle(uint8_t channel, uint8_t duty);
    virtual IO_STATUS_T GetRelayOutPWMDutyCycle(uint8_t channel, uint8_t &duty);
    virtual IO_STATUS_T GetSwitchInData(uint8_t channel, bool &state, uint32_t &count);
    virtual IO_STATUS_T GetSwitchExtraInData(uint8_t channel, bool &state);
    virtual IO_STATUS_T GetRPMFrequencyData(uint8_t channel, float &hertz);
    virtual IO_STATUS_T GetRPMPeriodData(uint8_t channel, uint32_t &periodUs);
    virtual IO_STATUS_T GetFlowData(float &litresPerMinute, uint32_t &pulses);
    virtual IO_STATUS_T GetTemperatureData(float &celsius);
    virtual IO_STATUS_T GetTachometerData(float &rpm);
    virtual IO_STATUS_T GetReferenceADCValue(uint16_t &value);
    virtual IO_STATUS_T SetOutputPWM(uint8_t output, uint16_t value);
    virtual IO_STATUS_T SetOutputFrequency(uint32_t hertz);
    virtual IO_STATUS_T GetWorkingData(uint8_t channel, uint16_t &raw);
    virtual IO_STATUS_T SetResistanceCalculationMethod(uint8_t method);

    // Message handlers, one per message letter.
    virtual IO_STATUS_T HandleGetSwitchInputStatus1Message(const char *sentence);
    virtual IO_STATUS_T HandleGetSwitchInputStatus2Message(const char *sentence);
    virtual IO_STATUS_T HandleGetAnalogADCValues1Message(const char *sentence);
    virtual IO_STATUS_T HandleGetAnalogADCValues2Message(const char *sentence);
    virtual IO_STATUS_T HandleGetADCMUX1RAndGFlagsMessage(const char *sentence);
    virtual IO_STATUS_T HandleGetADCMUX2RAndGFlagsMessage(const char *sentence);
    virtual IO_STATUS_T HandleGetPeriodValuesMessage(const char *sentence);
    virtual IO_STATUS_T HandleGetDigitalOutReadbackADCValues2Message(const char *sentence);
    virtual IO_STATUS_T HandleGetDigitalOutReadbackADCValues1Message(const char *sentence);
    virtual IO_STATUS_T HandleGetDigitalOutputState2Message(const char *sentence);
    virtual IO_STATUS_T HandleGetDigitalOutputState1Message(const char *sentence);
    virtual IO_STATUS_T HandleGetVoltageRefs1Message(const char *sentence);
    virtual IO_STATUS_T HandleGetVoltageRefs2Message(const char *sentence);
    virtual IO_STATUS_T HandleGetSecondaryConnectorStimADCValuesMessage(const char *sentence);
    virtual IO_STATUS_T HandleFlowDataMessage(const char *sentence);
    virtual IO_STATUS_T HandleTemperatureDataMessage(const char *sentence);
    virtual IO_STATUS_T HandleTachometerDataMessage(const char *sentence);
    virtual IO_STATUS_T HandleReferenceADCValuesMessage(const char *sentence);
    virtual IO_STATUS_T HandleSetOutputPWMCommandACK(const char *sentence);
    virtual IO_STATUS_T HandleSetOutputFrequencyCommandACK(const char *sentence);
    virtual IO_STATUS_T HandleNACK(const char *sentence);

    // Flash address of erase block k.
    virtual uint32_t GetFlashBlockAddress(uint32_t block);

    // --- Protocol ---

    // Formats the sentence text (up to 251 characters), appends "*", the
    // checksum and CR, discards the port's unread input and writes it.
    // Always OK: a lost sentence shows as a missing reply.
    IO_STATUS_T SendCommand(const char *format, ...) __attribute__((format(printf, 2, 3)));
    // The next valid sentence, without its CR; valid until the next call.
    // IO_STATUS_FAILED when nothing arrives within timeoutMs.
    IO_STATUS_T WaitForReply(char **sentence, unsigned timeoutMs);
    // Drops every byte read but not yet taken, sends and waits for a reply.
    IO_STATUS_T SendCommandAndWaitForReply(const char *format, char **sentence, unsigned timeoutMs, ...)
        __attribute__((format(printf, 2, 5)));

    // length counts the CR: the digits at length-3 and length-2 against the
    // sum of bytes 0 .. length-4.
    static IO_STATUS_T ValidateMessageChecksum(const char *sentence, unsigned length);
    // Exactly digits hexadecimal digits of either case; false otherwise.
    static bool ASCIIHexToValue(const char *text, unsigned digits, uint8_t &value);
    static bool ASCIIHexToValue(const char *text, unsigned digits, uint16_t &value);
    static bool ASCIIHexToValue(const char *text, unsigned digits, uint32_t &value);
    // digits upper-case digits, most significant first, no terminator.
    static void ValueToASCIIHex(uint32_t value, unsigned digits, char *out);
    // Reads the comma-separated hexadecimal fields after the message letter
    // (up to the "*") into out. The number of fields, or -1 when one is not
    // hexadecimal, is empty, is longer than 8 digits or there are more than max.
    static int ParseHexFields(const char *sentence, uint32_t *out, int max);
    // The checksum of a sentence text from "$" to "*" inclusive.
    static uint8_t SentenceChecksum(const char *text, size_t length);

    // Dispatches on the message letter; answers "$Q" when the handler does
    // not support it. An unknown letter gives IO_STATUS_FAILED.
    IO_STATUS_T ProcessMessage(const char *sentence);

    IO_STATUS_T ReadSoftwareVersion(bool &inBootloader, uint32_t &bootloader, uint32_t &application,
                                    uint32_t &hardware);
    void SetStreamingMode(uint8_t mode);
    void ExecuteBootloader();
    IO_STATUS_T ExitBootloaderAndExecuteMainApp();
    static bool HandleACKResponse(const char *sentence);

    void LockMutex();
    void UnlockMutex();

    // --- Firmware ---

    // Loads the image of this product and hardware version, repairing its
    // stamped checksum in memory. False when no valid image was loaded; an
    // image without a single program byte (blank) is refused.
    bool ReadFirmware();
    FILE *OpenFirmwareFile();
    // Path of the firmware file of this board (platform path).
    void FirmwareFileName(char *out, size_t size) const;
    void UpdateFirmwareChecksum();
    uint8_t ReadFirmwareVersion() const;
    // An update is needed when the image's version differs or is 0xFF.
    bool CheckFirmwareUpdate(uint32_t applicationVersion) const;
    bool HasFirmware() const { return m_firmware != nullptr; }
    const uint8_t *Firmware() const { return m_firmware.get(); }
    // Sum modulo 65536 of the image's bytes below its stamped length.
    uint16_t ComputeFirmwareChecksum() const;
    uint16_t StampedFirmwareChecksum() const;

    bool EraseFlashBlock(uint32_t block);
    bool ProgramFlashByte(uint32_t address, uint8_t value);
    bool CalculateChecksumOfFlash(uint32_t length, uint16_t &checksum);
    // The standard boards' update check: restart into the bootloader, ask
    // for the versions, flash and verify when needed and start the
    // application. True when the board runs its application.
    bool UpdateStandardFirmware();
    // The flow-sensor board's flashing (its flash is not read back).
    bool FlashNewFirmware(unsigned version);
    bool IsUpgrading() const { return m_upgrading.load(std::memory_order_acquire); }

    uint32_t ProductId() const { return m_productId; }
    bool IsProbed() const { return m_probed; }
    bool IsFound() const { return m_found; }

  protected:
    IO_STATUS_T SendCommandV(const char *format, va_list args);
    // Opens the board's port at 115200 bit/s 8N1 without a receive thread.
    bool OpenSerialPort();
    // Opening of a variant, under the mutex: the port (its failure
    // printed), the running mark and the firmware image. False when the
    // port did not open.
    bool OpenForWorker();
    // The version query, its answer recorded as the board's versions.
    IO_STATUS_T QueryVersions(bool &inBootloader, uint32_t &bootloader, uint32_t &application,
                              uint32_t &hardware);
    // Starts the worker thread, which runs Update(), at round-robin
    // priority 50 where the process may ask for it.
    bool StartWorker();
    void StopWorker();
    // Flash erase, program and verify of the loaded image; each step's
    // failure message printed. Returns 0 on success, else which step failed
    // (1 erase, 2 program).
    int EraseAndProgram();
    // Called when the standard update restarts the board, so no old data
    // counts as current.
    virtual void ResetReceivedMessages() {}

    uint32_t m_productId;
    uint32_t m_probeAttemptsLeft = 2;
    bool m_probed = false;
    bool m_found = false;
    uint32_t m_bootloaderVersion = 0;
    uint32_t m_applicationVersion = 0;
    uint32_t m_hardwareVersion = 0;
    bool m_inBootloader = false;
    std::atomic<bool> m_running{false};
    unsigned m_serialPort;

    char m_rxBuffer[RX_BUFFER_SIZE];
    unsigned m_rxPos = 0;
    unsigned m_rxCount = 0;
    char m_sentence[SENTENCE_MAX + 2];
    unsigned m_sentenceLen = 0;

    pthread_mutex_t m_mutex;
    pthread_t m_thread{};
    bool m_threadStarted = false;
    std::atomic<bool> m_stopRequest{false};
    std::atomic<bool> m_upgrading{false};

    std::unique_ptr<uint8_t[]> m_firmware;
    unsigned m_firmwareSize = 0;
    unsigned m_flashFailures = 0; // of the image loaded

    // Counts a failed flash: pauses before the next attempt, or gives the
    // image up after the last.
    void FlashFailed(unsigned version);
};

} // namespace IOInterface
