// The display update's start and data-line frames in any order, length
// and content, as the MCM (or anything else on the bus) may send them. The
// end frame is left out: it starts the installation, which runs tar.
#include "CANUpdate.h"
#include "fuzz_support.h"

namespace {
void ignore_report(uint8_t, uint16_t) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The transfer of one input goes on in the next: the display, too,
    // takes whatever comes while a transfer is open.
    fuzz_sim_root();
    FuzzInput in(data, size);
    while (!in.empty()) {
        CAN_MSG_T msg = {};
        msg.extended = 1;
        msg.id = (in.byte() & 1) ? CANUPDATE_ID_LINE : CANUPDATE_ID_START;
        msg.length = in.byte() % 9;
        for (uint8_t i = 0; i < msg.length; i++)
            msg.data[i] = in.byte();
        CANUpdate_HandleFrame(&msg, ignore_report);
    }
    return 0;
}
