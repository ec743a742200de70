/*
 * Picks the simulator's or the device's CAN table afresh on each call.
 */
#include "os/canbus.h"

#include "os/os_paths.h"

const CANBUS_OPS_T *canbus_ops() {
    return os_is_simulated() ? &canbus_sim_ops : &canbus_linux_ops;
}
