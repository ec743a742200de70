/*
 * Forwards each I2C call to the simulated or the Linux table. The backend is looked up per call,
 * so a handle is only meaningful while the backend that opened it stays selected.
 */
#include "os/i2c.h"

#include "os/i2c_backend.h"
#include "os/os_paths.h"

namespace {

const I2C_OPS &ops() {
    return os_is_simulated() ? i2c_sim_ops : i2c_linux_ops;
}

} // namespace

int i2c_open(const char *device) {
    return ops().open(device);
}
int i2c_close(int handle) {
    return ops().close(handle);
}
int i2c_set_address(int handle, unsigned address) {
    return ops().set_address(handle, address);
}
int i2c_smbus_send_byte(int handle, uint8_t value) {
    return ops().send_byte(handle, value);
}
int i2c_smbus_receive_byte(int handle) {
    return ops().receive_byte(handle);
}
int i2c_smbus_write_byte_data(int handle, uint8_t command, uint8_t value) {
    return ops().write_byte_data(handle, command, value);
}
