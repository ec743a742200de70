#include "CANUpdate.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CANCommunicator.h"
#include "os/os_program.h"
#include "UpdateArchive.h"
#include "can.h"
#include "os/os_clock.h"
#include "os/os_paths.h"
#include "timer_drv.h"

#define UPDATE_ARCHIVE "/app/Q5_Display.tar.bz2"
#define UPDATE_CKSUM_LOCAL "cksum.txt"
#define UPDATE_PROGRAM_NEW "/app/Q5_Display"
#define UPDATE_CKSUM_NEW "/app/cksum.txt"
#define UPDATE_PROGRAM_RUNNING "Q5_Display"
#define UPDATE_PROGRAM_OLD "/app/Q5_Display-old"
#define UPDATE_UNPACK_DIR "/app"

#define UPDATE_UNPACK_PAUSE_US 5000000ull
#define UPDATE_ESTIMATE_PERIOD_NS 300000000ll
#define UPDATE_PROGRAM_MODE 0755 // rwxr-xr-x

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
    uint32_t done = 0;
    while (archive >= 0 && done < n) {
        ssize_t w = write(archive, block + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += uint32_t(w);
    }
    bytes_written.fetch_add(done);
    block_length.store(0);
}

static bool read_text(const std::string &path, std::string *out) {
    FILE *f = fopen(path.c_str(), "r");
    if (!f)
        return false;
    char buf[64];
    size_t n = fread(buf, 1, sizeof buf, f);
    fclose(f);
    out->assign(buf, n);
    return true;
}

// The decimal number a file holds, surrounded by nothing but white space.
static bool read_number(const std::string &path, unsigned long long *value) {
    std::string text;
    if (!read_text(path, &text))
        return false;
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
    return *end == '\0';
}

// True when cksum's checksum of file equals the number in expected_file.
static bool checksum_matches(const std::string &file, const std::string &expected_file) {
    std::string out;
    // No "--": a small system's cksum takes it for a file name. The path is
    // absolute, so it cannot pass for an option.
    if (file.empty() || file[0] != '/')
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

static bool is_regular_file(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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
    archive = open(os_path(UPDATE_ARCHIVE).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FILE *f = fopen(UPDATE_CKSUM_LOCAL, "w");
    if (f) {
        fprintf(f, "%u\n", checksum);
        fclose(f);
    }
}

CANUPDATE_LINE_RESULT_T CANUpdate_WriteLine(uint8_t line_number, const uint8_t *data, uint8_t len) {
    if (archive < 0)
        return {CANUPDATE_LINE_NOT_OPEN, 0};
    if (line_number != next_line_number)
        return {CANUPDATE_LINE_WRONG_NUMBER, next_line_number};
    if (len > 0 && !data)
        len = 0;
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

    const std::string program_new = os_path(UPDATE_PROGRAM_NEW);
    const std::string program_old = os_path(UPDATE_PROGRAM_OLD);
    os_clock_sleep_us(UPDATE_UNPACK_PAUSE_US);
    // Only what this archive brings may be installed, never a leftover of an
    // earlier, failed one.
    unlink(program_new.c_str());
    unlink(os_path(UPDATE_CKSUM_NEW).c_str());
    std::string why;
    bool unpacked = false;
    // The archive comes from outside: nothing of it is unpacked unless
    // every member is a plain file or folder that stays inside /app.
    if (UpdateArchive_IsSafe(archive_path, &why))
        unpacked = run_command({"tar", "-xjf", archive_path, "-C", os_path(UPDATE_UNPACK_DIR)}) == 0 &&
                   is_regular_file(program_new) && checksum_matches(program_new, os_path(UPDATE_CKSUM_NEW));
    else
        printf("Display update refused: %s\n", why.c_str());

    unlink(program_old.c_str()); // whether or not the new one can be installed
    if (!unpacked)
        return fail_install();

    if (link(UPDATE_PROGRAM_RUNNING, program_old.c_str()) != 0 ||
        chmod(program_old.c_str(), UPDATE_PROGRAM_MODE) != 0 || unlink(UPDATE_PROGRAM_RUNNING) != 0 ||
        link(program_new.c_str(), UPDATE_PROGRAM_RUNNING) != 0 || unlink(program_new.c_str()) != 0)
        return fail_install();
    int chmod_result = chmod(UPDATE_PROGRAM_RUNNING, UPDATE_PROGRAM_MODE);
    sync();
    return chmod_result == 0 ? CANUPDATE_INSTALLED : CANUPDATE_INSTALL_FAILED;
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
