#pragma once
// A received program archive (tar, bzip2-compressed), read the way tar
// reads it (libarchive: pax, GNU and the older headers) and unpacked only
// as far as it is safe.
//
// Every member must be a regular file or a folder under a relative path
// without "..": links of either kind, devices, FIFOs, sparse files and
// unknown types are refused, as are broken headers. The headers of one
// member (pax records, long names) may take UPDATE_ARCHIVE_MAX_HEADER
// bytes, all members together limits.max_unpacked; data is streamed, never
// held whole, and the work gives up at limits.deadline_us.

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t UPDATE_ARCHIVE_MAX_HEADER = 64 * 1024;
// The update's own limits: a program archive is a few MiB.
constexpr uint64_t UPDATE_ARCHIVE_MAX_UNPACKED = 256ull << 20;
constexpr uint64_t UPDATE_ARCHIVE_TIME_LIMIT_US = 60'000'000;
// What one member costs at least, so that many empty files still add up.
constexpr uint64_t UPDATE_ARCHIVE_MEMBER_COST = 4096;

struct UPDATE_ARCHIVE_LIMITS_T {
    uint64_t max_unpacked; // bytes of all members together
    uint64_t deadline_us;  // on the platform clock; 0 for none
};

// The update's limits for work starting now.
UPDATE_ARCHIVE_LIMITS_T UpdateArchive_Limits(void);

// Checks the archive at path against the update's limits without writing
// anything. why, when given, receives the reason of a refusal.
bool UpdateArchive_IsSafe(const std::string &path, std::string *why = nullptr);
// The same for an archive in memory.
bool UpdateArchive_IsSafeData(const uint8_t *data, size_t size, const UPDATE_ARCHIVE_LIMITS_T &limits,
                              std::string *why = nullptr);

// Unpacks the archive at path into folder dir, which must exist and be
// empty, with libarchive's secure extraction (no writing through links, no
// "..", nothing replaced). True when every member was accepted and written;
// on false dir may hold part of it, for the caller to remove.
bool UpdateArchive_Extract(const std::string &path, const std::string &dir,
                           const UPDATE_ARCHIVE_LIMITS_T &limits, std::string *why = nullptr);
