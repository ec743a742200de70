// The update's archive check on any file: it must answer, never crash or
// hang, whatever the bytes.
#include "UpdateArchive.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = fuzz_sim_root() + "/fuzz-archive.tar.bz2";
    fuzz_write_file(path, data, size);
    std::string why;
    UpdateArchive_IsSafe(path, &why);
    return 0;
}
