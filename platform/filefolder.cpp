/*
 * Turns a folder index and a name into one normalised host path and runs the stdio and POSIX file
 * calls on it. The functions that take a name get their path from FileHostPath, which relies on
 * FileFolderPath, and treat an empty path as failure before touching the file system. The
 * functions that take a stream work on what FileOpen returned, and FileClose ends its use.
 * FileCopy combines these parts and also feeds the watchdog.
 */
#include "filefolder.h"

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "os/os_file.h"
#include "os/os_paths.h"
#include "watchdog_drv.h"

namespace {

constexpr unsigned FILEFOLDER_COPY_CHUNK = 4096;

// Indexed by the FILEFOLDER_ constants, so the order must match the enum. Entry 0 is a
// placeholder, as its name is used as the whole path.
const char *const m_paFolderLocations[FILEFOLDER_COUNT] = {
    "",           "/",      "/app", "/app/bin", "/app/data", "/app/data/config", "/app/data/log",
    "/app/event", "/media", "/tmp",
};

std::string host_path(unsigned index, const char *name) {
    return FileHostPath(index, name);
}

// Compares the whole string, so "a" or "rb" is refused.
bool is_valid_mode(const char *mode) {
    static const char *const modes[] = {"r", "w", "r+", "w+"};
    if (mode == nullptr)
        return false;
    for (const char *m : modes)
        if (strcmp(mode, m) == 0)
            return true;
    return false;
}

} // namespace

// Builds the path in a string and copies it out only if it fits whole; it is never cut short. For
// example, FILEFOLDER_CONFIG with the name \sub//a.txt/ gives /app/data/config/sub/a.txt.
const char *FileFolderPath(unsigned index, const char *name, char *out, unsigned size) {
    if (out == nullptr || size == 0)
        return "";
    // Set first, so that every failure below returns an empty string and not old buffer contents.
    out[0] = '\0';
    if (index >= FILEFOLDER_COUNT || name == nullptr)
        return out;
    std::string raw =
        index == FILEFOLDER_NONE ? std::string(name) : std::string(m_paFolderLocations[index]) + "/" + name;
    std::string path;
    path.reserve(raw.size());
    for (char c : raw) {
        if (c == '\\')
            c = '/';
        // Collapsed so that folder "/" and a name with a leading slash still
        // give one path for one file.
        if (c == '/' && !path.empty() && path.back() == '/')
            continue;
        path.push_back(c);
    }
    // The length test keeps the root path "/" from becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // With path.size() equal to size there would be no room for the terminating null.
    if (path.empty() || path.size() > FILEFOLDER_MAX_PATH || path.size() >= size)
        return out;
    memcpy(out, path.c_str(), path.size() + 1);
    return out;
}

std::string FileHostPath(unsigned index, const char *name) {
    char buf[FILEFOLDER_MAX_PATH + 1];
    const char *path = FileFolderPath(index, name, buf, sizeof buf);
    if (path[0] == '\0')
        return std::string();
    return os_path(path);
}

FILE *FileOpen(unsigned index, const char *name, const char *mode) {
    if (!is_valid_mode(mode))
        return nullptr;
    std::string path = host_path(index, name);
    if (path.empty())
        return nullptr;
    // Other processes put these files in place: a link or a FIFO there must
    // neither lead outside nor stop the caller.
    return os_file_fopen(path, mode);
}

int FileClose(FILE *stream) {
    if (stream == nullptr)
        return 0;
    // A full medium shows only here, so every step's result counts.
    bool ok = fflush(stream) == 0;
    // fdatasync sees only what fflush has already handed to the kernel, so the order matters. The
    // call stands before "&& ok" so that it runs, like fclose below, even after an earlier
    // failure.
    ok = fdatasync(fileno(stream)) == 0 && ok;
    ok = fclose(stream) == 0 && ok;
    return ok ? 1 : 0;
}

unsigned FileRead(FILE *stream, void *buffer, unsigned length) {
    if (stream == nullptr || buffer == nullptr || length == 0)
        return 0;
    return static_cast<unsigned>(fread(buffer, 1, length, stream));
}

unsigned FileWrite(FILE *stream, const void *data, unsigned length) {
    if (stream == nullptr || data == nullptr || length == 0)
        return 0;
    return static_cast<unsigned>(fwrite(data, 1, length, stream));
}

int FileSeek(FILE *stream, long offset, int whence) {
    static const int origins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (stream == nullptr || whence < 0 || whence > 2)
        return 0;
    return fseek(stream, offset, origins[whence]) == 0 ? 1 : 0;
}

int FileExists(unsigned index, const char *name) {
    std::string path = host_path(index, name);
    struct stat st;
    // stat follows links, so a link to a file counts as existing although FileOpen refuses it.
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return 0;
    return S_ISDIR(st.st_mode) ? 0 : 1;
}

long FileSize(unsigned index, const char *name) {
    std::string path = host_path(index, name);
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<long>(st.st_size);
}

long FileSizeHandle(FILE *stream) {
    struct stat st;
    if (stream == nullptr)
        return -1;
    // Buffered writes count as part of the file.
    fflush(stream);
    if (fstat(fileno(stream), &st) != 0)
        return -1;
    return static_cast<long>(st.st_size);
}

int FileRemove(unsigned index, const char *name) {
    std::string path = host_path(index, name);
    if (path.empty())
        return 0;
    // remove() also deletes an empty directory.
    return remove(path.c_str()) == 0 ? 1 : 0;
}

int FileRename(unsigned fromIndex, const char *fromName, unsigned toIndex, const char *toName) {
    std::string from = host_path(fromIndex, fromName);
    std::string to = host_path(toIndex, toName);
    if (from.empty() || to.empty())
        return 0;
    // rename() cannot move a file between file systems; such a call returns 0 here.
    return rename(from.c_str(), to.c_str()) == 0 ? 1 : 0;
}

int FileCopy(unsigned fromIndex, const char *fromName, unsigned toIndex, const char *toName) {
    if (!FileExists(fromIndex, fromName))
        return 0;
    FILE *in = FileOpen(fromIndex, fromName, "r");
    if (in == nullptr)
        return 0;
    // Opened after the source, because "w+" empties an existing target and a source that cannot be
    // opened must not cost its contents.
    FILE *out = FileOpen(toIndex, toName, "w+");
    if (out == nullptr) {
        fclose(in);
        return 0;
    }
    unsigned char chunk[FILEFOLDER_COPY_CHUNK];
    bool complete = true;
    for (;;) {
        size_t n = fread(chunk, 1, sizeof chunk, in);
        if (n > 0 && fwrite(chunk, 1, n, out) != n) {
            complete = false;
            break;
        }
        // Large copies must not let the watchdog reset the board.
        watchdog_refresh();
        fflush(out);
        fdatasync(fileno(out));
        // A short read means end of file or a read error, and ferror tells them apart. A source of
        // 8192 bytes takes three reads: 4096, 4096 and 0.
        if (n < sizeof chunk) {
            complete = ferror(in) == 0;
            break;
        }
    }
    fclose(in);
    // The last buffered bytes can still fail here, so the close decides the result as well.
    if (FileClose(out) == 0)
        complete = false;
    sync();
    return complete ? 1 : 0;
}
