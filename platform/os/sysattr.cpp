/*
 * Checks the arguments, then forwards to the function table that ops() picks at that moment, so
 * both backends can rely on non-null pointers and a read size of at least 1.
 */
#include "os/sysattr.h"

#include "os/os_paths.h"
#include "os/sysattr_backend.h"

namespace {
const SYSATTR_OPS_T &ops() {
    return os_is_simulated() ? sysattr_sim_ops : sysattr_linux_ops;
}
} // namespace

SYSATTR_RESULT_T sysattr_write(const char *path, const char *value, size_t len) {
    if (path == nullptr || value == nullptr)
        return SYSATTR_ERR_OPEN;
    return ops().write(path, value, len);
}

SYSATTR_RESULT_T sysattr_read(const char *path, char *dst, size_t size) {
    if (path == nullptr || dst == nullptr || size == 0)
        return SYSATTR_ERR_OPEN;
    // A read that fails before storing anything leaves an empty string.
    dst[0] = '\0';
    return ops().read(path, dst, size);
}

int sysattr_is_dir(const char *path) {
    if (path == nullptr)
        return 0;
    return ops().is_dir(path);
}
