#pragma once
// Files the program reads or replaces when someone else may have put
// something in their place.
//
// Opening never follows a symbolic link in the last component and never
// blocks (a FIFO or device at the path is refused, not waited on): only a
// regular file is handed back. Changes to stored records go through the
// functions below, so that a file system that fails or loses power at any
// one of them can be produced on purpose (os_file_fault).

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// Opens path with flags (O_RDONLY, O_WRONLY | O_CREAT ...), adding
// O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC; the descriptor is switched back to
// blocking once it is known to be a regular file. -1 with errno set
// (ELOOP for a link, EINVAL for anything but a regular file).
int os_file_open(const std::string &path, int flags, mode_t mode = 0644);
// The same as a stdio stream; mode "r", "w", "r+" or "w+".
FILE *os_file_fopen(const std::string &path, const char *mode);

// Reads a whole regular file of at most max_size bytes. False when it is
// missing, not a regular file, larger or unreadable.
bool os_file_read_all(const std::string &path, size_t max_size, std::vector<uint8_t> *out);

// Writes every byte (0) or fails (-1).
int os_file_write(int fd, const void *data, size_t size);
// fdatasync. 0 or -1.
int os_file_sync(int fd);
// Syncs the folder holding path, so a rename in it is on the medium.
int os_file_sync_dir(const std::string &path);
int os_file_rename(const std::string &from, const std::string &to);
int os_file_link(const std::string &from, const std::string &to);
int os_file_unlink(const std::string &path);
int os_file_mkdir(const std::string &path, mode_t mode);
int os_file_chmod(const std::string &path, mode_t mode);
// Counts as one change before a step that writes by other means (the
// archive reader's file writes); 0 when it may go ahead, -1 when it fails.
int os_file_step(void);

// Replaces path by a file holding data: written to path + ".tmp", synced,
// renamed over path and the folder synced. A reader finds the old content
// or the new one, never a mix. 0 or -1 (path unchanged).
int os_file_replace(const std::string &path, const void *data, size_t size, mode_t mode = 0644);

// Removes a folder with everything in it, links themselves rather than what
// they point to. 0, or -1 when something is left.
int os_file_remove_tree(const std::string &path);

// Faults of the file system, counted over the changes above from the call
// on: the nth change (1 is the next one) fails with EIO and later ones work
// (OS_FILE_FAIL), or the power is lost at the nth change, which then does
// half of a write or nothing, and every change after it fails
// (OS_FILE_CUT). 0 clears the fault.
enum OS_FILE_FAULT_T { OS_FILE_FAIL, OS_FILE_CUT };
void os_file_fault(unsigned nth, OS_FILE_FAULT_T kind);
// Changes made since the last os_file_fault call.
unsigned os_file_changes(void);
