#pragma once
// The two sides of the I2C seam; i2c.cpp picks one per call from the
// backend selected at start.

#include <cstdint>

struct I2C_OPS {
    int (*open)(const char *device);
    int (*close)(int handle);
    int (*set_address)(int handle, unsigned address);
    int (*send_byte)(int handle, uint8_t value);
    int (*receive_byte)(int handle);
    int (*write_byte_data)(int handle, uint8_t command, uint8_t value);
};

extern const I2C_OPS i2c_linux_ops;
extern const I2C_OPS i2c_sim_ops;
