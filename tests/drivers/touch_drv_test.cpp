/*
 * Each test writes an identity record into the simulated root, initialises the touch driver and
 * checks the type and state it reports. The record has to be written before touch_init.
 */
#include "drivers_fixture.h"

#include "touch_drv.h"

#include <cstdint>

using namespace vexor_test;
using namespace drivers_test;

namespace {

class TouchTest : public SimRootTest {
  protected:
    // The identity record of a model, product id in bytes 4..7.
    void set_product(uint32_t id) {
        // The id goes in low byte first: 0x100 puts 0x01 in byte 5 and leaves the other bytes
        // zero.
        std::string rec(16, '\0');
        for (int i = 0; i < 4; ++i)
            rec[4 + i] = static_cast<char>(id >> (8 * i));
        write_file(root_path("/sys/uid/otp/id.bin"), rec);
    }
};

} // namespace

TEST_F(TouchTest, a_model_without_touch_reports_state_none) {
    set_product(0);
    touch_init();
    EXPECT_EQ(touch_get_type(), TOUCH_TYPE_NONE);
    // Starts as a press at 5,5, so the check below passes only if the call overwrites the state.
    TOUCH_STATE_T s = {5, 5, TOUCH_STATE_PRESSED};
    touch_get_state(&s);
    EXPECT_EQ(s.state, TOUCH_STATE_NONE);
    touch_get_state(nullptr);
}

TEST_F(TouchTest, a_touch_model_without_its_device_reports_and_reads_nothing) {
    // unsetenv changes the environment of the whole process, so this runs in one of its own.
    RUN_IN_FRESH_PROCESS({
        set_product(0x100);
        unsetenv("TSLIB_TSDEVICE");
        ::testing::internal::CaptureStderr();
        touch_init();
        std::string err = ::testing::internal::GetCapturedStderr();
        FRESH_CHECK(err.find("ts_open: No such file or directory") != std::string::npos);
        FRESH_CHECK(touch_get_type() == TOUCH_TYPE_TSLIB);
        TOUCH_STATE_T s = {5, 5, TOUCH_STATE_PRESSED};
        touch_get_state(&s);
        FRESH_CHECK(s.x == 0 && s.y == 0 && s.state == TOUCH_STATE_NONE);
    });
}
