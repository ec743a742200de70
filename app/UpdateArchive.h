#pragma once
// Inspection of a received program archive (tar, bzip2-compressed) before
// anything of it is unpacked.

#include <string>

// True when the archive at path decompresses and every member is a regular
// file or a directory whose path is relative and has no ".." component.
// Links, devices, FIFOs and unknown member types are refused, as are broken
// headers. why, when given, receives the reason of a refusal.
bool UpdateArchive_IsSafe(const std::string &path, std::string *why = nullptr);
