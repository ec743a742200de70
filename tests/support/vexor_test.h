#pragma once
// Shared test fixtures: the virtual clock and scratch simulator roots.

#include <gtest/gtest.h>
#include <functional>
#include <string>

#include "os/os_clock.h"
#include "os/os_paths.h"

namespace vexor_test {

// A fresh, empty directory under the system's temporary folder, removed
// with its contents when the object goes.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::string &path() const { return m_path; }
    // Path of a file inside the directory.
    std::string file(const std::string &rel) const { return m_path + "/" + rel; }

  private:
    std::string m_path;
};

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string &path);
// Writes a whole file, creating missing folders. Returns true on success.
bool write_file(const std::string &path, const std::string &data);
bool file_exists(const std::string &path);

// Makes a FIFO at path (replacing what is there) and runs fn, which must
// return without anyone opening the other end. A call still blocked after
// a generous bound is released by opening the FIFO, and false is returned.
bool returns_despite_fifo(const std::string &path, const std::function<void()> &fn);

// Fixture: the virtual clock from the start of each test, back to the real
// clock afterwards.
class VirtualClockTest : public ::testing::Test {
  protected:
    void SetUp() override { os_clock_use_virtual(1'000'000); }
    void TearDown() override { os_clock_use_real(); }
    void advance_ms(uint64_t ms) { os_clock_advance_ms(ms); }
};

// Fixture: the virtual clock and a prepared simulator root selected as the
// platform's file system for the test.
class SimRootTest : public VirtualClockTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Path under the root of an absolute platform path.
    std::string root_path(const std::string &platform_path) const { return os_path(platform_path); }
    ScratchDir m_root;
};

// Result of running a program to its end.
struct ProcessResult {
    int status = -1; // exit status, or 128 + signal number
    std::string out; // standard output
    std::string err; // standard error
};

} // namespace vexor_test
