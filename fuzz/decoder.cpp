// The frame decoder: any sequence of frames, on either port, standard or
// extended, of any length and payload. The update stream's identifiers have
// their own harness (update_stream).
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "CANCommunicator.h"
#include "CANUpdate.h"
#include "J1939_FEE5_HOURS.h"
#include "fuzz_support.h"
#include "legacy/database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = [] {
        fuzz_sim_root();
        DataBase_Init();
        // The decoder's lines would swamp the fuzzer's report.
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        dup2(null, STDOUT_FILENO);
        close(null);
        return true;
    }();
    (void)ready;
    FuzzInput in(data, size);
    while (!in.empty()) {
        CAN_MSG_T msg = {};
        uint32_t word = in.u32();
        msg.extended = (word >> 31) & 1;
        msg.id = word & (msg.extended ? 0x1FFFFFFFu : 0x7FFu);
        if (msg.extended && msg.id >= CANUPDATE_ID_START && msg.id <= CANUPDATE_ID_END)
            continue;
        msg.length = in.byte() % 9;
        for (uint8_t i = 0; i < msg.length; i++)
            msg.data[i] = in.byte();
        CAN_PORTS_T port = in.byte() & 1;
        canReceiveInterpret(port, &msg);
        if (msg.extended && ((msg.id >> 8) & 0xFFFF) == J1939_PGN_FEE5)
            J1939_PGN_FEE5_HOURS(port, &msg);
    }
    return 0;
}
