#pragma once
// Where the program finds the platform's files and devices.
//
// On the device every absolute path is used as given. In the simulator
// (environment variable VEXOR_SIM_ROOT names a directory) every absolute
// platform path is placed under that directory, so nothing of the host
// outside it is touched. The choice is made once, by os_select_backend().

#include <string>

// Reads VEXOR_SIM_ROOT once and selects the device or simulator side.
// Returns 1 when the simulator was selected, 0 for the device.
int os_select_backend();

// Selects the simulator with the given root (nullptr or "" selects the
// device). Used by tools with --root and by tests.
void os_set_sim_root(const char *root);

// The simulator root, or nullptr on the device.
const char *os_sim_root();
inline bool os_is_simulated() { return os_sim_root() != nullptr; }

// Maps an absolute platform path ("/app/data/config") to the path to open:
// itself on the device, ROOT + path in the simulator. A relative path is
// returned unchanged.
std::string os_path(const std::string &platform_path);

// Creates the simulator root with its default contents when it is missing or
// empty: the folders, a software base new enough to start, product id 0, a
// boot loader environment and the working directory ROOT/work. Files that
// already exist are kept. Returns 0 on success, -1 (with a message on
// standard error) when the root cannot be made. Does nothing on the device.
int os_sim_prepare();

// Whether dir holds a prepared simulator root (what os_sim_prepare makes:
// its software base and its working directory). Tools that join a root
// made by another program refuse anything else.
bool os_is_sim_root(const std::string &dir);

// Creates every missing directory of path (like mkdir -p). 0 or -1.
int os_mkdirs(const std::string &path, unsigned mode = 0755);

// Writes a whole file atomically enough for a stand-in's defaults: only when
// it does not exist yet. 0 on success or when it exists, -1 on failure.
int os_write_default_file(const std::string &path, const void *data, size_t size);
