#include "CANUpdate.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "CANCommunicator.h"
#include "UpdateArchive.h"
#include "UpdateSignature.h"
#include "can.h"
#include "os/os_clock.h"
#include "os/os_file.h"
#include "os/os_paths.h"
#include "os/os_program.h"
#include "timer_drv.h"

#define UPDATE_ARCHIVE "/app/Q5_Display.tar.bz2"
#define UPDATE_CKSUM_LOCAL "cksum.txt"
#define UPDATE_PROGRAM_NEW "/app/Q5_Display"
#define UPDATE_CKSUM_NEW "/app/cksum.txt"
#define UPDATE_PROGRAM_RUNNING "Q5_Display"
#define UPDATE_PROGRAM_OLD "/app/Q5_Display-old"
#define UPDATE_UNPACK_DIR "/app"
// Inside /app, so the files move into place by rename, never by copy.
#define UPDATE_STAGING "/app/.update-staging"
#define UPDATE_PROGRAM_NAME "Q5_Display"
#define UPDATE_CKSUM_NAME "cksum.txt"

#define UPDATE_UNPACK_PAUSE_US 5000000ull
#define UPDATE_ESTIMATE_PERIOD_NS 300000000ll
#define UPDATE_PROGRAM_MODE 0755 // rwxr-xr-x
#define UPDATE_STAGING_MODE 0700
#define UPDATE_NUMBER_FILE_MAX 256
#define UPDATE_KEY_FILE_MAX 4096

// Counters are written on the poll thread and read by the UI.
static std::atomic<uint32_t> length{0};
static std::atomic<uint32_t> bytes_written{0};
static std::atomic<uint32_t> block_length{0};
static std::atomic<int64_t> start_time{0}; // ns of uptime
static uint8_t next_line_number = 0;
static int archive = -1;
static uint8_t block[CANUPDATE_BLOCK_SIZE];
// The estimate's cache belongs to the UI thread alone.
static int64_t last_calculation_time = 0;
static int32_t last_value = 0;

static int64_t now_ns() {
    return int64_t(get_uptime_microseconds()) * 1000;
}

// Writes what the block holds; only bytes that reached the file count, so
// a failing disk shows as a wrong size rather than a wrong checksum.
static void write_block(void) {
    uint32_t n = block_length.load();
    if (archive >= 0 && n > 0 && os_file_write(archive, block, n) == 0)
        bytes_written.fetch_add(n);
    block_length.store(0);
}

// The decimal number a file holds, surrounded by nothing but white space.
static bool read_number(const std::string &path, unsigned long long *value) {
    std::vector<uint8_t> bytes;
    if (!os_file_read_all(path, UPDATE_NUMBER_FILE_MAX, &bytes))
        return false;
    std::string text(bytes.begin(), bytes.end());
    const char *p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        p++;
    if (*p < '0' || *p > '9')
        return false;
    char *end = nullptr;
    errno = 0;
    *value = strtoull(p, &end, 10);
    if (errno != 0)
        return false;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')
        end++;
    return size_t(end - text.c_str()) == text.size();
}

static bool is_regular_file(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// True when cksum's checksum of file equals the number in expected_file.
static bool checksum_matches(const std::string &file, const std::string &expected_file) {
    std::string out;
    // No "--": a small system's cksum takes it for a file name. The path is
    // absolute, so it cannot pass for an option.
    if (file.empty() || file[0] != '/' || !is_regular_file(file))
        return false;
    if (program_run({"cksum", file}, [&](const char *d, size_t n) { out.append(d, n); }) != 0)
        return false;
    unsigned long long expected = 0;
    if (!read_number(expected_file, &expected))
        return false;
    char *end = nullptr;
    unsigned long long actual = strtoull(out.c_str(), &end, 10);
    return end != out.c_str() && *end == ' ' && actual == expected;
}

// With a key on the device, only a program signed with it is installed.
static bool signature_accepted(const std::string &program, std::string *why) {
    const std::string key_path = os_path(CANUPDATE_KEY_FILE);
    struct stat st;
    if (lstat(key_path.c_str(), &st) != 0 && errno == ENOENT)
        return true;
    std::vector<uint8_t> pem, signature;
    uint8_t key[UPDATE_KEY_SIZE];
    if (!os_file_read_all(key_path, UPDATE_KEY_FILE_MAX, &pem) ||
        !UpdateSignature_ParsePublicKey(std::string(pem.begin(), pem.end()), key)) {
        *why = "the update key " CANUPDATE_KEY_FILE " cannot be read";
        return false;
    }
    if (!os_file_read_all(program + CANUPDATE_SIGNATURE_SUFFIX, UPDATE_SIGNATURE_SIZE, &signature) ||
        !UpdateSignature_VerifyFile(key, program, signature.data(), signature.size())) {
        *why = "the program is not signed with the update key";
        return false;
    }
    return true;
}

// What may be unpacked: the archive's own limit, and no more than the
// medium holds while keeping room for a copy of the running program.
static UPDATE_ARCHIVE_LIMITS_T unpack_limits(void) {
    UPDATE_ARCHIVE_LIMITS_T limits = UpdateArchive_Limits();
    struct statvfs fs;
    if (statvfs(os_path(UPDATE_UNPACK_DIR).c_str(), &fs) == 0) {
        uint64_t free_bytes = uint64_t(fs.f_bavail) * fs.f_frsize;
        struct stat st;
        uint64_t reserve = stat(UPDATE_PROGRAM_RUNNING, &st) == 0 ? uint64_t(st.st_size) : 0;
        uint64_t room = free_bytes > reserve ? free_bytes - reserve : 0;
        if (room < limits.max_unpacked)
            limits.max_unpacked = room;
    }
    return limits;
}

// Moves everything under from into to, folder by folder; a file replaces
// a file, and anything but a folder in a folder's place is removed first.
static bool move_tree(const std::string &from, const std::string &to, const std::string &staging) {
    DIR *d = opendir(from.c_str());
    if (d == nullptr)
        return false;
    bool ok = true;
    while (ok) {
        errno = 0;
        dirent *e = readdir(d);
        if (e == nullptr) {
            ok = errno == 0;
            break;
        }
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string src = from + "/" + name, dst = to + "/" + name;
        struct stat s, t;
        if (dst == staging || lstat(src.c_str(), &s) != 0) {
            ok = false;
        } else if (S_ISDIR(s.st_mode)) {
            bool there = lstat(dst.c_str(), &t) == 0;
            if (there && !S_ISDIR(t.st_mode) && os_file_unlink(dst) != 0)
                ok = false;
            else if ((!there || !S_ISDIR(t.st_mode)) && os_file_mkdir(dst, UPDATE_PROGRAM_MODE) != 0)
                ok = false;
            else
                ok = move_tree(src, dst, staging);
        } else {
            ok = os_file_rename(src, dst) == 0;
        }
    }
    closedir(d);
    return ok;
}

// The staging folder, fresh and empty, under its real path: the secure
// extraction refuses to pass through any link, our own included.
static bool make_staging(std::string *path) {
    const std::string staging = os_path(UPDATE_STAGING);
    if (os_file_remove_tree(staging) != 0 || os_file_mkdir(staging, UPDATE_STAGING_MODE) != 0)
        return false;
    char real[PATH_MAX];
    if (realpath(staging.c_str(), real) == nullptr)
        return false;
    *path = real;
    return true;
}

static bool unpack_and_check(const std::string &archive_path, std::string *staging, std::string *why) {
    if (!make_staging(staging)) {
        *why = "no staging folder";
        return false;
    }
    if (!UpdateArchive_Extract(archive_path, *staging, unpack_limits(), why))
        return false;
    const std::string program = *staging + "/" UPDATE_PROGRAM_NAME;
    if (!checksum_matches(program, *staging + "/" UPDATE_CKSUM_NAME)) {
        *why = "no program with a matching checksum";
        return false;
    }
    return signature_accepted(program, why);
}

static int fail_install(void) {
    sync();
    return CANUPDATE_INSTALL_FAILED;
}

static void send_answer(uint32_t id, const uint8_t *data, uint32_t len) {
    CANSend(0, id, 1, data, len);
}

static void report_phase(CANUPDATE_REPORT_T report, uint8_t result, uint16_t action) {
    if (report)
        report(result, action);
}

void CANUpdate_StartProgramming(uint32_t checksum, uint32_t size) {
    length.store(size);
    bytes_written.store(0);
    next_line_number = 0;
    block_length.store(0);
    start_time.store(now_ns());
    if (archive >= 0)
        close(archive);
    // A new file of our own: whatever is at the name (a link planted there
    // would take every later archive elsewhere) goes first.
    const std::string path = os_path(UPDATE_ARCHIVE);
    unlink(path.c_str());
    archive = os_file_open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    char text[16];
    int n = snprintf(text, sizeof text, "%u\n", checksum);
    os_file_replace(UPDATE_CKSUM_LOCAL, text, size_t(n));
}

CANUPDATE_LINE_RESULT_T CANUpdate_WriteLine(uint8_t line_number, const uint8_t *data, uint8_t len) {
    if (archive < 0)
        return {CANUPDATE_LINE_NOT_OPEN, 0};
    if (line_number != next_line_number)
        return {CANUPDATE_LINE_WRONG_NUMBER, next_line_number};
    if (len > 0 && !data)
        len = 0;
    // Nothing is taken past the announced size.
    if (uint64_t(bytes_written.load()) + block_length.load() + len > length.load())
        return {CANUPDATE_LINE_NOT_OPEN, 0};
    // A short line earlier on can leave too little room: write the block
    // out first rather than run past its end.
    if (block_length.load() + len > CANUPDATE_BLOCK_SIZE)
        write_block();
    if (len > 0)
        memcpy(block + block_length.load(), data, len);
    block_length.fetch_add(len);
    if (block_length.load() >= CANUPDATE_BLOCK_SIZE - 1)
        write_block();
    next_line_number = uint8_t(line_number + 1);
    return {CANUPDATE_LINE_ACCEPTED, line_number};
}

int CANUpdate_StopProgramming(void) {
    write_block();
    if (archive >= 0)
        close(archive);
    archive = -1;
    if (bytes_written.load() != length.load())
        return CANUPDATE_WRONG_SIZE;

    const std::string archive_path = os_path(UPDATE_ARCHIVE);
    if (!checksum_matches(archive_path, UPDATE_CKSUM_LOCAL))
        return CANUPDATE_WRONG_CHECKSUM;

    os_clock_sleep_us(UPDATE_UNPACK_PAUSE_US);
    // Unpacked aside and checked there: nothing reaches /app unless the
    // whole archive was accepted and its program matches.
    std::string staging, why;
    bool unpacked = unpack_and_check(archive_path, &staging, &why);
    if (!unpacked)
        printf("Display update refused: %s\n", why.c_str());

    const std::string program_new = os_path(UPDATE_PROGRAM_NEW);
    const std::string program_old = os_path(UPDATE_PROGRAM_OLD);
    os_file_unlink(program_old); // whether or not the new one can be installed
    if (unpacked)
        unpacked = move_tree(staging, os_path(UPDATE_UNPACK_DIR), staging);
    os_file_remove_tree(os_path(UPDATE_STAGING));
    if (!unpacked)
        return fail_install();

    // The running program is replaced by one rename, so that at every
    // moment there is a whole program under its name, the old or the new.
    if (os_file_chmod(program_new, UPDATE_PROGRAM_MODE) != 0 || os_file_link(UPDATE_PROGRAM_RUNNING, program_old) != 0 ||
        os_file_chmod(program_old, UPDATE_PROGRAM_MODE) != 0 ||
        os_file_rename(program_new, UPDATE_PROGRAM_RUNNING) != 0)
        return fail_install();
    os_file_sync_dir(UPDATE_PROGRAM_RUNNING);
    sync();
    return CANUPDATE_INSTALLED;
}

float CANUpdate_GetProgress_percent(void) {
    uint32_t total = length.load();
    if (total == 0)
        return 0;
    return float(bytes_written.load() + block_length.load()) / float(total) * 100.0f;
}

uint32_t CANUpdate_GetTimeRemaining_seconds(void) {
    int64_t now = now_ns();
    if (now - last_calculation_time <= UPDATE_ESTIMATE_PERIOD_NS)
        return uint32_t(last_value);
    float p = CANUpdate_GetProgress_percent();
    float e = float(now - start_time.load());
    // Nothing received yet gives no rate to extrapolate from.
    float remaining = p > 0 ? (100.0f / p * e - e) / 1e9f : 0.0f;
    if (remaining < 0)
        remaining = 0;
    if (remaining > 2147483647.0f)
        remaining = 2147483647.0f;
    last_value = int32_t(remaining);
    last_calculation_time = now;
    return uint32_t(last_value);
}

int run_command(const std::vector<std::string> &argv) {
    int status = program_run(argv);
    return status == 0 ? 0 : (status < 0 ? 1 : status);
}

int CANUpdate_HandleFrame(const CAN_MSG_T *frame, CANUPDATE_REPORT_T report) {
    if (!frame)
        return 0;
    switch (frame->id) {
    case CANUPDATE_ID_START: {
        report_phase(report, ADMIN_RESULT_IN_PROGRESS, ADMIN_ACTION_DISPLAY_SETUP);
        const uint8_t *d = frame->data;
        CANUpdate_StartProgramming(
            uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24,
            uint32_t(d[4]) | uint32_t(d[5]) << 8 | uint32_t(d[6]) << 16 | uint32_t(d[7]) << 24);
        const uint8_t answer[1] = {0};
        send_answer(CANUPDATE_ID_START_ANSWER, answer, 1);
        return 1;
    }
    case CANUPDATE_ID_LINE: {
        CANUPDATE_LINE_RESULT_T r;
        if (frame->length == 0) {
            // No line number: ask for the expected line again, as for a
            // wrong one.
            r = archive < 0 ? CANUPDATE_LINE_RESULT_T{CANUPDATE_LINE_NOT_OPEN, 0}
                            : CANUPDATE_LINE_RESULT_T{CANUPDATE_LINE_WRONG_NUMBER, next_line_number};
        } else {
            uint8_t len = frame->length > 8 ? 7 : uint8_t(frame->length - 1);
            r = CANUpdate_WriteLine(frame->data[0], frame->data + 1, len);
            if (r.status == CANUPDATE_LINE_ACCEPTED)
                report_phase(report, ADMIN_RESULT_IN_PROGRESS, ADMIN_ACTION_DISPLAY_DOWNLOADING);
        }
        const uint8_t answer[2] = {r.status, r.line_number};
        send_answer(CANUPDATE_ID_LINE_ANSWER, answer, 2);
        return 1;
    }
    case CANUPDATE_ID_END: {
        report_phase(report, ADMIN_RESULT_IN_PROGRESS, ADMIN_ACTION_DISPLAY_INSTALLING);
        int result = CANUpdate_StopProgramming();
        const uint8_t answer[1] = {uint8_t(result)};
        send_answer(CANUPDATE_ID_END_ANSWER, answer, 1);
        report_phase(report, ADMIN_RESULT_COMPLETE,
                     result == CANUPDATE_INSTALLED ? ADMIN_ACTION_DISPLAY_FINISHED
                                                   : ADMIN_ACTION_DISPLAY_FAILED);
        return 1;
    }
    default:
        return 0;
    }
}
