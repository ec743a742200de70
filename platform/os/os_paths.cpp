/*
 * Maps platform paths to the device's own or to a simulator root, and fills such a root with its
 * defaults. The root is chosen by os_select_backend() or os_set_sim_root(), and os_path() and
 * os_sim_prepare() then go by that choice, so it has to come first. The choice is kept in two
 * plain variables without a lock, so it must not change while other threads map paths.
 */
#include "os/os_paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string m_simRoot;
bool m_simulated = false;

// Defaults of a fresh simulator root: a software base new enough to start
// (kernel above 100, root file system above 99), a boot loader version, and
// a blank identity record (product id 0, the default model).
const char *const kDefaultRootFsVersion = "120\n";
const char *const kDefaultKernelRelease = "4.14.98-110\n";
const char *const kDefaultFwEnv = "version=uboot_2019_04\n";

} // namespace

int os_select_backend() {
    const char *root = getenv("VEXOR_SIM_ROOT");
    os_set_sim_root(root);
    return m_simulated ? 1 : 0;
}

void os_set_sim_root(const char *root) {
    // An unset variable arrives here as nullptr, so unset and empty both select the device.
    if (root == nullptr || root[0] == '\0') {
        m_simulated = false;
        m_simRoot.clear();
        return;
    }
    std::string r = root;
    // os_path() appends paths that begin with a slash, so "/tmp/sim//" is cut to "/tmp/sim"; a
    // lone "/" is kept.
    while (r.size() > 1 && r.back() == '/')
        r.pop_back();
    if (r[0] != '/') {
        // A relative root would move with the working directory, which the
        // simulator changes at start.
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) != nullptr)
            r = std::string(cwd) + "/" + r;
    }
    m_simRoot = r;
    m_simulated = true;
}

// The pointer is into m_simRoot and holds only until the next os_set_sim_root().
const char *os_sim_root() { return m_simulated ? m_simRoot.c_str() : nullptr; }

std::string os_path(const std::string &platform_path) {
    if (!m_simulated || platform_path.empty() || platform_path[0] != '/')
        return platform_path;
    return m_simRoot + platform_path;
}

// Searching from pos + 1 skips a leading slash: "/a/b" makes "/a", then "/a/b" when no further
// slash is found. EEXIST also comes back for a plain file, so the closing stat() checks that the
// last component really is a folder; a link to a folder passes.
int os_mkdirs(const std::string &path, unsigned mode) {
    if (path.empty())
        return -1;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty())
            continue;
        if (mkdir(partial.c_str(), mode) != 0 && errno != EEXIST)
            return -1;
    }
    struct stat st;
    return (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? 0 : -1;
}

int os_write_default_file(const std::string &path, const void *data, size_t size) {
    // O_EXCL leaves the decision to the one open call: an existing file is kept, whatever it
    // holds, and counts as success.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return errno == EEXIST ? 0 : -1;
    const char *p = static_cast<const char *>(data);
    size_t left = size;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            close(fd);
            // A partial file left here would pass for an existing one on the next run and never be
            // completed.
            unlink(path.c_str());
            return -1;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return close(fd) == 0 ? 0 : -1;
}

// Can be run again on a prepared root, as existing folders and files are kept. The folders come
// first because os_write_default_file() does not create them. The empty first entry is the root
// itself, and os_mkdirs() fills in parents that are not listed, such as "/sys/uid".
int os_sim_prepare() {
    if (!m_simulated)
        return 0;
    static const char *const dirs[] = {"",          "/app",         "/app/bin",  "/app/data", "/app/data/config",
                                       "/app/event", "/etc",        "/dev",      "/dev/input", "/sys",
                                       "/sys/uid/otp", "/proc/sys/kernel", "/work", "/usr/sbin"};
    for (const char *d : dirs) {
        std::string p = m_simRoot + d;
        if (os_mkdirs(p) != 0) {
            fprintf(stderr, "ERROR: cannot create simulator folder %s: %s\n", p.c_str(), strerror(errno));
            return -1;
        }
    }
    // Written with sizeof as 16 raw bytes, whereas the texts use strlen() so that no terminating
    // zero gets into their files.
    const unsigned char blankIdentity[16] = {0};
    struct {
        const char *path;
        const void *data;
        size_t size;
    } const files[] = {
        {"/etc/VERSION", kDefaultRootFsVersion, strlen(kDefaultRootFsVersion)},
        {"/proc/sys/kernel/osrelease", kDefaultKernelRelease, strlen(kDefaultKernelRelease)},
        {"/etc/fw_env", kDefaultFwEnv, strlen(kDefaultFwEnv)},
        {"/sys/uid/otp/id.bin", blankIdentity, sizeof blankIdentity},
    };
    for (const auto &f : files) {
        std::string p = m_simRoot + f.path;
        if (os_write_default_file(p, f.data, f.size) != 0) {
            fprintf(stderr, "ERROR: cannot create %s: %s\n", p.c_str(), strerror(errno));
            return -1;
        }
    }
    return 0;
}

// Looks at two entries only, and works on any folder whether or not the simulator is selected.
bool os_is_sim_root(const std::string &dir) {
    struct stat st;
    return stat((dir + "/etc/VERSION").c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           stat((dir + "/work").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
