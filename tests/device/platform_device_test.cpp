// Platform information on a real kernel: uname, /etc/VERSION, sysinfo.
#include <gtest/gtest.h>

#include <set>
#include <sys/sysinfo.h>

#include "device_fixture.h"
#include "fb_snapshot.h"
#include "vexor_test.h"

using namespace vexor_device;

namespace {

TEST(PlatformDevice, the_start_up_report_reads_the_board) {
    Product product;
    ASSERT_TRUE(product.start()) << product.out() << product.err();
    const std::string out = product.out();
    // No identity record: the default model. No boot loader tools: version 1.
    EXPECT_NE(out.find("Hardware: Vexor-L1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Bootloader Version: 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Kernel Version: 120\n"), std::string::npos) << out;
    EXPECT_NE(out.find("RootFS Version: 120\n"), std::string::npos) << out;
    struct sysinfo si {};
    ASSERT_EQ(sysinfo(&si), 0);
    std::string total = "OS Memory: Total " + std::to_string(si.totalram * si.mem_unit >> 10) + " KB";
    EXPECT_NE(out.find(total), std::string::npos) << out;
    EXPECT_EQ(product.stop(), 0);
}

TEST(PlatformDevice, a_kernel_release_without_a_build_number_is_too_old) {
    // Debian's own release ends in "-amd64".
    Product product(false, false);
    ASSERT_TRUE(product.process().start(product.dir()));
    ASSERT_TRUE(product.process().wait_for_output("RootFS Version:", 60000)) << product.out();
    EXPECT_NE(product.out().find("Kernel Version: 0\n"), std::string::npos) << product.out();
    // The red and white warning instead of the application: no CAN start.
    std::set<uint16_t> colours;
    bool both = product.process().wait_until(
        [&] {
            FbSnapshot shot;
            if (fb_snapshot_read(&shot, nullptr) == 0)
                colours.insert(shot.pixels[shot.pixels.size() / 2]);
            return colours.count(0xF800) && colours.count(0xFFFF);
        },
        30000);
    EXPECT_TRUE(both);
    EXPECT_EQ(product.out().find("CAN status:"), std::string::npos);
    EXPECT_EQ(product.stop(), 0);
}

} // namespace
