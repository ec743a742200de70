// The update's archive check on any bytes: it must answer, never crash,
// hang or take more memory than its limits allow, whatever the archive.
#include "UpdateArchive.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_sim_root();
    const UPDATE_ARCHIVE_LIMITS_T limits = {64u << 20, 0};
    std::string why;
    UpdateArchive_IsSafeData(data, size, limits, &why);
    return 0;
}
