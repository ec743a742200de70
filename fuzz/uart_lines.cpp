// The serial text receiver's line assembler on any bytes, in any chunks.
#include "fuzz_support.h"
#include "uart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = [] {
        fuzz_sim_root();
        UARTInit(); // no port under the root: the ring and its lock only
        return true;
    }();
    (void)ready;
    FuzzInput in(data, size);
    while (!in.empty()) {
        std::string chunk = in.bytes(1 + in.byte() % 64);
        UARTReceive(reinterpret_cast<const uint8_t *>(chunk.data()), int(chunk.size()));
    }
    char line[UART_LINE_LENGTH];
    for (unsigned i = 0; UARTQueueLine(i, line); i++) {
    }
    return 0;
}
