#pragma once
// What benchmarks read of a process from /proc.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bench_process {

// The resident size in KiB of a process ("self" for this one), or -1.
inline long rss_kib(const std::string &pid = "self") {
    FILE *f = std::fopen(("/proc/" + pid + "/status").c_str(), "r");
    char line[256];
    long kib = -1;
    while (f && std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kib = std::atol(line + 6);
    if (f)
        std::fclose(f);
    return kib;
}

} // namespace bench_process
