// The kernel's i2c-dev interface: I2C_SLAVE and I2C_SMBUS ioctls.
#include "os/i2c_backend.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Common path of the byte transfers. The kernel reads or fills data during the ioctl, so callers
// can keep it on their stack; it may be null when the transfer has no data part.
int smbus_access(int fd, uint8_t read_write, uint8_t command, uint32_t size, i2c_smbus_data *data) {
    i2c_smbus_ioctl_data args{};
    args.read_write = read_write;
    args.command = command;
    args.size = size;
    args.data = data;
    return ioctl(fd, I2C_SMBUS, &args) < 0 ? -1 : 0;
}

int linux_open(const char *device) {
    if (device == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return open(device, O_RDWR | O_CLOEXEC);
}

int linux_close(int fd) {
    return close(fd);
}

int linux_set_address(int fd, unsigned address) {
    // The address stays with this descriptor, so it must be selected before the first transfer and
    // again to reach another address.
    return ioctl(fd, I2C_SLAVE, static_cast<unsigned long>(address)) < 0 ? -1 : 0;
}

int linux_send_byte(int fd, uint8_t value) {
    // In a send-byte transfer the byte travels in the command field, which is why value is passed
    // there and data is null.
    return smbus_access(fd, I2C_SMBUS_WRITE, value, I2C_SMBUS_BYTE, nullptr);
}

int linux_receive_byte(int fd) {
    i2c_smbus_data data{};
    if (smbus_access(fd, I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, &data) != 0)
        return -1;
    // An unsigned byte, 0 to 255, so a reading of 0xFF comes back as 255 and cannot be mistaken
    // for the -1 of a failure.
    return data.byte;
}

int linux_write_byte_data(int fd, uint8_t command, uint8_t value) {
    i2c_smbus_data data{};
    data.byte = value;
    return smbus_access(fd, I2C_SMBUS_WRITE, command, I2C_SMBUS_BYTE_DATA, &data);
}

} // namespace

const I2C_OPS i2c_linux_ops = {linux_open,      linux_close,        linux_set_address,
                               linux_send_byte, linux_receive_byte, linux_write_byte_data};
