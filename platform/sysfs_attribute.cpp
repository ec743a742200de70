/*
 * Wraps the sysattr calls and turns their result codes into a printed message and a 1 or 0. A
 * failed open has its own message; other failures are reported as read or write errors.
 */
#include "sysfs_attribute.h"

#include "os/sysattr.h"

#include <cstdio>
#include <cstring>

namespace {
const char *const kMsgOpen = "Error opening attribute %s!\n";
const char *const kMsgWrite = "Error writing attribute %s with value %s!\n";
const char *const kMsgRead = "Error reading attribute %s!\n";

// Passing a null pointer to printf's %s is undefined, so this text is printed instead.
const char *printable(const char *s) {
    return s != nullptr ? s : "(null)";
}
} // namespace

int write_attribute(const char *path, const char *value) {
    if (path == nullptr || value == nullptr) {
        printf(kMsgOpen, printable(path));
        return 0;
    }
    SYSATTR_RESULT_T rc = sysattr_write(path, value, strlen(value));
    if (rc == SYSATTR_ERR_OPEN) {
        printf(kMsgOpen, path);
        return 0;
    }
    if (rc != SYSATTR_OK) {
        printf(kMsgWrite, path, value);
        return 0;
    }
    return 1;
}

int read_attribute(const char *path, char *dst, int len) {
    // A buffer without room for the terminator cannot hold any value.
    if (dst == nullptr || len < 1) {
        printf(kMsgRead, printable(path));
        return 0;
    }
    // Done before the path check, so a null path leaves an empty string too.
    dst[0] = '\0';
    if (path == nullptr) {
        printf(kMsgOpen, printable(path));
        return 0;
    }
    SYSATTR_RESULT_T rc = sysattr_read(path, dst, static_cast<size_t>(len));
    if (rc == SYSATTR_ERR_OPEN) {
        printf(kMsgOpen, path);
        return 0;
    }
    if (rc != SYSATTR_OK) {
        // Clears whatever a failed read may have stored, so no partial value is mistaken for a
        // result.
        dst[0] = '\0';
        printf(kMsgRead, path);
        return 0;
    }
    return 1;
}
