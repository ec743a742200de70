/*
 * Opens, reads and changes files while counting the changes, so that a fault can be set to strike
 * at a chosen one. Each counted change first passes next_change(), which lets it go, fails it or
 * cuts it; the whole-or-nothing ones get there through change(), while os_file_write() asks
 * directly because a cut still writes half. os_file_replace() chains the counted steps, so a fault
 * can land between any two of them. The counter, the fault setting and the lost power are atomics
 * shared by the whole process.
 */
#include "os/os_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Appended to the full path, so the temporary file lies in the target's own folder and the rename
// stays within one file system.
constexpr const char *TMP_SUFFIX = ".tmp";

std::atomic<unsigned> m_faultAt{0};
std::atomic<int> m_faultKind{OS_FILE_FAIL};
std::atomic<unsigned> m_changes{0};
std::atomic<bool> m_powerLost{false};

enum class Gate { Go, Fail, Cut };

// Decides the fate of the next change.
Gate next_change(void) {
    // Tested before counting, so changes refused after a cut do not add to m_changes.
    if (m_powerLost.load())
        return Gate::Fail;
    // The count starts at 1: with a fault at 3, changes 1 and 2 go, the third is hit, and after a
    // plain failure the fourth goes again because 4 != 3.
    unsigned n = m_changes.fetch_add(1) + 1;
    unsigned at = m_faultAt.load();
    if (at == 0 || n != at)
        return Gate::Go;
    if (m_faultKind.load() == OS_FILE_CUT) {
        m_powerLost.store(true);
        return Gate::Cut;
    }
    return Gate::Fail;
}

// After a power cut nothing more reaches the medium, not even clean-up.
bool powered(void) {
    return !m_powerLost.load();
}

int refuse(void) {
    errno = EIO;
    return -1;
}

// A change that is done whole or not at all.
template <typename F> int change(F op) {
    // A cut has no half-way state here, so Cut and Fail both skip op and report EIO.
    if (next_change() != Gate::Go)
        return refuse();
    return op();
}

// "a/b" gives "a", "/x" gives "/" and "x" gives ".", so there is always a folder to open.
std::string folder_of(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
    return remove(path) == 0 ? 0 : -1;
}

} // namespace

int os_file_open(const std::string &path, int flags, mode_t mode) {
    int fd = open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    struct stat st;
    // Judged on the open descriptor rather than the path, so a file swapped in after the open
    // cannot change the answer.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0)
        fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

FILE *os_file_fopen(const std::string &path, const char *mode) {
    int flags;
    if (strcmp(mode, "r") == 0)
        flags = O_RDONLY;
    else if (strcmp(mode, "r+") == 0)
        flags = O_RDWR;
    else if (strcmp(mode, "w") == 0)
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    else if (strcmp(mode, "w+") == 0)
        flags = O_RDWR | O_CREAT | O_TRUNC;
    else {
        errno = EINVAL;
        return nullptr;
    }
    int fd = os_file_open(path, flags);
    if (fd < 0)
        return nullptr;
    // fdopen() does not truncate, which is why the "w" modes carry O_TRUNC in the flags of the
    // open.
    FILE *f = fdopen(fd, mode);
    if (f == nullptr)
        close(fd);
    return f;
}

bool os_file_read_all(const std::string &path, size_t max_size, std::vector<uint8_t> *out) {
    int fd = os_file_open(path, O_RDONLY);
    if (fd < 0)
        return false;
    struct stat st;
    // Judged by its size before a byte is read, so a huge file costs nothing.
    bool ok = fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) <= max_size;
    if (ok) {
        out->assign(static_cast<size_t>(st.st_size), 0);
        size_t done = 0;
        while (ok && done < out->size()) {
            ssize_t n = read(fd, out->data() + done, out->size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // Reading 0 bytes here means the file shrank after it was measured, which fails like a
            // read error.
            if (n <= 0)
                ok = false;
            else
                done += static_cast<size_t>(n);
        }
        // A file still growing is not the one that was measured.
        uint8_t extra;
        ok = ok && read(fd, &extra, 1) == 0;
    }
    close(fd);
    return ok;
}

int os_file_write(int fd, const void *data, size_t size) {
    Gate gate = next_change();
    if (gate == Gate::Fail)
        return refuse();
    // A cut write of 100 bytes puts 50 in the file and then still returns -1 with EIO.
    if (gate == Gate::Cut)
        size /= 2; // what reached the medium before the power went
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return gate == Gate::Cut ? refuse() : 0;
}

int os_file_sync(int fd) {
    return change([&] { return fdatasync(fd); });
}

int os_file_sync_dir(const std::string &path) {
    return change([&] {
        int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        int r = fsync(fd);
        close(fd);
        return r;
    });
}

int os_file_rename(const std::string &from, const std::string &to) {
    return change([&] { return rename(from.c_str(), to.c_str()); });
}

int os_file_link(const std::string &from, const std::string &to) {
    return change([&] { return link(from.c_str(), to.c_str()); });
}

int os_file_unlink(const std::string &path) {
    return change([&] { return unlink(path.c_str()); });
}

int os_file_mkdir(const std::string &path, mode_t mode) {
    return change([&] { return mkdir(path.c_str(), mode); });
}

int os_file_chmod(const std::string &path, mode_t mode) {
    return change([&] { return chmod(path.c_str(), mode); });
}

int os_file_step(void) {
    return change([] { return 0; });
}

// Uses four counted changes in order: write, sync, rename, folder sync. The data is synced before
// the rename so that path never names a file whose content has not reached the medium. A cut at
// change 3 therefore leaves the old file at path and a complete temporary one beside it. The
// unlinks are not counted, so a leftover does not shift these numbers.
int os_file_replace(const std::string &path, const void *data, size_t size, mode_t mode) {
    const std::string tmp = path + TMP_SUFFIX;
    // Whatever a crash or someone else left under the temporary name goes;
    // O_EXCL then makes sure the file written is a new one of ours.
    if (powered())
        unlink(tmp.c_str());
    int fd = os_file_open(tmp, O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd < 0)
        return -1;
    bool ok = os_file_write(fd, data, size) == 0 && os_file_sync(fd) == 0;
    // Closed in every case, even after a failed write; the order of the operands keeps close()
    // from being skipped.
    ok = close(fd) == 0 && ok;
    ok = ok && os_file_rename(tmp, path) == 0;
    if (!ok) {
        if (powered())
            unlink(tmp.c_str());
        return -1;
    }
    // The result is not passed on: -1 promises that path is unchanged, and after the rename it no
    // longer is.
    os_file_sync_dir(path);
    return 0;
}

// Not counted as a change, but refused once the power is lost. A path that does not exist counts
// as removed.
int os_file_remove_tree(const std::string &path) {
    if (!powered())
        return refuse();
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : -1;
    if (!S_ISDIR(st.st_mode))
        return unlink(path.c_str());
    // FTW_DEPTH visits the contents before their folder, since remove() only takes an empty one;
    // FTW_PHYS keeps the walk from following links. The first entry that cannot be removed ends
    // the walk.
    return nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// Restarting the count makes nth relative to this call, and clearing the lost power lets changes
// through again.
void os_file_fault(unsigned nth, OS_FILE_FAULT_T kind) {
    m_faultKind.store(kind);
    m_faultAt.store(nth);
    m_changes.store(0);
    m_powerLost.store(false);
}

unsigned os_file_changes(void) {
    return m_changes.load();
}
