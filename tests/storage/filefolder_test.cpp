/*
 * Exercises file functions that name a file by a folder index and a name relative to that folder.
 * FileFolderPath turns the pair into a platform path, and the other functions work on that path
 * below the simulator root. Index 0 takes the name as a full path, 1 to 9 select fixed folders,
 * and anything higher is refused. Most calls report 1 for success and 0 for failure, while the
 * size queries use -1 because 0 is a valid size.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "filefolder.h"
#include "vexor_test.h"

namespace {

using vexor_test::file_exists;
using vexor_test::read_file;
using vexor_test::write_file;

class FileFolderTest : public vexor_test::SimRootTest {};

struct PathCase {
    const char *name;
    unsigned index;
    std::string file;
    std::string expected;
};

TEST(FileFolderPath, forms_normalised_platform_paths) {
    // The length limit applies to the whole path: a slash and 4095 letters make 4096 characters
    // and pass, while one letter more gives an empty string instead of a shortened path.
    const PathCase cases[] = {
        {"index 0 takes the name as the path", 0, "/etc/VERSION", "/etc/VERSION"},
        {"root folder", 1, "x", "/x"},
        {"application folder", 2, "Q5_Display", "/app/Q5_Display"},
        {"binaries", 3, "io.bin", "/app/bin/io.bin"},
        {"data", 4, "d", "/app/data/d"},
        {"configuration", 5, "a.dat", "/app/data/config/a.dat"},
        {"logs", 6, "canlog.log", "/app/data/log/canlog.log"},
        {"events", 7, "command", "/app/event/command"},
        {"removable media", 8, "usb", "/media/usb"},
        {"temporary files", 9, "t", "/tmp/t"},
        {"back slashes become slashes", 6, "sub\\dir\\f", "/app/data/log/sub/dir/f"},
        {"trailing slashes go", 7, "dir//", "/app/event/dir"},
        {"a leading slash in the name", 1, "/etc", "/etc"},
        {"index past the table", 10, "x", ""},
        {"name too long", 0, "/" + std::string(4096, 'a'), ""},
        {"longest allowed", 0, "/" + std::string(4095, 'a'), "/" + std::string(4095, 'a')},
    };
    for (const auto &c : cases) {
        // One byte beyond the longest path leaves room for the terminating null.
        char out[FILEFOLDER_MAX_PATH + 1];
        // The result goes straight into a std::string, so a refused path has to come back as an
        // empty string and not as a null pointer.
        EXPECT_EQ(std::string(FileFolderPath(c.index, c.file.c_str(), out, sizeof out)), c.expected)
            << c.name;
    }
    char out[16];
    EXPECT_STREQ(FileFolderPath(5, nullptr, out, sizeof out), "");
}

TEST_F(FileFolderTest, files_live_under_the_simulator_root) {
    FILE *f = FileOpen(7, "reply", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FileWrite(f, "OK", 2), 2u);
    // Asked before the close, so the size must include bytes that stdio may still be buffering.
    EXPECT_EQ(FileSizeHandle(f), 2);
    EXPECT_EQ(FileClose(f), 1);
    EXPECT_EQ(read_file(root_path("/app/event/reply")), "OK");
    EXPECT_EQ(FileExists(7, "reply"), 1);
    EXPECT_EQ(FileSize(7, "reply"), 2);
}

TEST_F(FileFolderTest, only_the_four_modes_open) {
    // The file must exist beforehand because "r" and "r+" do not create one.
    ASSERT_TRUE(write_file(root_path("/tmp/f"), "data"));
    // A mode has to match as a whole: "rb" and "w+x" are refused although they begin like accepted
    // ones.
    for (const char *mode : {"a", "rb", "", "w+x"})
        EXPECT_EQ(FileOpen(9, "f", mode), nullptr) << mode;
    EXPECT_EQ(FileOpen(9, "f", nullptr), nullptr);
    EXPECT_EQ(FileOpen(10, "f", "r"), nullptr);
    for (const char *mode : {"r", "r+", "w", "w+"}) {
        FILE *f = FileOpen(9, "f", mode);
        EXPECT_NE(f, nullptr) << mode;
        FileClose(f);
    }
}

TEST_F(FileFolderTest, read_write_and_seek_refuse_bad_arguments) {
    char buf[4];
    EXPECT_EQ(FileRead(nullptr, buf, 4), 0u);
    EXPECT_EQ(FileWrite(nullptr, "x", 1), 0u);
    EXPECT_EQ(FileClose(nullptr), 0);
    // Opening with "w+" creates the file but not its folder.
    ASSERT_EQ(os_mkdirs(root_path("/tmp")), 0);
    FILE *f = FileOpen(9, "s", "w+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FileWrite(f, nullptr, 1), 0u);
    EXPECT_EQ(FileWrite(f, "x", 0), 0u);
    EXPECT_EQ(FileWrite(f, "abcdef", 6), 6u);
    // Offset comes before origin, and the origin is 0 for the start, 1 for the current position
    // and 2 for the end; 3 is refused.
    EXPECT_EQ(FileSeek(f, 0, 3), 0);
    EXPECT_EQ(FileSeek(f, -1, 0), 0);
    // Two back from the end of six bytes is offset 4, so a read of four returns just "ef". A
    // stream opened for update also needs a seek between writing and reading.
    ASSERT_EQ(FileSeek(f, -2, 2), 1);
    EXPECT_EQ(FileRead(f, buf, 4), 2u);
    EXPECT_EQ(std::string(buf, 2), "ef");
    ASSERT_EQ(FileSeek(f, 1, 0), 1);
    // From offset 1 one step further gives offset 2, the letter c.
    ASSERT_EQ(FileSeek(f, 1, 1), 1);
    EXPECT_EQ(FileRead(f, buf, 1), 1u);
    EXPECT_EQ(buf[0], 'c');
    EXPECT_EQ(FileRead(f, buf, 0), 0u);
    FileClose(f);
}

TEST_F(FileFolderTest, directories_are_not_files) {
    // An empty name leaves the path of the event folder itself.
    EXPECT_EQ(FileExists(7, ""), 0);
    EXPECT_EQ(FileExists(4, "config"), 0);
    EXPECT_EQ(FileExists(5, "missing"), 0);
    EXPECT_EQ(FileSize(5, "missing"), -1);
    EXPECT_EQ(FileSizeHandle(nullptr), -1);
    EXPECT_EQ(FileCopy(4, "config", 9, "copy"), 0);
    // A refused source must not leave an empty target behind.
    EXPECT_FALSE(file_exists(root_path("/tmp/copy")));
}

TEST_F(FileFolderTest, remove_and_rename_replace_and_report) {
    ASSERT_TRUE(write_file(root_path("/app/data/log/canlog.log"), "new"));
    ASSERT_TRUE(write_file(root_path("/app/data/log/canlog.ctb"), "old"));
    EXPECT_EQ(FileRename(6, "canlog.log", 6, "canlog.ctb"), 1);
    EXPECT_EQ(read_file(root_path("/app/data/log/canlog.ctb")), "new");
    EXPECT_EQ(FileExists(6, "canlog.log"), 0);
    // The source is gone by now, and the failed rename must spare the target, which the FileRemove
    // below still finds.
    EXPECT_EQ(FileRename(6, "canlog.log", 6, "canlog.ctb"), 0);
    EXPECT_EQ(FileRemove(6, "canlog.ctb"), 1);
    EXPECT_EQ(FileRemove(6, "canlog.ctb"), 0);
}

TEST_F(FileFolderTest, copy_moves_every_chunk_and_truncates_the_target) {
    std::string data;
    // 8209 bytes make two full blocks of 4096 and a tail of 17, so a copy loop that mishandles the
    // last short piece shows.
    for (int i = 0; i < 4096 * 2 + 17; i++)
        data.push_back(static_cast<char>(i * 31));
    ASSERT_TRUE(write_file(root_path("/app/data/big"), data));
    // Longer than the source, so leftover z bytes would reveal a target that was not truncated.
    ASSERT_TRUE(write_file(root_path("/tmp/big"), std::string(20000, 'z')));
    EXPECT_EQ(FileCopy(4, "big", 9, "big"), 1);
    EXPECT_EQ(read_file(root_path("/tmp/big")), data);

    ASSERT_TRUE(write_file(root_path("/app/data/empty"), ""));
    EXPECT_EQ(FileCopy(4, "empty", 9, "big"), 1);
    EXPECT_EQ(read_file(root_path("/tmp/big")), "");
    EXPECT_EQ(FileCopy(4, "missing", 9, "big"), 0);
    // Missing parent folders of the target are not created.
    EXPECT_EQ(FileCopy(4, "big", 9, "no/such/folder/x"), 0);
}

} // namespace
