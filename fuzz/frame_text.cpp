// The bus tools' frame text and log lines: anything parses or is refused,
// and what parses prints back to text that parses to the same frame.
#include <cstdlib>
#include <cstring>

#include "can_frame_text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    CANBUS_FRAME_T f, again;
    if (can_frame_parse(text, &f)) {
        if (!can_frame_parse(can_frame_format(f), &again) || memcmp(&f, &again, sizeof f) != 0)
            abort(); // printed text that does not read back
        can_dump_format("can0", f, 5);
    }
    CanLogEntry e, e2;
    if (can_log_parse(text, &e)) {
        if (!can_log_parse(can_log_format(e), &e2) || e2.seconds != e.seconds ||
            e2.microseconds != e.microseconds || e2.ifname != e.ifname ||
            memcmp(&e.frame, &e2.frame, sizeof e.frame) != 0)
            abort();
    }
    return 0;
}
