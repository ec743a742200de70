/*
 * Drives the handler that answers a user signal by reading a command file, rotating the CAN log
 * and leaving a reply file. Each test lays out files under the simulator root, raises a signal
 * with event_trigger and then calls EventHandlerProcess in place of the main loop. Raising the
 * signal only marks it as pending; the file work happens in the next EventHandlerProcess call.
 * Results are judged by the files left behind, chiefly the command, the reply and the two logs.
 */
#include <gtest/gtest.h>

#include "event_drv.h"
#include "legacy/eventhandler.h"
#include <unistd.h>

#include "vexor_test.h"

namespace {

using vexor_test::file_exists;
using vexor_test::read_file;
using vexor_test::write_file;

class EventHandlerTest : public vexor_test::SimRootTest {
  protected:
    void SetUp() override {
        SimRootTest::SetUp();
        EventHandlerInit();
        EventHandlerProcess(); // nothing left over from an earlier test
    }
    void TearDown() override {
        event_register(nullptr);
        SimRootTest::TearDown();
    }
    std::string event_file(const char *name) const { return root_path(std::string("/app/event/") + name); }
    std::string log_file(const char *name) const { return root_path(std::string("/app/data/log/") + name); }
    // Leaves the signal pending, so the caller must still run EventHandlerProcess. A failed write
    // ends only this helper, not the test that called it.
    void send(const std::string &command) {
        ASSERT_TRUE(write_file(event_file(EVENT_COMMAND_FILENAME), command));
        event_trigger(EVENT_ID_USR1);
    }
};

TEST_F(EventHandlerTest, log_rotation_replaces_the_old_log_and_replies_ok) {
    ASSERT_TRUE(write_file(log_file("canlog.log"), "current"));
    ASSERT_TRUE(write_file(log_file("canlog.ctb"), "older"));
    send("CANVIEWER_LOGROTATE\n");
    // Nothing happens until the main loop gets to it.
    EXPECT_TRUE(file_exists(event_file(EVENT_COMMAND_FILENAME)));
    EventHandlerProcess();
    EXPECT_EQ(read_file(event_file(EVENT_REPLY_FILENAME)), "OK");
    EXPECT_FALSE(file_exists(event_file(EVENT_COMMAND_FILENAME)));
    EXPECT_EQ(read_file(log_file("canlog.ctb")), "current");
    EXPECT_FALSE(file_exists(log_file("canlog.log")));
}

struct CommandCase {
    const char *name;
    std::string command;
    const char *reply;
};

// The word must stand at the very start of the file in the right case, and text after it is
// ignored. No log is written here, so an OK reply does not prove that a file was moved.
TEST_F(EventHandlerTest, only_the_rotation_command_is_accepted) {
    const CommandCase cases[] = {
        {"exact word", "CANVIEWER_LOGROTATE", "OK"},
        {"word with anything after it", "CANVIEWER_LOGROTATE now please", "OK"},
        {"lower case", "canviewer_logrotate\n", "KO"},
        {"leading space", " CANVIEWER_LOGROTATE", "KO"},
        {"truncated word", "CANVIEWER_LOGROTAT", "KO"},
        {"empty file", "", "KO"},
        {"word past the part looked at", std::string(1023, ' ') + "CANVIEWER_LOGROTATE", "KO"},
    };
    for (const auto &c : cases) {
        // Without a fresh stale text in each row, the KO left by one row would let the next KO row
        // pass even if no reply had been written.
        ASSERT_TRUE(write_file(event_file(EVENT_REPLY_FILENAME), "stale reply"));
        send(c.command);
        EventHandlerProcess();
        EXPECT_EQ(read_file(event_file(EVENT_REPLY_FILENAME)), c.reply) << c.name;
        EXPECT_FALSE(file_exists(event_file(EVENT_COMMAND_FILENAME))) << c.name;
    }
}

TEST_F(EventHandlerTest, signal_without_command_only_clears_the_reply) {
    ASSERT_TRUE(write_file(event_file(EVENT_REPLY_FILENAME), "OK"));
    ASSERT_TRUE(write_file(log_file("canlog.log"), "current"));
    event_trigger(EVENT_ID_USR1);
    EventHandlerProcess();
    EXPECT_FALSE(file_exists(event_file(EVENT_REPLY_FILENAME)));
    EXPECT_TRUE(file_exists(log_file("canlog.log")));
}

// Both files are seeded so that any handling would show: the valid command would disappear and KO
// would turn into OK.
TEST_F(EventHandlerTest, second_user_signal_and_no_signal_touch_nothing) {
    ASSERT_TRUE(write_file(event_file(EVENT_COMMAND_FILENAME), "CANVIEWER_LOGROTATE"));
    ASSERT_TRUE(write_file(event_file(EVENT_REPLY_FILENAME), "KO"));
    EventHandlerProcess();
    event_trigger(EVENT_ID_USR2);
    EventHandlerProcess();
    EXPECT_EQ(read_file(event_file(EVENT_COMMAND_FILENAME)), "CANVIEWER_LOGROTATE");
    EXPECT_EQ(read_file(event_file(EVENT_REPLY_FILENAME)), "KO");
}

// Three signals ahead of one pass count as a single pending event. If they were counted, the
// second pass would consume the "next" file.
TEST_F(EventHandlerTest, signals_before_the_main_loop_runs_are_handled_once) {
    send("CANVIEWER_LOGROTATE");
    event_trigger(EVENT_ID_USR1);
    event_trigger(EVENT_ID_USR1);
    EventHandlerProcess();
    ASSERT_FALSE(file_exists(event_file(EVENT_COMMAND_FILENAME)));
    ASSERT_TRUE(write_file(event_file(EVENT_COMMAND_FILENAME), "next"));
    EventHandlerProcess();
    EXPECT_TRUE(file_exists(event_file(EVENT_COMMAND_FILENAME)));
}

TEST_F(EventHandlerTest, reply_that_cannot_be_created_still_consumes_the_command) {
    // A folder with content in the reply's place can be neither removed
    // nor opened as a file.
    ASSERT_TRUE(write_file(event_file(EVENT_REPLY_FILENAME) + "/x", ""));
    send("CANVIEWER_LOGROTATE");
    EventHandlerProcess();
    // The command goes even when no reply can be given.
    EXPECT_FALSE(file_exists(event_file(EVENT_COMMAND_FILENAME)));
    EXPECT_TRUE(file_exists(event_file(EVENT_REPLY_FILENAME) + "/x"));
}

} // namespace

TEST_F(EventHandlerTest, a_command_that_is_no_regular_file_is_consumed_without_being_read) {
    // A FIFO would stop the main loop until the watchdog resets the board.
    event_trigger(EVENT_ID_USR1);
    // The signal is already pending, so a single call has to deal with the FIFO. A plain blocking
    // open for reading would wait there for a writer.
    EXPECT_TRUE(vexor_test::returns_despite_fifo(event_file(EVENT_COMMAND_FILENAME), [] { EventHandlerProcess(); }));
    EXPECT_FALSE(file_exists(event_file(EVENT_COMMAND_FILENAME)));
    // Unlike an empty regular file, which is answered with KO, this gets no reply at all.
    EXPECT_FALSE(file_exists(event_file(EVENT_REPLY_FILENAME)));

    // A link is not followed: what it points at is neither read nor removed.
    ASSERT_TRUE(write_file(m_root.file("elsewhere"), "CANVIEWER_LOGROTATE"));
    // The target holds a valid command, so following the link would show up as an OK reply.
    ASSERT_EQ(symlink(m_root.file("elsewhere").c_str(), event_file(EVENT_COMMAND_FILENAME).c_str()), 0);
    event_trigger(EVENT_ID_USR1);
    EventHandlerProcess();
    EXPECT_FALSE(file_exists(event_file(EVENT_REPLY_FILENAME)));
    EXPECT_EQ(read_file(m_root.file("elsewhere")), "CANVIEWER_LOGROTATE");
}
