/*
 * Answers each request from one of two sources, chosen per call by os_is_simulated(): files under
 * the simulator's root, or uname and the boot environment tools. The tools go through run_program,
 * which collects their output in the caller's buffer. The simulated environment is read whole into
 * a list of lines, which a lookup scans and an update rewrites. Nothing is cached between calls.
 */
#include "os/os_system.h"
#include "os/os_paths.h"
#include "os/os_program.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace {

const char *const kFwPrintenv = "/usr/sbin/fw_printenv";
const char *const kFwSetenv = "/usr/sbin/fw_setenv";
const char *const kSimFwEnv = "/etc/fw_env";

// Runs path with args and keeps up to size-1 bytes of its standard output
// (out may be null). Returns the program's exit status, or -1.
int run_program(const char *path, const std::vector<const char *> &args, char *out, size_t size) {
    std::vector<std::string> argv{path};
    for (const char *a : args)
        argv.emplace_back(a);
    // One byte is kept for the terminator: with size 8, seven bytes are stored and the rest is
    // dropped, while the pipe is still drained to its end.
    size_t used = 0;
    int status = program_run(argv, [&](const char *data, size_t n) {
        for (size_t i = 0; i < n && out != nullptr && used + 1 < size; ++i)
            out[used++] = data[i];
    });
    if (out != nullptr && size > 0)
        out[used] = '\0';
    return status;
}

// Strips every trailing CR and LF in place, so "abc\r\n" becomes "abc".
void strip_newline(char *s) {
    size_t n = strlen(s);
    while (n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r'))
        s[--n] = '\0';
}

// A missing file gives an empty list, so the first os_fw_setenv can create it. Blank lines are
// left out and vanish at the next rewrite.
std::vector<std::string> read_sim_env() {
    std::vector<std::string> lines;
    FILE *f = fopen(os_path(kSimFwEnv).c_str(), "r");
    if (f == nullptr)
        return lines;
    char line[1024];
    while (fgets(line, sizeof line, f) != nullptr) {
        strip_newline(line);
        if (line[0] != '\0')
            lines.emplace_back(line);
    }
    fclose(f);
    return lines;
}

} // namespace

int os_uname_release(char *buf, size_t size) {
    if (buf == nullptr || size == 0)
        return -1;
    if (os_is_simulated()) {
        FILE *f = fopen(os_path("/proc/sys/kernel/osrelease").c_str(), "r");
        if (f == nullptr)
            return -1;
        bool ok = fgets(buf, static_cast<int>(size), f) != nullptr;
        fclose(f);
        if (!ok)
            return -1;
        strip_newline(buf);
        return 0;
    }
    struct utsname u;
    if (uname(&u) != 0)
        return -1;
    snprintf(buf, size, "%s", u.release);
    return 0;
}

int os_fw_printenv(const char *name, char *buf, size_t size) {
    if (name == nullptr || buf == nullptr || size == 0)
        return -1;
    // A variable not found in the simulator leaves an empty string, not old buffer contents.
    buf[0] = '\0';
    if (os_is_simulated()) {
        // The "=" belongs to the prefix, so "boot" does not match "bootdelay=3". The first
        // matching line wins.
        std::string prefix = std::string(name) + "=";
        for (const std::string &line : read_sim_env()) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                snprintf(buf, size, "%s", line.c_str() + prefix.size());
                return 0;
            }
        }
        return -1;
    }
    if (run_program(kFwPrintenv, {"-n", name}, buf, size) != 0)
        return -1;
    strip_newline(buf);
    return 0;
}

int os_fw_setenv(const char *name, const char *value) {
    // A '=' in the name or a newline in the value would read back as a different variable or an
    // extra line; a '=' in the value is harmless.
    if (name == nullptr || value == nullptr || name[0] == '\0' || strchr(name, '=') != nullptr ||
        strchr(value, '\n') != nullptr)
        return -1;
    if (os_is_simulated()) {
        std::vector<std::string> lines = read_sim_env();
        std::string prefix = std::string(name) + "=";
        bool replaced = false;
        // Each line with this name is replaced, so duplicates agree afterwards.
        for (std::string &line : lines) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                line = prefix + value;
                replaced = true;
            }
        }
        if (!replaced)
            lines.push_back(prefix + value);
        std::string path = os_path(kSimFwEnv);
        // Written beside the real file and renamed over it, so readers see the old or the new
        // environment. fclose is checked because buffered lines may fail only then.
        std::string tmp = path + ".tmp";
        FILE *f = fopen(tmp.c_str(), "w");
        if (f == nullptr)
            return -1;
        for (const std::string &line : lines)
            fprintf(f, "%s\n", line.c_str());
        if (fclose(f) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
            unlink(tmp.c_str());
            return -1;
        }
        return 0;
    }
    return run_program(kFwSetenv, {name, value}, nullptr, 0) == 0 ? 0 : -1;
}
