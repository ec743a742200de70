/*
 * Chooses the board class: a temporary BaseIO probes for the hardware version, which together with
 * the platform's product id selects the variant returned to the caller, who owns it.
 */
#include "io/io_factory.h"

#include "io/Q5_io.h"
#include "io/Q8_io.h"
#include "io/zodizid_io.h"
#include "platform_sysinfo.h"

namespace IOInterface {

namespace {
constexpr uint32_t kProductDefault = 0;
constexpr uint32_t kProductM1 = 0x400;
constexpr uint32_t kProductL2 = 0x100;
} // namespace

bool IOBoardFactory::GetIOHardwareInstance(uint32_t &hardwareVersion) {
    BaseIO probe;
    uint32_t b = 0, a = 0, h = 0;
    // One attempt: the board object probes again when it is opened.
    if (!probe.Probe() || probe.GetVersionInfo(b, a, h) != IO_STATUS_OK)
        return false;
    hardwareVersion = h;
    return true;
}

std::unique_ptr<BaseIO> IOBoardFactory::CreateIOBoardInstance(uint32_t productId, uint32_t hardwareVersion) {
    if (productId == kProductDefault || productId == kProductM1) {
        if (hardwareVersion == 0)
            return std::make_unique<Q5StandardIO>();
        if (hardwareVersion == 1)
            return std::make_unique<ZodizidIO>();
        // An answering board of unknown version, such as product 0x400 with hardware 2, yields
        // null, which io_open reports as IO_STATUS_NO_DEVICE.
        return nullptr;
    }
    // This product takes the same class whatever the hardware version.
    if (productId == kProductL2)
        return std::make_unique<Q8StandardIO>();
    return nullptr;
}

std::unique_ptr<BaseIO> IOBoardFactory::GetIOInstance() {
    uint32_t productId = GetPlatformProductId();
    uint32_t hardwareVersion = 0;
    if (GetIOHardwareInstance(hardwareVersion))
        return CreateIOBoardInstance(productId, hardwareVersion);
    // Without an answer the caller still gets an object, whose Open returns
    // IO_STATUS_NOT_SUPPORTED.
    return std::make_unique<BaseIO>();
}

} // namespace IOInterface
