#pragma once
// The application harness: the whole display application in one test
// process, started through the product's own start-up (PlatformStartUp,
// PlatformStartApplication, PlatformRunFrame) in a fresh simulator root, on
// a virtual clock that only the frames move. Everything goes through the
// seams the simulator uses: CAN frames on the root's virtual bus, keys
// through the keypad FIFO, the object tree of vexor-ui-dump, the
// framebuffer page on show.
//
// A test reads like this:
//
//   APP_TEST(Navigation, the_drive_screen_follows_state_2) {
//       app.mcm_start();                 // the MCM's periodic traffic
//       app.state(2);                    // state 2 arrives
//       app.frames(40);                  // 40 frames (1 s) pass
//       EXPECT_EQ(app.active_screen(), Screen_Manager::SCREEN_DRIVE);
//       app.tap(5);                      // key 5, the right-most: next
//       EXPECT_EQ(app.active_screen(), Screen_Manager::SCREEN_POWERTRAIN_INFO);
//       EXPECT_EQ(app.sent(0x5E4).size(), 1u);
//       app.save_png("/tmp/powertrain.png");
//   }
//
// Each APP_TEST (and each run_app call) runs in a child process of its
// own, so every test starts from a fresh process with a fresh root; the
// child's failures are reported as the test's own. Inside, `app` is the
// running application.
//
// Time: one frame is 25 ms of boat time (the main loop's 40 frames per
// second). Boat time passes only in frames(), run_ms() and the key helpers
// that hold a key; the 10 ms timer ticks (LVGL's tick among them) follow
// it. The MCM: an McmNode of vexor-mcm-sim over a BoatModel, on the bus
// from the start, answering the display's requests and admin commands; its
// periodic frames (state every 100 ms, battery, motor, GPS...) only after
// mcm_start(). Before that the bus is silent except for what the test
// sends. A frame the test sends is decoded by the display before the next
// frame runs.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "boat_model.h"
#include "can_drv.h"
#include "can_node.h"
#include "CANCommunicator.h"
#include "mcm_node.h"
#include "update_stream.h"
#include "ui/framework/screen_manager.h"
#include "ui/framework/ui_dump.h"
#include "vexor_test.h"

namespace vexor_test {

struct AppOptions {
    // Runs on the fresh, prepared simulator root before the application
    // starts (root path given): stored settings, fault hooks, files.
    std::function<void(const std::string &root)> prepare;
    // The display's watchdog (armed as on the board); off sets WATCHDOG_OFF.
    bool watchdog = true;
};

class AppHarness {
  public:
    // Starts the application in root (which must exist). One per process:
    // use APP_TEST or run_app, which give each test a process of its own.
    AppHarness(const std::string &root, const AppOptions &options = {});
    ~AppHarness();
    AppHarness(const AppHarness &) = delete;
    AppHarness &operator=(const AppHarness &) = delete;

    // ---- time
    // Runs n main-loop frames (25 ms of boat time each).
    void frames(unsigned n = 1);
    // Runs frames until at least ms of boat time have passed.
    void run_ms(uint64_t ms);
    // Boat time at the start of the last frame (frames x 25 ms), and the
    // frames run so far.
    uint64_t now_ms() const;
    unsigned frame_count() const { return m_frames; }

    // ---- the MCM and the bus
    BoatModel &boat() { return m_boat; }
    McmNode &mcm() { return m_mcm; }
    // The MCM's periodic traffic on (from the next frame) or off.
    void mcm_start();
    void mcm_stop();
    // Sets the boat's operating state and sends the state frame 0x702 now.
    void state(uint8_t system_state);
    // Sets the state of charge (state frame and battery frames) and sends
    // the state frame now; the MCM's warnings follow it (low battery 0x218
    // below 20 %).
    void soc(float percent);
    // Night mode flag of the state frame; sends the state frame now.
    void night_mode(bool on);
    // Charge plug flag of the state frame; sends the state frame now.
    void plug_connected(bool connected);
    // Active error and warning codes (NotificationCode values, 0x1xx and
    // 0x2xx): the bitmaps are sent now, and periodically once started.
    void error(uint32_t code, bool active = true);
    void warning(uint32_t code, bool active = true);
    // An admin status frame 0x66F with an action code and a result, now.
    void admin_status(uint16_t action, uint8_t result);
    // Streams an update archive as the MCM does when the display asks (or
    // at once with start_now): one line per frame, answers followed.
    void update_archive(const std::string &path, bool start_now = false);
    bool update_active() const { return m_stream.active(); }
    // The display's installation result once a stream ended (-1 before,
    // or when it failed: see update_error()).
    int update_result() const { return m_updateResult; }
    const std::string &update_error() const { return m_updateError; }
    // Sends any frame, now: "702#0200000000000000" (can-utils syntax) or a
    // frame.
    void send(const std::string &frame_text);
    void send(const CAN_MSG_T &frame);

    // ---- what the display sent on can0 (time stamps in boat microseconds)
    const std::vector<CAN_MSG_T> &sent() const { return m_sent; }
    std::vector<CAN_MSG_T> sent(uint32_t id) const;
    void clear_sent() { m_sent.clear(); }

    // ---- keys 1 to 5, left to right as on the panel
    // The key goes down (up) and the keypad reader has taken it; no frame
    // runs.
    void press(unsigned key);
    void release(unsigned key);
    // Press, 100 ms of frames, release, 100 ms of frames: a click.
    void tap(unsigned key);
    // Press, ms of frames, release, 100 ms of frames.
    void hold(unsigned key, uint64_t ms);

    // ---- what is shown (the object tree of vexor-ui-dump)
    std::vector<UiDumpNode> tree() const;
    // The tree as vexor-ui-dump prints it.
    std::string dump() const;
    // Visible objects of a type ("" any) whose text is text (nullopt: any).
    std::vector<UiDumpNode> find_all(const std::string &type, std::optional<std::string> text = {}) const;
    // The first such object.
    std::optional<UiDumpNode> find(const std::string &type, std::optional<std::string> text = {}) const;
    // True when a visible object's text contains part.
    bool shows_text(const std::string &part) const;
    // The framebuffer page on show (RGB565, row after row), and as a PNG.
    std::vector<uint16_t> screen() const;
    bool save_png(const std::string &path) const;

    // The visible object with the input focus.
    std::optional<UiDumpNode> focused() const;

    // ---- screens
    Screen_Manager::Screen_Type active_screen() const { return Screen_Manager::active_screen; }
    // Switches to a screen between two frames, as the state machine does,
    // and runs one frame.
    void show(Screen_Manager::Screen_Type type);

    // ---- the application's state and output
    CANUpdateInfoObj &vehicle() { return *findCANCommunicator(); }
    const std::string &root() const { return m_root; }
    // Everything the application printed so far (standard output is
    // captured by run_app).
    std::string output() const;

  private:
    void transmit(const CAN_MSG_T &frame);
    void wait_for_decoder();
    void collect();
    void key_edge(unsigned key, bool down);

    std::string m_root;
    CanNode m_node;
    BoatModel m_boat;
    McmNode m_mcm;
    UpdateStream m_stream;
    std::string m_updatePath;
    int m_updateResult = -1;
    std::string m_updateError;
    int m_keypadFd = -1;
    uint64_t m_frameStartUs = 0;
    uint64_t m_startUs = 0;
    unsigned m_frames = 0;
    uint64_t m_transmitted = 0;
    bool m_decoderBusy = false;
    uint64_t m_busyAt = 0;
    std::vector<CAN_MSG_T> m_sent;
};

// Runs body on a freshly started application in a child process of its
// own and reports the child's failures (and a crash or hang) as failures of
// the calling test. label, when given, prefixes every message: use it for
// the row of a table of cases.
void run_app(const std::function<void(AppHarness &app)> &body, const AppOptions &options = {},
             const std::string &label = "");

} // namespace vexor_test

// A test whose body runs on a freshly started application named app.
#define APP_TEST(suite, name)                                                                                \
    static void suite##_##name##_app_body(::vexor_test::AppHarness &app);                                    \
    TEST(suite, name) {                                                                                      \
        ::vexor_test::run_app(suite##_##name##_app_body);                                                    \
    }                                                                                                        \
    static void suite##_##name##_app_body([[maybe_unused]] ::vexor_test::AppHarness &app)
