/*
 * Gives tests a private directory, small file helpers, a check for calls that might block on a
 * FIFO, and a fixture that points the platform's file system at such a directory.
 */
#include "vexor_test.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

namespace vexor_test {

ScratchDir::ScratchDir() {
    const char *tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/vexor-test-XXXXXX";
    // mkdtemp fills in the X's inside tmpl's own buffer and returns a pointer to it, so the name
    // is copied to m_path before tmpl goes.
    char *made = mkdtemp(tmpl.data());
    if (made == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = made;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool write_file(const std::string &path, const std::string &data) {
    auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        os_mkdirs(path.substr(0, slash));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
    return static_cast<bool>(out);
}

bool file_exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool returns_despite_fifo(const std::string &path, const std::function<void()> &fn) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        os_mkdirs(path.substr(0, slash));
    if (mkfifo(path.c_str(), 0644) != 0)
        return false;
    // This future waits for fn when it is destroyed, so a blocked fn has to be freed before the
    // function can return.
    std::future<void> done = std::async(std::launch::async, fn);
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready)
        return true;
    // Opening for writing frees a reader blocked in open; closing again
    // ends its reads.
    for (int i = 0; i < 3 && done.wait_for(std::chrono::seconds(1)) != std::future_status::ready; i++) {
        // With O_NONBLOCK the open fails at once if nobody is reading, instead of blocking here as
        // well.
        int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
    }
    return false;
}

void SimRootTest::SetUp() {
    VirtualClockTest::SetUp();
    os_set_sim_root(m_root.path().c_str());
    ASSERT_EQ(os_sim_prepare(), 0);
}

void SimRootTest::TearDown() {
    // Deselects the root while its directory still exists; m_root removes it later, with the
    // fixture object.
    os_set_sim_root(nullptr);
    VirtualClockTest::TearDown();
}

} // namespace vexor_test
