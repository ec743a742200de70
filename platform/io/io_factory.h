#pragma once
// Chooses the IO board class for the display model and the board's
// hardware version.

#include <cstdint>
#include <memory>

#include "io/base_io.h"

namespace IOInterface {

class IOBoardFactory {
  public:
    // Probes the board with a temporary object; true with its hardware
    // version when one answered.
    static bool GetIOHardwareInstance(uint32_t &hardwareVersion);
    // Product 0 or 0x400: hardware 0 the standard board, hardware 1 the
    // flow-sensor board; product 0x100 the doubled standard board; anything
    // else none (null).
    static std::unique_ptr<BaseIO> CreateIOBoardInstance(uint32_t productId, uint32_t hardwareVersion);
    // The instance for this display: the variant of the board that
    // answers, a plain BaseIO when none does, null for a combination
    // without a class.
    static std::unique_ptr<BaseIO> GetIOInstance();
};

} // namespace IOInterface
