/*
 * Works out which display model the program runs on and which software versions it has. The
 * identity record is read once and yields a product id; the id selects a row of the model table,
 * and the IO channels come from that row or, on the default model, from the IO board's hardware
 * type. The parsers and PlatformSysInfoForProduct work on their arguments alone, while the query
 * functions around them do the reading and keep results in one shared cache. PlatformStartUp
 * depends on the kernel and root file system versions to decide whether the application may run.
 */
#include "platform_sysinfo.h"

#include "io/io_drv.h"
#include "os/os_paths.h"
#include "os/os_system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/sysinfo.h>

namespace {

const char *const kIdentityPath = "/sys/uid/otp/id.bin";
const char *const kRootFsVersionPath = "/etc/VERSION";
const char *const kBootloaderVariable = "version";
// fw_printenv's line is read up to this many characters.
constexpr size_t kBootloaderLineMax = 1022;
constexpr size_t kRootFsVersionBytes = 10;

// IO channel layout of the built-in IO board, by its hardware type.
struct IO_LAYOUT_T {
    uint8_t analogInputs, digitalSwitchInputs, digitalSwitchOutputs, digitalTachInputs, digitalTachOutputs;
    uint8_t ioDescriptorA, ioDescriptorB, ioDescriptorC;
    uint32_t ioDescriptorD, hasThirdConnector;
    float supplyScaling;
};

// The index is the hardware type itself, so the order of the rows must not change.
const IO_LAYOUT_T kIoLayouts[] = {
    {7, 2, 4, 1, 0, 2, 0, 2, 1, 0, 0.85f}, // type 0: standard board
    {0, 0, 0, 8, 1, 1, 0, 0, 1, 0, 0.0f},  // type 1: flow-sensor board
};

struct MODEL_T {
    uint32_t productId;
    const char *name;
    uint32_t hasTouch, numKeys, width, height, hasKeypadBacklight;
    bool ioFromBoard; // default model: IO channels from the board's type
    IO_LAYOUT_T io;   // fixed channels otherwise
};

// Searched by product id, so the order is free. The default model's empty layout is not applied,
// because ioFromBoard sends it to kIoLayouts. A name longer than 15 characters would be cut to fit
// modelName.
const MODEL_T kModels[] = {
    {PLATFORM_PRODUCT_DEFAULT, "Vexor-L1", 0, 5, 320, 240, 1, true, {}},
    {PLATFORM_PRODUCT_M1, "Vexor-M1", 0, 5, 320, 240, 1, false, {0, 0, 4, 0, 0, 2, 0, 2, 1, 0, 0.85f}},
    {PLATFORM_PRODUCT_L2, "Vexor-L2", 1, 0, 800, 480, 0, false, {14, 2, 8, 1, 0, 2, 0, 2, 2, 1, 0.0f}},
};

// Bit of the IO board's version word that marks the second tach input.
constexpr uint32_t kIoHwVersionTachBit = 1u << 2;

struct CACHE_T {
    // -1 means not asked yet, because 1 is already the answer for an unknown boot loader. The two
    // versions below use 0 for both "unknown" and "not asked".
    int bootloaderVersion = -1;
    int osVersion = 0;
    int rootFsVersion = 0;
    // Tells that reading was attempted, while identityValid tells that a full record came back. A
    // failed attempt therefore is not repeated.
    bool identityRead = false;
    bool identityValid = false;
    uint8_t identity[PLATFORM_IDENTITY_SIZE] = {};
    bool infoReady = false;
    PLATFORM_INFO_T info = {};
};
CACHE_T m_data;

void read_identity() {
    if (m_data.identityRead)
        return;
    m_data.identityRead = true;
    FILE *f = fopen(os_path(kIdentityPath).c_str(), "rb");
    if (f == nullptr)
        return;
    size_t n = fread(m_data.identity, 1, sizeof m_data.identity, f);
    fclose(f);
    uint32_t id = 0;
    // A short read leaves n below the record size, so the parser rejects it and the record counts
    // as absent.
    m_data.identityValid = PlatformParseIdentity(m_data.identity, n, &id) == 1;
}

// Gives 0 without a valid record, which equals PLATFORM_PRODUCT_DEFAULT. Callers that must tell a
// missing record from a default model look at identityValid.
uint32_t identity_product_id() {
    read_identity();
    uint32_t id = 0;
    if (m_data.identityValid)
        PlatformParseIdentity(m_data.identity, sizeof m_data.identity, &id);
    return id;
}

// The IO board's hardware type, from the third of its version strings; 0
// when no board answers (its strings are then "?").
int io_board_hw_type() {
    char bootloader[12], application[12], hardware[12], fourth[12];
    io_get_version_info_Ex(bootloader, sizeof bootloader, application, sizeof application, hardware,
                           sizeof hardware, fourth, sizeof fourth);
    // strtol finds no digits in "?" and returns 0, so a board that does not answer is treated as
    // the standard board.
    return static_cast<int>(strtol(hardware, nullptr, 10));
}

// Whether an IO board instance exists, and its version word.
int io_board_hw_version(uint32_t *version) {
    *version = 0;
    return io_get_hw_version(version) != IO_STATUS_NO_DEVICE;
}

void apply_layout(const IO_LAYOUT_T &io, PLATFORM_SYSINFO_T *out) {
    out->analogInputs = io.analogInputs;
    out->digitalSwitchInputs = io.digitalSwitchInputs;
    out->digitalSwitchOutputs = io.digitalSwitchOutputs;
    out->digitalTachInputs = io.digitalTachInputs;
    out->digitalTachOutputs = io.digitalTachOutputs;
    out->ioDescriptorA = io.ioDescriptorA;
    out->ioDescriptorB = io.ioDescriptorB;
    out->ioDescriptorC = io.ioDescriptorC;
    out->ioDescriptorD = io.ioDescriptorD;
    out->hasThirdConnector = io.hasThirdConnector;
    out->supplyScaling = io.supplyScaling;
}

// Byte counts are 32-bit; a machine with more memory than that reports the
// largest count rather than a wrapped, meaningless one.
uint32_t saturate_u32(uint64_t v) {
    return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
}

} // namespace

// Bytes 00 01 00 00 at offsets 4 to 7 give 0x100, the L2. On failure *productId is left untouched,
// so callers preset it.
int PlatformParseIdentity(const uint8_t *record, size_t len, uint32_t *productId) {
    if (record == nullptr || productId == nullptr || len < PLATFORM_IDENTITY_SIZE)
        return 0;
    *productId = static_cast<uint32_t>(record[4]) | static_cast<uint32_t>(record[5]) << 8 |
                 static_cast<uint32_t>(record[6]) << 16 | static_cast<uint32_t>(record[7]) << 24;
    return 1;
}

int PlatformParseBootloaderVersion(const char *line) {
    int version = 1;
    if (line == nullptr)
        return version;
    // From the end backwards, so the number after the first '_' is the
    // last one converted and wins.
    for (size_t i = strlen(line); i-- > 0;) {
        // In "version=a_12_3" the walk converts 3 first and then 12, where strtol stops at the
        // next '_', so the result is 12. A '_' with no number after it gives 0, not the default 1.
        if (line[i] == '_')
            version = static_cast<int>(strtol(line + i + 1, nullptr, 10));
    }
    return version;
}

int PlatformParseKernelVersion(const char *release) {
    if (release == nullptr)
        return 0;
    // The last dash counts: "5.4.0-rt-105" gives 105. A suffix that does not start with a number
    // gives 0, just like a release without a dash.
    const char *dash = strrchr(release, '-');
    return dash == nullptr ? 0 : static_cast<int>(strtol(dash + 1, nullptr, 10));
}

int PlatformParseRootFSVersion(const char *text, size_t len) {
    if (text == nullptr)
        return 0;
    // Zeroed and one byte longer than the largest copy, so strtol meets a terminator even though
    // text need not have one. "102\n" gives 102.
    char buf[kRootFsVersionBytes + 1] = {};
    memcpy(buf, text, len < kRootFsVersionBytes ? len : kRootFsVersionBytes);
    return static_cast<int>(strtol(buf, nullptr, 10));
}

void PlatformSysInfoForProduct(uint32_t productId, int identityKnown, int ioHwType, int hasIoBoard,
                               uint32_t ioHwVersion, PLATFORM_SYSINFO_T *out) {
    if (out == nullptr)
        return;
    *out = {};
    // Without a record the id passed in means nothing, so it is replaced before the table search.
    if (!identityKnown)
        productId = PLATFORM_PRODUCT_DEFAULT;
    const MODEL_T *model = nullptr;
    for (const MODEL_T &m : kModels) {
        if (m.productId == productId)
            model = &m;
    }
    // Apart from the id, the description of an unknown model stays all zero, with an empty name.
    if (model == nullptr) {
        out->productId = PLATFORM_PRODUCT_UNKNOWN;
        return;
    }
    out->productId = model->productId;
    out->hasTouch = model->hasTouch;
    out->numKeys = model->numKeys;
    out->screenWidth = model->width;
    out->screenHeight = model->height;
    out->hasKeypadBacklight = model->hasKeypadBacklight;
    snprintf(out->modelName, sizeof out->modelName, "%s", model->name);
    if (model->ioFromBoard) {
        // Any type outside the table, negative ones included, leaves the IO channels and
        // descriptors at zero.
        if (ioHwType >= 0 && static_cast<size_t>(ioHwType) < sizeof kIoLayouts / sizeof kIoLayouts[0])
            apply_layout(kIoLayouts[ioHwType], out);
    } else {
        apply_layout(model->io, out);
    }
    // The L2's board adds one input, and bit 2 of the version word decides its kind. Word 4 raises
    // the tach inputs from 1 to 2; word 3 raises the switch inputs from 2 to 3. Without a board
    // neither count changes.
    if (productId == PLATFORM_PRODUCT_L2 && hasIoBoard) {
        if (ioHwVersion & kIoHwVersionTachBit)
            out->digitalTachInputs++;
        else
            out->digitalSwitchInputs++;
    }
}

void GetPlatformSysInfoInternal(PLATFORM_SYSINFO_T *out) {
    if (out == nullptr)
        return;
    read_identity();
    uint32_t productId = identity_product_id();
    int ioType = 0;
    // The board is queried only where its type matters: on the default model, which also stands in
    // for a missing record. Other models have fixed layouts and ignore the 0.
    if (!m_data.identityValid || productId == PLATFORM_PRODUCT_DEFAULT)
        ioType = io_board_hw_type();
    uint32_t hwVersion = 0;
    int hasBoard = productId == PLATFORM_PRODUCT_L2 ? io_board_hw_version(&hwVersion) : 0;
    PlatformSysInfoForProduct(productId, m_data.identityValid, ioType, hasBoard, hwVersion, out);
}

void GetPlatformInfo(PLATFORM_INFO_T *out) {
    // Built once for the life of the process, so the board's answer at the first call fixes the
    // default model's channel counts even if a later query would differ.
    if (!m_data.infoReady) {
        m_data.info = {};
        PLATFORM_SYSINFO_T s = {};
        GetPlatformSysInfoInternal(&s);
        m_data.info.productId = s.productId;
        if (s.productId != PLATFORM_PRODUCT_UNKNOWN) {
            m_data.info.hasTouch = s.hasTouch;
            m_data.info.numKeys = s.numKeys;
            m_data.info.screenWidth = s.screenWidth;
            m_data.info.screenHeight = s.screenHeight;
            m_data.info.analogInputs = s.analogInputs;
            m_data.info.digitalSwitchInputs = s.digitalSwitchInputs;
            m_data.info.digitalSwitchOutputs = s.digitalSwitchOutputs;
            m_data.info.digitalTachInputs = s.digitalTachInputs;
            m_data.info.digitalTachOutputs = s.digitalTachOutputs;
            m_data.info.ioDescriptorA = s.ioDescriptorA;
            m_data.info.ioDescriptorBC[0] = s.ioDescriptorB;
            m_data.info.ioDescriptorBC[1] = s.ioDescriptorC;
            // The public record has one byte for this value; the tables hold only 1 and 2, so
            // nothing is lost.
            m_data.info.ioDescriptorD = static_cast<uint8_t>(s.ioDescriptorD & 0xFF);
        }
        m_data.infoReady = true;
    }
    if (out != nullptr)
        *out = m_data.info;
}

uint32_t PlatformHasTouch(void) {
    // The null argument asks only for the cache to be built, without a copy.
    GetPlatformInfo(nullptr);
    return m_data.info.hasTouch;
}

uint32_t GetPlatformProductId(void) {
    return identity_product_id();
}

int GetPlatformBootloaderVersion(void) {
    if (m_data.bootloaderVersion == -1) {
        // Stored before the query, so a failed query leaves 1 in the cache and is not repeated.
        m_data.bootloaderVersion = 1;
        char line[kBootloaderLineMax + 1] = {};
        if (os_fw_printenv(kBootloaderVariable, line, sizeof line) == 0)
            m_data.bootloaderVersion = PlatformParseBootloaderVersion(line);
    }
    return m_data.bootloaderVersion;
}

int GetPlatformOSVersion(void) {
    // A failed query or a release without a number leaves 0 here, so the next call asks again.
    if (m_data.osVersion == 0) {
        char release[256] = {};
        if (os_uname_release(release, sizeof release) == 0)
            m_data.osVersion = PlatformParseKernelVersion(release);
    }
    return m_data.osVersion;
}

int GetPlatformRootFSVersion(void) {
    // As with the kernel version, a missing file or a parsed 0 is read again on the next call.
    if (m_data.rootFsVersion == 0) {
        FILE *f = fopen(os_path(kRootFsVersionPath).c_str(), "r");
        if (f != nullptr) {
            char buf[kRootFsVersionBytes] = {};
            size_t n = fread(buf, 1, sizeof buf, f);
            fclose(f);
            m_data.rootFsVersion = PlatformParseRootFSVersion(buf, n);
        }
    }
    return m_data.rootFsVersion;
}

int GetPlatformMemoryUsage(uint32_t *total, uint32_t *free) {
    struct sysinfo si;
    if (sysinfo(&si) != 0) {
        if (total != nullptr)
            *total = 0;
        if (free != nullptr)
            *free = 0;
        return 0;
    }
    // sysinfo counts in units of mem_unit bytes. Widening before the product keeps it exact: 2 000
    // 000 units of 4096 bytes make 8 192 000 000, which is then reported as 4 294 967 295.
    if (total != nullptr)
        *total = saturate_u32(static_cast<uint64_t>(si.totalram) * si.mem_unit);
    if (free != nullptr)
        *free = saturate_u32(static_cast<uint64_t>(si.freeram) * si.mem_unit);
    return 1;
}

const char *GetPlatformAppName(void) {
    // A glibc variable set from argv[0] before main; the caller must not free it.
    return program_invocation_short_name;
}
