#pragma once
// File access through a table of well-known folders.
//
// A file is named by a folder index and a name; the path is folder + "/" +
// name, except for index 0 where the name is the whole path. Back slashes
// become forward slashes, repeated slashes are collapsed and trailing
// slashes removed; paths longer than FILEFOLDER_MAX_PATH fail. In the
// simulator every path lies under the simulator root.

#include <cstdio>
#include <string>

// Folder indices.
enum {
    FILEFOLDER_NONE = 0,    // the name is a complete path
    FILEFOLDER_ROOT = 1,    // "/"
    FILEFOLDER_APP = 2,     // "/app"
    FILEFOLDER_APP_BIN = 3, // "/app/bin"
    FILEFOLDER_DATA = 4,    // "/app/data"
    FILEFOLDER_CONFIG = 5,  // "/app/data/config"
    FILEFOLDER_LOG = 6,     // "/app/data/log"
    FILEFOLDER_EVENT = 7,   // "/app/event"
    FILEFOLDER_MEDIA = 8,   // "/media"
    FILEFOLDER_TMP = 9,     // "/tmp"
    FILEFOLDER_COUNT = 10
};

constexpr unsigned FILEFOLDER_MAX_PATH = 4096;

// The platform path of a file (before the simulator root is applied), or
// "" for a bad index, a null name or a path that is too long.
// Exposed so callers can report which file they mean.
const char *FileFolderPath(unsigned index, const char *name, char *out, unsigned size);

// The path to open on this host (under the simulator root there), or "".
std::string FileHostPath(unsigned index, const char *name);

// Opens a regular file; mode must be "r", "w", "r+" or "w+". Null on
// failure, and for a link, FIFO, device or folder at the path, which is
// neither followed nor waited on.
FILE *FileOpen(unsigned index, const char *name, const char *mode);
// Flushes, forces the data to the medium and closes. 1 when everything
// reached the file, 0 when a step failed or the stream is null (the stream
// is closed either way).
int FileClose(FILE *stream);
// Bytes transferred; 0 for a null stream, buffer or length.
unsigned FileRead(FILE *stream, void *buffer, unsigned length);
unsigned FileWrite(FILE *stream, const void *data, unsigned length);
// whence 0 = from start, 1 = from current position, 2 = from end.
// 1 on success, 0 for a null stream, another whence or a failed seek.
int FileSeek(FILE *stream, long offset, int whence);
// 1 when the path exists and is not a directory.
int FileExists(unsigned index, const char *name);
// Size in bytes, -1 when it cannot be examined.
long FileSize(unsigned index, const char *name);
long FileSizeHandle(FILE *stream);
// 1 when removed.
int FileRemove(unsigned index, const char *name);
// 1 on success; an existing target is replaced.
int FileRename(unsigned fromIndex, const char *fromName, unsigned toIndex, const char *toName);
// Copies a regular file in 4096-byte chunks, feeding the watchdog and
// syncing the target after each chunk. The target is created or truncated.
// 1 when the whole source was copied.
int FileCopy(unsigned fromIndex, const char *fromName, unsigned toIndex, const char *toName);
