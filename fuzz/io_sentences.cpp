// Sentences from the IO board: the checksum test, the field parser and
// every message handler of the standard board, as the worker takes them.
#include <cstring>

#include "fuzz_support.h"
#include "io/Q5_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static IOInterface::Q5StandardIO *board = [] {
        fuzz_sim_root();
        return new IOInterface::Q5StandardIO();
    }();
    if (size > IOInterface::BaseIO::SENTENCE_MAX)
        return 0;
    char sentence[IOInterface::BaseIO::SENTENCE_MAX + 2];
    memcpy(sentence, data, size);
    sentence[size] = '\0';
    const unsigned length = unsigned(strlen(sentence));
    uint32_t fields[32];
    IOInterface::BaseIO::ParseHexFields(sentence, fields, 32);
    if (IOInterface::BaseIO::ValidateMessageChecksum(sentence, length) == IO_STATUS_OK)
        board->ProcessMessage(sentence);
    return 0;
}
