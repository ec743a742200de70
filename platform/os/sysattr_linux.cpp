/*
 * Opens the attribute through libsysfs for each read or write and closes it before returning, so
 * no handle outlives a call. A failed open and a failed transfer give different errors.
 */
#include "os/sysattr_backend.h"

#include <cstdio>
#include <sys/stat.h>
#include <sysfs/libsysfs.h>

namespace {

SYSATTR_RESULT_T linux_write(const char *path, const char *value, size_t len) {
    sysfs_attribute *attr = sysfs_open_attribute(path);
    if (attr == nullptr)
        return SYSATTR_ERR_OPEN;
    int rc = sysfs_write_attribute(attr, value, len);
    sysfs_close_attribute(attr);
    return rc == 0 ? SYSATTR_OK : SYSATTR_ERR_IO;
}

SYSATTR_RESULT_T linux_read(const char *path, char *dst, size_t size) {
    sysfs_attribute *attr = sysfs_open_attribute(path);
    if (attr == nullptr)
        return SYSATTR_ERR_OPEN;
    SYSATTR_RESULT_T result = SYSATTR_ERR_IO;
    if (sysfs_read_attribute(attr) == 0 && attr->value != nullptr) {
        // The value belongs to attr, so it is copied before the close; snprintf cuts it to size -
        // 1 characters.
        snprintf(dst, size, "%s", attr->value);
        result = SYSATTR_OK;
    }
    sysfs_close_attribute(attr);
    return result;
}

int linux_is_dir(const char *path) {
    struct stat st;
    // stat follows symbolic links, so a link to a directory counts as one.
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

} // namespace

const SYSATTR_OPS_T sysattr_linux_ops = {linux_write, linux_read, linux_is_dir};
