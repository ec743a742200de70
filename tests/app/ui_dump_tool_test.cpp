// vexor-ui-dump against the running product: the tree a separate process
// reads from the display's socket.

#include "display_process.h"

#include <regex>
#include <sstream>

using namespace vexor_test;

namespace {

// One line of the documented format, fields in their order.
const std::regex kLine(R"re(\{"type":"[a-z_]+","x":-?\d+,"y":-?\d+,"w":\d+,"h":\d+,)re"
                       R"re("text":"([^"\\]|\\.)*","focused":(true|false),"layer":"(screen|top)",)re"
                       R"re("depth":\d+\})re");

} // namespace

TEST(UiDumpTool, prints_the_running_displays_tree_one_json_object_a_line) {
    ScratchDir scratch;
    std::string root = scratch.file("root");
    DisplayProcess display(root, {{"WATCHDOG_OFF", "1"}});
    ASSERT_TRUE(display.start());
    // Printed once the display's start-up has opened the tree's socket.
    ASSERT_TRUE(display.wait_for_output("CAN status:"));

    DisplayProcess dump(root, {}, "vexor-ui-dump", {"--root", root});
    ASSERT_TRUE(dump.start());
    ProcessResult r = dump.wait();
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    int screens = 0, tops = 0, count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_TRUE(std::regex_match(line, kLine)) << line;
        screens += line.find(R"("layer":"screen","depth":0})") != std::string::npos;
        tops += line.find(R"("layer":"top","depth":0})") != std::string::npos;
    }
    EXPECT_GE(count, 2);
    EXPECT_EQ(screens, 1) << r.out;
    EXPECT_EQ(tops, 1) << r.out;

    display.send_signal(SIGTERM);
    EXPECT_EQ(display.wait().status, 0);
}

TEST(UiDumpTool, says_why_when_no_display_runs_in_the_root) {
    ScratchDir scratch;
    DisplayProcess dump(scratch.path(), {}, "vexor-ui-dump", {"--root", scratch.path()});
    ASSERT_TRUE(dump.start());
    ProcessResult r = dump.wait();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot reach the display"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
}
