// The application's CAN layer: sending, draining, engine hours, poll thread.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "CANCommunicator.h"
#include "CANUpdate.h"
#include "can.h"
#include "can_update_sender.h"
#include "can_node.h"
#include "legacy/database.h"
#include "multithread.h"
#include "timer_drv.h"
#include "display_process.h"
#include "vexor_test.h"

namespace {

// The length is the number of bytes given. The rest of the struct stays zero, because a received
// frame is compared with one of these by memcmp.
CANBUS_FRAME_T frame(uint32_t id, std::initializer_list<uint8_t> data) {
    CANBUS_FRAME_T f = {};
    f.can_id = id;
    f.len = uint8_t(data.size());
    std::copy(data.begin(), data.end(), f.data);
    return f;
}

// bus0 and bus1 are the far ends of the application's ports 0 and 1. A test sends on them, lets
// CANProcessRx or the poll thread take the frames in, and then looks at the dictionary or receives
// what the application sent.
class CanLayerTest : public vexor_test::SimRootTest {
  protected:
    void SetUp() override {
        SimRootTest::SetUp();
        ASSERT_EQ(timer_init(20), 1);
        ASSERT_EQ(DataBase_Init(), 1);
        ASSERT_EQ(can_open(0), 0);
        ASSERT_EQ(can_open(1), 0);
        ASSERT_EQ(bus0.open("can0"), 0);
        ASSERT_EQ(bus1.open("can1"), 0);
    }
    void TearDown() override {
        can_close(0);
        can_close(1);
        SimRootTest::TearDown();
    }
    // A failed lookup fails the test but still returns a zeroed element, so a caller then sees
    // state 0.
    DBELEMENT_T item(int index) {
        DBELEMENT_T e = {};
        EXPECT_EQ(DataBase_GetElement(index, 0, &e), 1);
        return e;
    }
    CanNode bus0, bus1;
};

TEST_F(CanLayerTest, cansend_sends_an_exact_copy_and_refuses_more_than_8_bytes) {
    // Nine bytes long, so the call with length 9 stays within the array; that call must be refused
    // as a whole, not cut to 8. Port 2 is refused too, as the last of the four.
    const uint8_t data[9] = {4, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(CANSend(0, 0x5E4, 0, data, 1), 1);
    // The third argument selects an extended identifier and comes back as CANBUS_EFF_FLAG in the
    // received frame.
    EXPECT_EQ(CANSend(0, 0x0FFFFFF5, 1, data, 2), 1);
    EXPECT_EQ(CANSend(0, 0x5E4, 0, data, 9), 0);
    EXPECT_EQ(CANSend(2, 0x5E4, 0, data, 1), 0);

    CANBUS_FRAME_T got;
    ASSERT_EQ(bus0.receive(&got, 0), 1);
    CANBUS_FRAME_T want = frame(0x5E4, {4});
    EXPECT_EQ(0, memcmp(&got, &want, sizeof want));
    ASSERT_EQ(bus0.receive(&got, 0), 1);
    want = frame(0x0FFFFFF5 | CANBUS_EFF_FLAG, {4, 1});
    EXPECT_EQ(0, memcmp(&got, &want, sizeof want));
    EXPECT_EQ(bus0.receive(&got, 0), 0) << "nothing sent for 9 bytes";
}

// Hours and revolutions share one frame but are judged separately, so each has its own expected
// state: 3 when stored, 0 when left untouched.
struct HoursCase {
    const char *name;
    uint32_t id;
    std::initializer_list<uint8_t> data;
    int hours_state; // DBSTATE of item 3 afterwards
    float hours;
    int revs_state;
    float revs;
};

TEST_F(CanLayerTest, engine_hours_reach_the_dictionary_only_when_valid) {
    // 1000 h = 20000 counts of 0.05 h; 5000 counts of 1000 revolutions.
    const HoursCase cases[] = {
        {"both fields",
         0x18FEE500 | CANBUS_EFF_FLAG | 0x17,
         {0x20, 0x4E, 0, 0, 0x88, 0x13, 0, 0},
         3,
         3600000.f,
         3,
         5000000.f},
        {"hours not available",
         0x18FEE517 | CANBUS_EFF_FLAG,
         {0, 0, 0, 0xFF, 0x88, 0x13, 0, 0},
         0,
         0,
         3,
         5000000.f},
        {"revolutions in error",
         0x00FEE517 | CANBUS_EFF_FLAG,
         {0x20, 0x4E, 0, 0, 0, 0, 0, 0xFE},
         3,
         3600000.f,
         0,
         0},
        {"a standard frame is not J1939", 0x0E5, {0x20, 0x4E, 0, 0, 0x88, 0x13, 0, 0}, 0, 0, 0, 0},
        {"another group", 0x18FEE417 | CANBUS_EFF_FLAG, {0x20, 0x4E, 0, 0, 0x88, 0x13, 0, 0}, 0, 0, 0, 0},
    };
    // Fields are little-endian: 20 4E 00 00 is 20000 counts, 1000 h, stored as 3600000 seconds; 88
    // 13 00 00 is 5000 counts, or 5000000 revolutions. A top byte of FF or FE makes a field
    // invalid. 00FEE517 differs from 18FEE517 only in priority and is still accepted.
    for (const HoursCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case; otherwise values from the case before could pass for a frame that
        // was in fact ignored.
        ASSERT_EQ(DataBase_Init(), 1);
        ASSERT_EQ(bus1.send(frame(c.id, c.data)), 0);
        CANProcessRx();
        DBELEMENT_T h = item(DATABASE_ITEM_ENGINE_HOURS), r = item(DATABASE_ITEM_ENGINE_REVS_TOTAL);
        EXPECT_EQ(h.state, c.hours_state);
        EXPECT_FLOAT_EQ(h.value.f, c.hours);
        EXPECT_EQ(r.state, c.revs_state);
        EXPECT_FLOAT_EQ(r.value.f, c.revs);
        if (c.hours_state) {
            EXPECT_EQ(h.port, 1);
            EXPECT_EQ(h.sourceAddress, 0x17);
        }
    }
}

TEST_F(CanLayerTest, a_short_engine_hours_frame_reports_only_the_fields_it_carries) {
    ASSERT_EQ(DataBase_Init(), 1);
    // Read in one drain: the earlier frame's bytes 4 to 7 must not pass
    // for the revolutions of the short one.
    ASSERT_EQ(bus1.send(frame(0x702, {2, 0, 0, 50, 0x88, 0x13, 0, 0})), 0);
    ASSERT_EQ(bus1.send(frame(0x18FEE517 | CANBUS_EFF_FLAG, {0x20, 0x4E, 0, 0})), 0);
    // Taken as hours, 10 27 would be 10000 counts, or 1800000 seconds. The expected 3600000 shows
    // that the value of the 4-byte frame stayed.
    ASSERT_EQ(bus1.send(frame(0x18FEE517 | CANBUS_EFF_FLAG, {0x10, 0x27})), 0);
    CANProcessRx();
    DBELEMENT_T h = item(DATABASE_ITEM_ENGINE_HOURS), r = item(DATABASE_ITEM_ENGINE_REVS_TOTAL);
    EXPECT_EQ(h.state, 3);
    EXPECT_FLOAT_EQ(h.value.f, 3600000.f) << "the 2-byte frame has no hours field";
    EXPECT_EQ(r.state, 0);
}

TEST_F(CanLayerTest, caninit_hands_every_received_frame_to_the_decoder) {
    // SetUp opened the ports directly; they are closed first because CANInit opens them itself and
    // connects the decoder.
    can_close(0);
    can_close(1);
    CANInit();
    EXPECT_EQ(can_status_get(0), CAN_STATE_ERROR_ACTIVE);
    EXPECT_EQ(can_status_get(1), CAN_STATE_ERROR_ACTIVE);
    ASSERT_EQ(bus1.send(frame(0x702, {2, 0x1F, 0, 0x50, 0, 0, 0, 0})), 0);
    CANProcessRx();
    CANUpdateInfoObj *s = findCANCommunicator();
    CANCommsGuard guard;
    // The first data byte of a 702 frame becomes system_state. The guard is held because this
    // state is shared with other threads.
    EXPECT_EQ(s->system_state, 2);
}

TEST_F(CanLayerTest, processing_drains_both_ports) {
    for (int i = 0; i < 5; i++) {
        ASSERT_EQ(bus0.send(frame(0x702, {uint8_t(i)})), 0);
        ASSERT_EQ(bus1.send(frame(0x18FEE500 | CANBUS_EFF_FLAG, {uint8_t(i), 0, 0, 0, 0, 0, 0, 0xFF})), 0);
    }
    CANProcessRx();
    CAN_MSG_T msg;
    // -1 means that nothing was waiting, so one call of CANProcessRx took all five frames from
    // each port.
    EXPECT_EQ(can_receive_message(0, &msg), -1);
    EXPECT_EQ(can_receive_message(1, &msg), -1);
    // The loop counter is the lowest byte of the hours, so the last frame carries 4 counts: 4 *
    // 0.05 h * 3600 = 720 seconds. Its FF top byte keeps the revolutions out.
    EXPECT_FLOAT_EQ(item(DATABASE_ITEM_ENGINE_HOURS).value.f, 4 * 0.05f * 3600) << "the last of five";
}

TEST_F(CanLayerTest, the_poll_thread_decodes_and_answers_while_the_ui_reads_progress) {
    os_clock_use_virtual(1'000'000, true); // its pauses move the clock on
    // The working directory belongs to the whole process, so it is kept here and restored at the
    // end of the test.
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(m_root.file("work").c_str()), 0); // the update's cksum.txt goes there
    can_close(0);
    can_close(1);
    CANInit();
    ASSERT_EQ(ThreadInit(), 1);
    ASSERT_EQ(CANPollThreadStart(), 1);

    ASSERT_EQ(bus1.send(frame(0x18FEE500 | CANBUS_EFF_FLAG, {0x20, 0x4E, 0, 0, 0, 0, 0, 0xFF})), 0);
    DBELEMENT_T h = {};
    for (int i = 0; i < 1000000 && h.state == 0; i++) { // bounded: the thread needs microseconds
        DataBase_GetElement(DATABASE_ITEM_ENGINE_HOURS, 0, &h);
        sched_yield();
    }
    EXPECT_EQ(h.state, 3);

    // The lines of an update, answered by the poll thread, while this
    // thread reads the progress as the UI does.
    UpdateSender sender(std::vector<uint8_t>(700, 0x42));
    float progress = 0;
    for (int i = 0; i < 2000 && sender.phase() != UpdateSender::Phase::End; i++) {
        ASSERT_EQ(bus0.send(sender.frame()), 0);
        CANBUS_FRAME_T a;
        // receive() does not wait, so between tries this thread reads the progress while the poll
        // thread may be changing it. If no answer comes within the bound, the outer loop sends the
        // current frame again.
        for (int k = 0; k < 1000000 && !(bus0.receive(&a, 0) == 1 && sender.answer(a)); k++) {
            progress = CANUpdate_GetProgress_percent();
            CANUpdate_GetTimeRemaining_seconds();
            sched_yield();
        }
    }
    EXPECT_EQ(sender.phase(), UpdateSender::Phase::End);
    EXPECT_EQ(sender.lines_acknowledged(), 100u);
    EXPECT_FLOAT_EQ(CANUpdate_GetProgress_percent(), 100.0f);
    EXPECT_LE(progress, 100.0f);

    CANPollThreadStop();
    CAN_MSG_T msg;
    ASSERT_EQ(bus0.send(frame(0x702, {2})), 0);
    // 0 means a message was still there to read; a running poll thread would have taken it.
    EXPECT_EQ(can_receive_message(0, &msg), 0) << "the stopped thread no longer drains";
    ASSERT_EQ(chdir(cwd), 0);
}

// The thread of this process with the given name, or 0.
pid_t thread_named(const std::string &name) {
    DIR *d = opendir("/proc/self/task");
    pid_t found = 0;
    // If the folder could not be opened, d is null and the loop ends without a step, leaving 0 as
    // the result.
    while (struct dirent *e = d ? readdir(d) : nullptr) {
        // The kernel ends comm with a newline, so the name is compared with one added. Entries
        // starting with a dot are not threads.
        if (e->d_name[0] != '.' &&
            vexor_test::read_file(std::string("/proc/self/task/") + e->d_name + "/comm") == name + "\n")
            found = pid_t(atoi(e->d_name));
    }
    if (d)
        closedir(d);
    return found;
}

std::string task_file(pid_t tid, const char *file) {
    return vexor_test::read_file("/proc/self/task/" + std::to_string(tid) + "/" + file);
}

TEST_F(CanLayerTest, the_idle_poll_thread_sleeps_in_the_kernel_until_a_frame_arrives) {
    // The clock does not move here: the thread may wait for frames only.
    can_close(0);
    can_close(1);
    CANInit();
    ASSERT_EQ(CANPollThreadStart(), 1);
    const pid_t tid = thread_named("can-poll");
    ASSERT_NE(tid, 0);
    EXPECT_EQ(sched_getscheduler(tid), SCHED_OTHER) << "a standard thread, not a real-time one";

    CANUpdateInfoObj *s = findCANCommunicator();
    // Takes the guard for one read at a time, so the poll thread can get it between two looks.
    auto state = [&] {
        CANCommsGuard guard;
        return s->system_state;
    };
    // Two values in turn: the second shows that the thread went back to waiting and woke again.
    for (uint8_t want : {uint8_t(2), uint8_t(3)}) {
        ASSERT_EQ(bus0.send(frame(0x702, {want})), 0);
        for (int i = 0; i < 2'000'000 && state() != want; i++) // bounded: it needs microseconds
            sched_yield();
        EXPECT_EQ(state(), want) << "taken at once, without the clock moving";
    }

    // Idle: asleep in the kernel, and not woken again while nothing arrives.
    // Natively the thread's system call shows it waits in poll; under a
    // user-mode emulator (the ARM build's tests) that is the emulator's own
    // call, so there the sleep and the switch count speak for it.
    const bool emulated = getenv("VEXOR_EMULATOR") != nullptr && *getenv("VEXOR_EMULATOR") != '\0';
    auto in_poll = [&] {
        // The state letter follows the command name in parentheses, as in "(can-poll) S". The
        // search is for the last parenthesis because a name may contain one itself.
        const std::string stat = task_file(tid, "stat");
        const size_t paren = stat.rfind(')');
        if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] != 'S')
            return false;
        if (emulated)
            return true;
        // The file starts with the number of the system call. For a running thread it holds a word
        // instead, which atol turns into 0.
        const long nr = atol(task_file(tid, "syscall").c_str());
#ifdef SYS_poll
        if (nr == SYS_poll)
            return true;
#endif
        return nr == SYS_ppoll;
    };
    // The label is 24 characters long, hence the offset. The nonvoluntary count contains the same
    // words but comes later in the file, so find() meets the wanted line first.
    auto switches = [&] {
        const std::string st = task_file(tid, "status");
        size_t at = st.find("voluntary_ctxt_switches:");
        return at == std::string::npos ? -1 : atol(st.c_str() + at + 24);
    };
    if (!emulated && task_file(tid, "syscall").empty())
        GTEST_SKIP() << "this kernel does not show a thread's system call";
    bool waiting = false;
    // Measured in the host's time, at most 10 seconds, because the test's own clock stands still
    // here.
    for (const long long end = vexor_test::host_ms() + 10000; !(waiting = in_poll()) && vexor_test::host_ms() < end;)
        sched_yield();
    ASSERT_TRUE(waiting) << "the idle thread should wait in poll, not pause and look again";
    // Counted once the thread is known to be asleep. The 20000 yields give it time to run, so an
    // unchanged count means it was not woken.
    const long before = switches();
    for (int i = 0; i < 20'000; i++)
        sched_yield();
    EXPECT_TRUE(in_poll());
    EXPECT_EQ(switches(), before) << "woken with nothing to read";

    CANPollThreadStop();
    CAN_MSG_T msg;
    ASSERT_EQ(bus0.send(frame(0x702, {4})), 0);
    EXPECT_EQ(can_receive_message(0, &msg), 0) << "the stopped thread no longer drains";
}

} // namespace
