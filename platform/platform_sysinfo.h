#pragma once
// What the program runs on: the display model (from the board's identity
// record), its screen, keys and IO channels, the versions of the boot
// loader, kernel and root file system, the memory figures and the
// program's short name.

#include <cstddef>
#include <cstdint>

// Product id of a model the tables do not know.
constexpr uint32_t PLATFORM_PRODUCT_UNKNOWN = 0xFFFFFFFFu;
constexpr uint32_t PLATFORM_PRODUCT_DEFAULT = 0;
constexpr uint32_t PLATFORM_PRODUCT_M1 = 0x400;
constexpr uint32_t PLATFORM_PRODUCT_L2 = 0x100;

// Size of the one-time-programmable identity record; bytes 4..7 hold the
// product id, little-endian.
constexpr size_t PLATFORM_IDENTITY_SIZE = 16;

// The full model description.
typedef struct {
    uint32_t productId;
    uint32_t hasTouch;
    uint32_t numKeys;
    uint32_t screenWidth;
    uint32_t screenHeight;
    uint8_t analogInputs;
    uint8_t digitalSwitchInputs;
    uint8_t digitalSwitchOutputs;
    uint8_t digitalTachInputs;
    uint8_t digitalTachOutputs;
    uint8_t ioDescriptorA;
    uint32_t hasThirdConnector;
    float supplyScaling;
    uint32_t hasKeypadBacklight;
    char modelName[16];
    uint32_t ioDescriptorD;
    uint8_t ioDescriptorB;
    uint8_t ioDescriptorC;
} PLATFORM_SYSINFO_T;

// The public record, cached on first use.
typedef struct {
    uint32_t productId; // PLATFORM_PRODUCT_UNKNOWN for an unknown model
    uint32_t hasTouch;
    uint32_t numKeys;
    uint32_t screenWidth;
    uint32_t screenHeight;
    uint8_t analogInputs;
    uint8_t digitalSwitchInputs;
    uint8_t digitalSwitchOutputs;
    uint8_t digitalTachInputs;
    uint8_t digitalTachOutputs;
    uint8_t ioDescriptorA;
    uint8_t ioDescriptorBC[2];
    uint8_t ioDescriptorD;
} PLATFORM_INFO_T;

// Fills out (if not null) from the cache, building it on the first call.
void GetPlatformInfo(PLATFORM_INFO_T *out);

// Fills the full description of the model. Not cached: on the default model
// the IO board is asked for its hardware version on every call.
void GetPlatformSysInfoInternal(PLATFORM_SYSINFO_T *out);

// The description of product productId (identityKnown 0: no identity
// record, the default model). ioHwType is the IO board's hardware type (0
// when none answers); ioHwVersion the board's version word, used only for
// product 0x100 when hasIoBoard is non-zero.
void PlatformSysInfoForProduct(uint32_t productId, int identityKnown, int ioHwType, int hasIoBoard,
                               uint32_t ioHwVersion, PLATFORM_SYSINFO_T *out);

// The has-touch field of the cached record.
uint32_t PlatformHasTouch(void);

// The product id of the identity record, 0 when it cannot be read.
uint32_t GetPlatformProductId(void);

// Versions, cached after the first successful reading: the boot loader's
// (1 when unknown), the kernel's (0 when unknown, asked again next time) and
// the root file system's (0 when unknown).
int GetPlatformBootloaderVersion(void);
int GetPlatformOSVersion(void);
int GetPlatformRootFSVersion(void);

// Total and free memory in bytes. 1, or 0 with both set to 0.
int GetPlatformMemoryUsage(uint32_t *total, uint32_t *free);

// The last path component the program was started with.
const char *GetPlatformAppName(void);

// Parsers behind the version queries. The boot loader version is the number
// after the first '_' of the line (1 without one); the kernel version the
// number after the last '-' of the release (0 without one); the root file
// system version the leading decimal number of up to 10 bytes.
int PlatformParseBootloaderVersion(const char *line);
int PlatformParseKernelVersion(const char *release);
int PlatformParseRootFSVersion(const char *text, size_t len);

// The product id of an identity record of len bytes; 0 when it is shorter
// than PLATFORM_IDENTITY_SIZE (the record is then not known).
int PlatformParseIdentity(const uint8_t *record, size_t len, uint32_t *productId);
