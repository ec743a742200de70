# Cross build for the display board (ARMv7, hard float), against Debian's
# armhf multiarch packages (dpkg --add-architecture armhf; libfoo-dev:armhf).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# Multiarch keeps armhf libraries in /usr/lib/arm-linux-gnueabihf and shared
# headers in /usr/include, outside the root above.
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)
# 64-bit file offsets: directory reads and large files behave as on 64-bit
# hosts (readdir would otherwise fail on file systems with 64-bit cookies).
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")
# Built programs run on this machine through qemu-user (tests and their
# children), with the armhf libraries from the multiarch folders.
find_program(VEXOR_QEMU_ARM NAMES qemu-arm-static qemu-arm)
if(VEXOR_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VEXOR_QEMU_ARM})
endif()
