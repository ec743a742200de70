/*
 * Talks to an I/O board over a serial port with checksummed text sentences, and updates the
 * board's firmware over the same link. Commands are formatted, summed and written by SendCommandV;
 * WaitForReply cuts incoming bytes into sentences, and ProcessMessage hands a sentence to the
 * handler for its letter. Most board functions here only report that they are not supported, as
 * defaults for board classes to override. Probe finds the board and stores its versions;
 * OpenForWorker then keeps the port open and loads the firmware image that the flashing methods
 * use. A recursive mutex guards the stored versions, while atomic flags carry the stop, running
 * and upgrading states between threads.
 */
#include "io/base_io.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <sched.h>

#include "multithread.h"
#include "os/os_clock.h"
#include "os/os_file.h"
#include "os/os_paths.h"
#include "platform_sysinfo.h"
#include "uart_drv.h"
#include "watchdog_drv.h"

namespace IOInterface {

namespace {

constexpr unsigned kSpeed115200 = 9; // speed index of 115200 bit/s
// The pause after $Z and $x, for which no reply is read: the board gets this long to change
// between bootloader and application.
constexpr unsigned kModeSwitchWaitMs = 250;
// Upper limit for one sleep in FlashFailed, and so roughly how long a stop request can go
// unnoticed there.
constexpr unsigned kRetrySliceMs = 50;
// 10 ms before each read from the port, in which further bytes can gather.
constexpr uint64_t kRefillPauseUs = 10000;
constexpr int kWorkerPriority = 50;

// Thread body started by StartWorker. The thread lives exactly as long as Update runs, and it uses
// the object throughout, so the object must not go away before StopWorker has joined it.
void *worker_entry(void *arg) {
    sched_param param{};
    param.sched_priority = kWorkerPriority;
    // Without real-time rights the worker runs at normal priority.
    pthread_setschedparam(pthread_self(), SCHED_RR, &param);
    // Update is reached through the object, so a board class's own loop runs here in place of the
    // base version.
    static_cast<BaseIO *>(arg)->Update();
    return nullptr;
}

// Reads exactly the given number of hex digits, upper or lower case, most significant first. The
// digit limit is two per byte of T, so nothing can be shifted out: a uint8_t takes at most 2
// digits, a uint32_t 8. An empty field or a foreign character fails, and value is then left as it
// was.
template <typename T> bool hex_to_value(const char *text, unsigned digits, T &value) {
    if (text == nullptr || digits == 0 || digits > 2 * sizeof(T))
        return false;
    T v = 0;
    for (unsigned i = 0; i < digits; i++) {
        char c = text[i];
        unsigned d;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else
            return false;
        // Each digit moves the earlier ones up by four bits: "1A" gives 1, then 1 * 16 + 10 = 26.
        v = static_cast<T>((v << 4) | d);
    }
    value = v;
    return true;
}

// Copies with truncation and always terminates the result. A null buffer or a size of 0 skips the
// copy, so callers of GetVersionInfoStrings can leave out texts they don't want.
void copy_text(char *out, uint8_t size, const char *text) {
    if (out != nullptr && size > 0)
        snprintf(out, size, "%s", text);
}

} // namespace

BaseIO::BaseIO() : m_productId(GetPlatformProductId()), m_serialPort(uart_get_io_board_port()) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Open probes while holding the lock, and the handlers run under it.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    // The recursive type matters to GetVersionInfo too: it calls Probe with the lock held, and
    // Probe locks again. A plain mutex would block there forever.
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    m_rxBuffer[0] = '\0';
    m_sentence[0] = '\0';
}

BaseIO::~BaseIO() {
    // The worker is joined first, because it may still be using the port and the mutex that are
    // released below.
    StopWorker();
    if (m_running.load())
        uart_close(m_serialPort);
    pthread_mutex_destroy(&m_mutex);
}

// The base version prints and returns, which ends the worker at once. An override that loops must
// check m_stopRequest regularly, since StopWorker waits in pthread_join until Update returns.
void BaseIO::Update() {
    printf("void IOInterface::BaseIO::Update()\n");
}

uint32_t BaseIO::GetNumberAnalogInputs() {
    // Zeroed first, so a count that GetPlatformInfo does not fill in reads as 0. The same holds
    // for the four counts below.
    PLATFORM_INFO_T info{};
    GetPlatformInfo(&info);
    return info.analogInputs;
}
uint32_t BaseIO::GetNumberDigitalSwitchInputs() {
    PLATFORM_INFO_T info{};
    GetPlatformInfo(&info);
    return info.digitalSwitchInputs;
}
uint32_t BaseIO::GetNumberDigitalSwitchOutputs() {
    PLATFORM_INFO_T info{};
    GetPlatformInfo(&info);
    return info.digitalSwitchOutputs;
}
uint32_t BaseIO::GetNumberDigitalTachInputs() {
    PLATFORM_INFO_T info{};
    GetPlatformInfo(&info);
    return info.digitalTachInputs;
}
uint32_t BaseIO::GetNumberDigitalTachOutputs() {
    PLATFORM_INFO_T info{};
    GetPlatformInfo(&info);
    return info.digitalTachOutputs;
}

// These defaults leave their output parameters untouched. A caller must check the status before it
// uses a value, or it reads whatever the variable held before.
IO_STATUS_T BaseIO::GetAnalogInputCapabilities(uint8_t, uint32_t &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetDigitalInputCapabilities(uint8_t, uint32_t &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetDigitalOutputCapabilities(uint8_t, uint32_t &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetAnalogInputMode(uint8_t, uint8_t &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::SetAnalogInputMode(uint8_t, uint8_t) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetDigitalInputMode(uint8_t, uint8_t &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::SetDigitalInputMode(uint8_t, uint8_t) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetDigitalOutputMode(uint8_t, uint8_t &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::SetDigitalOutputMode(uint8_t, uint8_t) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetAnalogInputValue(uint8_t, float &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetDigitalInputPinState(uint8_t, bool &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetDigitalInputCount(uint8_t, uint32_t &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetFrequencyInputValue(uint8_t, float &) {
    return IO_STATUS_NOT_SUPPORTED;
}

IO_STATUS_T BaseIO::Open() {
    return IO_STATUS_NOT_SUPPORTED;
}

// Stops the worker, then closes the port if OpenForWorker had opened it. A second call finds no
// thread and m_running false, and does nothing more. It must not be called on the worker thread,
// which would then be joining itself.
void BaseIO::Close() {
    // Joined before the lock is taken: the worker's handlers lock the same mutex, so waiting for
    // it with the lock held could deadlock.
    StopWorker();
    LockMutex();
    if (m_running.load()) {
        uart_close(m_serialPort);
        m_running.store(false);
    }
    UnlockMutex();
}

// Answers false whatever m_running holds; that flag records only that the port is open for the
// worker.
bool BaseIO::IsRunning() {
    return false;
}

// Q8StandardIO overrides this one; a board without the connector keeps the refusal.
IO_STATUS_T BaseIO::EnableThirdConnector(bool) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetSupplyVoltage(float &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetAdjustedSupplyVoltage(float &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::SetADCMUXConfig(uint8_t, uint8_t, float) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetADCMUXConfig(uint8_t, uint8_t &, float &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::SetADCMUXMode(uint8_t, uint8_t) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetADCMUXMode(uint8_t, uint8_t &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::SetADCMUXFilterRate(uint8_t, float) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetADCMUXFilterRate(uint8_t, float &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetADCMUXData(uint8_t, float &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::SetRelayOutConfig(uint8_t, uint8_t) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetRelayOutConfig(uint8_t, uint8_t &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetRelayOutData(uint8_t, float &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::SetRelayOutPWMFrequency(uint32_t) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::SetRelayOutPWMDutyCycle(uint8_t, uint8_t) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetRelayOutPWMDutyCycle(uint8_t, uint8_t &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetSwitchInData(uint8_t, bool &, uint32_t &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetSwitchExtraInData(uint8_t, bool &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetRPMFrequencyData(uint8_t, float &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetRPMPeriodData(uint8_t, uint32_t &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetFlowData(float &, uint32_t &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetTemperatureData(float &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetTachometerData(float &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetReferenceADCValue(uint16_t &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::SetOutputPWM(uint8_t, uint16_t) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::SetOutputFrequency(uint32_t) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::GetWorkingData(uint8_t, uint16_t &) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::SetResistanceCalculationMethod(uint8_t) {
    return IO_STATUS_NOT_SUPPORTED;
}

// Default handlers for incoming sentences. NOT_SUPPORTED has an effect beyond the caller here:
// ProcessMessage reacts to it by sending $Q to the board. A class that wants to ignore a sentence
// quietly must override its handler and return another status.
IO_STATUS_T BaseIO::HandleGetSwitchInputStatus1Message(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::HandleGetSwitchInputStatus2Message(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::HandleGetAnalogADCValues1Message(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::HandleGetAnalogADCValues2Message(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::HandleGetADCMUX1RAndGFlagsMessage(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::HandleGetADCMUX2RAndGFlagsMessage(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::HandleGetPeriodValuesMessage(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::HandleGetDigitalOutReadbackADCValues2Message(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::HandleGetDigitalOutReadbackADCValues1Message(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::HandleGetDigitalOutputState2Message(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::HandleGetDigitalOutputState1Message(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::HandleGetVoltageRefs1Message(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::HandleGetVoltageRefs2Message(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::HandleGetSecondaryConnectorStimADCValuesMessage(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::HandleFlowDataMessage(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::HandleTemperatureDataMessage(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::HandleTachometerDataMessage(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::HandleReferenceADCValuesMessage(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::HandleSetOutputPWMCommandACK(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::HandleSetOutputFrequencyCommandACK(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}
IO_STATUS_T BaseIO::HandleNACK(const char *) {
    return IO_STATUS_NOT_SUPPORTED;
}

// Blocks are numbered from 0 and lie back to back: block 2 starts two block sizes after
// FLASH_START. The block number is not checked against FLASH_BLOCK_COUNT.
uint32_t BaseIO::GetFlashBlockAddress(uint32_t block) {
    return FLASH_START + block * FLASH_BLOCK_SIZE;
}

// --- Protocol ---

uint8_t BaseIO::SentenceChecksum(const char *text, size_t length) {
    // Adds up the bytes and keeps the low eight bits. For "$W*" that is 0x24 + 0x57 + 0x2A = 0xA5,
    // so the full command reads "$W*A5". Both sending and checking include the "*" in the sum.
    unsigned sum = 0;
    for (size_t i = 0; i < length; i++)
        sum += static_cast<unsigned char>(text[i]);
    return static_cast<uint8_t>(sum);
}

// Splits a sentence into its comma-separated hex fields and returns how many there were, or -1 if
// it is malformed. "$H,0,03,1A,2B,1*" followed by its checksum gives 0, 3, 26, 43, 1 and returns
// 5. A sentence without fields returns 0. Empty fields, fields of more than eight digits and more
// than max fields all give -1, and out may be partly filled by then. The checksum itself is not
// verified here; WaitForReply has done that.
int BaseIO::ParseHexFields(const char *sentence, uint32_t *out, int max) {
    if (sentence == nullptr || sentence[0] != '$' || sentence[1] == '\0')
        return -1;
    // Skips the "$" and the letter, so p should now stand on the first comma or on the end.
    const char *p = sentence + 2;
    int n = 0;
    while (*p == ',') {
        p++;
        unsigned digits = 0;
        while (p[digits] != ',' && p[digits] != '*' && p[digits] != '\0')
            digits++;
        uint32_t v = 0;
        if (n >= max || !ASCIIHexToValue(p, digits, v))
            return -1;
        out[n++] = v;
        p += digits;
    }
    // Anything else at this point, such as a second letter before the first comma, makes the
    // sentence malformed.
    return (*p == '*' || *p == '\0') ? n : -1;
}

IO_STATUS_T BaseIO::SendCommandV(const char *format, va_list args) {
    // Text, "*", two digits, CR and the terminator.
    char sentence[COMMAND_TEXT_MAX + 5];
    // At most COMMAND_TEXT_MAX characters are stored, but the return value is the length the full
    // text would have had. It is cut back below so that len never points past what was written; a
    // formatting error counts as empty text.
    int n = vsnprintf(sentence, COMMAND_TEXT_MAX + 1, format, args);
    size_t len =
        n < 0 ? 0 : (static_cast<size_t>(n) > COMMAND_TEXT_MAX ? COMMAND_TEXT_MAX : static_cast<size_t>(n));
    // Overwrites the terminator, and goes in before the sum is taken because the sum covers it.
    sentence[len++] = '*';
    uint8_t sum = SentenceChecksum(sentence, len);
    ValueToASCIIHex(sum, 2, sentence + len);
    len += 2;
    sentence[len] = '\0';

    uart_flush(m_serialPort, 1, 0);
    printf("Sending Command: %s\n", sentence);
    // The terminator was needed only for the printout; the CR takes its place and ends the
    // sentence on the line.
    sentence[len++] = '\r';
    uart_write_buffer(m_serialPort, sentence, static_cast<int>(len));
    // OK means that the command was handed to the driver. Whether the board accepted it shows only
    // in a reply.
    return IO_STATUS_OK;
}

IO_STATUS_T BaseIO::SendCommand(const char *format, ...) {
    va_list args;
    va_start(args, format);
    IO_STATUS_T r = SendCommandV(format, args);
    va_end(args);
    return r;
}

// Sends a command and returns the next valid sentence, whatever its letter; callers must check
// that it answers their command. The arguments for the format come after timeoutMs, not directly
// after the format. The reply points into m_sentence and is overwritten by the next receive, so it
// must be used or copied before that.
IO_STATUS_T BaseIO::SendCommandAndWaitForReply(const char *format, char **sentence, unsigned timeoutMs, ...) {
    // The reply must not be mistaken for a sentence that came before the
    // command; plain commands keep what was read, so streaming loses less.
    m_rxPos = m_rxCount = 0;
    m_sentenceLen = 0;
    va_list args;
    va_start(args, timeoutMs);
    IO_STATUS_T r = SendCommandV(format, args);
    va_end(args);
    if (r != IO_STATUS_OK)
        return r;
    return WaitForReply(sentence, timeoutMs);
}

// Collects bytes from "$" to CR and returns the first sentence whose checksum is right. Bytes
// after that CR stay in m_rxBuffer for the next call, and a sentence begun before a timeout can be
// completed by a later call, because both positions are members. timeoutMs applies to each read
// from the port, not to the whole wait, so steady noise or bad sentences can make the call last
// longer.
IO_STATUS_T BaseIO::WaitForReply(char **sentence, unsigned timeoutMs) {
    if (sentence == nullptr)
        return IO_STATUS_FAILED;
    for (;;) {
        while (m_rxPos < m_rxCount) {
            char c = m_rxBuffer[m_rxPos++];
            // A "$" starts afresh even in the middle of a sentence, so one lost CR costs only the
            // sentence that was cut off.
            if (c == '$') {
                m_sentence[0] = '$';
                m_sentenceLen = 1;
            } else if (m_sentenceLen == 0) {
                continue; // noise between sentences
            } else if (c == '\r') {
                // The text may already hold SENTENCE_MAX characters, so the buffer needs one more
                // place for this CR.
                m_sentence[m_sentenceLen++] = '\r';
                unsigned len = m_sentenceLen;
                m_sentenceLen = 0;
                // The shortest sentence that passes has six characters, such as "$W*A5" with its
                // CR. There the "*" is at index 2, which is len - 4.
                bool ok = len > 5 && m_sentence[0] == '$' && m_sentence[len - 4] == '*' &&
                          ValidateMessageChecksum(m_sentence, len) == IO_STATUS_OK;
                // The CR is replaced by the terminator, so the reply lengths tested elsewhere do
                // not count it.
                m_sentence[len - 1] = '\0';
                if (ok) {
                    *sentence = m_sentence;
                    return IO_STATUS_OK;
                }
                // A damaged sentence is dropped, and the search goes on with the bytes that
                // follow.
                printf("Failed to validate message\n%s\n", m_sentence);
            } else if (c == '\0') {
                // A zero byte inside a sentence would end the string early for the parsers, so the
                // sentence is given up.
                m_sentenceLen = 0;
            } else if (m_sentenceLen >= SENTENCE_MAX) {
                printf("I/O Board: Sentence buffer overrun!\n");
                // The rest of the overlong sentence now counts as noise until the next "$".
                m_sentenceLen = 0;
            } else {
                m_sentence[m_sentenceLen++] = c;
            }
        }
        os_clock_sleep_us(kRefillPauseUs);
        int received = 0;
        if (!uart_read_buffer_wait(m_serialPort, m_rxBuffer, RX_BUFFER_SIZE, timeoutMs, &received) ||
            received <= 0) {
            // Resets the buffer positions, but keeps the partly collected sentence.
            m_rxPos = m_rxCount = 0;
            printf("I/O Board: Timeout receiving data!\n");
            return IO_STATUS_FAILED;
        }
        m_rxPos = 0;
        m_rxCount = static_cast<unsigned>(received);
    }
}

// The length includes the closing CR, so the two checksum digits start at length - 3 and
// everything before them is summed. In "$W*A5" plus CR the length is 6: the digits are at 3 and 4,
// and the first three characters give the sum. Unreadable digits and a wrong sum return different
// statuses.
IO_STATUS_T BaseIO::ValidateMessageChecksum(const char *sentence, unsigned length) {
    if (sentence == nullptr || length < 4)
        return IO_STATUS_FAILED;
    uint8_t stated = 0;
    if (!ASCIIHexToValue(sentence + length - 3, 2, stated))
        return IO_STATUS_BAD_CHECKSUM_FIELD;
    return SentenceChecksum(sentence, length - 3) == stated ? IO_STATUS_OK : IO_STATUS_CHECKSUM_MISMATCH;
}

bool BaseIO::ASCIIHexToValue(const char *text, unsigned digits, uint8_t &value) {
    return hex_to_value(text, digits, value);
}
bool BaseIO::ASCIIHexToValue(const char *text, unsigned digits, uint16_t &value) {
    return hex_to_value(text, digits, value);
}
bool BaseIO::ASCIIHexToValue(const char *text, unsigned digits, uint32_t &value) {
    return hex_to_value(text, digits, value);
}

// Writes upper-case digits with leading zeros and no terminator; the caller adds that. 0x1F with
// four digits becomes "001F", and higher digits that do not fit are dropped.
void BaseIO::ValueToASCIIHex(uint32_t value, unsigned digits, char *out) {
    static const char kDigits[] = "0123456789ABCDEF";
    if (out == nullptr)
        return;
    for (unsigned i = 0; i < digits; i++) {
        unsigned shift = 4 * (digits - 1 - i);
        // Shifting a 32-bit value by 32 or more is undefined, so places beyond the eighth digit
        // are written as '0'.
        out[i] = shift < 32 ? kDigits[(value >> shift) & 0xF] : '0';
    }
}

// Dispatches on the character after "$". Case matters: 'D' acknowledges a PWM command, while 'd'
// carries the second bank's output states. The sentence should come from WaitForReply, as the
// checksum is not checked again.
IO_STATUS_T BaseIO::ProcessMessage(const char *sentence) {
    if (sentence == nullptr || sentence[0] == '\0')
        return IO_STATUS_FAILED;
    IO_STATUS_T r;
    switch (sentence[1]) {
    case 'D':
        r = HandleSetOutputPWMCommandACK(sentence);
        break;
    case 'E':
        r = HandleSetOutputFrequencyCommandACK(sentence);
        break;
    case 'G':
        r = HandleGetSwitchInputStatus1Message(sentence);
        break;
    case 'H':
        r = HandleGetSwitchInputStatus2Message(sentence);
        break;
    case 'I':
        r = HandleGetAnalogADCValues1Message(sentence);
        break;
    case 'J':
        r = HandleGetAnalogADCValues2Message(sentence);
        break;
    case 'L':
        r = HandleGetADCMUX1RAndGFlagsMessage(sentence);
        break;
    case 'O':
        r = HandleGetADCMUX2RAndGFlagsMessage(sentence);
        break;
    case 'P':
        r = HandleGetPeriodValuesMessage(sentence);
        break;
    case 'Q':
        r = HandleNACK(sentence);
        break;
    case 'R':
        r = HandleGetDigitalOutReadbackADCValues2Message(sentence);
        break;
    case 'S':
        r = HandleGetDigitalOutReadbackADCValues1Message(sentence);
        break;
    case 'd':
        r = HandleGetDigitalOutputState2Message(sentence);
        break;
    case 'e':
        r = HandleGetDigitalOutputState1Message(sentence);
        break;
    case 'f':
        r = HandleFlowDataMessage(sentence);
        break;
    case 'k':
        r = HandleGetVoltageRefs1Message(sentence);
        break;
    case 'n':
        r = HandleGetVoltageRefs2Message(sentence);
        break;
    case 'r':
        r = HandleTachometerDataMessage(sentence);
        break;
    case 's':
        r = HandleGetSecondaryConnectorStimADCValuesMessage(sentence);
        break;
    case 't':
        r = HandleTemperatureDataMessage(sentence);
        break;
    default:
        printf("Unknown Message: %s\n", sentence);
        // An unknown letter fails without a $Q; that answer is kept for letters which are known
        // but have no support on this board.
        return IO_STATUS_FAILED;
    }
    if (r == IO_STATUS_NOT_SUPPORTED)
        SendCommand("$Q");
    return r;
}

// Asks for the versions with $W. The reply names the part now running first, 'b' for the
// bootloader or 'm' for the application, then the other one, and may add a hardware version. On
// failure none of the four outputs is changed.
IO_STATUS_T BaseIO::ReadSoftwareVersion(bool &inBootloader, uint32_t &bootloader, uint32_t &application,
                                        uint32_t &hardware) {
    char *reply = nullptr;
    if (SendCommandAndWaitForReply("$W", &reply, REPLY_TIMEOUT_MS) != IO_STATUS_OK) {
        printf("I/O Board: Send command and wait for reply failed.\n");
        printf("I/O Board: Failed to get version information!\n");
        return IO_STATUS_FAILED;
    }
    printf("Version String Received: %s\n", reply);
    size_t len = strlen(reply);
    uint8_t first = 0, second = 0, hw = 0;
    // Fields sit at fixed places: the mode at 3, the first version at 5, the second at 10, the
    // hardware at 15. Without a hardware field the sentence has 15 characters including "*" and
    // checksum, with it 20; the short form leaves the hardware version 0.
    bool ok = reply[1] == 'W' && (len == 15 || len == 20) && (reply[3] == 'b' || reply[3] == 'm') &&
              ASCIIHexToValue(reply + 5, 2, first) && ASCIIHexToValue(reply + 10, 2, second) &&
              (len == 15 || ASCIIHexToValue(reply + 15, 2, hw));
    if (!ok) {
        printf("I/O Board: Failed to get version information!\n");
        return IO_STATUS_FAILED;
    }
    inBootloader = reply[3] == 'b';
    // The first version belongs to whatever is running. With 'b', 02 and 07, the bootloader is 2
    // and the application 7; with 'm' the same numbers swap roles.
    bootloader = inBootloader ? first : second;
    application = inBootloader ? second : first;
    hardware = hw;
    return IO_STATUS_OK;
}

// Looks for the board by opening the port, asking for the bootloader and reading the versions. The
// lock is held all the way, so other callers wait and then get the stored answer. The port is
// closed again afterwards, and the worker has to open it for itself.
bool BaseIO::Probe() {
    LockMutex();
    // Each step below can take more than a second; keep the board alive.
    watchdog_refresh();
    // Once m_probed is set, the stored result is returned and the port is not touched.
    if (!m_probed) {
        if (!OpenSerialPort()) {
            printf("I/O Board: Probe failed to open UART port! (%s)\n", strerror(errno));
        } else {
            ExecuteBootloader();
            watchdog_refresh();
            bool inBootloader = false;
            uint32_t b = 0, a = 0, h = 0;
            IO_STATUS_T r = ReadSoftwareVersion(inBootloader, b, a, h);
            uart_close(m_serialPort);
            watchdog_refresh();
            if (r == IO_STATUS_OK) {
                m_found = true;
                m_inBootloader = inBootloader;
                m_bootloaderVersion = b;
                m_applicationVersion = a;
                m_hardwareVersion = h;
                printf("%d, %d, %d, %d\n", inBootloader ? 1 : 0, static_cast<int>(b), static_cast<int>(a),
                       static_cast<int>(h));
            } else {
                printf("Failed to read the hardware version\n");
            }
        }
        if (m_probeAttemptsLeft > 0)
            m_probeAttemptsLeft--;
        // A failed try is final only when no attempts remain. With two left, the first failure
        // leaves one and a later call tries again; the second failure leaves none, and the board
        // counts as absent from then on.
        m_probed = m_found || m_probeAttemptsLeft == 0;
    }
    printf("Probed: %s\n", m_probed ? "True" : "False");
    printf("IO Exists %s\n", m_found ? "True" : "False");
    bool found = m_found;
    UnlockMutex();
    return found;
}

bool BaseIO::OpenSerialPort() {
    return uart_open(m_serialPort, kSpeed115200, 1, 0, 0, nullptr) != 0;
}

// Opens the port for lasting use and loads the firmware image. The result of ReadFirmware is not
// passed on, because a board can run without an image to flash. The file name depends on the
// stored hardware version, so a probe should have come first.
bool BaseIO::OpenForWorker() {
    if (!OpenSerialPort()) {
        printf("I/O Board: Failed to open UART port! (%s)\n", strerror(errno));
        return false;
    }
    // From here on Close and the destructor know that they have a port to close.
    m_running.store(true);
    ReadFirmware();
    return true;
}

// Reads the versions and also stores them for GetVersionInfo. The lock is taken only after the
// exchange, so other threads are not held up while the board answers. If the read fails, the
// stored versions stay as they were.
IO_STATUS_T BaseIO::QueryVersions(bool &inBootloader, uint32_t &bootloader, uint32_t &application,
                                  uint32_t &hardware) {
    IO_STATUS_T r = ReadSoftwareVersion(inBootloader, bootloader, application, hardware);
    if (r != IO_STATUS_OK)
        return r;
    LockMutex();
    m_inBootloader = inBootloader;
    m_bootloaderVersion = bootloader;
    m_applicationVersion = application;
    m_hardwareVersion = hardware;
    UnlockMutex();
    return r;
}

// The mode is sent as one character: 3 gives "$T,3". Only 0 to 9 produce a digit.
void BaseIO::SetStreamingMode(uint8_t mode) {
    SendCommand("$T,%c", static_cast<char>('0' + mode));
}

// Sends the guard value with $Z and waits. No reply is read, so the callers here find out through
// the version query that follows whether the board answers.
void BaseIO::ExecuteBootloader() {
    if (SendCommand("$Z,%04x", IO_BOOTLOADER_GUARD) == IO_STATUS_OK)
        ThreadSleepCurrent(kModeSwitchWaitMs);
}

// OK means only that $x was sent and the pause is over, not that the application has been seen
// running.
IO_STATUS_T BaseIO::ExitBootloaderAndExecuteMainApp() {
    IO_STATUS_T r = SendCommand("$x");
    if (r == IO_STATUS_OK)
        ThreadSleepCurrent(kModeSwitchWaitMs);
    return r;
}

// The status digit follows the letter and the comma, and '0' means success. The length test makes
// sure that index 3 lies within the text.
bool BaseIO::HandleACKResponse(const char *sentence) {
    return sentence != nullptr && strlen(sentence) > 3 && sentence[3] == '0';
}

// Returns the stored versions and probes first if that is not settled yet, so a first call can
// take seconds. When no board was found, the status is NOT_PRESENT and the outputs keep their old
// contents.
IO_STATUS_T BaseIO::GetVersionInfo(uint32_t &bootloader, uint32_t &application, uint32_t &hardware) {
    LockMutex();
    if (!m_probed)
        Probe();
    IO_STATUS_T r = IO_STATUS_NOT_PRESENT;
    if (m_found) {
        bootloader = m_bootloaderVersion;
        application = m_applicationVersion;
        hardware = m_hardwareVersion;
        r = IO_STATUS_OK;
    }
    UnlockMutex();
    return r;
}

// Gives the versions as decimal text, or "?" for each when there is no board. The fourth text is
// "?" in both cases. Texts too long for their buffer are cut.
IO_STATUS_T BaseIO::GetVersionInfoStrings(char *bootloader, uint8_t bootloaderLen, char *application,
                                          uint8_t applicationLen, char *hardware, uint8_t hardwareLen,
                                          char *fourth, uint8_t fourthLen) {
    uint32_t b = 0, a = 0, h = 0;
    IO_STATUS_T r = GetVersionInfo(b, a, h);
    if (r == IO_STATUS_OK) {
        // The largest 32-bit value, 4294967295, has ten digits, so it fits with its terminator.
        char text[12];
        snprintf(text, sizeof text, "%u", b);
        copy_text(bootloader, bootloaderLen, text);
        snprintf(text, sizeof text, "%u", a);
        copy_text(application, applicationLen, text);
        snprintf(text, sizeof text, "%u", h);
        copy_text(hardware, hardwareLen, text);
    } else {
        copy_text(bootloader, bootloaderLen, "?");
        copy_text(application, applicationLen, "?");
        copy_text(hardware, hardwareLen, "?");
    }
    copy_text(fourth, fourthLen, "?");
    return r;
}

void BaseIO::LockMutex() {
    pthread_mutex_lock(&m_mutex);
}
void BaseIO::UnlockMutex() {
    pthread_mutex_unlock(&m_mutex);
}

// Does nothing if a worker is already there. Neither this method nor StopWorker takes the mutex,
// so the two must not be called at the same time from different threads.
bool BaseIO::StartWorker() {
    if (m_threadStarted)
        return true;
    // Cleared before the thread exists. Otherwise a worker started again after a stop could see
    // the old request and quit at once.
    m_stopRequest.store(false);
    if (pthread_create(&m_thread, nullptr, worker_entry, this) != 0)
        return false;
    m_threadStarted = true;
    return true;
}

// Sets the request and waits until Update returns. Call it without holding the mutex and never
// from the worker itself.
void BaseIO::StopWorker() {
    if (!m_threadStarted)
        return;
    m_stopRequest.store(true);
    pthread_join(m_thread, nullptr);
    m_threadStarted = false;
}

// --- Firmware ---

void BaseIO::FirmwareFileName(char *out, size_t size) const {
    // A known hardware version becomes part of the name: product 8 with hardware 3 gives "8_3"
    // between prefix and suffix, while hardware 0 counts as unknown and gives just "8".
    if (m_hardwareVersion != 0)
        snprintf(out, size, "%s%d_%d%s", FIRMWARE_PREFIX, static_cast<int>(m_productId),
                 static_cast<int>(m_hardwareVersion), FIRMWARE_SUFFIX);
    else
        snprintf(out, size, "%s%d%s", FIRMWARE_PREFIX, static_cast<int>(m_productId), FIRMWARE_SUFFIX);
}

FILE *BaseIO::OpenFirmwareFile() {
    char name[96];
    FirmwareFileName(name, sizeof name);
    // Anything but a regular file (a FIFO would stop the worker) is no image.
    return os_file_fopen(os_path(name), "r");
}

// Loads the image for this board into memory and checks it. The old image is dropped first and the
// new one is kept in a local pointer until it passes, so after any failure there is no image at
// all instead of a doubtful one.
bool BaseIO::ReadFirmware() {
    m_firmware.reset();
    m_firmwareSize = 0;
    std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[FIRMWARE_FILE_SIZE]);
    if (!image) {
        printf("I/O Board: Failed to allocate memory for firmware!\n");
        return false;
    }
    char name[96];
    FirmwareFileName(name, sizeof name);
    FILE *f = OpenFirmwareFile();
    if (f == nullptr) {
        printf("I/O Board: Failed to open firmware file %s!\n", name);
        return false;
    }
    size_t n = fread(image.get(), 1, FIRMWARE_FILE_SIZE, f);
    // A longer file is not an image of either size, even though its first
    // 33792 bytes would read like one.
    bool longer = n == FIRMWARE_FILE_SIZE && fgetc(f) != EOF;
    fclose(f);
    // Exactly two lengths are accepted: the bare image, or the larger file. Short reads and
    // everything in between are refused.
    if ((n != FIRMWARE_FILE_SIZE && n != FIRMWARE_IMAGE_SIZE) || longer)
        return false;
    // Erased flash all through: flashing it would only wipe the board, and
    // its version 0xFF would ask for it again at every round.
    bool program = false;
    for (unsigned i = 0; i < IMAGE_VERSION_OFFSET && !program; i++)
        program = image[i] != 0xFF;
    if (!program) {
        printf("I/O Board: Firmware file %s holds no program!\n", name);
        return false;
    }
    m_firmware = std::move(image);
    // A newly loaded image gets the full number of flash attempts again.
    m_flashFailures = 0;
    m_firmwareSize = static_cast<unsigned>(n);
    // Comes after m_firmwareSize is set, because the summing is limited by that size.
    UpdateFirmwareChecksum();
    return true;
}

// The checksum is stored high byte first: 0x12, 0x34 reads as 0x1234. Without an image the result
// is 0.
uint16_t BaseIO::StampedFirmwareChecksum() const {
    if (!m_firmware)
        return 0;
    return static_cast<uint16_t>((m_firmware[IMAGE_CHECKSUM_OFFSET] << 8) |
                                 m_firmware[IMAGE_CHECKSUM_OFFSET + 1]);
}

uint16_t BaseIO::ComputeFirmwareChecksum() const {
    if (!m_firmware)
        return 0;
    // Also stored high byte first, so 0x01, 0x00 means that the first 256 bytes are summed.
    unsigned length =
        (m_firmware[IMAGE_CHECKSUM_LENGTH_OFFSET] << 8) | m_firmware[IMAGE_CHECKSUM_LENGTH_OFFSET + 1];
    // The stamped length comes from the file: never sum past the image.
    if (length > m_firmwareSize)
        length = m_firmwareSize;
    unsigned sum = 0;
    for (unsigned i = 0; i < length; i++)
        sum += m_firmware[i];
    // Only the low 16 bits count: a sum of 0x12345 gives 0x2345.
    return static_cast<uint16_t>(sum);
}

// Makes the stamp in memory agree with the image's contents; the file stays unchanged.
// UpdateStandardFirmware later compares the board's own sum with this stamp, so a wrong one would
// make every flash look failed.
void BaseIO::UpdateFirmwareChecksum() {
    if (!m_firmware)
        return;
    uint16_t computed = ComputeFirmwareChecksum();
    if (computed == StampedFirmwareChecksum())
        return;
    char name[96];
    FirmwareFileName(name, sizeof name);
    printf("I/O Board: Checksums in firmware file %s corrected\n", name);
    m_firmware[IMAGE_CHECKSUM_OFFSET] = static_cast<uint8_t>(computed >> 8);
    m_firmware[IMAGE_CHECKSUM_OFFSET + 1] = static_cast<uint8_t>(computed);
}

// 0xFF stands for no version. It is returned without an image and is also what an unwritten
// version byte holds.
uint8_t BaseIO::ReadFirmwareVersion() const {
    return m_firmware ? m_firmware[IMAGE_VERSION_OFFSET] : 0xFF;
}

// Any difference asks for an update, not just a newer image: version 5 in the file replaces
// version 7 on the board. An image without a version, 0xFF, is flashed whatever the board reports.
bool BaseIO::CheckFirmwareUpdate(uint32_t applicationVersion) const {
    if (!m_firmware)
        return false;
    uint8_t v = ReadFirmwareVersion();
    return v == 0xFF || v != applicationVersion;
}

// Erases one block and waits for the board's word on it. Success is a reply such as "$e,0" plus
// "*" and two checksum digits, seven characters in all; a timeout, another letter or another
// status fails.
bool BaseIO::EraseFlashBlock(uint32_t block) {
    char *reply = nullptr;
    if (SendCommandAndWaitForReply("$e,%04X", &reply, REPLY_TIMEOUT_MS, GetFlashBlockAddress(block)) ==
            IO_STATUS_OK &&
        strlen(reply) == 7 && reply[1] == 'e' && reply[3] == '0')
        return true;
    printf("I/O Board: Failed to erase flash sector!\n");
    return false;
}

// Writes a single byte and waits for its reply, which has the same form as the one for erasing but
// with the letter 'p'.
bool BaseIO::ProgramFlashByte(uint32_t address, uint8_t value) {
    char *reply = nullptr;
    if (SendCommandAndWaitForReply("$p,%04X,%02X", &reply, REPLY_TIMEOUT_MS, address, value) ==
            IO_STATUS_OK &&
        strlen(reply) == 7 && reply[1] == 'p' && reply[3] == '0')
        return true;
    printf("I/O Board: Failed to program flash byte!\n");
    return false;
}

// Lets the board sum its own flash over the given length. The reply has ten characters: "$c,",
// four hex digits, "*" and the checksum. The output is written only on success.
bool BaseIO::CalculateChecksumOfFlash(uint32_t length, uint16_t &checksum) {
    char *reply = nullptr;
    uint16_t value = 0;
    if (SendCommandAndWaitForReply("$c,%04X", &reply, REPLY_TIMEOUT_MS, length) == IO_STATUS_OK &&
        strlen(reply) == 10 && reply[1] == 'c' && ASCIIHexToValue(reply + 3, 4, value)) {
        checksum = value;
        return true;
    }
    printf("I/O Board: Failed to calculate flash checksum!\n");
    return false;
}

// Erases all blocks, from the last to the first, and then programs the image. Returns 0 when done,
// 1 if erasing and 2 if programming did not finish. A stop request also ends it with 1 or 2, so
// callers treat it like a failure. The image must be loaded, and the board must already accept
// flash commands.
int BaseIO::EraseAndProgram() {
    // One round trip per command: feed the watchdog as the flash goes.
    for (int block = static_cast<int>(FLASH_BLOCK_COUNT) - 1; block >= 0; block--) {
        watchdog_refresh();
        if (m_stopRequest.load() || !EraseFlashBlock(static_cast<uint32_t>(block)))
            return 1;
    }
    // Only FIRMWARE_IMAGE_SIZE bytes are written, even when the larger file was loaded.
    for (unsigned i = 0; i < FIRMWARE_IMAGE_SIZE; i++) {
        if (m_firmware[i] == 0xFF)
            continue; // erased already
        watchdog_refresh();
        if (m_stopRequest.load() || !ProgramFlashByte(FLASH_START + i, m_firmware[i]))
            return 2;
    }
    return 0;
}

// Brings the board from any state to its running application and flashes it on the way if the
// versions differ. It returns true only once the start command has been sent; after false the
// caller can simply call again, as each call starts over from the bootloader.
bool BaseIO::UpdateStandardFirmware() {
    ResetReceivedMessages();
    ExecuteBootloader();
    bool inBootloader = false;
    uint32_t b = 0, a = 0, h = 0;
    if (QueryVersions(inBootloader, b, a, h) != IO_STATUS_OK)
        return false;
    printf("I/O Board: Update Check - Bootloader v%d, Application v%d\n", static_cast<int>(b),
           static_cast<int>(a));

    // An application version of 0xFF means that the board has no application, so any loaded image
    // is wanted.
    if (HasFirmware() && (a == 0xFF || CheckFirmwareUpdate(a))) {
        unsigned version = ReadFirmwareVersion();
        printf("I/O Board: Flashing new Application v%d...\n", static_cast<int>(version));
        // Tells other threads that flashing is under way. Each way out of this block must clear it
        // again.
        m_upgrading.store(true, std::memory_order_release);
        const char *failure = nullptr;
        int step = EraseAndProgram();
        if (step == 1) {
            failure = "I/O Board: Failed to erase flash!";
        } else if (step == 2) {
            failure = "I/O Board: Failed to program flash!";
        } else {
            // The board is asked to sum the same length that the image states; only then can its
            // result be compared with the stamp.
            unsigned length = (m_firmware[IMAGE_CHECKSUM_LENGTH_OFFSET] << 8) |
                              m_firmware[IMAGE_CHECKSUM_LENGTH_OFFSET + 1];
            uint16_t onBoard = 0;
            if (!CalculateChecksumOfFlash(length, onBoard) || onBoard != StampedFirmwareChecksum())
                failure = "I/O Board: Failed to verify flash checksum!";
        }
        if (failure != nullptr) {
            printf("%s\n", failure);
            printf("I/O Board: %s flashing new Application v%d\n", "Failed", static_cast<int>(version));
            // Cleared before FlashFailed, which may pause for a long time, so the pause does not
            // count as upgrading.
            m_upgrading.store(false, std::memory_order_release);
            FlashFailed(version);
            return false;
        }
        printf("I/O Board: %s flashing new Application v%d\n", "Succeeded", static_cast<int>(version));
        LockMutex();
        // Without this, GetVersionInfo would go on reporting the version read before flashing.
        m_applicationVersion = version;
        UnlockMutex();
        m_upgrading.store(false, std::memory_order_release);
    } else if (!HasFirmware() && a == 0xFF) {
        printf("I/O Board: Application cannot be flashed as no firmware file present!\n");
        return false;
    }

    if (ExitBootloaderAndExecuteMainApp() != IO_STATUS_OK) {
        printf("I/O Board: Failed to execute main application!\n");
        return false;
    }
    printf("In the app - Go to Main App State\n");
    return true;
}

// Counts failures of the current image. Below the limit it pauses before the caller's next try; at
// the limit it drops the image without a pause, so later rounds no longer try to flash it.
void BaseIO::FlashFailed(unsigned version) {
    if (++m_flashFailures >= FLASH_ATTEMPTS) {
        printf("I/O Board: Giving up flashing new Application v%d after %u attempts\n", static_cast<int>(version),
               FLASH_ATTEMPTS);
        m_firmware.reset();
        m_firmwareSize = 0;
        return;
    }
    // In slices, so that closing the board never waits for the pause.
    for (unsigned waited = 0; waited < FLASH_RETRY_PAUSE_MS && !m_stopRequest.load(); waited += kRetrySliceMs)
        ThreadSleepCurrent(kRetrySliceMs);
}

// Erases and programs the loaded image, but does not enter the bootloader, start the application
// or change the stored version; those steps are left to the caller. Failures are counted and
// delayed by FlashFailed, just as in UpdateStandardFirmware.
bool BaseIO::FlashNewFirmware(unsigned version) {
    if (!HasFirmware())
        return false;
    printf("I/O Board: Flashing New Application v%d...\n", static_cast<int>(version));
    m_upgrading.store(true, std::memory_order_release);
    int step = EraseAndProgram();
    if (step != 0) {
        printf("%s\n",
               step == 1 ? "I/O Board: Failed to erase flash!" : "I/O Board: Failed to program flash!");
        printf("I/O Board: %s flashing new Application v%d\n", "Failed", static_cast<int>(version));
        // The flag is cleared ahead of the retry pause here as well.
        m_upgrading.store(false, std::memory_order_release);
        FlashFailed(version);
        return false;
    }
    // This board's flash is not read back; check the image itself.
    if (ComputeFirmwareChecksum() != StampedFirmwareChecksum())
        printf("I/O Board: Failed to verify flash checksum!\n");
    printf("I/O Board: %s flashing new Application v%d\n", "Succeeded", static_cast<int>(version));
    m_upgrading.store(false, std::memory_order_release);
    return true;
}

} // namespace IOInterface
