#pragma once
// Small OS services that differ between the board and the simulator: the
// kernel release and the boot loader's environment.

#include <cstddef>

// The kernel release as uname reports it (ROOT/proc/sys/kernel/osrelease in
// the simulator), without a trailing newline. 0 on success, -1 on failure.
int os_uname_release(char *buf, size_t size);

// The value of a boot loader variable, as "fw_printenv -n NAME" prints it
// (ROOT/etc/fw_env, lines NAME=VALUE, in the simulator). 0 on success, -1
// when the tool is missing, fails or the variable is not set.
int os_fw_printenv(const char *name, char *buf, size_t size);

// Sets a boot loader variable, as "fw_setenv NAME VALUE". 0 or -1.
int os_fw_setenv(const char *name, const char *value);
