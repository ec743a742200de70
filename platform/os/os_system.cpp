#include "os/os_system.h"
#include "os/os_paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char *const kFwPrintenv = "/usr/sbin/fw_printenv";
const char *const kFwSetenv = "/usr/sbin/fw_setenv";
const char *const kSimFwEnv = "/etc/fw_env";

// Runs a program without a shell, so no argument is ever interpreted.
// Collects up to size-1 bytes of its standard output. Returns its exit
// status, or -1 when it could not be run.
int run_program(const char *path, const std::vector<const char *> &args, char *out, size_t size) {
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return -1;
    pid_t pid = fork();
    if (pid < 0) {
        close(pipefd[0]);
        close(pipefd[1]);
        return -1;
    }
    if (pid == 0) {
        dup2(pipefd[1], STDOUT_FILENO);
        close(pipefd[0]);
        close(pipefd[1]);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0)
            dup2(devnull, STDERR_FILENO);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(path));
        for (const char *a : args)
            argv.push_back(const_cast<char *>(a));
        argv.push_back(nullptr);
        execv(path, argv.data());
        _exit(127);
    }
    close(pipefd[1]);
    size_t used = 0;
    char scratch[256];
    for (;;) {
        ssize_t n = read(pipefd[0], scratch, sizeof scratch);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n && out != nullptr && used + 1 < size; ++i)
            out[used++] = scratch[i];
    }
    if (out != nullptr && size > 0)
        out[used] = '\0';
    close(pipefd[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void strip_newline(char *s) {
    size_t n = strlen(s);
    while (n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r'))
        s[--n] = '\0';
}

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
    buf[0] = '\0';
    if (os_is_simulated()) {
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
    if (name == nullptr || value == nullptr || name[0] == '\0' || strchr(name, '=') != nullptr ||
        strchr(value, '\n') != nullptr)
        return -1;
    if (os_is_simulated()) {
        std::vector<std::string> lines = read_sim_env();
        std::string prefix = std::string(name) + "=";
        bool replaced = false;
        for (std::string &line : lines) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                line = prefix + value;
                replaced = true;
            }
        }
        if (!replaced)
            lines.push_back(prefix + value);
        std::string path = os_path(kSimFwEnv);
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
