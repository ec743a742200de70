// Under a cross build's emulator (VEXOR_EMULATOR), a fresh-process test
// (a death test in the threadsafe style) starts its copy of the test program
// through the emulator as well: the kernel cannot run it by itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class EmulatedChildren : public ::testing::Environment {
  public:
    void SetUp() override {
        const char *emulator = getenv("VEXOR_EMULATOR");
        if (emulator == nullptr || emulator[0] == '\0')
            return;
        std::vector<std::string> argv = ::testing::internal::GetArgvs();
        argv.insert(argv.begin(), emulator);
        ::testing::internal::SetInjectableArgvs(argv);
    }
};

const auto *const m_emulatedChildren = ::testing::AddGlobalTestEnvironment(new EmulatedChildren);

} // namespace
